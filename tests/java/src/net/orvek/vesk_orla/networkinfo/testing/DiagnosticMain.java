// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.testing;

import net.orvek.vesk_orla.networkinfo.Vandrel;

/**
 * Runs in a JVM of its own so that its standard error holds nothing but the
 * library's diagnostic lines: three drives that fail in three ways.
 */
public final class DiagnosticMain {
    private DiagnosticMain() {
    }

    public static void main(String[] args) {
        Vandrel.load(System.getProperty("kestrun.library"));
        StandIn.reset();
        StandIn.addDevice("\\\\.\\X:", 5);
        StandIn.addDevice("\\\\.\\R:", 0);
        for (String letter : new String[] {"Q:", "X:", "R:"}) {
            boolean ok = Vandrel.readLetterHddInfoAndGeometryWithZeroRights(letter, true,
                    new Vandrel.HDDInfo());
            System.out.println(letter + " " + ok);
        }
        System.out.println("handles " + StandIn.openHandles());
    }
}
