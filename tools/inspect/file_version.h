// SPDX-License-Identifier: Apache-2.0
// The FileVersion string of a DLL's version resource: tells the engineer
// which release of the library answered.
#ifndef KESTRUN_TOOLS_INSPECT_FILE_VERSION_H
#define KESTRUN_TOOLS_INSPECT_FILE_VERSION_H

#include <string>

namespace inspect {

// Empty when the file has no version resource or no FileVersion string.
std::string readFileVersion(const std::string& path);

}  // namespace inspect

#endif
