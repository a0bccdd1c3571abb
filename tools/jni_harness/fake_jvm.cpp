// SPDX-License-Identifier: Apache-2.0
// The fake JVM's objects and its JNI function table.
#include "fake_jvm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace harness {

// These two names are defined outside the anonymous namespace. They register the classes below,
// and newVolInfo and newHddInfo use them.
const char* const VolInfoClassName = "net/orvek/vesk_orla/networkinfo/Vandrel$VolInfo";
const char* const HddInfoClassName = "net/orvek/vesk_orla/networkinfo/Vandrel$HDDInfo";

namespace {

// The class whose class object receiver() hands out.
const char* const VandrelClassName = "net/orvek/vesk_orla/networkinfo/Vandrel";
const char* const StringSignature = "Ljava/lang/String;";

// Java strings handed out by GetStringUTFChars are modified UTF-8: U+0000
// becomes C0 80 and each surrogate is encoded on its own.
std::string modifiedUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c != 0 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Any slot of the table that the library should never touch. Reaching one
// means the library grew a JNI dependency nobody checked, so stop loudly,
// on standard output too since a check may be catching standard error.
template <size_t Slot>
void JNICALL trap() {
  // Slot is the index into the JNI function table and is fixed at compile time by the template
  // argument.
  static const char format[] = "kestrun-loader: the library called JNI table slot %u, which it must not use\n";
  std::printf(format, static_cast<unsigned>(Slot));
  std::fflush(stdout);
  std::fprintf(stderr, format, static_cast<unsigned>(Slot));
  std::fflush(stderr);
  // _Exit runs no destructors or atexit handlers and does not flush stdio, which is why both
  // streams are flushed by hand just before.
  std::_Exit(70);
}

// Builds one trap per index and copies the pointer array over the whole table. The static_assert
// requires the table to be exactly SlotCount pointers.
template <size_t... Slot>
void fillWithTraps(JNINativeInterface_* table, std::index_sequence<Slot...>) {
  void* traps[] = {reinterpret_cast<void*>(&trap<Slot>)...};
  static_assert(sizeof traps == sizeof(JNINativeInterface_), "one trap per slot");
  std::memcpy(static_cast<void*>(table), traps, sizeof traps);
}

// Counts every slot of the table, including the reserved ones at its start, so those trap as well.
constexpr size_t SlotCount = sizeof(JNINativeInterface_) / sizeof(void*);

}  // namespace

// Each function checks its arguments the way -Xcheck:jni would, then does
// what HotSpot does; misuse is recorded rather than crashed on.
struct Jni {
  // env is the address of box_.env, so this cast works only while env is EnvBox's first member.
  static FakeJvm& jvm(JNIEnv* env) { return *reinterpret_cast<FakeJvm::EnvBox*>(env)->owner; }

  static jclass JNICALL FindClass(JNIEnv* env, const char* name) {
    FakeJvm& j = jvm(env);
    // note runs before any check, so callCount and the pending-exception log see rejected calls
    // too.
    j.note("FindClass");
    if (!name) {
      j.breach("FindClass: null name");
      return nullptr;
    }
    ClassDesc* cls = j.findClass(name);
    // A hidden class is handled like an absent one: NoClassDefFoundError is left pending and null
    // is returned.
    if (!cls || cls->hidden) {
      j.raise("java/lang/NoClassDefFoundError", name);
      return nullptr;
    }
    // Each class has one class object, handed out as a local reference on every lookup.
    return j.local<jclass>(j.classObjects_[cls]);
  }

