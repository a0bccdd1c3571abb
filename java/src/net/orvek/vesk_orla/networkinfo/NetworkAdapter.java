// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/**
 * One network adapter as Windows lists it. Immutable; no field is ever
 * {@code null}.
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
     * The adapter name, such as {@code {4D36E972-E325-11CE-BFC1-08002BE10318}}.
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
