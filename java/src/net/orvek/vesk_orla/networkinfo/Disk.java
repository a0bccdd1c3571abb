// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.util.Objects;
import java.util.OptionalLong;

/**
 * The identity of a disk, read without administrator rights. Immutable; no
 * field is ever {@code null}: text the drive does not report is empty.
 * {@link Kestrun#disk(String)} makes them; {@link #of} is for tests and
 * adapters.
 */
public final class Disk {
    private final String serial;
    private final String model;
    private final String vendor;
    private final String revision;
    private final boolean removable;
    private final long size;

    /** {@code size} is negative when the size is unknown. */
    Disk(String serial, String model, String vendor, String revision, boolean removable,
            long size) {
        this.serial = Values.text(serial);
        this.model = Values.text(model);
        this.vendor = Values.text(vendor);
        this.revision = Values.text(revision);
        this.removable = removable;
        this.size = size < 0 ? -1 : size;
    }

    /**
     * A disk with these facts, equal to the one {@link Kestrun#disk(String)}
     * returns for a drive that reports them. For tests and adapters: code
     * that fakes Kestrun's answers, to unit-test licensing logic without
     * Windows.
     *
     * @param serial the serial number, exactly as the drive reports it;
     *        empty for none
     * @param model the model, empty for none
     * @param vendor the vendor, empty for none
     * @param revision the firmware revision, empty for none
     * @param removable whether the medium is removable
     * @param size the size in bytes, or empty when it is not known
     * @return the disk
     * @throws NullPointerException when an argument is null
     * @throws IllegalArgumentException when {@code size} is negative
     */
    public static Disk of(String serial, String model, String vendor, String revision,
            boolean removable, OptionalLong size) {
        Objects.requireNonNull(serial, "serial");
        Objects.requireNonNull(model, "model");
        Objects.requireNonNull(vendor, "vendor");
        Objects.requireNonNull(revision, "revision");
        Objects.requireNonNull(size, "size");
        if (size.isPresent() && size.getAsLong() < 0) {
            throw new IllegalArgumentException("negative disk size " + size.getAsLong());
        }
        return new Disk(serial, model, vendor, revision, removable,
                size.isPresent() ? size.getAsLong() : -1);
    }

    /**
     * The drive's serial number in the form Kestrun has always given, which
     * stored licence keys and machine fingerprints were computed from: the
     * text the storage driver hands over (hex-encoded text decoded), with
     * every pair of characters swapped, for every kind of drive, then
     * trimmed. With an odd number of characters the last one is lost.
     * Older drivers handed ATA serials over swapped, which this undid; on
     * Windows 8 and later drivers hand over the serial as printed on the
     * label, so the text differs from the label and from
     * {@code Get-PhysicalDisk}:
     *
     * <table>
     * <caption>Examples</caption>
     * <tr><th>Drive</th><th>The driver hands over</th><th>{@code serial()}</th></tr>
     * <tr><td>SATA</td><td>{@code WD-WCC4N5JLKX2Y}</td><td>{@code DWW-CCN4J5KL2X}</td></tr>
     * <tr><td>NVMe</td><td>{@code S4EWNX0R812345}</td><td>{@code 4SWEXNR0183254}</td></tr>
     * <tr><td>USB</td><td>{@code 3130323441424344} (hex for
     * {@code 1024ABCD})</td><td>{@code 0142BADC}</td></tr>
     * </table>
     *
     * <p>The form stays so that keys computed from it keep matching; the
     * Java guide's section on the serial says more. A serial that does not
     * begin with a letter or a digit may come back empty.
     *
     * @return the serial number, empty when the drive reports none
     */
    public String serial() {
        return serial;
    }

    /**
     * The model or product identification.
     *
     * @return the model, empty when the drive reports none
     */
    public String model() {
        return model;
    }

    /**
     * The vendor identification.
     *
     * @return the vendor, empty when the drive reports none
     */
    public String vendor() {
        return vendor;
    }

    /**
     * The product (firmware) revision.
     *
     * @return the revision, empty when the drive reports none
     */
    public String revision() {
        return revision;
    }

    /**
     * Whether the medium is removable. When the size was read this follows
     * the media type (anything but a fixed disk counts as removable);
     * otherwise the device descriptor's flag.
     *
     * @return true for a removable medium
     */
    public boolean removable() {
        return removable;
    }

    /**
     * The size of the disk in bytes.
     *
     * @return the size, or empty when it was not asked for or the drive did
     *         not report it
     */
    public OptionalLong size() {
        return size < 0 ? OptionalLong.empty() : OptionalLong.of(size);
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Disk)) {
            return false;
        }
        Disk o = (Disk) other;
        return serial.equals(o.serial) && model.equals(o.model) && vendor.equals(o.vendor)
                && revision.equals(o.revision) && removable == o.removable && size == o.size;
    }

    @Override
    public int hashCode() {
        int h = serial.hashCode();
        h = h * 31 + model.hashCode();
        h = h * 31 + vendor.hashCode();
        h = h * 31 + revision.hashCode();
        h = h * 31 + (removable ? 1 : 0);
        return h * 31 + Long.hashCode(size);
    }

    @Override
    public String toString() {
        return "Disk[serial " + Values.quote(serial) + ", model " + Values.quote(model)
                + ", vendor " + Values.quote(vendor) + ", revision " + Values.quote(revision)
                + ", " + (removable ? "removable" : "fixed") + ", size "
                + (size < 0 ? "unknown" : size + " bytes") + "]";
    }
}
