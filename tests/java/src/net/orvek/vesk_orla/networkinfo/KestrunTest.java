// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.util.Arrays;
import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Component;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Match;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.MatchPolicy;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.NetworkSource;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Status;
import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;

/** The typed API and the diagnostics report, on the scripted stand-in. */
class KestrunTest extends NativeTest {
    private static final String C = "\\\\.\\C:";

    private static void scriptAdapters(int error, int... types) {
        String[] names = new String[types.length];
        String[] descriptions = new String[types.length];
        byte[][] addresses = new byte[types.length][];
        for (int i = 0; i < types.length; i++) {
            names[i] = "{A" + i + "}";
            descriptions[i] = "Adapter \"" + i + "\"";
            addresses[i] = new byte[] {0x00, 0x1A, 0x2B, 0x3C, 0x4D, (byte) (0xF0 + i)};
        }
        StandIn.setAdapters(names, descriptions, addresses, types, error);
    }

    private static void scriptDisk(boolean withGeometry) {
        StandIn.addDevice(C, 0);
        StandIn.setReply(C, StandIn.IOCTL_STORAGE_QUERY_PROPERTY,
                StandIn.descriptor(true, "Kingston", "DataTraveler", "1.00", null));
        if (withGeometry) {
            StandIn.setReply(C, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                    StandIn.geometry(12, 1L << 40));
        }
    }

    @Test
    void factsBecomeValuesAndAbsenceIsEmpty() {
        scriptDisk(true);
        Disk sized = Kestrun.disk("C:").get();
        assertEquals(Disk.of("", "DataTraveler", "Kingston", "1.00", false,
                OptionalLong.of(1L << 40)), sized);
        Disk unsized = Kestrun.diskWithoutSize("C:").get();
        assertEquals(OptionalLong.empty(), unsized.size());
        assertTrue(unsized.removable(), "without geometry the descriptor's flag counts");
        assertFalse(unsized.equals(sized));
        assertEquals(Optional.empty(), Kestrun.disk("Q:"));

        StandIn.setVolume("D:\\", 0xFFFF0001, "FAT32", 0);
        Volume volume = Kestrun.volume("D:").get();
        assertEquals(4294901761L, volume.serialNumber());
        assertEquals("FFFF-0001", volume.serialNumberText());
        assertEquals(Volume.of(0xFFFF0001L, "FAT32"), volume);
        assertEquals("Volume[serial FFFF-0001, file system \"FAT32\"]", volume.toString());
        assertEquals(Optional.empty(), Kestrun.volume("E:"));

        StandIn.setCommonAppdata(StandIn.S_OK, "C:\\ProgramData");
        assertEquals(Optional.of("C:\\ProgramData"), Kestrun.commonAppDataFolder());
        StandIn.setCommonAppdata(StandIn.S_FALSE, "C:\\ProgramData");
        assertEquals(Optional.empty(), Kestrun.commonAppDataFolder());
    }

    @Test
    void adaptersKeepTheirOrderAndRawType() {
        scriptAdapters(0, 71, 53);
        NetworkAdapter wifi = NetworkAdapter.of("{A0}", "Adapter \"0\"", "00-1A-2B-3C-4D-F0", 71);
        NetworkAdapter odd = NetworkAdapter.of("{A1}", "Adapter \"1\"", "00-1A-2B-3C-4D-F1", 53);
        assertEquals(Arrays.asList(wifi, odd), Kestrun.networkAdapters());
        assertEquals(AdapterType.WIRELESS, wifi.type());
        assertEquals(AdapterType.UNLISTED, odd.type());
        assertEquals(53, odd.typeCode());
        assertThrows(UnsupportedOperationException.class,
                () -> Kestrun.networkAdapters().clear());

        scriptAdapters(232);
        assertTrue(Kestrun.networkAdapters().isEmpty());
    }

