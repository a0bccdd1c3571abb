// SPDX-License-Identifier: Apache-2.0
// A loaded Kestrun DLL: its four exports, looked up by their plain JNI names
// the way a JVM does, and called through correctly typed JNICALL pointers.
// On 32-bit x86 the calls can instead go through a probe that measures how
// many argument bytes each stdcall export removed from the stack.
#ifndef KESTRUN_TOOLS_JNI_HARNESS_KESTRUN_LIBRARY_H
#define KESTRUN_TOOLS_JNI_HARNESS_KESTRUN_LIBRARY_H

#include <jni.h>
#include <windows.h>

#include <string>
#include <vector>

namespace harness {

typedef jstring(JNICALL* GetCommonAppdataDirFn)(JNIEnv*, jobject);
typedef jint(JNICALL* GetLocalEthernetPropertiesFn)(JNIEnv*, jobject, jobjectArray, jobjectArray,
                                                     jobjectArray, jintArray);
typedef jboolean(JNICALL* ReadVolumeInfoFn)(JNIEnv*, jobject, jstring, jobject);
typedef jboolean(JNICALL* ReadLetterHddInfoFn)(JNIEnv*, jobject, jstring, jboolean, jobject);

extern const char* const GetCommonAppdataDirName;
extern const char* const GetLocalEthernetPropertiesName;
extern const char* const ReadVolumeInfoName;
extern const char* const ReadLetterHddInfoName;

// The DLL built for this loader's own architecture.
const char* ownDllName();
bool is64Bit();

// What the stack probe saw for one call.
struct StackObservation {
  const char* exportName;
  unsigned expectedPop;  // bytes of arguments the callee must remove
  long popped;           // bytes it did remove
};

class KestrunLibrary {
 public:
  ~KestrunLibrary();
  // Loads the DLL and resolves the four exports; false with `error` set
  // when the DLL or any export is missing.
  bool load(const std::string& path, std::string* error);
  const std::string& path() const { return path_; }

  // True when the probe is available (32-bit x86) and was switched on.
  bool measureStack(bool on);
  const std::vector<StackObservation>& stackObservations() const { return stack_; }

  jstring getCommonAppdataDir(JNIEnv* env, jobject self);
  jint getLocalEthernetProperties(JNIEnv* env, jobject self, jobjectArray macs,
                                  jobjectArray names, jobjectArray descriptions, jintArray types);
  jboolean readVolumeInfo(JNIEnv* env, jobject self, jstring name, jobject info);
  jboolean readLetterHddInfoAndGeometryWithZeroRights(JNIEnv* env, jobject self, jstring letter,
                                                      jboolean withGeometry, jobject info);

 private:
  unsigned long probe(const char* name, const void* fn, const unsigned long* args, unsigned count);

  HMODULE module_ = nullptr;
  std::string path_;
  bool measure_ = false;
  std::vector<StackObservation> stack_;
  GetCommonAppdataDirFn getCommonAppdataDir_ = nullptr;
  GetLocalEthernetPropertiesFn getLocalEthernetProperties_ = nullptr;
  ReadVolumeInfoFn readVolumeInfo_ = nullptr;
  ReadLetterHddInfoFn readLetterHddInfo_ = nullptr;
};

}  // namespace harness

#endif
