// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.util.Objects;

/**
 * A volume's serial number and file system. Immutable; no field is ever
 * {@code null}. {@link Kestrun#volume(String)} makes them; {@link #of} is for
 * tests and adapters.
 */
public final class Volume {
    private final long serialNumber;
    private final String fileSystem;

    Volume(long serialNumber, String fileSystem) {
        this.serialNumber = serialNumber & 0xFFFFFFFFL;
        this.fileSystem = Values.text(fileSystem);
    }

    /**
     * A volume with these facts, equal to the one
     * {@link Kestrun#volume(String)} returns for a volume that reports them.
     * For tests and adapters: code that fakes Kestrun's answers, to
     * unit-test licensing logic without Windows.
     *
     * @param serialNumber the serial number as one unsigned 32-bit value,
     *        0 to 4294967295 ({@code 0x1A2B3C4DL} for {@code 1A2B-3C4D})
     * @param fileSystem the file-system name, such as {@code NTFS}
     * @return the volume
     * @throws NullPointerException when {@code fileSystem} is null
     * @throws IllegalArgumentException when {@code serialNumber} is outside
     *         0 to 4294967295
     */
    public static Volume of(long serialNumber, String fileSystem) {
        Objects.requireNonNull(fileSystem, "fileSystem");
        if ((serialNumber & 0xFFFFFFFFL) != serialNumber) {
            throw new IllegalArgumentException("a volume serial number is 32 bits unsigned: "
                    + serialNumber);
        }
        return new Volume(serialNumber, fileSystem);
    }

    /**
     * The volume serial number as one unsigned 32-bit value.
     *
     * @return 0 to 4294967295
     */
    public long serialNumber() {
        return serialNumber;
    }

    /**
     * The volume serial number as the {@code vol} command prints it: eight
     * upper-case hex digits in two groups of four, such as {@code 1A2B-3C4D}.
     *
     * @return the serial number text
     */
    public String serialNumberText() {
        return Values.hex(serialNumber >>> 16, 4) + "-" + Values.hex(serialNumber, 4);
    }

    /**
     * The file-system name, such as {@code NTFS}.
     *
     * @return the name
     */
    public String fileSystem() {
        return fileSystem;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Volume && ((Volume) other).serialNumber == serialNumber
                && ((Volume) other).fileSystem.equals(fileSystem);
    }

    @Override
    public int hashCode() {
        return Long.hashCode(serialNumber) * 31 + fileSystem.hashCode();
    }

    @Override
    public String toString() {
        return "Volume[serial " + serialNumberText() + ", file system "
                + Values.quote(fileSystem) + "]";
    }
}
