// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;

class AdapterTest extends NativeTest {
    private static final int UNSET_TYPE = -9;

    private static String[] strings(int n) {
        String[] a = new String[n];
        Arrays.fill(a, "unset");
        return a;
    }

    private static int[] types(int n) {
        int[] a = new int[n];
        Arrays.fill(a, UNSET_TYPE);
        return a;
    }

    /** n adapters with distinct names, descriptions, addresses and types. */
    private static void scriptAdapters(int n, int error) {
        String[] names = new String[n];
        String[] descriptions = new String[n];
        byte[][] addresses = new byte[n][];
        int[] types = new int[n];
        for (int i = 0; i < n; i++) {
            names[i] = "{ADAPTER-" + i + "}";
            descriptions[i] = "Adapter number " + i;
            addresses[i] = new byte[] {0x02, 0x00, 0x5E, 0x10, (byte) (0xA0 + i), (byte) i};
            types[i] = 6 + i;
        }
        StandIn.setAdapters(names, descriptions, addresses, types, error);
    }

    @Test
    void fillsArraysInPlatformOrderAndLeavesTheRest() {
        StandIn.setAdapters(
                new String[] {"{4D36E972-E325-11CE-BFC1-08002BE10318}", "{B1}"},
                new String[] {"Intel(R) Ethernet Connection I219-V", "Wi-Fi"},
                new byte[][] {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
                        {(byte) 0xF0, (byte) 0xDE, (byte) 0xF1, 0x0A, (byte) 0xBC, (byte) 0xFF}},
                new int[] {6, 71}, 0);
        String[] macs = strings(4);
        String[] names = strings(4);
        String[] descriptions = strings(4);
        int[] types = types(4);

        assertEquals(2, Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        assertArrayEquals(new String[] {"00-1A-2B-3C-4D-5E", "F0-DE-F1-0A-BC-FF", "unset", "unset"},
                macs);
        assertArrayEquals(new String[] {"{4D36E972-E325-11CE-BFC1-08002BE10318}", "{B1}", "unset",
                "unset"}, names);
        assertArrayEquals(new String[] {"Intel(R) Ethernet Connection I219-V", "Wi-Fi", "unset",
                "unset"}, descriptions);
        assertArrayEquals(new int[] {6, 71, UNSET_TYPE, UNSET_TYPE}, types);
    }

    @Test
    void sixteenAdaptersAllArrive() {
        scriptAdapters(16, 0);
        String[] macs = new String[16];
        String[] names = new String[16];
        String[] descriptions = new String[16];
        int[] types = new int[16];

        assertEquals(16, Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        for (int i = 0; i < 16; i++) {
            assertEquals(String.format("02-00-5E-10-%02X-%02X", 0xA0 + i, i), macs[i]);
            assertEquals("{ADAPTER-" + i + "}", names[i]);
            assertEquals("Adapter number " + i, descriptions[i]);
            assertEquals(6 + i, types[i]);
        }
    }

    @Test
    void platformErrorsComeBackUnchangedWithNothingWritten() {
        String[] macs = new String[20];
        String[] names = new String[20];
        String[] descriptions = new String[20];
        int[] types = types(20);

        // Seventeen records do not fit the library's buffer.
        scriptAdapters(17, 0);
        assertEquals(111, Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        for (int code : new int[] {17, 232, 1168}) {
            scriptAdapters(2, code);
            assertEquals(code, Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        }
        // Codes that would read as an adapter count (13 is ERROR_INVALID_DATA).
        for (int code : new int[] {1, 13, 16}) {
            scriptAdapters(2, code);
            assertEquals(-1, Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        }

        assertArrayEquals(new String[20], macs);
        assertArrayEquals(new String[20], names);
        assertArrayEquals(new String[20], descriptions);
        assertArrayEquals(types(20), types);
    }

    @Test
    void macTextIsMadeOfTheFirstSixAddressBytes() {
        StandIn.setAdapters(new String[] {"short", "none", "long"}, new String[] {"", "", ""},
                new byte[][] {{0x01, 0x02, 0x03}, {}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
                new int[] {6, 6, 6}, 0);
        String[] macs = new String[3];

        assertEquals(3, Vandrel.getLocalEthernetProperties(macs, new String[3], new String[3],
                new int[3]));
        assertArrayEquals(new String[] {"01-02-03-00-00-00", "00-00-00-00-00-00",
                "01-02-03-04-05-06"}, macs);
    }

    @Test
    void shortStringArraysThrowAndKeepWhatWasStored() {
        scriptAdapters(3, 0);
        String[] macs = new String[2];
        String[] names = new String[2];
        String[] descriptions = new String[2];
        int[] types = types(3);

        assertThrows(ArrayIndexOutOfBoundsException.class,
                () -> Vandrel.getLocalEthernetProperties(macs, names, descriptions, types));
        assertArrayEquals(new String[] {"{ADAPTER-0}", "{ADAPTER-1}"}, names);
        assertArrayEquals(new String[] {"02-00-5E-10-A0-00", "02-00-5E-10-A1-01"}, macs);
        assertArrayEquals(new String[] {"Adapter number 0", "Adapter number 1"}, descriptions);
        assertArrayEquals(new int[] {6, 7, UNSET_TYPE}, types);
    }

    @Test
    void shortTypesArrayIsRefusedWithoutAnException() {
        scriptAdapters(3, 0);
        int[] types = types(2);

        assertEquals(-1, Vandrel.getLocalEthernetProperties(new String[3], new String[3],
                new String[3], types));
        assertArrayEquals(new int[] {6, 7}, types);
    }

    @Test
    void nullArraysAreRefused() {
        scriptAdapters(1, 0);
        String[] s = new String[1];
        int[] t = types(1);

        assertEquals(-1, Vandrel.getLocalEthernetProperties(null, s, s, t));
        assertEquals(-1, Vandrel.getLocalEthernetProperties(s, null, s, t));
        assertEquals(-1, Vandrel.getLocalEthernetProperties(s, s, null, t));
        assertEquals(-1, Vandrel.getLocalEthernetProperties(s, s, s, null));
        assertArrayEquals(new String[1], s);
        assertArrayEquals(types(1), t);
    }
}
