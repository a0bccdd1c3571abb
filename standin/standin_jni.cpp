// SPDX-License-Identifier: Apache-2.0
// Natives of the JVM suite's StandIn class: they script the host stand-in
// from Java. They exist only in the host library; the DLLs never see them.
// Test code, so the heap and any JNI function are fair game here.
#include <jni.h>

#include <string>
#include <vector>

#include "standin_control.h"

namespace {

// Modified UTF-8, the same bytes the bridge hands the drive module.
std::string utf(JNIEnv* env, jstring text) {
  // A null Java string becomes an empty string, so tests may pass null for any text argument.
  if (!text) return std::string();
  const char* bytes = env->GetStringUTFChars(text, nullptr);
  // Null here means the JVM could not supply the bytes; the caller then sees an empty string
  // rather than a failure.
  if (!bytes) return std::string();
  // The bytes are copied before release, so the returned string stays valid after the JVM buffer
  // is given back.
  std::string result(bytes);
  env->ReleaseStringUTFChars(text, bytes);
  return result;
}

std::vector<uint8_t> bytesOf(JNIEnv* env, jbyteArray array) {
  std::vector<uint8_t> result;
  if (!array) return result;
  // The vector is sized from the Java array, so a null or zero-length array yields an empty byte
  // list.
  result.resize(static_cast<size_t>(env->GetArrayLength(array)));
  // GetByteArrayRegion is skipped for zero length, where result.data() may be null.
  if (!result.empty()) {
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(result.size()),
                            reinterpret_cast<jbyte*>(result.data()));
  }
  return result;
}

std::string utfAt(JNIEnv* env, jobjectArray array, jsize index) {
  jstring text = static_cast<jstring>(env->GetObjectArrayElement(array, index));
  std::string result = utf(env, text);
  // Each element fetch creates a local reference; deleting it keeps a long names array from
  // filling the native frame's local reference table.
  env->DeleteLocalRef(text);
  return result;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_reset(JNIEnv*,
                                                                                    jclass) {
  standin::reset();
}

JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_addDevice(
    JNIEnv* env, jclass, jstring path, jint openError) {
  // Negative Java ints wrap through the DWORD cast, e.g. -1 becomes 0xFFFFFFFF.
  standin::addDevice(utf(env, path), static_cast<DWORD>(openError));
}

JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_setReply(
    JNIEnv* env, jclass, jstring path, jint code, jbyteArray bytes, jint error, jboolean countGiven,
    jint count) {
  standin::Reply reply;
  reply.error = static_cast<DWORD>(error);
  reply.bytes = bytesOf(env, bytes);
  // Only JNI_TRUE counts as true; any other byte value leaves countGiven false.
  reply.countGiven = countGiven == JNI_TRUE;
  reply.count = static_cast<DWORD>(count);
  standin::setReply(utf(env, path), static_cast<DWORD>(code), reply);
}

JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_setVolume(
    JNIEnv* env, jclass, jstring root, jint serial, jstring fsName, jint error) {
  standin::setVolume(utf(env, root), static_cast<DWORD>(serial), utf(env, fsName),
                     static_cast<DWORD>(error));
}

// The four arrays run in parallel; a null addresses entry is an empty address.
JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_setAdapters(
    JNIEnv* env, jclass, jobjectArray names, jobjectArray descriptions, jobjectArray addresses,
    jintArray types, jint error) {
  // The names array sets the adapter count; descriptions, addresses and types are read at the same
  // indexes, so each must be at least as long.
  std::vector<standin::Adapter> adapters(static_cast<size_t>(env->GetArrayLength(names)));
  for (size_t i = 0; i < adapters.size(); ++i) {
    const jsize at = static_cast<jsize>(i);
    adapters[i].name = utfAt(env, names, at);
    adapters[i].description = utfAt(env, descriptions, at);
    jbyteArray address = static_cast<jbyteArray>(env->GetObjectArrayElement(addresses, at));
    // A null addresses entry reaches bytesOf as null and yields an empty address.
    adapters[i].address = bytesOf(env, address);
    env->DeleteLocalRef(address);
    jint type = 0;
    // One element is copied per adapter, so types is read in step with the other arrays.
    env->GetIntArrayRegion(types, at, 1, &type);
    adapters[i].type = static_cast<UINT>(type);
  }
  standin::setAdapters(adapters, static_cast<ULONG>(error));
}

// The path goes in as UTF-16 code units, unchanged.
JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_setCommonAppdata(
    JNIEnv* env, jclass, jint result, jstring path) {
  std::u16string units;
  if (path) {
    // GetStringRegion copies raw UTF-16 units without a terminator, so the buffer is sized to the
    // exact unit count.
    units.resize(static_cast<size_t>(env->GetStringLength(path)));
    if (!units.empty()) {
      env->GetStringRegion(path, 0, static_cast<jsize>(units.size()),
                           reinterpret_cast<jchar*>(&units[0]));
    }
  }
  standin::setCommonAppdata(static_cast<HRESULT>(result), units);
}

JNIEXPORT jint JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_openHandles(JNIEnv*,
                                                                                         jclass) {
  return standin::openHandles();
}

JNIEXPORT jint JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_requestCount(
    JNIEnv*, jclass) {
  // The count covers every device-control request recorded since the last reset.
  return static_cast<jint>(standin::requests().size());
}

// Device paths opened so far, in order.
JNIEXPORT jobjectArray JNICALL Java_net_orvek_vesk_1orla_networkinfo_testing_StandIn_openedPaths(
    JNIEnv* env, jclass) {
  const std::vector<standin::Open> opens = standin::opens();
  jclass stringClass = env->FindClass("java/lang/String");
  // A null class or array comes with a pending Java exception, so null is returned and Java sees
  // that exception.
  if (!stringClass) return nullptr;
  jobjectArray result = env->NewObjectArray(static_cast<jsize>(opens.size()), stringClass, nullptr);
  if (!result) return nullptr;
  for (size_t i = 0; i < opens.size(); ++i) {
    jstring path = env->NewStringUTF(opens[i].path.c_str());
    if (!path) return nullptr;
    env->SetObjectArrayElement(result, static_cast<jsize>(i), path);
    // Each path's local reference is dropped once the array holds it, keeping the reference count
    // flat however many devices were opened.
    env->DeleteLocalRef(path);
  }
  return result;
}

}  // extern "C"
