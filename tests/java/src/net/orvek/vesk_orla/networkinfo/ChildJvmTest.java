package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.io.TempDir;

/**
 * Cases that need a JVM of their own: standard error byte for byte, and a
 * Java side whose result classes lack fields. The child programs script the
 * stand-in, so this runs only against the host build.
 */
@ExtendWith(Target.StandInOnly.class)
class ChildJvmTest {
    @TempDir
    File dir;

    /** Runs mainClass in a new JVM (same java binary, same JVM options); stdout, stderr. */
    private String[] run(String classpathProperty, String mainClass) throws Exception {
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
        command.add("-cp");
        command.add(classpath);
        command.add(mainClass);
        File out = new File(dir, "stdout");
        File err = new File(dir, "stderr");
        Process child = new ProcessBuilder(command).redirectOutput(out).redirectError(err).start();
        assertTrue(child.waitFor(120, TimeUnit.SECONDS), "child JVM finished");
        String[] result = {
            new String(Files.readAllBytes(out.toPath()), StandardCharsets.ISO_8859_1),
            new String(Files.readAllBytes(err.toPath()), StandardCharsets.ISO_8859_1)};
        assertEquals(0, child.exitValue(), "child exit; stdout:\n" + result[0] + "stderr:\n"
                + result[1]);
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
        String[] output = run("kestrun.altClasspath",
                "net.orvek.vesk_orla.networkinfo.testing.MissingFieldMain");
        String nl = System.lineSeparator();
        assertEquals("volume: NoSuchFieldError naming filesystemName" + nl
                + "volume fields: -7 -7" + nl
                + "drive: NoSuchFieldError naming size" + nl
                + "drive fields: s m v r true true" + nl
                + "opened [\\\\.\\C:], 2 requests, handles 0" + nl, output[0]);
        assertEquals("", output[1]);
    }
}
