// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.Closeable;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.URL;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.EnumSet;
import java.util.Locale;
import java.util.Map;
import java.util.Properties;
import java.util.concurrent.ThreadLocalRandom;

/**
 * Finds and loads the library for this JVM: the file or folder named by
 * {@value #LIBRARY_PATH_PROPERTY} alone when that is set; otherwise the
 * library the jar carries for this {@code os.name} and {@code os.arch},
 * through a cache folder whose every level {@link PrivateFolder} checks; only
 * when the jar carries none for this platform, the absolute folders on
 * {@code java.library.path}. A library counts as loaded once one of its
 * native methods answers. Everything about the JVM (properties, environment,
 * how a file is loaded) comes through the constructor, so tests run the whole
 * search on any platform.
 */
final class NativeLoader {
    static final String LIBRARY_PATH_PROPERTY = "kestrun.library.path";
    static final String CACHE_DIR_PROPERTY = "kestrun.cache.dir";
    /** The jar's list of libraries as a file, relative to this package, for tools. */
    static final String INDEX = "natives/index.properties";
    /** No larger file is hashed or loaded: the DLLs are tens of kilobytes. */
    static final long MAX_BYTES = 8L << 20;
    /** A copy younger than this may be about to be loaded by another JVM, so no sweep takes it. */
    static final long STALE_MILLIS = 60_000;

    /** How a library is loaded; the JVM's own calls in production. */
    interface Linker {
        void load(String absolutePath);

        /** Whether the library just loaded is Kestrun: one harmless call, false when bound. */
        default boolean bound() {
            return !Vandrel.readVolumeInfo(null, null);
        }
    }

    /** The JVM's own calls: no Linker object, whose class a warm start would have to load. */
    static final Linker SYSTEM = null;

    final Class<?> resources;
    final Properties properties;
    /** Null for the process's own, read only when needed: a warm start off Windows never is. */
    final Map<String, String> environment;
    /** How levels are checked; null for the file system's own answers. */
    final PrivateFolder.Access access;
    private final Linker linker;
    private volatile String loaded;
    /** A failure no later search can mend, given again to every later call. */
    private volatile String failed;
    /** Written before {@link #loaded}, read after it. */
    private String origin;
    /** Set by a search that met something lasting: not Kestrun, wrong bytes, native access denied. */
    private boolean lasting;

    NativeLoader(Class<?> resources, Properties properties, Map<String, String> environment,
            Linker linker, PrivateFolder.Access access) {
        this.resources = resources;
        this.properties = properties;
        this.environment = environment;
        this.linker = linker;
        this.access = access;
    }

    /**
     * Loads the library once; later calls return the same name at once. A
     * failure that another search could mend (I/O, a folder's rights) is not
     * kept, so the next call searches again.
     *
     * @throws UnsatisfiedLinkError listing every place tried and why each failed
     */
    String load() {
        String name = loaded;
        if (name != null) {
            return name;
        }
        synchronized (this) {
            if (loaded != null) {
                return loaded;
            }
            if (failed != null) {
                throw new UnsatisfiedLinkError(failed);
            }
            // Interruptible channels would fail on a thread a cancelled task
            // left interrupted; the status goes back once the search is done.
            boolean interrupted = Thread.interrupted();
            lasting = false;
            try {
                loaded = search();
                return loaded;
            } catch (UnsatisfiedLinkError e) {
                if (lasting) {
                    failed = e.getMessage();
                }
                throw e;
            } finally {
                if (interrupted) {
                    Thread.currentThread().interrupt();
                }
            }
        }
    }

    /** The file loaded, or what gave it; {@code null} before a successful {@link #load()}. */
    String origin() {
        return loaded == null ? null : origin;
    }

