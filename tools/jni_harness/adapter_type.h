// SPDX-License-Identifier: Apache-2.0
// Adapter types as a reader knows them, for the reports of both tools.
#ifndef KESTRUN_TOOLS_JNI_HARNESS_ADAPTER_TYPE_H
#define KESTRUN_TOOLS_JNI_HARNESS_ADAPTER_TYPE_H

#include <string>

namespace harness {

// "6 (Ethernet)" for an IP_ADAPTER_INFO type.
std::string adapterTypeText(long type);

}  // namespace harness

#endif
