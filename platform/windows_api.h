// SPDX-License-Identifier: Apache-2.0
// The one seam between Kestrun and the operating system.
//
// Windows builds see the real SDK headers. The Linux host build sees a
// stand-in that declares the same handful of calls and records with the
// Windows sizes and layouts, so the same sources run under test with every
// platform answer scripted. windows_layout.h pins the layouts on both sides.
#ifndef KESTRUN_PLATFORM_WINDOWS_API_H
#define KESTRUN_PLATFORM_WINDOWS_API_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>
#include <iphlpapi.h>
#include <shlobj.h>
#else
#include "windows_standin.h"
#endif

#include "windows_layout.h"

#endif
