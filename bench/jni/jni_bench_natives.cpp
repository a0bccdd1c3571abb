// SPDX-License-Identifier: Apache-2.0
// Natives of the JVM benchmark's BenchNatives class, in a library of their
// own, so that the cost of a library method can be split into its parts:
//   baseline  - the JNI work the bridge does (name bytes, class and field
//               lookups, field sets with strings of the same lengths) and
//               nothing else;
//   module    - the drive module's call alone, no JNI work beyond the call;
//   platform  - only the stand-in calls the module makes, with the same
//               arguments, so the stand-in's own cost can be taken out;
//   combined  - the module call and then the baseline's JNI work in one
//               native: what the bridge's structure costs at the least, so
//               the bridge's own code can be told from the two parts meeting
//               in one call (the module's buffer clearing evicts what the
//               JNI lookups had in cache);
//   empty     - a native that returns at once: the price of the call itself.
// This library links its own copy of the module and the stand-in (hidden
// from other libraries), scripted through script() like the host library's.
#include <jni.h>

#include <cstring>

#include "hddinfo/hddinfo.h"
#include "platform/windows_api.h"
#include "standin_control.h"

namespace {

// What the scripted disk reports once cleaned, and the volume's file system:
// the baselines store strings of exactly these lengths.
const char Serial[] = "S4EWNX0R1234";
const char Model[] = "Samsung SSD 870 EVO";
const char Vendor[] = "Kingston";
const char Revision[] = "SVT02B6Q";
const char FileSystem[] = "NTFS";

const char DrivePath[] = "\\\\.\\C:";
const char VolumeRoot[] = "C:\\";

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_empty(
    JNIEnv*, jclass, jstring, jboolean flag, jobject) {
  return flag;
}

// The drive method's JNI work, in the bridge's order, with the same checks.
JNIEXPORT jboolean JNICALL Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_driveBaseline(
    JNIEnv* env, jclass, jstring letter, jboolean, jobject info) {
  if (!letter || !info) return JNI_FALSE;
  const char* bytes = env->GetStringUTFChars(letter, nullptr);
  if (!bytes) return JNI_FALSE;
  const bool named = bytes[0] != 0;
  env->ReleaseStringUTFChars(letter, bytes);
  jclass cls = env->FindClass("net/orvek/vesk_orla/networkinfo/Vandrel$HDDInfo");
  if (!cls) return JNI_TRUE;
  static const char* const names[7][2] = {
      {"serial", "Ljava/lang/String;"}, {"model", "Ljava/lang/String;"},
      {"vendor", "Ljava/lang/String;"}, {"revision", "Ljava/lang/String;"},
      {"removable", "Z"},               {"geometryAvailable", "Z"},
      {"size", "J"}};
  jfieldID ids[7];
  for (int i = 0; i < 7; ++i) {
    ids[i] = env->GetFieldID(cls, names[i][0], names[i][1]);
    if (!ids[i]) return JNI_TRUE;
  }
  env->SetObjectField(info, ids[0], env->NewStringUTF(Serial));
  env->SetObjectField(info, ids[1], env->NewStringUTF(Model));
  env->SetObjectField(info, ids[2], env->NewStringUTF(Vendor));
  env->SetObjectField(info, ids[3], env->NewStringUTF(Revision));
  env->SetBooleanField(info, ids[4], JNI_FALSE);
  env->SetBooleanField(info, ids[5], JNI_TRUE);
  env->SetLongField(info, ids[6], static_cast<jlong>(8001563222016LL));
  return named ? JNI_TRUE : JNI_FALSE;
}

// The volume method's JNI work: three lookups, three sets.
JNIEXPORT jboolean JNICALL
Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_volumeBaseline(JNIEnv* env, jclass,
                                                                        jstring name,
                                                                        jobject info) {
  if (!name || !info) return JNI_FALSE;
  const char* bytes = env->GetStringUTFChars(name, nullptr);
  if (!bytes) return JNI_FALSE;
  const bool named = bytes[0] != 0;
  env->ReleaseStringUTFChars(name, bytes);
  jclass cls = env->FindClass("net/orvek/vesk_orla/networkinfo/Vandrel$VolInfo");
  if (!cls) return JNI_TRUE;
  jfieldID hi = env->GetFieldID(cls, "serialNumberHi", "I");
  if (!hi) return JNI_TRUE;
  jfieldID lo = env->GetFieldID(cls, "serialNumberLo", "I");
  if (!lo) return JNI_TRUE;
  jfieldID fs = env->GetFieldID(cls, "filesystemName", "Ljava/lang/String;");
  if (!fs) return JNI_TRUE;
  env->SetIntField(info, hi, 0x1234);
  env->SetIntField(info, lo, 0xABCD);
  env->SetObjectField(info, fs, env->NewStringUTF(FileSystem));
  return named ? JNI_TRUE : JNI_FALSE;
}

// The module's drive query on C:, record on this stack, nothing copied out.
JNIEXPORT jboolean JNICALL Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_driveModule(
    JNIEnv*, jclass, jboolean withGeometry) {
  HddInfoRecord record;
  const int ok = readLetterHddInfoAndGeometryWithZeroRights("C:", withGeometry ? 1 : 0, &record);
  return ok && record.serial[0] ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_volumeModule(
    JNIEnv*, jclass) {
  VolumeInfoRecord record;
  return readVolumeInfo("C:", &record) && record.filesystemName[0] ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL
Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_driveCombined(JNIEnv* env, jclass cls,
                                                                       jstring letter,
                                                                       jboolean withGeometry,
                                                                       jobject info) {
  HddInfoRecord record;
  if (!readLetterHddInfoAndGeometryWithZeroRights("C:", withGeometry ? 1 : 0, &record)) {
    return JNI_FALSE;
  }
  return Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_driveBaseline(
      env, cls, letter, withGeometry, info);
}

JNIEXPORT jboolean JNICALL
Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_volumeCombined(JNIEnv* env, jclass cls,
                                                                        jstring name,
                                                                        jobject info) {
  VolumeInfoRecord record;
  if (!readVolumeInfo("C:", &record)) return JNI_FALSE;
  return Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_volumeBaseline(env, cls, name,
                                                                                 info);
}

// Only the stand-in calls of the drive query, with its arguments: open,
// descriptor, geometry, close. No buffer clearing, no parsing.
JNIEXPORT jboolean JNICALL
Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_drivePlatform(JNIEnv*, jclass,
                                                                       jboolean withGeometry) {
  HANDLE drive = CreateFileA(DrivePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE) return JNI_FALSE;
  STORAGE_PROPERTY_QUERY query;
  std::memset(&query, 0, sizeof query);
  alignas(8) unsigned char reply[10000];
  DWORD received = 0;
  BOOL ok = DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply,
                            sizeof reply, &received, nullptr);
  if (ok && withGeometry) {
    ok = DeviceIoControl(drive, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, reply,
                         sizeof reply, &received, nullptr);
  }
  CloseHandle(drive);
  return ok ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL
Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_volumePlatform(JNIEnv*, jclass) {
  char fsName[1000];
  DWORD serial = 0;
  return GetVolumeInformationA(VolumeRoot, nullptr, 0, &serial, nullptr, nullptr, fsName,
                               sizeof fsName)
             ? JNI_TRUE
             : JNI_FALSE;
}

// Forgets everything this library's stand-in recorded and scripts drive C:
// (descriptor and geometry replies as given) and volume C:\ afresh.
JNIEXPORT void JNICALL Java_net_orvek_vesk_1orla_networkinfo_bench_BenchNatives_script(
    JNIEnv* env, jclass, jbyteArray descriptor, jbyteArray geometry, jint serial,
    jstring fsName) {
  standin::reset();
  standin::addDevice(DrivePath);
  const jbyteArray arrays[2] = {descriptor, geometry};
  const DWORD codes[2] = {IOCTL_STORAGE_QUERY_PROPERTY, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX};
  for (int i = 0; i < 2; ++i) {
    standin::Reply reply;
    reply.bytes.resize(static_cast<size_t>(env->GetArrayLength(arrays[i])));
    env->GetByteArrayRegion(arrays[i], 0, static_cast<jsize>(reply.bytes.size()),
                            reinterpret_cast<jbyte*>(reply.bytes.data()));
    standin::setReply(DrivePath, codes[i], reply);
  }
  const char* name = env->GetStringUTFChars(fsName, nullptr);
  if (!name) return;
  standin::setVolume(VolumeRoot, static_cast<DWORD>(serial), name);
  env->ReleaseStringUTFChars(fsName, name);
}

}  // extern "C"
