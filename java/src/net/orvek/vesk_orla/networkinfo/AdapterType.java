// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/**
 * The kind of a network adapter, from the interface type number Windows
 * reports. Numbers this enum does not list map to {@link #UNLISTED}; the
 * number itself is always kept by {@link NetworkAdapter#typeCode()}.
 */
public enum AdapterType {
    /** Some other kind of interface (1). */
    OTHER(1),
    /** Ethernet (6). */
    ETHERNET(6),
    /** Token ring (9). */
    TOKEN_RING(9),
    /** FDDI (15). */
    FDDI(15),
    /** PPP (23). */
    PPP(23),
    /** Software loopback (24). */
    LOOPBACK(24),
    /** SLIP (28). */
    SLIP(28),
    /** IEEE 802.11 wireless (71). */
    WIRELESS(71),
    /** A tunnel encapsulation (131). */
    TUNNEL(131),
    /** IEEE 1394 (FireWire) (144). */
    IEEE1394(144),
    /** A number not listed here; see {@link NetworkAdapter#typeCode()}. */
    UNLISTED(-1);

    private final int code;

    AdapterType(int code) {
        this.code = code;
    }

    /**
     * The number Windows uses for this kind.
     *
     * @return the interface type number, or {@code -1} for {@link #UNLISTED}
     */
    public int code() {
        return code;
    }

    /**
     * The kind for a number Windows reports.
     *
     * @param code an interface type number
     * @return its kind, {@link #UNLISTED} when this enum does not list it
     */
    public static AdapterType of(int code) {
        for (AdapterType type : values()) {
            if (type.code == code && code >= 0) {
                return type;
            }
        }
        return UNLISTED;
    }
}
