// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;

/**
 * Arguments at the edge of what the methods accept: nulls everywhere at once,
 * empty and mismatched arrays, the same array in several places. Each call
 * fails the documented way or gives the right answer, and writes nothing
 * beyond an array's end.
 */
class HostileArgumentTest extends NativeTest {
    private static final int UNSET = -9;

    private static void scriptTwoAdapters() {
        StandIn.setAdapters(new String[] {"{A0}", "{A1}"}, new String[] {"First", "Second"},
                new byte[][] {{1, 2, 3, 4, 5, 6}, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}},
                new int[] {6, 71}, 0);
    }

    private static String[] unset(int n) {
        String[] a = new String[n];
        Arrays.fill(a, "unset");
        return a;
    }

    private static int[] unsetTypes(int n) {
        int[] a = new int[n];
        Arrays.fill(a, UNSET);
        return a;
    }

    @Test
    void everyArgumentNullAtOnceIsRefused() {
        scriptTwoAdapters();
        StandIn.setVolume("C:\\", 1, "NTFS", 0);
        StandIn.addDevice("\\\\.\\C:", 0);

        assertEquals(-1, Vandrel.getLocalEthernetProperties(null, null, null, null));
        assertFalse(Vandrel.readVolumeInfo(null, null));
        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(null, false, null));
        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(null, true, null));
        assertEquals(0, StandIn.openedPaths().length);
        assertEquals(0, StandIn.requestCount());
    }

    @Test
    void emptyArraysEverywhereThrowAtTheFirstStore() {
        scriptTwoAdapters();

        assertThrows(ArrayIndexOutOfBoundsException.class, () -> Vandrel
                .getLocalEthernetProperties(new String[0], new String[0], new String[0],
                        new int[0]));
    }

    @Test
    void emptyStringArraysLeaveTheTypesAlone() {
        scriptTwoAdapters();
        int[] types = unsetTypes(2);

        assertThrows(ArrayIndexOutOfBoundsException.class, () -> Vandrel
                .getLocalEthernetProperties(new String[0], new String[0], new String[0], types));
        assertArrayEquals(unsetTypes(2), types);
    }

    @Test
    void emptyTypesArrayIsRefusedAfterTheFirstAdaptersStrings() {
        scriptTwoAdapters();
        String[] macs = unset(2);
        String[] names = unset(2);
        String[] descriptions = unset(2);

        // No exception: the library refuses to write past the end of types.
        assertEquals(-1, Vandrel.getLocalEthernetProperties(macs, names, descriptions,
                new int[0]));
        assertArrayEquals(new String[] {"01-02-03-04-05-06", "unset"}, macs);
        assertArrayEquals(new String[] {"{A0}", "unset"}, names);
        assertArrayEquals(new String[] {"First", "unset"}, descriptions);
    }

    @Test
    void stringArraysOfDifferentLengthsStopAtTheShortestInWriteOrder() {
        scriptTwoAdapters();
        String[] macs = unset(1);
        String[] names = unset(2);
        String[] descriptions = unset(2);
        int[] types = unsetTypes(2);

        // Per adapter the order is names, macs, descriptions, types: the
        // second adapter's name is stored before its address fails.
        assertThrows(ArrayIndexOutOfBoundsException.class,
                () -> Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        assertArrayEquals(new String[] {"{A0}", "{A1}"}, names);
        assertArrayEquals(new String[] {"01-02-03-04-05-06"}, macs);
        assertArrayEquals(new String[] {"First", "unset"}, descriptions);
        assertArrayEquals(new int[] {6, UNSET}, types);
    }

    @Test
    void oneArrayInEveryStringPlaceEndsWithTheDescriptions() {
        scriptTwoAdapters();
        String[] shared = unset(3);
        int[] types = unsetTypes(3);

        assertEquals(2, Vandrel.getLocalEthernetProperties(shared, shared, shared, types));
        assertArrayEquals(new String[] {"First", "Second", "unset"}, shared);
        assertArrayEquals(new int[] {6, 71, UNSET}, types);
    }

    @Test
    void appdataPathFillingTheWholeBufferArrivesWhole() {
        // 259 characters and the terminator fill the 260-character buffer.
        char[] path = new char[259];
        Arrays.fill(path, '\u00e9');
        path[0] = 'C';
        path[1] = ':';
        StandIn.setCommonAppdata(StandIn.S_OK, new String(path));

        assertEquals(new String(path), Vandrel.getCommonAppdataDir());
    }
}
