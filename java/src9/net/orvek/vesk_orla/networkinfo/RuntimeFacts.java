// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.nio.file.OpenOption;
import java.nio.file.StandardOpenOption;

/**
 * The Java 9 build. The module requires jdk.unsupported, so the options are there on the module
 * path and in a jlink image; a class-path jar in an image without it gets reading alone.
 */
@SuppressWarnings("sunapi") // ExtendedOpenOption lives in jdk.unsupported, as designed
final class RuntimeFacts {
    static final OpenOption[] HELD = held();

    private RuntimeFacts() {
    }

    static String moduleName() {
        return RuntimeFacts.class.getModule().getName();
    }

    private static OpenOption[] held() {
        try {
            // Named in full: an import would draw a warning no annotation silences.
            return new OpenOption[] {StandardOpenOption.READ,
                com.sun.nio.file.ExtendedOpenOption.NOSHARE_WRITE,
                com.sun.nio.file.ExtendedOpenOption.NOSHARE_DELETE};
        } catch (LinkageError e) {
            return new OpenOption[] {StandardOpenOption.READ};
        }
    }
}
