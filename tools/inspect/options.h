// SPDX-License-Identifier: Apache-2.0
// The command line of kestrun-inspect: what to load, which drive and volume
// to ask about, and whether to run the module's own queries as well.
#ifndef KESTRUN_TOOLS_INSPECT_OPTIONS_H
#define KESTRUN_TOOLS_INSPECT_OPTIONS_H

#include <string>
#include <vector>

namespace inspect {

struct Options {
  std::string dll;            // empty: the DLL of this tool's architecture beside it
  std::string drive = "C:";   // for the drive method and the letter queries
  std::string volume;         // for the volume method; empty: the drive
  std::vector<int> physical;  // \\.\PhysicalDriveN for the module queries; empty: 0
  bool allQueries = false;
};

enum class Parsed { Run, Help, Version, UsageError };

// Fills `options` from argv; on UsageError `error` says what was wrong.
Parsed parseOptions(int argc, char** argv, Options* options, std::string* error);

// The synopsis, three lines.
std::string usageText();
// The full --help text, ending in a line feed.
std::string helpText();

}  // namespace inspect

#endif
