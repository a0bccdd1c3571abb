// SPDX-License-Identifier: Apache-2.0
// Loads Kestrun-win32aarch64.dll and calls its four methods through a JNI
// function table, as a JVM does, comparing each answer with what Windows
// itself says. Freestanding: no C++ runtime exists for this target, so a
// tiny JVM with fixed pools stands in for the loader's.
//
//   kestrun-arm64-check.exe DLL [DRIVE]
//
// Prints PASS/FAIL lines and "N passed, M failed"; exit code 0 only if all
// passed.
#include <windows.h>
#include <winioctl.h>
#include <iphlpapi.h>
#include <shlobj.h>
#include <fcntl.h>
#include <io.h>
#include <jni.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// JNI export names are Java_, the class name with slashes as underscores, then the method; "_1" is
// JNI's escape for an underscore inside a name, matching the plain underscore in the class names
// that setUpJvm sets.
#define PREFIX "Java_net_orvek_vesk_1orla_networkinfo_Vandrel_"

namespace {

// ---- the stand-in JVM --------------------------------------------------

enum Kind { String, VolInfo, HddInfo, ObjectArray, IntArray };

// One record serves every Java value the check hands out or reads back; kind says which parts
// count.
struct Object {
  Kind kind;
  const char* name;       // class name, or the pending throwable's
  char utf[1024];         // String: modified UTF-8 (ASCII here)
  jchar utf16[MAX_PATH];  // String made by NewString
  int utf16Length;        // -1: made by NewStringUTF
  // Seven slots, one per HDDInfo field, the larger of the two classes; set marks which ones the
  // library wrote.
  jvalue fields[7];
  bool set[7];
  Object* elements[16];
  jint ints[16];
  int length;
};

struct Field {
  const char* name;
  const char* signature;
};
// A field's position here, plus one, is its jfieldID, so no valid ID is null.
const Field VolFields[] = {
    {"serialNumberHi", "I"}, {"serialNumberLo", "I"}, {"filesystemName", "Ljava/lang/String;"}};
const Field HddFields[] = {{"serial", "Ljava/lang/String;"},  {"model", "Ljava/lang/String;"},
                           {"vendor", "Ljava/lang/String;"},  {"revision", "Ljava/lang/String;"},
                           {"removable", "Z"},                {"geometryAvailable", "Z"},
                           {"size", "J"}};

struct Jvm {
  Object strings[256];  // reused round-robin; a check reads its strings at once
  unsigned next;
  Object volClass, hddClass, throwable;
  bool pending;
  // Each get must be matched by a release; the checks compare the pairs after calls.
  long utfGets, utfReleases, intGets, intReleases;
};
Jvm jvm;

Object* obj(jobject o) { return reinterpret_cast<Object*>(o); }
// Only one exception can be pending; a second raise replaces the first one's name.
void raise(const char* name) {
  jvm.pending = true;
  jvm.throwable.name = name;
}

jstring JNICALL newStringUTF(JNIEnv*, const char* utf) {
  Object* s = &jvm.strings[jvm.next++ % 256];
  memset(s, 0, sizeof *s);
  s->kind = String;
  s->utf16Length = -1;
  // The slot was zeroed above and strncpy stops one byte short, so utf is always terminated;
  // longer text is cut at 1023 bytes.
  strncpy(s->utf, utf, sizeof s->utf - 1);
  return reinterpret_cast<jstring>(s);
}
jstring JNICALL newString(JNIEnv* env, const jchar* chars, jsize length) {
  // Takes a pool slot through newStringUTF, then keeps up to MAX_PATH UTF-16 units with their
  // length and no terminator; utf stays empty.
  Object* s = obj(newStringUTF(env, ""));
  if (length > MAX_PATH) length = MAX_PATH;
  memcpy(s->utf16, chars, length * sizeof(jchar));
  s->utf16Length = length;
  return reinterpret_cast<jstring>(s);
}
const char* JNICALL getStringUTFChars(JNIEnv*, jstring s, jboolean*) {
  ++jvm.utfGets;
  // Hands out the object's own buffer without copying; the count lets a check see whether the
  // library released it.
  return obj(s)->utf;
}
void JNICALL releaseStringUTFChars(JNIEnv*, jstring, const char*) { ++jvm.utfReleases; }
jclass JNICALL findClass(JNIEnv*, const char* name) {
  // Only the two result classes exist; any other name raises NoClassDefFoundError and returns
  // null, as a JVM would.
  if (!strcmp(name, jvm.volClass.name)) return reinterpret_cast<jclass>(&jvm.volClass);
  if (!strcmp(name, jvm.hddClass.name)) return reinterpret_cast<jclass>(&jvm.hddClass);
  raise("java/lang/NoClassDefFoundError");
  return nullptr;
}
jfieldID JNICALL getFieldID(JNIEnv*, jclass cls, const char* name, const char* sig) {
  // volClass selects the three VolInfo fields and any other class the seven HDDInfo ones; a match
  // needs both name and signature, so a wrong type raises NoSuchFieldError.
  const bool vol = obj(cls) == &jvm.volClass;
  const Field* fields = vol ? VolFields : HddFields;
  const int count = vol ? 3 : 7;
  for (int i = 0; i < count; ++i) {
    if (!strcmp(fields[i].name, name) && !strcmp(fields[i].signature, sig)) {
      return reinterpret_cast<jfieldID>(static_cast<intptr_t>(i + 1));
    }
  }
  raise("java/lang/NoSuchFieldError");
  return nullptr;
}
jvalue& slot(jobject o, jfieldID id) {
  // Undoes the +1 from getFieldID and marks the slot written, which is what untouched looks at.
  const int i = static_cast<int>(reinterpret_cast<intptr_t>(id)) - 1;
  obj(o)->set[i] = true;
  return obj(o)->fields[i];
}
void JNICALL setObjectField(JNIEnv*, jobject o, jfieldID id, jobject v) { slot(o, id).l = v; }
void JNICALL setIntField(JNIEnv*, jobject o, jfieldID id, jint v) { slot(o, id).i = v; }
void JNICALL setBooleanField(JNIEnv*, jobject o, jfieldID id, jboolean v) { slot(o, id).z = v; }
void JNICALL setLongField(JNIEnv*, jobject o, jfieldID id, jlong v) { slot(o, id).j = v; }
jsize JNICALL getArrayLength(JNIEnv*, jarray a) { return obj(a)->length; }
jint* JNICALL getIntArrayElements(JNIEnv*, jintArray a, jboolean*) {
  ++jvm.intGets;
  // Hands out the array's own ints directly, with no length check of its own.
  return obj(a)->ints;
}
void JNICALL releaseIntArrayElements(JNIEnv*, jintArray, jint*, jint) { ++jvm.intReleases; }
void JNICALL setObjectArrayElement(JNIEnv*, jobjectArray a, jsize i, jobject v) {
  // An index outside the length raises ArrayIndexOutOfBoundsException and stores nothing, which is
  // how a too-short names array shows up as a pending exception.
  if (i < 0 || i >= obj(a)->length) {
    raise("java/lang/ArrayIndexOutOfBoundsException");
    return;
  }
  obj(a)->elements[i] = obj(v);
}
void JNICALL deleteLocalRef(JNIEnv*, jobject) {}
void JNICALL exceptionClear(JNIEnv*) { jvm.pending = false; }
jthrowable JNICALL exceptionOccurred(JNIEnv*) {
  return jvm.pending ? reinterpret_cast<jthrowable>(&jvm.throwable) : nullptr;
}
// Every other slot: the library has no business there.
void JNICALL unexpected() {
  // Exit code 3 keeps this apart from the pass, fail and usage codes 0, 1 and 2.
  fprintf(stderr, "FAIL jni: the library called a JNI function the bridge does not use\n");
  ExitProcess(3);
}

JNINativeInterface_ table;
// The env's function pointer refers to table, so every call the library makes through env lands in
// what setUpJvm installed.
JNIEnv env{&table};

void setUpJvm() {
  void** slots = reinterpret_cast<void**>(&table);
  // Every pointer-sized slot gets unexpected first; the assignments below then overwrite just the
  // functions the bridge uses, so this order matters.
  for (size_t i = 0; i < sizeof table / sizeof *slots; ++i) slots[i] = reinterpret_cast<void*>(&unexpected);
  table.NewStringUTF = newStringUTF;
  table.NewString = newString;
  table.GetStringUTFChars = getStringUTFChars;
  table.ReleaseStringUTFChars = releaseStringUTFChars;
  table.FindClass = findClass;
  table.GetFieldID = getFieldID;
  table.SetObjectField = setObjectField;
  table.SetIntField = setIntField;
  table.SetBooleanField = setBooleanField;
  table.SetLongField = setLongField;
  table.GetArrayLength = getArrayLength;
  table.GetIntArrayElements = getIntArrayElements;
  table.ReleaseIntArrayElements = releaseIntArrayElements;
  table.SetObjectArrayElement = setObjectArrayElement;
  table.DeleteLocalRef = deleteLocalRef;
  table.ExceptionClear = exceptionClear;
  table.ExceptionOccurred = exceptionOccurred;
  jvm.volClass.name = "net/orvek/vesk_orla/networkinfo/Vandrel$VolInfo";
  jvm.hddClass.name = "net/orvek/vesk_orla/networkinfo/Vandrel$HDDInfo";
}

// Slots 0 to 3 hold the adapter arrays and slot 4 the result object; fresh reuses them, so a
// check's objects are gone once a later call to fresh takes the same index.
Object scratch[6];  // the Java objects and arrays one check passes in
Object* fresh(int i, Kind kind, int length = 0) {
  // Zeroing clears set, so a fresh object starts untouched.
  memset(&scratch[i], 0, sizeof scratch[i]);
  scratch[i].kind = kind;
  scratch[i].length = length;
  return &scratch[i];
}
bool untouched(const Object* o) {
  for (bool s : o->set) if (s) return false;
  return true;
}
bool isText(jvalue v, const char* text) {
  return v.l && obj(v.l)->kind == String && !strcmp(obj(v.l)->utf, text);
}

// ---- the library -------------------------------------------------------

typedef jstring(JNICALL* AppdataFn)(JNIEnv*, jobject);
typedef jint(JNICALL* AdaptersFn)(JNIEnv*, jobject, jobjectArray, jobjectArray, jobjectArray, jintArray);
typedef jboolean(JNICALL* VolumeFn)(JNIEnv*, jobject, jstring, jobject);
typedef jboolean(JNICALL* DriveFn)(JNIEnv*, jobject, jstring, jboolean, jobject);
AppdataFn appdata;
AdaptersFn adapters;
VolumeFn volume;
DriveFn drive;

// msvcrt has no snprintf, and its _vsnprintf leaves a cut string unterminated.
void format(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // Writes at most size - 1 bytes, and the last byte is then always set to zero, so size must be
  // at least 1.
  _vsnprintf(buf, size - 1, fmt, args);
  va_end(args);
  buf[size - 1] = 0;
}

int passed, failed;
// Flushing after each line keeps the output complete even when unexpected ends the process.
void record(bool ok, const char* name, const char* detail) {
  ++(ok ? passed : failed);
  printf("%s %s: %s\n", ok ? "PASS" : "FAIL", name, detail);
  fflush(stdout);
}
jobjectArray asArray(Object* o) { return reinterpret_cast<jobjectArray>(o); }
jintArray asInts(Object* o) { return reinterpret_cast<jintArray>(o); }
jobject asObject(Object* o) { return reinterpret_cast<jobject>(o); }
jstring text(const char* s) { return newStringUTF(&env, s); }

// What the library writes on standard error during one call, caught in a
// file: the diagnostics go to msvcrt's stderr, not to the console handle.
struct StderrCapture {
  int saved = -1, file = -1;
  char text[512];
  void start() {
    fflush(stderr);
    // The file replaces descriptor 2 until stop, and the original descriptor is kept in saved.
    file = _open("kestrun-arm64-stderr.txt", _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    saved = _dup(2);
    _dup2(file, 2);
  }
  const char* stop() {
    fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    // Rewinds to read from the start; at most 511 bytes are kept, and a failed read leaves an
    // empty string.
    _lseek(file, 0, SEEK_SET);
    const int n = _read(file, text, sizeof text - 1);
    text[n > 0 ? n : 0] = 0;
    _close(file);
    return text;
  }
};

// ---- the checks ----------------------------------------------------------

void checkAppdata() {
  WCHAR path[MAX_PATH] = {};
  // Windows' own answer is the reference: a failing HRESULT means the method must return null, and
  // success means the same UTF-16 units, compared by length and content.
  const HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path);
  const Object* s = obj(appdata(&env, nullptr));
  bool ok;
  if (hr != S_OK) {
    ok = s == nullptr;
  } else {
    const int n = static_cast<int>(wcslen(path));
    ok = s && s->utf16Length == n && !memcmp(s->utf16, path, n * sizeof(jchar));
  }
  char detail[400];
  format(detail, sizeof detail, "SHGetFolderPathW answers %#lx, %d UTF-16 units; the method agrees",
           static_cast<unsigned long>(hr), static_cast<int>(wcslen(path)));
  record(ok, "appdata.match", detail);
}

void checkAdapters() {
  // 64 KiB, static to keep it off the stack; when the list does not fit, GetAdaptersInfo fails and
  // the method is expected to return that same status.
  static unsigned char buffer[1 << 16];
  ULONG size = sizeof buffer;
  const ULONG status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer), &size);
  int count = 0;
  // Counts the adapters by following Next, only when the call succeeded.
  for (IP_ADAPTER_INFO* a = status ? nullptr : reinterpret_cast<IP_ADAPTER_INFO*>(buffer); a; a = a->Next) ++count;

  Object *macs = fresh(0, ObjectArray, 16), *names = fresh(1, ObjectArray, 16),
         *descs = fresh(2, ObjectArray, 16), *types = fresh(3, IntArray, 16);
  const jint got = adapters(&env, nullptr, asArray(macs), asArray(names), asArray(descs), asInts(types));
  // Expected return: Windows' non-zero status as is, ERROR_BUFFER_OVERFLOW when more than the
  // arrays' 16 slots are needed, otherwise the count, so 3 adapters expect 3.
  const jint expected = status ? static_cast<jint>(status) : count > 16 ? ERROR_BUFFER_OVERFLOW : count;
  bool ok = got == expected && !jvm.pending && jvm.intGets == jvm.intReleases;
  int i = 0;
  for (IP_ADAPTER_INFO* a = reinterpret_cast<IP_ADAPTER_INFO*>(buffer); ok && !status && i < count; a = a->Next, ++i) {
    char mac[18];
    // Only the first six address bytes are compared, as uppercase hex pairs joined by dashes, so
    // bytes 0A and B1 begin "0A-B1-".
    format(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", a->Address[0], a->Address[1], a->Address[2],
             a->Address[3], a->Address[4], a->Address[5]);
    ok = !strcmp(macs->elements[i]->utf, mac) && !strcmp(names->elements[i]->utf, a->AdapterName) &&
         !strcmp(descs->elements[i]->utf, a->Description) && types->ints[i] == static_cast<jint>(a->Type);
  }
  char detail[200];
  format(detail, sizeof detail, "GetAdaptersInfo status %lu, %d adapter(s); the method returns %ld, same names, "
           "MACs, descriptions, types", status, count, static_cast<long>(got));
  record(ok, "adapters.match", detail);
  if (count < 1 || status) {
    record(true, "adapters.short_arrays", "skipped: no adapter to store");
  } else {
    // A names array with no room raises in the JVM; a types array with no
    // room must be refused before the heap is written.
    names = fresh(1, ObjectArray, 0);
    // r1 uses a zero-length names array; pending is read and cleared before the second call, which
    // restores names and shortens only types.
    jint r1 = adapters(&env, nullptr, asArray(macs), asArray(names), asArray(descs), asInts(types));
    const bool raised = jvm.pending;
    jvm.pending = false;
    names = fresh(1, ObjectArray, 16);
    types = fresh(3, IntArray, 0);
    jint r2 = adapters(&env, nullptr, asArray(macs), asArray(names), asArray(descs), asInts(types));
    record(r1 == -1 && raised && r2 == -1 && !jvm.pending && jvm.intGets == jvm.intReleases,
           "adapters.short_arrays", "-1 for each; an exception pending only for the string array");
  }
  const long gets = jvm.intGets;
  // A null array, whether the first or the types one, must give -1 before any array is read, so
  // the int get count stays where it was.
  jint r = adapters(&env, nullptr, nullptr, asArray(names), asArray(descs), asInts(types));
  jint r2 = adapters(&env, nullptr, asArray(macs), asArray(names), asArray(descs), nullptr);
  record(r == -1 && r2 == -1 && jvm.intGets == gets && !jvm.pending, "adapters.null_argument",
         "-1, nothing touched");
}

