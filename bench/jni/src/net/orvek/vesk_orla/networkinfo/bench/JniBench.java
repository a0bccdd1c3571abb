// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.bench;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Optional;
import java.util.OptionalLong;
import net.orvek.vesk_orla.networkinfo.Disk;
import net.orvek.vesk_orla.networkinfo.Kestrun;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint;
import net.orvek.vesk_orla.networkinfo.MachineFingerprint.Component;
import net.orvek.vesk_orla.networkinfo.NetworkAdapter;
import net.orvek.vesk_orla.networkinfo.Vandrel;
import net.orvek.vesk_orla.networkinfo.Volume;
import net.orvek.vesk_orla.networkinfo.testing.StandIn;

/**
 * Cost per call of the drive and volume methods in a real JVM, next to the
 * reference natives that split it into JNI work, stand-in and module; and
 * the cost of {@code MachineFingerprint.take} next to the three native calls
 * it makes (raw, and through the typed API).
 *
 * <p>Run like a harness of the JMH kind: each benchmark runs in several
 * forks (fresh JVMs, so one benchmark's profile never shapes another's
 * code), each fork does warm-up iterations and then measured ones, and the
 * score is the mean over the forks' means with a 99.9% confidence interval
 * across forks. Forks are taken round by round over all benchmarks, so a
 * change in machine load while the run lasts touches every benchmark alike.
 * Each score comes twice: in wall-clock time, and in the calling thread's CPU
 * time, which leaves out the waits for a core on a shared machine.
 *
 * <p>Every call is checked to succeed. The stand-ins record every call, so
 * each batch of calls starts from a freshly scripted stand-in; the
 * re-scripting is not timed.
 *
 * <p>Options: --forks N, --warmup N, --iterations N, --time MS (per
 * iteration), --batch N (calls between re-scriptings), --only a,b,...
 * Properties: kestrun.library (host library), kestrun.benchLibrary (this
 * benchmark's natives).
 */
public final class JniBench {
    private static final String[] BENCHMARKS = {
        "call.empty",
        "drive.method", "drive.baseline", "drive.module", "drive.platform", "drive.combined",
        "volume.method", "volume.baseline", "volume.module", "volume.platform",
        "volume.combined",
        "fingerprint.natives", "fingerprint.typed", "fingerprint.take", "fingerprint.of",
    };

    private static final String LETTER = "C:";
    private static final String DEVICE = "\\\\.\\C:";
    private static final byte[] DESCRIPTOR = StandIn.descriptor(false, "Kingston",
            "Samsung SSD 870 EVO   ", "SVT02B6Q", "4SWEXNR02143");
    private static final long SIZE = 8001563222016L;
    private static final byte[] GEOMETRY = StandIn.geometry(12, SIZE);
    private static final int SERIAL = 0x1234ABCD;
    // A laptop's adapters: wired, wireless, and a virtual switch that does not count.
    private static final String[] ADAPTER_NAMES = {"{4D36E972-E325-11CE-BFC1-08002BE10318}",
        "{B1}", "{C2}"};
    private static final String[] ADAPTER_DESCRIPTIONS = {"Intel(R) Ethernet Connection I219-V",
        "Intel(R) Wi-Fi 6 AX201 160MHz", "Hyper-V Virtual Ethernet Adapter"};
    private static final byte[][] ADAPTER_ADDRESSES = {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
        {(byte) 0xF0, (byte) 0xDE, (byte) 0xF1, 0x0A, (byte) 0xBC, (byte) 0xFF},
        {0x00, 0x15, 0x5D, 0x01, 0x02, 0x03}};
    private static final int[] ADAPTER_TYPES = {6, 71, 6};
    private static final byte[] KEY = "benchmark application key".getBytes(StandardCharsets.UTF_8);
    private static final String[] MACS = new String[16];
    private static final String[] NAMES = new String[16];
    private static final String[] DESCRIPTIONS = new String[16];
    private static final int[] TYPES = new int[16];