    private String search() {
        String osName = properties.getProperty("os.name", "");
        String osArch = properties.getProperty("os.arch", "");
        String platform = platformFolder(osName, osArch);
        // The index is a generated class: no resource lookup, nothing to parse.
        String[] index = NativeIndex.entries();
        int at = index.length;
        for (int i = 0; i < index.length; i += 3) {
            at = index[i].equals(platform) ? i : at;
        }
        String explicit = properties.getProperty(LIBRARY_PATH_PROPERTY, "");
        StringBuilder tried = new StringBuilder();
        String where = LIBRARY_PATH_PROPERTY + "=" + explicit;
        try {
            if (!explicit.isEmpty()) {
                String known = Vandrel.libraryFor(osArch);
                return explicit(osName, explicit, at < index.length ? index[at + 2]
                        : known != null ? System.mapLibraryName(known) : null);
            }
            line(tried, LIBRARY_PATH_PROPERTY, "not set");
            if (at < index.length) {
                String resource = "natives/" + platform + "/" + index[at + 2];
                where = "resource " + resource + " through the cache";
                if (index[at + 1].length() != 64 || !only(index[at + 1], "0123456789abcdef")
                        || !only(index[at + 2], SAFE + "._-") || index[at + 2].startsWith(".")) {
                    throw new IOException("the jar's index entry is malformed");
                }
                // The jar's own bytes are the one source: java.library.path could add only reach.
                return fromCache(osName, index[at + 1], index[at + 2], resource, null);
            }
        } catch (IOException | LinkageError | RuntimeException e) {
            line(tried, where, e);
            throw failure(osName, osArch, explicit.isEmpty() ? tried : tried.append("  (nothing"
                    + " else is tried while " + LIBRARY_PATH_PROPERTY + " is set)\n"));
        }
        line(tried, "resource natives/" + platform + "/", "this jar carries no library for "
                + platform + " (it carries " + carried(index) + ")");
        String name = Vandrel.libraryFor(osArch);
        String path = properties.getProperty("java.library.path", "");
        where = "java.library.path=" + path;
        if (name == null) {
            line(tried, where, "Kestrun has no library for os.arch " + osArch);
            throw failure(osName, osArch, tried);
        }
        String fileName = System.mapLibraryName(name);
        for (String entry : path.split(File.pathSeparator, -1)) {
            // "." or a relative entry would make the current folder a source of code.
            File file = new File(entry, fileName);
            if (new File(entry).isAbsolute() && file.isFile()) {
                try {
                    link(file.toPath(), null);
                    origin = file.getPath();
                    return name;
                } catch (IOException | LinkageError | RuntimeException e) {
                    line(tried, where + ": " + file, e);
                }
            }
        }
        line(tried, where, "no " + fileName + " in its absolute folders ('.' and relative"
                + " folders are not searched)");
        throw failure(osName, osArch, tried);
    }

    private String explicit(String osName, String value, String fileName) throws IOException {
        File file = new File(value);
        if (!file.isAbsolute()) {
            throw new IOException("not an absolute path; a relative one would depend on the"
                    + " working folder");
        }
        if (file.isDirectory()) {
            if (fileName == null) {
                throw new IOException("a folder, and Kestrun has no library name for this os.arch");
            }
            file = new File(file, fileName);
        }
        if (!file.isFile()) {
            throw new IOException("no file " + file);
        }
        try {
            link(file.toPath(), null);
            origin = file.getPath();
        } catch (UnsatisfiedLinkError e) {
            if (!heldElsewhere(e)) {
                throw e;
            }
            // Bound to another class loader: this one gets a copy of its own
            // in the cache, checked against the file's own SHA-256.
            fromCache(osName, Sha256.ofFile(file), file.getName(), null, file);
            origin += " (a copy of " + file + ")";
        }
        return baseName(file.getName());
    }

    /**
     * The one path of warm and cold starts: every level of the cache folder
     * checked (and made, below the top), then the file of that name loaded
     * when its SHA-256 is right; otherwise a new copy is written beside it
     * and renamed over it, or, where another class loader holds the file or
     * the platform keeps a wrong one, loaded under its own name.
     */
    private String fromCache(String osName, String sha256, String fileName, String resource,
            File source) throws IOException {
        String version = NativeIndex.version();
        if (version.isEmpty() || !only(version, SAFE + ".+_-") || version.startsWith(".")) {
            throw new IOException("the jar's index names no valid version");
        }
        String below = version + File.separator + sha256.substring(0, 16);
        PrivateFolder walk = new PrivateFolder(access);
        Path folder = cacheFolder(walk, osName.startsWith("Windows"), below);
        Path plain = folder.resolve(fileName);
        boolean held = false;
        if (Files.exists(plain, LinkOption.NOFOLLOW_LINKS)) {
            try {
                walk.check(plain, true);
                if (sha256.equals(link(plain, sha256))) {
                    return loadedFrom(folder, plain, fileName);
                }
            } catch (UnsatisfiedLinkError e) {
                if (!heldElsewhere(e)) {
                    throw e;
                }
                held = true; // bound to another class loader: this one needs a copy of its own
            } catch (IOException e) {
                // Fails the check: a wrong copy, replaced below.
            }
        }
        Path copy = write(folder, fileName, sha256, resource, source);
        if (!held) {
            try {
                Files.move(copy, plain, StandardCopyOption.ATOMIC_MOVE);
                copy = plain;
            } catch (IOException e) {
                // A wrong copy Windows keeps because it is loaded: ours loads under its own name.
            }
        }
        walk.check(copy, true);
        String actual = link(copy, sha256);
        if (!sha256.equals(actual)) {
            throw new IOException(copy + " changed after it was written: SHA-256 " + actual);
        }
        return loadedFrom(folder, copy, fileName);
    }