void checkVolume(const char* letter) {
  char root[8];
  // A letter such as "C:" becomes the root "C:\" that GetVolumeInformationA expects.
  format(root, sizeof root, "%s\\", letter);
  DWORD serial = 0;
  char fs[MAX_PATH + 1] = {};
  const bool answers = GetVolumeInformationA(root, nullptr, 0, &serial, nullptr, nullptr, fs, sizeof fs) != 0;
  Object* info = fresh(4, VolInfo);
  const jboolean r = volume(&env, nullptr, text(letter), asObject(info));
  // The method splits the 32-bit serial into two ints: 0x1234ABCD gives serialNumberHi 0x1234 and
  // serialNumberLo 0xABCD. When Windows refuses the volume, false with no field set is expected.
  bool ok = answers ? r && info->fields[0].i == static_cast<jint>(serial >> 16) &&
                          info->fields[1].i == static_cast<jint>(serial & 0xFFFF) && isText(info->fields[2], fs)
                    : !r && untouched(info);
  char detail[200];
  format(detail, sizeof detail, "%s serial %08lX, file system \"%s\"; the method agrees", letter, serial, fs);
  record(ok && jvm.utfGets == jvm.utfReleases, "volume.match", detail);

  info = fresh(4, VolInfo);
  const jboolean n1 = volume(&env, nullptr, nullptr, asObject(info));
  const jboolean n2 = volume(&env, nullptr, text(letter), nullptr);
  record(!n1 && !n2 && untouched(info), "volume.null_argument", "false, nothing set");
}

