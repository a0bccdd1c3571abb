// SPDX-License-Identifier: Apache-2.0
// The default mode: calls each of the four methods once, as a Java caller
// would, and prints what that caller would receive.
#ifndef KESTRUN_TOOLS_LOADER_REPORT_H
#define KESTRUN_TOOLS_LOADER_REPORT_H

#include <string>

#include "kestrun_library.h"

namespace loader {

// Returns the process exit code: 0, or 1 when the library broke a JNI rule
// or left a Java string or element block unreleased.
int printReport(harness::KestrunLibrary& library, const std::string& drive);

}  // namespace loader

#endif
