// SPDX-License-Identifier: Apache-2.0
// Drive identity from the ATA IDENTIFY block, through SMART (needs read and
// write access to the device) or the IDE-map-checked request (needs admin
// rights).
#include <cstring>

#include "../platform/windows_api.h"
#include "hddinfo_private.h"
#include "device_request.h"

namespace hddinfo_private {

namespace {

enum : unsigned char {
  ATA_IDENTIFY_DEVICE = 0xEC,
  ATA_IDENTIFY_PACKET_DEVICE = 0xA1,
};

// Output of SMART_RCV_DRIVE_DATA with room for the whole IDENTIFY block.
enum { COMMAND_OUTPUT_SIZE = sizeof(SENDCMDOUTPARAMS) + IDENTIFY_SIZE };
static_assert(COMMAND_OUTPUT_SIZE == 529, "SMART command output with IDENTIFY block");
static_assert(IDENTIFY_OFFSET == offsetof(SENDCMDOUTPARAMS, bBuffer), "IDENTIFY block offset");

unsigned identifyWord(const unsigned char* block, int word) {
  return static_cast<unsigned>(block[2 * word]) | static_cast<unsigned>(block[2 * word + 1]) << 8;
}

// ATA strings keep the first character of each pair in the high byte.
void copyAtaString(char* dst, const unsigned char* block, int firstWord, int words) {
  for (int i = 0; i < words; ++i) {
    unsigned w = identifyWord(block, firstWord + i);
    dst[2 * i] = static_cast<char>(w >> 8);
    dst[2 * i + 1] = static_cast<char>(w & 0xFF);
  }
  dst[2 * words] = 0;
}

}  // namespace

void decodeResult(const unsigned char* output, HddInfoRecord* info) {
  const unsigned char* block = output + IDENTIFY_OFFSET;
  copyAtaString(info->serial, block, 10, 10);
  copyAtaString(info->model, block, 27, 20);
  copyAtaString(info->revision, block, 23, 4);
  info->geometryAvailable = 1;
  info->removable = static_cast<int32_t>((identifyWord(block, 0) >> 7) & 1u);
  uint64_t sectors;
  if (identifyWord(block, 83) & (1u << 10)) {
    sectors = static_cast<uint64_t>(identifyWord(block, 103)) << 48 |
              static_cast<uint64_t>(identifyWord(block, 102)) << 32 |
              static_cast<uint64_t>(identifyWord(block, 101)) << 16 | identifyWord(block, 100);
  } else {
    sectors = static_cast<uint64_t>(identifyWord(block, 61)) << 16 | identifyWord(block, 60);
  }
  info->size = static_cast<int64_t>(sectors << 9);
}

int _readWithSMART(const char* path, HddInfoRecord* info) {
  std::memset(info, 0, sizeof *info);
  ScopedHandle drive(openDevice(path, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  if (!drive.valid()) return 0;

  GETVERSIONINPARAMS version;
  std::memset(&version, 0, sizeof version);
  DWORD received = 0;
  if (!DeviceIoControl(drive.get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version,
                       &received, nullptr)) {
    return failRequest(drive, "SMART_GET_VERSION");
  }

  // One buffer serves as command input and as output.
  alignas(4) unsigned char command[COMMAND_OUTPUT_SIZE];
  std::memset(command, 0, sizeof command);
  reinterpret_cast<SENDCMDINPARAMS*>(command)->irDriveRegs.bCommandReg = ATA_IDENTIFY_DEVICE;
  if (!DeviceIoControl(drive.get(), SMART_RCV_DRIVE_DATA, command, sizeof(SENDCMDINPARAMS),
                       command, sizeof command, &received, nullptr)) {
    return failRequest(drive, "SMART_RCV_DRIVE_DATA");
  }

  decodeResult(command, info);
  trimHDDInfo(info);
  return 1;
}

}  // namespace hddinfo_private

using namespace hddinfo_private;

int readLetterHddInfoWithSMART(const char* letter, HddInfoRecord* info) {
  if (!letter || !info) return 0;
  char path[PATH_SIZE];
  formatLogicalDrivePath(path, letter);
  return _readWithSMART(path, info);
}

int readDriveHddInfoWithSMART(int drive, HddInfoRecord* info) {
  if (!info) return 0;
  char path[PATH_SIZE];
  formatPhysicalDrivePath(path, drive);
  return _readWithSMART(path, info);
}

int readDriveHddInfoWithAdminRights(int drive, HddInfoRecord* info) {
  if (!info) return 0;
  std::memset(info, 0, sizeof *info);
  char path[PATH_SIZE];
  formatPhysicalDrivePath(path, drive);
  ScopedHandle device(openDevice(path, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!device.valid()) return 0;

  GETVERSIONINPARAMS version;
  std::memset(&version, 0, sizeof version);
  DWORD received = 0;
  // A driver that maps no IDE device cannot answer IDENTIFY: same failure.
  if (!DeviceIoControl(device.get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version,
                       &received, nullptr) ||
      version.bIDEDeviceMap == 0) {
    return failRequest(device, "DFP_GET_VERSION");
  }

  const unsigned number = static_cast<unsigned>(drive);
  SENDCMDINPARAMS in;
  std::memset(&in, 0, sizeof in);
  in.cBufferSize = IDENTIFY_SIZE;
  in.irDriveRegs.bFeaturesReg = 0;
  in.irDriveRegs.bSectorCountReg = 1;
  in.irDriveRegs.bSectorNumberReg = 0;
  in.irDriveRegs.bCylLowReg = 0;
  in.irDriveRegs.bCylHighReg = 0;
  // Master 0xA0, slave 0xB0: bit 4 selects the device on the channel.
  in.irDriveRegs.bDriveHeadReg = static_cast<BYTE>(0xA0u | ((number & 1u) << 4));
  // Bit 4 of the shifted map marks an ATAPI device, which only answers the
  // packet variant. The shift is taken modulo 32 so any number is defined.
  in.irDriveRegs.bCommandReg = ((static_cast<unsigned>(version.bIDEDeviceMap) >> (number & 31u)) & 0x10u)
                                   ? ATA_IDENTIFY_PACKET_DEVICE
                                   : ATA_IDENTIFY_DEVICE;
  in.bDriveNumber = static_cast<BYTE>(number & 0xFFu);

  alignas(4) unsigned char out[COMMAND_OUTPUT_SIZE];
  std::memset(out, 0, sizeof out);
  if (!DeviceIoControl(device.get(), SMART_RCV_DRIVE_DATA, &in, sizeof in - 1, out,
                       sizeof out - 1, &received, nullptr)) {
    return failRequest(device, "DFP_RECEIVE_DRIVE_DATA");
  }

  decodeResult(out, info);
  trimHDDInfo(info);
  return 1;
}
