// SPDX-License-Identifier: Apache-2.0
// The repeated calls and their descriptions.
#include "call_cases.h"

#include "platform_facts.h"
#include "stderr_capture.h"
#include "stderr_tally.h"

namespace loader {

using namespace harness;

namespace {

// A sentinel fill, so the description shows which int slots the library wrote and which it left
// alone.
const jint Untouched = -12345;  // what an int array holds before the call

// Anything that is not an int array is printed as a String[]; `array` must be non-null.
std::string describeArray(jobject array) {
  const JavaObject* a = FakeJvm::object(array);
  std::string out = "[";
  if (a->kind == Kind::IntArray) {
    for (size_t i = 0; i < a->ints.size(); ++i) out += (i ? "," : "") + std::to_string(a->ints[i]);
  } else {
    for (size_t i = 0; i < a->elements.size(); ++i) out += (i ? "," : "") + describeString(a->elements[i]);
  }
  return out + "]";
}

// Every field by name, with its value or "unset".
std::string describeInstance(jobject instance) {
  const JavaObject* o = FakeJvm::object(instance);
  std::string out;
  // An instance's field values run parallel to its class's field descriptions, so index i pairs a
  // name with its value.
  for (size_t i = 0; i < o->fields.size(); ++i) {
    const FieldDesc& desc = o->cls->fields[i];
    const FieldValue& f = o->fields[i];
    out += " " + desc.name + "=";
    if (!f.set) {
      out += "unset";
    } else if (desc.signature[0] == 'I') {
      out += std::to_string(f.i);
    } else if (desc.signature[0] == 'J') {
      out += std::to_string(static_cast<long long>(f.j));
    } else if (desc.signature[0] == 'Z') {
      // A jboolean is printed as a number, so the output is 0 or 1 rather than false or true.
      out += std::to_string(f.z);
    } else {
      out += describeString(f.l);
    }
  }
  return out;
}

std::string yesNo(jboolean b) { return b ? "true" : "false"; }

// Array lengths and which argument is left null; -1 means null.
struct AdapterArgs {
  jsize macs, names, descriptions, types;
  // Passed as the call number to FakeJvm::failNewStringUtfCall, so 2 makes the second NewStringUTF
  // call fail.
  int failNewStringUtfCall;  // 0: every string can be made
};

CallCase adapters(const std::string& name, bool failure, AdapterArgs args) {
  // args is captured by value because the lambda runs later, from runCase, with a fresh FakeJvm.
  return CallCase{name, MethodId::Adapters, failure, [args](KestrunLibrary& library, FakeJvm& jvm) {
                    jobjectArray macs = args.macs < 0 ? nullptr : jvm.newStringArray(args.macs);
                    jobjectArray names = args.names < 0 ? nullptr : jvm.newStringArray(args.names);
                    jobjectArray descriptions =
                        args.descriptions < 0 ? nullptr : jvm.newStringArray(args.descriptions);
                    jintArray types = args.types < 0 ? nullptr : jvm.newIntArray(args.types, Untouched);
                    // The failure is switched on after the arrays are built and just before the
                    // library call.
                    if (args.failNewStringUtfCall) jvm.failNewStringUtfCall(args.failNewStringUtfCall);
                    // The result text is the return value followed by the four arrays in argument
                    // order, with "null" for each one passed as null. For example, "2 [...] [...]
                    // [...] [0,6,-12345,...]" shows types written in two slots.
                    std::string seen = std::to_string(library.getLocalEthernetProperties(
                        jvm.env(), jvm.receiver(), macs, names, descriptions, types));
                    for (jobject a : {static_cast<jobject>(macs), static_cast<jobject>(names),
                                      static_cast<jobject>(descriptions), static_cast<jobject>(types)}) {
                      seen += " " + (a ? describeArray(a) : std::string("null"));
                    }
                    return seen;
                  }};
}

// How a drive call is broken on purpose.
enum class Breakage { None, NullName, NullObject, NoClass, NoField, NoUtfChars, NoNewString };

CallCase volume(const std::string& name, const std::string& drive, Breakage breakage) {
  return CallCase{name, MethodId::Volume, breakage != Breakage::None,
                  [drive, breakage](KestrunLibrary& library, FakeJvm& jvm) {
                    // NullObject and NullName each replace one argument with null; the other
                    // breakages pass both real objects and change the JVM instead.
                    jobject info = breakage == Breakage::NullObject ? nullptr : jvm.newVolInfo();
                    jstring text = breakage == Breakage::NullName ? nullptr : jvm.newString(drive);
                    // Class and field hiding is switched on only after the objects have been made.
                    if (breakage == Breakage::NoClass) jvm.hideClass(VolInfoClassName);
                    if (breakage == Breakage::NoField) jvm.hideField(VolInfoClassName, "filesystemName");
                    if (breakage == Breakage::NoUtfChars) jvm.failStringUtfChars();
                    // The volume call fails its first NewStringUTF call, while the drive case
                    // below fails the second.
                    if (breakage == Breakage::NoNewString) jvm.failNewStringUtfCall(1);
                    std::string seen = yesNo(library.readVolumeInfo(jvm.env(), jvm.receiver(), text, info));
                    // Field values are appended only when an info object was passed, so a
                    // NullObject case reports just the return value.
                    return info ? seen + describeInstance(info) : seen;
                  }};
}

CallCase drive(const std::string& name, const std::string& letter, bool geometry, Breakage breakage) {
  return CallCase{name, MethodId::Drive, breakage != Breakage::None,
                  [letter, geometry, breakage](KestrunLibrary& library, FakeJvm& jvm) {
                    jobject info = breakage == Breakage::NullObject ? nullptr : jvm.newHddInfo();
                    jstring text = breakage == Breakage::NullName ? nullptr : jvm.newString(letter);
                    if (breakage == Breakage::NoClass) jvm.hideClass(HddInfoClassName);
                    if (breakage == Breakage::NoField) jvm.hideField(HddInfoClassName, "size");
                    if (breakage == Breakage::NoUtfChars) jvm.failStringUtfChars();
                    if (breakage == Breakage::NoNewString) jvm.failNewStringUtfCall(2);
                    std::string seen = yesNo(library.readLetterHddInfoAndGeometryWithZeroRights(
                        jvm.env(), jvm.receiver(), text, geometry ? JNI_TRUE : JNI_FALSE, info));
                    return info ? seen + describeInstance(info) : seen;
                  }};
}

CallCase folder() {
  // The folder case has a fixed name, takes no arguments to break, and is never a failure case.
  return CallCase{"folder.match", MethodId::Folder, false, [](KestrunLibrary& library, FakeJvm& jvm) {
                    return describeString(FakeJvm::object(library.getCommonAppdataDir(jvm.env(), jvm.receiver())));
                  }};
}

}  // namespace

// Drive and any value outside the enum fall through to the final return.
const char* methodName(MethodId method) {
  switch (method) {
    case MethodId::Adapters:
      return "getLocalEthernetProperties";
    case MethodId::Folder:
      return "getCommonAppdataDir";
    case MethodId::Volume:
      return "readVolumeInfo";
    case MethodId::Drive:
      break;
  }
  return "readLetterHddInfoAndGeometryWithZeroRights";
}

CallTargets findCallTargets(const std::string& drive) {
  const AdapterFacts facts = readAdapterFacts();
  // The adapter count is 0 when the facts could not be read (nonzero status), and allCases uses
  // that count to gate its short-array cases.
  return CallTargets{drive, otherVolumeName(drive), unmappedDriveName(),
                     facts.status == 0 ? facts.adapters.size() : 0};
}

// Only unbroken calls are built here; the other-volume and unmapped-letter cases appear only when
// a name for them was found.
std::vector<CallCase> everydayCases(const CallTargets& t) {
  std::vector<CallCase> cases;
  cases.push_back(adapters("adapters.match", false, AdapterArgs{16, 16, 16, 16, 0}));
  cases.push_back(folder());
  cases.push_back(volume("volume.match", t.drive, Breakage::None));
  if (!t.other.empty()) cases.push_back(volume("volume.other_volume", t.other, Breakage::None));
  cases.push_back(drive("drive.with_geometry", t.drive, true, Breakage::None));
  cases.push_back(drive("drive.without_geometry", t.drive, false, Breakage::None));
  if (!t.unmapped.empty()) {
    cases.push_back(volume("volume.unmapped_letter", t.unmapped, Breakage::None));
    cases.push_back(drive("drive.unmapped_letter", t.unmapped, true, Breakage::None));
  }
  return cases;
}

// The everyday cases come first, followed by every failure case.
std::vector<CallCase> allCases(const CallTargets& t) {
  std::vector<CallCase> cases = everydayCases(t);
  cases.push_back(adapters("adapters.null_types", true, AdapterArgs{16, 16, 16, -1, 0}));
  cases.push_back(adapters("adapters.null_macs", true, AdapterArgs{-1, 16, 16, 16, 0}));
  // The short-array paths need at least one adapter to store.
  const jsize n = static_cast<jsize>(t.adapterCount);
  // With n from 1 to 16, an array of n - 1 slots is exactly one slot too short and never negative;
  // for example, 3 adapters give a descriptions array of length 2. Each of these three cases
  // depends on the library having at least one adapter to store.
  if (n > 0 && n <= 16) {
    cases.push_back(adapters("adapters.short_descriptions", true, AdapterArgs{16, 16, n - 1, 16, 0}));
    cases.push_back(adapters("adapters.short_types", true, AdapterArgs{16, 16, 16, n - 1, 0}));
    cases.push_back(adapters("adapters.string_creation_fails", true, AdapterArgs{16, 16, 16, 16, 2}));
  }
  cases.push_back(volume("volume.null_name", t.drive, Breakage::NullName));
  cases.push_back(volume("volume.null_object", t.drive, Breakage::NullObject));
  cases.push_back(volume("volume.class_missing", t.drive, Breakage::NoClass));
  cases.push_back(volume("volume.field_missing", t.drive, Breakage::NoField));
  cases.push_back(volume("volume.name_unavailable", t.drive, Breakage::NoUtfChars));
  cases.push_back(volume("volume.string_creation_fails", t.drive, Breakage::NoNewString));
  cases.push_back(drive("drive.null_name", t.drive, true, Breakage::NullName));
  cases.push_back(drive("drive.null_object", t.drive, true, Breakage::NullObject));
  cases.push_back(drive("drive.class_missing", t.drive, true, Breakage::NoClass));
  cases.push_back(drive("drive.field_missing", t.drive, true, Breakage::NoField));
  cases.push_back(drive("drive.name_unavailable", t.drive, true, Breakage::NoUtfChars));
  cases.push_back(drive("drive.string_creation_fails", t.drive, true, Breakage::NoNewString));
  return cases;
}

CallOutcome runCase(KestrunLibrary& library, const CallCase& c) {
  // Each case gets a fresh FakeJvm, so failures, hidden classes and counters from one case cannot
  // carry into the next.
  FakeJvm jvm;
  CallOutcome out;
  out.seen = c.call(library, jvm);
  if (jvm.pending()) out.seen += " pending " + jvm.pendingClass();
  out.jniProblems = jvm.balanceProblems();
  out.utfChars = jvm.utfCharsHandedOut();
  // The release counts come from the recorded calls, so they can be set beside the counts of
  // strings and blocks handed out.
  out.utfReleased = static_cast<size_t>(jvm.callCount("ReleaseStringUTFChars"));
  out.intElements = jvm.intElementsHandedOut();
  out.intReleased = static_cast<size_t>(jvm.callCount("ReleaseIntArrayElements"));
  out.localRefsLeft = jvm.liveLocalRefs();
  out.peakLocalRefs = jvm.peakLocalRefs();
  return out;
}

std::vector<CaseReference> referenceCalls(KestrunLibrary& library, const std::vector<CallCase>& cases) {
  std::vector<CaseReference> references;
  for (const CallCase& c : cases) {
    // The capture starts before the case runs and is stopped right after it, so each reference
    // holds only the library lines written during its own call.
    StderrCapture capture;
    CaseReference r;
    r.outcome = runCase(library, c);
    r.lines = libraryLines(capture.stop());
    references.push_back(r);
  }
  return references;
}

}  // namespace loader
