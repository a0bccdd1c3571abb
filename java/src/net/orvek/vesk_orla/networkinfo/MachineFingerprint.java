// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.net.NetworkInterface;
import java.net.SocketException;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.Collections;
import java.util.Enumeration;
import java.util.List;
import java.util.Objects;
import java.util.Optional;
import java.util.OptionalInt;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;

/**
 * A machine fingerprint for licensing: three components, each kept only as
 * a keyed hash, compared one by one so that a licence survives the change
 * of one part of the machine.
 *
 * <ul>
 * <li><b>disk</b>: the system drive's disk: its serial number exactly as
 *     {@link Kestrun#disk(String)} returns it, with its model and size;</li>
 * <li><b>volume</b>: the system volume's serial number;</li>
 * <li><b>network</b>: the set of the machine's own hardware addresses, those
 *     of the adapters whose {@link NetworkAdapter#adapterClass()}
 *     {@linkplain AdapterClass#counts() counts}.</li>
 * </ul>
 *
 * <p>The system drive is {@code %SystemDrive%}, or {@code C:} when that is
 * unset. A component whose value is a placeholder is absent: a disk serial
 * that is empty, one character repeated (such as {@code 0} or
 * {@code 00000000}, separators aside), a word that stands for none
 * ({@code none}, {@code n/a}, {@code null}, {@code unknown},
 * {@code not specified}, {@code not available}, {@code default string},
 * {@code to be filled by o.e.m.}), VirtualBox's {@code VB<hex>-<hex>} or
 * QEMU's {@code QM<5 digits>} in either byte order; a volume serial number
 * of one repeated hex digit, such as {@code 0000-0000}; a network without
 * an address that counts.
 *
 * <p>Each component is kept as the first 128 bits of HMAC-SHA256, keyed by
 * the application's key, over the algorithm's version, the component's name
 * and its value; each network address is kept on its own, so that two sets
 * can be compared. Nothing else is kept: a fingerprint, its text form and
 * every message about it hold no serial number or address, and two
 * applications with different keys get fingerprints of the same machine
 * that cannot be linked.
 *
 * <p>{@link #toString()} gives the text form, {@code kfp1.} and URL-safe
 * base64 (about 120 characters for three addresses), which {@link #parse}
 * reads back; a text stored today matches the same machine in every later
 * version. {@link #match(MachineFingerprint)} compares two fingerprints
 * component by component under {@link MatchPolicy#DEFAULT}. Instances are
 * immutable and thread-safe.
 */
public final class MachineFingerprint {
    /** The three components, in the order of the text form. */
    public enum Component {
        /** The system drive's disk: serial number, model and size. */
        DISK,
        /** The system volume's serial number. */
        VOLUME,
        /** The hardware addresses of the wired and wireless adapters. */
        NETWORK
    }

    /** One component compared with the stored fingerprint. */
    public enum Status {
        /** Present on both sides and equal; for the network, one address at least in common. */
        SAME,
        /** Present on both sides and different. */
        CHANGED,
        /** Absent on either side: neither a match nor a mismatch. */
        ABSENT
    }

    /** Where the network component's addresses were read. */
    public enum NetworkSource {
        /** {@link Kestrun#networkAdapters()}, or the list given to {@link #of}. */
        ADAPTER_LIST,
        /**
         * {@link java.net.NetworkInterface}, because the machine has more
         * adapters than {@link Kestrun#networkAdapters()} lists.
         */
        NETWORK_INTERFACES
    }

    private static final String VERSION = "kfp1";
    private static final String PREFIX = VERSION + ".";
    private static final int MIN_KEY_BYTES = 16;
    /** Bytes kept of each HMAC-SHA256: 128 bits. */
    static final int TAG_BYTES = 16;
    /** The most network addresses kept; beyond it, the lowest hashes are. */
    static final int MAX_ADDRESSES = 32;
    private static final int HAS_DISK = 1;
    private static final int HAS_VOLUME = 2;
    private static final int FROM_INTERFACES = 4;
    private static final int HEADER_BYTES = 2;
    private static final int MAX_TEXT = PREFIX.length()
            + ((HEADER_BYTES + (2 + MAX_ADDRESSES) * TAG_BYTES) * 4 + 2) / 3;

