// SPDX-License-Identifier: Apache-2.0
// Each call gets a fresh fake JVM, as a fresh native frame would, and its
// standard error is caught so the drive module's diagnostic lands next to
// the call that wrote it.
#include "java_view.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "adapter_type.h"
#include "fake_jvm.h"
#include "quoted_text.h"
#include "stderr_capture.h"

namespace inspect {

using harness::FakeJvm;
using harness::JavaObject;

namespace {

// Pads labels to 18 columns, so values line up under a two-space indent.
void printRow(const std::string& label, const std::string& value) {
  std::printf("  %-18s %s\n", label.c_str(), value.c_str());
}

// A field the library did not set keeps the value Java gave it: the
// default of a new object, since that is what we pass in.
std::string fieldText(const JavaObject* obj, size_t index) {
  const harness::FieldValue& v = obj->fields[index];
  const harness::FieldDesc& field = obj->cls->fields[index];
  // The first character of the JNI field signature picks the format: 'L' object, 'Z' boolean, 'J'
  // long, anything else int.
  const char type = field.signature[0];
  // An unset field prints the default that a new Java object holds, marked as not set, so it is
  // not mistaken for a value the library stored.
  if (!v.set) return type == 'L' ? "null (not set)" : type == 'Z' ? "false (not set)" : "0 (not set)";
  if (type == 'L') return quoteJavaString(v.l);
  if (type == 'Z') return v.z ? "true" : "false";
  // Only the long field named "size" gets the GiB suffix; other long fields print plain.
  if (type == 'J') return field.name == "size" ? sizeText(v.j) : std::to_string(v.j);
  return std::to_string(static_cast<long>(v.i));
}

void printFields(const JavaObject* obj) {
  for (size_t i = 0; i < obj->fields.size(); ++i) printRow(obj->cls->fields[i].name, fieldText(obj, i));
}

// Makes the call with standard error caught, then prints what the library
// wrote there, whatever Java would see thrown, and any breach of JNI rules.
void callAndPrint(FakeJvm& jvm, const std::function<void()>& call, const std::function<void()>& printResult) {
  // Flushing stdout first keeps everything printed earlier ahead of whatever the call writes while
  // standard error is being caught.
  std::fflush(stdout);
  harness::StderrCapture capture;
  call();
  // Capture stops before the result is printed, so the caught lines can follow the result line as
  // "stderr" rows.
  const std::string written = capture.stop();
  printResult();
  for (const std::string& line : harness::nonEmptyLines(written)) printRow("stderr", line);
  // When capture failed, the library's output went to the console and cannot be shown here.
  if (!capture.ok()) printRow("stderr", "(could not be caught; see the console)");
  if (jvm.pending()) {
    printRow("Java sees thrown", jvm.pendingClass() + (jvm.pending()->message.empty() ? "" : ": " + jvm.pending()->message));
  }
  // After the call, the fake JVM reports any JNI rule the library broke, for example unbalanced
  // references.
  const std::string problems = jvm.balanceProblems();
  if (!problems.empty()) printRow("JNI misuse", problems);
  std::printf("\n");
}

void adapters(harness::KestrunLibrary& library) {
  FakeJvm jvm;
  // Sixteen slots in each of the three String arrays and in the int array.
  enum { Slots = 16, StringArrays = 3 };
  // In the order Java passes them, before the types.
  const char* const labels[StringArrays] = {"macs", "names", "descriptions"};
  jobjectArray strings[StringArrays];
  for (jobjectArray& array : strings) array = jvm.newStringArray(Slots);
  jintArray types = jvm.newIntArray(Slots, 0);
  jint result = 0;
  callAndPrint(
      jvm,
      [&] {
        result = library.getLocalEthernetProperties(jvm.env(), jvm.receiver(), strings[0], strings[1], strings[2], types);
      },
      [&] {
        // -1 means storing into Java threw, 1 to 16 is the number of adapters, and anything else,
        // 0 included, is read as a GetAdaptersInfo code; for example, 3 lists slots 0 to 2.
        const char* meaning = result == -1 ? "a Java exception while storing"
                              : result >= 1 && result <= Slots ? "adapters listed"
                                                                : "a GetAdaptersInfo error code";
        std::printf("getLocalEthernetProperties(String[%d] x3, int[%d]) returns %ld (%s)\n", Slots, Slots,
                    static_cast<long>(result), meaning);
        const std::vector<jint>& typeValues = FakeJvm::object(types)->ints;
        for (size_t i = 0; i < Slots; ++i) {
          // Every listed index, and any other the library wrote to.
          bool written = (result >= 1 && static_cast<size_t>(result) > i) || typeValues[i] != 0;
          for (jobjectArray array : strings) written = written || FakeJvm::object(array)->elements[i];
          if (!written) continue;
          std::printf("  [%u]\n", static_cast<unsigned>(i));
          for (size_t k = 0; k < StringArrays; ++k) {
            printRow(std::string("  ") + labels[k], quoteJavaString(FakeJvm::object(strings[k])->elements[i]));
          }
          printRow("  types", harness::adapterTypeText(typeValues[i]));
        }
      });
}

void folder(harness::KestrunLibrary& library) {
  FakeJvm jvm;
  jstring path = nullptr;
  callAndPrint(
      jvm, [&] { path = library.getCommonAppdataDir(jvm.env(), jvm.receiver()); },
      [&] { std::printf("getCommonAppdataDir() returns %s\n", quoteJavaString(FakeJvm::object(path)).c_str()); });
}

void volumeInfo(harness::KestrunLibrary& library, const std::string& volume) {
  FakeJvm jvm;
  jobject info = jvm.newVolInfo();
  jstring name = jvm.newString(volume);
  jboolean ok = JNI_FALSE;
  callAndPrint(
      jvm, [&] { ok = library.readVolumeInfo(jvm.env(), jvm.receiver(), name, info); },
      [&] {
        std::printf("readVolumeInfo(%s, VolInfo) returns %s\n", quoteBytes(volume).c_str(), ok ? "true" : "false");
        const JavaObject* obj = FakeJvm::object(info);
        printFields(obj);
        // Fields 0 and 1 each give their low 16 bits, printed as four hex digits joined by a dash;
        // 0x1234 and 0xABCD give "1234-ABCD".
        if (obj->fields[0].set && obj->fields[1].set) {
          char serial[16];
          std::snprintf(serial, sizeof serial, "%04lX-%04lX", static_cast<unsigned long>(obj->fields[0].i) & 0xFFFF,
                        static_cast<unsigned long>(obj->fields[1].i) & 0xFFFF);
          printRow("(volume serial)", serial);
        }
      });
}

void driveInfo(harness::KestrunLibrary& library, const std::string& drive, bool withGeometry) {
  FakeJvm jvm;
  jobject info = jvm.newHddInfo();
  jstring letter = jvm.newString(drive);
  jboolean ok = JNI_FALSE;
  callAndPrint(
      jvm,
      [&] {
        // withGeometry is passed on as JNI_TRUE or JNI_FALSE, since printJavaView runs this query
        // once each way.
        ok = library.readLetterHddInfoAndGeometryWithZeroRights(jvm.env(), jvm.receiver(), letter,
                                                                withGeometry ? JNI_TRUE : JNI_FALSE, info);
      },
      [&] {
        std::printf("readLetterHddInfoAndGeometryWithZeroRights(%s, %s, HDDInfo) returns %s\n",
                    quoteBytes(drive).c_str(), withGeometry ? "true" : "false", ok ? "true" : "false");
        printFields(FakeJvm::object(info));
      });
}

}  // namespace

std::string sizeText(long long bytes) {
  // Zero and negative sizes print without a GiB part.
  if (bytes <= 0) return std::to_string(bytes);
  char gib[32];
  // 82252800000 divided by 1073741824 is about 76.6, which is printed as " (76.6 GiB)".
  std::snprintf(gib, sizeof gib, " (%.1f GiB)", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  return std::to_string(bytes) + gib;
}

// Each helper builds its own FakeJvm, so an exception left pending by one call never carries into
// the next.
void printJavaView(harness::KestrunLibrary& library, const std::string& drive, const std::string& volume) {
  std::printf("What Java receives from each native method:\n\n");
  adapters(library);
  folder(library);
  volumeInfo(library, volume);
  driveInfo(library, drive, true);
  driveInfo(library, drive, false);
}

}  // namespace inspect
