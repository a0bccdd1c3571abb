// SPDX-License-Identifier: Apache-2.0
// The --throughput mode: calls per second on each everyday path, for the
// record. Under Wine these are Wine's timings, not Windows'.
#ifndef KESTRUN_TOOLS_LOADER_THROUGHPUT_H
#define KESTRUN_TOOLS_LOADER_THROUGHPUT_H

#include <string>

#include "kestrun_library.h"

namespace loader {

// Times `calls` calls of each path after a warm-up and prints a table;
// returns 1 only when a call broke a JNI rule.
int runThroughput(harness::KestrunLibrary& library, const std::string& drive, long calls);

}  // namespace loader

#endif
