// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.util.Objects;

/**
 * One network adapter as Windows lists it. Immutable; no field is ever
 * {@code null}. {@link Kestrun#networkAdapters()} makes them; {@link #of} is
 * for tests and adapters.
 */
public final class NetworkAdapter {
    private final String name;
    private final String description;
    private final String macAddress;
    private final int typeCode;

    NetworkAdapter(String name, String description, String macAddress, int typeCode) {
        this.name = Values.text(name);
        this.description = Values.text(description);
        this.macAddress = Values.text(macAddress);
        this.typeCode = typeCode;
    }

    /**
     * An adapter with these facts, equal to the one
     * {@link Kestrun#networkAdapters()} lists for an adapter that reports
     * them. For tests and adapters: code that fakes Kestrun's answers, to
     * unit-test licensing logic without Windows. The address must be in the
     * one form the library gives, so that a fake cannot differ from what a
     * real machine reports only in its spelling.
     *
     * @param name the adapter name
     * @param description the description
     * @param macAddress six upper-case hex bytes joined by hyphens, such as
     *        {@code 00-1A-2B-3C-4D-5E}
     * @param typeCode the interface type number, such as 6 for Ethernet
     *        (see {@link AdapterType#code()})
     * @return the adapter
     * @throws NullPointerException when a text argument is null
     * @throws IllegalArgumentException when {@code macAddress} is not in that form
     */
    public static NetworkAdapter of(String name, String description, String macAddress,
            int typeCode) {
        Objects.requireNonNull(name, "name");
        Objects.requireNonNull(description, "description");
        if (!isMacText(Objects.requireNonNull(macAddress, "macAddress"))) {
            throw new IllegalArgumentException("not a hardware address as the library writes it"
                    + " (00-1A-2B-3C-4D-5E): " + Values.quote(macAddress));
        }
        return new NetworkAdapter(name, description, macAddress, typeCode);
    }

    static boolean isMacText(String text) {
        if (text.length() != 17) {
            return false;
        }
        for (int i = 0; i < 17; i++) {
            char c = text.charAt(i);
            boolean ok = i % 3 == 2 ? c == '-' : c >= '0' && c <= '9' || c >= 'A' && c <= 'F';
            if (!ok) {
                return false;
            }
        }
        return true;
    }

    /**
     * The adapter name: the GUID Windows gave this adapter, such as
     * {@code {7F9C2A41-3B5D-4E8A-9C11-2D6E0B4F8A73}}, different for each
     * adapter.
     *
     * @return the name
     */
    public String name() {
        return name;
    }

    /**
     * The description, such as {@code Intel(R) Ethernet Connection I219-V}.
     *
     * @return the description
     */
    public String description() {
        return description;
    }

    /**
     * The hardware address as text: six bytes, upper-case hex, joined by
     * hyphens ({@code 00-1A-2B-3C-4D-5E}).
     *
     * @return the address
     */
    public String macAddress() {
        return macAddress;
    }

    /**
     * The kind of adapter.
     *
     * @return the kind; {@link AdapterType#UNLISTED} for a number the enum does not list
     */
    public AdapterType type() {
        return AdapterType.of(typeCode);
    }

    /**
     * What this adapter is to a machine fingerprint: wired or wireless
     * hardware of the machine's own, a virtual adapter, one without an
     * address, or another kind. The rules are listed at {@link AdapterClass}.
     *
     * @return the class; only {@link AdapterClass#WIRED} and
     *         {@link AdapterClass#WIRELESS} count towards a fingerprint
     */
    public AdapterClass adapterClass() {
        return verdict().adapterClass;
    }

    /** The class with the rule that gave it. */
    AdapterClass.Verdict verdict() {
        return AdapterClass.classify(macAddress, typeCode, description);
    }

    /**
     * The interface type number exactly as Windows reported it.
     *
     * @return the number
     */
    public int typeCode() {
        return typeCode;
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof NetworkAdapter)) {
            return false;
        }
        NetworkAdapter o = (NetworkAdapter) other;
        return name.equals(o.name) && description.equals(o.description)
                && macAddress.equals(o.macAddress) && typeCode == o.typeCode;
    }

    @Override
    public int hashCode() {
        return ((name.hashCode() * 31 + description.hashCode()) * 31 + macAddress.hashCode()) * 31
                + typeCode;
    }

    @Override
    public String toString() {
        return "NetworkAdapter[" + macAddress + ", " + type() + " (" + typeCode + "), name "
                + Values.quote(name) + ", description " + Values.quote(description) + "]";
    }
}
