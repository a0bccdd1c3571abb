// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.Collections;
import java.util.List;
import java.util.Optional;
import java.util.OptionalLong;
import java.util.Random;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Component;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Match;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.MatchPolicy;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Status;
import org.junit.jupiter.api.Test;

/** Machine fingerprints built from given facts: no library needed. */
class FingerprintTest {
    static final byte[] KEY = "example application key 2026".getBytes(StandardCharsets.UTF_8);
    static final Optional<Disk> DISK = disk("S4EWNX0R1234");
    static final Optional<Volume> VOLUME = Optional.of(Volume.of(0x1A2B3C4DL, "NTFS"));
    static final NetworkAdapter WIRED = NetworkAdapter.of("{A}",
            "Intel(R) Ethernet Connection I219-V", "00-1A-2B-3C-4D-5E", 6);
    static final NetworkAdapter WIFI = NetworkAdapter.of("{B}", "Intel(R) Wi-Fi 6 AX201 160MHz",
            "F0-DE-F1-0A-BC-FF", 71);
    static final NetworkAdapter DOCK = NetworkAdapter.of("{D}",
            "Realtek USB GbE Family Controller", "8C-AE-4C-E1-02-03", 6);
    static final NetworkAdapter HYPER_V = NetworkAdapter.of("{C}",
            "Hyper-V Virtual Ethernet Adapter", "00-15-5D-01-02-03", 6);

    static Optional<Disk> disk(String serial) {
        return Optional.of(Disk.of(serial, "Samsung SSD 870 EVO", "", "SVT02B6Q", false,
                OptionalLong.of(1000204886016L)));
    }

    static MachineFingerprint of(Optional<Disk> disk, Optional<Volume> volume,
            NetworkAdapter... adapters) {
        return MachineFingerprint.of(disk, volume, Arrays.asList(adapters), KEY);
    }

    /**
     * Texts stored by applications must keep matching: any change to the
     * hashing, the canonical values or the text form fails here. The first
     * was also computed apart, with Python's hmac module.
     */
    @Test
    void goldenVectorsStayExactlyAsIssued() {
        MachineFingerprint full = of(DISK, VOLUME, WIRED, WIFI, HYPER_V, DOCK);
        String fullText = "kfp1.AwNJod9TaPOIJcngei7y4e9IodoWg748vwmXTD5ECy_UZw57-Q8rtfUGAfoIb3Ka"
                + "JQHH0cjosqLS7GCFserYBbwv7GRD3nwDRTM0UBdIu27pjg";
        assertEquals(fullText, full.toString());
        assertTrue(fullText.length() < 200);
        // Order-free, and the virtual adapter does not count.
        assertEquals(fullText, of(DISK, VOLUME, DOCK, WIFI, WIRED).toString());
        assertEquals("kfp1.AgCh2haDvjy_CZdMPkQLL9Rn", of(Optional.empty(), VOLUME).toString());
        assertEquals("kfp1.AAA", of(disk("VB1a2b3c4d-5e6f7a8b"), Optional.empty(), HYPER_V)
                .toString());
        // The flag for addresses read through java.net.NetworkInterface.
        assertEquals(MachineFingerprint.NetworkSource.NETWORK_INTERFACES,
                MachineFingerprint.parse("kfp1.BAA").networkSource());
        for (MachineFingerprint f : new MachineFingerprint[] {full, of(DISK, VOLUME)}) {
            MachineFingerprint back = MachineFingerprint.parse(f.toString());
            assertEquals(f, back);
            assertEquals(f.toString(), back.toString());
        }
    }

