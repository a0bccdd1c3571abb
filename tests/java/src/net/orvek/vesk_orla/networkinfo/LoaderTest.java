// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.Random;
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

    /** Records the files it is asked to load; java.library.path never has the library. */
    static final class Recorder implements NativeLoader.Linker {
        final List<String> loaded = Collections.synchronizedList(new ArrayList<>());

        @Override
        public void load(String absolutePath) {
            loaded.add(absolutePath);
            try {
                Thread.sleep(20); // widens the window for concurrent first calls
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }

        @Override
        public void loadLibrary(String name) {
            throw new UnsatisfiedLinkError("no " + name + " in java.library.path");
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
        Properties p = new Properties();
        p.setProperty("os.name", osName);
        p.setProperty("os.arch", arch);
        p.setProperty("java.library.path", "C:\\nowhere");
        for (int i = 0; i < properties.length; i += 2) {
            p.setProperty(properties[i], properties[i + 1]);
        }
        return new NativeLoader(Vandrel.class, p, environment, recorder);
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
            "java.library.path=C:\\nowhere: UnsatisfiedLinkError: no Kestrun-win32x86_64"}) {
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
     * under ProgramData, to a folder only this user may change.
     */
    @Test
    void anUnencodableCacheFolderFallsBackToAPrivateOne() throws Exception {
        assertTrue(NativeLoader.encodable("C:\\Users\\Zo\u00eb", "windows-1252"));
        assertFalse(NativeLoader.encodable("C:\\Users\\\u0141ukasz", "windows-1252"));
        Map<String, String> environment = new HashMap<>();
        environment.put("LOCALAPPDATA", dir.resolve("\u0141ukasz").resolve("Local").toString());
        environment.put("ProgramData", dir.resolve("ProgramData").toString());
        String[] properties = {"sun.jnu.encoding", "US-ASCII",
            "user.name", System.getProperty("user.name")};
        Recorder recorder = new Recorder();
        loader("Windows 10", "amd64", recorder, environment, properties).load();
        Path programData = dir.resolve("ProgramData");
        Path dll = Paths.get(recorder.loaded.get(0));
        assertTrue(dll.startsWith(programData), dll.toString());
        assertFalse(Files.exists(dir.resolve("\u0141ukasz")));
        assumeFalse(Target.WINDOWS, "POSIX permissions");

        Path own = programData.resolve(programData.relativize(dll).getName(0));
        assertTrue(own.getFileName().toString().matches("Kestrun-" + System.getProperty(
                "user.name").replaceAll("[^A-Za-z0-9_-]", "_") + "-[0-9a-f]{8}"), own.toString());
        assertEquals("rwx------",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(own)));
        Files.setPosixFilePermissions(own, PosixFilePermissions.fromString("rwxrwxrwx"));
        String message = assertThrows(UnsatisfiedLinkError.class,
                () -> loader("Windows 10", "amd64", recorder, environment, properties).load())
                .getMessage();
        assertTrue(message.contains("cannot be written in sun.jnu.encoding US-ASCII"), message);
        assertTrue(message.contains("others may change " + own), message);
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