    private static final List<String> NO_SERIAL = Arrays.asList("none", "n/a", "null",
            "unknown", "not specified", "not available", "default string",
            "to be filled by o.e.m.");

    private final byte[] disk;
    private final byte[] volume;
    private final byte[][] network;
    private final NetworkSource source;

    private MachineFingerprint(byte[] disk, byte[] volume, byte[][] network,
            NetworkSource source) {
        this.disk = disk;
        this.volume = volume;
        this.network = network;
        this.source = source;
    }

    /**
     * Reads this machine: the disk and volume of the system drive and the
     * network adapters. When the machine has more adapters than
     * {@link Kestrun#networkAdapters()} lists, the addresses come from
     * {@link java.net.NetworkInterface} under the same rules
     * ({@link #networkSource()} says so); when that fails too, the network
     * is absent.
     *
     * @param applicationKey the application's key, at least 16 bytes: one
     *        per application, the same on every machine, kept with it
     * @return this machine's fingerprint
     * @throws IllegalArgumentException when the key is shorter than 16 bytes
     * @throws NullPointerException when the key is null
     * @throws KestrunException when the library cannot be loaded or does not
     *         answer as Kestrun's does, or Windows fails to list the adapters
     *         for another reason than their number
     */
    public static MachineFingerprint take(byte[] applicationKey) {
        return take(applicationKey, MachineFingerprint::interfaceAdapters);
    }

    /** The adapters as {@link java.net.NetworkInterface} lists them; a test may give others. */
    interface InterfaceList {
        List<NetworkAdapter> adapters();
    }

    static MachineFingerprint take(byte[] applicationKey, InterfaceList interfaces) {
        checkKey(applicationKey);
        String drive = systemDrive();
        Network network = network(interfaces);
        return make(Kestrun.disk(drive), Kestrun.volume(drive), network.adapters,
                network.source, applicationKey);
    }

    /**
     * A fingerprint of the facts given, as {@link #take} makes it from the
     * facts it reads. For tests of licensing code, and for facts gathered
     * elsewhere.
     *
     * @param systemDisk the system drive's disk, or empty
     * @param systemVolume the system volume, or empty
     * @param adapters the network adapters, in any order
     * @param applicationKey the application's key, at least 16 bytes
     * @return the fingerprint
     * @throws IllegalArgumentException when the key is shorter than 16 bytes
     * @throws NullPointerException when an argument or an adapter is null
     */
    public static MachineFingerprint of(Optional<Disk> systemDisk, Optional<Volume> systemVolume,
            List<NetworkAdapter> adapters, byte[] applicationKey) {
        Objects.requireNonNull(systemDisk, "systemDisk");
        Objects.requireNonNull(systemVolume, "systemVolume");
        for (NetworkAdapter adapter : Objects.requireNonNull(adapters, "adapters")) {
            Objects.requireNonNull(adapter, "adapter");
        }
        checkKey(applicationKey);
        return make(systemDisk, systemVolume, adapters, NetworkSource.ADAPTER_LIST,
                applicationKey);
    }

    private static void checkKey(byte[] key) {
        Objects.requireNonNull(key, "applicationKey");
        if (key.length < MIN_KEY_BYTES) {
            throw new IllegalArgumentException("the application key has " + key.length
                    + " bytes; it needs at least " + MIN_KEY_BYTES);
        }
    }

