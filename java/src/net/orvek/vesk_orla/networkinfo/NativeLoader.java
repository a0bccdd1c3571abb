// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.*;
import java.net.URL;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.Charset;
import java.nio.file.*;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.*;
import java.util.concurrent.ThreadLocalRandom;

/**
 * Loads the library named by {@value #LIBRARY_PATH_PROPERTY} alone when set; else the jar's,
 * through a cache whose every level {@link PrivateFolder} checks; only when the jar has none for
 * the platform, one on java.library.path. The JVM's facts come through the constructor.
 */
final class NativeLoader {
    static final String LIBRARY_PATH_PROPERTY = "kestrun.library.path";
    static final String CACHE_DIR_PROPERTY = "kestrun.cache.dir";
    static final long MAX_BYTES = 8L << 20; // nothing larger is read: the DLLs are tens of KB
    static final long STALE_MILLIS = 60_000; // a younger copy may be about to load elsewhere
    // Letters and digits: no regular expressions, whose set-up would slow the first load.
    static final String SAFE = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    /** How a library is loaded; the JVM's own calls in production ({@link #SYSTEM}). */
    interface Linker {
        void load(String absolutePath);
        boolean bound(); // whether the library just loaded is Kestrun
    }

    static final Linker SYSTEM = null; // no object, whose class a warm start would load

    final Class<?> resources;
    final Properties properties;
    /** Null for the process's own, read only when needed: off Windows, never. */
    final Map<String, String> environment;
    final PrivateFolder access; // null: a new walk over the file system for each search
    private final Linker linker;
    private volatile String loaded;
    private volatile String failed; // one no later search can mend, given again to every call
    private String origin; // written before loaded, read after it
    private boolean lasting; // the search met what cannot mend: not Kestrun, wrong bytes, denied

    NativeLoader(Class<?> resources, Properties properties, Map<String, String> environment,
            Linker linker, PrivateFolder access) {
        this.resources = resources;
        this.properties = properties;
        this.environment = environment;
        this.linker = linker;
        this.access = access;
    }

