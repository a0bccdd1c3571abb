// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;

class VolumeTest extends NativeTest {
    private static Vandrel.VolInfo sentinel() {
        Vandrel.VolInfo v = new Vandrel.VolInfo();
        v.serialNumberHi = -5;
        v.serialNumberLo = -6;
        v.filesystemName = "before";
        return v;
    }

    private static void assertUntouched(Vandrel.VolInfo v) {
        assertEquals(-5, v.serialNumberHi);
        assertEquals(-6, v.serialNumberLo);
        assertEquals("before", v.filesystemName);
    }

    @Test
    void fillsUnsignedSerialHalvesAndFileSystem() {
        StandIn.setVolume("C:\\", 0x1234ABCD, "NTFS", 0);
        StandIn.setVolume("D:\\", 0xFFFF0001, "FAT32", 0);

        Vandrel.VolInfo c = sentinel();
        assertTrue(Vandrel.readVolumeInfo("C:", c));
        assertEquals(0x1234, c.serialNumberHi);
        assertEquals(0xABCD, c.serialNumberLo);
        assertEquals("NTFS", c.filesystemName);

        Vandrel.VolInfo d = sentinel();
        assertTrue(Vandrel.readVolumeInfo("D:", d));
        assertEquals(65535, d.serialNumberHi);
        assertEquals(1, d.serialNumberLo);
        assertEquals("FAT32", d.filesystemName);
    }

    @Test
    void failedQueryLeavesTheObjectAsItWas() {
        StandIn.setVolume("E:\\", 0x11112222, "UDF", 21);
        Vandrel.VolInfo v = sentinel();

        assertFalse(Vandrel.readVolumeInfo("E:", v));
        assertFalse(Vandrel.readVolumeInfo("Z:", v));
        assertUntouched(v);
    }

    @Test
    void nullArgumentsAreRefused() {
        StandIn.setVolume("C:\\", 0x1234ABCD, "NTFS", 0);
        Vandrel.VolInfo v = sentinel();

        assertFalse(Vandrel.readVolumeInfo(null, v));
        assertFalse(Vandrel.readVolumeInfo("C:", null));
        assertUntouched(v);
    }
}
