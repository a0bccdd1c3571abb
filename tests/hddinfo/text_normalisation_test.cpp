// SPDX-License-Identifier: Apache-2.0
// Cleaning of driver text: whitespace trimming and the hex-or-raw string
// extraction applied to storage descriptors.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>

#include "guarded_buffer.h"
#include "hddinfo/hddinfo_private.h"

using hddinfo_private::flipAndCodeBytes;
using hddinfo_private::trim;
using hddinfo_private::trimHDDInfo;

namespace {

// Extracts `text` placed at position 1 of a reply (position 0 means absent).
std::string extract(const std::string& text, int flip, GuardedBuffer* out = nullptr) {
  const std::string data = "#" + text;
  GuardedBuffer local;
  GuardedBuffer& g = out ? *out : local;
  flipAndCodeBytes(data.c_str(), data.size() + 1, 1, flip, g.buf);
  EXPECT_TRUE(g.guardIntact());
  return g.text();
}

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

TEST(FlipAndCodeBytes, DecodesHexPairs) {
  EXPECT_EQ(extract("3132333435", 0), "12345");
  EXPECT_EQ(extract("4A4B", 0), "JK");
  EXPECT_EQ(extract("4241", 1), "AB");
  EXPECT_EQ(extract("41424", 0), "AB");      // a lone last digit is dropped
  EXPECT_EQ(extract("41004243", 0), "A");    // a zero pair ends the text
  EXPECT_EQ(extract("20202020", 0), "    ");  // decoded spaces are kept here
  EXPECT_EQ(extract("    ", 0), "");          // space digits decode as zero bytes
  EXPECT_EQ(extract("    ", 1), "");
}

TEST(FlipAndCodeBytes, OddFlipPutsLastCharacterBehindTerminator) {
  GuardedBuffer g;
  EXPECT_EQ(extract("2020314132", 1, &g), "A1");
  EXPECT_EQ(g.buf[3], '1');
  EXPECT_EQ(g.buf[4], 0);
  EXPECT_EQ(g.buf[5], '2');

  GuardedBuffer raw;
  EXPECT_EQ(extract("WD-WX1234", 1, &raw), "DWW-1X32");
  EXPECT_EQ(raw.buf[9], '4');
}

TEST(FlipAndCodeBytes, FallsBackToRawPrintableText) {
  EXPECT_EQ(extract("WD-WX1234", 0), "WD-WX1234");
  EXPECT_EQ(extract("4142XY", 0), "4142XY");     // restarts from the first character
  EXPECT_EQ(extract("41FF42", 0), "41FF42");     // 0xFF is not printable
  EXPECT_EQ(extract("  ATA  ", 0), "ATA");
  EXPECT_EQ(extract("WD\x01X", 0), "");          // raw text with a control character
  EXPECT_EQ(extract("WD\x7FX", 0), "");
}

TEST(FlipAndCodeBytes, HighBytesAreNeitherSpaceNorPrintable) {
  // The process may run in the user's code page (a JVM often does); there
  // msvcrt counts 0xA0 as space and most high bytes as printable. Classes must
  // not follow it: these would otherwise decode as "A" or keep raw text.
  for (const char* locale : {"C", ""}) {
    SCOPED_TRACE(locale);
    std::setlocale(LC_ALL, locale);
    EXPECT_EQ(extract("41\x85\x85" "42", 0), "");
    EXPECT_EQ(extract("41\xA0\xA0" "42", 0), "");
    EXPECT_EQ(extract("XYZ\x85", 0), "");
    EXPECT_EQ(extract("\xA0XYZ", 0), "");
    EXPECT_EQ(extract("XY\xE9Z", 0), "");
    char text[] = "\xA0x\x85";
    trim(text);
    EXPECT_STREQ(text, "\xA0x\x85");
  }
  std::setlocale(LC_ALL, "C");
}

TEST(FlipAndCodeBytes, PositionOutsideDataIsAbsent) {
  const char data[] = "#4142";
  for (int pos : {0, -1, INT_MIN, 1, 2, 100}) {
    SCOPED_TRACE(pos);
    GuardedBuffer g;
    // Only byte 0 counts as received: position 1 already lies beyond it.
    flipAndCodeBytes(data, 1, pos, 0, g.buf);
    EXPECT_EQ(g.buf[0], 0);
    EXPECT_TRUE(g.guardIntact());
  }
  GuardedBuffer last;
  flipAndCodeBytes("#XY", 3, 2, 0, last.buf);  // the last byte received
  EXPECT_EQ(last.text(), "Y");
}

TEST(FlipAndCodeBytes, UnterminatedStringIsCutAtEndOfData) {
  GuardedBuffer hex, odd, raw;
  flipAndCodeBytes("#41424344", 5, 1, 0, hex.buf);
  EXPECT_EQ(hex.text(), "AB");
  flipAndCodeBytes("#41424344", 6, 1, 0, odd.buf);
  EXPECT_EQ(odd.text(), "AB");
  flipAndCodeBytes("#HELLOWORLD", 6, 1, 0, raw.buf);
  EXPECT_EQ(raw.text(), "HELLO");
}

TEST(FlipAndCodeBytes, LongTextStaysInsideBuffer) {
  const std::string hex = repeat("4142", 600);  // 1200 pairs: ABAB...
  GuardedBuffer plain;
  EXPECT_EQ(extract(hex, 0, &plain), repeat("AB", 499) + "A");
  GuardedBuffer flipped;
  EXPECT_EQ(extract(hex, 1, &flipped), repeat("BA", 499));
  EXPECT_EQ(flipped.buf[999], 'A');  // the odd 999th character, behind the end

  GuardedBuffer raw;
  EXPECT_EQ(extract(repeat("W", 1500), 0, &raw), repeat("W", 999));
  EXPECT_EQ(extract(repeat("W", 999), 0), repeat("W", 999));
  // A character that is not printable empties the text wherever it lies,
  // the cut included: right after it and beyond it.
  EXPECT_EQ(extract(repeat("W", 999) + "\x01", 0), "");
  EXPECT_EQ(extract(repeat("W", 999) + "\x85" + "W", 0), "");
  EXPECT_EQ(extract(repeat("W", 1500) + "\x7F", 0), "");
  EXPECT_EQ(extract(repeat("W", 1500) + "\x01", 1), "");
}

TEST(Trim, RemovesSurroundingWhitespaceOnly) {
  char a[] = "  \t abc def \r\n\v\f";
  trim(a);
  EXPECT_STREQ(a, "abc def");
  char b[] = "x";
  trim(b);
  EXPECT_STREQ(b, "x");
  char c[] = " x ";
  trim(c);
  EXPECT_STREQ(c, "x");
  // Control bytes that are not whitespace, and bytes above 0x7F, stay.
  char d[] = " \x01a\x08\xA0 ";
  trim(d);
  EXPECT_STREQ(d, "\x01a\x08\xA0");
  trim(nullptr);
}

TEST(Trim, EmptyResultTouchesNothingOutside) {
  for (const char* text : {"", " \t \t", "\t"}) {
    SCOPED_TRACE(text);
    struct {
      unsigned char before[8];
      char text[8];
      unsigned char after[8];
    } g;
    std::memset(&g, kGuard, sizeof g);
    std::memcpy(g.text, text, std::strlen(text) + 1);
    const size_t end = std::strlen(text);
    trim(g.text);
    EXPECT_EQ(g.text[0], 0);
    for (unsigned char b : g.before) EXPECT_EQ(b, kGuard);
    for (unsigned char b : g.after) EXPECT_EQ(b, kGuard);
    for (size_t i = end + 1; i < sizeof g.text; ++i)
      EXPECT_EQ(static_cast<unsigned char>(g.text[i]), kGuard);
  }
}

TEST(Trim, RecordTextFieldsAreAllTrimmed) {
  HddInfoRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.serial, "  S123 ");
  std::strcpy(r.model, "\tModel X\n");
  std::strcpy(r.vendor, "ATA     ");
  std::strcpy(r.revision, "    ");
  r.removable = 1;
  r.geometryAvailable = 1;
  r.size = 42;
  trimHDDInfo(&r);
  EXPECT_STREQ(r.serial, "S123");
  EXPECT_STREQ(r.model, "Model X");
  EXPECT_STREQ(r.vendor, "ATA");
  EXPECT_STREQ(r.revision, "");
  EXPECT_EQ(r.removable, 1);
  EXPECT_EQ(r.geometryAvailable, 1);
  EXPECT_EQ(r.size, 42);
}
