// SPDX-License-Identifier: Apache-2.0
// Strings written so that every byte shows: a serial that differs only in
// a trailing control character or a byte from the ANSI code page must look
// different on screen too.
#ifndef KESTRUN_TOOLS_INSPECT_QUOTED_TEXT_H
#define KESTRUN_TOOLS_INSPECT_QUOTED_TEXT_H

#include <string>

#include "fake_jvm.h"

namespace inspect {

// "text" with \" and \\ escaped and every byte outside 0x20..0x7E as \xHH.
std::string quoteBytes(const std::string& bytes);

// A Java string as the fake JVM holds it: NewStringUTF's bytes as above,
// NewString's UTF-16 units outside printable ASCII as \uXXXX; null as null.
std::string quoteJavaString(const harness::JavaObject* s);

}  // namespace inspect

#endif
