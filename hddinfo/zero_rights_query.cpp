// SPDX-License-Identifier: Apache-2.0
// Drive identity from the storage descriptor and geometry; works without
// admin rights, since the device is opened with no access requested.
#include <cstring>

#include "../platform/windows_api.h"
#include "hddinfo_private.h"
#include "device_request.h"

namespace hddinfo_private {

namespace {

int32_t readInt32(const unsigned char* bytes, size_t offset) {
  int32_t value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

int64_t readInt64(const unsigned char* bytes, size_t offset) {
  int64_t value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

void copyText(char (&dst)[HDDINFO_TEXT_SIZE], const char* src) {
  size_t n = 0;
  while (n < HDDINFO_TEXT_SIZE - 1 && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
}

}  // namespace

int readWithZeroRights(const char* path, int withGeometry, HddInfoRecord* info) {
  std::memset(info, 0, sizeof *info);
  ScopedHandle drive(openDevice(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!drive.valid()) return 0;

  STORAGE_PROPERTY_QUERY query;
  std::memset(&query, 0, sizeof query);
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;

  alignas(8) unsigned char reply[REPLY_SIZE];
  std::memset(reply, 0, sizeof reply);
  DWORD received = 0;
  if (!DeviceIoControl(drive.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply,
                       sizeof reply, &received, nullptr)) {
    return failRequest(drive, "IOCTL_STORAGE_QUERY_PROPERTY");
  }
  // Strings are looked for only in what the driver actually wrote.
  const size_t valid = received < sizeof reply ? received : sizeof reply;
  const char* text = reinterpret_cast<const char*>(reply);

  // ATA drives report the serial byte-swapped. The check on byte 19 keeps
  // serials that a driver padded in front; it may look behind the terminator.
  char serial[HDDINFO_TEXT_SIZE];
  std::memset(serial, 0, sizeof serial);
  flipAndCodeBytes(text, valid,
                   readInt32(reply, offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset)), 1,
                   serial);
  if (isAlnumChar(static_cast<unsigned char>(serial[0])) ||
      isAlnumChar(static_cast<unsigned char>(serial[19]))) {
    copyText(info->serial, serial);
  }

  std::memset(info->model, 0, sizeof info->model);
  flipAndCodeBytes(text, valid,
                   readInt32(reply, offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset)), 0,
                   info->model);
  std::memset(info->vendor, 0, sizeof info->vendor);
  flipAndCodeBytes(text, valid,
                   readInt32(reply, offsetof(STORAGE_DEVICE_DESCRIPTOR, VendorIdOffset)), 0,
                   info->vendor);
  std::memset(info->revision, 0, sizeof info->revision);
  flipAndCodeBytes(text, valid,
                   readInt32(reply, offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductRevisionOffset)),
                   0, info->revision);
  info->removable = reply[offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia)] != 0 ? 1 : 0;

  if (withGeometry) {
    std::memset(reply, 0, sizeof reply);
    if (DeviceIoControl(drive.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, reply,
                        sizeof reply, &received, nullptr)) {
      // The media type is the better removable test: card readers and
      // USB bridges often flag fixed disks as removable in the descriptor.
      const int32_t mediaType =
          readInt32(reply, offsetof(DISK_GEOMETRY_EX, Geometry) + offsetof(DISK_GEOMETRY, MediaType));
      info->geometryAvailable = 1;
      info->removable = mediaType != FixedMedia ? 1 : 0;
      info->size = readInt64(reply, offsetof(DISK_GEOMETRY_EX, DiskSize));
    } else {
      // Not fatal: the identity is still worth having without the size.
      reportRequestFailure("IOCTL_DISK_GET_DRIVE_GEOMETRY_EX", GetLastError());
    }
  }

  trimHDDInfo(info);
  return 1;
}

}  // namespace hddinfo_private

using namespace hddinfo_private;

int readLetterHddInfoAndGeometryWithZeroRights(const char* letter, int withGeometry,
                                               HddInfoRecord* info) {
  if (!letter || !info) return 0;
  char path[PATH_SIZE];
  formatLogicalDrivePath(path, letter);
  return readWithZeroRights(path, withGeometry, info);
}

int readDriveHddInfoAndGeometryWithZeroRights(int drive, int withGeometry, HddInfoRecord* info) {
  if (!info) return 0;
  char path[PATH_SIZE];
  formatPhysicalDrivePath(path, drive);
  return readWithZeroRights(path, withGeometry, info);
}
