// SPDX-License-Identifier: Apache-2.0
// The JVM's half of JNI, small enough to reason about: fake Java objects, a
// JNINativeInterface_ table of our own, and the bookkeeping a checking JVM
// does (pending exceptions, array bounds, strings and elements handed out
// and given back). Every table slot the library has no business calling
// points at a trap that names the slot and ends the process.
#ifndef KESTRUN_TOOLS_JNI_HARNESS_FAKE_JVM_H
#define KESTRUN_TOOLS_JNI_HARNESS_FAKE_JVM_H

#include <jni.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace harness {

extern const char* const VolInfoClassName;
extern const char* const HddInfoClassName;

struct FieldDesc {
  std::string name;
  std::string signature;
  bool hidden = false;  // the Java side lacks it: GetFieldID fails
};

struct ClassDesc {
  std::string name;
  std::vector<FieldDesc> fields;
  bool hidden = false;  // FindClass fails
};

struct JavaObject;

// One field of an instance; `set` tells whether the library wrote it.
struct FieldValue {
  bool set = false;
  jint i = 0;
  jlong j = 0;
  jboolean z = 0;
  JavaObject* l = nullptr;
};

enum class Kind { String, ObjectArray, IntArray, Class, Instance, Throwable };

struct JavaObject {
  Kind kind = Kind::String;
  bool wide = false;         // String made by NewString (UTF-16)
  std::string utf8;          // String bytes (modified UTF-8); Throwable class name
  std::u16string utf16;      // String characters when wide
  std::vector<JavaObject*> elements;  // String[]
  std::vector<jint> ints;             // int[]
  ClassDesc* cls = nullptr;           // Class, Instance
  std::vector<FieldValue> fields;     // Instance: one per cls->fields
  std::string message;                // Throwable
};

class FakeJvm {
 public:
  FakeJvm();
  ~FakeJvm();
  FakeJvm(const FakeJvm&) = delete;
  FakeJvm& operator=(const FakeJvm&) = delete;

  JNIEnv* env();

  // Objects a Java caller hands in.
  jobject receiver();  // the Vandrel class, for static natives
  jstring newString(const std::string& utf8);
  jobjectArray newStringArray(jsize length);
  jintArray newIntArray(jsize length, jint fill);
  jobject newVolInfo();
  jobject newHddInfo();
  static JavaObject* object(jobject o) { return reinterpret_cast<JavaObject*>(o); }

  // Failures the JVM can produce, switched on per test.
  void hideClass(const std::string& className);
  void hideField(const std::string& className, const std::string& fieldName);
  void failStringUtfChars() { failUtfChars_ = true; }
  void failNewStringUtfCall(int callNumber) { failNewStringUtfAt_ = callNumber; }

  // What the library did.
  JavaObject* pending() const { return pending_; }
  std::string pendingClass() const { return pending_ ? pending_->utf8 : std::string(); }
  const std::vector<std::string>& calls() const { return calls_; }
  int callCount(const std::string& function) const;
  // Breaches of the JNI rules: null or foreign objects, wrong setter for a
  // field, elements released twice or written past their end, ...
  const std::vector<std::string>& misuse() const { return misuse_; }
  size_t outstandingUtfChars() const { return utfChars_.size(); }
  size_t outstandingIntElements() const { return intElements_.size(); }
  // Strings and element blocks handed out over the JVM's life.
  size_t utfCharsHandedOut() const { return utfCharsHandedOut_; }
  size_t intElementsHandedOut() const { return intElementsHandedOut_; }
  // Most local references the library held at once: JNI guarantees 16,
  // or what EnsureLocalCapacity asked for.
  size_t peakLocalRefs() const { return peakLocalRefs_; }
  // Local references the library made and has not deleted; a JVM frees
  // them when the native method returns.
  size_t liveLocalRefs() const { return localRefs_.size(); }
  // Empty when every string and element block was given back exactly once,
  // nothing broke a rule and nothing but the exception and release family
  // was called with an exception pending; otherwise what went wrong.
  std::string balanceProblems() const;

 private:
  friend struct Jni;  // the table's functions, in fake_jvm.cpp

  struct FieldId {
    ClassDesc* cls;
    size_t index;
  };
  struct IntElements {
    JavaObject* array;
    size_t length;
    std::unique_ptr<jint[]> block;  // length elements, then a guard zone
  };
  enum { GuardInts = 16 };
  static constexpr jint GuardValue = 0x5AFEC0DE;

  JavaObject* make(Kind kind);
  JavaObject* known(jobject o, const char* function);  // null + misuse if foreign
  void note(const char* function);
  void breach(const std::string& text) { misuse_.push_back(text); }
  void raise(const char* throwableClass, const std::string& message);
  ClassDesc* findClass(const std::string& name);
  FieldId* fieldId(jfieldID id, const char* function);
  template <class Ref>
  Ref local(JavaObject* o);  // a new local reference handed to the library

  JavaObject* pending_ = nullptr;
  bool failUtfChars_ = false;
  int failNewStringUtfAt_ = 0;
  int newStringUtfCalls_ = 0;
  std::map<const char*, JavaObject*> utfChars_;
  std::map<jint*, IntElements> intElements_;
  std::multiset<const JavaObject*> localRefs_;
  size_t peakLocalRefs_ = 0;
  size_t localCapacity_ = 16;
  size_t utfCharsHandedOut_ = 0;
  size_t intElementsHandedOut_ = 0;

  struct EnvBox {
    JNIEnv_ env;  // first: the library sees a pointer to it
    FakeJvm* owner;
  };

  JNINativeInterface_ table_;
  EnvBox box_;
  std::vector<std::unique_ptr<JavaObject>> heap_;
  std::set<const JavaObject*> live_;
  std::vector<std::unique_ptr<ClassDesc>> classes_;
  std::map<const ClassDesc*, JavaObject*> classObjects_;
  std::vector<std::unique_ptr<FieldId>> fieldIds_;
  std::vector<std::string> calls_;
  std::vector<std::string> misuse_;
  std::vector<std::string> whilePending_;

  jobject instanceOf(const char* className);
};

// Text helpers shared by the report and the checks.
std::string utf16ToUtf8(const std::u16string& text);
std::string describeString(const JavaObject* s);  // "\"text\"" or "null"

}  // namespace harness

#endif
