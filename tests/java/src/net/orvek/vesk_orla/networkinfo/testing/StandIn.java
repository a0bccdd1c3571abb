// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.testing;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;

/**
 * Scripts the host stand-in for the Windows calls from Java. The natives
 * live in the host library next to the bridge, so loading that library
 * binds both.
 */
public final class StandIn {
    public static final int IOCTL_STORAGE_QUERY_PROPERTY = 0x2D1400;
    public static final int IOCTL_DISK_GET_DRIVE_GEOMETRY_EX = 0x700A0;
    public static final int S_OK = 0;
    public static final int S_FALSE = 1;
    public static final int E_FAIL = 0x80004005;

    private StandIn() {
    }

    /** Forgets every script and recording. */
    public static native void reset();

    /** A device at {@code path}; a non-zero openError makes opening it fail with that code. */
    public static native void addDevice(String path, int openError);

    /**
     * The answer to request {@code code} on {@code path}: the bytes (cut at the
     * caller's buffer), or failure with {@code error} when non-zero; with
     * {@code countGiven} the bytes-returned count reported is {@code count}.
     */
    public static native void setReply(String path, int code, byte[] bytes, int error,
            boolean countGiven, int count);

    public static void setReply(String path, int code, byte[] bytes) {
        setReply(path, code, bytes, 0, false, 0);
    }

    /** A volume under its root path (such as {@code C:\}); error non-zero makes it fail. */
    public static native void setVolume(String root, int serial, String fsName, int error);

    /** The adapter list, in order; error non-zero is returned by the adapter query instead. */
    public static native void setAdapters(String[] names, String[] descriptions,
            byte[][] addresses, int[] types, int error);

    /** The folder lookup's result code and path (UTF-16, unchanged). */
    public static native void setCommonAppdata(int result, String path);

    public static native int openHandles();

    /** Device-control requests seen since the last reset. */
    public static native int requestCount();

    /** Device paths opened since the last reset, in order. */
    public static native String[] openedPaths();

    /**
     * A storage device descriptor as the storage driver returns it: the
     * fixed 40-byte header, then each string NUL-terminated; a null string
     * is absent (offset 0).
     */
    public static byte[] descriptor(boolean removable, String vendor, String product,
            String revision, String serial) {
        ByteBuffer b = ByteBuffer.allocate(512).order(ByteOrder.LITTLE_ENDIAN);
        b.position(40);
        int vendorAt = put(b, vendor);
        int productAt = put(b, product);
        int revisionAt = put(b, revision);
        int serialAt = put(b, serial);
        int size = b.position();
        b.putInt(0, 40).putInt(4, size);
        b.put(10, (byte) (removable ? 1 : 0));
        b.putInt(12, vendorAt).putInt(16, productAt).putInt(20, revisionAt).putInt(24, serialAt);
        byte[] out = new byte[size];
        b.position(0);
        b.get(out);
        return out;
    }

    private static int put(ByteBuffer b, String text) {
        if (text == null) {
            return 0;
        }
        int at = b.position();
        b.put(text.getBytes(StandardCharsets.ISO_8859_1)).put((byte) 0);
        return at;
    }

    /** A drive geometry reply: media type at byte 8, disk size at byte 24. */
    public static byte[] geometry(int mediaType, long diskSize) {
        ByteBuffer b = ByteBuffer.allocate(40).order(ByteOrder.LITTLE_ENDIAN);
        b.putLong(0, diskSize / 512 / 255 / 63).putInt(8, mediaType);
        b.putInt(12, 255).putInt(16, 63).putInt(20, 512).putLong(24, diskSize);
        return b.array();
    }
}