    private static final Vandrel.HDDInfo HDD = new Vandrel.HDDInfo();
    private static final Vandrel.VolInfo VOL = new Vandrel.VolInfo();
    private static final ThreadMXBean THREAD = ManagementFactory.getThreadMXBean();

    private static int forks = 5;
    private static int warmups = 5;
    private static int iterations = 10;
    private static long iterationMillis = 200;
    private static int batch = 2000;
    private static long failures;

    private JniBench() {
    }

    private interface Op {
        boolean call();
    }

    private static Op op(String name) {
        switch (name) {
            case "call.empty":
                return () -> BenchNatives.empty(LETTER, true, HDD);
            case "drive.method":
                return () -> Vandrel.readLetterHddInfoAndGeometryWithZeroRights(LETTER, true, HDD);
            case "drive.baseline":
                return () -> BenchNatives.driveBaseline(LETTER, true, HDD);
            case "drive.combined":
                return () -> BenchNatives.driveCombined(LETTER, true, HDD);
            case "drive.module":
                return () -> BenchNatives.driveModule(true);
            case "drive.platform":
                return () -> BenchNatives.drivePlatform(true);
            case "volume.method":
                return () -> Vandrel.readVolumeInfo(LETTER, VOL);
            case "volume.baseline":
                return () -> BenchNatives.volumeBaseline(LETTER, VOL);
            case "volume.combined":
                return () -> BenchNatives.volumeCombined(LETTER, VOL);
            case "volume.module":
                return BenchNatives::volumeModule;
            case "volume.platform":
                return BenchNatives::volumePlatform;
            case "fingerprint.natives":
                // The three native calls MachineFingerprint.take makes, as Kestrun makes them.
                return () -> Vandrel.readLetterHddInfoAndGeometryWithZeroRights(LETTER, true, HDD)
                        & Vandrel.readVolumeInfo(LETTER, VOL)
                        & Vandrel.getLocalEthernetProperties(MACS, NAMES, DESCRIPTIONS, TYPES) == 3;
            case "fingerprint.typed":
                return () -> Kestrun.disk(LETTER).isPresent() & Kestrun.volume(LETTER).isPresent()
                        & Kestrun.networkAdapters().size() == 3;
            case "fingerprint.of": {
                // The Java side alone: take's work on facts already read.
                Optional<Disk> disk = Optional.of(Disk.of("S4EWNX0R1234", "Samsung SSD 870 EVO",
                        "Kingston", "SVT02B6Q", false, OptionalLong.of(SIZE)));
                Optional<Volume> volume = Optional.of(Volume.of(SERIAL, "NTFS"));
                List<NetworkAdapter> adapters = new ArrayList<>();
                for (int i = 0; i < ADAPTER_NAMES.length; i++) {
                    byte[] b = ADAPTER_ADDRESSES[i];
                    adapters.add(NetworkAdapter.of(ADAPTER_NAMES[i], ADAPTER_DESCRIPTIONS[i],
                            String.format("%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3],
                                    b[4], b[5]), ADAPTER_TYPES[i]));
                }
                return () -> MachineFingerprint.of(disk, volume, adapters, KEY)
                        .has(Component.NETWORK);
            }
            case "fingerprint.take":
                return () -> {
                    MachineFingerprint f = MachineFingerprint.take(KEY);
                    return f.has(Component.DISK) & f.has(Component.VOLUME)
                            & f.has(Component.NETWORK);
                };
            default:
                throw new IllegalArgumentException("no benchmark " + name);
        }
    }

    /** Both stand-ins (the host library's and ours) scripted afresh, recordings dropped. */
    private static void rescript() {
        StandIn.reset();
        StandIn.addDevice(DEVICE, 0);
        StandIn.setReply(DEVICE, StandIn.IOCTL_STORAGE_QUERY_PROPERTY, DESCRIPTOR);
        StandIn.setReply(DEVICE, StandIn.IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, GEOMETRY);
        StandIn.setVolume("C:\\", SERIAL, "NTFS", 0);
        StandIn.setAdapters(ADAPTER_NAMES, ADAPTER_DESCRIPTIONS, ADAPTER_ADDRESSES, ADAPTER_TYPES,
                0);
        BenchNatives.script(DESCRIPTOR, GEOMETRY, SERIAL, "NTFS");
    }

