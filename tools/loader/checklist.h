// SPDX-License-Identifier: Apache-2.0
// One line per check, a summary line, and the exit code that goes with it.
#ifndef KESTRUN_TOOLS_LOADER_CHECKLIST_H
#define KESTRUN_TOOLS_LOADER_CHECKLIST_H

#include <string>
#include <vector>

namespace loader {

// The findings of one check: every unmet requirement is kept, so a failing
// line says everything that was wrong, not only the first thing.
class Verdict {
 public:
  void require(bool condition, const std::string& failure) {
    if (!condition) failures_.push_back(failure);
  }
  bool passed() const { return failures_.empty(); }
  std::string failures() const;

 private:
  std::vector<std::string> failures_;
};

class Checklist {
 public:
  // Prints "PASS name: detail" or "FAIL name: failures".
  void record(const std::string& name, const Verdict& verdict, const std::string& detail);
  // Prints "SKIP name: reason"; counted neither way.
  void skip(const std::string& name, const std::string& reason);
  // Prints "N passed, M failed"; returns 0 when nothing failed.
  int summary() const;

 private:
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace loader

#endif
