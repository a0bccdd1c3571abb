// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.testing;

import java.lang.reflect.Field;
import java.util.Arrays;

/**
 * Prints the options the loader opens a library with to hold it against
 * change, as the runtime it runs in gives them (the module's package must be
 * opened to the class path).
 */
public final class HeldOptionsMain {
    private HeldOptionsMain() {
    }

    public static void main(String[] args) throws Exception {
        Field held = Class.forName("net.orvek.vesk_orla.networkinfo.RuntimeFacts")
                .getDeclaredField("HELD");
        held.setAccessible(true);
        System.out.println(Arrays.toString((Object[]) held.get(null)));
    }
}
