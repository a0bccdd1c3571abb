// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.PrintStream;
import java.util.List;
import java.util.Optional;

/**
 * {@code java -jar kestrun.jar}, or {@code java -p kestrun.jar -m
 * net.orvek.vesk_orla.networkinfo} (the module's main class): prints what
 * Kestrun sees on this machine, through the typed API ({@link Kestrun}):
 * where the library was loaded from, the JVM, and every fact, for one drive.
 *
 * <pre>
 * java -jar kestrun.jar [--json] [--drive D:]
 * java -jar kestrun.jar --fingerprint
 * </pre>
 *
 * <p>{@code --json} prints the same report as one JSON object. The drive is
 * {@code %SystemDrive%} unless {@code --drive} names another.
 * {@code --fingerprint} shows what a {@link MachineFingerprint} takes from
 * this machine, raw values included, and why each adapter counts or not.
 * Exit status: 0 when the library loaded (a fact that fails is reported, not
 * fatal), 1 when it could not be loaded (the report then gives the loader's
 * reasons), 2 for bad usage.
 */
final class Diagnostics {
    private static final String USAGE = "usage: java -jar kestrun.jar [--json] [--drive D:]"
            + " | --fingerprint";
    private static final String[] JVM_PROPERTIES = {"java.vm.name", "java.runtime.version",
        "java.vendor", "java.home", "os.name", "os.arch", "os.version", "sun.jnu.encoding"};

    private Diagnostics() {
    }

    /**
     * Prints the report and exits with its status.
     *
     * @param args {@code --json}, {@code --drive D:}, {@code --fingerprint}, {@code --help}
     */
    public static void main(String[] args) {
        System.exit(run(args, System.out, System.err));
    }

