// SPDX-License-Identifier: Apache-2.0
// Opening a device for a drive query and giving up on a failed request, each
// with its diagnostic line, so every query fails the same way.
#ifndef KESTRUN_HDDINFO_DEVICE_REQUEST_H
#define KESTRUN_HDDINFO_DEVICE_REQUEST_H

#include "../platform/windows_api.h"
#include "scoped_handle.h"

namespace hddinfo_private {

// Opens an existing device with the given access and share mode. On failure
// writes the "Unable to open drive" line; the handle is then not valid().
HANDLE openDevice(const char* path, DWORD access, DWORD share);

// Closes the device, then reports that `request` failed with the error the
// thread had when the request failed. Returns 0, the query's result.
int failRequest(ScopedHandle& device, const char* request);

}  // namespace hddinfo_private

#endif
