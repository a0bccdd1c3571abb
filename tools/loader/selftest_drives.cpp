// SPDX-License-Identifier: Apache-2.0
// readVolumeInfo and readLetterHddInfoAndGeometryWithZeroRights against the
// platform's own answers, and their failure paths.
#include <cstdio>

#include "platform_facts.h"
#include "selftest_parts.h"
#include "stderr_capture.h"

namespace loader {

using namespace harness;

namespace {

// These values are indices into the VolInfo object's fields vector, so their order stands for the
// order of that class's fields in the fake JVM.
enum VolField { SerialHi, SerialLo, FilesystemName };
// Serial through Revision are the four String fields in a row; checkStringCreationFails depends on
// that run starting at Serial.
enum HddField { Serial, Model, Vendor, Revision, Removable, GeometryAvailable, Size };

// One call of either method with a fresh JVM, its stderr caught.
struct DriveCall {
  FakeJvm jvm;
  // Both start null. run() fills them in, and a breakage may set one back to null.
  jobject info = nullptr;
  jstring name = nullptr;
  jboolean result = JNI_FALSE;
  std::string stderrText;

  // This follows info without a check, so callers test call.info first after a NullInfo run.
  const JavaObject* object() const { return FakeJvm::object(info); }
  const FieldValue& field(size_t i) const { return object()->fields[i]; }
};

// Both Drive values call the same library method and differ only in the geometry flag passed to
// it.
enum class Method { Volume, DriveWithGeometry, DriveWithoutGeometry };

// How a caller breaks the call: not at all, a class or field the Java side
// lacks, null arguments, or a JVM that cannot hand the name's bytes over.
enum class Breakage { None, NoClass, NoField, NullName, NullInfo, NoUtfChars };

// The object and the name are always created first. Breakage then either overwrites one with null
// or tells the fake JVM to hide a class or field, or to refuse string bytes, before the library is
// called.
void run(SelftestContext& ctx, DriveCall& call, Method method, const std::string& drive, Breakage breakage) {
  const char* cls = method == Method::Volume ? VolInfoClassName : HddInfoClassName;
  call.info = method == Method::Volume ? call.jvm.newVolInfo() : call.jvm.newHddInfo();
  call.name = call.jvm.newString(drive);
  if (breakage == Breakage::NoClass) call.jvm.hideClass(cls);
  // The last field looked up, so every earlier lookup succeeds first.
  if (breakage == Breakage::NoField) call.jvm.hideField(cls, method == Method::Volume ? "filesystemName" : "size");
  if (breakage == Breakage::NullName) call.name = nullptr;
  if (breakage == Breakage::NullInfo) call.info = nullptr;
  if (breakage == Breakage::NoUtfChars) call.jvm.failStringUtfChars();
  // Capturing starts only after setup, so stderrText holds only what the library call printed.
  StderrCapture capture;
  if (method == Method::Volume) {
    call.result = ctx.library.readVolumeInfo(call.jvm.env(), call.jvm.receiver(), call.name, call.info);
  } else {
    const jboolean geometry = method == Method::DriveWithGeometry ? JNI_TRUE : JNI_FALSE;
    call.result = ctx.library.readLetterHddInfoAndGeometryWithZeroRights(call.jvm.env(), call.jvm.receiver(),
                                                                          call.name, geometry, call.info);
  }
  call.stderrText = capture.stop();
}

// The value is zero-padded to at least digits hex digits: hex(255, 4) gives "00FF", and hex(255,
// 1) gives "FF".
std::string hex(unsigned long value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*lX", digits, value);
  return text;
}

// The failure paths shared by both methods: each returns what the method
// is meant to return and leaves the Java object and the JVM in order.
void checkBreakages(SelftestContext& ctx, Method method, const std::string& prefix, bool answers) {
  struct Case {
    Breakage breakage;
    const char* name;
    bool needsAnswer;         // only meaningful when the drive answers
    const char* pending;      // throwable left pending, "" for none
    bool expectedResult;
  };
  // The class or field missing cases expect a return of true with the lookup error pending. The
  // argument and name-byte cases expect false, and only the unreadable name leaves an
  // OutOfMemoryError pending.
  const Case cases[] = {
      {Breakage::NoClass, "class_missing", true, "java/lang/NoClassDefFoundError", true},
      {Breakage::NoField, "field_missing", true, "java/lang/NoSuchFieldError", true},
      {Breakage::NullName, "null_name", false, "", false},
      {Breakage::NullInfo, "null_object", false, "", false},
      {Breakage::NoUtfChars, "name_unavailable", false, "java/lang/OutOfMemoryError", false},
  };
  for (const Case& c : cases) {
    const std::string name = prefix + "." + c.name;
    // The class and field breakages only show once the drive answers, so on a silent drive they
    // are skipped instead of failing.
    if (c.needsAnswer && !answers) {
      ctx.list.skip(name, ctx.drive + " does not answer");
      continue;
    }
    Verdict v;
    DriveCall call;
    run(ctx, call, method, ctx.drive, c.breakage);
    v.require(call.result == (c.expectedResult ? JNI_TRUE : JNI_FALSE),
              std::string("returned ") + (call.result ? "true" : "false"));
    // After NullInfo there is no object to inspect, so only the return value, pending state and
    // JNI balance are checked.
    if (call.info) v.require(untouched(call.object()), "fields were set");
    requirePending(v, call.jvm, c.pending);
    requireCleanJni(v, call.jvm);
    // Empty stderr is required only for these three breakages; output from the class or field
    // cases is not checked.
    if (c.breakage == Breakage::NullName || c.breakage == Breakage::NullInfo || c.breakage == Breakage::NoUtfChars) {
      v.require(call.stderrText.empty(), "printed " + quoted(call.stderrText));
    }
    std::string detail = std::string("returns ") + (c.expectedResult ? "true" : "false") + ", nothing set";
    if (*c.pending) detail += std::string(", ") + c.pending + " pending";
    ctx.list.record(name, v, detail);
  }
}

// NewStringUTF failing at each string field in turn: the fill stops there
// with the OutOfMemoryError pending and the method still returns true; the
// fields before the failing one are set, it and every later one are not.
void checkStringCreationFails(SelftestContext& ctx, Method method, const std::string& prefix, bool answers) {
  const std::string name = prefix + ".string_creation_fails";
  if (!answers) {
    ctx.list.skip(name, ctx.drive + " does not answer");
    return;
  }
  // Index of the first String field, and how many follow in a row.
  const size_t first = method == Method::Volume ? size_t{FilesystemName} : size_t{Serial};
  const size_t strings = method == Method::Volume ? 1 : 4;
  Verdict v;
  for (size_t failing = 0; failing < strings; ++failing) {
    DriveCall call;
    call.jvm.failNewStringUtfCall(static_cast<int>(failing) + 1);
    run(ctx, call, method, ctx.drive, Breakage::None);
    Verdict one;
    // A failed string creation does not turn the result into false; the method still answers true.
    one.require(call.result == JNI_TRUE, "returned false");
    requirePending(one, call.jvm, "java/lang/OutOfMemoryError");
    for (size_t i = 0; i < call.object()->fields.size(); ++i) {
      // For the drive with failing = 2, serial and model must be set, while vendor, revision,
      // removable, geometryAvailable and size must not. For the volume with failing = 0, both
      // serial halves must be set but filesystemName must not.
      const bool expectSet = i < first + failing;
      one.require(call.field(i).set == expectSet, call.object()->cls->fields[i].name + (expectSet ? " not set" : " set"));
    }
    requireCleanJni(one, call.jvm);
    if (!one.passed()) v.require(false, "string " + std::to_string(failing + 1) + " fails: " + one.failures());
  }
  ctx.list.record(name, v,
                  "NewStringUTF out of memory at each of " + std::to_string(strings) +
                      " string(s) in turn: true, OutOfMemoryError pending, only earlier fields set");
}

void checkVolumeMatch(SelftestContext& ctx, const VolumeFact& fact) {
  Verdict v;
  DriveCall call;
  run(ctx, call, Method::Volume, ctx.drive, Breakage::None);
  std::string detail;
  // When the platform's own GetVolumeInformationA fails, the method must fail too and leave every
  // field alone.
  if (!fact.ok) {
    v.require(!call.result, "returned true though GetVolumeInformationA fails");
    v.require(untouched(call.object()), "fields were set");
    detail = "GetVolumeInformationA fails with " + std::to_string(fact.error) + "; so does the method";
  } else {
    // The serial is split into its 16-bit halves. For example, 0x1234ABCD gives hi = 4660 (0x1234)
    // and lo = 43981 (0xABCD).
    const unsigned long hi = fact.serial >> 16, lo = fact.serial & 0xFFFF;
    v.require(call.result == JNI_TRUE, "returned false");
    v.require(call.field(SerialHi).set && call.field(SerialHi).i == static_cast<jint>(hi),
              "serialNumberHi is " + std::to_string(call.field(SerialHi).i) + ", expected " + std::to_string(hi));
    v.require(call.field(SerialLo).set && call.field(SerialLo).i == static_cast<jint>(lo),
              "serialNumberLo is " + std::to_string(call.field(SerialLo).i) + ", expected " + std::to_string(lo));
    v.require(call.field(FilesystemName).set && isJavaString(call.field(FilesystemName).l, fact.filesystem),
              "filesystemName is " + describeString(call.field(FilesystemName).l) + ", expected " +
                  quoted(fact.filesystem));
    detail = ctx.drive + " serial " + hex(fact.serial, 8) + " = " + hex(hi, 4) + "-" + hex(lo, 4) + " (" +
             std::to_string(hi) + ", " + std::to_string(lo) + "), file system " + quoted(fact.filesystem);
  }
  v.require(call.stderrText.empty(), "printed " + quoted(call.stderrText));
  // The drive name's bytes must be fetched exactly once per call, whether or not the volume
  // answers.
  v.require(call.jvm.callCount("GetStringUTFChars") == 1, "the name was not read exactly once");
  requirePending(v, call.jvm, "");
  requireCleanJni(v, call.jvm);
  ctx.list.record("volume.match", v, detail);
}

// The volume reader fails quietly: false, nothing set, nothing printed.
void checkVolumeUnmapped(SelftestContext& ctx) {
  Verdict v;
  DriveCall call;
  // ctx.unmapped is used only when it is non-empty; checkVolume skips this check otherwise.
  run(ctx, call, Method::Volume, ctx.unmapped, Breakage::None);
  v.require(!call.result, "returned true");
  v.require(untouched(call.object()), "fields were set");
  v.require(call.stderrText.empty(), "printed " + quoted(call.stderrText));
  requirePending(v, call.jvm, "");
  requireCleanJni(v, call.jvm);
  ctx.list.record("volume.unmapped_letter", v, quoted(ctx.unmapped) + ": false, nothing set, nothing printed");
}

// The descriptor strings the driver supplies go through the library's
// cleaning, so only their presence can be compared here: an absent one
// (position 0) must arrive as an empty string, never as null.
void requireDescriptorStrings(Verdict& v, const DriveCall& call, const DriveFact& fact) {
  // Each entry pairs a String field with the driver's offset for that string. An offset of 0 marks
  // the string as absent.
  struct Text {
    HddField field;
    const char* name;
    long offset;
  };
  const Text texts[] = {{Serial, "serial", fact.serialOffset},
                        {Model, "model", fact.productOffset},
                        {Vendor, "vendor", fact.vendorOffset},
                        {Revision, "revision", fact.revisionOffset}};
  for (const Text& t : texts) {
    const FieldValue& f = call.field(t.field);
    // Every descriptor string must be set, non-null and narrow, whatever its content.
    v.require(f.set && f.l && !f.l->wide, std::string(t.name) + " is " + describeString(f.l));
    if (t.offset == 0) v.require(!f.l || f.l->utf8.empty(), std::string(t.name) + " is absent but arrived as " +
                                                                   describeString(f.l));
  }
}

void checkDriveMatch(SelftestContext& ctx, const DriveFact& fact, bool withGeometry) {
  Verdict v;
  DriveCall call;
  run(ctx, call, withGeometry ? Method::DriveWithGeometry : Method::DriveWithoutGeometry, ctx.drive,
      Breakage::None);
  const std::vector<std::string> lines = nonEmptyLines(call.stderrText);
  std::string detail;
  // If the drive does not open or the descriptor request fails, the result is false, no field is
  // set and exactly one diagnostic line is printed. The line's text is not checked here.
  if (!fact.opened || !fact.descriptorOk) {
    v.require(!call.result, "returned true though the drive does not answer");
    v.require(untouched(call.object()), "fields were set");
    v.require(lines.size() == 1, std::to_string(lines.size()) + " diagnostic lines");
    detail = !fact.opened ? "the drive does not open (" + std::to_string(fact.openError) + "): false"
                          : "the descriptor request fails (" + std::to_string(fact.descriptorError) + "): false";
  } else {
    v.require(call.result == JNI_TRUE, "returned false");
    requireDescriptorStrings(v, call, fact);
    const FieldValue& removable = call.field(Removable);
    const FieldValue& available = call.field(GeometryAvailable);
    const FieldValue& size = call.field(Size);
    v.require(removable.set && available.set && size.set, "not every field was set");
    // This only tells the record whether any descriptor string was present; the strings themselves
    // were checked above.
    const std::string strings = std::string("descriptor strings ") +
                                (fact.serialOffset || fact.productOffset || fact.vendorOffset || fact.revisionOffset
                                     ? "present"
                                     : "all absent");
    // When geometry was requested and succeeds, size comes from the disk and removable follows the
    // media type.
    if (withGeometry && fact.geometryOk) {
      v.require(available.z == JNI_TRUE, "geometryAvailable is false");
      v.require(size.j == fact.diskSize, "size is " + std::to_string(static_cast<long long>(size.j)) +
                                             ", the disk says " + std::to_string(fact.diskSize));
      // Any media type other than 12 must be reported as removable.
      v.require(removable.z == (fact.mediaType != 12 ? JNI_TRUE : JNI_FALSE),
                "removable does not follow media type " + std::to_string(fact.mediaType));
      v.require(lines.empty(), "printed " + quoted(call.stderrText));
      detail = "size " + std::to_string(fact.diskSize) + " bytes, media type " + std::to_string(fact.mediaType) +
               ", removable " + (removable.z ? "true" : "false") + ", " + strings;
    } else {
      // Without geometry, whether not requested or failed, size stays 0, geometryAvailable is
      // false, and removable comes from the descriptor's RemovableMedia.
      v.require(available.z == JNI_FALSE && size.j == 0, "geometryAvailable/size set without geometry");
      v.require(removable.z == (fact.removableMedia ? JNI_TRUE : JNI_FALSE),
                "removable does not follow the descriptor's RemovableMedia");
      if (withGeometry) {
        // The geometry request failed: reported and passed over.
        const std::string expected =
            "DeviceIOControl IOCTL_DISK_GET_DRIVE_GEOMETRY_EX error = " + std::to_string(fact.geometryError);
        // The failure is printed as exactly this one line, yet the method still returns true.
        v.require(lines.size() == 1 && lines[0] == expected, "stderr " + quoted(call.stderrText) +
                                                                 ", expected " + quoted(expected));
        detail = "geometry fails with " + std::to_string(fact.geometryError) + ": reported, true, size 0, " + strings;
      } else {
        v.require(lines.empty(), "printed " + quoted(call.stderrText));
        detail = std::string("geometryAvailable false, size 0, removable ") + (removable.z ? "true" : "false") +
                 " from the descriptor, " + strings;
      }
    }
  }
  // The name must be read exactly once in both the answering and the failing branch.
  v.require(call.jvm.callCount("GetStringUTFChars") == 1, "the name was not read exactly once");
  requirePending(v, call.jvm, "");
  requireCleanJni(v, call.jvm);
  ctx.list.record(withGeometry ? "drive.with_geometry" : "drive.without_geometry", v, detail);
}

// A drive that cannot be opened: false and exactly one diagnostic line
// naming the device path and the error CreateFileA gives for it.
void checkDriveUnmapped(SelftestContext& ctx) {
  // The platform is asked about the same letter, so the expected message can carry the error code
  // CreateFileA really gives.
  const DriveFact fact = readDriveFact(ctx.unmapped);
  Verdict v;
  DriveCall call;
  run(ctx, call, Method::DriveWithGeometry, ctx.unmapped, Breakage::None);
  const std::vector<std::string> lines = nonEmptyLines(call.stderrText);
  // For "Q:" with error 2, this reads "Unable to open drive \\.\Q:, error code: 2:0x2". The code
  // is printed in decimal and then in unpadded hex.
  const std::string expected = "Unable to open drive \\\\.\\" + ctx.unmapped + ", error code: " +
                               std::to_string(fact.openError) + ":0x" + hex(fact.openError, 1);
  // This first confirms that the letter really cannot be opened, so a false result means what the
  // check assumes.
  v.require(!fact.opened, "the platform opens " + ctx.unmapped);
  v.require(!call.result, "returned true");
  v.require(untouched(call.object()), "fields were set");
  v.require(lines.size() == 1, std::to_string(lines.size()) + " lines on stderr: " + quoted(call.stderrText));
  v.require(!lines.empty() && lines[0] == expected,
            "stderr " + quoted(call.stderrText) + ", expected " + quoted(expected));
  requirePending(v, call.jvm, "");
  requireCleanJni(v, call.jvm);
  ctx.list.record("drive.unmapped_letter", v, quoted(ctx.unmapped) + ": false, one line: " + expected);
}

}  // namespace

// The volume facts are read once. Their ok flag decides which of the breakage and string-failure
// checks can run.
void checkVolume(SelftestContext& ctx) {
  const VolumeFact fact = readVolumeFact(ctx.drive);
  checkVolumeMatch(ctx, fact);
  if (ctx.unmapped.empty()) {
    ctx.list.skip("volume.unmapped_letter", "every drive letter is mapped");
  } else {
    checkVolumeUnmapped(ctx);
  }
  checkBreakages(ctx, Method::Volume, "volume", fact.ok);
  checkStringCreationFails(ctx, Method::Volume, "volume", fact.ok);
}

// Both geometry variants are compared against the same drive facts. The breakage and
// string-failure checks run only the geometry variant, and only when the drive both opens and
// answers the descriptor request.
void checkDrive(SelftestContext& ctx) {
  const DriveFact fact = readDriveFact(ctx.drive);
  checkDriveMatch(ctx, fact, true);
  checkDriveMatch(ctx, fact, false);
  if (ctx.unmapped.empty()) {
    ctx.list.skip("drive.unmapped_letter", "every drive letter is mapped");
  } else {
    checkDriveUnmapped(ctx);
  }
  checkBreakages(ctx, Method::DriveWithGeometry, "drive", fact.opened && fact.descriptorOk);
  checkStringCreationFails(ctx, Method::DriveWithGeometry, "drive", fact.opened && fact.descriptorOk);
}

}  // namespace loader
