// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.io.IOException;
import java.nio.file.*;
import java.nio.file.attribute.*;
import java.security.SecureRandom;
import java.util.*;

/**
 * The walk over every level of a cache path, from the root to the library, so that no other user
 * can change one between the hash and the load: no link or reparse point; each level the user's
 * (whoever owns a file this process just made) or the system's; from the top of the cache down no
 * one else may change anything, above it none may remove or replace what is inside. One a search.
 */
class PrivateFolder {
    static final int NEW_NAMES = 4; // new fallback folders tried before the search gives up
    private static final List<String> RIGHTS = Arrays.asList("WRITE_DATA", "APPEND_DATA",
            "DELETE_CHILD", "DELETE", "WRITE_ACL", "WRITE_OWNER");
    /** SYSTEM, Administrators, TrustedInstaller by SID, then by English name; root. */
    private static final List<String> TRUSTED = Arrays.asList("S-1-5-18", "S-1-5-32-544",
            "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
            "NT AUTHORITY\\SYSTEM", "BUILTIN\\Administrators", "NT SERVICE\\TrustedInstaller",
            "root"); // Windows names all have a domain: "root" can only be the Unix one
    private UserPrincipal user;
    private List<UserPrincipal> trusted;

    // What the file system says of a level, below: tests give Linux folders Windows lists.
    /** Type, and off Windows owner and permission bits, read without following a link. */
    BasicFileAttributes read(Path path) throws IOException {
        Class<? extends BasicFileAttributes> type = File.separatorChar == '\\'
                ? BasicFileAttributes.class : PosixFileAttributes.class;
        return Files.readAttributes(path, type, LinkOption.NOFOLLOW_LINKS);
    }

