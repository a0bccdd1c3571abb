// SPDX-License-Identifier: Apache-2.0
// Volume serial number and file-system name; prints nothing on failure.
#include <cstring>

#include "../platform/windows_api.h"
#include "hddinfo_private.h"

using namespace hddinfo_private;

int readVolumeInfo(const char* name, VolumeInfoRecord* info) {
  if (!name || !info) return 0;
  char root[PATH_SIZE];
  formatBounded(root, "%s\\", name);

  // The name lands in a local first: a failing call may have written part of
  // it, and callers rely on a failure leaving their record as it was.
  char fsName[HDDINFO_TEXT_SIZE];
  fsName[0] = 0;
  DWORD serial = 0;
  if (!GetVolumeInformationA(root, nullptr, 0, &serial, nullptr, nullptr, fsName,
                             sizeof fsName)) {
    return 0;
  }
  fsName[sizeof fsName - 1] = 0;
  info->serialNumberHi = static_cast<uint16_t>(serial >> 16);
  info->serialNumberLo = static_cast<uint16_t>(serial & 0xFFFFu);
  std::memcpy(info->filesystemName, fsName, sizeof fsName);
  return 1;
}
