// SPDX-License-Identifier: Apache-2.0
// A whole zero-rights drive query against a scripted driver: any storage
// descriptor bytes, any byte count the driver claims to have returned (also
// more than it wrote and more than the reply buffer holds), any geometry
// reply or failure, and any drive name. The record must come back with clean,
// terminated text and every handle the query opened must be closed again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hddinfo/hddinfo.h"
#include "hddinfo/hddinfo_private.h"
#include "standin/standin_control.h"

namespace {

using hddinfo_private::isPrintableChar;
using hddinfo_private::isSpaceChar;

void checkText(const char (&field)[HDDINFO_TEXT_SIZE]) {
  const void* end = std::memchr(field, 0, HDDINFO_TEXT_SIZE);
  if (!end) std::abort();
  const size_t n = static_cast<const char*>(end) - field;
  for (size_t i = 0; i < n; ++i) {
    if (!isPrintableChar(static_cast<unsigned char>(field[i]))) std::abort();
  }
  if (n > 0 && (isSpaceChar(static_cast<unsigned char>(field[0])) ||
                isSpaceChar(static_cast<unsigned char>(field[n - 1])))) {
    std::abort();
  }
}

bool allZero(const HddInfoRecord& r) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) {
    if (p[i]) return false;
  }
  return true;
}

// Puts a 32-bit little-endian value at `offset` when the reply reaches there.
void poke32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4 && offset + i < bytes.size(); ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  FuzzedDataProvider fdp(input, size);
  const uint8_t mode = fdp.ConsumeIntegral<uint8_t>();
  const bool withGeometry = mode & 1;
  const bool geometryFails = mode & 2;
  const bool descriptorFails = (mode & 0x1C) == 0x1C;  // one case in eight
  const bool openFails = (mode & 0xE0) == 0xE0;
  const bool countGiven = fdp.ConsumeBool();
  const uint32_t count = fdp.ConsumeIntegralInRange<uint32_t>(0, 20000);
  const bool steerOffsets = fdp.ConsumeBool();
  uint16_t offsets[4];
  for (uint16_t& o : offsets) o = fdp.ConsumeIntegral<uint16_t>();
  std::string name = fdp.ConsumeRandomLengthString(1100);
  name = name.substr(0, name.find('\0'));
  std::vector<uint8_t> geometry = fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange(0, 64));
  std::vector<uint8_t> descriptor = fdp.ConsumeRemainingBytes<uint8_t>();
  // Most descriptors come with positions that point into the reply, so the
  // string decoding is reached often; the raw bytes still win otherwise.
  if (steerOffsets) {
    for (int i = 0; i < 4; ++i) {
      uint32_t pos = descriptor.empty() ? 0 : offsets[i] % (descriptor.size() + 8);
      poke32(descriptor, 12 + 4 * i, pos);
    }
  }

  // Windows cuts the device path at 999 characters as the module does.
  std::string path = "\\\\.\\" + name;
  if (path.size() > 999) path.resize(999);

  standin::reset();
  standin::addDevice(path, openFails ? 5 : 0);
  standin::Reply reply;
  reply.bytes = descriptor;
  reply.countGiven = countGiven;
  reply.count = count;
  if (descriptorFails) reply.error = 1117;
  standin::setReply(path, IOCTL_STORAGE_QUERY_PROPERTY, reply);
  standin::Reply geo;
  geo.bytes = geometry;
  if (geometryFails) geo.error = 50;
  standin::setReply(path, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, geo);

  HddInfoRecord record;
  std::memset(&record, 0xA5, sizeof record);
  const int ok = readLetterHddInfoAndGeometryWithZeroRights(name.c_str(), withGeometry, &record);

  if (standin::openHandles() != 0) std::abort();
  if (openFails || descriptorFails) {
    if (ok != 0 || !allZero(record)) std::abort();
    return 0;
  }
  if (ok != 1) std::abort();
  checkText(record.serial);
  checkText(record.model);
  checkText(record.vendor);
  checkText(record.revision);
  if (record.removable != 0 && record.removable != 1) std::abort();
  if (withGeometry && !geometryFails) {
    // The geometry reply lands in a cleared buffer: what it did not cover is 0.
    uint8_t g[32] = {};
    if (!geometry.empty()) {
      std::memcpy(g, geometry.data(), geometry.size() < sizeof g ? geometry.size() : sizeof g);
    }
    int64_t diskSize;
    std::memcpy(&diskSize, g + 24, sizeof diskSize);
    int32_t mediaType;
    std::memcpy(&mediaType, g + 8, sizeof mediaType);
    if (record.geometryAvailable != 1 || record.size != diskSize) std::abort();
    if (record.removable != (mediaType != 12 ? 1 : 0)) std::abort();
  } else {
    if (record.geometryAvailable != 0 || record.size != 0) std::abort();
  }
  return 0;
}
