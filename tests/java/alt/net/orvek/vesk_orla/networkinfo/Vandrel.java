// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/**
 * A Java side out of step with the library: VolInfo lacks filesystemName and
 * HDDInfo lacks size. Compiled on its own, for MissingFieldMain only.
 */
public final class Vandrel {
    private Vandrel() {
    }

    public static class VolInfo {
        public int serialNumberHi;
        public int serialNumberLo;
    }

    public static class HDDInfo {
        public String serial;
        public String model;
        public String vendor;
        public String revision;
        public boolean removable;
        public boolean geometryAvailable;
    }

    public static void load(String path) {
        System.load(path);
    }

    public static native boolean readVolumeInfo(String volume, VolInfo info);

    public static native boolean readLetterHddInfoAndGeometryWithZeroRights(String letter,
            boolean withGeometry, HDDInfo info);
}
