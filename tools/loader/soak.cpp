// SPDX-License-Identifier: Apache-2.0
// Many calls, then the handle count and the JVM's books.
#include "soak.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "call_cases.h"
#include "checklist.h"
#include "handle_count.h"
#include "selftest_parts.h"
#include "stderr_capture.h"
#include "stderr_tally.h"

namespace loader {

using namespace harness;

namespace {

// WarmUpCalls is how many full passes over every case run before the count that is compared;
// Checkpoints is how many evenly spaced readings the measured loop aims to take.
enum { WarmUpCalls = 20, Checkpoints = 5 };

// Pairs the label used in the checklist record with the function that reads the count; a negative
// reading means the count could not be taken.
struct HandleCounter {
  const char* name;
  long (*count)();
};

// One event must take the count up by one and closing it back down, or a
// steady count would prove nothing. The first way of counting that passes
// is the one the soak goes by.
const HandleCounter* pickHandleCounter(Checklist& list) {
  // Static, so the pointer returned to the caller stays valid after this function returns.
  static const HandleCounter counters[] = {{"GetProcessHandleCount", &processHandleCount},
                                           {"the system handle table", &handleTableCount}};
  const HandleCounter* picked = nullptr;
  std::string detail;
  for (const HandleCounter& c : counters) {
    const long before = c.count();
    // An unnamed, manual-reset, unsignalled event: only its handle matters here, so it is about
    // the cheapest object that costs exactly one handle.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const long open = c.count();
    if (event) CloseHandle(event);
    const long after = c.count();
    // For example, 120 -> 121 -> 120 passes, while 120 -> 122 -> 120 or 120 -> 121 -> 121 fails,
    // because an extra handle would hide a leak of one.
    const bool works = before >= 0 && event && open == before + 1 && after == before;
    // Every counter's three readings are kept, even when it is not picked, so a failed record
    // shows how each way of counting behaved.
    detail += (detail.empty() ? "" : "; ") + std::string(c.name) + ": one event " + std::to_string(before) + " -> " +
              std::to_string(open) + " -> " + std::to_string(after);
    if (works && !picked) picked = &c;
  }
  Verdict v;
  v.require(picked != nullptr, "no way of counting handles sees an event open and close: " + detail);
  // The record names the chosen counter, so the later numbers can be read against the right one.
  list.record("soak.handle_count_works", v, (picked ? std::string("counting by ") + picked->name + "; " : "") + detail);
  return picked;
}

// The JVM's books over every call.
struct Books {
  long calls = 0;
  long mismatches = 0;
  std::string firstMismatch;
  long problemCalls = 0;
  std::string firstProblem;
  size_t utfChars = 0, utfReleased = 0, intElements = 0, intReleased = 0;
  size_t maxLocalRefsLeft = 0, maxPeakLocalRefs = 0;

