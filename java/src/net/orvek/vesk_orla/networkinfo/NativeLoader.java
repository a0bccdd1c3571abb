package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Locale;
import java.util.Map;
import java.util.Properties;
import java.util.TreeSet;

/**
 * Finds and loads the library for this JVM, in this order:
 * <ol>
 * <li>the file or folder named by the system property
 *     {@value #LIBRARY_PATH_PROPERTY}; when set, nothing else is tried;</li>
 * <li>the library the jar carries for this {@code os.name} and
 *     {@code os.arch}, put into a per-user cache by {@link NativeCache};</li>
 * <li>{@link System#loadLibrary} through {@code java.library.path}.</li>
 * </ol>
 * Everything about the JVM it runs in (properties, environment, how a file
 * is loaded, where the jar's resources are) comes through the constructor,
 * so tests can run the whole search on any platform.
 */
final class NativeLoader {
    static final String LIBRARY_PATH_PROPERTY = "kestrun.library.path";
    static final String CACHE_DIR_PROPERTY = "kestrun.cache.dir";
    /** The jar's list of libraries, relative to this package. */
    static final String INDEX = "natives/index.properties";

    /** How a library is loaded; the JVM's own calls in production. */
    interface Linker {
        void load(String absolutePath);

        void loadLibrary(String name);
    }

    static final Linker SYSTEM = new Linker() {
        @Override
        public void load(String absolutePath) {
            System.load(absolutePath);
        }

        @Override
        public void loadLibrary(String name) {
            System.loadLibrary(name);
        }
    };

    private final Class<?> resources;
    private final Properties properties;
    private final Map<String, String> environment;
    private final Linker linker;
    private volatile String loaded;

    NativeLoader(Class<?> resources, Properties properties, Map<String, String> environment,
            Linker linker) {
        this.resources = resources;
        this.properties = properties;
        this.environment = environment;
        this.linker = linker;
    }

    /**
     * Loads the library once; later calls return the same name at once.
     *
     * @throws UnsatisfiedLinkError listing every place tried and why each failed
     */
    String load() {
        String name = loaded;
        if (name != null) {
            return name;
        }
        synchronized (this) {
            if (loaded == null) {
                loaded = search();
            }
            return loaded;
        }
    }

    private String search() {
        String osName = properties.getProperty("os.name", "");
        String osArch = properties.getProperty("os.arch", "");
        String platform = platformFolder(osName, osArch);
        StringBuilder tried = new StringBuilder();

        Properties index = new Properties();
        String indexProblem = readIndex(index);
        String entry = index.getProperty(platform);
        String embeddedFile = entry == null ? null : entry.substring(entry.indexOf(' ') + 1);

        String explicit = properties.getProperty(LIBRARY_PATH_PROPERTY, "");
        if (!explicit.isEmpty()) {
            String known = Vandrel.libraryFor(osArch);
            String fallbackName = embeddedFile != null ? embeddedFile
                    : known != null ? System.mapLibraryName(known) : null;
            try {
                return loadExplicit(explicit, fallbackName);
            } catch (IOException | LinkageError | RuntimeException e) {
                line(tried, LIBRARY_PATH_PROPERTY + "=" + explicit, e);
                throw failure(osName, osArch, tried.append("  (nothing else is tried while "
                        + LIBRARY_PATH_PROPERTY + " is set)\n"));
            }
        }
        line(tried, LIBRARY_PATH_PROPERTY, "not set");

        String resource = "natives/" + platform + "/" + (embeddedFile == null ? "" : embeddedFile);
        if (indexProblem != null) {
            line(tried, "resource " + resource, indexProblem);
        } else if (entry == null) {
            line(tried, "resource " + resource, "this jar carries no library for " + platform
                    + " (it carries " + carried(index) + ")");
        } else {
            Path folder = null;
            try {
                String sha256 = entry.substring(0, entry.indexOf(' '));
                folder = cacheFolder(osName, index.getProperty("version", ""), sha256);
                return loadEmbedded(resource, folder, embeddedFile, sha256);
            } catch (IOException | LinkageError | RuntimeException e) {
                line(tried, "resource " + resource + " through the cache folder "
                        + (folder == null ? "(none)" : folder.toString()), e);
            }
        }

        String name = Vandrel.libraryFor(osArch);
        String where = "java.library.path=" + properties.getProperty("java.library.path", "");
        if (name == null) {
            line(tried, where, "Kestrun has no library for os.arch " + osArch);
        } else {
            try {
                linker.loadLibrary(name);
                return name;
            } catch (LinkageError | RuntimeException e) {
                line(tried, where, e);
            }
        }
        throw failure(osName, osArch, tried);
    }