    private static MachineFingerprint make(Optional<Disk> disk, Optional<Volume> volume,
            List<NetworkAdapter> adapters, NetworkSource source, byte[] key) {
        Mac mac = hmac(key);
        byte[] diskTag = null;
        if (disk.isPresent() && placeholder(disk.get()) == null) {
            Disk d = disk.get();
            diskTag = tag(mac, "disk", d.serial(), d.model(),
                    d.size().isPresent() ? Long.toString(d.size().getAsLong()) : "");
        }
        byte[] volumeTag = null;
        if (volume.isPresent() && placeholder(volume.get()) == null) {
            volumeTag = tag(mac, "volume", volume.get().serialNumberText());
        }
        List<byte[]> tags = new ArrayList<>();
        for (NetworkAdapter adapter : adapters) {
            if (adapter.adapterClass().counts()) {
                tags.add(tag(mac, "network", adapter.macAddress()));
            }
        }
        Collections.sort(tags, MachineFingerprint::compareUnsigned);
        List<byte[]> distinct = new ArrayList<>();
        for (byte[] t : tags) {
            if (distinct.size() == MAX_ADDRESSES) {
                break;
            }
            if (distinct.isEmpty() || !Arrays.equals(distinct.get(distinct.size() - 1), t)) {
                distinct.add(t);
            }
        }
        return new MachineFingerprint(diskTag, volumeTag, distinct.toArray(new byte[0][]),
                source);
    }

    private static Mac hmac(byte[] key) {
        try {
            Mac mac = Mac.getInstance("HmacSHA256");
            mac.init(new SecretKeySpec(key, "HmacSHA256"));
            return mac;
        } catch (GeneralSecurityException e) {
            // Every Java platform has HmacSHA256, and any non-empty key suits it.
            throw new IllegalStateException("HmacSHA256 is not available", e);
        }
    }

    /** The version, the component and each field, each as its length and its UTF-8 bytes. */
    private static byte[] tag(Mac mac, String component, String... fields) {
        field(mac, VERSION);
        field(mac, component);
        for (String f : fields) {
            field(mac, f);
        }
        return Arrays.copyOf(mac.doFinal(), TAG_BYTES);
    }

    private static void field(Mac mac, String text) {
        byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
        int n = bytes.length;
        mac.update(new byte[] {(byte) (n >>> 24), (byte) (n >>> 16), (byte) (n >>> 8), (byte) n});
        mac.update(bytes);
    }

    private static int compareUnsigned(byte[] a, byte[] b) {
        for (int i = 0; i < a.length && i < b.length; i++) {
            int d = (a[i] & 0xFF) - (b[i] & 0xFF);
            if (d != 0) {
                return d;
            }
        }
        return a.length - b.length;
    }

    /** Why the disk is no value of its own, or null when it is one. */
    static String placeholder(Disk disk) {
        String serial = disk.serial();
        StringBuilder kept = new StringBuilder(serial.length());
        for (char c : serial.toCharArray()) {
            if (!Character.isWhitespace(c) && ".-_:".indexOf(c) < 0) {
                kept.append(c);
            }
        }
        if (kept.length() == 0) {
            return "it reports no serial number";
        }
        if (repeated(kept.toString())) {
            return "its serial number is one character repeated";
        }
        if (NO_SERIAL.contains(serial.trim().toLowerCase(java.util.Locale.ROOT))) {
            return "its serial number is a word for none";
        }
        for (String s : new String[] {serial.trim(), swapPairs(serial).trim()}) {
            if (isVirtualBox(s)) {
                return "its serial number is VirtualBox's placeholder form VB...-...";
            }
            if (s.length() == 7 && s.startsWith("QM") && digits(s.substring(2))) {
                return "its serial number is QEMU's default QM00001 form";
            }
        }
        return null;
    }

    /** {@code VB}, hex digits, a hyphen, hex digits; either case. */
    private static boolean isVirtualBox(String s) {
        int dash = s.indexOf('-');
        if (!s.regionMatches(true, 0, "VB", 0, 2) || dash < 3 || dash == s.length() - 1) {
            return false;
        }
        for (int i = 2; i < s.length(); i++) {
            if (i != dash && Character.digit(s.charAt(i), 16) < 0) {
                return false;
            }
        }
        return true;
    }

    private static boolean digits(String s) {
        for (int i = 0; i < s.length(); i++) {
            if (s.charAt(i) < '0' || s.charAt(i) > '9') {
                return false;
            }
        }
        return true;
    }

