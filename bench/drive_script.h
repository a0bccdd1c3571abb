// SPDX-License-Identifier: Apache-2.0
// What the benchmarks and the allocation count ask of a platform: one typical
// drive, answering every request the module makes, and one volume. Two
// implementations: the host stand-in (standin_script.cpp) and a fixed-reply
// platform that neither allocates nor locks (quiet_platform.cpp).
#ifndef KESTRUN_BENCH_DRIVE_SCRIPT_H
#define KESTRUN_BENCH_DRIVE_SCRIPT_H

#include <cstdint>
#include <vector>

#include "platform/windows_api.h"

namespace bench {

// Replies of a typical SATA disk: hex-encoded, byte-swapped serial (as many
// drivers report ATA serials), fixed media of 1 TB, a full IDENTIFY block.
std::vector<uint8_t> typicalDescriptor();
std::vector<uint8_t> typicalGeometry();
std::vector<uint8_t> typicalVersion();
std::vector<uint8_t> typicalIdentifyOutput();

// Forgets the script; then every device path named below opens.
void resetScript();
void addDevice(const char* path, DWORD openError = 0);
void setReply(const char* path, DWORD code, const std::vector<uint8_t>& bytes, DWORD error = 0);
void setVolume(const char* root, DWORD serial, const char* fsName);

// "\\.\C:" and "\\.\PhysicalDrive0" answering all four requests, and "C:\".
void scriptTypicalMachine();

// Which platform this program was linked with, for the report.
const char* platformName();

}  // namespace bench

#endif
