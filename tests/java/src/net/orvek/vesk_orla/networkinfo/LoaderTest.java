// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.File;
import java.io.InputStream;
import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.Random;
import java.util.Set;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The search of {@code Vandrel.load()} against this jar's real index and
 * DLLs, for any os.name and os.arch: a recorder stands in for the JVM's
 * loading, so these run on every platform. ChildJvmTest loads for real.
 */
class LoaderTest {
    @TempDir
    Path dir;

    /**
     * Records the files it is asked to load and their SHA-256 at that moment.
     * A file in {@code held} is refused as the JVM refuses one bound to
     * another class loader; one in {@code foreign} loads but binds nothing.
     * {@code beforeLoad} runs between the loader's hash and its load, where
     * another user's swap would have to land.
     */
    static final class Recorder implements NativeLoader.Linker {
        final List<String> loaded = Collections.synchronizedList(new ArrayList<>());
        final List<String> hashes = Collections.synchronizedList(new ArrayList<>());
        final Set<String> held = new HashSet<>();
        final Set<String> foreign = new HashSet<>();
        volatile Callable<?> beforeLoad;
        private volatile String last;

        @Override
        public void load(String absolutePath) {
            if (held.contains(absolutePath)) {
                throw new UnsatisfiedLinkError("Native Library " + absolutePath
                        + " already loaded in another classloader");
            }
            try {
                if (beforeLoad != null) {
                    beforeLoad.call();
                }
                loaded.add(absolutePath);
                last = absolutePath;
                hashes.add(Sha256.ofFile(new File(absolutePath)));
                Thread.sleep(20); // widens the window for concurrent first calls
            } catch (Exception e) {
                throw new AssertionError(e);
            }
        }

        @Override
        public boolean bound() {
            return !foreign.contains(last);
        }
    }

    private NativeLoader loader(String osName, String arch, Recorder recorder,
            String... properties) throws Exception {
        Path local = Files.createDirectories(dir.resolve("Local"));
        return loader(osName, arch, recorder,
                Collections.singletonMap("LOCALAPPDATA", local.toString()), null, properties);
    }

    private NativeLoader loader(Recorder recorder, PrivateFolder access,
            String... properties) {
        return loader("Windows 10", "amd64", recorder, Collections.emptyMap(), access,
                properties);
    }

    private NativeLoader loader(String osName, String arch, Recorder recorder,
            Map<String, String> environment, PrivateFolder access,
            String... properties) {
        Properties p = new Properties();
        p.setProperty("os.name", osName);
        p.setProperty("os.arch", arch);
        p.setProperty("java.library.path", "C:\\nowhere");
        for (int i = 0; i < properties.length; i += 2) {
            p.setProperty(properties[i], properties[i + 1]);
        }
        return new NativeLoader(Vandrel.class, p, environment, recorder, access);
    }

    private static Properties index() throws Exception {
        Properties index = new Properties();
        try (InputStream in = Vandrel.class.getResourceAsStream("natives/index.properties")) {
            index.load(in);
        }
        return index;
    }

    private static List<Path> filesUnder(Path root) throws Exception {
        try (Stream<Path> files = Files.walk(root)) {
            return files.filter(Files::isRegularFile).sorted().collect(Collectors.toList());
        }
    }

    private static void mode(Path path, int mode) throws Exception {
        Files.setAttribute(path, "unix:mode", mode);
    }

    @Test
    void picksTheBuildForTheVirtualMachine() {
        assertEquals("Kestrun-win32x86_64", Vandrel.libraryFor("amd64"));
        assertEquals("Kestrun-win32x86_64", Vandrel.libraryFor("x86_64"));
        assertEquals("Kestrun-win32x86", Vandrel.libraryFor("x86"));
        assertEquals("Kestrun-win32x86", Vandrel.libraryFor("i686"));
        assertEquals("Kestrun-win32aarch64", Vandrel.libraryFor("aarch64"));
        assertEquals("Kestrun-win32aarch64", Vandrel.libraryFor("ARM64"));
        assertNull(Vandrel.libraryFor("arm"));
        assertEquals("windows-x86_64", NativeLoader.platformFolder("Windows 11", "amd64"));
        assertEquals("windows-x86", NativeLoader.platformFolder("Windows Server 2019", "x86"));
        assertEquals("windows-aarch64", NativeLoader.platformFolder("Windows 11", "aarch64"));
    }

