// SPDX-License-Identifier: Apache-2.0
// The four native methods called once each as a Java application calls
// them, and what that application receives, printed field by field.
#ifndef KESTRUN_TOOLS_INSPECT_JAVA_VIEW_H
#define KESTRUN_TOOLS_INSPECT_JAVA_VIEW_H

#include <string>

#include "kestrun_library.h"

namespace inspect {

void printJavaView(harness::KestrunLibrary& library, const std::string& drive, const std::string& volume);

// "82252800000 (76.6 GiB)"; plain for zero and negative values.
std::string sizeText(long long bytes);

}  // namespace inspect

#endif