    @Test
    void eachAdapterRuleClassifiesAsDocumented() {
        Object[][] rows = {
            {"00-00-00-00-00-00", 6, "Microsoft Kernel Debug Network Adapter", AdapterClass.NO_ADDRESS},
            {"01-00-5E-00-00-FB", 6, "Intel(R) Ethernet", AdapterClass.VIRTUAL},
            {"02-1A-2B-3C-4D-5E", 71, "Intel(R) Wi-Fi 6 AX201", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 24, "Software Interface", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 131, "Software Interface", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 23, "Software Interface", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "VirtualBox Host-Only Ethernet Adapter", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "Cisco AnyConnect VPN Adapter", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "TAP-Windows Adapter V9", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "Wintun Userspace Tunnel", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "Npcap Loopback Adapter", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "WAN Miniport (IP)", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "WireGuard Tunnel", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 71, "Microsoft Wi-Fi Direct Adapter #2", AdapterClass.VIRTUAL},
            {"00-1A-2B-3C-4D-5E", 6, "Microsoft Kernel-Debug Network Adapter", AdapterClass.VIRTUAL},
            // Words that merely contain a marker, and Wi-Fi without Direct.
            {"00-1A-2B-3C-4D-5E", 6, "Realtek Desktop Adapter (Isatap-free)", AdapterClass.WIRED},
            {"00-1A-2B-3C-4D-5E", 71, "Killer(R) Wi-Fi 6 AX1650", AdapterClass.WIRELESS},
            {"00-1A-2B-3C-4D-5E", 144, "1394 Net Adapter", AdapterClass.OTHER},
        };
        for (Object[] row : rows) {
            NetworkAdapter a = NetworkAdapter.of("{X}", (String) row[2], (String) row[0],
                    (Integer) row[1]);
            assertEquals(row[3], a.adapterClass(), a.toString());
        }
        for (String prefix : new String[] {"00-15-5D", "00-05-69", "00-0C-29", "00-1C-14",
            "00-50-56", "08-00-27", "0A-00-27", "52-54-00", "00-16-3E", "00-1C-42"}) {
            NetworkAdapter a = NetworkAdapter.of("{X}", "Ethernet", prefix + "-01-02-03", 6);
            assertEquals(AdapterClass.VIRTUAL, a.adapterClass(), prefix);
            assertTrue(a.verdict().why.contains(prefix), a.verdict().why);
        }
    }

    @Test
    void placeholdersAreAbsentNotValues() {
        for (String serial : new String[] {"", "   ", "0", "00000000", "FFFF-FFFF",
            "0000_0000_0000_0000_0000_0000_0000_0000.", "None", "To be filled by O.E.M.",
            "VB1a2b3c4d-5e6f7a8b", "BVa1b2c3d45-e6f7a8b", "QM00001", "MQ0000 1"}) {
            assertFalse(of(disk(serial), VOLUME).has(Component.DISK), serial);
        }
        for (String serial : new String[] {"S4EWNX0R1234", "  WD-WCC4N1234567", "0000000001"}) {
            assertTrue(of(disk(serial), VOLUME).has(Component.DISK), serial);
        }
        assertFalse(of(DISK, Optional.of(Volume.of(0, "NTFS"))).has(Component.VOLUME));
        assertFalse(of(DISK, Optional.of(Volume.of(0xFFFFFFFFL, "NTFS"))).has(Component.VOLUME));
        // The serial is hashed exactly as given: padding is part of it.
        assertFalse(of(DISK, VOLUME).equals(of(disk(" S4EWNX0R1234"), VOLUME)));
    }

    private static void assertStatuses(Match m, Status disk, Status volume, Status network) {
        assertEquals(Arrays.asList(disk, volume, network), Arrays.asList(
                m.status(Component.DISK), m.status(Component.VOLUME), m.status(Component.NETWORK)),
                m.toString());
    }

