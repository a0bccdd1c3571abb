// SPDX-License-Identifier: Apache-2.0
// getLocalEthernetProperties against GetAdaptersInfo, and its failure paths.
#include <cstdio>

#include "platform_facts.h"
#include "selftest_parts.h"
#include "stderr_capture.h"

namespace loader {

using namespace harness;

namespace {

// Every slot of the types array starts as this sentinel, so a slot that still holds it after the
// call was never written. The checks below compare against it to prove that a slot was left alone.
const jint Untouched = -12345;  // what the types array holds before the call

// One getLocalEthernetProperties call with its own FakeJvm and four arrays whose lengths each test
// picks, so that one short array can provoke a failing store.
struct AdapterCall {
  // jvm must stay declared before the arrays: members are initialised in declaration order, and
  // the array initialisers already use jvm.
  FakeJvm jvm;
  jobjectArray macs, names, descriptions;
  jintArray types;
  // Zero until run() stores the library's answer.
  jint result = 0;
  std::string stderrText;

  AdapterCall(jsize macLength, jsize nameLength, jsize descriptionLength, jsize typeLength)
      : macs(jvm.newStringArray(macLength)),
        names(jvm.newStringArray(nameLength)),
        descriptions(jvm.newStringArray(descriptionLength)),
        types(jvm.newIntArray(typeLength, Untouched)) {}

