// SPDX-License-Identifier: Apache-2.0
// Standard error over a long run: many calls print the same diagnostic
// line, so the text is kept as a count per distinct line and held against
// what the lone callers printed times the number of calls made.
#ifndef KESTRUN_TOOLS_LOADER_STDERR_TALLY_H
#define KESTRUN_TOOLS_LOADER_STDERR_TALLY_H

#include <map>
#include <string>
#include <vector>

namespace loader {

// The non-empty lines of `text`, without the ones Wine itself prints
// ("wine: ..."), which are not the library's.
std::vector<std::string> libraryLines(const std::string& text);

class StderrTally {
 public:
  // `lines` printed by one call, made `calls` times.
  void expect(const std::vector<std::string>& lines, long calls);
  // Everything that was printed.
  void see(const std::string& text);
  long expectedLines() const { return total(expected_); }
  long seenLines() const { return total(seen_); }
  // Empty when every line came exactly as often as expected; otherwise
  // the first few differences.
  std::string differences() const;

 private:
  static long total(const std::map<std::string, long>& tally);
  std::map<std::string, long> expected_;
  std::map<std::string, long> seen_;
};

}  // namespace loader

#endif
