// SPDX-License-Identifier: Apache-2.0
// The --stress mode: sixteen threads call all four methods at once, and
// every answer must be the one a lone caller gets.
#ifndef KESTRUN_TOOLS_LOADER_STRESS_H
#define KESTRUN_TOOLS_LOADER_STRESS_H

#include <string>

#include "kestrun_library.h"

namespace loader {

// Each thread makes `rounds` rounds of one call per method, so every
// method is called 16 x `rounds` times. Prints one line per method and
// for standard error, then "N passed, M failed"; returns the exit code.
int runStress(harness::KestrunLibrary& library, const std::string& drive, long rounds);

}  // namespace loader

#endif