    /** Why the volume is no value of its own, or null when it is one. */
    static String placeholder(Volume volume) {
        return repeated(volume.serialNumberText().replace("-", ""))
                ? "its serial number is one hex digit repeated" : null;
    }

    private static boolean repeated(String text) {
        for (int i = 1; i < text.length(); i++) {
            if (text.charAt(i) != text.charAt(0)) {
                return false;
            }
        }
        return true;
    }

    /** Every pair of characters swapped back: the library swaps them as ATA drives store them. */
    private static String swapPairs(String text) {
        char[] c = text.toCharArray();
        for (int i = 0; i + 1 < c.length; i += 2) {
            char t = c[i];
            c[i] = c[i + 1];
            c[i + 1] = t;
        }
        return new String(c);
    }

    /** {@code %SystemDrive%}, or {@code C:} when it is unset. */
    static String systemDrive() {
        String drive = System.getenv("SystemDrive");
        return drive == null || drive.isEmpty() ? "C:" : drive;
    }

    /** The adapters a fingerprint reads, where it read them, and why it went elsewhere. */
    static final class Network {
        final List<NetworkAdapter> adapters;
        final NetworkSource source;
        /** Why the adapter list was not used, or null. */
        final String why;

        Network(List<NetworkAdapter> adapters, NetworkSource source, String why) {
            this.adapters = adapters;
            this.source = source;
            this.why = why;
        }
    }

    static Network network(InterfaceList interfaces) {
        try {
            return new Network(Kestrun.networkAdapters(), NetworkSource.ADAPTER_LIST, null);
        } catch (KestrunException e) {
            if (!e.windowsErrorCode().equals(OptionalInt.of(Kestrun.ERROR_BUFFER_OVERFLOW))) {
                throw e;
            }
            return new Network(interfaces.adapters(), NetworkSource.NETWORK_INTERFACES,
                    e.getMessage());
        }
    }

    /** The JVM's own list of interfaces, as adapters; empty when it cannot be read. */
    static List<NetworkAdapter> interfaceAdapters() {
        List<NetworkAdapter> out = new ArrayList<>();
        Enumeration<NetworkInterface> all;
        try {
            all = NetworkInterface.getNetworkInterfaces();
        } catch (SocketException e) {
            return out;
        }
        while (all != null && all.hasMoreElements()) {
            NetworkInterface ni = all.nextElement();
            byte[] address;
            try {
                address = ni.getHardwareAddress();
            } catch (SocketException e) {
                address = null;
            }
            out.add(interfaceAdapter(ni.getName(), ni.getDisplayName(), address));
        }
        return out;
    }

    /**
     * One interface as an adapter: the JVM names interfaces on Windows by
     * their type (eth0, wlan0, lo, ppp0, net0 ...), so the name gives the type
     * number; the address is cut or padded to six bytes, as the library does.
     */
    static NetworkAdapter interfaceAdapter(String name, String displayName, byte[] address) {
        String kind = name == null ? "" : name.replaceAll("[0-9]+$", "");
        int type;
        switch (kind) {
            case "eth": type = AdapterType.ETHERNET.code(); break;
            case "wlan": type = AdapterType.WIRELESS.code(); break;
            case "lo": type = AdapterType.LOOPBACK.code(); break;
            case "ppp": type = AdapterType.PPP.code(); break;
            case "sl": type = AdapterType.SLIP.code(); break;
            case "tr": type = AdapterType.TOKEN_RING.code(); break;
            case "fddi": type = AdapterType.FDDI.code(); break;
            default: type = AdapterType.OTHER.code(); break;
        }
        StringBuilder mac = new StringBuilder(17);
        for (int i = 0; i < 6; i++) {
            int b = address != null && i < address.length ? address[i] & 0xFF : 0;
            mac.append(i == 0 ? "" : "-").append(Values.hex(b, 2));
        }
        return new NetworkAdapter(name, displayName, mac.toString(), type);
    }

