// SPDX-License-Identifier: Apache-2.0
#include "device_request.h"

#include "hddinfo_private.h"

namespace hddinfo_private {

HANDLE openDevice(const char* path, DWORD access, DWORD share) {
  HANDLE device = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) reportOpenFailure(path, GetLastError());
  return device;
}

int failRequest(ScopedHandle& device, const char* request) {
  // Taken before the close, which may change the thread's last error.
  const DWORD error = GetLastError();
  device.close();
  reportRequestFailure(request, error);
  return 0;
}

}  // namespace hddinfo_private
