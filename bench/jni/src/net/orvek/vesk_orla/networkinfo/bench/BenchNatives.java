// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.bench;

import net.orvek.vesk_orla.networkinfo.Vandrel;

/**
 * The benchmark's reference natives (bench/jni/jni_bench_natives.cpp), in a
 * library apart from the host library, with their own copy of the stand-in.
 */
final class BenchNatives {
    private BenchNatives() {
    }

    /** Returns flag at once: what any native call costs. */
    static native boolean empty(String name, boolean flag, Object info);

    /** The drive method's JNI work and nothing else. */
    static native boolean driveBaseline(String letter, boolean withGeometry, Vandrel.HDDInfo info);

    /** The volume method's JNI work and nothing else. */
    static native boolean volumeBaseline(String volume, Vandrel.VolInfo info);

    /** The module's drive query on C: alone. */
    static native boolean driveModule(boolean withGeometry);

    /** The module's volume query on C: alone. */
    static native boolean volumeModule();

    /** The module's drive query, then the drive baseline, in one native. */
    static native boolean driveCombined(String letter, boolean withGeometry, Vandrel.HDDInfo info);

    /** The module's volume query, then the volume baseline, in one native. */
    static native boolean volumeCombined(String volume, Vandrel.VolInfo info);

    /** Only the stand-in calls the drive query makes. */
    static native boolean drivePlatform(boolean withGeometry);

    /** Only the stand-in call the volume query makes. */
    static native boolean volumePlatform();

    /** Resets this library's stand-in and scripts drive C: and volume C:\. */
    static native void script(byte[] descriptor, byte[] geometry, int serial, String fsName);
}
