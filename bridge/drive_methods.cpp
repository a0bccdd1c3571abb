// SPDX-License-Identifier: Apache-2.0
// The volume and drive identity methods: Java name in, drive module call,
// native record copied into the Java result object.
#include <jni.h>

#include "../hddinfo/hddinfo.h"

namespace {

struct JavaField {
  const char* name;
  const char* signature;
};

// Looks up the class and every field in order. A null stops the lookup and
// leaves the JVM's NoClassDefFoundError or NoSuchFieldError pending, so the
// caller sets nothing and Java sees that exception thrown.
template <size_t N>
bool lookupFields(JNIEnv* env, const char* className, const JavaField (&fields)[N],
                  jfieldID (&ids)[N]) {
  jclass cls = env->FindClass(className);
  if (!cls) return false;
  for (size_t i = 0; i < N; ++i) {
    ids[i] = env->GetFieldID(cls, fields[i].name, fields[i].signature);
    if (!ids[i]) return false;
  }
  return true;
}

const JavaField VolInfoFields[] = {
    {"serialNumberHi", "I"},
    {"serialNumberLo", "I"},
    {"filesystemName", "Ljava/lang/String;"},
};

const JavaField HddInfoFields[] = {
    {"serial", "Ljava/lang/String;"},
    {"model", "Ljava/lang/String;"},
    {"vendor", "Ljava/lang/String;"},
    {"revision", "Ljava/lang/String;"},
    {"removable", "Z"},
    {"geometryAvailable", "Z"},
    {"size", "J"},
};

// Sets a String field; false when NewStringUTF failed (the JVM is out of
// memory). Its OutOfMemoryError is then pending and the fill must stop, as
// no JNI call other than the exception and release functions may follow.
bool setStringField(JNIEnv* env, jobject target, jfieldID id, const char* text) {
  jstring string = env->NewStringUTF(text);
  if (!string) return false;
  env->SetObjectField(target, id, string);
  return true;
}

void fillVolInfo(JNIEnv* env, jobject target, const VolumeInfoRecord& record) {
  jfieldID ids[3];
  if (!lookupFields(env, "net/orvek/vesk_orla/networkinfo/Vandrel$VolInfo", VolInfoFields, ids)) {
    return;
  }
  // The halves are unsigned 16-bit: widen without sign, 0..65535.
  env->SetIntField(target, ids[0], static_cast<jint>(record.serialNumberHi));
  env->SetIntField(target, ids[1], static_cast<jint>(record.serialNumberLo));
  setStringField(env, target, ids[2], record.filesystemName);
}

void fillHddInfo(JNIEnv* env, jobject target, const HddInfoRecord& record) {
  jfieldID ids[7];
  if (!lookupFields(env, "net/orvek/vesk_orla/networkinfo/Vandrel$HDDInfo", HddInfoFields, ids)) {
    return;
  }
  // The text fields come first, so a failed string leaves the flags and the
  // size unset along with the strings after it.
  if (!setStringField(env, target, ids[0], record.serial) ||
      !setStringField(env, target, ids[1], record.model) ||
      !setStringField(env, target, ids[2], record.vendor) ||
      !setStringField(env, target, ids[3], record.revision)) {
    return;
  }
  env->SetBooleanField(target, ids[4], record.removable ? JNI_TRUE : JNI_FALSE);
  env->SetBooleanField(target, ids[5], record.geometryAvailable ? JNI_TRUE : JNI_FALSE);
  env->SetLongField(target, ids[6], static_cast<jlong>(record.size));
}

}  // namespace

extern "C" {

// True when the volume answered; false for a null argument, a name the JVM
// could not hand over, or a volume that did not answer (object untouched).
JNIEXPORT jboolean JNICALL Java_net_orvek_vesk_1orla_networkinfo_Vandrel_readVolumeInfo(
    JNIEnv* env, jobject, jstring name, jobject info) {
  if (!name || !info) return JNI_FALSE;
  const char* bytes = env->GetStringUTFChars(name, nullptr);
  if (!bytes) return JNI_FALSE;  // out of memory; OutOfMemoryError is pending
  VolumeInfoRecord record;
  const int ok = readVolumeInfo(bytes, &record);
  env->ReleaseStringUTFChars(name, bytes);
  if (!ok) return JNI_FALSE;
  fillVolInfo(env, info, record);
  // The result reports the native call, even when the fill stopped early
  // (a missing class or field, or a string the JVM could not make).
  return JNI_TRUE;
}

// True when the drive's descriptor was read; false for a null argument, a
// name the JVM could not hand over, or a drive that did not answer.
JNIEXPORT jboolean JNICALL
Java_net_orvek_vesk_1orla_networkinfo_Vandrel_readLetterHddInfoAndGeometryWithZeroRights(
    JNIEnv* env, jobject, jstring letter, jboolean withGeometry, jobject info) {
  if (!letter || !info) return JNI_FALSE;
  const char* bytes = env->GetStringUTFChars(letter, nullptr);
  if (!bytes) return JNI_FALSE;  // out of memory; OutOfMemoryError is pending
  HddInfoRecord record;
  const int ok = readLetterHddInfoAndGeometryWithZeroRights(bytes, withGeometry ? 1 : 0, &record);
  env->ReleaseStringUTFChars(letter, bytes);
  if (!ok) return JNI_FALSE;
  fillHddInfo(env, info, record);
  return JNI_TRUE;
}

}  // extern "C"
