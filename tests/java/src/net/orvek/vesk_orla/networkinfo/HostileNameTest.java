// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Drive and volume names a caller should never send but might: empty, far
 * too long, full of path and format syntax, or not ASCII. Each must reach the
 * platform as the exact bytes Java handed over (cut to the 1000-byte path
 * buffer), and never be interpreted on the way.
 */
class HostileNameTest extends NativeTest {
    private static final String PREFIX = "\\\\.\\";
    /** Longest path the library's 1000-byte buffer holds, terminator excluded. */
    private static final int PATH_LIMIT = 999;

    /** A name of n characters whose every prefix length is visible in the text. */
    private static String nameOf(int n) {
        StringBuilder b = new StringBuilder(n);
        for (int i = 0; i < n; i++) {
            b.append((char) ('0' + i % 10));
        }
        return b.toString();
    }

    private static String cut(String path) {
        return path.length() > PATH_LIMIT ? path.substring(0, PATH_LIMIT) : path;
    }

    /** A device that answers everything at path, so success proves the path matched. */
    private static void scriptDrive(String path) {
        StandIn.addDevice(path, 0);
        StandIn.setReply(path, StandIn.IOCTL_STORAGE_QUERY_PROPERTY,
                StandIn.descriptor(false, "ACME", "Model 7", "1.0", "SER123"));
        StandIn.setReply(path, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                StandIn.geometry(12, 500107862016L));
    }

    /** The drive named `name` opens exactly `path` and reports the scripted disk. */
    private static void assertDriveAt(String name, String path) {
        scriptDrive(path);
        Vandrel.HDDInfo h = new Vandrel.HDDInfo();

        assertTrue(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(name, true, h));
        assertArrayEquals(new String[] {path}, StandIn.openedPaths());
        assertEquals("ACME", h.vendor);
        assertEquals("Model 7", h.model);
        assertEquals("1.0", h.revision);
        assertEquals(500107862016L, h.size);
    }

    /** The volume named `name` is asked for under exactly `root`. */
    private static void assertVolumeAt(String name, String root) {
        StandIn.setVolume(root, 0xCAFE0042, "NTFS", 0);
        Vandrel.VolInfo v = new Vandrel.VolInfo();

        assertTrue(Vandrel.readVolumeInfo(name, v), "volume answered under the expected root");
        assertEquals(0xCAFE, v.serialNumberHi);
        assertEquals(0x0042, v.serialNumberLo);
        assertEquals("NTFS", v.filesystemName);
    }

    @Test
    void emptyNamesGoOutAsThePrefixOrTheBareBackslash() {
        assertDriveAt("", PREFIX);
        assertVolumeAt("", "\\");
    }

    @Test
    void emptyNamesWithNothingBehindThemFailCleanly() {
        Vandrel.HDDInfo h = new Vandrel.HDDInfo();
        Vandrel.VolInfo v = new Vandrel.VolInfo();

        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("", true, h));
        assertFalse(Vandrel.readVolumeInfo("", v));
        assertArrayEquals(new String[] {PREFIX}, StandIn.openedPaths());
        assertNull(h.serial);
        assertNull(v.filesystemName);
    }

    // 995 is the longest name whose device path fits whole; every longer one
    // loses its tail.
    @ParameterizedTest
    @ValueSource(ints = {995, 996, 999, 1000, 5000})
    void longDriveNamesAreCutToThePathBuffer(int length) {
        String name = nameOf(length);
        String path = cut(PREFIX + name);
        assertEquals(Math.min(length + PREFIX.length(), PATH_LIMIT), path.length());

        assertDriveAt(name, path);
    }

    // A 998-character name still gets its backslash; from 999 on, the
    // backslash and then the name's tail are cut.
    @ParameterizedTest
    @ValueSource(ints = {998, 999, 1000, 5000})
    void longVolumeNamesAreCutToThePathBuffer(int length) {
        String name = nameOf(length);
        String root = cut(name + "\\");

        assertVolumeAt(name, root);
    }

    @Test
    void longNameWithNothingBehindItFailsCleanly() {
        Vandrel.HDDInfo h = new Vandrel.HDDInfo();
        Vandrel.VolInfo v = new Vandrel.VolInfo();
        String name = nameOf(5000);

        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(name, false, h));
        assertFalse(Vandrel.readVolumeInfo(name, v));
        assertArrayEquals(new String[] {cut(PREFIX + name)}, StandIn.openedPaths());
    }

    @Test
    void formatDirectivesReachThePathLiterally() {
        // Read as a format, %n would store through a garbage pointer and %s
        // would read one.
        for (String name : new String[] {"%s%n%x", "%p%999999d%%", "%", "C:%n"}) {
            StandIn.reset();
            assertDriveAt(name, PREFIX + name);
            assertVolumeAt(name, name + "\\");
        }
    }

    @Test
    void backslashesAndColonsAreNotInterpreted() {
        // A full device path as the name is prefixed once more, not recognised.
        for (String name : new String[] {"C:\\", PREFIX + "C:", "::", "C:\\..\\..\\D:",
                "\\\\server\\share\\"}) {
            StandIn.reset();
            assertDriveAt(name, PREFIX + name);
            assertVolumeAt(name, name + "\\");
        }
    }

    @Test
    void nonAsciiNamesPassAsModifiedUtf8Unchanged() {
        // The stand-in keys its scripts by the same modified UTF-8 bytes, so a
        // match proves the library handed them on untouched: two-byte,
        // three-byte, a surrogate pair (two three-byte halves) and an embedded
        // NUL (0xC0 0x80, which must not end the name).
        for (String name : new String[] {"Donn\u00e9es:", "\u65e5\u672c:", "\ud83d\ude00:",
                "C:\u0000X", "\u00ff\u0080"}) {
            StandIn.reset();
            assertDriveAt(name, PREFIX + name);
            assertVolumeAt(name, name + "\\");
        }
    }

    @Test
    void embeddedNulDoesNotShortenTheNameToAnotherDrive() {
        scriptDrive(PREFIX + "C:");
        StandIn.setVolume("C:\\", 1, "NTFS", 0);
        Vandrel.HDDInfo h = new Vandrel.HDDInfo();
        Vandrel.VolInfo v = new Vandrel.VolInfo();

        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:\u0000X", true, h));
        assertFalse(Vandrel.readVolumeInfo("C:\u0000X", v));
        assertArrayEquals(new String[] {PREFIX + "C:\u0000X"}, StandIn.openedPaths());
    }

    @Test
    void longNonAsciiNameCutInsideACharacterFailsCleanly() {
        // 600 two-byte characters: the cut at byte 999 falls between the two
        // bytes of one character, on both paths.
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < 600; i++) {
            b.append('\u00e9');
        }
        String name = b.toString();
        scriptDrive(PREFIX + name.substring(0, 497));
        StandIn.setVolume(name.substring(0, 499), 1, "NTFS", 0);

        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(name, true,
                new Vandrel.HDDInfo()));
        assertFalse(Vandrel.readVolumeInfo(name, new Vandrel.VolInfo()));
        assertEquals(1, StandIn.openedPaths().length);
    }
}