  void add(const CallCase& c, const CallOutcome& o, const CaseReference& r) {
    ++calls;
    // The post-increment compared with zero counts every mismatch but keeps the text of only the
    // first.
    if (o.seen != r.outcome.seen && mismatches++ == 0) {
      firstMismatch = c.name + ": " + quoted(o.seen) + ", first call: " + quoted(r.outcome.seen);
    }
    if (!o.jniProblems.empty() && problemCalls++ == 0) firstProblem = c.name + ": " + o.jniProblems;
    utfChars += o.utfChars;
    utfReleased += o.utfReleased;
    intElements += o.intElements;
    intReleased += o.intReleased;
    // These are per-call figures, so the worst call is kept rather than a sum.
    maxLocalRefsLeft = std::max(maxLocalRefsLeft, o.localRefsLeft);
    maxPeakLocalRefs = std::max(maxPeakLocalRefs, o.peakLocalRefs);
  }
};

}  // namespace

// Every path runs a few times before the count that matters: a system may
// open something once per process on first use (a registry key, a
// socket for the adapter list) and keep it, which is not a leak. The
// count is read at even checkpoints after that, so a slow leak shows as
// a climb rather than hiding in a one-off difference.
int runSoak(KestrunLibrary& library, const std::string& drive, long callsPerMethod) {
  Checklist list;
  const HandleCounter* counter = pickHandleCounter(list);
  // With no working counter, every reading is -1, and the soak.handles check then fails with
  // "handles cannot be counted".
  auto count = [counter] { return counter ? counter->count() : -1L; };
  const long atStart = count();

  const std::vector<CallCase> cases = allCases(findCallTargets(drive));
  // Indexes into cases, grouped by method, so the measured loop can rotate through each method's
  // paths.
  std::vector<size_t> paths[MethodCount];
  for (size_t i = 0; i < cases.size(); ++i) paths[static_cast<int>(cases[i].method)].push_back(i);
  // The readings up to firstCalls only go into the report text; the pass or fail check compares
  // before with after alone.
  const long afterFacts = count();
  StderrCapture capture;  // held open throughout, so its own handles count before and after alike
  const long redirected = count();
  // Each case's first outcome and printed lines become the standard that every later call is held
  // against.
  std::vector<CaseReference> references = referenceCalls(library, cases);
  const long firstCalls = count();
  StderrTally tally;
  for (int w = 0; w < WarmUpCalls; ++w) {
    for (size_t i = 0; i < cases.size(); ++i) runCase(library, cases[i]);
  }
  // The warm-up ran under the capture, so its lines will be in the captured text and must be
  // expected too.
  for (size_t i = 0; i < cases.size(); ++i) tally.expect(references[i].lines, WarmUpCalls);

  const long before = count();
  // Always read by GetProcessHandleCount, whichever counter was picked, so the report can show
  // both.
  const long reportedBefore = processHandleCount();
  std::vector<long> series;
  Books books;
  std::vector<long> calls(cases.size(), 0);
  for (long n = 0; n < callsPerMethod; ++n) {
    for (int m = 0; m < MethodCount; ++m) {
      // Round robin over the method's paths: with 3 paths and n = 7, path 7 % 3 = 1 is called, so
      // each method gets exactly callsPerMethod calls.
      const size_t index = paths[m][static_cast<size_t>(n) % paths[m].size()];
      books.add(cases[index], runCase(library, cases[index]), references[index]);
      // Per-case call counts, used after the loop to scale each case's expected stderr lines.
      ++calls[index];
    }
    // The interval is callsPerMethod / 5, at least 1. For 1000 calls a reading is taken every 200,
    // giving 5 readings; for 3 calls the interval is 1, giving 3 readings.
    if ((n + 1) % std::max(1L, callsPerMethod / Checkpoints) == 0) series.push_back(count());
  }
  const long after = count();
  const long reportedAfter = processHandleCount();
  // Adds to the warm-up expectations already held for the same lines.
  for (size_t i = 0; i < cases.size(); ++i) tally.expect(references[i].lines, calls[i]);
  // The capture is stopped only after every counted call, so all of their output is in the text.
  tally.see(capture.stop());

  std::string seriesText;
  for (long c : series) seriesText += " " + std::to_string(c);
  Verdict handles;
  handles.require(counter && before >= 0 && after >= 0, "handles cannot be counted");
  // A drop in the count passes; only growth fails.
  handles.require(after <= before, "handle count grew from " + std::to_string(before) + " to " +
                                       std::to_string(after) + " (checkpoints" + seriesText + ")");
  list.record("soak.handles", handles,
              std::to_string(before) + " handles after the warm-up, " + std::to_string(after) + " after " +
                  std::to_string(books.calls) + " calls (checkpoints" + seriesText + "); " + std::to_string(atStart) +
                  " at the start, " + std::to_string(afterFacts) + " after the loader's own platform queries, " +
                  std::to_string(redirected) + " with stderr redirected, " +
                  std::to_string(firstCalls) + " after the first call of every path; GetProcessHandleCount " +
                  std::to_string(reportedBefore) + " -> " + std::to_string(reportedAfter));

  Verdict answers;
  answers.require(books.mismatches == 0,
                  std::to_string(books.mismatches) + " calls differ from the first, first " + books.firstMismatch);
  list.record("soak.answers", answers,
              std::to_string(callsPerMethod) + " calls per method over " + std::to_string(cases.size()) +
                  " paths, every answer as the first");

  Verdict jni;
  for (size_t i = 0; i < cases.size(); ++i) {
    // A first call that broke a JNI rule fails this check even if every later call was clean.
    jni.require(references[i].outcome.jniProblems.empty(),
                cases[i].name + " first call: " + references[i].outcome.jniProblems);
  }
  jni.require(books.problemCalls == 0, std::to_string(books.problemCalls) + " calls broke JNI rules or left " +
                                           "something unreleased, first " + books.firstProblem);
  jni.require(books.utfChars == books.utfReleased, "GetStringUTFChars " + std::to_string(books.utfChars) +
                                                       ", released " + std::to_string(books.utfReleased));
  jni.require(books.intElements == books.intReleased, "GetIntArrayElements " + std::to_string(books.intElements) +
                                                          ", released " + std::to_string(books.intReleased));
  // The JNI specification guarantees a native method at least 16 local references without asking
  // for more capacity.
  jni.require(books.maxPeakLocalRefs <= 16,
              std::to_string(books.maxPeakLocalRefs) + " local references live at once, 16 guaranteed");
  list.record("soak.jni_balance", jni,
              "GetStringUTFChars " + std::to_string(books.utfChars) + " / released " +
                  std::to_string(books.utfReleased) + ", GetIntArrayElements " + std::to_string(books.intElements) +
                  " / released " + std::to_string(books.intReleased) + ", local references at most " +
                  std::to_string(books.maxPeakLocalRefs) + " live, " + std::to_string(books.maxLocalRefsLeft) +
                  " left for the JVM at return");

  Verdict printed;
  const std::string differences = tally.differences();
  printed.require(differences.empty(), differences);
  list.record("soak.stderr", printed,
              std::to_string(tally.seenLines()) + " diagnostic lines, as many as the calls that print one");
  return list.summary();
}

}  // namespace loader
