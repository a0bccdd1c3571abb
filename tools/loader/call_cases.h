// SPDX-License-Identifier: Apache-2.0
// The calls the stress, soak and throughput modes repeat: each of the four
// methods on its success and failure paths, every call with a JVM of its
// own (as a fresh native frame would be), and what a Java caller would see
// afterwards written out as text, so two calls compare as equal strings.
#ifndef KESTRUN_TOOLS_LOADER_CALL_CASES_H
#define KESTRUN_TOOLS_LOADER_CALL_CASES_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fake_jvm.h"
#include "kestrun_library.h"

namespace loader {

enum class MethodId { Adapters, Folder, Volume, Drive };
enum { MethodCount = 4 };
const char* methodName(MethodId method);  // "getLocalEthernetProperties", ...

// The drives the calls are pointed at.
struct CallTargets {
  std::string drive;     // mapped, "C:"
  std::string other;     // another mapped volume with its own serial, or empty
  std::string unmapped;  // a letter nothing answers to, or empty
  size_t adapterCount;   // what GetAdaptersInfo lists (0 when it fails)
};
CallTargets findCallTargets(const std::string& drive);

// What one call left behind.
struct CallOutcome {
  std::string seen;          // return value, arguments' contents, pending throwable
  std::string jniProblems;   // empty when every JNI rule was kept
  size_t utfChars = 0;       // strings GetStringUTFChars handed out ...
  size_t utfReleased = 0;    // ... and ReleaseStringUTFChars calls
  size_t intElements = 0;    // element blocks GetIntArrayElements handed out ...
  size_t intReleased = 0;    // ... and ReleaseIntArrayElements calls
  size_t localRefsLeft = 0;  // local references the library made and still held on return
  size_t peakLocalRefs = 0;
};

struct CallCase {
  std::string name;  // "drive.unmapped_letter"
  MethodId method;
  bool failurePath;  // an argument, class or drive that cannot be served
  // Builds the arguments in `jvm`, makes the call, describes the result.
  std::function<std::string(harness::KestrunLibrary&, harness::FakeJvm&)> call;
};

// The paths a Java caller takes when everything is in order, plus the
// unmapped letter, whose one diagnostic line goes to standard error.
std::vector<CallCase> everydayCases(const CallTargets& targets);
// Every path: the everyday ones and null arguments, short arrays, a class
// or field the Java side lacks, a string the JVM cannot hand over.
std::vector<CallCase> allCases(const CallTargets& targets);

// One call with a JVM of its own.
CallOutcome runCase(harness::KestrunLibrary& library, const CallCase& c);

// A lone caller's call of each case, with the lines it printed on
// standard error: what repeated and concurrent calls must match.
struct CaseReference {
  CallOutcome outcome;
  std::vector<std::string> lines;
};
std::vector<CaseReference> referenceCalls(harness::KestrunLibrary& library, const std::vector<CallCase>& cases);

}  // namespace loader

#endif