    /**
     * Reads the text form back.
     *
     * @param text a fingerprint's {@link #toString()}
     * @return the fingerprint
     * @throws IllegalArgumentException when the text is null, malformed or
     *         of a version this Kestrun does not know; the message says what
     *         is wrong. No other exception is thrown, whatever the text.
     */
    public static MachineFingerprint parse(String text) {
        if (text == null) {
            throw bad("null instead of text");
        }
        if (!text.startsWith(PREFIX)) {
            int dot = text.indexOf('.');
            // A short version number only: the message must not carry the text itself.
            if (dot > 3 && dot <= 12 && text.startsWith("kfp") && digits(text.substring(3, dot))) {
                throw bad("version " + text.substring(0, dot) + " is not known to this Kestrun,"
                        + " which reads " + VERSION);
            }
            throw bad("it does not start with " + PREFIX);
        }
        if (text.length() > MAX_TEXT) {
            throw bad(text.length() + " characters, more than any fingerprint has ("
                    + MAX_TEXT + ")");
        }
        String body = text.substring(PREFIX.length());
        for (int i = 0; i < body.length(); i++) {
            char c = body.charAt(i);
            if (!(c >= 'A' && c <= 'Z' || c >= 'a' && c <= 'z' || c >= '0' && c <= '9'
                    || c == '-' || c == '_')) {
                throw bad("character " + (PREFIX.length() + i + 1)
                        + " is not URL-safe base64 (A-Z, a-z, 0-9, - and _, no padding)");
            }
        }
        if (body.length() % 4 == 1) {
            throw bad("cut short: " + body.length() + " base64 characters make no whole bytes");
        }
        byte[] bytes = Base64.getUrlDecoder().decode(body);
        if (!Base64.getUrlEncoder().withoutPadding().encodeToString(bytes).equals(body)) {
            throw bad("the last character has bits set that no fingerprint sets");
        }
        if (bytes.length < HEADER_BYTES) {
            throw bad("cut short: " + bytes.length + " of the " + HEADER_BYTES
                    + " header bytes");
        }
        int flags = bytes[0] & 0xFF;
        if ((flags & ~(HAS_DISK | HAS_VOLUME | FROM_INTERFACES)) != 0) {
            throw bad("unknown flags 0x" + Values.hex(flags, 2));
        }
        int count = bytes[1] & 0xFF;
        if (count > MAX_ADDRESSES) {
            throw bad(count + " network addresses, more than " + MAX_ADDRESSES);
        }
        int expected = HEADER_BYTES + TAG_BYTES * (Integer.bitCount(flags & 3) + count);
        if (bytes.length != expected) {
            throw bad(bytes.length + " bytes where its header announces " + expected);
        }
        int at = HEADER_BYTES;
        byte[] disk = null;
        if ((flags & HAS_DISK) != 0) {
            disk = Arrays.copyOfRange(bytes, at, at += TAG_BYTES);
        }
        byte[] volume = null;
        if ((flags & HAS_VOLUME) != 0) {
            volume = Arrays.copyOfRange(bytes, at, at += TAG_BYTES);
        }
        byte[][] network = new byte[count][];
        for (int i = 0; i < count; i++) {
            network[i] = Arrays.copyOfRange(bytes, at, at += TAG_BYTES);
            if (i > 0 && compareUnsigned(network[i - 1], network[i]) >= 0) {
                throw bad("its network addresses are repeated or out of order");
            }
        }
        return new MachineFingerprint(disk, volume, network, (flags & FROM_INTERFACES) != 0
                ? NetworkSource.NETWORK_INTERFACES : NetworkSource.ADAPTER_LIST);
    }

    private static IllegalArgumentException bad(String why) {
        return new IllegalArgumentException("not a machine fingerprint: " + why);
    }

    /**
     * Whether a component has a value here.
     *
     * @param component the component
     * @return true when it is present, false when it was absent or a placeholder
     */
    public boolean has(Component component) {
        switch (component) {
            case DISK: return disk != null;
            case VOLUME: return volume != null;
            default: return network.length > 0;
        }
    }

    /**
     * Where the network component's addresses were read.
     *
     * @return the source
     */
    public NetworkSource networkSource() {
        return source;
    }