    private String loadExplicit(String value, String fileName) throws IOException {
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
        linker.load(file.getAbsolutePath());
        return baseName(file.getName());
    }

    private String loadEmbedded(final String resource, Path folder, String fileName,
            String sha256) throws IOException {
        if (sha256.length() != 64 || !only(sha256, "0123456789abcdef")
                || !only(fileName, SAFE + "._-") || fileName.startsWith(".")) {
            throw new IOException("the jar's index entry is malformed");
        }
        // The file comes back with its SHA-256 checked just now, after any
        // writing: the cache folder is a user's folder, anything may write there.
        Path file = NativeCache.provide(folder, fileName, sha256, new NativeCache.Source() {
            @Override
            public InputStream open() throws IOException {
                // Looked up only when a copy has to be written.
                URL url = resources.getResource(resource);
                if (url == null) {
                    throw new IOException("listed in the jar's index but missing from the jar");
                }
                return url.openStream();
            }
        });
        linker.load(file.toAbsolutePath().toString());
        return baseName(fileName);
    }

    /** The folder that holds one version's copy of one library. */
    Path cacheFolder(String osName, String version, String sha256) throws IOException {
        if (version.isEmpty() || !only(version, SAFE + ".+_-") || version.startsWith(".")) {
            throw new IOException("the jar's index names no valid version");
        }
        String override = properties.getProperty(CACHE_DIR_PROPERTY, "");
        Path base;
        if (!override.isEmpty()) {
            base = Paths.get(override);
        } else if (osName.startsWith("Windows")) {
            String local = environment.get("LOCALAPPDATA");
            base = local != null && !local.isEmpty() ? Paths.get(local, "Kestrun")
                    : Paths.get(properties.getProperty("user.home", ""), "AppData", "Local",
                            "Kestrun");
        } else {
            base = Paths.get(properties.getProperty("java.io.tmpdir", ""),
                    "kestrun-" + keep(properties.getProperty("user.name", ""), SAFE + "_-", '_'));
        }
        return base.resolve(version).resolve(sha256.substring(0, 16)).toAbsolutePath();
    }

    /** {@code windows-x86_64}, {@code windows-x86}, {@code windows-aarch64}; others by name. */
    static String platformFolder(String osName, String osArch) {
        String os = osName.startsWith("Windows") ? "windows"
                : keep(osName.toLowerCase(Locale.ROOT), SAFE, '\0');
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (arch.equals("amd64") || arch.equals("x86_64")) {
            arch = "x86_64";
        } else if (arch.length() == 4 && arch.charAt(0) == 'i' && arch.endsWith("86")
                && arch.charAt(1) >= '3' && arch.charAt(1) <= '6' || arch.equals("x86")) {
            arch = "x86";
        } else if (arch.equals("arm64")) {
            arch = "aarch64";
        }
        return os + "-" + keep(arch, SAFE + "_", '\0');
    }

    /** Letters and digits; no regular expressions, whose set-up would slow the first load. */
    private static final String SAFE = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    private static boolean only(String text, String allowed) {
        return keep(text, allowed, '\0').equals(text);
    }

    /** {@code text} with every character outside {@code allowed} replaced, or dropped for 0. */
    private static String keep(String text, String allowed, char replacement) {
        StringBuilder kept = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (allowed.indexOf(c) >= 0) {
                kept.append(c);
            } else if (replacement != 0) {
                kept.append(replacement);
            }
        }
        return kept.toString();
    }

    private String readIndex(Properties index) {
        URL url = resources.getResource(INDEX);
        if (url == null) {
            return "this jar has no " + INDEX;
        }
        try (InputStream in = url.openStream()) {
            index.load(in);
            return null;
        } catch (IOException | RuntimeException e) {
            return "cannot read " + INDEX + ": " + NativeCache.describe(e);
        }
    }

    private static String carried(Properties index) {
        TreeSet<String> platforms = new TreeSet<>(index.stringPropertyNames());
        platforms.remove("version");
        return platforms.isEmpty() ? "none" : String.join(", ", platforms);
    }

    private static String baseName(String fileName) {
        int dot = fileName.lastIndexOf('.');
        return dot > 0 ? fileName.substring(0, dot) : fileName;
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
        message.append("Kestrun could not be loaded. Tried, in order:\n").append(tried);
        return new UnsatisfiedLinkError(message.toString().trim());
    }
}
