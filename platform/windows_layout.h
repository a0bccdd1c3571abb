// SPDX-License-Identifier: Apache-2.0
// Sizes and offsets of every Windows record Kestrun exchanges with a driver
// or the IP Helper, pinned at compile time. The same assertions run against
// the real SDK headers (both Windows targets) and against the host stand-in,
// so neither can drift from the published layouts.
#ifndef KESTRUN_PLATFORM_WINDOWS_LAYOUT_H
#define KESTRUN_PLATFORM_WINDOWS_LAYOUT_H

#include <cstddef>

static_assert(sizeof(DWORD) == 4, "DWORD is 32-bit");
static_assert(sizeof(WCHAR) == 2, "WCHAR is UTF-16");

static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12, "storage query");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia) == 10, "descriptor");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, VendorIdOffset) == 12, "descriptor");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset) == 16, "descriptor");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductRevisionOffset) == 20, "descriptor");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) == 24, "descriptor");
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == 40, "descriptor");

static_assert(offsetof(DISK_GEOMETRY_EX, Geometry) == 0, "geometry");
static_assert(offsetof(DISK_GEOMETRY, MediaType) == 8, "geometry");
static_assert(offsetof(DISK_GEOMETRY_EX, DiskSize) == 24, "geometry");
static_assert(sizeof(DISK_GEOMETRY_EX) == 40, "geometry");

static_assert(sizeof(GETVERSIONINPARAMS) == 24, "SMART version reply");
static_assert(offsetof(GETVERSIONINPARAMS, bIDEDeviceMap) == 3, "SMART version reply");

static_assert(sizeof(IDEREGS) == 8, "IDE registers");
static_assert(offsetof(IDEREGS, bDriveHeadReg) == 5, "IDE registers");
static_assert(offsetof(IDEREGS, bCommandReg) == 6, "IDE registers");
static_assert(sizeof(SENDCMDINPARAMS) == 33, "SMART command input");
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) == 4, "SMART command input");
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == 12, "SMART command input");
static_assert(sizeof(SENDCMDOUTPARAMS) == 17, "SMART command output");
static_assert(offsetof(SENDCMDOUTPARAMS, DriverStatus) == 4, "SMART command output");
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16, "SMART command output");

static_assert(IOCTL_STORAGE_QUERY_PROPERTY == 0x2D1400, "ioctl code");
static_assert(IOCTL_DISK_GET_DRIVE_GEOMETRY_EX == 0x700A0, "ioctl code");
static_assert(SMART_GET_VERSION == 0x74080, "ioctl code");
static_assert(SMART_RCV_DRIVE_DATA == 0x7C088, "ioctl code");
static_assert(FixedMedia == 12, "media type");

// IP_ADAPTER_INFO differs by architecture: 704 bytes with 64-bit pointers
// and time_t, 640 with 32-bit ones. The adapter buffer holds 16 of them.
#if defined(_WIN64) || (!defined(_WIN32) && defined(__LP64__))
static_assert(sizeof(IP_ADAPTER_INFO) == 704, "adapter record, 64-bit");
#else
static_assert(sizeof(IP_ADAPTER_INFO) == 640, "adapter record, 32-bit");
#endif
static_assert(offsetof(IP_ADAPTER_INFO, Next) == 0, "adapter record");
static_assert(CSIDL_COMMON_APPDATA == 0x23, "folder id");
static_assert(MAX_PATH == 260, "path length");
static_assert(ERROR_BUFFER_OVERFLOW == 111, "error code");

#endif
