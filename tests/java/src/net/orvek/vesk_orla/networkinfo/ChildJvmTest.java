// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.io.TempDir;

/**
 * Cases that need a JVM of their own: standard error byte for byte, a Java
 * side whose result classes lack fields, and Vandrel.load() with nothing but
 * a jar that carries the host library. The child programs script the
 * stand-in, so this runs only against the host build.
 */
@ExtendWith(Target.StandInOnly.class)
class ChildJvmTest {
    @TempDir
    File dir;

    /** Runs mainClass in a new JVM (same java binary, same JVM options); stdout, stderr. */
    private String[] run(String classpathProperty, String mainClass, String... options)
            throws Exception {
        return finish("run", start("run", classpathProperty, mainClass, options));
    }

    /** Starts mainClass in a new JVM, its output going to files named after {@code name}. */
    private Process start(String name, String classpathProperty, String mainClass,
            String... options) throws Exception {
        String classpath = System.getProperty(classpathProperty);
        assertNotNull(classpath, "-D" + classpathProperty);
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator
                + "java");
        for (String option : System.getProperty("kestrun.jvmOptions", "").split(" ")) {
            if (!option.isEmpty()) {
                command.add(option);
            }
        }
        command.add("-Dkestrun.library=" + System.getProperty("kestrun.library"));
        command.addAll(Arrays.asList(options));
        command.add("-cp");
        command.add(classpath);
        command.add(mainClass);
        return new ProcessBuilder(command).redirectOutput(new File(dir, name + ".out"))
                .redirectError(new File(dir, name + ".err")).start();
    }

    /** Waits for a child started as {@code name}; its stdout and stderr, after exit 0. */
    private String[] finish(String name, Process child) throws Exception {
        String[] result = finish(name, child, 0);
        assertEquals(0, child.exitValue(), "child exit; stdout:\n" + result[0] + "stderr:\n"
                + result[1]);
        return result;
    }

    /** The same after any exit but {@code not}. */
    private String[] finish(String name, Process child, int not) throws Exception {
        assertTrue(child.waitFor(120, TimeUnit.SECONDS), "child JVM finished");
        String[] result = {
            new String(Files.readAllBytes(new File(dir, name + ".out").toPath()),
                    StandardCharsets.ISO_8859_1),
            new String(Files.readAllBytes(new File(dir, name + ".err").toPath()),
                    StandardCharsets.ISO_8859_1)};
        assertTrue(not == 0 || child.exitValue() != not, "child exit " + not);
        return result;
    }

    @Test
    void failedDrivesPrintExactlyOneLineEachOnStandardError() throws Exception {
        String[] output = run("kestrun.testClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.DiagnosticMain");
        String nl = System.lineSeparator();
        assertEquals("Q: false" + nl + "X: false" + nl + "R: false" + nl + "handles 0" + nl,
                output[0]);
        assertEquals("Unable to open drive \\\\.\\Q:, error code: 2:0x2\n"
                + "Unable to open drive \\\\.\\X:, error code: 5:0x5\n"
                + "\nDeviceIOControl IOCTL_STORAGE_QUERY_PROPERTY error = 1\n", output[1]);
    }

    @Test
    void missingFieldThrowsNoSuchFieldErrorAndSetsNothing() throws Exception {
        // The typed API turns such linkage errors into its own exception.
        String[] output = run("kestrun.altClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.MissingFieldMain");
        String nl = System.lineSeparator();
        assertEquals("volume: NoSuchFieldError naming filesystemName" + nl
                + "volume fields: -7 -7" + nl
                + "drive: NoSuchFieldError naming size" + nl
                + "drive fields: s m v r true true" + nl
                + "opened [\\\\.\\C:], 2 requests, handles 0" + nl
                + "typed volume: KestrunException caused by NoSuchFieldError" + nl
                + "typed disk: KestrunException caused by NoSuchFieldError" + nl
                + "typed adapters: KestrunException caused by NoSuchMethodError" + nl
                + "typed folder: KestrunException caused by NoSuchMethodError" + nl, output[0]);
        assertEquals("", output[1]);
    }

    /** Vandrel.load() alone, from a jar that carries the host library as linux-x86_64. */
    private Process startEmbedded(String name, Path cache, String... options) throws Exception {
        List<String> all = new ArrayList<>(Arrays.asList(options));
        all.add("-Dkestrun.cache.dir=" + cache);
        return start(name, "kestrun.hostClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.LoadMain", all.toArray(new String[0]));
    }

    private static List<Path> filesUnder(Path root) throws Exception {
        try (Stream<Path> files = Files.walk(root)) {
            return files.filter(Files::isRegularFile).collect(Collectors.toList());
        }
    }

    @Test
    void embeddedLibraryIsExtractedOnceReusedUnwrittenAndRepaired() throws Exception {
        Path cache = dir.toPath().resolve("cache");

        String cold = finish("cold", startEmbedded("cold", cache))[0];
        assertTrue(cold.startsWith("loaded libkestrun_host in "), cold);
        assertTrue(cold.contains("common appdata: "), cold);
        List<Path> files = filesUnder(cache);
        assertEquals(1, files.size(), files.toString());
        Path cached = files.get(0);
        // Its folder is named after the first 16 hex digits of its SHA-256.
        String folder = cached.getParent().getFileName().toString();
        assertTrue(Sha256.ofFile(cached.toFile()).startsWith(folder), folder);

        FileTime old = FileTime.fromMillis(978307200000L);
        Files.setLastModifiedTime(cached, old);
        String warm = finish("warm", startEmbedded("warm", cache))[0];
        assertTrue(warm.contains(", wrote 0 bytes"), warm);
        assertEquals(old, Files.getLastModifiedTime(cached));

        Files.write(cached, "not a library".getBytes(StandardCharsets.US_ASCII));
        finish("repair", startEmbedded("repair", cache));
        assertEquals(Collections.singletonList(cached), filesUnder(cache));
        assertTrue(Sha256.ofFile(cached.toFile()).startsWith(folder), "not repaired");
    }

    @Test
    void eightJvmsOnAColdCacheAllLoadAndLeaveOneFile() throws Exception {
        Path cache = dir.toPath().resolve("cache");
        List<Process> children = new ArrayList<>();
        for (int i = 0; i < 8; i++) {
            children.add(startEmbedded("jvm" + i, cache));
        }
        for (int i = 0; i < 8; i++) {
            assertTrue(finish("jvm" + i, children.get(i))[0].contains("common appdata: "));
        }
        assertEquals(1, filesUnder(cache).size(), filesUnder(cache).toString());
    }

    /**
     * Three class loaders at once each load a file of their own; after one
     * is dropped and its library unloaded, a fourth gets a new copy.
     */
    @Test
    void everyClassLoaderGetsTheLibraryInAFileOfItsOwn() throws Exception {
        Path cache = dir.toPath().resolve("cache");
        String jar = System.getProperty("kestrun.hostClasspath").split(File.pathSeparator)[0];
        String[] out = finish("loaders", start("loaders", "kestrun.testClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.ClassLoadersMain",
                "-Dkestrun.cache.dir=" + cache, "-Dkestrun.hostJar=" + jar))[0].split("\\R");
        List<Path> files = filesUnder(cache);
        assertEquals(4, files.size(), files.toString());
        List<String> three = Arrays.asList(out[0].replaceAll(".*\\[|\\]", "").split(", "));
        List<String> left = Arrays.asList(out[1].replaceAll(".*\\[|\\]", "").split(", "));
        List<String> four = new ArrayList<>(Arrays.asList(out[2].replaceAll(".*\\[|\\]", "")
                .split(", ")));
        assertEquals(3, three.size(), out[0]);
        assertEquals(2, left.size(), out[1]);
        assertTrue(four.containsAll(left) && four.size() == 3, out[2]);
        four.removeAll(three);
        assertEquals(1, four.size(), out[2]);
        for (Path file : files) {
            assertEquals(Sha256.ofFile(files.get(0).toFile()), Sha256.ofFile(file.toFile()));
        }
    }

    /**
     * Off Windows the default cache folder, kestrun-(user) in java.io.tmpdir,
     * is checked like any other: one that others may change (made by
     * another user beforehand, say) is refused, naming it and who.
     */
    @Test
    void theDefaultCacheFolderIsCheckedOffWindowsToo() throws Exception {
        Path tmp = Files.createDirectories(dir.toPath().resolve("tmp"));
        Path planted = Files.createDirectory(tmp.resolve("kestrun-" + System.getProperty(
                "user.name").replaceAll("[^A-Za-z0-9_-]", "_")));
        Files.setAttribute(planted, "unix:mode", 0777);
        String err = finish("planted", start("planted", "kestrun.hostClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.LoadMain", "-Djava.io.tmpdir=" + tmp),
                0)[1];
        assertTrue(err.contains("every user (rwxrwxrwx) may change " + planted), err);
        Files.setAttribute(planted, "unix:mode", 0700);
        finish("private", start("private", "kestrun.hostClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.LoadMain", "-Djava.io.tmpdir=" + tmp));
    }

    /**
     * A JVM that denies native access (JDK 24 and later) gets a failure that
     * names the flag granting it: for the class path, and for the module.
     */
    @Test
    void deniedNativeAccessNamesTheFlagThatGrantsIt() throws Exception {
        String java = null;
        for (File jdk : new File("/usr/lib/jvm").listFiles()) {
            File candidate = new File(jdk, "bin/java");
            if (java == null && candidate.canExecute() && new ProcessBuilder(candidate.getPath(),
                    "--illegal-native-access=deny", "-version").start().waitFor() == 0) {
                java = candidate.getPath();
            }
        }
        if (java == null) {
            System.out.println("deniedNativeAccessNamesTheFlagThatGrantsIt: no JDK 24 or later"
                    + " installed, nothing to check");
            return;
        }
        String jar = System.getProperty("kestrun.testClasspath").split(File.pathSeparator)[0];
        String tests = System.getProperty("kestrun.testClasspath").split(File.pathSeparator)[1];
        String main = "net.orvek.vesk_orla.networkinfo.testing.LoadMain";
        String property = "-Dkestrun.library.path=" + System.getProperty("kestrun.library");
        String[][] runs = {
            {java, "--illegal-native-access=deny", property, "-cp", jar + File.pathSeparator
                + tests, main},
            {java, "--illegal-native-access=deny", property, "-p", jar, "--add-modules",
                "net.orvek.vesk_orla.networkinfo", "-cp", tests, main}};
        String[] grants = {"ALL-UNNAMED", "net.orvek.vesk_orla.networkinfo"};
        for (int i = 0; i < runs.length; i++) {
            Process child = new ProcessBuilder(runs[i]).redirectOutput(new File(dir, i + ".out"))
                    .redirectError(new File(dir, i + ".err")).start();
            String err = finish(String.valueOf(i), child, 0)[1];
            assertTrue(err.contains("; start it with --enable-native-access=" + grants[i] + "\n"),
                    err);
        }
    }

    @Test
    void libraryPathPropertyWinsOverTheEmbeddedCopy() throws Exception {
        Path cache = dir.toPath().resolve("cache");
        String out = finish("property", startEmbedded("property", cache,
                "-Dkestrun.library.path=" + System.getProperty("kestrun.library")))[0];
        assertTrue(out.contains("common appdata: "), out);
        assertFalse(Files.exists(cache), "the embedded copy was extracted");
    }
}
