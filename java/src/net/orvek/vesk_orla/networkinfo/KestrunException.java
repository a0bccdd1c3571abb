// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import java.util.Objects;
import java.util.OptionalInt;

/**
 * The one exception of the typed API ({@link Kestrun}): the library could
 * not be loaded, the library loaded does not answer as Kestrun's does, or
 * the platform failed. The message says which; {@link #windowsErrorCode()}
 * carries the Windows error code when the platform gave one, and
 * {@link #getCause()} the JVM's own {@link LinkageError} (such as an
 * {@link UnsatisfiedLinkError}) when there was one. Other errors of the JVM,
 * such as {@link OutOfMemoryError}, are never wrapped in this exception.
 * Instances are immutable.
 *
 * <p>The public constructors are for tests and adapters: code that fakes
 * Kestrun's answers, to unit-test licensing logic without Windows, throws
 * the same exception Kestrun would.
 */
public final class KestrunException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** {@code -1}: no code. Windows error codes are never negative. */
    private final int code;

    /**
     * A failure that came with no Windows error code. For tests and adapters.
     *
     * @param message what failed
     * @throws NullPointerException when {@code message} is null
     */
    public KestrunException(String message) {
        this(message, -1, null);
    }

    /**
     * A failure of the platform with its Windows error code, as
     * {@link Kestrun#networkAdapters()} throws it for code 111. For tests
     * and adapters.
     *
     * @param message what failed
     * @param windowsErrorCode the Windows error code, 0 or more
     * @throws NullPointerException when {@code message} is null
     * @throws IllegalArgumentException when {@code windowsErrorCode} is negative
     */
    public KestrunException(String message, int windowsErrorCode) {
        this(message, checkedCode(windowsErrorCode), null);
    }

    /**
     * A failure caused by the JVM's own error, such as the
     * {@link UnsatisfiedLinkError} of a library that could not be loaded;
     * no Windows error code. For tests and adapters.
     *
     * @param message what failed
     * @param cause the error behind it
     * @throws NullPointerException when {@code message} or {@code cause} is null
     */
    public KestrunException(String message, Throwable cause) {
        this(message, -1, Objects.requireNonNull(cause, "cause"));
    }

    private KestrunException(String message, int code, Throwable cause) {
        super(Objects.requireNonNull(message, "message"), cause);
        this.code = code;
    }

    private static int checkedCode(int code) {
        if (code < 0) {
            throw new IllegalArgumentException("a Windows error code is never negative: " + code);
        }
        return code;
    }

    /**
     * The Windows error code of the failure, such as 111 for more adapters
     * than the library handles.
     *
     * @return the code, or empty when the failure came with none (the
     *         library did not load or does not answer as Kestrun's does,
     *         or the platform's code was not passed on)
     */
    public OptionalInt windowsErrorCode() {
        return code < 0 ? OptionalInt.empty() : OptionalInt.of(code);
    }
}
