// SPDX-License-Identifier: Apache-2.0
// Sixteen threads in all four methods at once.
#include "stress.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "call_cases.h"
#include "checklist.h"
#include "selftest_parts.h"
#include "stderr_capture.h"
#include "stderr_tally.h"

namespace loader {

using namespace harness;

namespace {

// Divides the tick difference by the counter's frequency in ticks per second.
double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// Every thread cycles through each method's paths starting at its own
// offset, so at any moment the threads are on different paths and
// different drives: an answer that leaked from one call into another, or
// a diagnostic torn by another thread's, would show.
int runStress(KestrunLibrary& library, const std::string& drive, long rounds) {
  enum { Threads = 16 };
  const std::vector<CallCase> cases = everydayCases(findCallTargets(drive));
  std::vector<size_t> paths[MethodCount];
  for (size_t i = 0; i < cases.size(); ++i) paths[static_cast<int>(cases[i].method)].push_back(i);
  const std::vector<CaseReference> references = referenceCalls(library, cases);

  // One row per thread, so each thread writes only its own vector and needs no lock; the rows are
  // summed after the join.
  std::vector<std::vector<long>> calls(Threads, std::vector<long>(cases.size(), 0));
  std::atomic<long> mismatches[MethodCount];
  // Set explicitly to zero, because a default-constructed std::atomic does not start at zero
  // before C++20.
  for (std::atomic<long>& m : mismatches) m = 0;
  std::string firstMismatch[MethodCount];
  std::mutex firstMismatchLock;

  // Started before any thread exists, so output from every thread is captured.
  StderrCapture capture;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      for (long r = 0; r < rounds; ++r) {
        for (int m = 0; m < MethodCount; ++m) {
          // The offset t + r spreads the threads over the paths. With 3 paths in round 0, threads
          // 0, 3, 6 … take path 0 and threads 1, 4, 7 … take path 1, and every thread moves on one
          // path per round.
          const size_t index = paths[m][static_cast<size_t>(t + r) % paths[m].size()];
          const CallOutcome seen = runCase(library, cases[index]);
          ++calls[t][index];
          // A call counts against its method if its answer differs from the reference or it
          // reports any JNI problem.
          if (seen.seen == references[index].outcome.seen && seen.jniProblems.empty()) continue;
          // Only the thread whose increment found zero builds the text, so each method's first
          // mismatch is written once.
          if (mismatches[m]++ == 0) {
            std::lock_guard<std::mutex> lock(firstMismatchLock);
            firstMismatch[m] = cases[index].name + ": " + quoted(seen.seen) + (seen.jniProblems.empty() ? "" : " JNI: ") +
                               seen.jniProblems + ", alone: " + quoted(references[index].outcome.seen);
          }
        }
      }
    });
  }
  // Every thread is joined before the clock stops, before the capture ends and before calls or
  // mismatches are read.
  for (std::thread& t : threads) t.join();
  QueryPerformanceCounter(&end);
  const std::string printed = capture.stop();

  Checklist list;
  StderrTally tally;
  for (size_t i = 0; i < cases.size(); ++i) {
    long total = 0;
    // Per-case totals across all threads decide how often each reference line should appear.
    for (int t = 0; t < Threads; ++t) total += calls[t][i];
    tally.expect(references[i].lines, total);
  }
  tally.see(printed);
  for (int m = 0; m < MethodCount; ++m) {
    Verdict v;
    std::string names;
    for (size_t index : paths[m]) {
      const CaseReference& r = references[index];
      v.require(r.outcome.jniProblems.empty(), cases[index].name + " alone: JNI: " + r.outcome.jniProblems);
      names += (names.empty() ? "" : ", ") + cases[index].name;
    }
    // Threads * rounds is the call count per method; for example, 16 x 100 rounds gives 1600.
    v.require(mismatches[m] == 0, std::to_string(mismatches[m].load()) + " of " + std::to_string(Threads * rounds) +
                                      " calls differ from a lone caller's, first " + firstMismatch[m]);
    list.record(std::string("stress.") + methodName(static_cast<MethodId>(m)), v,
                std::to_string(Threads * rounds) + " calls on " + std::to_string(Threads) +
                    " threads, each as a lone caller's (" + names + ")");
  }
  Verdict v;
  const std::string differences = tally.differences();
  v.require(differences.empty(), differences);
  list.record("stress.stderr", v,
              std::to_string(tally.seenLines()) + " diagnostic lines, each whole and as often as the lone callers'");
  // The product is evaluated in long, because rounds is long.
  std::printf("stress: %d threads x %ld rounds x %d methods = %ld calls in %.2f s\n", static_cast<int>(Threads), rounds,
              static_cast<int>(MethodCount), Threads * rounds * MethodCount, seconds(start, end));
  return list.summary();
}

}  // namespace loader
