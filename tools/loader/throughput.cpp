// SPDX-License-Identifier: Apache-2.0
// Timing each path with the performance counter.
#include "throughput.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "call_cases.h"
#include "stderr_capture.h"

namespace loader {

using namespace harness;

namespace {

// Untimed calls per path before each timed run.
enum { WarmUpCalls = 50 };

// The fake JVM's share of every row: a JVM made and torn down, the
// receiver looked up, no library call.
CallCase fakeJvmAlone() {
  // MethodId::Folder only fills the field; the table prints "-" instead of a method name for this
  // row. The check returns an empty string when a receiver was found.
  return CallCase{"(fake JVM alone)", MethodId::Folder, false, [](KestrunLibrary&, FakeJvm& jvm) {
                    return std::string(jvm.receiver() ? "" : "no receiver");
                  }};
}

}  // namespace

int runThroughput(KestrunLibrary& library, const std::string& drive, long calls) {
  std::vector<CallCase> cases = everydayCases(findCallTargets(drive));
  // Appended last; the printing loop relies on that position to recognise this row.
  cases.push_back(fakeJvmAlone());
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);

  struct Row {
    double seconds;
    bool clean;
  };
  std::vector<Row> rows;
  {
    // The capture ends with this block, before the table is printed.
    StderrCapture capture;  // the unmapped letter's diagnostics, not wanted here
    for (const CallCase& c : cases) {
      bool clean = true;
      // JNI rules are checked only during the warm-up; the outcomes of the timed calls are
      // discarded, so checking adds nothing to the measured time.
      for (int w = 0; w < WarmUpCalls; ++w) clean &= runCase(library, c).jniProblems.empty();
      LARGE_INTEGER start, end;
      QueryPerformanceCounter(&start);
      for (long n = 0; n < calls; ++n) runCase(library, c);
      QueryPerformanceCounter(&end);
      // For example, 3,000,000 ticks at a frequency of 10,000,000 per second is 0.3 s.
      rows.push_back(Row{static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart),
                         clean});
    }
  }

  std::printf("%d-bit loader, %s, %ld calls per path after %d warm-up calls\n", is64Bit() ? 64 : 32,
              library.path().c_str(), calls, static_cast<int>(WarmUpCalls));
  std::printf("%-32s %-44s %10s %12s %10s\n", "path", "method", "seconds", "calls/s", "us/call");
  int exitCode = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const double s = rows[i].seconds;
    const bool alone = i + 1 == cases.size();
    // us/call is seconds x 1e6 / calls; for example, 0.3 s over 100,000 calls is 3.0 us. calls/s
    // is printed as 0 when no time was measured.
    std::printf("%-32s %-44s %10.3f %12.0f %10.1f%s\n", cases[i].name.c_str(), alone ? "-" : methodName(cases[i].method),
                s, s > 0 ? static_cast<double>(calls) / s : 0.0, s * 1e6 / static_cast<double>(calls),
                rows[i].clean ? "" : "  JNI rules broken");
    if (!rows[i].clean) exitCode = 1;
  }
  // Flushed so the table appears before anything the caller prints after the return.
  std::fflush(stdout);
  return exitCode;
}

}  // namespace loader
