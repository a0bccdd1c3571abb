// SPDX-License-Identifier: Apache-2.0
// Loading the DLL and calling its exports.
#include "kestrun_library.h"

#include "stdcall_probe.h"

namespace harness {

// These follow JNI name mangling for package net.orvek.vesk_orla.networkinfo, class Vandrel: dots
// become underscores and "_1" stands for an underscore that is part of the Java name itself.
const char* const GetCommonAppdataDirName = "Java_net_orvek_vesk_1orla_networkinfo_Vandrel_getCommonAppdataDir";
const char* const GetLocalEthernetPropertiesName =
    "Java_net_orvek_vesk_1orla_networkinfo_Vandrel_getLocalEthernetProperties";
const char* const ReadVolumeInfoName = "Java_net_orvek_vesk_1orla_networkinfo_Vandrel_readVolumeInfo";
const char* const ReadLetterHddInfoName =
    "Java_net_orvek_vesk_1orla_networkinfo_Vandrel_readLetterHddInfoAndGeometryWithZeroRights";

// Decided by pointer size, so it is true on both x86_64 and aarch64 builds.
bool is64Bit() { return sizeof(void*) == 8; }

// aarch64 is checked first because is64Bit() alone would also be true there and would pick the
// x86_64 DLL.
const char* ownDllName() {
#if defined(__aarch64__)
  return "Kestrun-win32aarch64.dll";
#else
  return is64Bit() ? "Kestrun-win32x86_64.dll" : "Kestrun-win32x86.dll";
#endif
}

// module_ stays set when load() fails on a missing export, so the DLL is still freed here; it is
// null only if LoadLibraryA failed or load() was never called.
KestrunLibrary::~KestrunLibrary() {
  if (module_) FreeLibrary(module_);
}

// path_ is recorded before loading so path() reports the attempted file even after a failure;
// `error` must be non-null because it is written without a check.
bool KestrunLibrary::load(const std::string& path, std::string* error) {
  path_ = path;
  module_ = LoadLibraryA(path.c_str());
  if (!module_) {
    *error = "LoadLibraryA(" + path + ") failed, error " + std::to_string(GetLastError());
    return false;
  }
  // A JVM looks natives up by exactly these names; on 32-bit a decorated
  // name such as _name@8 would not be found.
  struct Lookup {
    const char* name;
    FARPROC* slot;
  };
  // Exports are resolved into these temporaries first, so the four member pointers stay null
  // unless every lookup succeeds.
  FARPROC procs[4] = {};
  const Lookup lookups[] = {{GetCommonAppdataDirName, &procs[0]},
                            {GetLocalEthernetPropertiesName, &procs[1]},
                            {ReadVolumeInfoName, &procs[2]},
                            {ReadLetterHddInfoName, &procs[3]}};
  for (const Lookup& l : lookups) {
    *l.slot = GetProcAddress(module_, l.name);
    // The first missing export ends the loop, so the error names only that one and later exports
    // are not tried.
    if (!*l.slot) {
      *error = std::string("GetProcAddress(") + l.name + ") failed, error " + std::to_string(GetLastError());
      return false;
    }
  }
  // The FARPROC is converted to void* and then to the typed JNICALL pointer, so no direct cast
  // between the two function pointer types is made.
  getCommonAppdataDir_ = reinterpret_cast<GetCommonAppdataDirFn>(reinterpret_cast<void*>(procs[0]));
  getLocalEthernetProperties_ =
      reinterpret_cast<GetLocalEthernetPropertiesFn>(reinterpret_cast<void*>(procs[1]));
  readVolumeInfo_ = reinterpret_cast<ReadVolumeInfoFn>(reinterpret_cast<void*>(procs[2]));
  readLetterHddInfo_ = reinterpret_cast<ReadLetterHddInfoFn>(reinterpret_cast<void*>(procs[3]));
  return true;
}

// Only 32-bit x86 builds can turn measuring on; elsewhere measure_ stays false, so every call goes
// straight through the typed pointer.
bool KestrunLibrary::measureStack(bool on) {
#if defined(__i386__)
  measure_ = on;
  return on;
#else
  (void)on;
  return false;
#endif
}

// Each argument is pushed as one 32-bit word, so the expected pop is count * 4; for example,
// readVolumeInfo's four arguments should remove 16 bytes. The raw EAX is returned for the caller
// to narrow.
unsigned long KestrunLibrary::probe(const char* name, const void* fn, const unsigned long* args,
                                    unsigned count) {
#if defined(__i386__)
  long popped = 0;
  const unsigned long eax = callMeasuringPop(fn, args, count, &popped);
  stack_.push_back(StackObservation{name, count * 4, popped});
  return eax;
#else
  (void)name, (void)fn, (void)args, (void)count;
  return 0;
#endif
}

namespace {
// Pointers are narrowed to one argument word; this is exact on 32-bit x86, the only build where
// the probe path runs.
unsigned long word(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

jstring KestrunLibrary::getCommonAppdataDir(JNIEnv* env, jobject self) {
  // With measuring off, the call is an ordinary typed call, and no observation is recorded.
  if (!measure_) return getCommonAppdataDir_(env, self);
  const unsigned long args[] = {word(env), word(self)};
  // The library's returned jstring arrives in EAX and is turned back into the reference unchanged.
  return reinterpret_cast<jstring>(
      static_cast<uintptr_t>(probe("getCommonAppdataDir", reinterpret_cast<void*>(getCommonAppdataDir_), args, 2)));
}

jint KestrunLibrary::getLocalEthernetProperties(JNIEnv* env, jobject self, jobjectArray macs,
                                                jobjectArray names, jobjectArray descriptions,
                                                jintArray types) {
  if (!measure_) return getLocalEthernetProperties_(env, self, macs, names, descriptions, types);
  // Six words, so a correct stdcall export must remove 24 bytes.
  const unsigned long args[] = {word(env), word(self), word(macs), word(names), word(descriptions), word(types)};
  return static_cast<jint>(probe("getLocalEthernetProperties",
                                 reinterpret_cast<void*>(getLocalEthernetProperties_), args, 6));
}

jboolean KestrunLibrary::readVolumeInfo(JNIEnv* env, jobject self, jstring name, jobject info) {
  if (!measure_) return readVolumeInfo_(env, self, name, info);
  const unsigned long args[] = {word(env), word(self), word(name), word(info)};
  // A jboolean comes back in AL; the rest of EAX is undefined.
  return static_cast<jboolean>(probe("readVolumeInfo", reinterpret_cast<void*>(readVolumeInfo_), args, 4) & 0xFF);
}

jboolean KestrunLibrary::readLetterHddInfoAndGeometryWithZeroRights(JNIEnv* env, jobject self,
                                                                    jstring letter,
                                                                    jboolean withGeometry,
                                                                    jobject info) {
  if (!measure_) return readLetterHddInfo_(env, self, letter, withGeometry, info);
  // withGeometry is widened to a full word, as a stdcall caller pushes it; five words means 20
  // bytes expected.
  const unsigned long args[] = {word(env), word(self), word(letter), withGeometry, word(info)};
  return static_cast<jboolean>(
      probe("readLetterHddInfoAndGeometryWithZeroRights", reinterpret_cast<void*>(readLetterHddInfo_), args, 5) &
      0xFF);
}

}  // namespace harness
