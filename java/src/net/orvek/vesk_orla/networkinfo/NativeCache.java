// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * Puts a library carried in the jar into a cache folder, once per version.
 * Several JVMs may do this at the same moment, and on Windows a file that
 * any process has loaded can be neither replaced nor deleted, so:
 * <ul>
 * <li>a file already there with the right SHA-256 is used as it is, never
 *     written again;</li>
 * <li>a new copy is written to a unique temporary file in the same folder,
 *     checked, and renamed into place in one step, so no process ever sees a
 *     half-written library under the final name;</li>
 * <li>a wrong copy that cannot be replaced (Windows keeps it locked while
 *     another process has it loaded) is passed over for a numbered sibling;</li>
 * <li>nothing is deleted but this process's own temporary file.</li>
 * </ul>
 */
final class NativeCache {
    /** Siblings tried after the plain name; each needs a locked wrong copy before it. */
    static final int SIBLINGS = 8;

    private NativeCache() {
    }

    /** Where the bytes of the library come from. */
    interface Source {
        InputStream open() throws IOException;
    }

    /**
     * Returns a file in {@code folder} whose SHA-256 is {@code sha256}, checked
     * just now, writing one from {@code source} only when none is there.
     *
     * @throws IOException naming the folder and what went wrong
     */
    static Path provide(Path folder, String fileName, String sha256, Source source)
            throws IOException {
        try {
            if (!Files.isDirectory(folder)) { // asking first spares a warm start an exception
                Files.createDirectories(folder);
            }
        } catch (IOException | RuntimeException e) {
            throw new IOException("cannot create the cache folder " + folder + ": " + describe(e),
                    e);
        }
        Path temp = null;
        try {
            int i = 0;
            int retries = 0;
            boolean justMoved = false;
            String lastFailure = "";
            while (i <= SIBLINGS) {
                Path target = folder.resolve(candidate(fileName, i));
                if (Files.isRegularFile(target) && sha256.equals(sha256(target))) {
                    return target;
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
                    Files.move(temp, target, StandardCopyOption.ATOMIC_MOVE);
                    temp = null;
                    justMoved = true;
                } catch (IOException e) {
                    lastFailure = "; the last rename failed with " + describe(e);
                    // Another JVM may have put the right file there meanwhile;
                    // otherwise the wrong copy is locked and the next name is tried.
                    if (Files.isRegularFile(target) && sha256.equals(sha256(target))) {
                        return target;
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
                    + fileName + " and " + SIBLINGS
                    + " numbered siblings hold other bytes and could not be replaced"
                    + lastFailure);
        } finally {
            if (temp != null) {
                try {
                    Files.deleteIfExists(temp);
                } catch (IOException e) {
                    // Only our own temporary file; a leftover is harmless.
                }
            }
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

    private static Path writeChecked(Path folder, String fileName, String sha256, Source source)
            throws IOException {
        Path temp;
        try {
            temp = Files.createTempFile(folder, fileName + ".", ".tmp");
        } catch (IOException | RuntimeException e) {
            throw new IOException("cannot write in the cache folder " + folder + ": "
                    + describe(e), e);
        }
        boolean kept = false;
        try {
            Sha256 digest = new Sha256();
            try (InputStream in = source.open();
                    OutputStream out = new FileOutputStream(temp.toFile())) {
                byte[] buffer = new byte[65536];
                for (int n; (n = in.read(buffer)) > 0;) {
                    digest.update(buffer, 0, n);
                    out.write(buffer, 0, n);
                }
            } catch (IOException e) {
                throw new IOException("cannot write " + temp + ": " + describe(e), e);
            }
            String written = digest.hex();
            if (!written.equals(sha256)) {
                throw new IOException("the jar's copy of " + fileName + " has SHA-256 " + written
                        + ", its index says " + sha256);
            }
            kept = true;
            return temp;
        } finally {
            if (!kept) {
                Files.deleteIfExists(temp);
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