    /**
     * Compares this fingerprint, usually one just taken, with a stored one
     * under {@link MatchPolicy#DEFAULT}: two components at least the same.
     *
     * @param stored the fingerprint the licence was issued for
     * @return each component's status and the decision
     * @throws NullPointerException when {@code stored} is null
     */
    public Match match(MachineFingerprint stored) {
        return match(stored, MatchPolicy.DEFAULT);
    }

    /**
     * Compares this fingerprint with a stored one under a policy.
     *
     * @param stored the fingerprint the licence was issued for
     * @param policy what makes a match
     * @return each component's status and the decision
     * @throws NullPointerException when an argument is null
     */
    public Match match(MachineFingerprint stored, MatchPolicy policy) {
        Objects.requireNonNull(stored, "stored");
        Objects.requireNonNull(policy, "policy");
        int shared = 0;
        for (byte[] a : network) {
            for (byte[] b : stored.network) {
                if (Arrays.equals(a, b)) {
                    shared++;
                }
            }
        }
        Status[] statuses = {
            status(disk, stored.disk, disk != null && Arrays.equals(disk, stored.disk)),
            status(volume, stored.volume, volume != null && Arrays.equals(volume, stored.volume)),
            network.length == 0 || stored.network.length == 0 ? Status.ABSENT
                    : shared > 0 ? Status.SAME : Status.CHANGED,
        };
        return new Match(statuses, policy, shared, network.length, stored.network.length);
    }

    private static Status status(byte[] here, byte[] stored, boolean equal) {
        return here == null || stored == null ? Status.ABSENT
                : equal ? Status.SAME : Status.CHANGED;
    }

    /**
     * The text form: {@code kfp1.} and URL-safe base64 without padding of a
     * header (which components are present, the network's source and its
     * number of addresses) and the hashes. It holds no raw value.
     *
     * @return the text form, which {@link #parse} reads back
     */
    @Override
    public String toString() {
        return PREFIX + Base64.getUrlEncoder().withoutPadding().encodeToString(bytes());
    }

    private byte[] bytes() {
        byte[] out = new byte[HEADER_BYTES + TAG_BYTES * ((disk != null ? 1 : 0)
                + (volume != null ? 1 : 0) + network.length)];
        out[0] = (byte) ((disk != null ? HAS_DISK : 0) | (volume != null ? HAS_VOLUME : 0)
                | (source == NetworkSource.NETWORK_INTERFACES ? FROM_INTERFACES : 0));
        out[1] = (byte) network.length;
        int at = HEADER_BYTES;
        for (byte[] tag : new byte[][] {disk, volume}) {
            if (tag != null) {
                System.arraycopy(tag, 0, out, at, TAG_BYTES);
                at += TAG_BYTES;
            }
        }
        for (byte[] tag : network) {
            System.arraycopy(tag, 0, out, at, TAG_BYTES);
            at += TAG_BYTES;
        }
        return out;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof MachineFingerprint
                && Arrays.equals(((MachineFingerprint) other).bytes(), bytes());
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(bytes());
    }

    /**
     * What makes two fingerprints match. A component absent on either side
     * is neither a match nor a mismatch, and two fingerprints with no
     * component present on both sides never match.
     */
    public static final class MatchPolicy {
        /**
         * At least two components the same: one part of the machine may
         * change (a new disk, a reformat, a new network card) and the
         * licence holds; a machine with fewer than two components present on
         * both sides matches nothing, so a copied volume serial alone never
         * passes.
         */
        public static final MatchPolicy DEFAULT = new MatchPolicy(false, 2);

        private final boolean all;
        private final int atLeast;

        private MatchPolicy(boolean all, int atLeast) {
            this.all = all;
            this.atLeast = atLeast;
        }

        /**
         * Every component present on both sides the same; nothing may change.
         *
         * @return the policy
         */
        public static MatchPolicy all() {
            return new MatchPolicy(true, 1);
        }

        /**
         * One component the same is enough.
         *
         * @return the policy, equal to {@code atLeast(1)}
         */
        public static MatchPolicy any() {
            return atLeast(1);
        }

