// SPDX-License-Identifier: Apache-2.0
// Readable output of the four methods.
#include "report.h"

#include <cstdio>

#include "adapter_type.h"
#include "fake_jvm.h"

namespace loader {

using namespace harness;

namespace {

// Labels are left-aligned in 18 columns so the values line up under each other.
void printValue(const char* label, const std::string& value) { std::printf("    %-18s %s\n", label, value.c_str()); }

// The field's JNI signature picks the rendering: an object type (starting with L) as a string, Z
// as true or false, J as a 64-bit number, and anything else as an int. A field the library never
// set reads "(not set)".
std::string fieldText(const JavaObject* obj, size_t index) {
  const FieldValue& v = obj->fields[index];
  if (!v.set) return "(not set)";
  const std::string& sig = obj->cls->fields[index].signature;
  if (sig[0] == 'L') return describeString(v.l);
  if (sig == "Z") return v.z ? "true" : "false";
  if (sig == "J") return std::to_string(static_cast<long long>(v.j));
  return std::to_string(static_cast<long>(v.i));
}

// What a Java caller sees besides the return value: an exception thrown.
void printPending(FakeJvm& jvm) {
  if (jvm.pending()) {
    std::printf("    Java sees %s thrown (%s)\n", jvm.pendingClass().c_str(), jvm.pending()->message.c_str());
  }
}

// Returns nonzero when the library left the JNI environment unbalanced; printReport folds this
// into the exit code.
int finish(FakeJvm& jvm) {
  const std::string problems = jvm.balanceProblems();
  if (problems.empty()) return 0;
  std::printf("    JNI misuse: %s\n", problems.c_str());
  return 1;
}

int reportAdapters(KestrunLibrary& library) {
  FakeJvm jvm;
  // Each of the four arrays gets 16 slots, and that bound is how the return value is read below.
  enum { Slots = 16 };
  jobjectArray macs = jvm.newStringArray(Slots);
  jobjectArray names = jvm.newStringArray(Slots);
  jobjectArray descriptions = jvm.newStringArray(Slots);
  jintArray types = jvm.newIntArray(Slots, 0);
  const jint result =
      library.getLocalEthernetProperties(jvm.env(), jvm.receiver(), macs, names, descriptions, types);
  // The return carries three meanings: negative is failure, 1 to 16 is how many slots were filled,
  // and 0 or anything above 16 is an error code from GetAdaptersInfo. A return of 3, say, prints
  // adapters 0, 1 and 2.
  if (result < 0) {
    std::printf("getLocalEthernetProperties: %ld (failed)\n", static_cast<long>(result));
  } else if (result > Slots || result == 0) {
    std::printf("getLocalEthernetProperties: %ld (a GetAdaptersInfo error code)\n", static_cast<long>(result));
  } else {
    std::printf("getLocalEthernetProperties: %ld adapter%s\n", static_cast<long>(result), result == 1 ? "" : "s");
    for (jint i = 0; i < result; ++i) {
      std::printf("  adapter %ld\n", static_cast<long>(i));
      printValue("name", describeString(FakeJvm::object(names)->elements[i]));
      printValue("MAC", describeString(FakeJvm::object(macs)->elements[i]));
      printValue("description", describeString(FakeJvm::object(descriptions)->elements[i]));
      // types holds adapter type numbers, printed through adapterTypeText rather than as bare
      // numbers.
      printValue("type", adapterTypeText(FakeJvm::object(types)->ints[i]));
    }
  }
  printPending(jvm);
  return finish(jvm);
}

int reportFolder(KestrunLibrary& library) {
  FakeJvm jvm;
  jstring path = library.getCommonAppdataDir(jvm.env(), jvm.receiver());
  std::printf("getCommonAppdataDir: %s\n", describeString(FakeJvm::object(path)).c_str());
  printPending(jvm);
  return finish(jvm);
}

int reportVolume(KestrunLibrary& library, const std::string& drive) {
  FakeJvm jvm;
  jobject info = jvm.newVolInfo();
  const jboolean ok = library.readVolumeInfo(jvm.env(), jvm.receiver(), jvm.newString(drive), info);
  std::printf("readVolumeInfo(\"%s\"): %s\n", drive.c_str(), ok ? "true" : "false");
  const JavaObject* obj = FakeJvm::object(info);
  // Fields are read by position: 0, 1 and 2 are printed as the serial's high half, low half and
  // filesystem name. They are shown only when the call returned true.
  if (ok) {
    printValue("serialNumberHi", fieldText(obj, 0));
    printValue("serialNumberLo", fieldText(obj, 1));
    printValue("filesystemName", fieldText(obj, 2));
    // The combined serial is shown only when both halves were set, as two four-digit hex groups:
    // halves 0x1234 and 0xABCD print as 1234-ABCD.
    if (obj->fields[0].set && obj->fields[1].set) {
      char serial[16];
      std::snprintf(serial, sizeof serial, "%04lX-%04lX", static_cast<unsigned long>(obj->fields[0].i),
                    static_cast<unsigned long>(obj->fields[1].i));
      printValue("volume serial", serial);
    }
  }
  printPending(jvm);
  return finish(jvm);
}

int reportDrive(KestrunLibrary& library, const std::string& drive, bool withGeometry) {
  FakeJvm jvm;
  jobject info = jvm.newHddInfo();
  std::fflush(stdout);  // keep the library's diagnostics in order with ours
  const jboolean ok = library.readLetterHddInfoAndGeometryWithZeroRights(
      jvm.env(), jvm.receiver(), jvm.newString(drive), withGeometry ? JNI_TRUE : JNI_FALSE, info);
  // Flushing standard error too makes any diagnostic the call printed land before the result line
  // that follows.
  std::fflush(stderr);
  std::printf("readLetterHddInfoAndGeometryWithZeroRights(\"%s\", withGeometry=%s): %s\n", drive.c_str(),
              withGeometry ? "true" : "false", ok ? "true" : "false");
  const JavaObject* obj = FakeJvm::object(info);
  if (ok) {
    // Seven fields are read by position, and index 6 is the size in bytes.
    static const char* const labels[] = {"serial", "model", "vendor", "revision", "removable",
                                         "geometryAvailable", "size"};
    for (size_t i = 0; i < 7; ++i) printValue(labels[i], fieldText(obj, i));
    // A size above zero also gets a GiB line, so 2147483648 bytes prints as 2.0 GiB.
    if (obj->fields[6].set && obj->fields[6].j > 0) {
      char gib[48];
      std::snprintf(gib, sizeof gib, "%.1f GiB", static_cast<double>(obj->fields[6].j) / (1024.0 * 1024 * 1024));
      printValue("", gib);
    }
  }
  printPending(jvm);
  return finish(jvm);
}

}  // namespace

int printReport(KestrunLibrary& library, const std::string& drive) {
  std::printf("%s (%d-bit), loaded from %s\n\n", ownDllName(), is64Bit() ? 64 : 32, library.path().c_str());
  // Each report makes its own FakeJvm, so one method's JNI balance cannot spill into another's.
  // OR-ing the results makes the exit code 1 if any of them misused JNI.
  int status = reportAdapters(library);
  std::printf("\n");
  status |= reportFolder(library);
  std::printf("\n");
  status |= reportVolume(library, drive);
  std::printf("\n");
  // The drive method runs twice, with and without geometry, so both of its paths are shown.
  status |= reportDrive(library, drive, true);
  std::printf("\n");
  status |= reportDrive(library, drive, false);
  std::fflush(stdout);
  return status;
}

}  // namespace loader