    @Test
    void eachAdapterFailureSaysWhatHappened() {
        Object[][] cases = {
            {111, "more than 16 network adapters", OptionalInt.of(111)},
            {50, "GetAdaptersInfo failed with code 50", OptionalInt.of(50)},
            {13, "GetAdaptersInfo failed with a code from 1 to 16", OptionalInt.empty()},
        };
        for (Object[] c : cases) {
            scriptAdapters((Integer) c[0], 6);
            KestrunException e = assertThrows(KestrunException.class, Kestrun::networkAdapters);
            assertTrue(e.getMessage().startsWith((String) c[1]), e.getMessage());
            assertEquals(c[2], e.windowsErrorCode());
        }
    }

    @Test
    void sixteenAdaptersArriveAndASeventeenthIsTheDocumentedFailure() {
        int[] types = new int[17];
        Arrays.fill(types, 6);
        scriptAdapters(0, Arrays.copyOf(types, 16));
        List<NetworkAdapter> adapters = Kestrun.networkAdapters();
        assertEquals(16, adapters.size());
        for (int i = 0; i < 16; i++) {
            assertEquals(NetworkAdapter.of("{A" + i + "}", "Adapter \"" + i + "\"",
                    String.format("00-1A-2B-3C-4D-%02X", (0xF0 + i) & 0xFF), 6), adapters.get(i));
        }
        // The stand-in, like Windows, refuses a list that does not fit the bridge's buffer.
        scriptAdapters(0, types);
        KestrunException e = assertThrows(KestrunException.class, Kestrun::networkAdapters);
        assertEquals(OptionalInt.of(111), e.windowsErrorCode());
        assertTrue(e.getMessage().startsWith("more than 16 network adapters"), e.getMessage());
    }

    /** Equal to a copy, and unequal with a different hash once any one field differs. */
    private static void assertEveryFieldCounts(Object value, Object copy, Object... variants) {
        assertEquals(value, copy);
        assertEquals(value.hashCode(), copy.hashCode());
        for (Object variant : variants) {
            assertNotEquals(value, variant);
            assertNotEquals(variant, value);
            assertNotEquals(value.hashCode(), variant.hashCode(), variant.toString());
        }
    }

    @Test
    void valuesAreEqualExactlyWhenEveryFieldIs() {
        OptionalLong size = OptionalLong.of(512);
        assertEveryFieldCounts(Disk.of("S", "M", "V", "R", false, size),
                Disk.of("S", "M", "V", "R", false, size),
                Disk.of("S2", "M", "V", "R", false, size),
                Disk.of("S", "M2", "V", "R", false, size),
                Disk.of("S", "M", "V2", "R", false, size),
                Disk.of("S", "M", "V", "R2", false, size), Disk.of("S", "M", "V", "R", true, size),
                Disk.of("S", "M", "V", "R", false, OptionalLong.of(1024)),
                Disk.of("S", "M", "V", "R", false, OptionalLong.empty()));
        assertEveryFieldCounts(Volume.of(0x1234ABCDL, "NTFS"), Volume.of(0x1234ABCDL, "NTFS"),
                Volume.of(0x1234ABCEL, "NTFS"), Volume.of(0x1234ABCDL, "FAT32"));
        String mac = "00-1A-2B-3C-4D-5E";
        assertEveryFieldCounts(NetworkAdapter.of("{N}", "D", mac, 6),
                NetworkAdapter.of("{N}", "D", mac, 6), NetworkAdapter.of("{N2}", "D", mac, 6),
                NetworkAdapter.of("{N}", "D2", mac, 6),
                NetworkAdapter.of("{N}", "D", "00-1A-2B-3C-4D-5F", 6),
                NetworkAdapter.of("{N}", "D", mac, 71));
        assertNotEquals(Volume.of(1, "NTFS"), NetworkAdapter.of("{N}", "D", mac, 6));
    }

