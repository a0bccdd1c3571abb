// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.util.Properties;

/**
 * Times the first load() of kestrun.jar's own 64-bit Windows DLL as a
 * Windows JVM would run it, here off Windows: os.name and os.arch say
 * Windows x64, so the real DLL is copied, hashed and checked in the cache
 * folder; only the last step, the platform's load, gets the host library
 * (-Dkestrun.library) instead, since a Windows DLL cannot load here. Prints
 * a line in LoadMain's form for scripts/quality/load_time.sh.
 */
public final class RealDllLoadMain {
    private RealDllLoadMain() {
    }

    public static void main(String[] args) {
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        final String host = System.getProperty("kestrun.library");
        long cpu = threads.getCurrentThreadCpuTime();
        long start = System.nanoTime();
        Properties properties = new Properties(System.getProperties());
        properties.setProperty("os.name", "Windows 10");
        properties.setProperty("os.arch", "amd64");
        String name = new NativeLoader(Vandrel.class, properties, System.getenv(),
                new NativeLoader.Linker() {
                    @Override
                    public void load(String absolutePath) {
                        System.load(host);
                    }

                    @Override
                    public boolean bound() {
                        return !Vandrel.readVolumeInfo(null, null);
                    }
                }, null).load();
        long micros = (System.nanoTime() - start) / 1000;
        cpu = (threads.getCurrentThreadCpuTime() - cpu) / 1000;
        System.out.println("loaded " + name + " in " + micros + " us (CPU " + cpu
                + " us), wrote - bytes");
    }
}
