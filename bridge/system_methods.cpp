// SPDX-License-Identifier: Apache-2.0
// Library entry, network adapters and the common application-data folder:
// the exported methods that ask the platform directly.
#include <jni.h>

#include <cstdio>
#include <cstring>

#include "../platform/windows_api.h"

namespace {

// Room for 16 adapter records: 11264 bytes in the 64-bit build and 10240 in
// the 32-bit one. More adapters than that make GetAdaptersInfo answer 111
// (ERROR_BUFFER_OVERFLOW), which goes back to Java unchanged.
enum { MAX_ADAPTERS = 16 };
#if defined(_WIN64) || (!defined(_WIN32) && defined(__LP64__))
enum { ADAPTER_BUFFER_SIZE = 11264 };
#else
enum { ADAPTER_BUFFER_SIZE = 10240 };
#endif
static_assert(ADAPTER_BUFFER_SIZE == MAX_ADAPTERS * sizeof(IP_ADAPTER_INFO),
              "the adapter buffer holds exactly 16 records");

// Stores one string; false when a Java exception is pending afterwards: a
// failed NewStringUTF (the JVM is out of memory) or an index beyond the
// array. A failed NewStringUTF stops here, since no JNI call other than the
// exception and release functions may follow it. The local reference goes
// as soon as the array holds the string: 16 adapters make 48 strings,
// beyond the 16 local references a native method is guaranteed.
bool storeString(JNIEnv* env, jobjectArray array, jsize index, const char* text) {
  env->ExceptionClear();
  jstring string = env->NewStringUTF(text);
  if (!string) return false;
  env->SetObjectArrayElement(array, index, string);
  env->DeleteLocalRef(string);
  return env->ExceptionOccurred() == nullptr;
}

}  // namespace

extern "C" {

// The library keeps no state, so there is nothing to set up or tear down.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// Fills the four arrays in parallel, one index per adapter. Returns the
// adapter count (1..16), a GetAdaptersInfo error code above 16 unchanged, or
// -1 when an argument is null, the platform answered a code from 1 to 16, or
// the call stopped part-way (with the Java exception pending when a string
// could not be made or stored; with none when `types` was too short).
JNIEXPORT jint JNICALL Java_net_orvek_vesk_1orla_networkinfo_Vandrel_getLocalEthernetProperties(
    JNIEnv* env, jobject, jobjectArray macs, jobjectArray names, jobjectArray descriptions,
    jintArray types) {
  if (!macs || !names || !descriptions || !types) return -1;

  alignas(8) unsigned char buffer[ADAPTER_BUFFER_SIZE];
  IP_ADAPTER_INFO* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer);
  ULONG size = sizeof buffer;
  ULONG status = GetAdaptersInfo(first, &size);
  // A code from 1 to 16 (ERROR_INVALID_DATA is 13) would read as an adapter
  // count with empty arrays; report it as a failure instead.
  if (status != 0) return status <= MAX_ADAPTERS ? -1 : static_cast<jint>(status);

  // The list lives inside our buffer; a count past what it can hold would
  // mean a corrupt list, so the walk stops there.
  jint count = 0;
  for (IP_ADAPTER_INFO* a = first; a && count < MAX_ADAPTERS; a = a->Next) ++count;

  jint* typeElements = env->GetIntArrayElements(types, nullptr);
  if (!typeElements) return -1;
  const jsize typeCount = env->GetArrayLength(types);

  jint result = count;
  IP_ADAPTER_INFO* adapter = first;
  for (jint i = 0; i < count; ++i, adapter = adapter->Next) {
    char mac[18];
    std::sprintf(mac, "%02X-%02X-%02X-%02X-%02X-%02X", adapter->Address[0], adapter->Address[1],
                 adapter->Address[2], adapter->Address[3], adapter->Address[4],
                 adapter->Address[5]);
    adapter->AdapterName[sizeof adapter->AdapterName - 1] = 0;
    adapter->Description[sizeof adapter->Description - 1] = 0;
    if (!storeString(env, names, i, adapter->AdapterName) ||
        !storeString(env, macs, i, mac) ||
        !storeString(env, descriptions, i, adapter->Description)) {
      result = -1;
      break;
    }
    env->ExceptionClear();
    if (i >= typeCount) {
      // Writing on would corrupt the JVM's heap; refuse instead.
      result = -1;
      break;
    }
    typeElements[i] = static_cast<jint>(adapter->Type);
  }
  // Mode 0 copies back and frees, so types stored before a failure arrive.
  env->ReleaseIntArrayElements(types, typeElements, 0);
  return result;
}

// Path of the machine-wide application-data folder, or null.
JNIEXPORT jstring JNICALL
Java_net_orvek_vesk_1orla_networkinfo_Vandrel_getCommonAppdataDir(JNIEnv* env, jobject) {
  WCHAR path[MAX_PATH];
  path[0] = 0;
  // Flags 0 ask for the folder's current path. S_FALSE means the folder
  // does not exist, so only S_OK counts.
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path) != S_OK) return nullptr;
  path[MAX_PATH - 1] = 0;
  static_assert(sizeof(WCHAR) == sizeof(jchar), "UTF-16 goes to Java unchanged");
  return env->NewString(reinterpret_cast<const jchar*>(path), static_cast<jsize>(wcslen(path)));
}

}  // extern "C"
