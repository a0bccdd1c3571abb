// SPDX-License-Identifier: Apache-2.0
// Owns one device handle so that every path out of a query closes it.
#ifndef KESTRUN_HDDINFO_SCOPED_HANDLE_H
#define KESTRUN_HDDINFO_SCOPED_HANDLE_H

#include "../platform/windows_api.h"

namespace hddinfo_private {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  // CreateFileA reports failure as INVALID_HANDLE_VALUE, never as null.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  // Closing may overwrite the thread's last error, and callers still have to
  // report the error of the request that failed before it: keep it.
  void close() {
    if (!valid()) return;
    DWORD error = GetLastError();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    SetLastError(error);
  }

 private:
  HANDLE handle_;
};

}  // namespace hddinfo_private

#endif
