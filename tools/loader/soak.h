// SPDX-License-Identifier: Apache-2.0
// The --soak mode: thousands of calls on every success and failure path,
// after which the process must hold no more handles than before and the
// JVM must have got back every string and element block it handed out.
#ifndef KESTRUN_TOOLS_LOADER_SOAK_H
#define KESTRUN_TOOLS_LOADER_SOAK_H

#include <string>

#include "kestrun_library.h"

namespace loader {

// Calls each method `callsPerMethod` times, spread evenly over its paths.
// Prints one line per check and "N passed, M failed"; returns the exit code.
int runSoak(harness::KestrunLibrary& library, const std::string& drive, long callsPerMethod);

}  // namespace loader

#endif