void checkDrive(const char* letter, const char* unmapped) {
  char path[32];
  format(path, sizeof path, "\\\\.\\%s", letter);
  // Access 0 asks for neither read nor write rights; the two queries below are what the method is
  // judged against.
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  bool described = false, geometry = false;
  DISK_GEOMETRY_EX g = {};
  if (h != INVALID_HANDLE_VALUE) {
    static unsigned char reply[10000];
    STORAGE_PROPERTY_QUERY q = {};
    q.PropertyId = StorageDeviceProperty;
    q.QueryType = PropertyStandardQuery;
    DWORD n = 0;
    described = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, reply, sizeof reply, &n, nullptr);
    geometry = DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &g, sizeof g, &n, nullptr);
    CloseHandle(h);
  }
  Object* info = fresh(4, HddInfo);
  const jboolean r = drive(&env, nullptr, text(letter), JNI_TRUE, asObject(info));
  // When the descriptor was read, serial and model must be set and geometryAvailable must match
  // Windows. With geometry, size must equal DiskSize and removable must be true just when the
  // media type is not FixedMedia; otherwise false with nothing set is expected.
  bool ok = described ? r && info->set[0] && info->set[1] && info->fields[5].z == (geometry ? 1 : 0) &&
                            (!geometry || (info->fields[6].j == g.DiskSize.QuadPart &&
                                           info->fields[4].z == (g.Geometry.MediaType != FixedMedia)))
                      : !r && untouched(info);
  char detail[300];
  format(detail, sizeof detail, "%s descriptor %s, geometry %s (%lld bytes); the method returns %s", letter,
           described ? "read" : "refused", geometry ? "read" : "refused", static_cast<long long>(g.DiskSize.QuadPart),
           r ? "true" : "false");
  record(ok && jvm.utfGets == jvm.utfReleases, "drive.match", detail);

  info = fresh(4, HddInfo);
  const jboolean n1 = drive(&env, nullptr, nullptr, JNI_TRUE, asObject(info));
  const jboolean n2 = drive(&env, nullptr, text(letter), JNI_FALSE, nullptr);
  record(!n1 && !n2 && untouched(info), "drive.null_argument", "false, nothing set");

  // An unmapped letter: false, and the one-line report with Windows' code.
  format(path, sizeof path, "\\\\.\\%s", unmapped);
  // Cleared first so the code read below belongs to this open, not to an earlier call.
  SetLastError(0);
  h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  const DWORD error = GetLastError();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  char expected[200];
  // The method's report must be exactly this line, with Windows' code in decimal and in hex, and
  // nothing else on standard error.
  format(expected, sizeof expected, "Unable to open drive %s, error code: %ld:0x%lX\n", path,
           static_cast<long>(error), static_cast<unsigned long>(error));
  info = fresh(4, HddInfo);
  StderrCapture capture;
  capture.start();
  const jboolean u = drive(&env, nullptr, text(unmapped), JNI_TRUE, asObject(info));
  const char* printed = capture.stop();
  // The detail shows only up to the first newline, while the pass test compares everything
  // captured.
  format(detail, sizeof detail, "printed \"%.*s\"", static_cast<int>(strcspn(printed, "\n")), printed);
  record(!u && untouched(info) && !strcmp(printed, expected), "drive.unmapped_letter", detail);
}

