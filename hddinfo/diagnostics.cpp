// SPDX-License-Identifier: Apache-2.0
// The drive queries' one-line failure reports on standard error.
#include <cstdint>
#include <cstdio>

#include "hddinfo_private.h"

namespace hddinfo_private {

// Windows error codes are 32-bit; %ld reads them as a signed 32-bit long on
// Windows, so the host build narrows first to print the same text.
static long asSigned(unsigned long error) {
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(error)));
}

static unsigned long asUnsigned(unsigned long error) {
  return static_cast<unsigned long>(static_cast<uint32_t>(error));
}

void reportOpenFailure(const char* path, unsigned long error) {
  fprintf(stderr, "Unable to open drive %s, error code: %ld:0x%lX\n", path, asSigned(error),
          asUnsigned(error));
}

void reportRequestFailure(const char* request, unsigned long error) {
  fprintf(stderr, "\nDeviceIOControl %s error = %ld\n", request, asSigned(error));
}

}  // namespace hddinfo_private
