// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.Optional;

/**
 * Machine facts as Java values: the disk behind a drive letter, a volume's
 * serial number and file system, the network adapters and the common
 * application-data folder.
 *
 * <pre>{@code
 * Optional<Disk> disk = Kestrun.disk("C:");
 * String serial = Kestrun.volume("C:").map(Volume::serialNumberText).orElse("none");
 * for (NetworkAdapter adapter : Kestrun.networkAdapters()) { ... }
 * }</pre>
 *
 * <p>The library is loaded on first use, as by {@link Vandrel#load()}; a
 * library the application has already loaded (with {@link Vandrel#load()} or
 * {@link Vandrel#load(String)}) is used as it is. A fact that does not exist
 * is an empty {@link Optional} or an empty list, never {@code null}. Every
 * failure of Kestrun's own is a {@link KestrunException}, which carries the
 * Windows error code where there is one: the library cannot be loaded, the
 * library loaded does not answer as Kestrun's does (any {@link LinkageError}
 * from a native call, kept as the cause), or the platform failed. Every
 * other {@link Error}, {@link OutOfMemoryError} included, reaches the caller
 * unchanged, so that {@code catch (RuntimeException e)} blocks and retry
 * loops do not swallow it.
 *
 * <p>Thread safety: every method may be called from any thread, and from
 * several at once; the first calls load the library once between them. The
 * values returned are immutable and may be shared freely.
 *
 * <p>These methods sit on the native declarations of {@link Vandrel}, which
 * stay as they are for code written against them.
 */
public final class Kestrun {
    /** The most adapters the library reports. */
    static final int MAX_ADAPTERS = 16;
    static final int ERROR_BUFFER_OVERFLOW = 111;
    private static final int ERROR_NO_DATA = 232;

    private static final Object LOCK = new Object();
    private static volatile String origin;

    private Kestrun() {
    }

    /**
     * The disk behind a drive, with its size.
     *
     * @param drive the drive, such as {@code C:}
     * @return the disk, or empty when the drive cannot be opened or does not
     *         answer (the library then writes one line saying why to the
     *         process's native standard error, not to {@code System.err})
     * @throws KestrunException when the library cannot be loaded or does not
     *         answer as Kestrun's does
     * @throws NullPointerException when {@code drive} is null
     */
    public static Optional<Disk> disk(String drive) {
        return disk(drive, true);
    }

    /**
     * The disk behind a drive, without asking for its size: one device
     * request fewer, and {@link Disk#size()} is empty.
     *
     * @param drive the drive, such as {@code C:}
     * @return the disk, or empty as for {@link #disk(String)}
     * @throws KestrunException as for {@link #disk(String)}
     * @throws NullPointerException when {@code drive} is null
     */
    public static Optional<Disk> diskWithoutSize(String drive) {
        return disk(drive, false);
    }

    private static Optional<Disk> disk(String drive, boolean withSize) {
        Objects.requireNonNull(drive, "drive");
        ensureLoaded();
        Vandrel.HDDInfo info = new Vandrel.HDDInfo();
        boolean ok;
        try {
            ok = Vandrel.readLetterHddInfoAndGeometryWithZeroRights(drive, withSize, info);
        } catch (LinkageError e) {
            throw unlinked("the disk of " + drive, e);
        }
        return ok ? Optional.of(new Disk(info.serial, info.model, info.vendor, info.revision,
                info.removable, info.geometryAvailable ? info.size : -1)) : Optional.empty();
    }

    /**
     * A volume's serial number and file system.
     *
     * @param volume the volume, such as {@code C:}
     * @return the volume, or empty when it does not answer
     * @throws KestrunException when the library cannot be loaded or does not
     *         answer as Kestrun's does
     * @throws NullPointerException when {@code volume} is null
     */
    public static Optional<Volume> volume(String volume) {
        Objects.requireNonNull(volume, "volume");
        ensureLoaded();
        Vandrel.VolInfo info = new Vandrel.VolInfo();
        boolean ok;
        try {
            ok = Vandrel.readVolumeInfo(volume, info);
        } catch (LinkageError e) {
            throw unlinked("the volume " + volume, e);
        }
        return ok ? Optional.of(new Volume(((long) info.serialNumberHi << 16)
                | (info.serialNumberLo & 0xFFFF), info.filesystemName)) : Optional.empty();
    }

