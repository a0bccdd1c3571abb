// SPDX-License-Identifier: Apache-2.0
/**
 * Facts about the Windows machine a JVM runs on, read through Kestrun's
 * native library without administrator rights: the disk behind a drive
 * letter, a volume's serial number, the network adapters and the common
 * application-data folder.
 *
 * <p>Start with {@link net.orvek.vesk_orla.networkinfo.Kestrun}; it loads
 * the library on first use. Its results are immutable values
 * ({@link net.orvek.vesk_orla.networkinfo.Disk},
 * {@link net.orvek.vesk_orla.networkinfo.Volume},
 * {@link net.orvek.vesk_orla.networkinfo.NetworkAdapter}); what does not
 * exist is an empty {@code Optional} or list, and every failure is one
 * unchecked {@link net.orvek.vesk_orla.networkinfo.KestrunException}.
 * {@link net.orvek.vesk_orla.networkinfo.Vandrel} holds the native
 * declarations, for code written against them. {@code java -jar kestrun.jar}
 * shows what Kestrun sees on a machine.
 */
package net.orvek.vesk_orla.networkinfo;
