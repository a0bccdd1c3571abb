// SPDX-License-Identifier: Apache-2.0
// The self-test's running order, the folder and stack checks, and the
// helpers the check groups share.
#include "selftest.h"

#include <map>

#include "platform_facts.h"
#include "selftest_parts.h"
#include "stderr_capture.h"

namespace loader {

using namespace harness;

void requireCleanJni(Verdict& v, const FakeJvm& jvm) {
  const std::string problems = jvm.balanceProblems();
  v.require(problems.empty(), "JNI: " + problems);
}

// An empty throwableClass means nothing may be pending. Otherwise the pending throwable's class
// must match it by name.
void requirePending(Verdict& v, const FakeJvm& jvm, const std::string& throwableClass) {
  if (throwableClass.empty()) {
    v.require(!jvm.pending(), "left " + jvm.pendingClass() + " pending");
  } else {
    v.require(jvm.pendingClass() == throwableClass,
              "pending: " + (jvm.pending() ? jvm.pendingClass() : std::string("nothing")) + ", expected " +
                  throwableClass);
  }
}

// True only for a narrow string object, not a wide UTF-16 one, that holds exactly these bytes;
// null gives false.
bool isJavaString(const JavaObject* s, const std::string& bytes) {
  return s && s->kind == Kind::String && !s->wide && s->utf8 == bytes;
}

// True when the library set none of the instance's fields.
bool untouched(const JavaObject* instance) {
  for (const FieldValue& f : instance->fields) {
    if (f.set) return false;
  }
  return true;
}

// Wraps plain text in a throwaway string object so expected values print in the same form as the
// library's strings.
std::string quoted(const std::string& text) {
  JavaObject s;
  s.utf8 = text;
  return describeString(&s);
}

void checkFolder(SelftestContext& ctx) {
  const FolderFact fact = readCommonAppdataFact();
  Verdict v;
  FakeJvm jvm;
  // Standard error is captured around the call alone and stopped before anything is recorded, so
  // only the library's own output lands in printed.
  StderrCapture capture;
  const JavaObject* path = FakeJvm::object(ctx.library.getCommonAppdataDir(jvm.env(), jvm.receiver()));
  const std::string printed = capture.stop();
  std::string detail;
  // 0 is S_OK, and only then does SHGetFolderPathW hand back a path to compare with.
  if (fact.result == 0) {
    // UTF-16 straight through: compare the characters, not a conversion.
    v.require(path && path->kind == Kind::String && path->wide && path->utf16 == fact.path,
              "returned " + describeString(path) + ", SHGetFolderPathW says " + quoted(utf16ToUtf8(fact.path)));
    detail = utf16ToUtf8(fact.path) + ", as SHGetFolderPathW(CSIDL_COMMON_APPDATA) says";
  } else {
    // Any other answer, S_FALSE included, requires a null return.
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
  // expected is the pushed size the observations of one export report. popped counts calls by how
  // many bytes the callee removed, so each deviating amount shows up as its own entry.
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
  // The sizes are four bytes per argument: the folder call takes env and receiver (8), the adapter
  // call six arguments (24), the volume call four (16), and the drive call five, its jboolean
  // taking a full slot (20).
  const struct {
    const char* name;
    unsigned bytes;
  } exports[] = {{"getCommonAppdataDir", 8},
                 {"getLocalEthernetProperties", 24},
                 {"readVolumeInfo", 16},
                 {"readLetterHddInfoAndGeometryWithZeroRights", 20}};
  for (const auto& e : exports) {
    Verdict v;
    // Looking up an export that never went through the probe inserts an empty tally, which then
    // fails the calls requirement.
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

}  // namespace

int runSelftest(KestrunLibrary& library, const std::string& drive) {
  Checklist list;
  // measureStack(true) reports whether the probe could be turned on. Without it the stack checks
  // are left out rather than failed.
  const bool probing = library.measureStack(true);
  SelftestContext ctx{library, list, drive, unmappedDriveName()};
  checkAdapters(ctx);
  checkFolder(ctx);
  checkVolume(ctx);
  checkDrive(ctx);
  // checkStack runs after the four method groups because it reads the observations they left
  // behind.
  if (probing) checkStack(ctx);
  library.measureStack(false);  // the probe's record is not shared between threads
  checkThreads(ctx);
  // The summary's return value becomes the process exit code.
  return list.summary();
}

}  // namespace loader