    /**
     * The network adapters, in the order Windows lists them.
     *
     * @return the adapters; empty when the machine has none
     * @throws KestrunException when the machine has more than 16 adapters
     *         (code 111; {@link MachineFingerprint#take} then reads the
     *         addresses through {@link java.net.NetworkInterface}), when
     *         Windows fails to list them (with its code where the library
     *         passes it on), or when the library cannot be loaded or does not
     *         answer as Kestrun's does
     */
    public static List<NetworkAdapter> networkAdapters() {
        ensureLoaded();
        String[] macs = new String[MAX_ADAPTERS];
        String[] names = new String[MAX_ADAPTERS];
        String[] descriptions = new String[MAX_ADAPTERS];
        int[] types = new int[MAX_ADAPTERS];
        int count;
        try {
            count = Vandrel.getLocalEthernetProperties(macs, names, descriptions, types);
        } catch (LinkageError e) {
            throw unlinked("the network adapters", e);
        }
        if (count == ERROR_NO_DATA || count == 0) {
            return Collections.emptyList();
        }
        if (count == ERROR_BUFFER_OVERFLOW) {
            throw new KestrunException("more than " + MAX_ADAPTERS + " network adapters:"
                    + " GetAdaptersInfo failed with code 111 (ERROR_BUFFER_OVERFLOW); the list"
                    + " holds at most " + MAX_ADAPTERS + ". MachineFingerprint reads the"
                    + " hardware addresses through java.net.NetworkInterface then", count);
        }
        if (count > MAX_ADAPTERS) {
            throw new KestrunException("GetAdaptersInfo failed with code " + count, count);
        }
        if (count < 0) {
            throw new KestrunException("GetAdaptersInfo failed with a code from 1 to 16,"
                    + " which the library does not pass on");
        }
        List<NetworkAdapter> adapters = new ArrayList<>(count);
        for (int i = 0; i < count; i++) {
            adapters.add(new NetworkAdapter(names[i], descriptions[i], macs[i], types[i]));
        }
        return Collections.unmodifiableList(adapters);
    }

    /**
     * The machine-wide (common) application-data folder, exactly as Windows
     * gives it, such as {@code C:\ProgramData}.
     *
     * @return the folder's path, or empty when Windows does not give it
     * @throws KestrunException when the library cannot be loaded or does not
     *         answer as Kestrun's does
     */
    public static Optional<String> commonAppDataFolder() {
        ensureLoaded();
        try {
            return Optional.ofNullable(Vandrel.getCommonAppdataDir());
        } catch (LinkageError e) {
            throw unlinked("the common application-data folder", e);
        }
    }

    /** Where the library came from: a file, a search path, or loaded by the application. */
    static String origin() {
        ensureLoaded();
        return origin;
    }

    private static void ensureLoaded() {
        if (origin != null) {
            return;
        }
        synchronized (LOCK) {
            if (origin != null) {
                return;
            }
            String from;
            try {
                try {
                    // Bound already (the application loaded the library itself)?
                    // With null arguments this returns false at once, touching nothing.
                    Vandrel.readVolumeInfo(null, null);
                    from = Vandrel.Loader.INSTANCE.origin();
                    if (from == null) {
                        from = "loaded by the application before Kestrun was asked";
                    }
                } catch (UnsatisfiedLinkError unbound) {
                    Vandrel.load();
                    from = Vandrel.Loader.INSTANCE.origin();
                }
            } catch (LinkageError e) {
                // The loader's message lists every place it tried.
                throw new KestrunException(e.getMessage() != null ? e.getMessage() : e.toString(),
                        e);
            }
            origin = from;
        }
    }

    /**
     * A native method missing or unbound, or a result class the library
     * cannot fill (an out-of-step copy of Vandrel's classes): a failure of
     * this library, not of the JVM, so the caller gets Kestrun's exception.
     */
    private static KestrunException unlinked(String what, LinkageError e) {
        return new KestrunException("the library loaded does not answer as Kestrun's does"
                + " while reading " + what + ": " + e, e);
    }
}
