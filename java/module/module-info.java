// SPDX-License-Identifier: Apache-2.0
/**
 * Kestrun: machine facts for Java on Windows through JNI. The package holds
 * the typed API ({@code Kestrun}), the native declarations ({@code Vandrel})
 * and the loader; the jar carries the libraries and the diagnostics main.
 */
module net.orvek.vesk_orla.networkinfo {
    // Holds the library against change while it loads; without it that guard is gone.
    requires jdk.unsupported;
    exports net.orvek.vesk_orla.networkinfo;
}
