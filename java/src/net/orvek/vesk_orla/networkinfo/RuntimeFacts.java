// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.nio.file.OpenOption;
import java.nio.file.StandardOpenOption;

/**
 * What the Java runtime offers that Java 8 bytecode cannot name: the
 * module this package is in, and the open options that keep others from
 * changing a file while it is open. From Java 9 on, a build of this class
 * under META-INF/versions/9 replaces it with direct calls, which a native
 * image resolves when it is built.
 */
final class RuntimeFacts {
    /** This JVM runs on Windows (not what the os.name property claims). */
    static final boolean WINDOWS = File.separatorChar == '\\';

    /**
     * Read, with writing, renaming and deleting denied to everyone else
     * while the file stays open; read alone where the runtime lacks them.
     */
    static final OpenOption[] HELD = held();

    private RuntimeFacts() {
    }

    /** The module this package is in; null on the class path and on Java 8. */
    static String moduleName() {
        try {
            // A jar read without its Java 9 classes may still be an automatic module.
            Object module = Class.class.getMethod("getModule").invoke(RuntimeFacts.class);
            return (String) module.getClass().getMethod("getName").invoke(module);
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }

    private static OpenOption[] held() {
        OpenOption write = null;
        OpenOption delete = null;
        try {
            for (Object option : Class.forName("com.sun.nio.file.ExtendedOpenOption")
                    .getEnumConstants()) {
                String name = ((Enum<?>) option).name();
                if (name.equals("NOSHARE_WRITE")) {
                    write = (OpenOption) option;
                } else if (name.equals("NOSHARE_DELETE")) {
                    delete = (OpenOption) option;
                }
            }
        } catch (ClassNotFoundException | LinkageError | RuntimeException e) {
            // Not this runtime's: the folder checks still stand.
        }
        return write != null && delete != null
                ? new OpenOption[] {StandardOpenOption.READ, write, delete}
                : new OpenOption[] {StandardOpenOption.READ};
    }
}
