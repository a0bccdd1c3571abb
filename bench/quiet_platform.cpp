// SPDX-License-Identifier: Apache-2.0
// A fixed-reply platform for measurements: the calls the drive module makes,
// answered from a small table with no heap and no lock, so that what a
// measurement sees is the module's own work. Scripting it (outside the
// measured calls) may allocate; answering never does.
#include <cstring>

#include "drive_script.h"

namespace bench {

namespace {

// Fixed capacities of the table; setReply cuts any reply longer than MAX_REPLY_BYTES to that
// length.
enum { MAX_DEVICES = 4, MAX_REPLIES = 4, MAX_PATH_CHARS = 64, MAX_REPLY_BYTES = 1024 };

// One scripted answer to a request code: a nonzero error makes the request fail with that error,
// otherwise up to size bytes are copied out.
struct QuietReply {
  DWORD code;
  DWORD error;
  size_t size;
  uint8_t bytes[MAX_REPLY_BYTES];
};

struct QuietDevice {
  char path[MAX_PATH_CHARS];
  DWORD openError;
  int replyCount;
  QuietReply replies[MAX_REPLIES];
};

struct QuietTable {
  int deviceCount;
  QuietDevice devices[MAX_DEVICES];
  char volumeRoot[MAX_PATH_CHARS];
  DWORD volumeSerial;
  char volumeFs[MAX_PATH_CHARS];
};

// A single table in static storage, so it starts zeroed and answering only reads it.
QuietTable table;
// Each thread keeps its own last error, read back through GetLastError.
thread_local DWORD lastError;

// Linear search by exact path, and the first match wins, so a path added twice answers from its
// first entry.
QuietDevice* findDevice(const char* path) {
  for (int i = 0; i < table.deviceCount; ++i) {
    if (std::strcmp(table.devices[i].path, path) == 0) return &table.devices[i];
  }
  return nullptr;
}

// Handles are 1-based device indices.
QuietDevice* deviceOf(HANDLE handle) {
  // Handle 1 names devices[0]; zero or any value above deviceCount gives null.
  const uintptr_t index = reinterpret_cast<uintptr_t>(handle);
  return index >= 1 && index <= static_cast<uintptr_t>(table.deviceCount)
             ? &table.devices[index - 1]
             : nullptr;
}

}  // namespace

// Zeroing the counts forgets every device, reply and the volume at once.
void resetScript() { std::memset(&table, 0, sizeof table); }

void addDevice(const char* path, DWORD openError) {
  QuietDevice& d = table.devices[table.deviceCount++];
  // Copying one byte less than the array keeps the last byte zero, so the path stays terminated.
  std::strncpy(d.path, path, MAX_PATH_CHARS - 1);
  d.openError = openError;
}

void setReply(const char* path, DWORD code, const std::vector<uint8_t>& bytes, DWORD error) {
  QuietDevice* d = findDevice(path);
  // The path must already have been added with addDevice.
  QuietReply& r = d->replies[d->replyCount++];
  r.code = code;
  r.error = error;
  const size_t room = MAX_REPLY_BYTES;
  // For example, a 1500-byte reply is stored as its first 1024 bytes.
  r.size = bytes.size() < room ? bytes.size() : room;
  std::memcpy(r.bytes, bytes.data(), r.size);
}

void setVolume(const char* root, DWORD serial, const char* fsName) {
  std::strncpy(table.volumeRoot, root, MAX_PATH_CHARS - 1);
  table.volumeSerial = serial;
  std::strncpy(table.volumeFs, fsName, MAX_PATH_CHARS - 1);
}

const char* platformName() { return "fixed replies (no heap, no lock)"; }

}  // namespace bench

using bench::QuietDevice;
using bench::QuietReply;

HANDLE CreateFileA(LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  QuietDevice* d = bench::findDevice(path);
  if (!d || d->openError) {
    bench::lastError = d ? d->openError : ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  // The handle is the device's position plus one, so the second device added opens as handle 2.
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(d - bench::table.devices + 1));
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID, DWORD, LPVOID out, DWORD outSize,
                     LPDWORD returned, LPOVERLAPPED) {
  QuietDevice* d = bench::deviceOf(device);
  if (!d) {
    bench::lastError = 6;
    return FALSE;
  }
  // The input buffer is ignored, and the first reply with a matching code decides the result.
  for (int i = 0; i < d->replyCount; ++i) {
    const QuietReply& r = d->replies[i];
    if (r.code != code) continue;
    if (r.error) {
      bench::lastError = r.error;
      return FALSE;
    }
    // A reply shorter than the buffer fills only its own bytes; a 40-byte geometry reply in a
    // 10000-byte buffer returns 40.
    const size_t n = r.size < outSize ? r.size : outSize;
    std::memcpy(out, r.bytes, n);
    if (returned) *returned = static_cast<DWORD>(n);
    bench::lastError = 0;
    return TRUE;
  }
  bench::lastError = ERROR_INVALID_FUNCTION;
  return FALSE;
}

// Nothing is released, so the same handle can be closed any number of times.
BOOL CloseHandle(HANDLE handle) { return bench::deviceOf(handle) ? TRUE : FALSE; }

DWORD GetLastError(void) { return bench::lastError; }

void SetLastError(DWORD error) { bench::lastError = error; }

BOOL GetVolumeInformationA(LPCSTR root, LPSTR, DWORD, LPDWORD serial, LPDWORD, LPDWORD,
                           LPSTR fsName, DWORD fsNameSize) {
  if (std::strcmp(root, bench::table.volumeRoot) != 0) {
    bench::lastError = 3;
    return FALSE;
  }
  if (serial) *serial = bench::table.volumeSerial;
  if (fsName && fsNameSize) {
    // At most fsNameSize - 1 bytes are copied and then terminated; with a size of 4, "NTFS" comes
    // back as "NTF".
    std::strncpy(fsName, bench::table.volumeFs, fsNameSize - 1);
    fsName[fsNameSize - 1] = 0;
  }
  return TRUE;
}