  static jfieldID JNICALL GetFieldID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
    FakeJvm& j = jvm(env);
    j.note("GetFieldID");
    JavaObject* c = j.known(clazz, "GetFieldID");
    if (!c) return nullptr;
    if (c->kind != Kind::Class || !name || !sig) {
      j.breach("GetFieldID: not a class, or a null name or signature");
      return nullptr;
    }
    for (size_t i = 0; i < c->cls->fields.size(); ++i) {
      const FieldDesc& f = c->cls->fields[i];
      // The name and the signature must both match, so asking for serial with "I" raises
      // NoSuchFieldError.
      if (f.name == name && f.signature == sig && !f.hidden) {
        // IDs are interned: a second lookup of the same class and field returns the same pointer,
        // found by a linear scan.
        for (auto& id : j.fieldIds_) {
          if (id->cls == c->cls && id->index == i) return reinterpret_cast<jfieldID>(id.get());
        }
        j.fieldIds_.push_back(std::unique_ptr<FakeJvm::FieldId>(new FakeJvm::FieldId{c->cls, i}));
        return reinterpret_cast<jfieldID>(j.fieldIds_.back().get());
      }
    }
    j.raise("java/lang/NoSuchFieldError", name);
    return nullptr;
  }

  // Common part of the Set<Type>Field functions: the object must be an
  // instance of the field's class and the setter must match the signature.
  static FieldValue* field(JNIEnv* env, const char* function, jobject obj, jfieldID id,
                           char type) {
    FakeJvm& j = jvm(env);
    j.note(function);
    JavaObject* o = j.known(obj, function);
    // Both lookups run before the test, so a bad object and a bad ID are each recorded.
    FakeJvm::FieldId* f = j.fieldId(id, function);
    if (!o || !f) return nullptr;
    // Classes are compared by identity, so an instance of another class, or a class object, is
    // refused.
    if (o->kind != Kind::Instance || o->cls != f->cls) {
      j.breach(std::string(function) + ": the object is not an instance of " + f->cls->name);
      return nullptr;
    }
    const FieldDesc& desc = f->cls->fields[f->index];
    if (desc.signature[0] != type) {
      j.breach(std::string(function) + " on field " + desc.name + " of signature " + desc.signature);
      return nullptr;
    }
    return &o->fields[f->index];
  }

  // Every object field declared in this JVM is a String. A null value is stored and counts as set;
  // a non-null value must be a string of this JVM.
  static void JNICALL SetObjectField(JNIEnv* env, jobject obj, jfieldID id, jobject val) {
    FieldValue* v = field(env, "SetObjectField", obj, id, 'L');
    if (!v) return;
    JavaObject* value = nullptr;
    if (val) {
      value = jvm(env).known(val, "SetObjectField");
      if (!value || value->kind != Kind::String) {
        jvm(env).breach("SetObjectField: the value is not a java.lang.String");
        return;
      }
    }
    // set tells a field written with a default-looking value apart from one the library left
    // alone.
    v->set = true;
    v->l = value;
  }

  static void JNICALL SetBooleanField(JNIEnv* env, jobject obj, jfieldID id, jboolean val) {
    FieldValue* v = field(env, "SetBooleanField", obj, id, 'Z');
    if (!v) return;
    // After recording the breach, the value is still stored, so the report shows what the library
    // passed, such as 2.
    if (val > 1) jvm(env).breach("SetBooleanField: value " + std::to_string(val) + " is not 0 or 1");
    v->set = true;
    v->z = val;
  }

  static void JNICALL SetIntField(JNIEnv* env, jobject obj, jfieldID id, jint val) {
    FieldValue* v = field(env, "SetIntField", obj, id, 'I');
    if (!v) return;
    v->set = true;
    v->i = val;
  }

  static void JNICALL SetLongField(JNIEnv* env, jobject obj, jfieldID id, jlong val) {
    FieldValue* v = field(env, "SetLongField", obj, id, 'J');
    if (!v) return;
    v->set = true;
    v->j = val;
  }

  static jstring JNICALL NewString(JNIEnv* env, const jchar* unicode, jsize len) {
    FakeJvm& j = jvm(env);
    j.note("NewString");
    // A length of 0 is accepted even with a null pointer and gives an empty string.
    if (len < 0 || (len > 0 && !unicode)) {
      j.breach("NewString: bad length or null characters");
      return nullptr;
    }
    JavaObject* s = j.make(Kind::String);
    s->wide = true;
    // Exactly len units are copied, so embedded zeros are kept.
    s->utf16.assign(reinterpret_cast<const char16_t*>(unicode), static_cast<size_t>(len));
    return j.local<jstring>(s);
  }

  static jstring JNICALL NewStringUTF(JNIEnv* env, const char* utf) {
    FakeJvm& j = jvm(env);
    j.note("NewStringUTF");
    if (!utf) {
      j.breach("NewStringUTF: null text");
      return nullptr;
    }
    // Fails exactly one call, the one whose increment brings newStringUtfCalls_ to
    // failNewStringUtfAt_; later calls succeed again. A call stopped by the null check is not
    // counted.
    if (++j.newStringUtfCalls_ == j.failNewStringUtfAt_) {
      j.raise("java/lang/OutOfMemoryError", "NewStringUTF");
      return nullptr;
    }
    JavaObject* s = j.make(Kind::String);
    // The bytes are kept as given and are not checked as modified UTF-8.
    s->utf8 = utf;
    return j.local<jstring>(s);
  }

  static const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring str, jboolean* isCopy) {
    FakeJvm& j = jvm(env);
    j.note("GetStringUTFChars");
    JavaObject* s = j.known(str, "GetStringUTFChars");
    if (!s) return nullptr;
    if (s->kind != Kind::String) {
      j.breach("GetStringUTFChars: not a string");
      return nullptr;
    }
    if (j.failUtfChars_) {
      j.raise("java/lang/OutOfMemoryError", "GetStringUTFChars");
      return nullptr;
    }
    // A NewString string is converted to modified UTF-8; a NewStringUTF string is handed back byte
    // for byte. The result is always a fresh heap copy, and isCopy says so.
    const std::string bytes = s->wide ? modifiedUtf8(s->utf16) : s->utf8;
    char* copy = new char[bytes.size() + 1];
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    // The string is remembered so ReleaseStringUTFChars can check the pair, and balanceProblems
    // counts the entries still held here.
    j.utfChars_[copy] = s;
    ++j.utfCharsHandedOut_;
    if (isCopy) *isCopy = JNI_TRUE;
    return copy;
  }

  static void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring str, const char* chars) {
    FakeJvm& j = jvm(env);
    j.note("ReleaseStringUTFChars");
    auto it = j.utfChars_.find(chars);
    if (it == j.utfChars_.end()) {
      j.breach("ReleaseStringUTFChars: a pointer GetStringUTFChars did not hand out, or released twice");
      return;
    }
    // A release against the wrong string is recorded, but the block is still freed, so it is not
    // also reported as unreleased.
    if (reinterpret_cast<jstring>(it->second) != str) {
      j.breach("ReleaseStringUTFChars: released against another string");
    }
    delete[] it->first;
    j.utfChars_.erase(it);
  }

  static jsize JNICALL GetArrayLength(JNIEnv* env, jarray array) {
    FakeJvm& j = jvm(env);
    j.note("GetArrayLength");
    JavaObject* a = j.known(array, "GetArrayLength");
    // For anything that is not a known array, 0 is returned after the breach is recorded, so a
    // caller looping up to the length does nothing.
    if (!a) return 0;
    if (a->kind == Kind::ObjectArray) return static_cast<jsize>(a->elements.size());
    if (a->kind == Kind::IntArray) return static_cast<jsize>(a->ints.size());
    j.breach("GetArrayLength: not an array");
    return 0;
  }

  static void JNICALL SetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index,
                                            jobject val) {
    FakeJvm& j = jvm(env);
    j.note("SetObjectArrayElement");
    JavaObject* a = j.known(array, "SetObjectArrayElement");
    if (!a) return;
    if (a->kind != Kind::ObjectArray) {
      j.breach("SetObjectArrayElement: not an object array");
      return;
    }
    // A bad index raises ArrayIndexOutOfBoundsException: index 5 of a length-3 array gives "Index
    // 5 out of bounds for length 3".
    if (index < 0 || static_cast<size_t>(index) >= a->elements.size()) {
      j.raise("java/lang/ArrayIndexOutOfBoundsException",
              "Index " + std::to_string(index) + " out of bounds for length " +
                  std::to_string(a->elements.size()));
      return;
    }
    JavaObject* value = nullptr;
    if (val) {
      value = j.known(val, "SetObjectArrayElement");
      if (!value) return;
      // Every object array this JVM makes is a String[], so a non-string value raises
      // ArrayStoreException, while null elements are allowed.
      if (value->kind != Kind::String) {
        j.raise("java/lang/ArrayStoreException", "not a java.lang.String");
        return;
      }
    }
    a->elements[static_cast<size_t>(index)] = value;
  }

  // Hands out a copy followed by a guard zone, as a copying JVM does, so a
  // write past the end shows up when the block comes back.
  static jint* JNICALL GetIntArrayElements(JNIEnv* env, jintArray array, jboolean* isCopy) {
    FakeJvm& j = jvm(env);
    j.note("GetIntArrayElements");
    JavaObject* a = j.known(array, "GetIntArrayElements");
    if (!a) return nullptr;
    if (a->kind != Kind::IntArray) {
      j.breach("GetIntArrayElements: not an int array");
      return nullptr;
    }
    const size_t n = a->ints.size();
    // The block has GuardInts entries beyond the n copied ones. It is keyed by its own address,
    // which stays the same when the IntElements moves into the map, because the unique_ptr only
    // passes on ownership.
    FakeJvm::IntElements e{a, n, std::unique_ptr<jint[]>(new jint[n + FakeJvm::GuardInts])};
    for (size_t i = 0; i < n; ++i) e.block[i] = a->ints[i];
    for (size_t i = n; i < n + FakeJvm::GuardInts; ++i) e.block[i] = FakeJvm::GuardValue;
    jint* p = e.block.get();
    j.intElements_.emplace(p, std::move(e));
    ++j.intElementsHandedOut_;
    if (isCopy) *isCopy = JNI_TRUE;
    return p;
  }

  static void JNICALL ReleaseIntArrayElements(JNIEnv* env, jintArray array, jint* elems,
                                              jint mode) {
    FakeJvm& j = jvm(env);
    j.note("ReleaseIntArrayElements");
    auto it = j.intElements_.find(elems);
    if (it == j.intElements_.end()) {
      j.breach("ReleaseIntArrayElements: a block GetIntArrayElements did not hand out, or released twice");
      return;
    }
    FakeJvm::IntElements& e = it->second;
    if (reinterpret_cast<jintArray>(e.array) != array) {
      j.breach("ReleaseIntArrayElements: released against another array");
    }
    // Only the first overwritten guard entry is reported: for int[4], a write to block[4] reports
    // element 4.
    for (size_t i = e.length; i < e.length + FakeJvm::GuardInts; ++i) {
      if (e.block[i] != FakeJvm::GuardValue) {
        j.breach("ReleaseIntArrayElements: element " + std::to_string(i) + " written past the end of int[" +
                 std::to_string(e.length) + "]");
        break;
      }
    }
    // Mode 0 copies back and frees, JNI_COMMIT copies back and keeps the block, and JNI_ABORT
    // frees without copying. Guard damage is checked in every mode.
    if (mode != JNI_ABORT) {
      for (size_t i = 0; i < e.length; ++i) e.array->ints[i] = e.block[i];
    }
    if (mode != JNI_COMMIT) j.intElements_.erase(it);
  }

  static jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
    FakeJvm& j = jvm(env);
    j.note("ExceptionOccurred");
    // The pending throwable is handed out as a new local reference and stays pending.
    return j.pending_ ? j.local<jthrowable>(j.pending_) : nullptr;
  }

  static void JNICALL ExceptionClear(JNIEnv* env) {
    FakeJvm& j = jvm(env);
    j.note("ExceptionClear");
    j.pending_ = nullptr;
  }

  static void JNICALL DeleteLocalRef(JNIEnv* env, jobject obj) {
    FakeJvm& j = jvm(env);
    j.note("DeleteLocalRef");
    // Null is ignored without comment; an object not from this JVM is recorded as a breach by
    // known.
    if (!obj || !j.known(obj, "DeleteLocalRef")) return;
    // Deleting a reference the library was handed as an argument is fine
    // too; only the ones it made count against its capacity.
    auto it = j.localRefs_.find(reinterpret_cast<JavaObject*>(obj));
    if (it != j.localRefs_.end()) j.localRefs_.erase(it);
  }

  static jint JNICALL EnsureLocalCapacity(JNIEnv* env, jint capacity) {
    FakeJvm& j = jvm(env);
    j.note("EnsureLocalCapacity");
    if (capacity < 0) j.breach("EnsureLocalCapacity: negative capacity");
    // Capacity only grows, and zero or a negative request changes nothing. JNI_OK is returned in
    // every case.
    if (capacity > 0 && static_cast<size_t>(capacity) > j.localCapacity_) j.localCapacity_ = static_cast<size_t>(capacity);
    return JNI_OK;
  }
};