    @Test
    void policiesCountSameComponentsAndIgnoreAbsentOnes() {
        MachineFingerprint stored = of(DISK, VOLUME, WIRED, WIFI, DOCK);
        MatchPolicy all = MatchPolicy.all();
        MatchPolicy three = MatchPolicy.atLeast(3);

        // Undocked, a VPN and Hyper-V installed: the network still shares addresses.
        MachineFingerprint here = of(DISK, VOLUME, WIFI, HYPER_V);
        Match undocked = here.match(stored);
        assertStatuses(undocked, Status.SAME, Status.SAME, Status.SAME);
        assertTrue(undocked.matches() && here.match(stored, all).matches()
                && here.match(stored, three).matches());
        assertEquals(1, undocked.sharedAddresses());

        // Reformatted: one change, the default and "any" hold, "all" does not.
        MachineFingerprint reformatted = of(DISK, Optional.of(Volume.of(0x55AA1234L, "NTFS")),
                WIRED);
        Match m = reformatted.match(stored);
        assertStatuses(m, Status.SAME, Status.CHANGED, Status.SAME);
        assertTrue(m.matches());
        assertTrue(reformatted.match(stored, MatchPolicy.any()).matches());
        assertFalse(reformatted.match(stored, all).matches());
        assertFalse(reformatted.match(stored, three).matches());

        // New disk and new network card: one component left is not enough.
        MachineFingerprint rebuilt = of(disk("ZZ9"), VOLUME, NetworkAdapter.of("{N}", "Intel",
                "00-1B-21-00-00-01", 6));
        assertStatuses(rebuilt.match(stored), Status.CHANGED, Status.SAME, Status.CHANGED);
        assertFalse(rebuilt.match(stored).matches());
        assertTrue(rebuilt.match(stored, MatchPolicy.any()).matches());

        // A cloned VM: placeholder disk, virtual adapter, copied volume serial.
        MachineFingerprint vm = of(disk("VB1a2b3c4d-5e6f7a8b"), VOLUME, HYPER_V);
        Match clone = vm.match(vm);
        assertStatuses(clone, Status.ABSENT, Status.SAME, Status.ABSENT);
        assertFalse(clone.matches());
        assertTrue(clone.toString().contains("only 1 component is present on both sides"),
                clone.toString());
        assertStatuses(vm.match(stored), Status.ABSENT, Status.SAME, Status.ABSENT);

        // Nothing on both sides never matches, whatever the policy; nor does another key.
        MachineFingerprint empty = of(Optional.empty(), Optional.empty());
        assertFalse(empty.match(empty, all).matches());
        MachineFingerprint otherKey = MachineFingerprint.of(DISK, VOLUME,
                Arrays.asList(WIRED, WIFI, DOCK), "another application's key".getBytes(
                        StandardCharsets.UTF_8));
        assertStatuses(otherKey.match(stored), Status.CHANGED, Status.CHANGED, Status.CHANGED);

        assertEquals(MatchPolicy.DEFAULT, MatchPolicy.atLeast(2));
        assertEquals(MatchPolicy.any(), MatchPolicy.atLeast(1));
        assertThrows(IllegalArgumentException.class, () -> MatchPolicy.atLeast(0));
        assertThrows(IllegalArgumentException.class, () -> MatchPolicy.atLeast(4));
        assertThrows(IllegalArgumentException.class,
                () -> MachineFingerprint.of(DISK, VOLUME, Collections.emptyList(), new byte[15]));
    }

