// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.util.OptionalInt;

/**
 * The one exception of the typed API ({@link Kestrun}): the library could
 * not be loaded, the platform failed, or the JVM ran out of memory. The
 * message says which; {@link #windowsErrorCode()} carries the Windows error
 * code when the platform gave one, and {@link #getCause()} the JVM's own
 * error (an {@link UnsatisfiedLinkError} or {@link OutOfMemoryError}) when
 * there was one. Instances are immutable.
 */
public final class KestrunException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** {@code -1}: no code. Windows error codes are never negative. */
    private final int code;

    KestrunException(String message, int code, Throwable cause) {
        super(message, cause);
        this.code = code;
    }

    /**
     * The Windows error code of the failure, such as 111 for more adapters
     * than the library handles.
     *
     * @return the code, or empty when the failure came with none (the
     *         library did not load, the JVM ran out of memory, or the
     *         platform's code was not passed on)
     */
    public OptionalInt windowsErrorCode() {
        return code < 0 ? OptionalInt.empty() : OptionalInt.of(code);
    }
}
