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
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.nio.file.attribute.UserPrincipalLookupService;
import java.util.ArrayList;
import java.util.Collections;
import java.util.EnumSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Folders a library may be loaded from although they are not in the user's
 * profile: the fallback under ProgramData, where every user may add folders,
 * and a folder named by {@code kestrun.cache.dir}. Each level from such a
 * folder down to the library must belong to this process's user (or to
 * SYSTEM, Administrators or TrustedInstaller) and let no one else change it;
 * otherwise another user could swap the library in. The user is whoever
 * owns a file this process has just created, never a name looked up.
 * One instance serves one search and remembers who the user is meanwhile.
 */
final class PrivateFolder {
    /** Numbered siblings of the fallback folder tried after the plain name. */
    static final int SIBLINGS = 8;

    /** Permissions that let a holder put, replace or remove a file, or hand out rights. */
    private static final Set<AclEntryPermission> CHANGES = EnumSet.of(
            AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA,
            AclEntryPermission.DELETE_CHILD, AclEntryPermission.DELETE,
            AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER);

    /** SYSTEM, Administrators, TrustedInstaller: whoever holds them owns the machine anyway. */
    private static final String[] TRUSTED_SIDS = {"S-1-5-18", "S-1-5-32-544",
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
    /** The same, in the form lookups accept on an English system, when SID strings fail. */
    private static final String[] TRUSTED_NAMES = {"NT AUTHORITY\\SYSTEM",
        "BUILTIN\\Administrators", "NT SERVICE\\TrustedInstaller"};

    /**
     * Who owns a file and who may change it, as the file system tells; tests
     * replace it to give Linux folders Windows access lists.
     */
    static class Access {
        UserPrincipal owner(Path path) throws IOException {
            return Files.getOwner(path, LinkOption.NOFOLLOW_LINKS);
        }

        /** The access list; null where the file system has none. */
        List<AclEntry> acl(Path path) throws IOException {
            AclFileAttributeView view = Files.getFileAttributeView(path,
                    AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
            return view == null ? null : view.getAcl();
        }

        /** The permission bits; null where the file system has none. */
        Set<PosixFilePermission> posix(Path path) throws IOException {
            PosixFileAttributeView view = Files.getFileAttributeView(path,
                    PosixFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
            return view == null ? null : view.readAttributes().permissions();
        }

        /** The owner of a file this process has just created. */
        UserPrincipal self() throws IOException {
            // Named here and made through java.io rather than by createTempFile,
            // whose random names set up SecureRandom and whose channel classes
            // would cost a warm start more than the rest of it.
            File probe = new File(System.getProperty("java.io.tmpdir"), "kestrun-owner-"
                    + Long.toHexString(System.nanoTime()) + "-"
                    + Integer.toHexString(System.identityHashCode(this)) + ".probe");
            if (!probe.createNewFile()) {
                throw new IOException("cannot make " + probe + " to learn who this process is");
            }
            try {
                return Files.getOwner(probe.toPath(), LinkOption.NOFOLLOW_LINKS);
            } finally {
                if (!probe.delete()) {
                    probe.deleteOnExit();
                }
            }
        }

        /**
         * SYSTEM, Administrators and TrustedInstaller, looked up by SID (by
         * their English names where a lookup takes no SID); root off Windows.
         */
        List<UserPrincipal> trusted() {
            List<UserPrincipal> found = new ArrayList<>();
            try {
                UserPrincipalLookupService lookup = Paths.get("").getFileSystem()
                        .getUserPrincipalLookupService();
                String[] names = RuntimeFacts.WINDOWS ? TRUSTED_SIDS : new String[] {"root"};
                for (int i = 0; i < names.length; i++) {
                    UserPrincipal principal = lookUp(lookup, names[i]);
                    if (principal == null && RuntimeFacts.WINDOWS) {
                        principal = lookUp(lookup, TRUSTED_NAMES[i]);
                    }
                    if (principal != null) {
                        found.add(principal);
                    }
                }
            } catch (RuntimeException e) {
                // No lookup service: the user alone passes.
            }
            return found;
        }
    }

    static final Access FILES = new Access();

    private final Access access;
    private UserPrincipal self;
    private List<UserPrincipal> trusted;

    /** With null, the file system's own answers. */
    PrivateFolder(Access access) {
        this.access = access != null ? access : FILES;
    }

    static String unencodable(File folder, String encoding) {
        return "the cache folder " + folder + " cannot be written in sun.jnu.encoding "
                + encoding + ", so the JVM could not load from it";
    }

    /**
     * The cache folder to use instead of {@code folder}, whose path the JVM's
     * file-name encoding cannot hold: {@code below} in the folder
     * Kestrun-(user key) in ProgramData, or in the first of its numbered
     * siblings that passes the checks. The user key is the user name cut
     * down to letters, digits, '_' and '-', then the first 8 hex digits of
     * the name's SHA-256, so that names that cut down alike stay apart.
     *
     * @throws IOException saying that and why neither folder can be used
     */
    File fallback(File folder, String encoding, String user, Map<String, String> environment,
            String below) throws IOException {
        String why = unencodable(folder, encoding);
        String programData = environment.get("ProgramData");
        // Right under ProgramData, whose own access list lets users add folders
        // but not delete or rename other users' ones; a shared folder in
        // between, made by some user, would let that user move ours away
        // between the check and the load.
        String name = "Kestrun-" + NativeLoader.keep(user, NativeLoader.SAFE + "_-", '_') + "-"
                + new Sha256().hexOf(user).substring(0, 8);
        Path parent = Paths.get(programData != null && !programData.isEmpty() ? programData
                : environment.getOrDefault("SystemDrive", "C:") + "\\ProgramData")
                .toAbsolutePath();
        String first = null;
        IOException last = null;
        for (int i = 0; i <= SIBLINGS; i++) {
            Path owned = parent.resolve(i == 0 ? name : name + "-" + i);
            File fallback = new File(owned.toFile(), below);
            if (!NativeLoader.encodable(fallback.toString(), encoding)) {
                throw new IOException(why + "; neither can the fallback " + fallback);
            }
            try {
                if (!Files.isDirectory(parent)) {
                    Files.createDirectories(parent); // there on Windows; not always in tests
                }
                prepare(owned);
                return fallback;
            } catch (IOException | RuntimeException e) {
                last = new IOException(NativeCache.describe(e), e);
                if (first == null) {
                    first = "the fallback " + fallback + " failed: " + NativeCache.describe(e);
                }
            }
        }
        throw new IOException(why + "; " + first + "; so did its " + SIBLINGS
                + " numbered siblings, the last with " + last.getMessage(), last);
    }

    /**
     * Makes {@code folder} when it is missing, in one step together with an
     * access list that names this process's user alone, and checks it.
     *
     * @throws IOException saying who else can change it, or what failed
     */
    void prepare(Path folder) throws IOException {
        if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
            try {
                createPrivate(folder);
            } catch (FileAlreadyExistsException e) {
                // Made meanwhile, by this user or by someone else: the check tells.
            }
        }
        check(folder);
    }

    /**
     * Makes the levels of {@code folder} below {@code root} that are missing,
     * then checks every level from {@code root} down to {@code folder}.
     */
    void prepareBelow(Path root, Path folder) throws IOException {
        List<Path> levels = new ArrayList<>();
        for (Path level = folder; level != null && !level.equals(root); level = level.getParent()) {
            levels.add(0, level);
        }
        if (levels.isEmpty() || !levels.get(0).getParent().equals(root)) {
            throw new IOException(folder + " is not inside " + root);
        }
        if (Files.exists(root, LinkOption.NOFOLLOW_LINKS)) {
            check(root);
        } else {
            Files.createDirectories(root.getParent()); // above the root: the user's choice
            prepare(root);
        }
        for (Path level : levels) {
            prepare(level);
        }
    }

    private void createPrivate(Path folder) throws IOException {
        FileAttribute<?> attribute;
        if (folder.getFileSystem().supportedFileAttributeViews().contains("acl")) {
            // One entry, inherited by everything below: the user, in full.
            final List<AclEntry> entries = Collections.singletonList(AclEntry.newBuilder()
                    .setType(AclEntryType.ALLOW).setPrincipal(self())
                    .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                    .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT)
                    .build());
            attribute = new FileAttribute<List<AclEntry>>() {
                @Override
                public String name() {
                    return "acl:acl";
                }

                @Override
                public List<AclEntry> value() {
                    return entries;
                }
            };
            Files.createDirectory(folder, attribute);
            // The entries the parent hands down to new folders come on top of
            // the list given; this leaves the list given alone.
            Files.getFileAttributeView(folder, AclFileAttributeView.class,
                    LinkOption.NOFOLLOW_LINKS).setAcl(entries);
        } else {
            Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(EnumSet.of(
                    PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE,
                    PosixFilePermission.OWNER_EXECUTE)));
        }
    }

