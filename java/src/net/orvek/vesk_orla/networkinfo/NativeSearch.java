// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.file.Path;

/**
 * The whole search of {@link NativeLoader}, in its order, noting each place
 * tried and why it failed. A warm start never needs it; it runs when that
 * did not load the library, and writes the copy into the cache when one is
 * missing.
 */
final class NativeSearch {
    private final NativeLoader loader;

    NativeSearch(NativeLoader loader) {
        this.loader = loader;
    }

    String run(String osName, String osArch, String platform) {
        StringBuilder tried = new StringBuilder();

        String[] index = NativeIndex.entries();
        int at = index.length;
        for (int i = 0; i < index.length; i += 3) {
            if (index[i].equals(platform)) {
                at = i;
            }
        }
        String embeddedFile = at < index.length ? index[at + 2] : null;

        String explicit = loader.properties.getProperty(NativeLoader.LIBRARY_PATH_PROPERTY, "");
        if (!explicit.isEmpty()) {
            String known = Vandrel.libraryFor(osArch);
            String fallbackName = embeddedFile != null ? embeddedFile
                    : known != null ? System.mapLibraryName(known) : null;
            try {
                return loadExplicit(osName, explicit, fallbackName);
            } catch (IOException | LinkageError | RuntimeException e) {
                line(tried, NativeLoader.LIBRARY_PATH_PROPERTY + "=" + explicit, e);
                throw failure(osName, osArch, tried.append("  (nothing else is tried while "
                        + NativeLoader.LIBRARY_PATH_PROPERTY + " is set)\n"));
            }
        }
        line(tried, NativeLoader.LIBRARY_PATH_PROPERTY, "not set");

        String resource = "natives/" + platform + "/" + (embeddedFile == null ? "" : embeddedFile);
        if (embeddedFile == null) {
            line(tried, "resource " + resource, "this jar carries no library for " + platform
                    + " (it carries " + carried(index) + ")");
        } else {
            File folder = null;
            try {
                String sha256 = index[at + 1];
                folder = loader.cacheFolder(osName, NativeIndex.version(), sha256);
                return loadEmbedded(resource, folder, embeddedFile, sha256);
            } catch (IOException | LinkageError | RuntimeException e) {
                line(tried, "resource " + resource + " through the cache folder "
                        + (folder == null ? "(none)" : folder.toString()), e);
            }
        }

        String name = Vandrel.libraryFor(osArch);
        String path = loader.properties.getProperty("java.library.path", "");
        if (name == null) {
            line(tried, "java.library.path=" + path, "Kestrun has no library for os.arch "
                    + osArch);
        } else {
            String found = fromLibraryPath(path, embeddedFile != null ? embeddedFile
                    : System.mapLibraryName(name), embeddedFile != null ? index[at + 1] : null,
                    tried);
            if (found != null) {
                return found;
            }
        }
        throw failure(osName, osArch, tried);
    }

    /**
     * The library-path step. Only absolute entries count: "." or a relative
     * entry would make the current folder, which anyone may have chosen, a
     * source of code. When the jar carries the platform's library, a file
     * there loads only with the jar's SHA-256; anything else is a line.
     */
    private String fromLibraryPath(String path, String fileName, String sha256,
            StringBuilder tried) {
        String where = "java.library.path=" + path;
        boolean any = false;
        for (String entry : path.split(File.pathSeparator, -1)) {
            if (entry.isEmpty() || !new File(entry).isAbsolute()) {
                continue;
            }
            File file = new File(entry, fileName);
            if (!file.isFile()) {
                continue;
            }
            any = true;
            try {
                String actual = loader.link(file.getAbsoluteFile(), sha256);
                if (sha256 == null || sha256.equals(actual)) {
                    loader.origin = file.getAbsolutePath();
                    return NativeLoader.baseName(fileName);
                }
                line(tried, where, file.getAbsolutePath() + " has SHA-256 " + actual
                        + ", not that of the jar's copy, " + sha256);
            } catch (IOException | LinkageError | RuntimeException e) {
                line(tried, where + ": " + file.getAbsolutePath(), e);
            }
        }
        if (!any) {
            line(tried, where, "no " + fileName + " in its absolute folders ('.' and relative"
                    + " folders are not searched)");
        }
        return null;
    }

