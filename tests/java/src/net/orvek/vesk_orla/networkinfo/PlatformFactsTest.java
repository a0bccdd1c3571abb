// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.NetworkInterface;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileStore;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestReporter;
import org.junit.jupiter.api.extension.ExtendWith;

/**
 * A real DLL on a real Windows machine: each answer is checked against what
 * the machine says through another route (the environment, Java's own
 * network and file-store views, the command shell), never against a script.
 */
@ExtendWith(Target.WindowsOnly.class)
class PlatformFactsTest {
    private static final Pattern MAC = Pattern.compile("^([0-9A-F]{2}-){5}[0-9A-F]{2}$");
    private static final Pattern VOL_SERIAL = Pattern.compile("([0-9A-F]{4})-([0-9A-F]{4})");
    private static final int MAX_ADAPTERS = 16;
    // Adapter-query codes a sound machine can give instead of a count.
    private static final int ERROR_NOT_SUPPORTED = 50;
    private static final int ERROR_BUFFER_OVERFLOW = 111;
    private static final int ERROR_NO_DATA = 232;
    private static final String UNSET = "unset";
    private static final int UNSET_TYPE = -9;

    @BeforeAll
    static void loadLibrary() {
        String library = System.getProperty("kestrun.library");
        assertNotNull(library, "-Dkestrun.library=<absolute path of the DLL for this JVM>");
        Vandrel.load(library);
    }

    private static String[] strings() {
        String[] a = new String[MAX_ADAPTERS];
        Arrays.fill(a, UNSET);
        return a;
    }

    private static String macText(byte[] address) {
        return String.format("%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1],
                address[2], address[3], address[4], address[5]);
    }

    @Test
    void commonAppdataIsTheProgramDataFolder() {
        String expected = System.getenv("ProgramData");
        assertNotNull(expected, "ProgramData in the environment");
        String actual = Vandrel.getCommonAppdataDir();
        assertNotNull(actual, "folder lookup failed");
        assertEquals(expected.toLowerCase(Locale.ROOT), actual.toLowerCase(Locale.ROOT));
    }

    @Test
    void adaptersAreWellFormedAndAgreeWithJava(TestReporter reporter) throws IOException {
        String[] macs = strings();
        String[] names = strings();
        String[] descriptions = strings();
        int[] types = new int[MAX_ADAPTERS];
        Arrays.fill(types, UNSET_TYPE);
        int result = Vandrel.getLocalEthernetProperties(macs, names, descriptions, types);

        if (result < 1 || result > MAX_ADAPTERS) {
            assertTrue(result == ERROR_NO_DATA || result == ERROR_BUFFER_OVERFLOW
                    || result == ERROR_NOT_SUPPORTED, "unexpected result " + result);
            assertArrayEquals(strings(), macs, "a platform code leaves the arrays alone");
            assertArrayEquals(strings(), names);
            assertArrayEquals(strings(), descriptions);
        }
        assumeTrue(result >= 1 && result <= MAX_ADAPTERS,
                "the adapter query answered code " + result);
        for (int i = 0; i < MAX_ADAPTERS; i++) {
            if (i < result) {
                assertTrue(MAC.matcher(macs[i]).matches(), "MAC text " + macs[i]);
                assertNotNull(names[i]);
                assertFalse(names[i].isEmpty() || UNSET.equals(names[i]), "name " + i);
                assertNotNull(descriptions[i]);
                assertTrue(types[i] != UNSET_TYPE, "type " + i);
            } else {
                assertEquals(UNSET, macs[i], "index " + i + " is past the count");
                assertEquals(UNSET, names[i]);
                assertEquals(UNSET, descriptions[i]);
                assertEquals(UNSET_TYPE, types[i]);
            }
        }

        // Java names adapters its own way but shows the same description, so
        // the description pairs them up; the text is made of the first six
        // address bytes whatever the address length.
        Map<String, List<String>> javaMacs = new HashMap<>();
        for (NetworkInterface nif : Collections.list(NetworkInterface.getNetworkInterfaces())) {
            byte[] address = nif.getHardwareAddress();
            if (address != null && address.length >= 6 && nif.getDisplayName() != null) {
                javaMacs.computeIfAbsent(nif.getDisplayName(), k -> new ArrayList<>())
                        .add(macText(address));
            }
        }
        int compared = 0;
        for (int i = 0; i < result; i++) {
            List<String> seen = javaMacs.get(descriptions[i]);
            if (seen != null) {
                assertTrue(seen.contains(macs[i]),
                        descriptions[i] + ": " + macs[i] + ", Java sees " + seen);
                compared++;
            }
        }
        reporter.publishEntry("adapters", result + " listed, " + compared
                + " compared with java.net.NetworkInterface");
    }

