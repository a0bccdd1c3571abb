// SPDX-License-Identifier: Apache-2.0
// Counting lines on standard error.
#include "stderr_tally.h"

#include "selftest_parts.h"
#include "stderr_capture.h"

namespace loader {

using namespace harness;

std::vector<std::string> libraryLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : nonEmptyLines(text)) {
    // On a line shorter than six characters, compare uses only the characters that exist, so such
    // a line never matches and is kept.
    if (line.compare(0, 6, "wine: ") != 0) lines.push_back(line);
  }
  return lines;
}

void StderrTally::expect(const std::vector<std::string>& lines, long calls) {
  // Counts accumulate across calls, so warm-up and measured runs add up for the same line, and a
  // line printed twice by one call is expected twice per call.
  for (const std::string& line : lines) expected_[line] += calls;
}

void StderrTally::see(const std::string& text) {
  for (const std::string& line : libraryLines(text)) ++seen_[line];
}

long StderrTally::total(const std::map<std::string, long>& tally) {
  long n = 0;
  for (const auto& line : tally) n += line.second;
  return n;
}

std::string StderrTally::differences() const {
  std::string out;
  int shown = 0;
  auto differ = [&](const std::string& line, long expected, long seen) {
    // shown only rises on a difference, so at most three are described: expected lines first, in
    // map order, then lines that were never expected.
    if (expected == seen || ++shown > 3) return;
    out += (out.empty() ? "" : "; ") + quoted(line) + " printed " + std::to_string(seen) + " times, expected " +
           std::to_string(expected);
  };
  for (const auto& e : expected_) {
    const auto s = seen_.find(e.first);
    differ(e.first, e.second, s == seen_.end() ? 0 : s->second);
  }
  for (const auto& s : seen_) {
    if (!expected_.count(s.first)) differ(s.first, 0, s.second);
  }
  return out;
}

}  // namespace loader
