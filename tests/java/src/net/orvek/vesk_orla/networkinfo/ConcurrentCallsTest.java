// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Many threads in all four methods at once, the way an application server
 * calls the library: every answer must equal the one a single thread got, and
 * no device handle may be left open. The count per thread comes from
 * -Dkestrun.stressCalls (default 10000).
 */
@Tag("stress")
class ConcurrentCallsTest extends NativeTest {
    private static final int THREADS = 16;
    private static final int CALLS = Integer.getInteger("kestrun.stressCalls", 10000);
    private static final String C = "\\\\.\\C:";

    /** Everything the four methods answered in one round. */
    private static final class Answers {
        boolean driveOk;
        final Vandrel.HDDInfo drive = new Vandrel.HDDInfo();
        boolean plainDriveOk;
        final Vandrel.HDDInfo plainDrive = new Vandrel.HDDInfo();
        boolean volumeOk;
        final Vandrel.VolInfo volume = new Vandrel.VolInfo();
        int adapterCount;
        final String[] macs = new String[6];
        final String[] names = new String[6];
        final String[] descriptions = new String[6];
        final int[] types = new int[6];
        String appdata;

        /** Calls the four methods (the drive one with and without geometry). */
        static Answers read() {
            Answers a = new Answers();
            a.driveOk = Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", true, a.drive);
            a.plainDriveOk = Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", false,
                    a.plainDrive);
            a.volumeOk = Vandrel.readVolumeInfo("C:", a.volume);
            a.adapterCount = Vandrel.getLocalEthernetProperties(a.macs, a.names, a.descriptions,
                    a.types);
            a.appdata = Vandrel.getCommonAppdataDir();
            return a;
        }

        /** The first field that differs from `other`, or null. */
        String difference(Answers other) {
            String d = differ("drive", driveOk, drive, other.driveOk, other.drive);
            if (d == null) {
                d = differ("plain drive", plainDriveOk, plainDrive, other.plainDriveOk,
                        other.plainDrive);
            }
            if (d == null && (volumeOk != other.volumeOk
                    || volume.serialNumberHi != other.volume.serialNumberHi
                    || volume.serialNumberLo != other.volume.serialNumberLo
                    || !volume.filesystemName.equals(other.volume.filesystemName))) {
                d = "volume " + volume.serialNumberHi + " " + volume.serialNumberLo + " "
                        + volume.filesystemName;
            }
            if (d == null && (adapterCount != other.adapterCount
                    || !Arrays.equals(macs, other.macs) || !Arrays.equals(names, other.names)
                    || !Arrays.equals(descriptions, other.descriptions)
                    || !Arrays.equals(types, other.types))) {
                d = "adapters " + adapterCount + " " + Arrays.toString(macs) + " "
                        + Arrays.toString(names) + " " + Arrays.toString(descriptions) + " "
                        + Arrays.toString(types);
            }
            if (d == null && !appdata.equals(other.appdata)) {
                d = "appdata " + appdata;
            }
            return d;
        }

        private static String differ(String what, boolean ok, Vandrel.HDDInfo h,
                boolean otherOk, Vandrel.HDDInfo o) {
            if (ok == otherOk && h.serial.equals(o.serial) && h.model.equals(o.model)
                    && h.vendor.equals(o.vendor) && h.revision.equals(o.revision)
                    && h.removable == o.removable && h.geometryAvailable == o.geometryAvailable
                    && h.size == o.size) {
                return null;
            }
            return what + " " + ok + " [" + h.serial + "] [" + h.model + "] [" + h.vendor
                    + "] [" + h.revision + "] " + h.removable + " " + h.geometryAvailable + " "
                    + h.size;
        }
    }

    private static void scriptMachine() {
        StandIn.addDevice(C, 0);
        StandIn.setReply(C, StandIn.IOCTL_STORAGE_QUERY_PROPERTY, StandIn.descriptor(true,
                "ATA     ", "WDC WD40EFRX-68N32N0", "82.00A82", "20204457572d3158413032393133"));
        StandIn.setReply(C, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                StandIn.geometry(12, 4000787030016L));
        StandIn.setVolume("C:\\", 0xA1B2C3D4, "NTFS", 0);
        StandIn.setAdapters(
                new String[] {"{4D36E972-E325-11CE-BFC1-08002BE10318}", "{B1}", "{C2}", "{D3}"},
                new String[] {"Intel(R) Ethernet Connection I219-V", "Wi-Fi", "Loopback \u00e9",
                        "Hyper-V Virtual Ethernet Adapter #2"},
                new byte[][] {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
                        {(byte) 0xF0, (byte) 0xDE, (byte) 0xF1, 0x0A, (byte) 0xBC, (byte) 0xFF},
                        {}, {0x00, 0x15, 0x5D, 0x01, 0x02, 0x03, 0x04, 0x05}},
                new int[] {6, 71, 24, 6}, 0);
        StandIn.setCommonAppdata(StandIn.S_OK, "C:\\ProgramData\\Donn\u00e9es");
    }

    @Test
    void sixteenThreadsGetTheSingleThreadedAnswers() throws Exception {
        scriptMachine();
        final Answers expected = Answers.read();
        // The reference itself must be a full success, or equal failures
        // would pass.
        assertTrue(expected.driveOk && expected.plainDriveOk && expected.volumeOk);
        assertEquals("WD-WX10A9231", expected.drive.serial);
        assertEquals(4000787030016L, expected.drive.size);
        assertEquals(4, expected.adapterCount);
        assertEquals("C:\\ProgramData\\Donn\u00e9es", expected.appdata);
        final int requestsPerRound = StandIn.requestCount();
        assertEquals(3, requestsPerRound, "geometry, descriptor, descriptor");

        final CountDownLatch start = new CountDownLatch(1);
        final AtomicInteger mismatches = new AtomicInteger();
        final AtomicReference<String> firstMismatch = new AtomicReference<>();
        final AtomicReference<Throwable> firstError = new AtomicReference<>();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < THREADS; t++) {
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    for (int i = 0; i < CALLS; i++) {
                        String d = Answers.read().difference(expected);
                        if (d != null) {
                            mismatches.incrementAndGet();
                            firstMismatch.compareAndSet(null, d);
                        }
                    }
                } catch (Throwable e) {
                    firstError.compareAndSet(null, e);
                }
            }, "caller-" + t);
            threads.add(thread);
            thread.start();
        }
        start.countDown();
        for (Thread thread : threads) {
            thread.join();
        }

        assertNull(firstError.get(), "no thread threw");
        assertEquals(0, mismatches.get(), "answers that differed, first: " + firstMismatch.get());
        // Every call reached the platform: none was answered from elsewhere.
        assertEquals(requestsPerRound * (1 + THREADS * CALLS), StandIn.requestCount());
        assertEquals(0, StandIn.openHandles(), "open device handles");
    }
}
