// SPDX-License-Identifier: Apache-2.0
// Decoding of the ATA IDENTIFY block carried in a SMART command output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hddinfo/hddinfo_private.h"

using hddinfo_private::decodeResult;

namespace {

// A SMART command output: 16 bytes of status, then 256 little-endian words.
struct IdentifyOutput {
  unsigned char bytes[16 + 512 + 1] = {};
  void word(int index, unsigned value) {
    bytes[16 + 2 * index] = static_cast<unsigned char>(value & 0xFF);
    bytes[16 + 2 * index + 1] = static_cast<unsigned char>(value >> 8);
  }
  // ATA strings: the first character of each pair in the high byte.
  void text(int firstWord, const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
      word(firstWord + static_cast<int>(i / 2),
           static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]));
  }
};

HddInfoRecord decode(const IdentifyOutput& out) {
  HddInfoRecord r;
  std::memset(&r, 0, sizeof r);
  decodeResult(out.bytes, &r);
  return r;
}

}  // namespace

TEST(DecodeResult, StringsTakeHighByteFirst) {
  IdentifyOutput out;
  out.text(10, "    S3Z9NB0K123456  ");
  out.word(10, 0x3132);  // "12" replaces the first two spaces
  out.text(27, "Samsung SSD 860 EVO 500GB               ");
  out.text(23, "RVT01B6Q");
  out.word(47, 0x4142);  // beyond the model: never copied

  HddInfoRecord r;
  std::memset(&r, 'x', sizeof r);
  std::strcpy(r.vendor, "keep");
  decodeResult(out.bytes, &r);
  EXPECT_EQ(std::string(r.serial), "12  S3Z9NB0K123456  ");  // not trimmed here
  EXPECT_EQ(std::string(r.model), "Samsung SSD 860 EVO 500GB               ");
  EXPECT_EQ(std::string(r.revision), "RVT01B6Q");
  EXPECT_STREQ(r.vendor, "keep");
  EXPECT_EQ(r.geometryAvailable, 1);
}

TEST(DecodeResult, RemovableIsBit7OfWord0) {
  IdentifyOutput out;
  out.word(0, 0x0080);
  EXPECT_EQ(decode(out).removable, 1);
  out.word(0, 0xFF7F);
  EXPECT_EQ(decode(out).removable, 0);
  out.word(0, 0x8A80);
  EXPECT_EQ(decode(out).removable, 1);
}

TEST(DecodeResult, SizeFrom28BitSectorCount) {
  IdentifyOutput out;
  out.word(83, 0xFBFF);  // everything but 48-bit addressing
  out.word(60, 0);
  out.word(61, 1);
  out.word(100, 0xFFFF);  // 48-bit words must be ignored
  out.word(103, 0x0001);
  EXPECT_EQ(decode(out).size, INT64_C(1) << 25);

  out.word(60, 0xFFFF);
  out.word(61, 0xFFFF);
  EXPECT_EQ(decode(out).size, INT64_C(0x1FFFFFFFE00));
}

TEST(DecodeResult, SizeFrom48BitSectorCount) {
  IdentifyOutput out;
  out.word(83, 0x4400);
  out.word(60, 0x1111);  // 28-bit words must be ignored
  out.word(61, 0x0FFF);
  out.word(100, 0x5678);
  out.word(101, 0x1234);
  out.word(102, 0xFFFF);
  out.word(103, 0x0001);
  EXPECT_EQ(decode(out).size, INT64_C(0x03FFFE2468ACF000));

  out.word(100, 0x1234);
  out.word(101, 0x8765);  // high bit of a middle word
  out.word(102, 0);
  out.word(103, 0);
  EXPECT_EQ(decode(out).size, INT64_C(0x10ECA246800));
}
