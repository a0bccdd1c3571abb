// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.testing;

import java.util.concurrent.Callable;
import net.orvek.vesk_orla.networkinfo.Kestrun;
import net.orvek.vesk_orla.networkinfo.KestrunException;
import net.orvek.vesk_orla.networkinfo.Vandrel;

/**
 * Calls the volume and drive methods with result classes that lack a field
 * and prints what Java observed: the error thrown and the fields afterwards.
 * Then the typed API from kestrun.jar over the same out-of-step classes,
 * which also lack the adapter and folder methods.
 */
public final class MissingFieldMain {
    private MissingFieldMain() {
    }

    public static void main(String[] args) throws Exception {
        Vandrel.load(System.getProperty("kestrun.library"));
        StandIn.reset();
        StandIn.setVolume("C:\\", 0x1234ABCD, "NTFS", 0);
        String c = "\\\\.\\C:";
        StandIn.addDevice(c, 0);
        StandIn.setReply(c, StandIn.IOCTL_STORAGE_QUERY_PROPERTY,
                StandIn.descriptor(true, "Kingston", "Model", "1.0", "SERIAL"));
        StandIn.setReply(c, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                StandIn.geometry(12, 1L << 40));

        Vandrel.VolInfo v = new Vandrel.VolInfo();
        v.serialNumberHi = -7;
        v.serialNumberLo = -7;
        try {
            System.out.println("volume: returned " + Vandrel.readVolumeInfo("C:", v));
        } catch (NoSuchFieldError e) {
            System.out.println("volume: " + describe(e, "filesystemName"));
        }
        System.out.println("volume fields: " + v.serialNumberHi + " " + v.serialNumberLo);

        Vandrel.HDDInfo h = new Vandrel.HDDInfo();
        h.serial = "s";
        h.model = "m";
        h.vendor = "v";
        h.revision = "r";
        h.removable = true;
        h.geometryAvailable = true;
        try {
            System.out.println("drive: returned "
                    + Vandrel.readLetterHddInfoAndGeometryWithZeroRights("C:", true, h));
        } catch (NoSuchFieldError e) {
            System.out.println("drive: " + describe(e, "size"));
        }
        System.out.println("drive fields: " + h.serial + " " + h.model + " " + h.vendor + " "
                + h.revision + " " + h.removable + " " + h.geometryAvailable);
        // The drive was read in full before the fill stopped.
        System.out.println("opened " + java.util.Arrays.toString(StandIn.openedPaths()) + ", "
                + StandIn.requestCount() + " requests, handles " + StandIn.openHandles());

        typed("volume", () -> Kestrun.volume("C:"));
        typed("disk", () -> Kestrun.disk("C:"));
        typed("adapters", Kestrun::networkAdapters);
        typed("folder", Kestrun::commonAppDataFolder);
    }

    private static void typed(String what, Callable<?> call) throws Exception {
        try {
            System.out.println("typed " + what + ": returned " + call.call());
        } catch (KestrunException e) {
            System.out.println("typed " + what + ": KestrunException caused by "
                    + e.getCause().getClass().getSimpleName());
        }
    }

    /** JVMs word the message differently; all of them name the field. */
    private static String describe(NoSuchFieldError e, String field) {
        String message = String.valueOf(e.getMessage());
        return message.matches("(.*\\W)?" + field + "(\\W.*)?")
                ? "NoSuchFieldError naming " + field : "NoSuchFieldError: " + message;
    }
}
