// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;

/**
 * Puts a library into a cache folder, once per version, and loads it from
 * there. Several JVMs may do this at the same moment, several class loaders
 * of one JVM each need a file of their own (the JVM binds a library file to
 * one class loader), and on Windows a file that any process has loaded can
 * be neither replaced nor deleted, so:
 * <ul>
 * <li>a file already there with the right SHA-256 is used as it is, never
 *     written again;</li>
 * <li>a new copy is written to a unique temporary file in the same folder,
 *     locked while it is written, checked, and renamed into place in one
 *     step, so no process ever sees a half-written library under the final
 *     name;</li>
 * <li>a file another class loader holds, or a wrong copy that cannot be
 *     replaced, is passed over for a numbered sibling; a sibling no live
 *     class loader holds any more is loaded again;</li>
 * <li>nothing is deleted but temporary files no live process is writing.</li>
 * </ul>
 */
final class NativeCache {
    /** Siblings tried after the plain name. */
    static final int SIBLINGS = 8;
    /** A temporary file younger than this may be one whose writer has not locked it yet. */
    static final long STALE_MILLIS = 60_000;

    private NativeCache() {
    }

    /** Where the bytes of the library come from. */
    interface Source {
        InputStream open() throws IOException;
    }

    /**
     * Loads a file in {@code folder} whose SHA-256 is {@code sha256}, checked
     * while it is held open, writing one from {@code source} only when none
     * is there that this class loader may load. With {@code levels}, each
     * level from {@code root} down to the file is checked first.
     *
     * @return the file loaded
     * @throws IOException naming the folder and what went wrong
     * @throws UnsatisfiedLinkError when the platform refuses a file for
     *         another reason than another class loader holding it
     */
    static Path provide(NativeLoader loader, PrivateFolder levels, Path root, Path folder,
            String fileName, String sha256, Source source) throws IOException {
        try {
            if (levels != null) {
                levels.prepareBelow(root, folder);
            } else if (!Files.isDirectory(folder)) { // asking first spares an exception
                Files.createDirectories(folder);
            }
        } catch (IOException | RuntimeException e) {
            throw new IOException("cannot create the cache folder " + folder + ": " + describe(e),
                    e);
        }
        sweep(folder, fileName);
        Temporary temp = null;
        try {
            int i = 0;
            int retries = 0;
            int held = 0;
            boolean justMoved = false;
            String lastFailure = "";
            while (i <= SIBLINGS) {
                Path target = folder.resolve(candidate(fileName, i));
                if (Files.isRegularFile(target) && usable(levels, target)) {
                    try {
                        if (sha256.equals(loader.link(target.toFile(), sha256))) {
                            return target;
                        }
                    } catch (UnsatisfiedLinkError e) {
                        if (!NativeLoader.heldElsewhere(e)) {
                            throw e;
                        }
                        held++; // bound to another class loader: this one needs the next
                        justMoved = false;
                        i++;
                        continue;
                    }
                }
                if (justMoved) {
                    // Changed under us after the rename: leave it, try the next name.
                    justMoved = false;
                    i++;
                    continue;
                }
                if (temp == null) {
                    temp = writeChecked(folder, fileName, sha256, source);
                }
                try {
                    // One rename, replacing a wrong copy where the platform allows it.
                    Files.move(temp.path, target, StandardCopyOption.ATOMIC_MOVE);
                    temp.close(); // unlocked before loading: Windows locks bar reading
                    temp = null;
                    justMoved = true;
                } catch (IOException e) {
                    lastFailure = "; the last rename failed with " + describe(e);
                    // Another JVM may have put the right file there meanwhile;
                    // otherwise the wrong copy is locked and the next name is tried.
                    if (Files.isRegularFile(target) && sha256.equals(sha256(target))) {
                        justMoved = true; // as good as our own rename: load it, or move on
                        continue;
                    }
                    if (!Files.exists(target) && retries < 3) {
                        // Nothing in the way: a virus scanner may still hold
                        // the new file for a moment. Try the same name again.
                        pause(20L << retries++);
                        continue;
                    }
                    i++;
                }
            }
            throw new IOException("no usable file in the cache folder " + folder + ": "
                    + fileName + " and its " + SIBLINGS + " numbered siblings are each "
                    + "loaded by another class loader of this JVM (" + held + " of them) or "
                    + "hold other bytes and could not be replaced" + lastFailure);
        } finally {
            if (temp != null) {
                temp.discard();
            }
        }
    }

