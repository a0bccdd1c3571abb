// SPDX-License-Identifier: Apache-2.0
import java.io.File;
import java.io.FileInputStream;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.osgi.framework.Bundle;
import org.osgi.framework.BundleContext;
import org.osgi.framework.FrameworkEvent;
import org.osgi.framework.launch.Framework;
import org.osgi.framework.wiring.FrameworkWiring;

/**
 * Runs kestrun.jar as an OSGi bundle in Felix as a host application would:
 * install and start it, let a second bundle call the API, then update the
 * bundle, refresh the wiring (the consumer starts again and calls again) and
 * stop it. Any framework error, any bundle not active when it should be, or
 * a call that fails other than the documented way fails the run.
 *
 * usage: FelixHost KESTRUN_JAR CONSUMER_JAR CACHE_DIR
 */
public final class FelixHost {
    private static final List<String> PROBLEMS = Collections.synchronizedList(new ArrayList<String>());

    public static void main(String[] args) {
        try {
            run(args);
        } catch (Exception e) {
            // The framework's own threads would keep the JVM alive.
            e.printStackTrace();
            PROBLEMS.add("the host failed: " + e);
        }
        for (String problem : PROBLEMS) {
            System.out.println("osgi: " + problem);
        }
        System.out.println(PROBLEMS.isEmpty() ? "osgi: all checks passed" : "osgi: FAILED");
        System.exit(PROBLEMS.isEmpty() ? 0 : 1);
    }

    private static void run(String[] args) throws Exception {
        File kestrunJar = new File(args[0]);
        File consumerJar = new File(args[1]);
        Map<String, String> config = new HashMap<>();
        config.put("org.osgi.framework.storage", args[2]);
        config.put("org.osgi.framework.storage.clean", "onFirstInit");
        // This Felix predates the module system; its URL handlers reach into java.net.
        config.put("felix.service.urlhandlers", "false");
        Framework felix = new org.apache.felix.framework.FrameworkFactory().newFramework(config);
        felix.init();
        BundleContext context = felix.getBundleContext();
        context.addFrameworkListener(event -> {
            if (event.getType() == FrameworkEvent.ERROR || event.getType() == FrameworkEvent.WARNING) {
                PROBLEMS.add("framework event " + event.getType() + " from "
                        + event.getBundle().getSymbolicName() + ": " + event.getThrowable());
            }
        });
        felix.start();

        Bundle kestrun = context.installBundle(kestrunJar.toURI().toString());
        kestrun.start();
        expectActive(kestrun, "after install");
        System.out.println("installed " + kestrun.getSymbolicName() + " " + kestrun.getVersion());
        Bundle consumer = context.installBundle(consumerJar.toURI().toString());
        consumer.start();
        expectActive(consumer, "after install");
        String first = call("first call");

        try (InputStream in = new FileInputStream(kestrunJar)) {
            kestrun.update(in);
        }
        CountDownLatch refreshed = new CountDownLatch(1);
        felix.adapt(FrameworkWiring.class).refreshBundles(Collections.singleton(kestrun),
                event -> refreshed.countDown());
        if (!refreshed.await(60, TimeUnit.SECONDS)) {
            PROBLEMS.add("the refresh did not end within 60 s");
        }
        expectActive(kestrun, "after update and refresh");
        expectActive(consumer, "after update and refresh");
        String second = call("call after refresh");
        if (second.startsWith(first.substring(0, first.indexOf(' ') + 1))) {
            PROBLEMS.add("after the refresh the consumer still sees the old Kestrun classes");
        }

        kestrun.stop();
        if (kestrun.getState() != Bundle.RESOLVED) {
            PROBLEMS.add("stopped bundle is in state " + kestrun.getState());
        }
        felix.stop();
        felix.waitForStop(60_000);
    }

    private static void expectActive(Bundle bundle, String when) {
        if (bundle.getState() != Bundle.ACTIVE) {
            PROBLEMS.add(bundle.getSymbolicName() + " is not active " + when
                    + " (state " + bundle.getState() + ")");
        }
    }

    /** What the consumer's activator saw: "LOADER_ID result", set as a system property. */
    private static String call(String what) {
        String seen = System.clearProperty("kestrun.osgi.call");
        System.out.println(what + ": " + seen);
        if (seen == null) {
            PROBLEMS.add(what + ": the consumer made no call");
            return "? ";
        }
        String result = seen.substring(seen.indexOf(' ') + 1);
        boolean documented = result.startsWith("volume ")
                || result.startsWith("KestrunException: ") && result.contains("Kestrun runs on Windows only");
        if (!documented) {
            PROBLEMS.add(what + ": neither a volume nor the documented failure off Windows");
        }
        return seen;
    }
}