    @Test
    void systemVolumeAnswersAsWindowsDoes() throws Exception {
        Vandrel.VolInfo info = new Vandrel.VolInfo();
        info.serialNumberHi = -1;
        info.serialNumberLo = -1;
        assertTrue(Vandrel.readVolumeInfo("C:", info));
        assertNotNull(info.filesystemName);
        assertFalse(info.filesystemName.isEmpty(), "file system name");
        assertTrue(info.serialNumberHi >= 0 && info.serialNumberHi <= 65535, "high half");
        assertTrue(info.serialNumberLo >= 0 && info.serialNumberLo <= 65535, "low half");

        FileStore store = Files.getFileStore(Paths.get("C:\\"));
        assertEquals(store.type(), info.filesystemName);
        assertEquals(serialShownByVol("C:"),
                String.format("%04X-%04X", info.serialNumberHi, info.serialNumberLo));
    }

    /** The serial number as the shell's vol command prints it, such as 1A2B-3C4D. */
    private static String serialShownByVol(String volume) throws Exception {
        Process vol = new ProcessBuilder("cmd", "/c", "vol", volume).redirectErrorStream(true)
                .start();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try (InputStream in = vol.getInputStream()) {
            byte[] buf = new byte[4096];
            for (int n; (n = in.read(buf)) > 0; ) {
                out.write(buf, 0, n);
            }
        }
        assertTrue(vol.waitFor(60, TimeUnit.SECONDS), "vol finished");
        String text = new String(out.toByteArray(), StandardCharsets.ISO_8859_1);
        assertEquals(0, vol.exitValue(), text);
        // The serial is the last line; a label could hold the same pattern.
        String serial = null;
        for (Matcher m = VOL_SERIAL.matcher(text); m.find(); ) {
            serial = m.group();
        }
        assertNotNull(serial, "no serial in: " + text);
        return serial;
    }

    private static Vandrel.HDDInfo readDrive(String letter, boolean withGeometry) {
        Vandrel.HDDInfo info = new Vandrel.HDDInfo();
        assertTrue(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(letter, withGeometry, info),
                letter + " answered");
        assertNotNull(info.serial);
        assertNotNull(info.model);
        assertNotNull(info.vendor);
        assertNotNull(info.revision);
        return info;
    }

    @Test
    void systemDriveIdentityIsReadAndStable() throws IOException {
        Vandrel.HDDInfo first = readDrive("C:", true);
        assertTrue(first.geometryAvailable, "geometry read without rights");
        assertTrue(first.size > 0, "size " + first.size);
        long volume = Files.getFileStore(Paths.get("C:\\")).getTotalSpace();
        assertTrue(first.size >= volume, "disk of " + first.size + " bytes holds C: of " + volume);

        // Licences are keyed on these answers: a second read must not differ.
        Vandrel.HDDInfo second = readDrive("C:", true);
        assertEquals(first.serial, second.serial);
        assertEquals(first.model, second.model);
        assertEquals(first.vendor, second.vendor);
        assertEquals(first.revision, second.revision);
        assertEquals(first.removable, second.removable);
        assertEquals(first.geometryAvailable, second.geometryAvailable);
        assertEquals(first.size, second.size);

        Vandrel.HDDInfo plain = readDrive("C:", false);
        assertFalse(plain.geometryAvailable);
        assertEquals(0, plain.size);
        assertEquals(first.serial, plain.serial);
        assertEquals(first.model, plain.model);
    }

    @Test
    void unmappedLetterIsRefusedAndNothingIsWritten() {
        Set<String> mapped = new HashSet<>();
        for (File root : File.listRoots()) {
            String path = root.getPath();
            if (path.length() >= 2) {
                mapped.add(path.substring(0, 2).toUpperCase(Locale.ROOT));
            }
        }
        String letter = null;
        for (char c = 'Z'; c >= 'D' && letter == null; c--) {
            if (!mapped.contains(c + ":")) {
                letter = c + ":";
            }
        }
        assumeTrue(letter != null, "every drive letter is mapped");

        Vandrel.HDDInfo drive = new Vandrel.HDDInfo();
        drive.serial = UNSET;
        drive.size = -5;
        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(letter, true, drive));
        assertEquals(UNSET, drive.serial);
        assertEquals(-5, drive.size);

        Vandrel.VolInfo volume = new Vandrel.VolInfo();
        volume.serialNumberHi = -7;
        assertFalse(Vandrel.readVolumeInfo(letter, volume));
        assertEquals(-7, volume.serialNumberHi);
        assertNull(volume.filesystemName);
    }
}