        /**
         * At least {@code n} components the same.
         *
         * @param n 1 to 3
         * @return the policy; {@code atLeast(2)} equals {@link #DEFAULT}
         * @throws IllegalArgumentException when {@code n} is outside 1 to 3
         */
        public static MatchPolicy atLeast(int n) {
            if (n < 1 || n > Component.values().length) {
                throw new IllegalArgumentException("a policy asks for 1 to "
                        + Component.values().length + " components, not " + n);
            }
            return new MatchPolicy(false, n);
        }

        /** Null when the statuses match, else why not. */
        String refusal(int same, int changed) {
            int compared = same + changed;
            if (compared == 0) {
                return "no component is present on both sides";
            }
            if (all) {
                return changed == 0 ? null : changed + " of " + compared
                        + " components compared changed";
            }
            if (same >= atLeast) {
                return null;
            }
            if (compared < atLeast) {
                return "only " + compared + (compared == 1 ? " component is" : " components are")
                        + " present on both sides, fewer than the " + atLeast + " needed";
            }
            return same + " of " + compared + " components compared are the same, fewer than"
                    + " the " + atLeast + " needed";
        }

        @Override
        public boolean equals(Object other) {
            return other instanceof MatchPolicy && ((MatchPolicy) other).all == all
                    && ((MatchPolicy) other).atLeast == atLeast;
        }

        @Override
        public int hashCode() {
            return all ? -1 : atLeast;
        }

        @Override
        public String toString() {
            return all ? "all components present on both sides the same"
                    : "at least " + atLeast + (atLeast == 1 ? " component" : " components")
                            + " the same";
        }
    }

    /** The result of a comparison: each component's status, and the policy's decision. */
    public static final class Match {
        private final Status[] statuses;
        private final MatchPolicy policy;
        private final String refusal;
        private final int shared;
        private final int here;
        private final int stored;

        Match(Status[] statuses, MatchPolicy policy, int shared, int here, int stored) {
            this.statuses = statuses;
            this.policy = policy;
            this.shared = shared;
            this.here = here;
            this.stored = stored;
            int same = 0;
            int changed = 0;
            for (Status s : statuses) {
                same += s == Status.SAME ? 1 : 0;
                changed += s == Status.CHANGED ? 1 : 0;
            }
            this.refusal = policy.refusal(same, changed);
        }

        /**
         * Whether the policy accepts this machine.
         *
         * @return true for a match
         */
        public boolean matches() {
            return refusal == null;
        }

        /**
         * One component's status.
         *
         * @param component the component
         * @return {@link Status#SAME}, {@link Status#CHANGED} or {@link Status#ABSENT}
         */
        public Status status(Component component) {
            return statuses[component.ordinal()];
        }

        /**
         * The policy that decided.
         *
         * @return the policy
         */
        public MatchPolicy policy() {
            return policy;
        }

        /**
         * How many network addresses the two fingerprints have in common.
         *
         * @return the count, 0 when either has none
         */
        public int sharedAddresses() {
            return shared;
        }

        /**
         * The decision and why, with each component's status; no raw value.
         *
         * @return such as {@code no match under at least 2 components the
         *         same (only 1 component is present on both sides, fewer than
         *         the 2 needed): disk ABSENT, volume SAME, network ABSENT (0
         *         addresses in common; 0 here, 2 stored)}
         */
        @Override
        public String toString() {
            StringBuilder out = new StringBuilder(matches() ? "match" : "no match");
            out.append(" under ").append(policy);
            if (refusal != null) {
                out.append(" (").append(refusal).append(')');
            }
            Component[] components = Component.values();
            for (int i = 0; i < components.length; i++) {
                out.append(i == 0 ? ": " : ", ")
                        .append(components[i].name().toLowerCase(java.util.Locale.ROOT))
                        .append(' ').append(statuses[i]);
            }
            return out.append(" (").append(shared).append(shared == 1 ? " address" : " addresses")
                    .append(" in common; ").append(here).append(" here, ").append(stored)
                    .append(" stored)").toString();
        }
    }
}