// Every path of every method, many times: the process must hold as many
// handles afterwards as before. Each path's rate is printed for the record.
// This process's entries in the system handle table (Wine answers
// GetProcessHandleCount with 0 whatever is open).
long handleCount() {
  typedef LONG(WINAPI * QueryFn)(ULONG, PVOID, ULONG, PULONG);
  // With 8-byte pointers the fields end at byte 20 and the entry is padded to 24.
  struct Entry {
    ULONG ownerPid;
    BYTE objectType, flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  // count shares its start with the array, so entries begin one pointer-size in; room, 65535
  // entries here, keeps the loop below inside the buffer.
  static union {
    ULONG count;
    Entry entries[1 << 16];
  } table;
  const QueryFn query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  ULONG needed = 0;
  // Returns -1 when the function cannot be found or the query reports any non-zero status.
  if (!query || query(16 /* SystemHandleInformation */, &table, sizeof table, &needed) != 0) return -1;
  const Entry* first = reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(&table) + sizeof(void*));
  const ULONG room = static_cast<ULONG>((sizeof table - sizeof(void*)) / sizeof(Entry));
  long mine = 0;
  for (ULONG i = 0; i < table.count && i < room; ++i) mine += first[i].ownerPid == GetCurrentProcessId();
  return mine;
}

