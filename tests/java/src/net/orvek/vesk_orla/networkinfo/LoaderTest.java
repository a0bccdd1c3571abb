// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.File;
import java.io.InputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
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
     */
    static final class Recorder implements NativeLoader.Linker {
        final List<String> loaded = Collections.synchronizedList(new ArrayList<>());
        final List<String> hashes = Collections.synchronizedList(new ArrayList<>());
        final Set<String> held = new HashSet<>();
        final Set<String> foreign = new HashSet<>();
        private volatile String last;

        @Override
        public void load(String absolutePath) {
            if (held.contains(absolutePath)) {
                throw new UnsatisfiedLinkError("Native Library " + absolutePath
                        + " already loaded in another classloader");
            }
            loaded.add(absolutePath);
            last = absolutePath;
            try {
                hashes.add(NativeCache.sha256(Paths.get(absolutePath)));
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
            String... properties) {
        return loader(osName, arch, recorder,
                Collections.singletonMap("LOCALAPPDATA", dir.resolve("Local").toString()),
                properties);
    }

    private NativeLoader loader(String osName, String arch, Recorder recorder,
            Map<String, String> environment, String... properties) {
        return loader(osName, arch, recorder, environment, null, properties);
    }

    private NativeLoader loader(String osName, String arch, Recorder recorder,
            Map<String, String> environment, PrivateFolder.Access access,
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
        try (InputStream in = Vandrel.class.getResourceAsStream(NativeLoader.INDEX)) {
            index.load(in);
        }
        return index;
    }

    private static List<Path> filesUnder(Path root) throws Exception {
        try (Stream<Path> files = Files.walk(root)) {
            return files.filter(Files::isRegularFile).collect(Collectors.toList());
        }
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
            assertEquals(entry[0], NativeCache.sha256(expected));
            assertEquals(Collections.singletonList(expected), filesUnder(expected.getParent()));
        }
    }

    /** A wrong copy that cannot be replaced (here a folder; on Windows a locked DLL). */
    @Test
    void aWrongCopyThatCannotBeReplacedIsPassedOverAndNeverDeleted() throws Exception {
        Recorder first = new Recorder();
        loader("Windows 10", "amd64", first).load();
        Path dll = Paths.get(first.loaded.get(0));
        Files.delete(dll);
        Files.createDirectories(dll.resolve("in-use"));

        Recorder second = new Recorder();
        loader("Windows 10", "amd64", second).load();
        Path sibling = dll.resolveSibling("Kestrun-win32x86_64-1.dll");
        assertEquals(Collections.singletonList(sibling.toString()), second.loaded);
        assertTrue(Files.isDirectory(dll.resolve("in-use")));
        assertEquals(Collections.singletonList(sibling), filesUnder(dll.getParent()));
    }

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
        assertEquals("Kestrun-win32x86", loader("Windows 10", "x86", recorder,
                "kestrun.library.path", folder.toString()).load());
        assertEquals(Collections.singletonList(dll.toAbsolutePath().toString()),
                recorder.loaded);
        assertTrue(!Files.exists(dir.resolve("Local")), "cache used although the property is set");
    }

    @Test
    void failureNamesEveryPlaceTriedAndWhy() throws Exception {
        Path blocker = Files.write(dir.resolve("not-a-folder"), new byte[] {1});
        Recorder recorder = new Recorder();
        String message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10",
                "amd64", recorder, "kestrun.cache.dir", blocker.toString()).load()).getMessage();
        for (String part : new String[] {"kestrun.library.path: not set",
            "resource natives/windows-x86_64/Kestrun-win32x86_64.dll through the cache folder "
                    + blocker.toAbsolutePath().resolve(index().getProperty("version")),
            "cannot create the cache folder " + blocker.toAbsolutePath(),
            "java.library.path=C:\\nowhere: no Kestrun-win32x86_64.dll in its absolute folders"}) {
            assertTrue(message.contains(part), part + " missing from:\n" + message);
        }
        assertTrue(recorder.loaded.isEmpty());

        message = assertThrows(UnsatisfiedLinkError.class,
                () -> loader("Linux", "amd64", recorder).load()).getMessage();
        assertTrue(message.startsWith("Kestrun runs on Windows only; this JVM reports os.name "
                + "Linux and os.arch amd64."), message);
        assertTrue(message.contains("carries no library for linux-x86_64 (it carries windows-"),
                message);
    }

    /**
     * A profile path the JVM's file-name encoding cannot hold moves the cache
     * under ProgramData, to a folder only this user may change; one that
     * others may change (planted, say) is passed over for a numbered sibling.
     * The unencodable name stays a string: whatever the locale of the JVM
     * running the suite, it never has to become a file name here.
     */
    @Test
    void anUnencodableCacheFolderFallsBackToAPrivateOne() throws Exception {
        assertTrue(NativeLoader.encodable("C:\\Users\\Zo\u00eb", "windows-1252"));
        assertFalse(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "windows-1252"));
        assertTrue(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "UTF-8"));
        // An encoding this runtime lacks (as in a native image) cannot vouch for the path.
        assertFalse(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "x-no-such-charset"));
        Map<String, String> environment = new HashMap<>();
        environment.put("LOCALAPPDATA", dir + File.separator + "\u0141ukasz" + File.separator
                + "Local");
        environment.put("ProgramData", dir.resolve("ProgramData").toString());
        String[] properties = {"sun.jnu.encoding", "US-ASCII",
            "user.name", System.getProperty("user.name")};
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder, environment, properties).load();
        Path programData = dir.resolve("ProgramData");
        Path dll = Paths.get(recorder.loaded.get(0));
        assertTrue(dll.startsWith(programData), dll.toString());
        assertEquals(Collections.singletonList("ProgramData"), Arrays.asList(dir.toFile().list()));
        assumeFalse(Target.WINDOWS, "POSIX permissions");

        Path own = programData.resolve(programData.relativize(dll).getName(0));
        assertTrue(own.getFileName().toString().matches("Kestrun-" + System.getProperty(
                "user.name").replaceAll("[^A-Za-z0-9_-]", "_") + "-[0-9a-f]{8}"), own.toString());
        assertEquals("rwx------",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(own)));
        Files.setPosixFilePermissions(own, PosixFilePermissions.fromString("rwxrwxrwx"));
        loader("Windows 10", "amd64", recorder, environment, properties).load();
        Path sibling = own.resolveSibling(own.getFileName() + "-1");
        assertEquals(sibling.resolve(own.relativize(dll)).toString(), recorder.loaded.get(1));
        assertEquals("rwx------",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(sibling)));
    }

    /** Windows access lists for Linux files: the user's, in full, unless the maps say otherwise. */
    static final class FakeAcl extends PrivateFolder.Access {
        static final UserPrincipal USER = () -> "HOST\\user";
        static final UserPrincipal OTHER = () -> "HOST\\other";
        static final UserPrincipal ADMINS = () -> "BUILTIN\\Administrators";
        final Map<Path, UserPrincipal> owners = new HashMap<>();
        final Map<Path, List<AclEntry>> lists = new HashMap<>();

        static AclEntry entry(AclEntryType type, UserPrincipal who, AclEntryPermission... what) {
            return AclEntry.newBuilder().setType(type).setPrincipal(who).setPermissions(what)
                    .build();
        }

        @Override
        UserPrincipal owner(Path path) {
            return owners.getOrDefault(path, USER);
        }

        @Override
        List<AclEntry> acl(Path path) {
            return lists.getOrDefault(path, Collections.singletonList(
                    entry(AclEntryType.ALLOW, USER, AclEntryPermission.values())));
        }

        @Override
        UserPrincipal self() {
            return USER;
        }

        @Override
        List<UserPrincipal> trusted() {
            return Collections.singletonList(ADMINS);
        }
    }

    /**
     * kestrun.cache.dir is checked at every level down to the library: a
     * folder another user may change, or owns, is refused; a library file
     * others may change is passed over; an administrators' folder that lets
     * the user only read passes, with the library already in it.
     */
    @Test
    void aCacheFolderIsCheckedForOtherWritersFromTopToLibrary() throws Exception {
        Path shared = dir.resolve("shared");
        String[] property = {"kestrun.cache.dir", shared.toString()};
        FakeAcl acl = new FakeAcl();
        acl.lists.put(shared, Arrays.asList(
                FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.USER, AclEntryPermission.values()),
                FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.ADMINS, AclEntryPermission.values()),
                FakeAcl.entry(AclEntryType.DENY, FakeAcl.OTHER, AclEntryPermission.WRITE_DATA),
                FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.OTHER, AclEntryPermission.READ_DATA,
                        AclEntryPermission.APPEND_DATA)));
        Recorder recorder = new Recorder();
        String message = assertThrows(UnsatisfiedLinkError.class,
                () -> loader(recorder, acl, property).load()).getMessage();
        assertTrue(message.contains("HOST\\other may change " + shared), message);

        acl.lists.clear();
        acl.owners.put(shared, FakeAcl.OTHER);
        message = assertThrows(UnsatisfiedLinkError.class,
                () -> loader(recorder, acl, property).load()).getMessage();
        assertTrue(message.contains(shared + " belongs to HOST\\other, not to this process's "
                + "user HOST\\user"), message);
        assertTrue(recorder.loaded.isEmpty());

        acl.owners.clear();
        loader(recorder, acl, property).load();
        Path dll = Paths.get(recorder.loaded.get(0));
        acl.lists.put(dll, Collections.singletonList(FakeAcl.entry(AclEntryType.ALLOW,
                FakeAcl.OTHER, AclEntryPermission.WRITE_DATA)));
        loader(recorder, acl, property).load();
        assertEquals(dll.resolveSibling("Kestrun-win32x86_64-1.dll").toString(),
                recorder.loaded.get(1));

        List<Path> before = filesUnder(shared);
        acl.lists.clear();
        for (Path level = dll; level.startsWith(shared); level = level.getParent()) {
            acl.owners.put(level, FakeAcl.ADMINS);
            acl.lists.put(level, Arrays.asList(
                    FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.ADMINS, AclEntryPermission.values()),
                    FakeAcl.entry(AclEntryType.ALLOW, FakeAcl.USER, AclEntryPermission.READ_DATA)));
        }
        loader(recorder, acl, property).load();
        assertEquals(dll.toString(), recorder.loaded.get(2));
        assertEquals(before, filesUnder(shared));
    }

    private NativeLoader loader(Recorder recorder, PrivateFolder.Access access,
            String... properties) {
        return loader("Windows 10", "amd64", recorder, Collections.emptyMap(), access,
                properties);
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
     * Each class loader needs a file of its own: one that another holds is
     * passed over for a numbered sibling, the jar's copy and a file named
     * by kestrun.library.path alike, up to a bound.
     */
    @Test
    void aFileAnotherClassLoaderHoldsGivesWayToANumberedCopy() throws Exception {
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder).load();
        Path dll = Paths.get(recorder.loaded.get(0));
        for (int i = 1; i <= NativeCache.SIBLINGS; i++) {
            recorder.held.add(recorder.loaded.get(i - 1));
            loader("Windows 10", "amd64", recorder).load();
            assertEquals(dll.resolveSibling(NativeCache.candidate(dll.getFileName().toString(),
                    i)).toString(), recorder.loaded.get(i));
        }
        recorder.held.add(recorder.loaded.get(NativeCache.SIBLINGS));
        String message = assertThrows(UnsatisfiedLinkError.class,
                () -> loader("Windows 10", "amd64", recorder).load()).getMessage();
        assertTrue(message.contains("loaded by another class loader of this JVM (9 of them)"),
                message);
        assertEquals(NativeCache.SIBLINGS + 1, filesUnder(dll.getParent()).size());

        Path provisioned = Files.write(Files.createDirectories(dir.resolve("provisioned"))
                .resolve("Kestrun-win32x86_64.dll"), new byte[] {1, 2, 3});
        recorder.held.add(provisioned.toString());
        loader("Windows 10", "amd64", recorder, "kestrun.library.path", provisioned.toString())
                .load();
        String copy = recorder.loaded.get(recorder.loaded.size() - 1);
        String sha256 = NativeCache.sha256(provisioned);
        assertTrue(copy.endsWith(File.separator + sha256.substring(0, 16) + File.separator
                + "Kestrun-win32x86_64.dll"), copy);
        assertEquals(sha256, recorder.hashes.get(recorder.hashes.size() - 1));
    }

    /**
     * java.library.path: with the jar's library for the platform, only its
     * bytes load, and only from absolute folders; with none, a file of the
     * library's name in an absolute folder.
     */
    @Test
    void theLibraryPathLoadsOnlyTheJarsBytesFromAbsoluteFolders() throws Exception {
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder).load();
        Path good = Files.createDirectories(dir.resolve("good"));
        Files.copy(Paths.get(recorder.loaded.get(0)), good.resolve("Kestrun-win32x86_64.dll"));
        Path planted = Files.write(Files.createDirectories(dir.resolve("planted"))
                .resolve("Kestrun-win32x86_64.dll"), new byte[] {1});
        Path blocker = Files.write(dir.resolve("not-a-folder"), new byte[] {1});
        // A relative entry that leads to the same good file must be passed over too.
        Path here = Paths.get("").toAbsolutePath();
        String path = String.join(File.pathSeparator, planted.getParent().toString(), "",
                ".", here.relativize(good).toString(), good.toString());
        recorder.loaded.clear();
        loader("Windows 10", "amd64", recorder, "kestrun.cache.dir", blocker.toString(),
                "java.library.path", path).load();
        assertEquals(Collections.singletonList(good.resolve("Kestrun-win32x86_64.dll")
                .toString()), recorder.loaded);

        String message = assertThrows(UnsatisfiedLinkError.class, () -> loader("Windows 10",
                "amd64", recorder, "kestrun.cache.dir", blocker.toString(), "java.library.path",
                planted.getParent().toString()).load()).getMessage();
        assertTrue(message.contains(planted + " has SHA-256 " + NativeCache.sha256(planted)
                + ", not that of the jar's copy"), message);
        assertEquals(1, recorder.loaded.size());

        Path other = Files.write(Files.createDirectories(dir.resolve("any")).resolve(
                System.mapLibraryName("Kestrun-win32x86_64")), new byte[] {2});
        loader("Linux", "amd64", recorder, "java.library.path",
                here.relativize(other.getParent()) + File.pathSeparator + other.getParent())
                .load();
        assertEquals(other.toString(), recorder.loaded.get(1));
    }

    /** A file that loads but binds nothing is not Kestrun; the failure is kept, not retried. */
    @Test
    void aLibraryThatIsNotKestrunFailsAndStaysFailed() throws Exception {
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
    }

    /**
     * Temporary copies a dead JVM left are swept by a later start; one just
     * made, or one a writer still holds locked, stays.
     */
    @Test
    void onlyAbandonedTemporaryCopiesAreSwept() throws Exception {
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder).load();
        Path folder = Paths.get(recorder.loaded.get(0)).getParent();
        FileTime old = FileTime.fromMillis(System.currentTimeMillis() - 3600_000);
        Path abandoned = Files.setLastModifiedTime(Files.write(
                folder.resolve("Kestrun-win32x86_64.dll.1.tmp"), new byte[] {1}), old);
        Path fresh = Files.write(folder.resolve("Kestrun-win32x86_64.dll.2.tmp"), new byte[] {1});
        Path writing = Files.setLastModifiedTime(Files.write(
                folder.resolve("Kestrun-win32x86_64.dll.3.tmp"), new byte[] {1}), old);
        try (FileChannel channel = FileChannel.open(writing, StandardOpenOption.WRITE)) {
            FileLock lock = channel.lock();
            loader("Windows 10", "amd64", recorder).load();
            assertTrue(lock.isValid());
        }
        assertFalse(Files.exists(abandoned));
        assertTrue(Files.exists(fresh) && Files.exists(writing));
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