    /** A link or, on Windows, any reparse point: older JDKs take a junction for a folder. */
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
        return level instanceof PosixFileAttributes ? null : Files.getFileAttributeView(
                path, AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS).getAcl();
    }

    /** The owner of a file this process has just created. */
    UserPrincipal self() throws IOException {
        // Named here through java.io: createTempFile would set up SecureRandom.
        File probe = new File(System.getProperty("java.io.tmpdir"), "kestrun-owner-"
                + Long.toHexString(System.nanoTime()) + ".probe");
        if (!probe.createNewFile()) {
            throw new IOException("cannot make " + probe + " to learn who this process is");
        }
        try {
            return Files.getOwner(probe.toPath(), LinkOption.NOFOLLOW_LINKS);
        } finally {
            probe.delete();
        }
    }

    /** The system's principals by SID (names vary by language), and this account by name: an
     * elevated administrator's new files belong to Administrators, its earlier ones to it. */
    List<UserPrincipal> trusted() {
        List<UserPrincipal> found = new ArrayList<>();
        for (String name : Arrays.asList(TRUSTED.get(0), TRUSTED.get(1), TRUSTED.get(2),
                System.getProperty("user.name", ""))) {
            try {
                found.add(lookup(name));
            } catch (IOException | RuntimeException e) {
                // Not known by this name here: the next may be.
            }
        }
        return found;
    }

    UserPrincipal lookup(String name) throws IOException {
        return FileSystems.getDefault().getUserPrincipalLookupService().lookupPrincipalByName(name);
    }

    /** Checks every level down to {@code folder}; makes those missing from the top, privately. */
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
     * The fallback: {@code below} the first folder in ProgramData named {@code prefix} and 16
     * random hex digits, so that no one else can make it first, that passes at every level, or
     * one of up to {@value #NEW_NAMES} new ones.
     */
    Path fallback(Path programData, String prefix, String below, String encoding, String why)
            throws IOException {
        List<String> names = new ArrayList<>();
        String[] all = programData.toFile().list();
        for (String name : all != null ? all : new String[0]) {
            if (name.startsWith(prefix)) {
                names.add(name);
            }
        }
        SecureRandom random = null;
        String first = null;
        for (int i = 0; i < names.size() + NEW_NAMES; i++) {
            random = random != null || i < names.size() ? random : new SecureRandom();
            Path top = programData.resolve(i < names.size() ? names.get(i)
                    : prefix + Long.toHexString(random.nextLong() | Long.MIN_VALUE));
            Path folder = top.resolve(below);
            if (!NativeLoader.encodable(folder.toString(), encoding)) {
                throw new IOException(why + "; neither can the fallback " + folder);
            }
            try {
                prepare(top, folder);
                return folder;
            } catch (IOException | RuntimeException e) {
                first = first != null ? first : e.toString();
            }
        }
        throw new IOException(why + "; the fallback folders " + prefix + "* in " + programData
                + " failed (" + (names.size() + NEW_NAMES) + " of them), the first with " + first);
    }

    /** Off Windows, the attribute of a new file or folder for its owner alone. */
    static FileAttribute<?>[] ownerOnly(Path path, boolean folder) {
        return !path.getFileSystem().supportedFileAttributeViews().contains("posix")
                ? new FileAttribute<?>[0] : new FileAttribute<?>[] {PosixFilePermissions
                        .asFileAttribute(PosixFilePermissions.fromString(folder ? "rwx------"
                                : "rw-------"))}; // on Windows the folder's list is handed down
    }

    private void create(Path folder) throws IOException {
        try {
            Files.createDirectory(folder, ownerOnly(folder, true));
        } catch (IOException e) {
            if (Files.exists(folder, LinkOption.NOFOLLOW_LINKS)) {
                return; // made meanwhile, by this user or by someone else: the check tells
            }
            throw e;
        }
        AclFileAttributeView view = Files.getFileAttributeView(folder,
                AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
        if (view != null) {
            // One entry, handed down: the user, in full. Until it is set the parent's entries
            // apply; the check of each level catches what was planted meanwhile.
            view.setAcl(Collections.singletonList(AclEntry.newBuilder()
                    .setType(AclEntryType.ALLOW).setPrincipal(user())
                    .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                    .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT).build()));
        }
    }

    /** Checks one level, the top or below it when {@code ours}; the failure names who. */
    void check(Path path, boolean ours) throws IOException {
        BasicFileAttributes level = read(path);
        if (redirects(path, level) || !level.isDirectory() && !level.isRegularFile()) {
            throw new IOException(path + " is a link, a junction or another reparse point, or"
                    + " neither a folder nor a file");
        }
        UserPrincipal owner = owner(path, level);
        if (!allowed(owner)) {
            throw new IOException(path + " belongs to " + owner.getName() + ", who could change"
                    + " it, not to this process's user " + user().getName() + " or the system");
        }
        List<AclEntry> acl = acl(path, level);
        if (acl == null) {
            Set<PosixFilePermission> bits = ((PosixFileAttributes) level).permissions();
            String who = bits.contains(PosixFilePermission.OTHERS_WRITE) ? "every user"
                    : bits.contains(PosixFilePermission.GROUP_WRITE) ? "its group" : null;
            // Above the top the sticky bit keeps others from removing or renaming what is ours.
            if (who != null && (ours || ((Integer) Files.getAttribute(path, "unix:mode",
                    LinkOption.NOFOLLOW_LINKS) & 01000) == 0)) {
                throw new IOException(who + " (" + PosixFilePermissions.toString(bits)
                        + ") may change " + path);
            }
        } else if (acl.isEmpty()) {
            // The JDK reads a NULL access list, which lets everyone in, as an empty one.
            throw new IOException(path + " has a NULL or empty access list: anyone may change it");
        }
        for (int i = 0; acl != null && i < acl.size(); i++) {
            // What puts, replaces or removes a file or hands out rights; above the top adding a
            // name of one's own beside ours takes nothing. By name: no enum to load off Windows.
            List<String> rights = new ArrayList<>();
            for (Object right : acl.get(i).permissions()) {
                if ((ours ? RIGHTS : RIGHTS.subList(2, 6)).contains(right.toString())) {
                    rights.add(right.toString());
                }
            }
            // An entry only handed down applies to what is made below, each checked in turn.
            if (acl.get(i).type() == AclEntryType.ALLOW && !rights.isEmpty()
                    && !acl.get(i).flags().contains(AclEntryFlag.INHERIT_ONLY)
                    && !allowed(acl.get(i).principal())) {
                throw new IOException(acl.get(i).principal().getName() + " may change " + path
                        + " " + rights);
            }
        }
    }

    private UserPrincipal user() throws IOException {
        return user != null ? user : (user = self());
    }

    /** This process's user or the system; a SID no name maps to comes back as the SID. */
    private boolean allowed(UserPrincipal principal) throws IOException {
        if (TRUSTED.contains(principal.getName()) || principal.equals(user())) {
            return true;
        }
        trusted = trusted != null ? trusted : trusted(); // once someone else turns up
        return trusted.contains(principal);
    }
}
