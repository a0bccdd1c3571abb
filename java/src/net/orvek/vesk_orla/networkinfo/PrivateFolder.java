// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.Collections;
import java.util.EnumSet;
import java.util.Map;
import java.util.Set;

/**
 * A folder in a place every user can write to (ProgramData) that only one
 * user may change: made with an access list that names its owner alone, and
 * checked on every use, because another user may have made it first. A
 * library loaded from a folder others can write could be swapped between
 * its hash check and the load.
 */
final class PrivateFolder {
    /** Permissions that let a holder put or replace a file in the folder. */
    private static final Set<AclEntryPermission> CHANGES = EnumSet.of(
            AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA,
            AclEntryPermission.DELETE_CHILD, AclEntryPermission.DELETE,
            AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER);

    private PrivateFolder() {
    }

    static String unencodable(File folder, String encoding) {
        return "the cache folder " + folder + " cannot be written in sun.jnu.encoding "
                + encoding + ", so the JVM could not load from it";
    }

    /**
     * The cache folder to use instead of {@code folder}, whose path the JVM's
     * file-name encoding cannot hold: {@code below} in the folder
     * Kestrun-(user key) in ProgramData. The user key is the user name cut
     * down to letters, digits, '_' and '-', then the first 8 hex digits of the
     * name's SHA-256, so that names that cut down alike stay apart.
     * The user's folder is made and checked by {@link #prepare}.
     *
     * @throws IOException saying that and why neither folder can be used
     */
    static File fallback(File folder, String encoding, String user,
            Map<String, String> environment, String below) throws IOException {
        String why = unencodable(folder, encoding);
        String programData = environment.get("ProgramData");
        // Right under ProgramData, whose own access list lets users add folders
        // but not delete or rename other users' ones; a shared folder in
        // between, made by some user, would let that user move ours away
        // between the check and the load.
        Path owned = Paths.get(programData != null && !programData.isEmpty() ? programData
                : environment.getOrDefault("SystemDrive", "C:") + "\\ProgramData",
                "Kestrun-" + NativeLoader.keep(user, NativeLoader.SAFE + "_-", '_') + "-"
                        + new Sha256().hexOf(user).substring(0, 8)).toAbsolutePath();
        File fallback = new File(owned.toFile(), below);
        if (!NativeLoader.encodable(fallback.toString(), encoding)) {
            throw new IOException(why + "; neither can the fallback " + fallback);
        }
        try {
            prepare(owned, user);
        } catch (IOException | RuntimeException e) {
            throw new IOException(why + "; the fallback " + fallback + " failed: "
                    + NativeCache.describe(e), e);
        }
        return fallback;
    }

    /**
     * Makes {@code folder} when it is missing, owned by {@code userName} (or
     * by whoever this process's new files belong to) and writable by that
     * owner alone, and checks that it is so.
     *
     * @throws IOException saying who else can change it, or what failed
     */
    static void prepare(Path folder, String userName) throws IOException {
        UserPrincipal user = folder.getFileSystem().getUserPrincipalLookupService()
                .lookupPrincipalByName(userName);
        Files.createDirectories(folder.getParent());
        AclFileAttributeView acl = Files.getFileAttributeView(folder, AclFileAttributeView.class,
                LinkOption.NOFOLLOW_LINKS);
        try {
            if (acl != null) {
                Files.createDirectory(folder);
                // One entry, inherited by everything below: its owner, in full.
                acl.setAcl(Collections.singletonList(AclEntry.newBuilder()
                        .setType(AclEntryType.ALLOW).setPrincipal(user)
                        .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                        .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT)
                        .build()));
            } else {
                Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(
                        EnumSet.of(PosixFilePermission.OWNER_READ,
                                PosixFilePermission.OWNER_WRITE,
                                PosixFilePermission.OWNER_EXECUTE)));
            }
        } catch (FileAlreadyExistsException e) {
            // Made before, by this user or by someone else: the checks below tell.
        }
        if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
            throw new IOException(folder + " is not a folder");
        }
        UserPrincipal owner = Files.getOwner(folder, LinkOption.NOFOLLOW_LINKS);
        // An elevated administrator's files belong to the Administrators group.
        if (!owner.equals(user) && !owner.equals(ownerOfNewFiles(folder.getParent()))) {
            throw new IOException(folder + " belongs to " + owner.getName() + ", not to "
                    + userName);
        }
        if (acl != null) {
            for (AclEntry entry : acl.getAcl()) {
                if (entry.type() == AclEntryType.ALLOW && !entry.principal().equals(user)
                        && !entry.principal().equals(owner)
                        && !Collections.disjoint(entry.permissions(), CHANGES)) {
                    throw new IOException(entry.principal().getName() + " may change " + folder);
                }
            }
            return;
        }
        PosixFileAttributeView posix = Files.getFileAttributeView(folder,
                PosixFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
        if (posix == null) {
            throw new IOException("cannot tell who may change " + folder);
        }
        Set<PosixFilePermission> permissions = posix.readAttributes().permissions();
        if (permissions.contains(PosixFilePermission.GROUP_WRITE)
                || permissions.contains(PosixFilePermission.OTHERS_WRITE)) {
            throw new IOException("others may change " + folder + " ("
                    + PosixFilePermissions.toString(permissions) + ")");
        }
    }

    /** Who owns what this process creates: made and deleted in {@code folder}. */
    private static UserPrincipal ownerOfNewFiles(Path folder) throws IOException {
        Path probe = Files.createTempFile(folder, "owner", ".probe");
        try {
            return Files.getOwner(probe);
        } finally {
            Files.deleteIfExists(probe);
        }
    }
}
