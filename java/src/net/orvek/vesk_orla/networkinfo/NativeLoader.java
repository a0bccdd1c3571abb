// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.Closeable;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.Charset;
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
 * <li>the absolute folders on {@code java.library.path}: when the jar
 *     carries a library for this platform, only a file with its SHA-256.</li>
 * </ol>
 * A library counts as loaded once one of its native methods answers; a
 * failed search is remembered and its reasons given again at once.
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

        /**
         * Whether the library just loaded is Kestrun: one harmless call,
         * which a bound library answers with false and no other effect.
         */
        default boolean bound() {
            return !Vandrel.readVolumeInfo(null, null);
        }
    }

    /** The JVM's words when a library is bound to another class loader already. */
    private static final String HELD_ELSEWHERE = "already loaded in another classloader";

    /** Whether the JVM refused a file because another class loader holds it. */
    static boolean heldElsewhere(UnsatisfiedLinkError e) {
        return e.getMessage() != null && e.getMessage().contains(HELD_ELSEWHERE);
    }

    /**
     * The JVM's own calls. Not a Linker object: on a warm start each class
     * loaded costs time, and production needs none of them.
     */
    static final Linker SYSTEM = null;

    final Class<?> resources;
    final Properties properties;
    final Map<String, String> environment;
    /** How folders are checked; null for the file system's own answers. */
    final PrivateFolder.Access access;
    private final Linker linker;
    private volatile String loaded;
    /** The first search's failure, given again to every later call. */
    private volatile String failed;
    /** Written before {@link #loaded}, read after it. */
    String origin;
    /**
     * Set by {@link #cacheFolder} during a search: the folder whose every
     * level down to the library is checked, or null for the user's profile.
     */
    File checkedRoot;

    NativeLoader(Class<?> resources, Properties properties, Map<String, String> environment,
            Linker linker) {
        // Not PrivateFolder's own access: loading that class costs a warm
        // start that never checks a folder several milliseconds.
        this(resources, properties, environment, linker, null);
    }

    NativeLoader(Class<?> resources, Properties properties, Map<String, String> environment,
            Linker linker, PrivateFolder.Access access) {
        this.resources = resources;
        this.properties = properties;
        this.environment = environment;
        this.linker = linker;
        this.access = access;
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
                if (failed == null) {
                    try {
                        loaded = search();
                    } catch (UnsatisfiedLinkError e) {
                        failed = e.getMessage();
                        throw e;
                    }
                } else {
                    throw new UnsatisfiedLinkError(failed);
                }
            }
            return loaded;
        }
    }

    /**
     * Loads {@code file} when its SHA-256 is {@code sha256} (any, for null)
     * and checks that it is Kestrun. On Windows the file stays open from
     * before the hash until the load has returned, with writing, renaming
     * and deleting denied, so what is loaded is what was hashed.
     *
     * @return the file's SHA-256; nothing was loaded when it is not {@code sha256}
     * @throws UnsatisfiedLinkError when the platform refuses the file, or it
     *         loads but is not Kestrun
     */
    String link(File file, String sha256) throws IOException {
        Closeable held;
        InputStream in;
        if (File.separatorChar == '\\') { // this JVM is on Windows, whatever os.name says
            FileChannel channel = FileChannel.open(file.toPath(), RuntimeFacts.HELD);
            held = channel;
            in = Channels.newInputStream(channel);
        } else {
            // Nothing to deny off Windows; the folder checks stand for it.
            in = new FileInputStream(file);
            held = in;
        }
        try {
            String actual = Sha256.of(in);
            if (sha256 == null || sha256.equals(actual)) {
                link(file.getAbsolutePath());
            }
            return actual;
        } finally {
            held.close();
        }
    }

    private void link(String absolutePath) {
        if (linker == SYSTEM) {
            System.load(absolutePath);
        } else {
            linker.load(absolutePath);
        }
        boolean bound;
        try {
            bound = linker == SYSTEM ? !Vandrel.readVolumeInfo(null, null) : linker.bound();
        } catch (UnsatisfiedLinkError e) {
            bound = false;
        }
        if (!bound) {
            throw new UnsatisfiedLinkError(absolutePath
                    + " loaded, but it is not Kestrun: Vandrel's native methods are not in it");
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
        if (properties.getProperty(LIBRARY_PATH_PROPERTY, "").isEmpty()) {
            String name = warmStart(osName, platform);
            if (name != null) {
                return name;
            }
        }
        return new NativeSearch(this).run(osName, osArch, platform);
    }

    /**
     * The usual start: the jar's library is in the cache folder already and
     * its SHA-256 matches. This path stays small and uses java.io alone, as
     * each class a fresh JVM loads, and NIO's set-up, cost time. Anything
     * else returns null, and the full search runs and tells what failed.
     */
    private String warmStart(String osName, String platform) {
        // The index is a generated class: no resource lookup, nothing to parse.
        String[] index = NativeIndex.entries();
        for (int i = 0; i < index.length; i += 3) {
            if (index[i].equals(platform)) {
                try {
                    File folder = cacheFolder(osName, NativeIndex.version(), index[i + 1]);
                    File cached = new File(folder, index[i + 2]);
                    if (!cached.isFile()) {
                        return null;
                    }
                    if (checkedRoot != null) {
                        PrivateFolder levels = new PrivateFolder(access);
                        levels.check(checkedRoot.toPath());
                        for (File level = folder; !level.equals(checkedRoot);
                                level = level.getParentFile()) {
                            levels.check(level.toPath());
                        }
                        levels.check(cached.toPath());
                    }
                    if (index[i + 1].equals(link(cached, index[i + 1]))) {
                        origin = cached.getPath();
                        String[] names = folder.list();
                        for (int n = 0; names != null && n < names.length; n++) {
                            if (isTemporary(names[n], index[i + 2])) {
                                NativeCache.sweep(folder.toPath(), index[i + 2]);
                                break;
                            }
                        }
                        return baseName(index[i + 2]);
                    }
                } catch (IOException | LinkageError | RuntimeException e) {
                    return null; // the full search tries again and says why
                }
            }
        }
        return null;
    }

    /**
     * The folder that holds one version's copy of one library. The JVM hands
     * the path to the platform in {@code sun.jnu.encoding} (the ANSI code page
     * on Windows), so a folder whose path that encoding cannot hold (a user
     * name outside it) is swapped for the fallback folder: a per-user folder
     * under ProgramData, writable by its owner alone and checked to be so.
     */
    File cacheFolder(String osName, String version, String sha256) throws IOException {
        if (version.isEmpty() || !only(version, SAFE + ".+_-") || version.startsWith(".")) {
            throw new IOException("the jar's index names no valid version");
        }
        String override = properties.getProperty(CACHE_DIR_PROPERTY, "");
        boolean windows = osName.startsWith("Windows");
        checkedRoot = null;
        // java.io rather than NIO: a warm start then never pays for setting up
        // NIO's file system, which a fresh JVM has not done yet.
        File base;
        if (!override.isEmpty()) {
            base = new File(override);
        } else if (windows) {
            String local = environment.get("LOCALAPPDATA");
            base = local != null && !local.isEmpty() ? new File(local, "Kestrun")
                    : new File(properties.getProperty("user.home", ""),
                            "AppData" + File.separator + "Local" + File.separator + "Kestrun");
        } else {
            base = new File(properties.getProperty("java.io.tmpdir", ""),
                    "kestrun-" + keep(properties.getProperty("user.name", ""), SAFE + "_-", '_'));
        }
        File folder = new File(new File(base, version), sha256.substring(0, 16)).getAbsoluteFile();
        String encoding = properties.getProperty("sun.jnu.encoding", "");
        if (encodable(folder.toString(), encoding)) {
            // A folder named by the property is anyone's until checked.
            checkedRoot = override.isEmpty() ? null : base.getAbsoluteFile();
            return folder;
        }
        if (!windows) {
            throw new IOException(PrivateFolder.unencodable(folder, encoding) + "; set "
                    + CACHE_DIR_PROPERTY);
        }
        File fallback = new PrivateFolder(access).fallback(folder, encoding,
                properties.getProperty("user.name", ""), environment,
                version + File.separator + sha256.substring(0, 16));
        checkedRoot = fallback.getParentFile().getParentFile();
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
        if (encoding.equalsIgnoreCase("UTF-8") || encoding.equalsIgnoreCase("UTF8")) {
            return true; // always present, and it holds every character
        }
        try {
            return Charset.forName(encoding).newEncoder().canEncode(path);
        } catch (RuntimeException e) {
            // A native image may leave the JVM's own encoding out: the path
            // cannot be told safe, and the fallback folder's path is ASCII.
            return false;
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
    static final String SAFE = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    static boolean only(String text, String allowed) {
        return keep(text, allowed, '\0').equals(text);
    }

    /** {@code text} with every character outside {@code allowed} replaced, or dropped for 0. */
    static String keep(String text, String allowed, char replacement) {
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

    /**
     * A temporary copy of {@code fileName}, as {@link NativeCache} names them;
     * here so that a warm start needs no NativeCache class.
     */
    static boolean isTemporary(String name, String fileName) {
        return name.length() > fileName.length() + 5 && name.startsWith(fileName)
                && name.charAt(fileName.length()) == '.' && name.endsWith(".tmp");
    }

    static String baseName(String fileName) {
        int dot = fileName.lastIndexOf('.');
        return dot > 0 ? fileName.substring(0, dot) : fileName;
    }

}
