// SPDX-License-Identifier: Apache-2.0
// The report's string escaping, on the host: every byte an application
// could have stored must be told apart on screen.
#include "quoted_text.h"

#include <gtest/gtest.h>

namespace {

TEST(QuotedText, NativeBytesOutsidePrintableAsciiAreEscaped) {
  EXPECT_EQ(inspect::quoteBytes(""), "\"\"");
  EXPECT_EQ(inspect::quoteBytes("WD-WX1234 "), "\"WD-WX1234 \"");
  // Quote and backslash escaped, so an escape in the output is never data.
  EXPECT_EQ(inspect::quoteBytes("a\"b\\x41"), "\"a\\\"b\\\\x41\"");
  // Control bytes, DEL and ANSI code-page bytes as \xHH, whatever char's sign.
  EXPECT_EQ(inspect::quoteBytes(std::string("\x01\t\x1F\x7F\x80\xE9\xFF", 7)),
            "\"\\x01\\x09\\x1F\\x7F\\x80\\xE9\\xFF\"");
  EXPECT_EQ(inspect::quoteBytes(std::string("A\0B", 3)), "\"A\\x00B\"");
}

TEST(QuotedText, JavaStringsShowTheirOwnUnits) {
  EXPECT_EQ(inspect::quoteJavaString(nullptr), "null");

  harness::JavaObject utf;  // from NewStringUTF: the library's bytes
  utf.utf8 = "S\xC3\xA9rie";
  EXPECT_EQ(inspect::quoteJavaString(&utf), "\"S\\xC3\\xA9rie\"");

  harness::JavaObject wide;  // from NewString: UTF-16 units, as Java holds them
  wide.wide = true;
  wide.utf16 = u"C:\\Donn\u00E9es\u20AC\x7F";
  EXPECT_EQ(inspect::quoteJavaString(&wide), "\"C:\\\\Donn\\u00E9es\\u20AC\\u007F\"");

  harness::JavaObject array;
  array.kind = harness::Kind::ObjectArray;
  EXPECT_EQ(inspect::quoteJavaString(&array), "(not a string)");
}

}  // namespace