    /** Each Windows JVM gets its own DLL, checked, under LOCALAPPDATA (reuse: ChildJvmTest). */
    @Test
    void windowsJvmsExtractTheirDllIntoLocalAppData() throws Exception {
        Properties index = index();
        String version = index.getProperty("version");
        for (String arch : new String[] {"amd64", "x86"}) {
            String[] entry = index.getProperty(NativeLoader.platformFolder("Windows", arch))
                    .split(" ");
            Path expected = dir.resolve("Local").resolve("Kestrun").resolve(version)
                    .resolve(entry[0].substring(0, 16)).resolve(entry[1]).toAbsolutePath();
            Recorder cold = new Recorder();
            assertEquals(Vandrel.libraryFor(arch), loader("Windows 10", arch, cold).load());
            assertEquals(Collections.singletonList(expected.toString()), cold.loaded);
            assertEquals(entry[0], Sha256.ofFile(expected.toFile()));
            assertEquals(Collections.singletonList(expected), filesUnder(expected.getParent()));
        }
    }

    /** A wrong copy that cannot be replaced (here a folder; on Windows a loaded DLL). */
    @Test
    void aWrongCopyThatCannotBeReplacedIsPassedOverAndNeverDeleted() throws Exception {
        Recorder first = new Recorder();
        loader("Windows 10", "amd64", first).load();
        Path dll = Paths.get(first.loaded.get(0));
        Files.delete(dll);
        Files.createDirectories(dll.resolve("in-use"));

        Recorder second = new Recorder();
        loader("Windows 10", "amd64", second).load();
        Path copy = Paths.get(second.loaded.get(0));
        assertTrue(NativeLoader.isCopy(copy.getFileName().toString(), "Kestrun-win32x86_64.dll"),
                copy.toString());
        assertTrue(Files.isDirectory(dll.resolve("in-use")));
        assertEquals(Collections.singletonList(copy), filesUnder(dll.getParent()));
    }

    /** The property is tried alone, must be absolute, and wins. */
    @Test
    void libraryPathPropertyIsTriedAloneAndWins() throws Exception {
        Path missing = dir.resolve("missing.dll");
        Recorder recorder = new Recorder();
        UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class, () -> loader(
                "Windows 10", "amd64", recorder, "kestrun.library.path", missing.toString())
                .load());
        assertTrue(e.getMessage().contains("kestrun.library.path=" + missing + ": no file "
                + missing.toAbsolutePath()), e.getMessage());
        assertTrue(e.getMessage().contains("nothing else is tried"), e.getMessage());