    /**
     * The folder for one version's copy of one library below the top of the
     * cache: %LOCALAPPDATA%\Kestrun, {@value #CACHE_DIR_PROPERTY}, or
     * kestrun-(user) in java.io.tmpdir off Windows. The JVM hands the path to
     * the platform in sun.jnu.encoding (the ANSI code page on Windows), so a
     * path that encoding cannot hold moves to the fallback under ProgramData.
     */
    private Path cacheFolder(PrivateFolder walk, boolean windows, String below)
            throws IOException {
        String override = properties.getProperty(CACHE_DIR_PROPERTY, "");
        String user = keep(properties.getProperty("user.name", ""), SAFE + "_-", '_');
        File top;
        if (!override.isEmpty()) {
            top = new File(override);
        } else if (windows) {
            String local = env("LOCALAPPDATA");
            top = local != null && !local.isEmpty() ? new File(local, "Kestrun")
                    : new File(properties.getProperty("user.home", ""),
                            "AppData" + File.separator + "Local" + File.separator + "Kestrun");
        } else {
            top = new File(properties.getProperty("java.io.tmpdir", ""), "kestrun-" + user);
        }
        // Not normalised: ".." after a link is the link's parent, which the walk then refuses.
        Path topPath = top.toPath().toAbsolutePath();
        Path folder = topPath.resolve(below);
        String encoding = properties.getProperty("sun.jnu.encoding", "");
        if (encodable(folder.toString(), encoding)) {
            walk.prepare(topPath, folder);
            return folder;
        }
        String why = "the cache folder " + folder + " cannot be written in sun.jnu.encoding "
                + encoding + ", so the JVM could not load from it";
        if (!windows) {
            throw new IOException(why + "; set " + CACHE_DIR_PROPERTY);
        }
        String programData = env("ProgramData");
        String drive = env("SystemDrive");
        return walk.fallback(new File(programData != null && !programData.isEmpty()
                ? programData : (drive != null ? drive : "C:") + "\\ProgramData")
                .toPath().toAbsolutePath(), "Kestrun-" + user + "-", below, encoding, why);
    }

    private String env(String name) {
        return environment != null ? environment.get(name) : System.getenv(name);
    }

    private String loadedFrom(Path folder, Path file, String fileName) {
        origin = file.toString();
        String[] names = folder.toFile().list();
        for (int i = 0; names != null && i < names.length; i++) {
            if (isCopy(names[i], fileName)) {
                sweep(folder.resolve(names[i]));
            }
        }
        return baseName(fileName);
    }

    /**
     * Deletes a copy no JVM can still be about to load. Windows refuses to
     * delete one that is loaded; elsewhere the mapping outlives the name.
     * Only a plain file is touched, and none is opened: a link is never
     * followed and a pipe cannot hang the start.
     */
    private static void sweep(Path copy) {
        try {
            BasicFileAttributes attributes = Files.readAttributes(copy,
                    BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            if (attributes.isRegularFile() && attributes.lastModifiedTime().toMillis()
                    < System.currentTimeMillis() - STALE_MILLIS) {
                Files.delete(copy);
            }
        } catch (IOException | RuntimeException e) {
            // Loaded, or gone meanwhile: left for a later start.
        }
    }

    /** A new file beside the plain one, written only by this call, its SHA-256 checked. */
    private Path write(Path folder, String fileName, String sha256, String resource,
            File source) throws IOException {
        Path copy = folder.resolve(copyName(fileName,
                Long.toHexString(ThreadLocalRandom.current().nextLong())));
        Sha256 digest = new Sha256();
        try (InputStream in = source != null ? new FileInputStream(source) : open(resource);
                OutputStream out = Channels.newOutputStream(Files.newByteChannel(copy,
                        EnumSet.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE),
                        PrivateFolder.ownerOnly(copy, false)))) {
            byte[] buffer = new byte[65536];
            for (int n; (n = in.read(buffer)) > 0;) {
                digest.update(buffer, 0, n);
                out.write(buffer, 0, n);
            }
        } catch (IOException e) {
            Files.deleteIfExists(copy);
            throw new IOException("cannot write " + copy + ": " + describe(e), e);
        }
        String written = digest.hex();
        if (!written.equals(sha256)) {
            Files.deleteIfExists(copy);
            lasting = true;
            throw new IOException("the copy of " + fileName + " has SHA-256 " + written
                    + ", not " + sha256);
        }
        return copy;
    }

    private InputStream open(String resource) throws IOException {
        URL url = resources.getResource(resource);
        if (url == null) {
            throw new IOException("listed in the jar's index but missing from the jar");
        }
        return url.openStream();
    }

