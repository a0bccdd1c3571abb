// SPDX-License-Identifier: Apache-2.0
// The --selftest mode: each method's answer held against the loader's own
// direct Windows calls, plus the failure paths a JVM can provoke.
#ifndef KESTRUN_TOOLS_LOADER_SELFTEST_H
#define KESTRUN_TOOLS_LOADER_SELFTEST_H

#include <string>

#include "kestrun_library.h"

namespace loader {

// Prints one line per check and "N passed, M failed"; returns the exit code.
int runSelftest(harness::KestrunLibrary& library, const std::string& drive);

}  // namespace loader

#endif