    /** Loads the library once; keeps a failure only if it cannot mend; names each place tried. */
    String load() {
        String name = loaded;
        if (name != null) {
            return name;
        }
        synchronized (this) {
            if (loaded != null) {
                return loaded;
            } else if (failed != null) {
                throw new UnsatisfiedLinkError(failed);
            }
            // Channels fail on a thread a cancelled task left interrupted: status given back after.
            boolean interrupted = Thread.interrupted();
            lasting = false;
            try {
                loaded = search();
                return loaded;
            } catch (UnsatisfiedLinkError e) {
                failed = lasting ? e.getMessage() : null;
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
        String[] index = NativeIndex.entries(); // a generated class: nothing to look up or parse
        int at = index.length;
        for (int i = 0; i < index.length; i += 3) {
            at = index[i].equals(platform) ? i : at;
        }
        String explicit = properties.getProperty(LIBRARY_PATH_PROPERTY, "");
        String known = Vandrel.libraryFor(osArch);
        String fileName = at < index.length ? index[at + 2]
                : known != null ? System.mapLibraryName(known) : null;
        StringBuilder tried = new StringBuilder();
        String where = LIBRARY_PATH_PROPERTY + "=" + explicit;
        try {
            if (!explicit.isEmpty()) {
                return explicit(osName, new File(explicit), fileName);
            }
            line(tried, LIBRARY_PATH_PROPERTY, "not set");
            if (at < index.length) {
                where = "resource natives/" + platform + "/" + fileName + " through the cache";
                // The jar's bytes are the one source: java.library.path would add only reach.
                return fromCache(osName, index[at + 1], fileName, platform, null);
            }
        } catch (IOException | LinkageError | RuntimeException e) {
            line(tried, where, e);
            throw failure(osName, osArch, explicit.isEmpty() ? tried : tried.append("  (nothing"
                    + " else is tried while " + LIBRARY_PATH_PROPERTY + " is set)\n"));
        }
        line(tried, "resource natives/" + platform + "/", "this jar carries no library for "
                + platform + " (it carries " + index.length / 3 + " for other platforms)");
        String path = properties.getProperty("java.library.path", "");
        where = "java.library.path=" + path;
        for (String entry : known == null ? new String[0] : path.split(File.pathSeparator, -1)) {
            // "." or a relative entry would make the current folder a source of code.
            File file = new File(entry, fileName);
            try {
                if (new File(entry).isAbsolute() && file.isFile()) {
                    return explicit(osName, file, fileName);
                }
            } catch (IOException | LinkageError | RuntimeException e) {
                line(tried, where + ": " + file, e);
            }
        }
        line(tried, where, known == null ? "Kestrun has no library for os.arch " + osArch
                : "no " + fileName + " in its absolute folders ('.' and relative folders are"
                        + " not searched)");
        throw failure(osName, osArch, tried);
    }

    private String explicit(String osName, File file, String fileName) throws IOException {
        if (!file.isAbsolute()) {
            throw new IOException("not an absolute path, which would depend on the working folder");
        } else if (file.isDirectory() && fileName == null) {
            throw new IOException("a folder, and Kestrun has no library name for this os.arch");
        }
        file = file.isDirectory() ? new File(file, fileName) : file;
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
            // Bound to another class loader: this one gets a copy in the
            // cache, checked against the file's own SHA-256.
            fromCache(osName, Sha256.ofFile(file), file.getName(), null, file);
            origin += " (a copy of " + file + ")";
        }
        return baseName(file.getName());
    }

    /**
     * The one path, warm or cold: the checked folder's library if its SHA-256 is right, else a new
     * copy renamed over it, or under its own name where that one is held or kept by the platform.
     */
    private String fromCache(String osName, String sha256, String fileName, String platform,
            File source) throws IOException {
        PrivateFolder walk = access != null ? access : new PrivateFolder();
        Path folder = cacheFolder(walk, osName.startsWith("Windows"),
                NativeIndex.version() + File.separator + sha256.substring(0, 16));
        Path plain = folder.resolve(fileName);
        boolean held = false;
        try {
            if (Files.exists(plain, LinkOption.NOFOLLOW_LINKS)) {
                walk.check(plain, true);
                if (sha256.equals(link(plain, sha256))) {
                    return loadedFrom(folder, plain, fileName);
                }
            }
        } catch (UnsatisfiedLinkError e) {
            if (!heldElsewhere(e)) {
                throw e;
            }
            held = true; // this class loader needs a copy of its own
        } catch (IOException e) {
            // Fails the check: a wrong copy, replaced below.
        }
        Path copy = write(folder, fileName, platform, source);
        try {
            copy = held ? copy : Files.move(copy, plain, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            // A wrong copy Windows keeps, being loaded: ours loads under its own name.
        }
        walk.check(copy, true);
        String actual = link(copy, sha256);
        if (!sha256.equals(actual)) {
            lasting = true; // the source's bytes are wrong: no one else can write here
            throw new IOException("the copy " + copy + " has SHA-256 " + actual + ", not "
                    + sha256);
        }
        return loadedFrom(folder, copy, fileName);
    }

    /**
     * The checked folder below %LOCALAPPDATA%\Kestrun, the property, or kestrun-(user) in the
     * temporary folder; one sun.jnu.encoding (the ANSI code page) cannot hold, in ProgramData.
     */
    private Path cacheFolder(PrivateFolder walk, boolean windows, String below) throws IOException {
        String override = properties.getProperty(CACHE_DIR_PROPERTY, "");
        String user = keep(properties.getProperty("user.name", ""), SAFE + "_-", '_');
        String local = windows && override.isEmpty() ? env("LOCALAPPDATA", "") : "";
        File top = !override.isEmpty() ? new File(override)
                : !local.isEmpty() ? new File(local, "Kestrun")
                : windows ? new File(properties.getProperty("user.home", ""), "AppData"
                        + File.separator + "Local" + File.separator + "Kestrun")
                : new File(properties.getProperty("java.io.tmpdir", ""), "kestrun-" + user);
        // Not normalised: ".." after a link means the link's parent, and the walk refuses links.
        File folder = new File(top.getAbsoluteFile(), below); // a Path only once encodable
        String encoding = properties.getProperty("sun.jnu.encoding", "");
        if (encodable(folder.getPath(), encoding)) {
            walk.prepare(top.getAbsoluteFile().toPath(), folder.toPath());
            return folder.toPath();
        }
        String why = "the cache folder " + folder + " cannot be written in sun.jnu.encoding "
                + encoding + ", so the JVM could not load from it";
        if (!windows) {
            throw new IOException(why + "; set " + CACHE_DIR_PROPERTY);
        }
        return walk.fallback(new File(env("ProgramData", env("SystemDrive", "C:")
                + "\\ProgramData")).toPath().toAbsolutePath(), "Kestrun-" + user + "-", below,
                encoding, why);
    }

    private String env(String name, String otherwise) {
        String value = environment != null ? environment.get(name) : System.getenv(name);
        return value != null && !value.isEmpty() ? value : otherwise;
    }

    /**
     * Deletes old copies (Windows refuses a loaded one; elsewhere the mapping outlives the name),
     * opening none and following no link: no pipe hangs a start.
     */
    private String loadedFrom(Path folder, Path file, String fileName) {
        origin = file.toString();
        String[] names = folder.toFile().list();
        for (int i = 0; names != null && i < names.length; i++) {
            try {
                BasicFileAttributes copy = !isCopy(names[i], fileName) ? null : Files
                        .readAttributes(folder.resolve(names[i]), BasicFileAttributes.class,
                                LinkOption.NOFOLLOW_LINKS);
                if (copy != null && copy.isRegularFile() && copy.lastModifiedTime().toMillis()
                        < System.currentTimeMillis() - STALE_MILLIS) {
                    Files.delete(folder.resolve(names[i]));
                }
            } catch (IOException | RuntimeException e) {
                // Loaded, or gone meanwhile: left for a later start.
            }
        }
        return baseName(fileName);
    }

    /** A new file beside the plain one, written only by this call. */
    private Path write(Path folder, String fileName, String platform, File source)
            throws IOException {
        Path copy = folder.resolve(copyName(fileName,
                Long.toHexString(ThreadLocalRandom.current().nextLong())));
        URL url = source == null ? resources.getResource("natives/" + platform + "/" + fileName)
                : source.toURI().toURL();
        if (url == null) {
            throw new IOException("listed in the jar's index but missing from the jar");
        }
        try (InputStream in = url.openStream();
                OutputStream out = Channels.newOutputStream(Files.newByteChannel(copy,
                        EnumSet.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE),
                        PrivateFolder.ownerOnly(copy, false)))) {
            byte[] buffer = new byte[65536];
            for (int n; (n = in.read(buffer)) > 0;) {
                out.write(buffer, 0, n);
            }
        } catch (IOException e) {
            Files.deleteIfExists(copy);
            throw new IOException("cannot write " + copy + ": " + e, e);
        }
        return copy;
    }

    /**
     * Loads {@code file} if its SHA-256 is {@code sha256} (any, unread, for null), held open on
     * Windows from before the hash until loaded, others denied writing, renaming and deleting.
     * @return the file's SHA-256 (null for null); nothing was loaded when it differs
     */
    String link(Path file, String sha256) throws IOException {
        if (file.toFile().length() > MAX_BYTES) {
            throw new IOException(file + " is larger than the " + (MAX_BYTES >> 20)
                    + " MB the loader reads");
        } else if (sha256 != null && File.separatorChar == '\\' && RuntimeFacts.HELD.length < 3) {
            throw new IOException("the module jdk.unsupported, which holds the library against"
                    + " change while it loads, is missing: add it (--add-modules, or to the"
                    + " jlink image)");
        }
        // Off Windows there is nothing to deny: the folder checks stand for it.
        try (InputStream in = sha256 == null ? null : File.separatorChar == '\\' ? Channels
                .newInputStream(FileChannel.open(file, RuntimeFacts.HELD))
                : new FileInputStream(file.toFile())) {
            String actual = in == null ? null : Sha256.of(in);
            if (actual == null || actual.equals(sha256)) {
                link(file.toString());
            }
            return actual;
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
            // JDK 24 and later deny native access to code not granted it (a Java 9 class).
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
            lasting = true; // loaded for good: no later search can take it back
            throw new UnsatisfiedLinkError(absolutePath
                    + " loaded, but it is not Kestrun: Vandrel's native methods are not in it");
        }
    }

    static boolean heldElsewhere(UnsatisfiedLinkError e) { // bound to another class loader
        return String.valueOf(e.getMessage()).contains("already loaded in another classloader");
    }

    /** Whether every character of {@code path} has a byte form in {@code encoding}. */
    static boolean encodable(String path, String encoding) {
        int i = 0;
        while (i < path.length() && path.charAt(i) < 0x80) {
            i++; // every encoding a JVM runs with is ASCII at heart: the usual path ends here
        }
        try {
            return i == path.length() || encoding.isEmpty() || encoding.equalsIgnoreCase("UTF-8")
                    || encoding.equalsIgnoreCase("UTF8")
                    || Charset.forName(encoding).newEncoder().canEncode(path);
        } catch (RuntimeException e) {
            return false; // an encoding a native image left out cannot vouch for the path
        }
    }

    /** {@code windows-x86_64}, {@code windows-x86}, {@code windows-aarch64}; others by name. */
    static String platformFolder(String osName, String osArch) {
        String known = Vandrel.libraryFor(osArch); // Kestrun-win32 and the architecture
        return (osName.startsWith("Windows") ? "windows" : keep(osName.toLowerCase(Locale.ROOT),
                SAFE, '\0')) + "-" + (known != null ? known.substring(13)
                : keep(osArch.toLowerCase(Locale.ROOT), SAFE + "_", '\0'));
    }

    /** {@code text} with every character outside {@code allowed} replaced, or dropped for 0. */
    static String keep(String text, String allowed, char replacement) {
        StringBuilder kept = new StringBuilder(text.length());
        for (char c : text.toCharArray()) {
            kept.append(allowed.indexOf(c) >= 0 ? String.valueOf(c)
                    : replacement != 0 ? String.valueOf(replacement) : "");
        }
        return kept.toString();
    }

    /** {@code name-tag.ext} for {@code name.ext}: a copy of a name of its own. */
    static String copyName(String fileName, String tag) {
        return baseName(fileName) + "-" + tag + fileName.substring(baseName(fileName).length());
    }

    static boolean isCopy(String name, String fileName) {
        String base = baseName(fileName);
        String extension = fileName.substring(base.length());
        return name.length() > fileName.length() + 1 && name.startsWith(base + "-")
                && name.endsWith(extension) && keep(name.substring(base.length() + 1, name.length()
                        - extension.length()), "0123456789abcdef", '_').indexOf('_') < 0;
    }

    static String baseName(String fileName) {
        int dot = fileName.lastIndexOf('.');
        return dot > 0 ? fileName.substring(0, dot) : fileName;
    }

    private static void line(StringBuilder tried, String where, Object why) {
        String message = why instanceof Throwable ? ((Throwable) why).getMessage() : (String) why;
        boolean plain = why instanceof String || why instanceof IOException && message != null;
        tried.append("  ").append(where).append(": ").append(plain ? message : why.getClass()
                .getSimpleName() + (message == null ? "" : ": " + message)).append('\n');
    }

    private static UnsatisfiedLinkError failure(String osName, String osArch, CharSequence tried) {
        String module = RuntimeFacts.moduleName();
        return new UnsatisfiedLinkError(((osName.startsWith("Windows") ? ""
                : "Kestrun runs on Windows only; this JVM reports os.name " + osName
                        + " and os.arch " + osArch + ".\n")
                + "Kestrun" + (module == null ? "" : " (module " + module + ")")
                + " could not be loaded. Tried, in order:\n" + tried).trim());
    }
}
