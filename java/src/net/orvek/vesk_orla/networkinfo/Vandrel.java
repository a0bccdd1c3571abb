// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/**
 * Machine facts from the Kestrun native library: network adapters, the
 * machine-wide application-data folder, volume serial numbers and disk
 * identity read without administrator rights.
 *
 * <p>Nothing is loaded when this class initialises. Call {@link #load()} (or
 * {@link #load(String)} with an absolute path) once before the first native
 * method; until then every native method throws {@link UnsatisfiedLinkError}.
 *
 * <p>No method raises an exception of its own: failures come back as
 * {@code false}, {@code -1}, a platform error code or {@code null}, as each
 * method states. The exceptions that can reach the caller are the virtual
 * machine's own (an array store out of bounds, a result class that lacks one
 * of the fields the library writes, memory exhausted). Every method may be
 * called from any thread, and from several at once.
 */
public final class Vandrel {

    /** Library name for a 64-bit virtual machine. */
    public static final String LIBRARY_64 = "Kestrun-win32x86_64";
    /** Library name for a 32-bit virtual machine. */
    public static final String LIBRARY_32 = "Kestrun-win32x86";
    /** Library name for an ARM64 virtual machine. */
    public static final String LIBRARY_ARM64 = "Kestrun-win32aarch64";

    private Vandrel() {
    }

    /** Serial number and file-system name of a volume; filled by {@link #readVolumeInfo}. */
    public static class VolInfo {
        /** Upper 16 bits of the volume serial number, 0 to 65535. */
        public int serialNumberHi;
        /** Lower 16 bits of the volume serial number, 0 to 65535. */
        public int serialNumberLo;
        /** File-system name, such as NTFS. */
        public String filesystemName;
    }

    /** Identity of a disk; filled by {@link #readLetterHddInfoAndGeometryWithZeroRights}. */
    public static class HDDInfo {
        /** Drive serial number; empty when the drive supplies none. */
        public String serial;
        /** Model or product identification; empty when absent. */
        public String model;
        /** Vendor identification; empty when absent. */
        public String vendor;
        /** Product (firmware) revision; empty when absent. */
        public String revision;
        /** The medium is removable. */
        public boolean removable;
        /** {@link #size} was read from the drive. */
        public boolean geometryAvailable;
        /** Size of the disk in bytes; 0 when the geometry was not read. */
        public long size;
    }

    /**
     * Loads the build that matches this virtual machine, {@value #LIBRARY_64},
     * {@value #LIBRARY_32} or {@value #LIBRARY_ARM64}, needing no
     * configuration: the file named by {@code kestrun.library.path} alone when
     * that is set, else the jar's own library through a per-user cache whose
     * every level is checked, else (only when the jar carries none for this
     * platform) {@code java.library.path}. The Java guide's section "The
     * loader" gives the rules in full. Safe to call from several threads at
     * once, and from an interrupted one; once it has succeeded, every further
     * call returns the same name at once.
     *
     * @return the name of the library loaded
     * @throws UnsatisfiedLinkError when nothing could be loaded; the message
     *         lists each place tried and why it failed. No other exception
     *         is thrown.
     */
    public static String load() {
        return Loader.INSTANCE.load();
    }

    /** Made on the first {@link #load()}, so that using the class alone costs nothing. */
    static final class Loader {
        static final NativeLoader INSTANCE = new NativeLoader(Vandrel.class,
                System.getProperties(), null, NativeLoader.SYSTEM, null);
    }

    /**
     * Loads the native library from an absolute path, for an installation
     * that keeps it outside {@code java.library.path}. Loading the same file
     * again does nothing.
     *
     * @param path absolute path of the library file
     */
    public static void load(String path) {
        System.load(path);
    }

    /**
     * The library name for an {@code os.arch} value.
     *
     * @param arch a value of the {@code os.arch} system property
     * @return {@value #LIBRARY_64}, {@value #LIBRARY_32}, {@value #LIBRARY_ARM64},
     *         or {@code null} when
     *         there is no build for that architecture
     */
    public static String libraryFor(String arch) {
        String a = arch.toLowerCase(java.util.Locale.ROOT);
        if (a.equals("amd64") || a.equals("x86_64")) {
            return LIBRARY_64;
        }
        if (a.equals("x86") || a.equals("i386") || a.equals("i486") || a.equals("i586")
                || a.equals("i686")) {
            return LIBRARY_32;
        }
        if (a.equals("aarch64") || a.equals("arm64")) {
            return LIBRARY_ARM64;
        }
        return null;
    }

    /**
     * Path of the machine-wide application-data folder (the one shared by all
     * users), exactly as the platform reports it, non-ASCII characters
     * included.
     *
     * @return the path, or {@code null} when the folder lookup does not
     *         succeed outright (a lookup that answers "folder does not exist"
     *         counts as failure too)
     */
    public static native String getCommonAppdataDir();

    /**
     * Lists the network adapters, filling the four arrays in parallel, one
     * index per adapter in the platform's order. Per adapter: {@code macs}
     * gets the hardware address as text ({@code 00-1A-2B-3C-4D-5E}, upper
     * case, always made of the first six address bytes), {@code names} the
     * adapter name, {@code descriptions} its description and {@code types} its
     * adapter type. Indexes at and beyond the count are left as they were.
     * The library handles at most 16 adapters.
     *
     * @param macs receives the hardware addresses as text
     * @param names receives the adapter names
     * @param descriptions receives the adapter descriptions
     * @param types receives the adapter types; must hold at least as many
     *        elements as there are adapters
     * @return the number of adapters, 1 to 16, on success;
     *         <br>{@code -1} when an argument is {@code null}, when
     *         {@code types} is shorter than the adapter count (no exception;
     *         nothing is written past its end), or when a string could not be
     *         made or stored (for example a string array shorter than the
     *         adapter count, or the virtual machine out of memory): the
     *         exception is then thrown to the caller, and the adapters and
     *         types stored before it are kept;
     *         <br>{@code -1} as well, with no exception and no array touched,
     *         when the platform fails with a code from 1 to 16 (such as 13,
     *         invalid data), which would otherwise read as a count;
     *         <br>otherwise the platform's error code unchanged, with no array
     *         touched (111 when the machine has more than 16 adapters, 232
     *         when it has none).
     */
    public static native int getLocalEthernetProperties(String[] macs, String[] names,
            String[] descriptions, int[] types);

    /**
     * Reads the serial number and file-system name of a volume such as
     * {@code C:} into {@code info}. The serial number arrives as two unsigned
     * 16-bit halves (0xFFFF0001 gives 65535 and 1).
     *
     * @param volume the volume, such as {@code C:}
     * @param info the object to fill
     * @return {@code true} when the volume answered and {@code info} was
     *         filled; {@code false} for a {@code null} argument or a volume
     *         that did not answer, with {@code info} untouched. If the
     *         {@code VolInfo} class in use lacks one of the three fields, no
     *         field is set and {@link NoSuchFieldError} is thrown.
     */
    public static native boolean readVolumeInfo(String volume, VolInfo info);

    /**
     * Reads the identity of the disk behind a drive name such as {@code C:}
     * into {@code info}, without administrator rights. Text that the drive
     * does not supply arrives as an empty string. With {@code withGeometry}
     * the size is read as well, and the media type then decides
     * {@code removable}; without it {@code geometryAvailable} is false,
     * {@code size} is 0 and {@code removable} comes from the device
     * descriptor. A failed geometry request is not a failure of the call: it
     * leaves {@code geometryAvailable} false and {@code size} 0.
     *
     * @param letter the drive name, such as {@code C:}
     * @param withGeometry also read the media type and the size
     * @param info the object to fill
     * @return {@code true} when the drive's descriptor was read and
     *         {@code info} was filled; {@code false} for a {@code null}
     *         argument or a drive that cannot be opened or does not answer,
     *         with {@code info} untouched (the library then writes one
     *         diagnostic line to standard error). If the {@code HDDInfo} class
     *         in use lacks one of the seven fields, no field is set and
     *         {@link NoSuchFieldError} is thrown.
     */
    public static native boolean readLetterHddInfoAndGeometryWithZeroRights(String letter,
            boolean withGeometry, HDDInfo info);
}
