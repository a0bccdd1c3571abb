// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;

class DriveTest extends NativeTest {
    private static final String C = "\\\\.\\C:";
    private static final int FIXED_MEDIA = 12;
    private static final long SIZE = 8001563222016L;

    /** An ATA disk: the driver reports the serial with every byte pair swapped. */
    private static void scriptDisk(boolean removableFlag) {
        StandIn.addDevice(C, 0);
        StandIn.setReply(C, StandIn.IOCTL_STORAGE_QUERY_PROPERTY, StandIn.descriptor(
                removableFlag, "Kingston", "Samsung SSD 870 EVO   ", "SVT02B6Q", "4SWEXNR02143"));
    }

    private static Vandrel.HDDInfo sentinel() {
        Vandrel.HDDInfo h = new Vandrel.HDDInfo();
        h.serial = "s";
        h.model = "m";
        h.vendor = "v";
        h.revision = "r";
        h.removable = true;
        h.geometryAvailable = true;
        h.size = 42;
        return h;
    }

    @Test
    void fillsEveryFieldWithGeometry() {
        scriptDisk(true);
        StandIn.setReply(C, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                StandIn.geometry(FIXED_MEDIA, SIZE));
        Vandrel.HDDInfo h = sentinel();

        assertTrue(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", true, h));
        assertArrayEquals(new String[] {C}, StandIn.openedPaths());
        assertEquals("S4EWNX0R1234", h.serial);
        assertEquals("Samsung SSD 870 EVO", h.model);
        assertEquals("Kingston", h.vendor);
        assertEquals("SVT02B6Q", h.revision);
        // The fixed media type overrides the descriptor's removable flag.
        assertFalse(h.removable);
        assertTrue(h.geometryAvailable);
        assertEquals(SIZE, h.size);
    }

    @Test
    void withoutGeometryTheDescriptorDecidesRemovable() {
        scriptDisk(true);
        StandIn.setReply(C, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                StandIn.geometry(FIXED_MEDIA, SIZE));
        Vandrel.HDDInfo h = sentinel();

        assertTrue(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", false, h));
        assertEquals(1, StandIn.requestCount(), "only the descriptor is asked for");
        assertEquals("S4EWNX0R1234", h.serial);
        assertTrue(h.removable);
        assertFalse(h.geometryAvailable);
        assertEquals(0, h.size);
    }

    @Test
    void failedGeometryRequestStillSucceeds() {
        scriptDisk(false);
        Vandrel.HDDInfo h = sentinel();

        assertTrue(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", true, h));
        assertEquals("Samsung SSD 870 EVO", h.model);
        assertFalse(h.removable);
        assertFalse(h.geometryAvailable);
        assertEquals(0, h.size);
    }

    @Test
    void absentDescriptorStringsArriveEmpty() {
        StandIn.addDevice(C, 0);
        StandIn.setReply(C, StandIn.IOCTL_STORAGE_QUERY_PROPERTY,
                StandIn.descriptor(false, null, "USB Flash", null, null));
        Vandrel.HDDInfo h = new Vandrel.HDDInfo();

        assertTrue(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", false, h));
        assertEquals("", h.serial);
        assertEquals("USB Flash", h.model);
        assertEquals("", h.vendor);
        assertEquals("", h.revision);
    }

    @Test
    void failedCallLeavesTheObjectAsItWas() {
        StandIn.addDevice("\\\\.\\X:", 5);
        StandIn.addDevice("\\\\.\\R:", 0);
        Vandrel.HDDInfo h = sentinel();

        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("Q:", true, h));
        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("X:", true, h));
        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("R:", true, h));
        assertUntouched(h);
    }

    @Test
    void nullArgumentsAreRefused() {
        scriptDisk(false);
        Vandrel.HDDInfo h = sentinel();

        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights(null, true, h));
        assertFalse(Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", true, null));
        assertEquals(0, StandIn.openedPaths().length);
        assertUntouched(h);
    }

    private static void assertUntouched(Vandrel.HDDInfo h) {
        assertEquals("s", h.serial);
        assertEquals("m", h.model);
        assertEquals("v", h.vendor);
        assertEquals("r", h.revision);
        assertTrue(h.removable);
        assertTrue(h.geometryAvailable);
        assertEquals(42, h.size);
    }
}