FakeJvm::FakeJvm() {
  // Traps go in first and the real functions overwrite their slots afterwards; in the other order,
  // every slot would trap.
  fillWithTraps(&table_, std::make_index_sequence<SlotCount>());
  table_.FindClass = &Jni::FindClass;
  table_.GetFieldID = &Jni::GetFieldID;
  table_.SetObjectField = &Jni::SetObjectField;
  table_.SetBooleanField = &Jni::SetBooleanField;
  table_.SetIntField = &Jni::SetIntField;
  table_.SetLongField = &Jni::SetLongField;
  table_.NewString = &Jni::NewString;
  table_.NewStringUTF = &Jni::NewStringUTF;
  table_.GetStringUTFChars = &Jni::GetStringUTFChars;
  table_.ReleaseStringUTFChars = &Jni::ReleaseStringUTFChars;
  table_.GetArrayLength = &Jni::GetArrayLength;
  table_.SetObjectArrayElement = &Jni::SetObjectArrayElement;
  table_.GetIntArrayElements = &Jni::GetIntArrayElements;
  table_.ReleaseIntArrayElements = &Jni::ReleaseIntArrayElements;
  table_.ExceptionOccurred = &Jni::ExceptionOccurred;
  table_.ExceptionClear = &Jni::ExceptionClear;
  table_.DeleteLocalRef = &Jni::DeleteLocalRef;
  table_.EnsureLocalCapacity = &Jni::EnsureLocalCapacity;
  // The env and the table both live inside this object, so the JNIEnv is usable only as long as
  // this FakeJvm exists.
  box_.env.functions = &table_;
  box_.owner = this;

  // The Java side's classes, with the fields it declares.
  auto add = [this](const char* name, std::vector<FieldDesc> fields) {
    // Registers a class with its fields, none of them hidden, and creates its single class object,
    // which classObjects_ maps from the descriptor.
    classes_.push_back(std::unique_ptr<ClassDesc>(new ClassDesc{name, std::move(fields), false}));
    JavaObject* c = make(Kind::Class);
    c->cls = classes_.back().get();
    classObjects_[c->cls] = c;
  };
  // The receiver class and String declare no fields here; they are registered so that FindClass
  // and receiver can find them.
  add(VandrelClassName, {});
  add("java/lang/String", {});
  add(VolInfoClassName, {{"serialNumberHi", "I"}, {"serialNumberLo", "I"}, {"filesystemName", StringSignature}});
  add(HddInfoClassName, {{"serial", StringSignature},
                         {"model", StringSignature},
                         {"vendor", StringSignature},
                         {"revision", StringSignature},
                         {"removable", "Z"},
                         {"geometryAvailable", "Z"},
                         {"size", "J"}});
}

