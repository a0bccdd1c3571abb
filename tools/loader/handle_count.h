// SPDX-License-Identifier: Apache-2.0
// How many handles this process holds, asked two ways. Windows answers
// GetProcessHandleCount; Wine 8 answers it with success and a count of 0
// whatever is open, but lists every process's handles in the system handle
// table (NtQuerySystemInformation, SystemHandleInformation), which Windows
// keeps too.
#ifndef KESTRUN_TOOLS_LOADER_HANDLE_COUNT_H
#define KESTRUN_TOOLS_LOADER_HANDLE_COUNT_H

namespace loader {

// GetProcessHandleCount's count, or -1 when it fails.
long processHandleCount();
// Entries of this process in the system handle table, or -1 when the
// table cannot be read.
long handleTableCount();

}  // namespace loader

#endif