void checkHandles(const char* letter, const char* unmapped, int rounds) {
  const long before = handleCount();
  // The count must be able to move at all for the check to mean anything.
  HANDLE probe = CreateFileA("NUL", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  const long opened = handleCount();
  CloseHandle(probe);
  const char* const paths[] = {"getCommonAppdataDir", "getLocalEthernetProperties", "readVolumeInfo",
                               "readLetterHddInfoAndGeometryWithZeroRights", "...WithZeroRights, unmapped letter"};
  LARGE_INTEGER frequency, t0, t1;
  QueryPerformanceFrequency(&frequency);
  long long ticks[5] = {};
  StderrCapture capture;  // the unmapped letter reports every time
  capture.start();
  for (int i = 0; i < rounds; ++i) {
    for (int path = 0; path < 5; ++path) {
      // Paths 3 and 4 both call the drive method, 4 with the unmapped letter; each call takes a
      // new string and new arrays from the pools.
      jstring name = text(path == 4 ? unmapped : letter);
      Object* a[4] = {fresh(0, ObjectArray, 16), fresh(1, ObjectArray, 16), fresh(2, ObjectArray, 16),
                      fresh(3, IntArray, 16)};
      Object* info = fresh(4, path == 2 ? VolInfo : HddInfo);
      QueryPerformanceCounter(&t0);
      switch (path) {
        case 0: appdata(&env, nullptr); break;
        case 1: adapters(&env, nullptr, asArray(a[0]), asArray(a[1]), asArray(a[2]), asInts(a[3])); break;
        case 2: volume(&env, nullptr, name, asObject(info)); break;
        default: drive(&env, nullptr, name, JNI_TRUE, asObject(info)); break;
      }
      QueryPerformanceCounter(&t1);
      ticks[path] += t1.QuadPart - t0.QuadPart;
      // Cleared after every call so an exception raised on one path cannot carry into the next.
      jvm.pending = false;
    }
  }
  capture.stop();
  const long after = handleCount();
  for (int path = 0; path < 5; ++path) {
    printf("RATE %s: %.0f calls/s\n", paths[path],
           ticks[path] ? static_cast<double>(rounds) * frequency.QuadPart / ticks[path] : 0.0);
  }
  char detail[200];
  format(detail, sizeof detail, "%d calls; handles %ld before, %ld after (%ld with one more open)", rounds * 5,
         before, after, opened);
  // before must be positive to show the count works at all; after must equal before, and the get
  // and release counts must still balance.
  record(before > 0 && opened == before + 1 && after == before && jvm.utfGets == jvm.utfReleases &&
             jvm.intGets == jvm.intReleases,
         "handles.steady", detail);
}

int run(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: kestrun-arm64-check DLL [DRIVE]\n");
    return 2;
  }
  setUpJvm();
  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll) {
    appdata = reinterpret_cast<AppdataFn>(GetProcAddress(dll, PREFIX "getCommonAppdataDir"));
    adapters = reinterpret_cast<AdaptersFn>(GetProcAddress(dll, PREFIX "getLocalEthernetProperties"));
    volume = reinterpret_cast<VolumeFn>(GetProcAddress(dll, PREFIX "readVolumeInfo"));
    // Each export is looked up as PREFIX plus the method name; a missing one ends the run right
    // after the load record.
    drive = reinterpret_cast<DriveFn>(GetProcAddress(dll, PREFIX "readLetterHddInfoAndGeometryWithZeroRights"));
  }
  record(appdata && adapters && volume && drive, "load", argv[1]);
  if (!appdata || !adapters || !volume || !drive) return 1;

  const char* letter = argc > 2 ? argv[2] : "C:";
  // A letter far from the usual ones that nothing maps.
  static char unmapped[3] = "Q:";
  const DWORD mapped = GetLogicalDrives();
  // GetLogicalDrives sets bit 0 for A:, so Q: is bit 16; the first free letter in this list is
  // used, and Q: stays if every one is mapped.
  for (const char* c = "QRSTUVWXYJKLMNOP"; *c; ++c) {
    if (!(mapped & (1u << (*c - 'A')))) {
      unmapped[0] = *c;
      break;
    }
  }
  checkAppdata();
  checkAdapters();
  checkVolume(letter);
  checkDrive(letter, unmapped);
  checkHandles(letter, unmapped, 600);
  printf("%d passed, %d failed\n", passed, failed);
  // Success needs no failure and at least one pass.
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace

// Started by build/arm64/cxx/console_entry.cpp, which no C runtime precedes.
int main(int argc, char** argv) { return run(argc, argv); }
