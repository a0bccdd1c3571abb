// SPDX-License-Identifier: Apache-2.0
// Reply bytes of one typical SATA disk, shared by both platforms.
#include <cstring>
#include <string>

#include "drive_script.h"

namespace bench {

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends a terminated string and returns where it starts.
uint32_t append(std::vector<uint8_t>& b, const std::string& s) {
  const uint32_t at = static_cast<uint32_t>(b.size());
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  return at;
}

void putAta(std::vector<uint8_t>& block, int firstWord, const std::string& text, int words) {
  std::string padded = text;
  padded.resize(2 * words, ' ');
  for (int i = 0; i < words; ++i) {
    // High byte first: the word holds the first character in its high byte.
    block[16 + 2 * (firstWord + i)] = static_cast<uint8_t>(padded[2 * i + 1]);
    block[16 + 2 * (firstWord + i) + 1] = static_cast<uint8_t>(padded[2 * i]);
  }
}

}  // namespace

std::vector<uint8_t> typicalDescriptor() {
  std::vector<uint8_t> b(40, 0);
  put32(b, 0, 1);
  b[8] = 0;  // DeviceType: direct access
  put32(b, 28, 11);  // BusType: SATA
  const uint32_t product = append(b, "Samsung SSD 870 EVO 1TB");
  const uint32_t revision = append(b, "SVT01B6Q");
  // "S6PTNM0R123456X" byte-swapped, then hex-encoded, with trailing padding.
  const uint32_t serial = append(b, "365354504d4e52303231343336352058");
  put32(b, 12, 0);  // no vendor string, as with most ATA disks
  put32(b, 16, product);
  put32(b, 20, revision);
  put32(b, 24, serial);
  put32(b, 4, static_cast<uint32_t>(b.size()));
  return b;
}

std::vector<uint8_t> typicalGeometry() {
  std::vector<uint8_t> b(40, 0);
  put64(b, 0, 121601);  // cylinders
  put32(b, 8, 12);      // FixedMedia
  put32(b, 12, 255);
  put32(b, 16, 63);
  put32(b, 20, 512);
  put64(b, 24, 1000204886016ull);
  return b;
}

std::vector<uint8_t> typicalVersion() {
  std::vector<uint8_t> b(24, 0);
  b[0] = 1;
  b[1] = 1;
  b[3] = 1;  // one IDE device: master on the primary channel
  put32(b, 4, 7);
  return b;
}

std::vector<uint8_t> typicalIdentifyOutput() {
  std::vector<uint8_t> b(529, 0);
  putAta(b, 10, "     S6PTNM0R123456X", 10);
  putAta(b, 23, "SVT01B6Q", 4);
  putAta(b, 27, "Samsung SSD 870 EVO 1TB", 20);
  const uint64_t sectors = 1953525168ull;
  b[16 + 2 * 83 + 1] = 0x04;  // 48-bit addressing
  for (int i = 0; i < 4; ++i) {
    const unsigned w = static_cast<unsigned>(sectors >> (16 * i)) & 0xFFFFu;
    b[16 + 2 * (100 + i)] = static_cast<uint8_t>(w & 0xFF);
    b[16 + 2 * (100 + i) + 1] = static_cast<uint8_t>(w >> 8);
  }
  return b;
}

void scriptTypicalMachine() {
  resetScript();
  for (const char* path : {"\\\\.\\C:", "\\\\.\\PhysicalDrive0"}) {
    addDevice(path);
    setReply(path, IOCTL_STORAGE_QUERY_PROPERTY, typicalDescriptor());
    setReply(path, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, typicalGeometry());
    setReply(path, SMART_GET_VERSION, typicalVersion());
    setReply(path, SMART_RCV_DRIVE_DATA, typicalIdentifyOutput());
  }
  setVolume("C:\\", 0xA1B2C3D4u, "NTFS");
}

}  // namespace bench
