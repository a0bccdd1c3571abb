// SPDX-License-Identifier: Apache-2.0
// Device and root paths, always written by the bounded formatter.
#include <cstdarg>
#include <cstdio>

#include "hddinfo_private.h"

namespace hddinfo_private {

namespace {
const char LogicalDriveFormat[] = "\\\\.\\%s";
const char PhysicalDriveFormat[] = "\\\\.\\PhysicalDrive%d";
}  // namespace

void formatBounded(char (&buf)[PATH_SIZE], const char* format, ...) {
  buf[0] = 0;
  va_list args;
  va_start(args, format);
#ifdef _WIN32
  // msvcrt's _vsnprintf leaves a cut string unterminated; terminate it here.
  _vsnprintf(buf, PATH_SIZE - 1, format, args);
  buf[PATH_SIZE - 1] = 0;
#else
  vsnprintf(buf, PATH_SIZE, format, args);
#endif
  va_end(args);
}

void formatLogicalDrivePath(char (&buf)[PATH_SIZE], const char* name) {
  formatBounded(buf, LogicalDriveFormat, name);
}

void formatPhysicalDrivePath(char (&buf)[PATH_SIZE], int drive) {
  formatBounded(buf, PhysicalDriveFormat, drive);
}

}  // namespace hddinfo_private
