package net.orvek.vesk_orla.networkinfo;

import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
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
