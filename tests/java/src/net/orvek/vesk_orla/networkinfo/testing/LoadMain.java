// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.testing;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import net.orvek.vesk_orla.networkinfo.Vandrel;

/**
 * Loads Kestrun the way an application does, with {@code Vandrel.load()}
 * alone, then calls each of the four methods once and prints what they
 * return. The first line gives the time {@code load()} took (wall clock and
 * this thread's CPU) and, where /proc tells it, the bytes the process wrote
 * meanwhile. With {@code -Dkestrun.bare=FILE} it times a bare
 * {@code System.load} of that file instead, and stops there: the yardstick
 * for a warm {@code load()}.
 */
public final class LoadMain {
    private LoadMain() {
    }

    public static void main(String[] args) {
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        long before = bytesWritten();
        long cpu = threads.getCurrentThreadCpuTime();
        long start = System.nanoTime();
        String bare = System.getProperty("kestrun.bare");
        if (bare != null) {
            System.load(bare);
        }
        String name = bare != null ? "bare" : Vandrel.load();
        long micros = (System.nanoTime() - start) / 1000;
        cpu = (threads.getCurrentThreadCpuTime() - cpu) / 1000;
        long wrote = before < 0 ? -1 : bytesWritten() - before;
        System.out.println("loaded " + name + " in " + micros + " us (CPU " + cpu + " us), wrote "
                + wrote + " bytes");
        if (bare != null) {
            return;
        }
        if (!Vandrel.load().equals(name)) {
            throw new AssertionError("a second load() named another library");
        }

        System.out.println("common appdata: " + Vandrel.getCommonAppdataDir());
        String[] macs = new String[16];
        String[] names = new String[16];
        String[] descriptions = new String[16];
        int[] types = new int[16];
        int count = Vandrel.getLocalEthernetProperties(macs, names, descriptions, types);
        System.out.println("adapters: " + count);
        for (int i = 0; count <= 16 && i < count; i++) {
            System.out.println("  " + macs[i] + " type " + types[i] + " " + names[i] + " "
                    + descriptions[i]);
        }
        Vandrel.VolInfo volume = new Vandrel.VolInfo();
        boolean ok = Vandrel.readVolumeInfo("C:", volume);
        System.out.println("volume C:: " + ok + " " + volume.serialNumberHi + " "
                + volume.serialNumberLo + " " + volume.filesystemName);
        Vandrel.HDDInfo disk = new Vandrel.HDDInfo();
        ok = Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", true, disk);
        System.out.println("drive C:: " + ok + " [" + disk.serial + "] [" + disk.model + "] "
                + disk.size);
    }

    /** Bytes handed to write calls so far, from /proc/self/io; -1 where there is none. */
    private static long bytesWritten() {
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/io"),
                    StandardCharsets.US_ASCII)) {
                if (line.startsWith("wchar:")) {
                    return Long.parseLong(line.substring(6).trim());
                }
            }
        } catch (Exception e) {
            // Not Linux: no figure.
        }
        return -1;
    }
}
