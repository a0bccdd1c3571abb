// SPDX-License-Identifier: Apache-2.0
package kestrun.osgi.consumer;

import net.orvek.vesk_orla.networkinfo.Kestrun;
import net.orvek.vesk_orla.networkinfo.KestrunException;
import org.osgi.framework.BundleActivator;
import org.osgi.framework.BundleContext;

/** Calls the API when started, and tells the host which Kestrun classes answered. */
public final class Activator implements BundleActivator {
    @Override
    public void start(BundleContext context) {
        String result;
        try {
            result = "volume " + Kestrun.volume("C:");
        } catch (KestrunException e) {
            result = "KestrunException: " + e.getMessage();
        }
        System.setProperty("kestrun.osgi.call",
                System.identityHashCode(Kestrun.class.getClassLoader()) + " " + result);
    }

    @Override
    public void stop(BundleContext context) {
    }
}