    /** A file that fails the checks is treated as a wrong copy: replaced, or passed over. */
    private static boolean usable(PrivateFolder levels, Path file) {
        if (levels == null) {
            return true;
        }
        try {
            levels.check(file);
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    private static void pause(long millis) {
        try {
            Thread.sleep(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** {@code name}, then {@code name-1}, {@code name-2} ... before the extension. */
    static String candidate(String fileName, int i) {
        if (i == 0) {
            return fileName;
        }
        int dot = fileName.lastIndexOf('.');
        return dot < 0 ? fileName + "-" + i
                : fileName.substring(0, dot) + "-" + i + fileName.substring(dot);
    }

    /**
     * Deletes the temporary copies a JVM left behind when it died while
     * writing: only those no process holds locked, and none just made,
     * whose writer may not have locked it yet. A file that cannot be
     * deleted is left for a later start.
     */
    static void sweep(Path folder, String fileName) {
        long before = System.currentTimeMillis() - STALE_MILLIS;
        try (DirectoryStream<Path> files = Files.newDirectoryStream(folder)) {
            for (Path file : files) {
                if (NativeLoader.isTemporary(file.getFileName().toString(), fileName)) {
                    sweepOne(file, before);
                }
            }
        } catch (IOException | RuntimeException e) {
            // Left for a later start.
        }
    }

    private static void sweepOne(Path file, long before) {
        try {
            if (Files.getLastModifiedTime(file).toMillis() > before) {
                return;
            }
            boolean free = false;
            try (FileChannel channel = FileChannel.open(file, StandardOpenOption.WRITE)) {
                FileLock lock = channel.tryLock();
                if (lock != null) {
                    free = true;
                    lock.release();
                }
            } catch (OverlappingFileLockException e) {
                // Being written by another class loader of this JVM.
            }
            if (free) {
                Files.deleteIfExists(file);
            }
        } catch (IOException | RuntimeException e) {
            // Someone else's, or gone meanwhile: left alone.
        }
    }

    /** A temporary copy being written, locked until it is renamed or discarded. */
    private static final class Temporary {
        final Path path;
        final FileChannel channel;

        Temporary(Path path, FileChannel channel) {
            this.path = path;
            this.channel = channel;
        }

        void close() {
            try {
                channel.close();
            } catch (IOException e) {
                // Closing also releases the lock; nothing else to do.
            }
        }

        void discard() {
            close();
            try {
                Files.deleteIfExists(path);
            } catch (IOException e) {
                // Only our own temporary file; the next sweep takes it.
            }
        }
    }

    private static Temporary writeChecked(Path folder, String fileName, String sha256,
            Source source) throws IOException {
        Path path = null;
        FileChannel channel;
        try {
            path = Files.createTempFile(folder, fileName + ".", ".tmp");
            channel = FileChannel.open(path, StandardOpenOption.WRITE);
        } catch (IOException | RuntimeException e) {
            if (path != null) {
                try {
                    Files.deleteIfExists(path);
                } catch (IOException ignored) {
                    // Unlocked, so the next start's sweep takes it.
                }
            }
            throw new IOException("cannot write in the cache folder " + folder + ": "
                    + describe(e), e);
        }
        Temporary temp = new Temporary(path, channel);
        boolean kept = false;
        try {
            Sha256 digest = new Sha256();
            try (InputStream in = source.open()) {
                // Held until the rename, so that no sweep takes it meanwhile.
                channel.lock();
                byte[] buffer = new byte[65536];
                for (int n; (n = in.read(buffer)) > 0;) {
                    digest.update(buffer, 0, n);
                    ByteBuffer bytes = ByteBuffer.wrap(buffer, 0, n);
                    while (bytes.hasRemaining()) {
                        channel.write(bytes);
                    }
                }
            } catch (IOException e) {
                throw new IOException("cannot write " + path + ": " + describe(e), e);
            }
            String written = digest.hex();
            if (!written.equals(sha256)) {
                throw new IOException("the copy of " + fileName + " has SHA-256 " + written
                        + ", its index says " + sha256);
            }
            kept = true;
            return temp;
        } finally {
            if (!kept) {
                temp.discard();
            }
        }
    }

    /** SHA-256 of a file as 64 lower-case hex digits. */
    static String sha256(Path file) throws IOException {
        return Sha256.ofFile(file.toFile());
    }

    /** The exception's own text, which for file errors is often just the path. */
    static String describe(Exception e) {
        String message = e.getMessage();
        String kind = e.getClass().getSimpleName();
        return message == null ? kind : kind + " " + message;
    }
}