    /**
     * Checks that {@code path}, a folder or the library, is what it seems
     * (no link), belongs to the user or to the machine's administrators, and
     * that no one else may change it.
     *
     * @throws IOException naming who else may change it
     */
    void check(Path path) throws IOException {
        if (!Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)
                && !Files.isRegularFile(path, LinkOption.NOFOLLOW_LINKS)) {
            throw new IOException(path + " is neither a folder nor a file");
        }
        UserPrincipal owner = access.owner(path);
        if (!allowed(owner)) {
            throw new IOException(path + " belongs to " + owner.getName()
                    + ", not to this process's user " + self().getName());
        }
        List<AclEntry> acl = access.acl(path);
        if (acl != null) {
            for (AclEntry entry : acl) {
                // An entry only handed down applies to what is made below,
                // and each level below is checked in its turn.
                if (entry.type() == AclEntryType.ALLOW
                        && !entry.flags().contains(AclEntryFlag.INHERIT_ONLY)
                        && !Collections.disjoint(entry.permissions(), CHANGES)
                        && !allowed(entry.principal())) {
                    throw new IOException(entry.principal().getName() + " may change " + path);
                }
            }
            return;
        }
        Set<PosixFilePermission> permissions = access.posix(path);
        if (permissions == null) {
            throw new IOException("cannot tell who may change " + path);
        }
        if (permissions.contains(PosixFilePermission.GROUP_WRITE)
                || permissions.contains(PosixFilePermission.OTHERS_WRITE)) {
            throw new IOException("others may change " + path + " ("
                    + PosixFilePermissions.toString(permissions) + ")");
        }
    }

    private UserPrincipal self() throws IOException {
        if (self == null) {
            self = access.self();
        }
        return self;
    }

    /** This process's user, SYSTEM, Administrators or TrustedInstaller (root off Windows). */
    private boolean allowed(UserPrincipal principal) throws IOException {
        if (principal.equals(self())) {
            return true;
        }
        for (String sid : TRUSTED_SIDS) {
            // A SID no name maps to comes back as the SID itself.
            if (principal.getName().equals(sid)) {
                return true;
            }
        }
        if (trusted == null) {
            trusted = access.trusted(); // only once someone other than the user turns up
        }
        return trusted.contains(principal);
    }

    private static UserPrincipal lookUp(UserPrincipalLookupService lookup, String name) {
        try {
            return lookup.lookupPrincipalByName(name);
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }
}