    @Test
    void factoriesRefuseWhatTheLibraryNeverGives() {
        Class<IllegalArgumentException> bad = IllegalArgumentException.class;
        assertThrows(NullPointerException.class,
                () -> Disk.of("S", "M", "V", null, false, OptionalLong.empty()));
        assertThrows(bad, () -> Disk.of("S", "M", "V", "R", false, OptionalLong.of(-1)));
        assertThrows(NullPointerException.class, () -> Volume.of(1, null));
        assertEquals("FFFF-FFFF", Volume.of(0xFFFFFFFFL, "NTFS").serialNumberText());
        assertThrows(bad, () -> Volume.of(-1, "NTFS"));
        assertThrows(bad, () -> Volume.of(1L << 32, "NTFS"));
        assertThrows(NullPointerException.class, () -> NetworkAdapter.of("{N}", "D", null, 6));
        for (String mac : new String[] {"00-1a-2b-3c-4d-5e", "00:1A:2B:3C:4D:5E", "0-1A-2B"}) {
            assertThrows(bad, () -> NetworkAdapter.of("{N}", "D", mac, 6), mac);
        }
        assertEquals(OptionalInt.of(0), new KestrunException("m", 0).windowsErrorCode());
        assertThrows(bad, () -> new KestrunException("m", -1));
        assertThrows(NullPointerException.class, () -> new KestrunException(null));
    }

    private static String report(int status, String... args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        assertEquals(status, Diagnostics.run(args, new PrintStream(out, true),
                new PrintStream(err, true)), err.toString());
        return out.toString();
    }

    @Test
    void diagnosticsReportEveryFactAndFailuresAlike() {
        scriptDisk(false);
        StandIn.setVolume("C:\\", 0x1234ABCD, "NTFS", 0);
        StandIn.setCommonAppdata(StandIn.S_OK, "C:\\Donn\u00e9es");
        scriptAdapters(0, 6);
        String json = report(0, "--drive", "C:", "--json");
        for (String part : new String[] {"{\"kestrun\":\"" + NativeIndex.version() + "\"",
            "\"library\":{\"loaded\":true,\"from\":\"",
            "\"commonAppDataFolder\":\"C:\\\\Donn\\u00e9es\"",
            "\"volume\":{\"drive\":\"C:\",\"found\":true,\"serialNumber\":305441741,"
                    + "\"serialNumberText\":\"1234-ABCD\",\"fileSystem\":\"NTFS\"}",
            "\"disk\":{\"drive\":\"C:\",\"found\":true,\"serial\":\"\",\"model\":\"DataTraveler\","
                    + "\"vendor\":\"Kingston\",\"revision\":\"1.00\",\"removable\":true,"
                    + "\"size\":null}",
            "\"networkAdapters\":[{\"name\":\"{A0}\",\"description\":\"Adapter \\\"0\\\"\","
                    + "\"macAddress\":\"00-1A-2B-3C-4D-F0\",\"type\":\"ETHERNET\","
                    + "\"typeCode\":6}]}"}) {
            assertTrue(json.contains(part), part + " missing from " + json);
        }
        scriptAdapters(111, 6);
        assertTrue(report(0, "--json", "--drive", "C:").contains("\"networkAdapters\":{\"error\":"
                + "\"more than 16 network adapters: GetAdaptersInfo failed with code 111"
                + " (ERROR_BUFFER_OVERFLOW); the list holds at most 16. MachineFingerprint reads"
                + " the hardware addresses through java.net.NetworkInterface then\","
                + "\"windowsErrorCode\":111}}"));
        String text = report(0, "--drive", "Q:");
        assertTrue(text.contains("\ndisk Q: (no answer)\n"), text);
        assertTrue(text.contains("\nnetworkAdapters: FAILED: more than 16"), text);
        report(2, "--drive");
    }