    private String loadExplicit(String osName, String value, String fileName)
            throws IOException {
        File file = new File(value);
        if (file.isDirectory()) {
            if (fileName == null) {
                throw new IOException("a folder, and Kestrun has no library name for this os.arch");
            }
            file = new File(file, fileName);
        }
        if (!file.isFile()) {
            throw new IOException("no file " + file.getAbsolutePath());
        }
        final File source = file.getAbsoluteFile();
        try {
            loader.link(source, null);
            loader.origin = source.getPath();
        } catch (UnsatisfiedLinkError e) {
            if (!NativeLoader.heldElsewhere(e)) {
                throw e;
            }
            // Bound to another class loader: this one gets a copy of its own
            // in the cache folder, checked against the file's own SHA-256.
            String sha256 = Sha256.ofFile(source);
            File folder = loader.cacheFolder(osName, NativeIndex.version(), sha256);
            Path copy = provide(folder, source.getName(), sha256, new NativeCache.Source() {
                @Override
                public InputStream open() throws IOException {
                    return new FileInputStream(source);
                }
            });
            loader.origin = copy.toAbsolutePath().toString() + " (a copy of " + source + ")";
        }
        return NativeLoader.baseName(file.getName());
    }

    private Path provide(File folder, String fileName, String sha256,
            NativeCache.Source source) throws IOException {
        File root = loader.checkedRoot;
        return NativeCache.provide(loader, root == null ? null : new PrivateFolder(loader.access),
                root == null ? null : root.toPath(), folder.toPath(), fileName, sha256, source);
    }

    private String loadEmbedded(final String resource, File folder, String fileName,
            String sha256) throws IOException {
        if (sha256.length() != 64 || !NativeLoader.only(sha256, "0123456789abcdef")
                || !NativeLoader.only(fileName, NativeLoader.SAFE + "._-")
                || fileName.startsWith(".")) {
            throw new IOException("the jar's index entry is malformed");
        }
        // The file comes back with its SHA-256 checked just now, after any
        // writing: the cache folder is a user's folder, anything may write there.
        NativeCache.Source source = new NativeCache.Source() {
            @Override
            public InputStream open() throws IOException {
                // Looked up only when a copy has to be written.
                URL url = loader.resources.getResource(resource);
                if (url == null) {
                    throw new IOException("listed in the jar's index but missing from the jar");
                }
                return url.openStream();
            }
        };
        Path file = provide(folder, fileName, sha256, source);
        loader.origin = file.toAbsolutePath().toString();
        return NativeLoader.baseName(fileName);
    }

    private static String carried(String[] index) {
        StringBuilder platforms = new StringBuilder();
        for (int i = 0; i < index.length; i += 3) {
            platforms.append(platforms.length() == 0 ? "" : ", ").append(index[i]);
        }
        return platforms.length() == 0 ? "none" : platforms.toString();
    }

    private static void line(StringBuilder tried, String where, Throwable why) {
        String message = why.getMessage();
        line(tried, where, why instanceof IOException && message != null ? message
                : why.getClass().getSimpleName() + (message == null ? "" : ": " + message));
    }

    private static void line(StringBuilder tried, String where, String why) {
        tried.append("  ").append(where).append(": ").append(why).append('\n');
    }

    private static UnsatisfiedLinkError failure(String osName, String osArch,
            CharSequence tried) {
        StringBuilder message = new StringBuilder();
        if (!osName.startsWith("Windows")) {
            message.append("Kestrun runs on Windows only; this JVM reports os.name ")
                    .append(osName).append(" and os.arch ").append(osArch).append(".\n");
        }
        String module = RuntimeFacts.moduleName();
        message.append("Kestrun").append(module == null ? "" : " (module " + module + ")")
                .append(" could not be loaded. Tried, in order:\n").append(tried);
        return new UnsatisfiedLinkError(message.toString().trim());
    }
}
