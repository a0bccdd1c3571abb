// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.nio.file.OpenOption;
import java.nio.file.StandardOpenOption;

/**
 * What Java 8 bytecode cannot name: the module, and the options that keep others from changing an
 * open file. The build under META-INF/versions/9 calls them directly, for native images.
 */
final class RuntimeFacts {
    /** Read, with writing, renaming and deleting denied to others; read alone where absent. */
    static final OpenOption[] HELD = held();

    private RuntimeFacts() {
    }

    /** Java 8 has no modules. */
    static String moduleName() {
        return null;
    }

    private static OpenOption[] held() {
        try {
            Class<?> options = Class.forName("com.sun.nio.file.ExtendedOpenOption");
            return new OpenOption[] {StandardOpenOption.READ,
                (OpenOption) options.getField("NOSHARE_WRITE").get(null),
                (OpenOption) options.getField("NOSHARE_DELETE").get(null)};
        } catch (ReflectiveOperationException | LinkageError | RuntimeException e) {
            return new OpenOption[] {StandardOpenOption.READ};
        }
    }
}
