// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.nio.file.OpenOption;
import java.nio.file.StandardOpenOption;

/**
 * The Java 9 build of the class of the same name in the Java 8 sources: the
 * same answers through direct calls, which a native image resolves when it
 * is built. The module requires jdk.unsupported, so the options are all
 * there on the module path and in a jlink image; a class-path jar in an image
 * without it falls back to reading alone, which the loader refuses on Windows.
 */
@SuppressWarnings("sunapi") // ExtendedOpenOption lives in jdk.unsupported, as designed
final class RuntimeFacts {
    static final boolean WINDOWS = File.separatorChar == '\\';

    static final OpenOption[] HELD = held();

    private RuntimeFacts() {
    }

    /** The module this package is in; null on the class path. */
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