  // The capture is active only around the library call, so stderrText holds exactly what that call
  // printed.
  void run(KestrunLibrary& library) {
    StderrCapture capture;
    result = library.getLocalEthernetProperties(jvm.env(), jvm.receiver(), macs, names, descriptions, types);
    stderrText = capture.stop();
  }
  // These accessors read back what the library stored: null in a string slot and Untouched in a
  // type slot mean nothing was written. Callers must keep i below the array's length.
  const JavaObject* name(size_t i) const { return FakeJvm::object(names)->elements[i]; }
  const JavaObject* mac(size_t i) const { return FakeJvm::object(macs)->elements[i]; }
  const JavaObject* description(size_t i) const { return FakeJvm::object(descriptions)->elements[i]; }
  jint type(size_t i) const { return FakeJvm::object(types)->ints[i]; }
};

// Index i of one array against adapter i of the platform's list.
void requireAdapter(Verdict& v, const AdapterCall& call, size_t i, const AdapterFact& a, bool name, bool mac,
                    bool description, bool type) {
  // With i = 2 this gives "[2]", which prefixes every message from this adapter.
  const std::string at = "[" + std::to_string(i) + "]";
  // Each flag chooses whether one array is compared. Failure-path checks pass false for the slots
  // they expect to stay empty and check those separately.
  if (name) v.require(isJavaString(call.name(i), a.name), "names" + at + " is " + describeString(call.name(i)) +
                                                               ", platform says " + quoted(a.name));
  if (mac) v.require(isJavaString(call.mac(i), a.mac), "macs" + at + " is " + describeString(call.mac(i)) +
                                                            ", platform says " + a.mac);
  if (description) {
    v.require(isJavaString(call.description(i), a.description),
              "descriptions" + at + " is " + describeString(call.description(i)) + ", platform says " +
                  quoted(a.description));
  }
  if (type) {
    v.require(call.type(i) == static_cast<jint>(a.type), "types" + at + " is " + std::to_string(call.type(i)) +
                                                              ", platform says " + std::to_string(a.type));
  }
}

// Only names and types are scanned from index from to the end; macs and descriptions are not
// looked at here.
void requireNothingAfter(Verdict& v, const AdapterCall& call, size_t from) {
  for (size_t i = from; i < FakeJvm::object(call.names)->elements.size(); ++i) {
    v.require(!call.name(i), "names[" + std::to_string(i) + "] written beyond the adapter count");
  }
  for (size_t i = from; i < FakeJvm::object(call.types)->ints.size(); ++i) {
    v.require(call.type(i) == Untouched, "types[" + std::to_string(i) + "] written beyond the adapter count");
  }
}

// Each array has 32 slots, twice the library's 16-record buffer, so a correct answer never runs
// short of room and any failure comes from the platform.
void checkMatch(SelftestContext& ctx, const AdapterFacts& facts) {
  Verdict v;
  AdapterCall call(32, 32, 32, 32);
  call.run(ctx.library);
  const size_t n = facts.adapters.size();
  std::string detail;
  if (facts.status != 0 || n > 16) {
    // The library's buffer holds 16 records; past that the platform says
    // 111. Codes that could pass for a count (1..16) come back as -1.
    const jint code = facts.status != 0 ? static_cast<jint>(facts.status) : 111;
    // Status 111 stays 111. A status of 8 would come back as -1, because 8 lies in 1..16. If the
    // status is 0 but there are 20 adapters, the expected value is 111.
    const jint expected = code >= 1 && code <= 16 ? -1 : code;
    v.require(call.result == expected, "returned " + std::to_string(call.result) + ", expected " +
                                           std::to_string(expected) + " for platform code " + std::to_string(code));
    // On any failure, no name or type slot may be written, starting from index 0.
    requireNothingAfter(v, call, 0);
    detail = "GetAdaptersInfo answers " + std::to_string(code) + ", returned as " + std::to_string(expected);
  } else {
    v.require(call.result == static_cast<jint>(n),
              "returned " + std::to_string(call.result) + ", GetAdaptersInfo lists " + std::to_string(n));
    // The loop compares entries only while the count is right; a wrong count would make every
    // index comparison misleading, and it has already been reported.
    for (size_t i = 0; i < n && call.result == static_cast<jint>(n); ++i) {
      requireAdapter(v, call, i, facts.adapters[i], true, true, true, true);
    }
    requireNothingAfter(v, call, n);
    detail = std::to_string(n) + " adapter(s), names, MACs, descriptions and types as GetAdaptersInfo lists them";
    for (const AdapterFact& a : facts.adapters) detail += "; " + a.mac + " type " + std::to_string(a.type);
  }
  // A successful call must print nothing, leave no exception pending and return every JNI
  // resource.
  v.require(call.stderrText.empty(), "printed " + quoted(call.stderrText));
  requirePending(v, call.jvm, "");
  requireCleanJni(v, call.jvm);
  ctx.list.record("adapters.match", v, detail);
}

// The description array one short: everything up to the failing store is
// filled, the rest is not, and Java sees the store's exception.
void checkShortStringArray(SelftestContext& ctx, const AdapterFacts& facts) {
  // n must be at least 1, which checkAdapters ensures; with n = 0, n - 1 would wrap around.
  const size_t n = facts.adapters.size();
  Verdict v;
  // The descriptions array is exactly one slot short, so only the last adapter's description store
  // can fail.
  AdapterCall call(16, 16, static_cast<jsize>(n - 1), 16);
  call.run(ctx.library);
  v.require(call.result == -1, "returned " + std::to_string(call.result) + ", expected -1");
  requirePending(v, call.jvm, "java/lang/ArrayIndexOutOfBoundsException");
  for (size_t i = 0; i < n; ++i) {
    // With n = 3, adapters 0 and 1 must have all four values, while adapter 2 has only its name
    // and MAC. Per adapter, the description is stored before the type.
    const bool before = i + 1 < n;
    requireAdapter(v, call, i, facts.adapters[i], true, true, before, before);
  }
  requireNothingAfter(v, call, n);
  // This is checked on its own because requireAdapter skips the type when before is false, and
  // requireNothingAfter starts at n.
  v.require(call.type(n - 1) == Untouched, "the failing adapter's type was stored");
  requireCleanJni(v, call.jvm);
  ctx.list.record("adapters.short_string_array", v,
                  "descriptions of length " + std::to_string(n - 1) +
                      ": -1, ArrayIndexOutOfBoundsException pending, earlier adapters' types delivered");
}

// The types array one short: a refusal, and nothing written past its end
// (the fake JVM's guard zone behind the elements would show it).
void checkShortTypesArray(SelftestContext& ctx, const AdapterFacts& facts) {
  const size_t n = facts.adapters.size();
  Verdict v;
  // The types array is one slot short while every string array has room. Unlike the short
  // description array, the result is -1 with no exception pending.
  AdapterCall call(16, 16, 16, static_cast<jsize>(n - 1));
  call.run(ctx.library);
  v.require(call.result == -1, "returned " + std::to_string(call.result) + ", expected -1");
  // With n = 3, types[0] and types[1] must match the platform; only the types are compared.
  for (size_t i = 0; i + 1 < n; ++i) requireAdapter(v, call, i, facts.adapters[i], false, false, false, true);
  requirePending(v, call.jvm, "");
  requireCleanJni(v, call.jvm);
  ctx.list.record("adapters.short_types_array", v,
                  "types of length " + std::to_string(n - 1) + ": -1, no write past the elements");
}

void checkNullArguments(SelftestContext& ctx) {
  Verdict v;
  static const char* const which[] = {"macs", "names", "descriptions", "types"};
  // Four runs, each nulling one array. All of them add to a single verdict and a single record.
  for (int nulled = 0; nulled < 4; ++nulled) {
    AdapterCall call(16, 16, 16, 16);
    if (nulled == 0) call.macs = nullptr;
    if (nulled == 1) call.names = nullptr;
    if (nulled == 2) call.descriptions = nullptr;
    if (nulled == 3) call.types = nullptr;
    call.run(ctx.library);
    const std::string what = std::string("null ") + which[nulled];
    v.require(call.result == -1, what + ": returned " + std::to_string(call.result));
    // Slot 0 is the first one any fill would write, so it is the one checked. The nulled array
    // itself is skipped.
    if (call.names) v.require(!call.name(0), what + ": names written");
    if (call.types) v.require(call.type(0) == Untouched, what + ": types written");
    requirePending(v, call.jvm, "");
    requireCleanJni(v, call.jvm);
  }
  ctx.list.record("adapters.null_arguments", v, "each array null in turn: -1, nothing written, no JNI misuse");
}

// NewStringUTF failing at each string in turn (names, MACs, descriptions
// per adapter): the call stops there with -1 and the OutOfMemoryError
// pending, everything stored before it stays, and no JNI call other than
// the exception and release family follows the failure.
void checkStringCreationFails(SelftestContext& ctx, const AdapterFacts& facts) {
  Verdict v;
  const size_t n = facts.adapters.size();
  // There are three NewStringUTF calls per adapter (name, MAC, description), so 3n runs cover
  // every call. failNewStringUtfCall counts from 1, hence failing + 1.
  for (size_t failing = 0; failing < 3 * n; ++failing) {
    AdapterCall call(16, 16, 16, 16);
    call.jvm.failNewStringUtfCall(static_cast<int>(failing) + 1);
    call.run(ctx.library);
    // With n = 2 and failing = 4: adapter = 1 and stored = 1. Adapter 0 is complete, adapter 1 has
    // its name, and its MAC is the failing string.
    const size_t adapter = failing / 3, stored = failing % 3;  // strings of that adapter before it
    const std::string at = "string " + std::to_string(failing + 1) + " fails: ";
    Verdict one;
    one.require(call.result == -1, "returned " + std::to_string(call.result) + ", expected -1");
    requirePending(one, call.jvm, "java/lang/OutOfMemoryError");
    for (size_t i = 0; i < adapter; ++i) requireAdapter(one, call, i, facts.adapters[i], true, true, true, true);
    requireAdapter(one, call, adapter, facts.adapters[adapter], stored > 0, stored > 1, false, false);
    // The strings at or after the failing one, and the type, must be absent. requireAdapter only
    // checks the ones that are present.
    one.require((stored > 0 || !call.name(adapter)) && (stored > 1 || !call.mac(adapter)) &&
                    !call.description(adapter) && call.type(adapter) == Untouched,
                "stored more than the strings before the failing one");
    requireNothingAfter(one, call, adapter + 1);
    requireCleanJni(one, call.jvm);
    // Each run keeps its own verdict, so the single record names every failing run as "string k
    // fails: ...".
    if (!one.passed()) v.require(false, at + one.failures());
  }
  ctx.list.record("adapters.string_creation_fails", v,
                  "NewStringUTF out of memory at each of " + std::to_string(3 * n) +
                      " strings in turn: -1, OutOfMemoryError pending, earlier strings and types kept");
}

}  // namespace

// Platform facts are read once. The match check and the null-argument check run whatever the
// platform answers.
void checkAdapters(SelftestContext& ctx) {
  const AdapterFacts facts = readAdapterFacts();
  checkMatch(ctx, facts);
  checkNullArguments(ctx);
  const size_t n = facts.adapters.size();
  // The remaining checks need a successful listing of 1 to 16 adapters: n - 1 array lengths need n
  // ≥ 1, and the 16-slot arrays and the library's buffer need n ≤ 16.
  if (facts.status != 0 || n == 0 || n > 16) {
    const std::string why = "GetAdaptersInfo answers " + std::to_string(facts.status) + " with " +
                            std::to_string(n) + " adapters";
    ctx.list.skip("adapters.short_string_array", why);
    ctx.list.skip("adapters.short_types_array", why);
    ctx.list.skip("adapters.string_creation_fails", why);
    return;
  }
  checkShortStringArray(ctx, facts);
  checkShortTypesArray(ctx, facts);
  checkStringCreationFails(ctx, facts);
}

}  // namespace loader