FakeJvm::~FakeJvm() {
  // Frees the UTF character copies the library never released. Int blocks are owned by unique_ptr
  // and need no such loop.
  for (auto& c : utfChars_) delete[] c.first;
}

JNIEnv* FakeJvm::env() { return &box_.env; }

// Objects stay in heap_ until the FakeJvm is destroyed, so a pointer remains valid even after
// DeleteLocalRef. live_ lets known tell this JVM's objects from any other pointer.
JavaObject* FakeJvm::make(Kind kind) {
  heap_.push_back(std::unique_ptr<JavaObject>(new JavaObject));
  heap_.back()->kind = kind;
  live_.insert(heap_.back().get());
  return heap_.back().get();
}

// Only membership in live_ is tested, and the pointer is never dereferenced first, so a stray
// value is recorded instead of crashing.
JavaObject* FakeJvm::known(jobject o, const char* function) {
  JavaObject* p = reinterpret_cast<JavaObject*>(o);
  if (!o) {
    breach(std::string(function) + ": null object");
    return nullptr;
  }
  if (!live_.count(p)) {
    breach(std::string(function) + ": not an object of this JVM");
    return nullptr;
  }
  return p;
}

// Every call is logged in order. While an exception is pending, any function outside these five is
// also logged in whilePending_.
void FakeJvm::note(const char* function) {
  calls_.push_back(function);
  static const char* const allowedWhilePending[] = {"ExceptionOccurred", "ExceptionClear",
                                                    "ReleaseStringUTFChars",
                                                    "ReleaseIntArrayElements", "DeleteLocalRef"};
  if (!pending_) return;
  for (const char* allowed : allowedWhilePending) {
    if (std::strcmp(allowed, function) == 0) return;
  }
  whilePending_.push_back(function);
}

