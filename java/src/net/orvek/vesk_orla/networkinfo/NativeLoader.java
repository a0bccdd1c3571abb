package net.orvek.vesk_orla.networkinfo;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.charset.Charset;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Locale;
import java.util.Map;
import java.util.Properties;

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
    /** The jar's list of libraries as a file, relative to this package, for tools. */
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
    /** Written before {@link #loaded}, read after it. */
    private String origin;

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

    /**
     * Where the library came from: the file loaded, or the search path that
     * gave it; {@code null} before a successful {@link #load()}.
     */
    String origin() {
        return loaded == null ? null : origin;
    }

    private String search() {
        String osName = properties.getProperty("os.name", "");
        String osArch = properties.getProperty("os.arch", "");
        String platform = platformFolder(osName, osArch);
        StringBuilder tried = new StringBuilder();

        // The index is a generated class: no resource lookup, nothing to parse.
        String[] index = NativeIndex.entries();
        int at = index.length;
        for (int i = 0; i < index.length; i += 3) {
            if (index[i].equals(platform)) {
                at = i;
            }
        }
        String embeddedFile = at < index.length ? index[at + 2] : null;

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
        if (embeddedFile == null) {
            line(tried, "resource " + resource, "this jar carries no library for " + platform
                    + " (it carries " + carried(index) + ")");
        } else {
            Path folder = null;
            try {
                String sha256 = index[at + 1];
                folder = cacheFolder(osName, NativeIndex.version(), sha256);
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
                origin = where;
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
        origin = file.getAbsolutePath();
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
        origin = file.toAbsolutePath().toString();
        linker.load(origin);
        return baseName(fileName);
    }

    /**
     * The folder that holds one version's copy of one library. The JVM hands
     * the path to the platform in {@code sun.jnu.encoding} (the ANSI code page
     * on Windows), so a folder whose path that encoding cannot hold (a user
     * name outside it) is swapped for the fallback folder: a per-user folder
     * under ProgramData, writable by its owner alone and checked to be so.
     */
    Path cacheFolder(String osName, String version, String sha256) throws IOException {
        if (version.isEmpty() || !only(version, SAFE + ".+_-") || version.startsWith(".")) {
            throw new IOException("the jar's index names no valid version");
        }
        String override = properties.getProperty(CACHE_DIR_PROPERTY, "");
        boolean windows = osName.startsWith("Windows");
        Path base;
        if (!override.isEmpty()) {
            base = Paths.get(override);
        } else if (windows) {
            String local = environment.get("LOCALAPPDATA");
            base = local != null && !local.isEmpty() ? Paths.get(local, "Kestrun")
                    : Paths.get(properties.getProperty("user.home", ""), "AppData", "Local",
                            "Kestrun");
        } else {
            base = Paths.get(properties.getProperty("java.io.tmpdir", ""),
                    "kestrun-" + keep(properties.getProperty("user.name", ""), SAFE + "_-", '_'));
        }
        Path folder = base.resolve(version).resolve(sha256.substring(0, 16)).toAbsolutePath();
        String encoding = properties.getProperty("sun.jnu.encoding", "");
        if (encodable(folder.toString(), encoding)) {
            return folder;
        }
        String why = "the cache folder " + folder + " cannot be written in sun.jnu.encoding "
                + encoding + ", so the JVM could not load from it";
        if (!windows) {
            throw new IOException(why + "; set " + CACHE_DIR_PROPERTY);
        }
        String user = properties.getProperty("user.name", "");
        String programData = environment.get("ProgramData");
        Path owned = Paths.get(programData != null && !programData.isEmpty() ? programData
                : environment.getOrDefault("SystemDrive", "C:") + "\\ProgramData", "Kestrun",
                "users", keep(user, SAFE + "_-", '_') + "-" + new Sha256().hexOf(user).substring(0, 8))
                .toAbsolutePath();
        Path fallback = owned.resolve(version).resolve(sha256.substring(0, 16));
        if (!encodable(fallback.toString(), encoding)) {
            throw new IOException(why + "; neither can the fallback " + fallback);
        }
        try {
            PrivateFolder.prepare(owned, user);
        } catch (IOException | RuntimeException e) {
            throw new IOException(why + "; the fallback " + fallback + " failed: "
                    + NativeCache.describe(e), e);
        }
        return fallback;
    }

    /** Whether every character of {@code path} has a byte form in {@code encoding}. */
    static boolean encodable(String path, String encoding) {
        int i = 0;
        while (i < path.length() && path.charAt(i) < 0x80) {
            i++; // every encoding a JVM runs with is ASCII at heart: the usual path ends here
        }
        if (i == path.length() || encoding.isEmpty()) {
            return true;
        }
        try {
            return Charset.forName(encoding).newEncoder().canEncode(path);
        } catch (RuntimeException e) {
            return true; // an encoding the JVM does not know: no grounds to refuse the path
        }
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

    private static String carried(String[] index) {
        StringBuilder platforms = new StringBuilder();
        for (int i = 0; i < index.length; i += 3) {
            platforms.append(platforms.length() == 0 ? "" : ", ").append(index[i]);
        }
        return platforms.length() == 0 ? "none" : platforms.toString();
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
        String module = moduleName();
        message.append("Kestrun").append(module == null ? "" : " (module " + module + ")")
                .append(" could not be loaded. Tried, in order:\n").append(tried);
        return new UnsatisfiedLinkError(message.toString().trim());
    }

    /** The name of the module this class is in; null on Java 8 or on the class path. */
    private static String moduleName() {
        try {
            Object module = Class.class.getMethod("getModule").invoke(NativeLoader.class);
            return (String) module.getClass().getMethod("getName").invoke(module);
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }
}
