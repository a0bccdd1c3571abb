// SPDX-License-Identifier: Apache-2.0
// Calls from several threads at once.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform_facts.h"
#include "selftest_parts.h"
#include "stderr_capture.h"

namespace loader {

using namespace harness;

namespace {

// What one thread sees from one volume call.
std::string volumeRound(KestrunLibrary& library, const std::string& volume) {
  FakeJvm jvm;
  jobject vol = jvm.newVolInfo();
  std::string seen = library.readVolumeInfo(jvm.env(), jvm.receiver(), jvm.newString(volume), vol) ? "vol" : "novol";
  for (const FieldValue& f : FakeJvm::object(vol)->fields) seen += " " + std::to_string(f.i) + describeString(f.l);
  return seen;
}

// What one thread sees from one round of all four methods.
std::string fullRound(KestrunLibrary& library, const std::string& volume, const std::string& drive) {
  FakeJvm jvm;
  jobjectArray macs = jvm.newStringArray(16), names = jvm.newStringArray(16), descriptions = jvm.newStringArray(16);
  jintArray types = jvm.newIntArray(16, 0);
  std::string seen = std::to_string(
      library.getLocalEthernetProperties(jvm.env(), jvm.receiver(), macs, names, descriptions, types));
  for (const JavaObject* name : FakeJvm::object(names)->elements) seen += " " + describeString(name);
  seen += " " + describeString(FakeJvm::object(library.getCommonAppdataDir(jvm.env(), jvm.receiver())));
  jobject vol = jvm.newVolInfo();
  seen += library.readVolumeInfo(jvm.env(), jvm.receiver(), jvm.newString(volume), vol) ? " vol" : " novol";
  for (const FieldValue& f : FakeJvm::object(vol)->fields) seen += " " + std::to_string(f.i) + describeString(f.l);
  jobject hdd = jvm.newHddInfo();
  seen += library.readLetterHddInfoAndGeometryWithZeroRights(jvm.env(), jvm.receiver(), jvm.newString(drive), JNI_TRUE,
                                                             hdd)
              ? " hdd"
              : " nohdd";
  for (const FieldValue& f : FakeJvm::object(hdd)->fields) {
    seen += " " + std::to_string(static_cast<long long>(f.j)) + std::to_string(f.z) + describeString(f.l);
  }
  if (!jvm.balanceProblems().empty()) seen += " JNI: " + jvm.balanceProblems();
  return seen;
}

}  // namespace

// The library keeps everything on the calling thread's stack, so threads
// calling at once must each see exactly what a lone caller sees. Rounds
// alternate between two volumes with different serials, so answers that
// leaked between threads would show.
void checkThreads(SelftestContext& ctx) {
  const std::string other = otherVolumeName(ctx.drive);
  const std::string volumes[2] = {ctx.drive, other.empty() ? ctx.drive : other};
  // Nothing here fails, so the library prints nothing; Wine itself may
  // complain about reading its Z: drive's label, and those lines are its own.
  StderrCapture capture;
  const std::string expected[2] = {fullRound(ctx.library, volumes[0], ctx.drive),
                                   fullRound(ctx.library, volumes[1], ctx.drive)};
  const std::string expectedVolume[2] = {volumeRound(ctx.library, volumes[0]),
                                         volumeRound(ctx.library, volumes[1])};
  // Mostly the quick volume call, so calls overlap often; every tenth round
  // runs all four methods.
  enum { Threads = 4, Rounds = 400, FullEvery = 10 };
  std::atomic<int> mismatches(0);
  std::string firstMismatch;
  std::atomic<bool> recorded(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < Rounds; ++r) {
        const int which = (t + r) % 2;
        const bool full = r % FullEvery == 0;
        const std::string seen = full ? fullRound(ctx.library, volumes[which], ctx.drive)
                                      : volumeRound(ctx.library, volumes[which]);
        if (seen != (full ? expected : expectedVolume)[which]) {
          ++mismatches;
          if (!recorded.exchange(true)) firstMismatch = seen;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::string printed;
  for (const std::string& line : nonEmptyLines(capture.stop())) {
    if (line.compare(0, 6, "wine: ") != 0) printed += line + "\n";
  }
  Verdict v;
  v.require(printed.empty(), "printed " + quoted(printed));
  v.require(mismatches == 0, std::to_string(mismatches.load()) + " rounds differ from a lone caller's, e.g. " +
                                 quoted(firstMismatch));
  ctx.list.record("threads.concurrent_calls", v,
                  std::to_string(Threads) + " threads x " + std::to_string(Rounds) +
                      " rounds, volumes " + volumes[0] + " and " + volumes[1] +
                      " in turn, every answer as a lone caller's");
}

}  // namespace loader