    /** The report for {@code args} on {@code out}; usage errors on {@code err}. */
    static int run(String[] args, PrintStream out, PrintStream err) {
        boolean json = false;
        boolean fingerprint = false;
        String system = System.getenv("SystemDrive");
        String drive = system == null || system.isEmpty() ? "C:" : system;
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--json")) {
                json = true;
            } else if (args[i].equals("--fingerprint") && args.length == 1) {
                fingerprint = true;
            } else if (args[i].equals("--drive") && i + 1 < args.length) {
                drive = args[++i];
            } else if (args[i].equals("--help") || args[i].equals("-h")) {
                out.println(USAGE);
                return 0;
            } else {
                err.println("kestrun: unknown argument " + args[i]);
                err.println(USAGE);
                return 2;
            }
        }
        if (fingerprint) {
            return FingerprintReport.run(out, MachineFingerprint::interfaceAdapters);
        }
        Report report = json ? new Json() : new Text();
        report.begin(NativeIndex.version());
        String origin = null;
        String why = null;
        try {
            origin = Kestrun.origin();
        } catch (KestrunException e) {
            why = e.getMessage();
        }
        report.library(origin, why);
        report.jvm(JVM_PROPERTIES);
        if (origin != null) {
            facts(report, drive);
        }
        out.print(report.end());
        out.flush();
        return origin != null ? 0 : 1;
    }

    private static void facts(Report report, String drive) {
        try {
            report.folder(Kestrun.commonAppDataFolder());
        } catch (KestrunException e) {
            report.failed("commonAppDataFolder", e);
        }
        try {
            report.volume(drive, Kestrun.volume(drive));
        } catch (KestrunException e) {
            report.failed("volume", e);
        }
        try {
            report.disk(drive, Kestrun.disk(drive));
        } catch (KestrunException e) {
            report.failed("disk", e);
        }
        try {
            report.adapters(Kestrun.networkAdapters());
        } catch (KestrunException e) {
            report.failed("networkAdapters", e);
        }
    }

    /** One report, written piece by piece. */
    private abstract static class Report {
        final StringBuilder out = new StringBuilder();

        abstract void begin(String version);

        abstract void library(String origin, String why);

        /** The JVM's own properties of these names. */
        abstract void jvm(String[] keys);

        abstract void folder(Optional<String> folder);

        abstract void volume(String drive, Optional<Volume> volume);

        abstract void disk(String drive, Optional<Disk> disk);

        abstract void adapters(List<NetworkAdapter> adapters);

        abstract void failed(String fact, KestrunException e);

        abstract String end();
    }

    private static final class Text extends Report {
        @Override
        void begin(String version) {
            out.append("Kestrun ").append(version).append('\n');
        }

        @Override
        void library(String origin, String why) {
            if (origin != null) {
                out.append("library: loaded from ").append(origin).append('\n');
            } else {
                out.append("library: NOT LOADED\n").append(why).append('\n');
            }
        }

        @Override
        void jvm(String[] keys) {
            for (int i = 0; i < keys.length; i++) {
                out.append(i == 0 ? "JVM: " : "     ").append(keys[i]).append(' ')
                        .append(System.getProperty(keys[i], "")).append('\n');
            }
        }

        @Override
        void folder(Optional<String> folder) {
            out.append("common application-data folder: ").append(folder.orElse("(none)"))
                    .append('\n');
        }

        @Override
        void volume(String drive, Optional<Volume> volume) {
            out.append("volume ").append(drive).append(' ');
            if (volume.isPresent()) {
                Volume v = volume.get();
                out.append("serial ").append(v.serialNumberText()).append(" (")
                        .append(v.serialNumber()).append("), file system ")
                        .append(Values.quote(v.fileSystem()));
            } else {
                out.append("(no answer)");
            }
            out.append('\n');
        }

        @Override
        void disk(String drive, Optional<Disk> disk) {
            out.append("disk ").append(drive).append(' ')
                    .append(disk.isPresent() ? disk.get().toString() : "(no answer)").append('\n');
        }

        @Override
        void adapters(List<NetworkAdapter> adapters) {
            out.append("network adapters: ").append(adapters.size()).append('\n');
            for (NetworkAdapter a : adapters) {
                out.append("  ").append(a.macAddress()).append("  ").append(a.type()).append(" (")
                        .append(a.typeCode()).append(")  ").append(Values.quote(a.name()))
                        .append("  ").append(Values.quote(a.description())).append('\n');
            }
        }

        @Override
        void failed(String fact, KestrunException e) {
            out.append(fact).append(": FAILED: ").append(e.getMessage()).append('\n');
        }

        @Override
        String end() {
            return out.toString();
        }
    }

    /** One JSON object; text outside ASCII is escaped, so any console carries it. */
    private static final class Json extends Report {
        private Json key(String key) {
            if (out.length() > 1 && out.charAt(out.length() - 1) != '{') {
                out.append(',');
            }
            string(key).out.append(':');
            return this;
        }

        private Json string(String text) {
            out.append(Values.quote(text, true));
            return this;
        }

        @Override
        void begin(String version) {
            out.append('{');
            key("kestrun").string(version);
        }

        @Override
        void library(String origin, String why) {
            key("library").out.append('{');
            key("loaded").out.append(origin != null);
            if (origin != null) {
                key("from").string(origin);
            } else {
                key("error").string(why);
            }
            out.append('}');
        }

        @Override
        void jvm(String[] keys) {
            key("jvm").out.append('{');
            for (String key : keys) {
                key(key).string(System.getProperty(key, ""));
            }
            out.append('}');
        }

        @Override
        void folder(Optional<String> folder) {
            key("commonAppDataFolder");
            if (folder.isPresent()) {
                string(folder.get());
            } else {
                out.append("null");
            }
        }

        @Override
        void volume(String drive, Optional<Volume> volume) {
            key("volume").out.append('{');
            key("drive").string(drive);
            key("found").out.append(volume.isPresent());
            if (volume.isPresent()) {
                key("serialNumber").out.append(volume.get().serialNumber());
                key("serialNumberText").string(volume.get().serialNumberText());
                key("fileSystem").string(volume.get().fileSystem());
            }
            out.append('}');
        }

        @Override
        void disk(String drive, Optional<Disk> disk) {
            key("disk").out.append('{');
            key("drive").string(drive);
            key("found").out.append(disk.isPresent());
            if (disk.isPresent()) {
                Disk d = disk.get();
                key("serial").string(d.serial());
                key("model").string(d.model());
                key("vendor").string(d.vendor());
                key("revision").string(d.revision());
                key("removable").out.append(d.removable());
                key("size").out.append(d.size().isPresent() ? d.size().getAsLong() + "" : "null");
            }
            out.append('}');
        }

        @Override
        void adapters(List<NetworkAdapter> adapters) {
            key("networkAdapters").out.append('[');
            for (int i = 0; i < adapters.size(); i++) {
                NetworkAdapter a = adapters.get(i);
                out.append(i == 0 ? "{" : ",{");
                key("name").string(a.name());
                key("description").string(a.description());
                key("macAddress").string(a.macAddress());
                key("type").string(a.type().name());
                key("typeCode").out.append(a.typeCode());
                out.append('}');
            }
            out.append(']');
        }

        @Override
        void failed(String fact, KestrunException e) {
            key(fact).out.append('{');
            key("error").string(e.getMessage());
            key("windowsErrorCode").out.append(e.windowsErrorCode().isPresent()
                    ? e.windowsErrorCode().getAsInt() + "" : "null");
            out.append('}');
        }

        @Override
        String end() {
            return out.append("}\n").toString();
        }
    }
}