    /** Fails the fork unless the method and its baseline fill the same values. */
    private static void checkAnswers(String name, Op op) {
        HDD.serial = null;
        VOL.filesystemName = null;
        if (!op.call()) {
            throw new IllegalStateException(name + " failed");
        }
        boolean ok = true;
        if (name.equals("drive.method") || name.equals("drive.baseline")
                || name.equals("drive.combined")) {
            ok = "S4EWNX0R1234".equals(HDD.serial) && "Samsung SSD 870 EVO".equals(HDD.model)
                    && "Kingston".equals(HDD.vendor) && "SVT02B6Q".equals(HDD.revision)
                    && !HDD.removable && HDD.geometryAvailable && HDD.size == SIZE;
        } else if (name.equals("volume.method") || name.equals("volume.baseline")
                || name.equals("volume.combined")) {
            ok = VOL.serialNumberHi == 0x1234 && VOL.serialNumberLo == 0xABCD
                    && "NTFS".equals(VOL.filesystemName);
        }
        if (!ok) {
            throw new IllegalStateException(name + " filled unexpected values");
        }
    }

    /**
     * One iteration: batches of calls until the time is up. Returns ns per
     * call of wall-clock time and of this thread's CPU time; the second leaves
     * out the time the thread waited for a core, which on a busy machine is
     * most of the noise.
     */
    private static double[] iteration(Op op) {
        final long target = iterationMillis * 1_000_000L;
        long elapsed = 0;
        long cpu = 0;
        long calls = 0;
        while (elapsed < target) {
            rescript();
            long cpuStart = THREAD.getCurrentThreadCpuTime();
            long start = System.nanoTime();
            for (int i = 0; i < batch; i++) {
                if (!op.call()) {
                    failures++;
                }
            }
            elapsed += System.nanoTime() - start;
            cpu += THREAD.getCurrentThreadCpuTime() - cpuStart;
            calls += batch;
        }
        return new double[] {(double) elapsed / calls, (double) cpu / calls};
    }

    private static void child(String name) {
        Vandrel.load(System.getProperty("kestrun.library"));
        System.load(System.getProperty("kestrun.benchLibrary"));
        Op op = op(name);
        rescript();
        checkAnswers(name, op);
        for (int i = 0; i < warmups; i++) {
            double[] ns = iteration(op);
            System.out.printf(Locale.ROOT, "warmup %d: %.2f %.2f%n", i, ns[0], ns[1]);
        }
        for (int i = 0; i < iterations; i++) {
            double[] ns = iteration(op);
            System.out.printf(Locale.ROOT, "iteration %d: %.3f %.3f%n", i, ns[0], ns[1]);
        }
        if (failures != 0) {
            System.out.println("failed calls: " + failures);
            System.exit(2);
        }
    }

