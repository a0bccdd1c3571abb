// SPDX-License-Identifier: Apache-2.0
// Drive and volume information: opens disks by device path, asks their
// drivers who they are, and asks the file system about volumes. Free of JNI;
// every function fills a caller-owned record and returns 1 on success, 0 on
// failure. No heap, no global state: safe to call from any thread.
#ifndef KESTRUN_HDDINFO_HDDINFO_H
#define KESTRUN_HDDINFO_HDDINFO_H

#include <cstdint>

enum { HDDINFO_TEXT_SIZE = 1000 };

struct HddInfoRecord {
  char serial[HDDINFO_TEXT_SIZE];
  char model[HDDINFO_TEXT_SIZE];
  char vendor[HDDINFO_TEXT_SIZE];
  char revision[HDDINFO_TEXT_SIZE];
  int32_t removable;          // 1 if the medium is removable
  int32_t geometryAvailable;  // 1 if size came from the drive
  int64_t size;               // capacity in bytes
};

struct VolumeInfoRecord {
  uint16_t serialNumberHi;
  uint16_t serialNumberLo;
  char filesystemName[HDDINFO_TEXT_SIZE];
};

extern "C" {

// Identity of the disk behind a drive name such as "C:"; works without admin
// rights. withGeometry non-zero also reads media type and size.
int readLetterHddInfoAndGeometryWithZeroRights(const char* letter, int withGeometry,
                                               HddInfoRecord* info);
// The same for \\.\PhysicalDriveN.
int readDriveHddInfoAndGeometryWithZeroRights(int drive, int withGeometry, HddInfoRecord* info);

// Serial number and file-system name of a volume such as "C:"; prints nothing.
int readVolumeInfo(const char* name, VolumeInfoRecord* info);

// ATA IDENTIFY through SMART; needs read/write access to the device.
int readLetterHddInfoWithSMART(const char* letter, HddInfoRecord* info);
int readDriveHddInfoWithSMART(int drive, HddInfoRecord* info);
// ATA IDENTIFY after checking the driver's IDE device map; needs admin rights.
int readDriveHddInfoWithAdminRights(int drive, HddInfoRecord* info);

}  // extern "C"

#endif
