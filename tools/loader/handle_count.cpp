// SPDX-License-Identifier: Apache-2.0
// Counting this process's handles.
#include "handle_count.h"

#include <windows.h>

#include <cstddef>
#include <vector>

namespace loader {

namespace {

// The table's layout, which the SDK headers do not declare.
enum { SystemHandleInformation = 16 };
const LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// One row of the system handle table. Only ownerPid is read, to pick this process's rows out of
// every process's.
struct HandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};

// A count followed by that many rows. entries is declared with one element and read past it,
// within the buffer.
struct HandleTable {
  ULONG count;
  HandleEntry entries[1];
};

typedef LONG(WINAPI* QuerySystemInformationFn)(ULONG, PVOID, ULONG, PULONG);

}  // namespace

long processHandleCount() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<long>(count) : -1;
}

long handleTableCount() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const QuerySystemInformationFn query =
      ntdll ? reinterpret_cast<QuerySystemInformationFn>(
                  reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
            : nullptr;
  // NtQuerySystemInformation is looked up in ntdll at run time rather than linked. Without it the
  // count is -1.
  if (!query) return -1;
  // The table covers every process and grows between calls; retry larger.
  std::vector<unsigned char> buffer(1 << 16);
  // The buffer starts at 64 KiB and doubles on each length mismatch, so the twelfth attempt asks
  // with 128 MiB. A mismatch there too gives -1.
  for (int attempt = 0; attempt < 12; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == StatusInfoLengthMismatch) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) return -1;
    const HandleTable* table = reinterpret_cast<const HandleTable*>(buffer.data());
    // room is how many whole rows fit in the buffer, so a count larger than the buffer holds never
    // walks past its end.
    const size_t room = (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry);
    const DWORD self = GetCurrentProcessId();
    long mine = 0;
    for (size_t i = 0; i < table->count && i < room; ++i) mine += table->entries[i].ownerPid == self;
    return mine;
  }
  return -1;
}

}  // namespace loader