    /** A system disk with a serial, its volume, and these adapters in the stand-in. */
    private static void scriptMachine(NetworkAdapter... adapters) {
        StandIn.addDevice(C, 0);
        StandIn.setReply(C, StandIn.IOCTL_STORAGE_QUERY_PROPERTY,
                StandIn.descriptor(false, "", "Samsung SSD 870 EVO", "SVT02B6Q", "4SWEXNR02143"));
        StandIn.setReply(C, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                StandIn.geometry(12, 1000204886016L));
        StandIn.setVolume("C:\\", 0x1A2B3C4D, "NTFS", 0);
        byte[][] addresses = new byte[adapters.length][6];
        int[] types = new int[adapters.length];
        String[] names = new String[adapters.length];
        String[] descriptions = new String[adapters.length];
        for (int i = 0; i < adapters.length; i++) {
            for (int b = 0; b < 6; b++) {
                addresses[i][b] = (byte) Integer.parseInt(
                        adapters[i].macAddress().substring(b * 3, b * 3 + 2), 16);
            }
            types[i] = adapters[i].typeCode();
            names[i] = adapters[i].name();
            descriptions[i] = adapters[i].description();
        }
        StandIn.setAdapters(names, descriptions, addresses, types, 0);
    }

    @Test
    void pastSixteenAdaptersTheFingerprintReadsTheJvmsInterfaces() {
        byte[] key = FingerprintTest.KEY;
        scriptMachine(FingerprintTest.WIRED, FingerprintTest.WIFI, FingerprintTest.HYPER_V);
        MachineFingerprint listed = MachineFingerprint.take(key, () -> {
            throw new AssertionError("the adapter list answered");
        });
        assertEquals(NetworkSource.ADAPTER_LIST, listed.networkSource());
        assertEquals(MachineFingerprint.of(FingerprintTest.DISK, FingerprintTest.VOLUME,
                Arrays.asList(FingerprintTest.WIRED, FingerprintTest.WIFI), key), listed);

        int[] seventeen = new int[17];
        Arrays.fill(seventeen, 6);
        scriptAdapters(0, seventeen);
        KestrunException e = assertThrows(KestrunException.class, Kestrun::networkAdapters);
        assertTrue(e.getMessage().contains("at most 16")
                && e.getMessage().contains("MachineFingerprint"), e.getMessage());
        MachineFingerprint fallback = MachineFingerprint.take(key, FingerprintTest::interfaces);
        assertEquals(NetworkSource.NETWORK_INTERFACES, fallback.networkSource());
        assertEquals(fallback, MachineFingerprint.parse(fallback.toString()));
        Match m = fallback.match(listed, MatchPolicy.all());
        for (Component c : Component.values()) {
            assertEquals(Status.SAME, m.status(c), m.toString());
        }
        assertEquals(2, m.sharedAddresses());

        // Any other failure of the list is not papered over.
        scriptAdapters(50, 6);
        assertThrows(KestrunException.class,
                () -> MachineFingerprint.take(key, FingerprintTest::interfaces));
    }

    @Test
    void fingerprintReportShowsRawValuesAndWhyEachAdapterCounts() {
        scriptMachine(FingerprintTest.WIRED, FingerprintTest.HYPER_V,
                NetworkAdapter.of("{K}", "Microsoft Kernel Debug Network Adapter",
                        "00-00-00-00-00-00", 6));
        String text = report(0, "--fingerprint");
        for (String line : new String[] {
            "\ndisk: present: serial \"S4EWNX0R1234\", model \"Samsung SSD 870 EVO\","
                    + " size 1000204886016 bytes\n",
            "\nvolume: present: serial 1A2B-3C4D\n",
            "\nnetwork: present: 1 address, from the adapter list\n3 adapters\n",
            "\n  00-1A-2B-3C-4D-5E  WIRED      counts: Ethernet",
            "\n  00-15-5D-01-02-03  VIRTUAL    does not count: prefix 00-15-5D of Hyper-V ",
            "\n  00-00-00-00-00-00  NO_ADDRESS does not count: no hardware address"}) {
            assertTrue(text.contains(line), line + " missing from " + text);
        }
        StandIn.setVolume("C:\\", 0, "NTFS", 0);
        assertTrue(report(0, "--fingerprint").contains("\nvolume: ABSENT: its serial number is"
                + " one hex digit repeated: serial 0000-0000\n"));
        report(2, "--fingerprint", "--json");
    }
}