    /**
     * Loads {@code file} when its SHA-256 is {@code sha256} (unhashed, for
     * null) and checks that it is Kestrun. On Windows the file stays open
     * from before the hash until the load has returned, with writing,
     * renaming and deleting denied, so what is loaded is what was hashed.
     *
     * @return the file's SHA-256 (null for null); nothing was loaded when it differs
     */
    String link(Path file, String sha256) throws IOException {
        if (file.toFile().length() > MAX_BYTES) {
            throw new IOException(file + " is larger than the " + (MAX_BYTES >> 20)
                    + " MB the loader reads");
        }
        String actual = null;
        Closeable held = null;
        try {
            if (sha256 != null) {
                InputStream in;
                if (File.separatorChar == '\\') { // this JVM is on Windows, whatever os.name says
                    if (RuntimeFacts.HELD.length == 1) {
                        throw new IOException("this JVM lacks the module jdk.unsupported, without"
                                + " which the library cannot be held against change while it"
                                + " loads; add it (--add-modules jdk.unsupported, or to the"
                                + " jlink image)");
                    }
                    FileChannel channel = FileChannel.open(file, RuntimeFacts.HELD);
                    held = channel;
                    in = Channels.newInputStream(channel);
                } else {
                    in = new FileInputStream(file.toFile()); // the folder checks stand for the hold
                    held = in;
                }
                actual = Sha256.of(in);
                if (!sha256.equals(actual)) {
                    return actual;
                }
            }
            link(file.toString());
            return actual;
        } finally {
            if (held != null) {
                held.close();
            }
        }
    }

    private void link(String absolutePath) {
        try {
            if (linker == SYSTEM) {
                System.load(absolutePath);
            } else {
                linker.load(absolutePath);
            }
        } catch (RuntimeException e) {
            // JDK 24 and later refuse native access to code not granted it (Java 9's class).
            if (!e.getClass().getName().equals("java.lang.IllegalCallerException")) {
                throw e;
            }
            lasting = true;
            String module = RuntimeFacts.moduleName();
            throw new UnsatisfiedLinkError("this JVM denies Kestrun native access ("
                    + e.getMessage() + "); start it with --enable-native-access="
                    + (module == null ? "ALL-UNNAMED" : module));
        }
        boolean bound;
        try {
            bound = linker == SYSTEM ? !Vandrel.readVolumeInfo(null, null) : linker.bound();
        } catch (UnsatisfiedLinkError e) {
            bound = false;
        }
        if (!bound) {
            lasting = true; // loaded for good: a later search cannot unload it
            throw new UnsatisfiedLinkError(absolutePath
                    + " loaded, but it is not Kestrun: Vandrel's native methods are not in it");
        }
    }

    /** The JVM's words when a library is bound to another class loader already. */
    static boolean heldElsewhere(UnsatisfiedLinkError e) {
        return e.getMessage() != null
                && e.getMessage().contains("already loaded in another classloader");
    }

    /** Whether every character of {@code path} has a byte form in {@code encoding}. */
    static boolean encodable(String path, String encoding) {
        int i = 0;
        while (i < path.length() && path.charAt(i) < 0x80) {
            i++; // every encoding a JVM runs with is ASCII at heart: the usual path ends here
        }
        if (i == path.length() || encoding.isEmpty()
                || encoding.equalsIgnoreCase("UTF-8") || encoding.equalsIgnoreCase("UTF8")) {
            return true;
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

    /** {@code name-tag.ext} for {@code name.ext}: a copy of a file of its own. */
    static String copyName(String fileName, String tag) {
        String base = baseName(fileName);
        return base + "-" + tag + fileName.substring(base.length());
    }

    static boolean isCopy(String name, String fileName) {
        String stem = baseName(fileName) + "-";
        String extension = fileName.substring(stem.length() - 1);
        return name.length() > fileName.length() + 1 && name.startsWith(stem)
                && name.endsWith(extension) && only(name.substring(stem.length(),
                        name.length() - extension.length()), "0123456789abcdef");
    }

    static String baseName(String fileName) {
        int dot = fileName.lastIndexOf('.');
        return dot > 0 ? fileName.substring(0, dot) : fileName;
    }

    private static String carried(String[] index) {
        StringBuilder platforms = new StringBuilder();
        for (int i = 0; i < index.length; i += 3) {
            platforms.append(platforms.length() == 0 ? "" : ", ").append(index[i]);
        }
        return platforms.length() == 0 ? "none" : platforms.toString();
    }

    /** The exception's own text, which for file errors is often just the path. */
    static String describe(Exception e) {
        String message = e.getMessage();
        String kind = e.getClass().getSimpleName();
        return message == null ? kind : kind + " " + message;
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
        String module = RuntimeFacts.moduleName();
        return new UnsatisfiedLinkError(((osName.startsWith("Windows") ? ""
                : "Kestrun runs on Windows only; this JVM reports os.name " + osName
                        + " and os.arch " + osArch + ".\n")
                + "Kestrun" + (module == null ? "" : " (module " + module + ")")
                + " could not be loaded. Tried, in order:\n" + tried).trim());
    }
}