        Path folder = Files.createDirectories(dir.resolve("provisioned"));
        Path dll = Files.write(folder.resolve("Kestrun-win32x86.dll"), new byte[] {1});
        String relative = Paths.get("").toAbsolutePath().relativize(dll).toString();
        e = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10", "x86", recorder,
                "kestrun.library.path", relative).load());
        assertTrue(e.getMessage().contains("kestrun.library.path=" + relative
                + ": not an absolute path"), e.getMessage());
        assertEquals("Kestrun-win32x86", loader("Windows 10", "x86", recorder,
                "kestrun.library.path", folder.toString()).load());
        assertEquals(Collections.singletonList(dll.toString()), recorder.loaded);
        assertFalse(Files.exists(dir.resolve("Local").resolve("Kestrun")),
                "cache used although the property is set");
    }

    /**
     * When the jar carries the platform's DLL the cache is the one source: a
     * failure names it, and java.library.path, even with the right bytes on
     * it, is not tried.
     */
    @Test
    void failureNamesEveryPlaceTriedAndWhy() throws Exception {
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder).load();
        Path good = Paths.get(recorder.loaded.get(0)).getParent();
        Path blocker = Files.write(dir.resolve("not-a-folder"), new byte[] {1});
        String message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10",
                "amd64", recorder, "kestrun.cache.dir", blocker.toString(), "java.library.path",
                good.toString()).load()).getMessage();
        assertTrue(message.startsWith("Kestrun could not be loaded. Tried, in order:\n"
                + "  kestrun.library.path: not set\n  resource natives/windows-x86_64/"
                + "Kestrun-win32x86_64.dll through the cache: " + blocker), message);
        assertFalse(message.contains("java.library.path"), message);
        assertEquals(1, recorder.loaded.size());

        message = assertThrows(UnsatisfiedLinkError.class,
                () -> loader("Linux", "amd64", recorder).load()).getMessage();
        assertTrue(message.startsWith("Kestrun runs on Windows only; this JVM reports os.name "
                + "Linux and os.arch amd64."), message);
        assertTrue(message.contains("carries no library for linux-x86_64 (it carries 3 for other platforms)"),
                message);
    }

    /**
     * A profile path the JVM's file-name encoding cannot hold moves the cache
     * under ProgramData, to a folder of a name no one can guess and only
     * this user may change. Any that fails at any level is passed over, up
     * to a bound. The unencodable name stays a string: it never has to
     * become a file name here, whatever the suite's locale.
     */
    @Test
    void anUnencodableCacheFolderFallsBackToAPrivateOne() throws Exception {
        assertTrue(NativeLoader.encodable("C:\\Users\\Zo\u00eb", "windows-1252"));
        assertFalse(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "windows-1252"));
        assertTrue(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "UTF-8"));
        // An encoding this runtime lacks (as in a native image) cannot vouch for the path.
        assertFalse(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "x-no-such-charset"));
        assumeFalse(Target.WINDOWS, "POSIX permissions");
        String user = System.getProperty("user.name");
        String[] properties = {"sun.jnu.encoding", "US-ASCII", "user.name", user};
        List<Path> tops = new ArrayList<>();
        for (String name : new String[] {"one", "two"}) {
            Path programData = Files.createDirectories(dir.resolve(name));
            Map<String, String> environment = new HashMap<>();
            environment.put("LOCALAPPDATA", dir + File.separator + "\u0141ukasz");
            environment.put("ProgramData", programData.toString());
            Recorder recorder = new Recorder();
            loader("Windows 10", "amd64", recorder, environment, null, properties).load();
            Path dll = Paths.get(recorder.loaded.get(0));
            Path top = programData.resolve(programData.relativize(dll).getName(0));
            assertTrue(top.getFileName().toString().matches("Kestrun-" + user.replaceAll(
                    "[^A-Za-z0-9_-]", "_") + "-[0-9a-f]{16}"), top.toString());
            assertEquals("rwx------", PosixFilePermissions.toString(
                    Files.getPosixFilePermissions(top)));
            tops.add(top.getFileName());

            // Another's folder of the same prefix, and ours with a level
            // below the top that others may change, are both passed over.
            mode(Files.createDirectory(top.resolveSibling(top.getFileName() + "0")), 0777);
            mode(top.resolve(top.relativize(dll).getName(0)), 0777);
            loader("Windows 10", "amd64", recorder, environment, null, properties).load();
            Path next = Paths.get(recorder.loaded.get(1));
            assertFalse(next.startsWith(top), next.toString());
            assertTrue(next.startsWith(programData), next.toString());
        }
        assertNotEquals(tops.get(0), tops.get(1));

        // Every folder failing: a few new names are tried, then the failure says why.
        Path programData = Files.createDirectories(dir.resolve("three"));
        FakeAcl acl = new FakeAcl();
        acl.ownedByOther = "Kestrun-";
        Map<String, String> environment = new HashMap<>();
        environment.put("LOCALAPPDATA", dir + File.separator + "\u0141ukasz");
        environment.put("ProgramData", programData.toString());
        String message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10",
                "amd64", new Recorder(), environment, acl, properties).load()).getMessage();
        assertTrue(message.contains("failed (" + PrivateFolder.NEW_NAMES + " of them), the first"
                + " with java.io.IOException: " + programData), message);
        assertEquals(PrivateFolder.NEW_NAMES, programData.toFile().list().length);
    }

    /** Windows access lists and junctions for Linux files: the user's, unless the maps say otherwise. */
    static final class FakeAcl extends PrivateFolder {
        static final UserPrincipal USER = () -> "HOST\\user";
        static final UserPrincipal OTHER = () -> "HOST\\other";
        static final UserPrincipal ADMINS = () -> "BUILTIN\\Administrators";
        final Map<Path, UserPrincipal> owners = new HashMap<>();
        final Map<Path, List<AclEntry>> lists = new HashMap<>();
        final Set<Path> junctions = new HashSet<>();
        /** Levels whose name starts with this belong to OTHER. */
        String ownedByOther = "\0";

        static AclEntry entry(AclEntryType type, UserPrincipal who, AclEntryPermission... what) {
            return AclEntry.newBuilder().setType(type).setPrincipal(who).setPermissions(what)
                    .build();
        }

        @Override
        boolean redirects(Path path, BasicFileAttributes level) throws java.io.IOException {
            return junctions.contains(path) || super.redirects(path, level);
        }

        @Override
        UserPrincipal owner(Path path, BasicFileAttributes level) {
            return path.getFileName() != null && path.getFileName().toString()
                    .startsWith(ownedByOther) ? OTHER : owners.getOrDefault(path, USER);
        }

        @Override
        List<AclEntry> acl(Path path, BasicFileAttributes level) {
            return lists.getOrDefault(path, Collections.singletonList(
                    entry(AclEntryType.ALLOW, USER, AclEntryPermission.values())));
        }

        UserPrincipal self = USER; // who owns the files this process makes

        @Override
        UserPrincipal self() {
            return self;
        }

        /** Administrators by SID and this account by name, as Windows resolves them. */
        @Override
        UserPrincipal lookup(String name) throws java.io.IOException {
            if (name.equals("S-1-5-32-544") || name.equals(System.getProperty("user.name"))) {
                return name.startsWith("S-") ? ADMINS : USER;
            }
            throw new java.io.IOException("no principal " + name);
        }
    }

    /**
     * Every level is checked, from the root down to the library: from the
     * top of the cache down no one else may change anything; above it no
     * one else may remove or replace what is inside, though adding beside
     * is harmless. Junctions and unreadable (NULL) access lists fail. An
     * administrators' folder that lets the user only read passes, with the
     * library already in it.
     */
    @Test
    void everyLevelIsCheckedFromTheRootToTheLibrary() throws Exception {
        Path shared = dir.resolve("shared");
        String[] property = {"kestrun.cache.dir", shared.toString()};
        FakeAcl acl = new FakeAcl();
        Recorder recorder = new Recorder();
        AclEntry user = FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.USER,
                AclEntryPermission.values());
        // Adding beside ours, above the top, is harmless.
        AclEntry adds = FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.OTHER,
                AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA);
        Map<String, Runnable> cases = new java.util.LinkedHashMap<>();
        cases.put("HOST\\other may change " + shared + " [APPEND_DATA]", () -> {
            acl.lists.put(shared, Arrays.asList(user, FakeAcl.entry(AclEntryType.DENY,
                    FakeAcl.OTHER, AclEntryPermission.WRITE_DATA), FakeAcl.entry(
                    AclEntryType.ALLOW, FakeAcl.OTHER, AclEntryPermission.READ_DATA,
                    AclEntryPermission.APPEND_DATA)));
            acl.lists.put(dir, Arrays.asList(user, adds));
        });
        cases.put("HOST\\other may change " + dir + " [DELETE_CHILD]", () -> acl.lists.put(dir,
                Arrays.asList(user, adds, FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.OTHER,
                        AclEntryPermission.DELETE_CHILD))));
        cases.put(shared + " belongs to HOST\\other, who could change it",
            () -> acl.owners.put(shared, FakeAcl.OTHER));
        cases.put(dir.getParent() + " belongs to HOST\\other",
            () -> acl.owners.put(dir.getParent(), FakeAcl.OTHER));
        cases.put(dir + " has a NULL or empty access list",
            () -> acl.lists.put(dir, Collections.emptyList()));
        cases.put(dir + " is a link, a junction or another reparse point",
            () -> acl.junctions.add(dir));
        for (Map.Entry<String, Runnable> refused : cases.entrySet()) {
            acl.lists.clear();
            acl.owners.clear();
            acl.junctions.clear();
            refused.getValue().run();
            String message = assertThrows(UnsatisfiedLinkError.class,
                    () -> loader(recorder, acl, property).load()).getMessage();
            assertTrue(message.contains(refused.getKey()), refused.getKey() + " missing from "
                    + message);
        }
        assertTrue(recorder.loaded.isEmpty());
        assertFalse(Files.exists(shared.resolve(index().getProperty("version"))),
                "made below a level that failed");

        acl.junctions.clear();
        acl.lists.put(dir, Arrays.asList(user, adds));
        loader(recorder, acl, property).load();
        Path dll = Paths.get(recorder.loaded.get(0));
        List<Path> before = filesUnder(shared);
        for (Path level = dll; level.startsWith(shared); level = level.getParent()) {
            acl.owners.put(level, FakeAcl.ADMINS);
            acl.lists.put(level, Arrays.asList(
                    FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.ADMINS, AclEntryPermission.values()),
                    FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.USER, AclEntryPermission.READ_DATA)));
        }
        loader(recorder, acl, property).load();
        assertEquals(Arrays.asList(dll.toString(), dll.toString()), recorder.loaded);
        assertEquals(before, filesUnder(shared));

        // Elevated, the account's new files belong to Administrators; what it made before passes.
        FakeAcl elevated = new FakeAcl();
        elevated.self = FakeAcl.ADMINS;
        loader(recorder, elevated, property).load();
        assertEquals(3, recorder.loaded.size());
    }

    /**
     * Another user who may rename what is in a folder above the cache could
     * swap the cache for a folder of their own between the hash and the
     * load; the swap lands there, through the linker. Warm or cold, such a
     * folder (or a link on the way) is refused before anything is loaded;
     * with the sticky bit, which keeps others from renaming what is ours, it
     * passes.
     */
    @Test
    void aFolderAnotherUserCanSwapIsRefusedBeforeTheLoad() throws Exception {
        assumeFalse(Target.WINDOWS, "POSIX permissions");
        Path parent = Files.createDirectories(dir.resolve("parent"));
        Path cache = parent.resolve("cache");
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder, "kestrun.cache.dir", cache.toString()).load();
        Path dll = Paths.get(recorder.loaded.get(0));
        Path planted = dir.resolve("planted").resolve(cache.relativize(dll));
        Files.createDirectories(planted.getParent());
        Files.write(planted, new byte[] {1, 2, 3});
        Path aside = dir.resolve("aside");
        recorder.beforeLoad = () -> {
            Files.move(cache, aside);
            Files.move(dir.resolve("planted"), cache);
            return null;
        };
        mode(parent, 0777);
        String message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10",
                "amd64", recorder, "kestrun.cache.dir", cache.toString()).load()).getMessage();
        assertTrue(message.contains("every user (rwxrwxrwx) may change " + parent), message);
        mode(parent, 0755);
        Path link = Files.createSymbolicLink(dir.resolve("link"), parent);
        for (Path through : new Path[] {link.resolve("cache"), link.resolve("..")
                .resolve("parent").resolve("cache")}) {
            message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10",
                    "amd64", recorder, "kestrun.cache.dir", through.toString()).load())
                    .getMessage();
            assertTrue(message.contains(link + " is a link"), message);
        }
        assertEquals(1, recorder.loaded.size());
        // Nothing above the cache folder is made: its parent must exist and pass.
        Path missing = dir.resolve("missing").resolve("cache");
        message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10", "amd64",
                recorder, "kestrun.cache.dir", missing.toString()).load()).getMessage();
        assertTrue(message.endsWith("through the cache: " + missing.getParent()), message);
        assertFalse(Files.exists(missing.getParent()));
        mode(parent, 01777);
        recorder.beforeLoad = null;
        loader("Windows 10", "amd64", recorder, "kestrun.cache.dir", cache.toString()).load();
        assertEquals(Arrays.asList(dll.toString(), dll.toString()), recorder.loaded);
    }

    /** A cached copy whose bytes changed is never loaded: checked on every start, then repaired. */
    @Test
    void aChangedCacheCopyIsNeitherLoadedNorKept() throws Exception {
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder).load();
        Path dll = Paths.get(recorder.loaded.get(0));
        byte[] bytes = Files.readAllBytes(dll);
        bytes[bytes.length / 2] ^= 1;
        Files.write(dll, bytes);
        loader("Windows 10", "amd64", recorder).load();
        String jars = index().getProperty("windows-x86_64").split(" ")[0];
        assertEquals(Arrays.asList(jars, jars), recorder.hashes);
        assertEquals(Arrays.asList(dll.toString(), dll.toString()), recorder.loaded);
    }

    /**
     * Each class loader needs a file of its own, and there is no limit: one
     * that another holds gives way to a copy of a name of its own, the jar's
     * library and a file named by kestrun.library.path alike. A later start
     * removes the copies old enough that no JVM can still be loading them.
     */
    @Test
    void everyClassLoaderGetsACopyAndOldCopiesGo() throws Exception {
        Recorder recorder = new Recorder();
        for (int i = 0; i < 12; i++) {
            loader("Windows 10", "amd64", recorder).load();
            recorder.held.add(recorder.loaded.get(i));
        }
        Path dll = Paths.get(recorder.loaded.get(0));
        List<Path> files = filesUnder(dll.getParent());
        assertEquals(12, new HashSet<>(recorder.loaded).size());
        assertEquals(12, files.size());
        for (Path file : files) {
            assertTrue(file.equals(dll) || NativeLoader.isCopy(file.getFileName().toString(),
                    "Kestrun-win32x86_64.dll"), file.toString());
        }
        assertEquals(Collections.nCopies(12, recorder.hashes.get(0)), recorder.hashes);
        FileTime old = FileTime.fromMillis(System.currentTimeMillis() - 2 * NativeLoader.STALE_MILLIS);
        for (Path file : files) {
            Files.setLastModifiedTime(file, old);
        }
        loader("Windows 10", "amd64", recorder).load();
        assertEquals(new HashSet<>(Arrays.asList(dll, Paths.get(recorder.loaded.get(12)))),
                new HashSet<>(filesUnder(dll.getParent())));

        Path provisioned = Files.write(Files.createDirectories(dir.resolve("provisioned"))
                .resolve("Kestrun-win32x86_64.dll"), new byte[] {1, 2, 3});
        recorder.held.add(provisioned.toString());
        loader("Windows 10", "amd64", recorder, "kestrun.library.path", provisioned.toString())
                .load();
        String copy = recorder.loaded.get(recorder.loaded.size() - 1);
        String sha256 = Sha256.ofFile(provisioned.toFile());
        assertTrue(copy.endsWith(File.separator + sha256.substring(0, 16) + File.separator
                + "Kestrun-win32x86_64.dll"), copy);
        assertEquals(sha256, recorder.hashes.get(recorder.hashes.size() - 1));
    }

    /**
     * Without the platform's library in the jar, java.library.path serves:
     * absolute folders only, and no file larger than the loader reads.
     */
    @Test
    void theLibraryPathServesAbsoluteFoldersAndSmallFilesOnly() throws Exception {
        Recorder recorder = new Recorder();
        String fileName = System.mapLibraryName("Kestrun-win32x86_64");
        Path big = Files.createDirectories(dir.resolve("big")).resolve(fileName);
        try (RandomAccessFile file = new RandomAccessFile(big.toFile(), "rw")) {
            file.setLength(NativeLoader.MAX_BYTES + 1); // sparse: no time to write
        }
        Path other = Files.write(Files.createDirectories(dir.resolve("any")).resolve(fileName),
                new byte[] {2});
        Path here = Paths.get("").toAbsolutePath();
        String path = String.join(File.pathSeparator, here.relativize(other.getParent())
                .toString(), ".", "", big.getParent().toString());
        String message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Linux", "amd64",
                recorder, "java.library.path", path).load()).getMessage();
        assertTrue(message.contains(big + " is larger than the 8 MB the loader reads"), message);
        assertTrue(message.contains("no " + fileName + " in its absolute folders"), message);
        loader("Linux", "amd64", recorder, "java.library.path",
                path + File.pathSeparator + other.getParent()).load();
        assertEquals(Collections.singletonList(other.toString()), recorder.loaded);
    }

    /**
     * What cannot mend is kept: a file that loads but binds nothing is not
     * Kestrun, and fails again at once. What can is not: a failure of I/O,
     * or of a thread a cancelled task left interrupted, which the search
     * runs without and hands back.
     */
    @Test
    void onlyLastingFailuresAreKeptAndInterruptsDoNoHarm() throws Exception {
        Path other = Files.write(dir.resolve("other.dll"), new byte[] {1});
        Recorder recorder = new Recorder();
        recorder.foreign.add(other.toString());
        NativeLoader loader = loader("Windows 10", "amd64", recorder, "kestrun.library.path",
                other.toString());
        String message = assertThrows(UnsatisfiedLinkError.class, loader::load).getMessage();
        assertTrue(message.contains(other + " loaded, but it is not Kestrun"), message);
        recorder.foreign.clear();
        assertEquals(message, assertThrows(UnsatisfiedLinkError.class, loader::load)
                .getMessage());
        assertEquals(1, recorder.loaded.size());

        Path blocker = Files.write(dir.resolve("blocker"), new byte[] {1});
        loader = loader("Windows 10", "amd64", recorder, "kestrun.cache.dir",
                blocker.resolve("cache").toString());
        assertThrows(UnsatisfiedLinkError.class, loader::load);
        Files.delete(blocker);
        Files.createDirectory(blocker);
        Thread.currentThread().interrupt();
        try {
            assertEquals("Kestrun-win32x86_64", loader.load());
        } finally {
            assertTrue(Thread.interrupted(), "interrupt status not handed back");
        }
        assertEquals(2, recorder.loaded.size());
    }

    /**
     * A later start deletes old copies, and nothing else: never what a link
     * points to, never a pipe, which it does not open (a start that opened
     * one would hang), nor a copy just made.
     */
    @Test
    void theSweepDeletesOldPlainCopiesAlone() throws Exception {
        assumeFalse(Target.WINDOWS, "pipes and links");
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder).load();
        Path folder = Paths.get(recorder.loaded.get(0)).getParent();
        FileTime old = FileTime.fromMillis(System.currentTimeMillis() - 3600_000);
        String name = "Kestrun-win32x86_64.dll";
        Path abandoned = Files.setLastModifiedTime(Files.write(
                folder.resolve(NativeLoader.copyName(name, "1")), new byte[] {1}), old);
        Path fresh = Files.write(folder.resolve(NativeLoader.copyName(name, "2")), new byte[] {1});
        Path target = Files.setLastModifiedTime(Files.write(dir.resolve("target"),
                new byte[] {1}), old);
        Path link = Files.createSymbolicLink(folder.resolve(NativeLoader.copyName(name, "3")),
                target);
        Path pipe = folder.resolve(NativeLoader.copyName(name, "4"));
        assertEquals(0, new ProcessBuilder("mkfifo", pipe.toString()).start().waitFor());
        new ProcessBuilder("touch", "-h", "-d", "2000-01-01", link.toString(), pipe.toString())
                .start().waitFor();
        assertTimeoutPreemptively(Duration.ofSeconds(20),
                () -> loader("Windows 10", "amd64", recorder).load());
        assertFalse(Files.exists(abandoned));
        assertTrue(Files.exists(fresh) && Files.exists(target));
        assertTrue(Files.exists(link, LinkOption.NOFOLLOW_LINKS) && Files.exists(pipe));
    }

    /** Whole and in 37-byte pieces, across the padding boundaries (55/56, 119/120 bytes). */
    @Test
    void sha256AgreesWithTheJdk() throws Exception {
        Random random = new Random(8);
        for (int length : new int[] {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 100001}) {
            byte[] data = new byte[length];
            random.nextBytes(data);
            StringBuilder jdk = new StringBuilder();
            for (byte b : MessageDigest.getInstance("SHA-256").digest(data)) {
                jdk.append(String.format("%02x", b));
            }
            for (int piece : new int[] {Math.max(length, 1), 37}) {
                Sha256 ours = new Sha256();
                for (int at = 0; at < length; at += piece) {
                    ours.update(data, at, Math.min(piece, length - at));
                }
                assertEquals(jdk.toString(), ours.hex(), length + " bytes in pieces of " + piece);
            }
        }
    }

    @Test
    void concurrentFirstCallsLoadOnceAndAgree() throws Exception {
        Recorder recorder = new Recorder();
        NativeLoader shared = loader("Windows 10", "amd64", recorder);
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Callable<String>> calls = Collections.nCopies(8, shared::load);
            for (Future<String> name : pool.invokeAll(calls)) {
                assertEquals("Kestrun-win32x86_64", name.get());
            }
        } finally {
            pool.shutdown();
        }
        assertEquals(1, recorder.loaded.size());
    }
}
