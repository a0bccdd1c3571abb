// SPDX-License-Identifier: Apache-2.0
// Names of the adapter types a report is likely to meet.
#include "adapter_type.h"

namespace harness {

std::string adapterTypeText(long type) {
  const char* name = "other";
  switch (type) {
    case 6: name = "Ethernet"; break;
    case 9: name = "token ring"; break;
    case 15: name = "FDDI"; break;
    case 23: name = "PPP"; break;
    case 24: name = "loopback"; break;
    case 28: name = "SLIP"; break;
    case 71: name = "IEEE 802.11 wireless"; break;
    default: break;
  }
  return std::to_string(type) + " (" + name + ")";
}

}  // namespace harness
