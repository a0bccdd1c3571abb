// SPDX-License-Identifier: Apache-2.0
// Escaping of native and Java strings for the report.
#include "quoted_text.h"

#include <cstdio>

namespace inspect {

namespace {

template <class Unit>
std::string quote(const std::basic_string<Unit>& text, const char* escapeFormat) {
  std::string out = "\"";
  for (Unit u : text) {
    // The mask turns a signed char such as -23 into 0xE9 instead of a huge unsigned long.
    const unsigned long code = static_cast<unsigned long>(u) & (sizeof(Unit) == 1 ? 0xFFUL : 0xFFFFUL);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0x20 && code <= 0x7E) {
      out += static_cast<char>(code);
    } else {
      // Eight bytes hold the longest escape, a backslash, u and four digits, plus the terminator.
      char escape[8];
      std::snprintf(escape, sizeof escape, escapeFormat, code);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace

std::string quoteBytes(const std::string& bytes) { return quote(bytes, "\\x%02lX"); }

std::string quoteJavaString(const harness::JavaObject* s) {
  if (!s) return "null";
  if (s->kind != harness::Kind::String) return "(not a string)";
  // The wide flag marks strings made by NewString; strings made by NewStringUTF hold bytes.
  return s->wide ? quote(s->utf16, "\\u%04lX") : quote(s->utf8, "\\x%02lX");
}

}  // namespace inspect