    /** Runs one fork; the mean ns per call of its measured iterations, wall and CPU. */
    private static double[] fork(String name) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator
                + "java");
        command.addAll(ManagementFactory.getRuntimeMXBean().getInputArguments());
        command.add("-cp");
        command.add(System.getProperty("java.class.path"));
        command.add(JniBench.class.getName());
        command.addAll(Arrays.asList("--child", name, "--warmup", "" + warmups, "--iterations",
                "" + iterations, "--time", "" + iterationMillis, "--batch", "" + batch));
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        List<double[]> measured = new ArrayList<>();
        StringBuilder output = new StringBuilder();
        try (BufferedReader in = new BufferedReader(
                new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = in.readLine()) != null;) {
                output.append(line).append('\n');
                if (line.startsWith("iteration ")) {
                    String[] ns = line.substring(line.indexOf(':') + 1).trim().split(" ");
                    measured.add(new double[] {Double.parseDouble(ns[0]),
                        Double.parseDouble(ns[1])});
                }
            }
        }
        int status = process.waitFor();
        if (status != 0 || measured.size() != iterations) {
            throw new IllegalStateException("fork of " + name + " failed (status " + status
                    + "):\n" + output);
        }
        double[] sum = new double[2];
        for (double[] ns : measured) {
            sum[0] += ns[0];
            sum[1] += ns[1];
        }
        return new double[] {sum[0] / measured.size(), sum[1] / measured.size()};
    }

    // Two-sided 99.9% quantiles of Student's t for 1 to 30 degrees of freedom.
    private static final double[] T_999 = {
        636.619, 31.599, 12.924, 8.610, 6.869, 5.959, 5.408, 5.041, 4.781, 4.587,
        4.437, 4.318, 4.221, 4.140, 4.073, 4.015, 3.965, 3.922, 3.883, 3.850,
        3.819, 3.792, 3.768, 3.745, 3.725, 3.707, 3.690, 3.674, 3.659, 3.646,
    };

    private static double mean(double[] values) {
        double sum = 0;
        for (double v : values) {
            sum += v;
        }
        return sum / values.length;
    }

    /** Half-width of the 99.9% confidence interval of the mean; NaN for one value. */
    private static double error(double[] values) {
        int n = values.length;
        if (n < 2) {
            return Double.NaN;
        }
        double m = mean(values);
        double squares = 0;
        for (double v : values) {
            squares += (v - m) * (v - m);
        }
        double sd = Math.sqrt(squares / (n - 1));
        double t = n - 1 <= T_999.length ? T_999[n - 2] : 3.291;
        return t * sd / Math.sqrt(n);
    }

    private static void parent(List<String> selected) throws Exception {
        // Per clock (wall, CPU), per benchmark, each fork's mean.
        List<Map<String, double[]>> forkMeans = new ArrayList<>();
        for (int clock = 0; clock < 2; clock++) {
            Map<String, double[]> means = new LinkedHashMap<>();
            for (String name : selected) {
                means.put(name, new double[forks]);
            }
            forkMeans.add(means);
        }
        for (int f = 0; f < forks; f++) {
            for (String name : selected) {
                double[] m = fork(name);
                forkMeans.get(0).get(name)[f] = m[0];
                forkMeans.get(1).get(name)[f] = m[1];
                System.err.printf(Locale.ROOT, "# fork %d/%d %-16s %10.1f wall %10.1f cpu ns/op%n",
                        f + 1, forks, name, m[0], m[1]);
            }
        }

        System.out.printf(Locale.ROOT, "# %s %s, %d forks x (%d warm-up + %d measured) x %d ms,"
                + " batches of %d%n", System.getProperty("java.vm.name"),
                System.getProperty("java.vm.version"), forks, warmups, iterations,
                iterationMillis, batch);
        String[] clocks = {"wall-clock time", "thread CPU time"};
        for (int clock = 0; clock < 2; clock++) {
            System.out.printf(Locale.ROOT, "%n## %s (score: mean of the fork means; error:"
                    + " 99.9%% confidence half-width across forks)%n", clocks[clock]);
            System.out.printf(Locale.ROOT, "%-20s %5s %10s %10s %10s %10s  %s%n", "Benchmark",
                    "Forks", "Score", "Error", "Min fork", "Max fork", "Units");
            Map<String, double[]> score = new LinkedHashMap<>();
            for (Map.Entry<String, double[]> e : forkMeans.get(clock).entrySet()) {
                double[] v = e.getValue();
                double[] sorted = v.clone();
                Arrays.sort(sorted);
                score.put(e.getKey(), new double[] {mean(v), error(v)});
                System.out.printf(Locale.ROOT, "%-20s %5d %10.1f %10.1f %10.1f %10.1f  ns/op%n",
                        e.getKey(), v.length, mean(v), error(v), sorted[0],
                        sorted[v.length - 1]);
            }
            for (String kind : new String[] {"drive", "volume"}) {
                overhead(kind, score);
            }
            double[] take = score.get("fingerprint.take");
            for (String base : new String[] {"fingerprint.natives", "fingerprint.typed"}) {
                double[] calls = score.get(base);
                if (take != null && calls != null) {
                    System.out.printf(Locale.ROOT, "%nfingerprint: take / %s = %.1f / %.1f ="
                            + " %.2f +- %.2f (goal <= 2)%n", base, take[0], calls[0],
                            take[0] / calls[0], Math.sqrt(sq(take[1] / calls[0])
                                    + sq(take[0] * calls[1] / (calls[0] * calls[0]))));
                }
            }
        }
    }

    /**
     * Library overhead of one method: what it costs beyond the JNI work of
     * the baseline and beyond the stand-in, relative to the baseline.
     */
    private static void overhead(String kind, Map<String, double[]> score) {
        double[] method = score.get(kind + ".method");
        double[] baseline = score.get(kind + ".baseline");
        double[] module = score.get(kind + ".module");
        double[] platform = score.get(kind + ".platform");
        double[] empty = score.get("call.empty");
        if (method == null || baseline == null || module == null || platform == null
                || empty == null) {
            return;
        }
        double standIn = platform[0] - empty[0];
        double moduleCall = module[0] - empty[0];
        double library = method[0] - baseline[0] - standIn;
        double bridge = method[0] - baseline[0] - moduleCall;
        double libraryError = Math.sqrt(sq(method[1]) + sq(baseline[1]) + sq(platform[1])
                + sq(empty[1]));
        double bridgeError = Math.sqrt(sq(method[1]) + sq(baseline[1]) + sq(module[1])
                + sq(empty[1]));
        System.out.printf(Locale.ROOT, "%n%s: stand-in %.1f ns, module with stand-in %.1f ns,"
                + " module's own work %.1f ns (empty native %.1f ns subtracted)%n", kind, standIn,
                moduleCall, moduleCall - standIn, empty[0]);
        System.out.printf(Locale.ROOT, "%s: library overhead (method - baseline - stand-in)"
                + " / baseline = %.1f / %.1f = %.3f +- %.3f  (method without stand-in = %.2fx"
                + " baseline; goal <= 1.25x)%n", kind, library, baseline[0],
                library / baseline[0], libraryError / baseline[0],
                (method[0] - standIn) / baseline[0]);
        System.out.printf(Locale.ROOT, "%s: bridge overhead (method - baseline - module call)"
                + " / baseline = %.1f / %.1f = %.3f +- %.3f%n", kind, bridge, baseline[0],
                bridge / baseline[0], bridgeError / baseline[0]);
        double[] combined = score.get(kind + ".combined");
        if (combined != null) {
            System.out.printf(Locale.ROOT, "%s: module and baseline in one native %.1f ns"
                    + " (%.1f ns more than apart); method / combined = %.3f +- %.3f%n", kind,
                    combined[0], combined[0] + empty[0] - baseline[0] - module[0],
                    method[0] / combined[0], Math.sqrt(sq(method[1] / combined[0])
                            + sq(method[0] * combined[1] / (combined[0] * combined[0]))));
        }
    }

    private static double sq(double x) {
        return Double.isNaN(x) ? 0 : x * x;
    }

    public static void main(String[] args) throws Exception {
        String child = null;
        List<String> selected = new ArrayList<>(Arrays.asList(BENCHMARKS));
        for (int i = 0; i < args.length; i++) {
            String value = i + 1 < args.length ? args[i + 1] : "";
            switch (args[i]) {
                case "--child": child = value; i++; break;
                case "--forks": forks = Integer.parseInt(value); i++; break;
                case "--warmup": warmups = Integer.parseInt(value); i++; break;
                case "--iterations": iterations = Integer.parseInt(value); i++; break;
                case "--time": iterationMillis = Long.parseLong(value); i++; break;
                case "--batch": batch = Integer.parseInt(value); i++; break;
                case "--only": selected = Arrays.asList(value.split(",")); i++; break;
                default: throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
        if (child != null) {
            child(child);
        } else {
            parent(selected);
        }
    }
}
