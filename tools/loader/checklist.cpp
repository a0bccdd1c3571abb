// SPDX-License-Identifier: Apache-2.0
// Check reporting.
#include "checklist.h"

#include <cstdio>

namespace loader {

// Joins the kept failures with "; " in the order require met them, so two failures read "a; b".
// The result is empty when there are none.
std::string Verdict::failures() const {
  std::string out;
  for (const std::string& f : failures_) out += (out.empty() ? "" : "; ") + f;
  return out;
}

// A passing check prints its detail. A failing one prints its failures instead, and the detail is
// not shown.
void Checklist::record(const std::string& name, const Verdict& verdict, const std::string& detail) {
  if (verdict.passed()) {
    ++passed_;
    std::printf("PASS %s: %s\n", name.c_str(), detail.c_str());
  } else {
    ++failed_;
    std::printf("FAIL %s: %s\n", name.c_str(), verdict.failures().c_str());
  }
  // Flushing after each line keeps it ahead of anything the library later writes to standard
  // error.
  std::fflush(stdout);
}

void Checklist::skip(const std::string& name, const std::string& reason) {
  std::printf("SKIP %s: %s\n", name.c_str(), reason.c_str());
  std::fflush(stdout);
}

int Checklist::summary() const {
  std::printf("%d passed, %d failed\n", passed_, failed_);
  std::fflush(stdout);
  // Zero is returned only when at least one check passed and none failed, so a run that recorded
  // nothing, or only skips, exits 1.
  return failed_ == 0 && passed_ > 0 ? 0 : 1;
}

}  // namespace loader
