// The self-test's running order, the folder and stack checks, and the
// helpers the check groups share.
#include "selftest.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "platform_facts.h"
#include "selftest_parts.h"
#include "stderr_capture.h"

namespace loader {

void requireCleanJni(Verdict& v, const FakeJvm& jvm) {
  const std::string problems = jvm.balanceProblems();
  v.require(problems.empty(), "JNI: " + problems);
  std::string pendingCalls;
  for (const std::string& c : jvm.callsWhilePending()) pendingCalls += " " + c;
  v.require(pendingCalls.empty(), "called with an exception pending:" + pendingCalls);
}

void requirePending(Verdict& v, const FakeJvm& jvm, const std::string& throwableClass) {
  if (throwableClass.empty()) {
    v.require(!jvm.pending(), "left " + jvm.pendingClass() + " pending");
  } else {
    v.require(jvm.pendingClass() == throwableClass,
              "pending: " + (jvm.pending() ? jvm.pendingClass() : std::string("nothing")) + ", expected " +
                  throwableClass);
  }
}

bool isJavaString(const JavaObject* s, const std::string& bytes) {
  return s && s->kind == Kind::String && !s->wide && s->utf8 == bytes;
}

bool untouched(const JavaObject* instance) {
  for (const FieldValue& f : instance->fields) {
    if (f.set) return false;
  }
  return true;
}

std::string quoted(const std::string& text) {
  JavaObject s;
  s.utf8 = text;
  return describeString(&s);
}

void checkFolder(SelftestContext& ctx) {
  const FolderFact fact = readCommonAppdataFact();
  Verdict v;
  FakeJvm jvm;
  StderrCapture capture;
  const JavaObject* path = FakeJvm::object(ctx.library.getCommonAppdataDir(jvm.env(), jvm.receiver()));
  const std::string printed = capture.stop();
  std::string detail;
  if (fact.result == 0) {
    // UTF-16 straight through: compare the characters, not a conversion.
    v.require(path && path->kind == Kind::String && path->wide && path->utf16 == fact.path,
              "returned " + describeString(path) + ", SHGetFolderPathW says " + quoted(utf16ToUtf8(fact.path)));
    detail = utf16ToUtf8(fact.path) + ", as SHGetFolderPathW(CSIDL_COMMON_APPDATA) says";
  } else {
    v.require(!path, "returned " + describeString(path) + " though SHGetFolderPathW answers " +
                         std::to_string(fact.result));
    detail = "SHGetFolderPathW answers " + std::to_string(fact.result) + ": null";
  }
  v.require(printed.empty(), "printed " + quoted(printed));
  requirePending(v, jvm, "");
  requireCleanJni(v, jvm);
  ctx.list.record("folder.match", v, detail);
}

namespace {

// Every call the self-test made went through the probe: each export must
// have removed exactly its argument bytes every time.
void checkStack(SelftestContext& ctx) {
  struct Tally {
    unsigned expected = 0;
    int calls = 0;
    std::map<long, int> popped;  // bytes removed -> how many calls
  };
  std::map<std::string, Tally> tallies;
  for (const StackObservation& o : ctx.library.stackObservations()) {
    Tally& t = tallies[o.exportName];
    t.expected = o.expectedPop;
    ++t.calls;
    ++t.popped[o.popped];
  }
  const struct {
    const char* name;
    unsigned bytes;
  } exports[] = {{"getCommonAppdataDir", 8},
                 {"getLocalEthernetProperties", 24},
                 {"readVolumeInfo", 16},
                 {"readLetterHddInfoAndGeometryWithZeroRights", 20}};
  for (const auto& e : exports) {
    Verdict v;
    const Tally& t = tallies[e.name];
    v.require(t.calls > 0, "never called through the probe");
    v.require(t.expected == e.bytes, "pushed " + std::to_string(t.expected) + " bytes");
    for (const auto& p : t.popped) {
      v.require(p.first == static_cast<long>(e.bytes), std::to_string(p.second) + " call(s) removed " +
                                                           std::to_string(p.first) + " bytes, expected " +
                                                           std::to_string(e.bytes));
    }
    ctx.list.record(std::string("stack.") + e.name, v,
                    "the callee removed " + std::to_string(e.bytes) + " bytes on all " + std::to_string(t.calls) +
                        " calls");
  }
}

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

}  // namespace

int runSelftest(KestrunLibrary& library, const std::string& drive) {
  Checklist list;
  const bool probing = library.measureStack(true);
  SelftestContext ctx{library, list, drive, unmappedDriveName()};
  checkAdapters(ctx);
  checkFolder(ctx);
  checkVolume(ctx);
  checkDrive(ctx);
  if (probing) checkStack(ctx);
  library.measureStack(false);  // the probe's record is not shared between threads
  checkThreads(ctx);
  return list.summary();
}

}  // namespace loader