    @Test
    void parseNamesWhatIsWrong() {
        String[][] cases = {
            {null, "null"},
            {"", "does not start with kfp1."},
            {"kfp2.AwNJ", "version kfp2 is not known"},
            {"kfp1.AA==", "character 8 is not URL-safe base64"},
            {"kfp1.AwN+", "character 9 is not URL-safe base64"},
            {"kfp1.AA\u00e9", "character 8 is not URL-safe base64"},
            {"kfp1.AAAAA", "cut short"},
            {"kfp1.AAB", "bits set"},
            {"kfp1.AA", "cut short: 1 of the 2 header bytes"},
            {"kfp1.CAA", "unknown flags 0x08"},
            {"kfp1.ACE", "33 network addresses"},
            {"kfp1.AQA", "2 bytes where its header announces 18"},
            {"kfp1." + new String(new char[800]).replace('\0', 'A'), "more than any fingerprint"},
        };
        for (String[] c : cases) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                    () -> MachineFingerprint.parse(c[0]), c[0]);
            assertTrue(e.getMessage().contains(c[1]), e.getMessage());
        }
        byte[] twice = new byte[2 + 32];
        twice[1] = 2;
        String repeated = "kfp1." + Base64.getUrlEncoder().withoutPadding().encodeToString(twice);
        assertTrue(assertThrows(IllegalArgumentException.class,
                () -> MachineFingerprint.parse(repeated)).getMessage().contains("repeated"));
    }

    /** Random text and damaged fingerprints: a fingerprint or IllegalArgumentException, nothing else. */
    @Test
    void parseOfAnyTextIsAFingerprintOrIllegalArgument() {
        String valid = of(DISK, VOLUME, WIRED, WIFI).toString();
        String alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=+/. \u00e9";
        Random random = new Random(26);
        int parsed = 0;
        for (int i = 0; i < 50_000; i++) {
            StringBuilder text = new StringBuilder(i % 3 == 0 ? "" : "kfp1.");
            if (i % 3 == 2) {
                text.setLength(0);
                text.append(valid);
                int at = random.nextInt(text.length());
                text.setCharAt(at, alphabet.charAt(random.nextInt(alphabet.length())));
                text.setLength(at + 1 + random.nextInt(text.length() - at));
            } else {
                for (int n = random.nextInt(140); n > 0; n--) {
                    text.append(i % 2 == 0 ? alphabet.charAt(random.nextInt(alphabet.length()))
                            : (char) random.nextInt(0x10000));
                }
            }
            try {
                MachineFingerprint f = MachineFingerprint.parse(text.toString());
                assertEquals(text.toString(), f.toString());
                parsed++;
            } catch (IllegalArgumentException e) {
                assertTrue(e.getMessage().startsWith("not a machine fingerprint: "));
                // The message names what is wrong, never the text itself.
                assertFalse(text.length() >= 13 && e.getMessage().contains(text.substring(5, 13)),
                        e.getMessage());
            } catch (RuntimeException | Error e) {
                fail("parse threw " + e + " for " + Values.quote(text.toString(), true), e);
            }
        }
        assertTrue(parsed > 0, "some damaged texts are still well-formed fingerprints");
    }

    /** Facts as {@link java.net.NetworkInterface} gives them on Windows, where eth/wlan/lo/net name the type. */
    static List<NetworkAdapter> interfaces() {
        List<NetworkAdapter> out = new ArrayList<>();
        out.add(MachineFingerprint.interfaceAdapter("eth3", WIRED.description(),
                new byte[] {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
        out.add(MachineFingerprint.interfaceAdapter("eth4", WIRED.description()
                + "-WFP Native MAC Layer LightWeight Filter-0000",
                new byte[] {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
        out.add(MachineFingerprint.interfaceAdapter("wlan0", WIFI.description(),
                new byte[] {(byte) 0xF0, (byte) 0xDE, (byte) 0xF1, 0x0A, (byte) 0xBC, (byte) 0xFF}));
        out.add(MachineFingerprint.interfaceAdapter("lo", "Software Loopback Interface 1", null));
        out.add(MachineFingerprint.interfaceAdapter("net5", "Teredo Tunneling Pseudo-Interface",
                new byte[] {0, 0, 0, 0, 0, 0, 0, (byte) 0xE0}));
        out.add(MachineFingerprint.interfaceAdapter("eth9", HYPER_V.description(),
                new byte[] {0x00, 0x15, 0x5D, 0x01, 0x02, 0x03}));
        return out;
    }

    @Test
    void interfacesBecomeAdaptersOfTheirType() {
        List<AdapterClass> classes = new ArrayList<>();
        for (NetworkAdapter a : interfaces()) {
            classes.add(a.adapterClass());
        }
        assertEquals(Arrays.asList(AdapterClass.WIRED, AdapterClass.WIRED, AdapterClass.WIRELESS,
                AdapterClass.NO_ADDRESS, AdapterClass.NO_ADDRESS, AdapterClass.VIRTUAL), classes);
        assertEquals(AdapterType.LOOPBACK, interfaces().get(3).type());
    }
}
