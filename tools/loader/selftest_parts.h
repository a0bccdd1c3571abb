// SPDX-License-Identifier: Apache-2.0
// The groups of checks the self-test runs, and what they share.
#ifndef KESTRUN_TOOLS_LOADER_SELFTEST_PARTS_H
#define KESTRUN_TOOLS_LOADER_SELFTEST_PARTS_H

#include <string>

#include "checklist.h"
#include "fake_jvm.h"
#include "kestrun_library.h"

namespace loader {

struct SelftestContext {
  harness::KestrunLibrary& library;
  Checklist& list;
  std::string drive;     // a mapped drive, "C:"
  std::string unmapped;  // a letter no drive answers to, or empty
};

void checkAdapters(SelftestContext& ctx);
void checkFolder(SelftestContext& ctx);
void checkVolume(SelftestContext& ctx);
void checkDrive(SelftestContext& ctx);
void checkThreads(SelftestContext& ctx);

// Every string and element block given back, no JNI rule broken, and no
// JNI call other than the exception and release family made while an
// exception was pending (all of which FakeJvm::balanceProblems reports).
void requireCleanJni(Verdict& v, const harness::FakeJvm& jvm);
// Nothing pending, or exactly the given throwable class.
void requirePending(Verdict& v, const harness::FakeJvm& jvm, const std::string& throwableClass);
// A narrow Java string with exactly these bytes.
bool isJavaString(const harness::JavaObject* s, const std::string& bytes);
// True when no field of the instance was written.
bool untouched(const harness::JavaObject* instance);
std::string quoted(const std::string& text);

}  // namespace loader

#endif
