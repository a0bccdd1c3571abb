// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.PrintStream;
import java.util.List;
import java.util.Optional;

/**
 * {@code java -jar kestrun.jar --fingerprint}: what a machine fingerprint
 * takes from this machine, with the raw values (the operator is reading
 * their own machine), and every adapter with its class and why it does or
 * does not count. Status 0 when the library loaded, 1 when it could not.
 */
final class FingerprintReport {
    private FingerprintReport() {
    }

    static int run(PrintStream out, MachineFingerprint.InterfaceList interfaces) {
        StringBuilder r = new StringBuilder();
        r.append("Kestrun ").append(NativeIndex.version()).append('\n');
        try {
            String origin = Kestrun.origin();
            r.append("library: loaded from ").append(origin).append('\n');
        } catch (KestrunException e) {
            out.print(r.append("library: NOT LOADED\n").append(e.getMessage()).append('\n'));
            out.flush();
            return 1;
        }
        String drive = MachineFingerprint.systemDrive();
        r.append("machine fingerprint of this machine; the fingerprint keeps only keyed hashes"
                + " of these values\n");
        String set = System.getenv("SystemDrive");
        r.append("system drive: ").append(drive).append(set == null || set.isEmpty()
                ? " (%SystemDrive% is unset)\n" : " (%SystemDrive%)\n");
        try {
            Optional<Disk> disk = Kestrun.disk(drive);
            if (!disk.isPresent()) {
                r.append("disk: ABSENT: the drive does not answer\n");
            } else {
                Disk d = disk.get();
                String why = MachineFingerprint.placeholder(d);
                r.append("disk: ").append(why == null ? "present" : "ABSENT: " + why)
                        .append(": serial ").append(Values.quote(d.serial())).append(", model ")
                        .append(Values.quote(d.model())).append(", size ")
                        .append(d.size().isPresent() ? d.size().getAsLong() + " bytes"
                                : "unknown").append('\n');
            }
        } catch (KestrunException e) {
            r.append("disk: FAILED: ").append(e.getMessage()).append('\n');
        }
        try {
            Optional<Volume> volume = Kestrun.volume(drive);
            if (!volume.isPresent()) {
                r.append("volume: ABSENT: the volume does not answer\n");
            } else {
                String why = MachineFingerprint.placeholder(volume.get());
                r.append("volume: ").append(why == null ? "present" : "ABSENT: " + why)
                        .append(": serial ").append(volume.get().serialNumberText()).append('\n');
            }
        } catch (KestrunException e) {
            r.append("volume: FAILED: ").append(e.getMessage()).append('\n');
        }
        try {
            network(r, MachineFingerprint.network(interfaces));
        } catch (KestrunException e) {
            r.append("network: FAILED: ").append(e.getMessage()).append('\n');
        }
        out.print(r);
        out.flush();
        return 0;
    }

    private static void network(StringBuilder r, MachineFingerprint.Network network) {
        List<NetworkAdapter> adapters = network.adapters;
        long counted = adapters.stream().filter(a -> a.adapterClass().counts())
                .map(NetworkAdapter::macAddress).distinct().count();
        r.append("network: ").append(counted == 0 ? "ABSENT: no adapter counts"
                : "present: " + counted + (counted == 1 ? " address" : " addresses"));
        if (network.source == MachineFingerprint.NetworkSource.NETWORK_INTERFACES) {
            r.append(", from java.net.NetworkInterface, because the adapter list failed: ")
                    .append(network.why);
        } else {
            r.append(", from the adapter list");
        }
        r.append('\n').append(adapters.size()).append(adapters.size() == 1 ? " adapter\n"
                : " adapters\n");
        for (NetworkAdapter a : adapters) {
            AdapterClass.Verdict v = a.verdict();
            r.append("  ").append(a.macAddress()).append("  ")
                    .append(String.format(java.util.Locale.ROOT, "%-10s ", v.adapterClass))
                    .append(v.adapterClass.counts() ? "counts: " : "does not count: ")
                    .append(v.why).append("  ").append(Values.quote(a.description()))
                    .append(' ').append(Values.quote(a.name())).append('\n');
        }
    }
}