// The throwable keeps its class name in utf8 and replaces any exception already pending.
void FakeJvm::raise(const char* throwableClass, const std::string& message) {
  JavaObject* t = make(Kind::Throwable);
  t->utf8 = throwableClass;
  t->message = message;
  pending_ = t;
}

ClassDesc* FakeJvm::findClass(const std::string& name) {
  for (auto& c : classes_) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

// Records o as a live local reference and keeps the high-water mark that balanceProblems compares
// with localCapacity_.
template <class Ref>
Ref FakeJvm::local(JavaObject* o) {
  localRefs_.insert(o);
  if (localRefs_.size() > peakLocalRefs_) peakLocalRefs_ = localRefs_.size();
  return reinterpret_cast<Ref>(o);
}

FakeJvm::FieldId* FakeJvm::fieldId(jfieldID id, const char* function) {
  for (auto& f : fieldIds_) {
    if (reinterpret_cast<jfieldID>(f.get()) == id) return f.get();
  }
  breach(std::string(function) + ": not a field ID GetFieldID handed out");
  return nullptr;
}

// The receiver is not registered as a local reference, like an argument a JVM passes in, so
// deleting it is allowed and changes no count.
jobject FakeJvm::receiver() { return reinterpret_cast<jobject>(classObjects_[findClass(VandrelClassName)]); }

// Objects made here for arguments do not count as local references either.
jstring FakeJvm::newString(const std::string& utf8) {
  JavaObject* s = make(Kind::String);
  s->utf8 = utf8;
  return reinterpret_cast<jstring>(s);
}

jobjectArray FakeJvm::newStringArray(jsize length) {
  JavaObject* a = make(Kind::ObjectArray);
  // Elements start as null, as in a new Java String[].
  a->elements.assign(static_cast<size_t>(length), nullptr);
  return reinterpret_cast<jobjectArray>(a);
}

jintArray FakeJvm::newIntArray(jsize length, jint fill) {
  JavaObject* a = make(Kind::IntArray);
  a->ints.assign(static_cast<size_t>(length), fill);
  return reinterpret_cast<jintArray>(a);
}

jobject FakeJvm::instanceOf(const char* className) {
  JavaObject* o = make(Kind::Instance);
  o->cls = findClass(className);
  // One value per declared field, hidden ones included, so field indexes follow the declaration
  // order.
  o->fields.resize(o->cls->fields.size());
  return reinterpret_cast<jobject>(o);
}

jobject FakeJvm::newVolInfo() { return instanceOf(VolInfoClassName); }
jobject FakeJvm::newHddInfo() { return instanceOf(HddInfoClassName); }

// FindClass then raises NoClassDefFoundError for the class, while objects of it that already exist
// stay usable.
void FakeJvm::hideClass(const std::string& className) { findClass(className)->hidden = true; }

// Every field of that name is hidden, so GetFieldID raises NoSuchFieldError for it.
void FakeJvm::hideField(const std::string& className, const std::string& fieldName) {
  for (FieldDesc& f : findClass(className)->fields) {
    if (f.name == fieldName) f.hidden = true;
  }
}

// Counts by exact name across the whole log, rejected calls included.
int FakeJvm::callCount(const std::string& function) const {
  int n = 0;
  for (const std::string& c : calls_) n += c == function;
  return n;
}

// An empty result means there is nothing to report. Otherwise problems are joined with "; " in a
// fixed order: misuse_ entries, unreleased UTF characters, local references over capacity,
// unreleased int blocks, then calls made with an exception pending. A peak of 20 with capacity 16
// gives "20 local references live at once, capacity 16".
std::string FakeJvm::balanceProblems() const {
  std::string out;
  for (const std::string& m : misuse_) out += (out.empty() ? "" : "; ") + m;
  if (!utfChars_.empty()) {
    out += (out.empty() ? "" : "; ") + std::to_string(utfChars_.size()) + " GetStringUTFChars not released";
  }
  if (peakLocalRefs_ > localCapacity_) {
    out += (out.empty() ? "" : "; ") + std::to_string(peakLocalRefs_) + " local references live at once, capacity " +
           std::to_string(localCapacity_);
  }
  if (!intElements_.empty()) {
    out += (out.empty() ? "" : "; ") + std::to_string(intElements_.size()) + " GetIntArrayElements not released";
  }
  // Under -Xcheck:jni such a call ends the JVM.
  if (!whilePending_.empty()) {
    out += (out.empty() ? "" : "; ") + std::string("called with an exception pending:");
    for (const std::string& f : whilePending_) out += " " + f;
  }
  return out;
}

// Unlike modifiedUtf8, a high surrogate followed by a low one becomes one code point: D83D DE00
// gives U+1F600 and four bytes. A lone surrogate is encoded alone in three bytes, and NUL stays a
// single zero byte.
std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned long c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Only control bytes and DEL become \xHH. Bytes from 0x80 up, quotes and backslashes pass through
// as they are, so the text prints as UTF-8.
std::string describeString(const JavaObject* s) {
  if (!s) return "null";
  const std::string text = s->wide ? utf16ToUtf8(s->utf16) : s->utf8;
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace harness
