// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.nio.file.attribute.UserPrincipalLookupService;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * The walk over every level of a cache path, from the file system's root
 * down to the library, so that no other user can change any level between
 * the hash and the load. No level may be a link, a junction or any other
 * reparse point, and each must belong to this process's user or to the
 * system (SYSTEM, Administrators, TrustedInstaller; root off Windows). From
 * the top of the cache down, no one else may change anything; above it, no
 * one else may delete, rename or replace what is inside a level. The user is
 * whoever owns a file this process has just created, never a name looked up.
 * One instance serves one search.
 */
final class PrivateFolder {
    /** New fallback folders made before the search gives up. */
    static final int NEW_NAMES = 4;

    /** Rights that let a holder put, replace or remove a file, or hand out rights. */
    private static final Set<AclEntryPermission> CHANGES = EnumSet.of(
            AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA,
            AclEntryPermission.DELETE_CHILD, AclEntryPermission.DELETE,
            AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER);
    /** The same less adding: next to our folder, adding a name of one's own takes nothing. */
    private static final Set<AclEntryPermission> REPLACES = EnumSet.of(
            AclEntryPermission.DELETE_CHILD, AclEntryPermission.DELETE,
            AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER);

    /** SYSTEM, Administrators, TrustedInstaller: whoever holds them owns the machine anyway. */
    private static final String[] TRUSTED_SIDS = {"S-1-5-18", "S-1-5-32-544",
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
    /** The same, in the form lookups accept on an English system, when SID strings fail. */
    private static final String[] TRUSTED_NAMES = {"NT AUTHORITY\\SYSTEM",
        "BUILTIN\\Administrators", "NT SERVICE\\TrustedInstaller"};

    /**
     * What the file system says of a level, read without following a link;
     * tests replace it to give Linux folders Windows access lists and junctions.
     */
    static class Access {
        /** Type, and where the file system has them, owner and permission bits. */
        BasicFileAttributes read(Path path) throws IOException {
            return File.separatorChar == '\\'
                    ? Files.readAttributes(path, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS)
                    : Files.readAttributes(path, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        }

        /** A link, or on Windows any reparse point by its attribute: older JDKs take a junction for a folder. */
        boolean redirects(Path path, BasicFileAttributes level) throws IOException {
            return level.isSymbolicLink() || level.isOther() || File.separatorChar == '\\'
                    && ((Integer) Files.getAttribute(path, "dos:attributes",
                            LinkOption.NOFOLLOW_LINKS) & 0x400) != 0;
        }

        UserPrincipal owner(Path path, BasicFileAttributes level) throws IOException {
            return level instanceof PosixFileAttributes ? ((PosixFileAttributes) level).owner()
                    : Files.getOwner(path, LinkOption.NOFOLLOW_LINKS);
        }

        /** The access list; null where the file system has permission bits instead. */
        List<AclEntry> acl(Path path, BasicFileAttributes level) throws IOException {
            AclFileAttributeView view = level instanceof PosixFileAttributes ? null
                    : Files.getFileAttributeView(path, AclFileAttributeView.class,
                            LinkOption.NOFOLLOW_LINKS);
            return view == null ? null : view.getAcl();
        }

        /** Whether group or others may write, where the sticky bit does not stop them renaming. */
        String writers(Path path, BasicFileAttributes level, boolean sticky) throws IOException {
            if (!(level instanceof PosixFileAttributes)) {
                throw new IOException("cannot tell who may change " + path);
            }
            Set<PosixFilePermission> bits = ((PosixFileAttributes) level).permissions();
            String who = bits.contains(PosixFilePermission.OTHERS_WRITE) ? "every user"
                    : bits.contains(PosixFilePermission.GROUP_WRITE) ? "its group" : null;
            return who == null || sticky && ((Integer) Files.getAttribute(path, "unix:mode",
                    LinkOption.NOFOLLOW_LINKS) & 01000) != 0 ? null : who + " ("
                    + PosixFilePermissions.toString(bits) + ")";
        }

        /** The owner of a file this process has just created. */
        UserPrincipal self() throws IOException {
            // Through java.io, named here: createTempFile's random names would
            // set up SecureRandom on every start.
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

        /** SYSTEM, Administrators and TrustedInstaller by SID, else by English name; root. */
        List<UserPrincipal> trusted() {
            List<UserPrincipal> found = new ArrayList<>();
            try {
                UserPrincipalLookupService lookup = Paths.get("").getFileSystem()
                        .getUserPrincipalLookupService();
                boolean windows = File.separatorChar == '\\';
                String[] names = windows ? TRUSTED_SIDS : new String[] {"root"};
                for (int i = 0; i < names.length; i++) {
                    UserPrincipal principal = lookUp(lookup, names[i]);
                    principal = principal == null && windows
                            ? lookUp(lookup, TRUSTED_NAMES[i]) : principal;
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

    private final Access access;
    private UserPrincipal self;
    private List<UserPrincipal> trusted;

    /** With null, the file system's own answers. */
    PrivateFolder(Access access) {
        this.access = access != null ? access : new Access();
    }

    /**
     * Checks every level from the root down to {@code folder}, making the
     * missing ones from {@code top} down, for this user alone. Nothing above
     * the top is made: its parent must exist and pass.
     *
     * @throws IOException naming the level and who else could change it
     */
    void prepare(Path top, Path folder) throws IOException {
        Path level = folder.getRoot();
        check(level, false);
        for (int i = 0; i < folder.getNameCount(); i++) {
            level = level.resolve(folder.getName(i));
            boolean ours = i >= top.getNameCount() - 1;
            if (ours && !Files.exists(level, LinkOption.NOFOLLOW_LINKS)) {
                create(level);
            }
            check(level, ours);
        }
    }

    /**
     * The fallback cache, {@code below} a folder of this user's right under
     * ProgramData, named {@code prefix} and 16 random hex digits so that no
     * one else can make it first: the first one whose every level passes, or
     * else one of up to {@value #NEW_NAMES} new ones. A folder that fails at
     * any level is passed over.
     */
    Path fallback(Path programData, String prefix, String below, String encoding, String why)
            throws IOException {
        String[] names = programData.toFile().list();
        List<String> found = new ArrayList<>();
        for (int i = 0; names != null && i < names.length; i++) {
            if (names[i].startsWith(prefix)) {
                found.add(names[i]);
            }
        }
        Collections.sort(found);
        SecureRandom random = null;
        String first = null;
        for (int i = 0; i < found.size() + NEW_NAMES; i++) {
            random = random != null || i < found.size() ? random : new SecureRandom();
            Path top = programData.resolve(i < found.size() ? found.get(i)
                    : prefix + Long.toHexString(random.nextLong() | Long.MIN_VALUE));
            Path folder = top.resolve(below);
            if (!NativeLoader.encodable(folder.toString(), encoding)) {
                throw new IOException(why + "; neither can the fallback " + folder);
            }
            try {
                prepare(top, folder);
                return folder;
            } catch (IOException | RuntimeException e) {
                first = first != null ? first : NativeLoader.describe(e);
            }
        }
        throw new IOException(why + "; the fallback folders " + prefix + "* in " + programData
                + " failed (" + (found.size() + NEW_NAMES) + " of them), the first with "
                + first);
    }

    /** No access for anyone else, as a new file's or folder's attribute off Windows. */
    static FileAttribute<?>[] ownerOnly(Path path, boolean folder) {
        if (!path.getFileSystem().supportedFileAttributeViews().contains("posix")) {
            return new FileAttribute<?>[0]; // the folder's access list is handed down
        }
        Set<PosixFilePermission> bits = EnumSet.of(PosixFilePermission.OWNER_READ,
                PosixFilePermission.OWNER_WRITE);
        if (folder) {
            bits.add(PosixFilePermission.OWNER_EXECUTE);
        }
        return new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(bits)};
    }

    private void create(Path folder) throws IOException {
        try {
            Files.createDirectory(folder, ownerOnly(folder, true));
        } catch (java.nio.file.FileAlreadyExistsException e) {
            return; // made meanwhile, by this user or by someone else: the check tells
        }
        AclFileAttributeView view = Files.getFileAttributeView(folder,
                AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
        if (view != null) {
            // One entry, handed down to everything below: the user, in full.
            // Until it is set the parent's entries apply; the check of each
            // level below catches anything planted meanwhile.
            view.setAcl(Collections.singletonList(AclEntry.newBuilder()
                    .setType(AclEntryType.ALLOW).setPrincipal(self())
                    .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                    .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT)
                    .build()));
        }
    }

    /**
     * Checks one level: the top of the cache and below when {@code ours},
     * where no one else may change anything; above it, where no one else
     * may remove or replace what is inside.
     *
     * @throws IOException naming the level and who else could change it
     */
    void check(Path path, boolean ours) throws IOException {
        BasicFileAttributes level = access.read(path);
        if (access.redirects(path, level)) {
            throw new IOException(path + " is a link, a junction or another reparse point");
        }
        if (!level.isDirectory() && !level.isRegularFile()) {
            throw new IOException(path + " is neither a folder nor a file");
        }
        UserPrincipal owner = access.owner(path, level);
        if (!allowed(owner)) {
            throw new IOException(path + " belongs to " + owner.getName() + ", who could change"
                    + " it, not to this process's user " + self().getName() + " or the system");
        }
        List<AclEntry> acl = access.acl(path, level);
        if (acl == null) {
            // Above the top the sticky bit keeps others from removing or renaming what is ours.
            String writers = access.writers(path, level, !ours);
            if (writers != null) {
                throw new IOException(writers + " may change " + path);
            }
        } else if (acl.isEmpty()) {
            // The JDK reads a NULL access list, which lets everyone in, as empty.
            throw new IOException(path + " has a NULL or empty access list: anyone may change it");
        }
        for (int i = 0; acl != null && i < acl.size(); i++) {
            AclEntry entry = acl.get(i);
            Set<AclEntryPermission> rights = EnumSet.noneOf(AclEntryPermission.class);
            rights.addAll(entry.permissions());
            rights.retainAll(ours ? CHANGES : REPLACES);
            // An entry only handed down applies to what is made below, each checked in turn.
            if (entry.type() == AclEntryType.ALLOW && !rights.isEmpty()
                    && !entry.flags().contains(AclEntryFlag.INHERIT_ONLY)
                    && !allowed(entry.principal())) {
                throw new IOException(entry.principal().getName() + " may change " + path + " "
                        + rights);
            }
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
        // A SID no name maps to comes back as the SID itself.
        if (principal.equals(self()) || Arrays.asList(TRUSTED_SIDS).contains(principal.getName())) {
            return true;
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
