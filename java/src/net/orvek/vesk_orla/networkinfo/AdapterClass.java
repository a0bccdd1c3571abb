// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/**
 * What a network adapter is to a machine fingerprint
 * ({@link NetworkAdapter#adapterClass()}): only {@link #WIRED} and
 * {@link #WIRELESS} adapters are the machine's own hardware, and only their
 * addresses make up the fingerprint's network component. Virtual switches,
 * VPN and tunnel adapters, docks' and phones' tethering adapters and
 * randomised Wi-Fi addresses come and go, so they are {@link #VIRTUAL}.
 *
 * <p>The rules, first match wins:
 * <ol>
 * <li>an address of six zero bytes (a kernel-debug adapter has none):
 *     {@link #NO_ADDRESS};</li>
 * <li>a multicast address (bit 0x01 of the first byte): {@link #VIRTUAL};</li>
 * <li>a virtual machine vendor's prefix: Hyper-V {@code 00-15-5D}; VMware
 *     {@code 00-05-69}, {@code 00-0C-29}, {@code 00-1C-14}, {@code 00-50-56};
 *     VirtualBox {@code 08-00-27}, {@code 0A-00-27}; QEMU/KVM
 *     {@code 52-54-00}; Xen {@code 00-16-3E}; Parallels {@code 00-1C-42}:
 *     {@link #VIRTUAL};</li>
 * <li>a locally administered address (bit 0x02 of the first byte), as
 *     randomised Wi-Fi addresses and Wi-Fi Direct adapters have:
 *     {@link #VIRTUAL};</li>
 * <li>type {@link AdapterType#LOOPBACK}, {@link AdapterType#TUNNEL} or
 *     {@link AdapterType#PPP}: {@link #VIRTUAL};</li>
 * <li>a description with a word starting with {@code virtual}, {@code vpn},
 *     {@code tap}, {@code tunnel}, {@code loopback}, {@code miniport},
 *     {@code wireguard}, or the words {@code wi-fi direct} or
 *     {@code kernel debug} (any case, any punctuation between words):
 *     {@link #VIRTUAL};</li>
 * <li>type {@link AdapterType#ETHERNET}: {@link #WIRED}; type
 *     {@link AdapterType#WIRELESS}: {@link #WIRELESS}; any other type:
 *     {@link #OTHER}.</li>
 * </ol>
 */
public enum AdapterClass {
    /** An Ethernet adapter with a hardware address of its own; counts. */
    WIRED,
    /** An IEEE 802.11 adapter with a hardware address of its own; counts. */
    WIRELESS,
    /** Software, a virtual machine's switch, a VPN, or a made-up address; does not count. */
    VIRTUAL,
    /** No hardware address: six zero bytes; does not count. */
    NO_ADDRESS,
    /** Another kind of adapter (token ring, FireWire, an unlisted type); does not count. */
    OTHER;

    private static final String[][] VIRTUAL_VENDORS = {
        {"00-15-5D", "Hyper-V"},
        {"00-05-69", "VMware"}, {"00-0C-29", "VMware"}, {"00-1C-14", "VMware"},
        {"00-50-56", "VMware"},
        {"08-00-27", "VirtualBox"}, {"0A-00-27", "VirtualBox"},
        {"52-54-00", "QEMU/KVM"},
        {"00-16-3E", "Xen"},
        {"00-1C-42", "Parallels"},
    };

    /**
     * Matched at the start of a word of the description, written as lower-case
     * words each after one space.
     */
    private static final String[] DESCRIPTION_MARKERS = {" virtual", " vpn", " tap", " tunnel",
        " loopback", " miniport", " wireguard", " wi fi direct", " kernel debug"};

    /**
     * Whether adapters of this class make up the network component.
     *
     * @return true for {@link #WIRED} and {@link #WIRELESS}
     */
    public boolean counts() {
        return this == WIRED || this == WIRELESS;
    }

    /** A class with the rule that gave it, for the operator's report. */
    static final class Verdict {
        final AdapterClass adapterClass;
        final String why;

        Verdict(AdapterClass adapterClass, String why) {
            this.adapterClass = adapterClass;
            this.why = why;
        }
    }

    static Verdict classify(String macAddress, int typeCode, String description) {
        if (!NetworkAdapter.isMacText(macAddress)) {
            return new Verdict(NO_ADDRESS, "the address is not six hex bytes");
        }
        int first = Integer.parseInt(macAddress.substring(0, 2), 16);
        if (macAddress.equals("00-00-00-00-00-00")) {
            return new Verdict(NO_ADDRESS, "no hardware address (six zero bytes)");
        }
        if ((first & 0x01) != 0) {
            return new Verdict(VIRTUAL, "multicast address (bit 0x01 of the first byte)");
        }
        for (String[] vendor : VIRTUAL_VENDORS) {
            if (macAddress.startsWith(vendor[0])) {
                return new Verdict(VIRTUAL, "prefix " + vendor[0] + " of " + vendor[1]);
            }
        }
        if ((first & 0x02) != 0) {
            return new Verdict(VIRTUAL, "locally administered address (bit 0x02 of the first"
                    + " byte), as randomised Wi-Fi and Wi-Fi Direct addresses are");
        }
        AdapterType type = AdapterType.of(typeCode);
        if (type == AdapterType.LOOPBACK || type == AdapterType.TUNNEL
                || type == AdapterType.PPP) {
            return new Verdict(VIRTUAL, "type " + type);
        }
        String words = words(description);
        for (String marker : DESCRIPTION_MARKERS) {
            if (words.contains(marker)) {
                return new Verdict(VIRTUAL, "the description names a \"" + marker.substring(1)
                        + "\" adapter");
            }
        }
        if (type == AdapterType.ETHERNET) {
            return new Verdict(WIRED, "Ethernet with a universally administered address");
        }
        if (type == AdapterType.WIRELESS) {
            return new Verdict(WIRELESS, "802.11 with a universally administered address");
        }
        return new Verdict(OTHER, "type " + type + " (" + typeCode
                + ") is neither Ethernet nor 802.11");
    }

    /** The words of {@code text}, letters and digits in lower case, each after one space. */
    private static String words(String text) {
        StringBuilder out = new StringBuilder(text.length() + 1);
        boolean gap = true;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (Character.isLetterOrDigit(c)) {
                if (gap) {
                    out.append(' ');
                }
                out.append(Character.toLowerCase(c));
                gap = false;
            } else {
                gap = true;
            }
        }
        return out.toString();
    }
}
