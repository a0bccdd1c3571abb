// SPDX-License-Identifier: Apache-2.0
// The drive module's pure parts on ARM64: text cleaning and IDENTIFY
// decoding, the cases most likely to differ there (char signedness, the
// locale msvcrt runs in, 64-bit sizes, unaligned reads). The host and x86
// builds run the full suites under GoogleTest, which has no ARM64 build
// here. Prints PASS/FAIL lines and "N passed, M failed".
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "hddinfo/hddinfo_private.h"

using namespace hddinfo_private;

namespace {

int passed, failed;
void check(bool ok, const char* name, const char* got) {
  ++(ok ? passed : failed);
  printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, ok ? "" : ": got ", ok ? "" : got);
}

// `text` placed at position 1 of a reply, as the zero-rights query sees it.
struct Extract {
  const char* name;
  const char* text;
  int flip;
  const char* expected;
};
const Extract Extracts[] = {
    {"hex_pairs", "3132333435", 0, "12345"},
    {"hex_flipped", "4241", 1, "AB"},
    {"lone_last_digit", "41424", 0, "AB"},
    {"zero_pair_ends", "41004243", 0, "A"},
    {"space_digits_are_zero", "    ", 0, ""},
    {"raw_flipped", "WD-WX1234", 1, "DWW-1X32"},
    {"raw_printable", "WD-WX1234", 0, "WD-WX1234"},
    {"raw_restarts", "4142XY", 0, "4142XY"},
    {"raw_trimmed", "  ATA  ", 0, "ATA"},
    {"control_byte", "WD\x01X", 0, ""},
    {"high_byte_not_space", "41\xA0\xA0" "42", 0, ""},
    {"high_byte_not_printable", "XY\xE9Z", 0, ""},
};

void checkExtracts() {
  // A JVM often runs in the user's code page, where msvcrt counts 0xA0 as
  // space; the module's classes must not follow it.
  const char* const locales[] = {"C", ""};
  for (const char* locale : locales) {
    setlocale(LC_ALL, locale);
    for (const Extract& e : Extracts) {
      char data[64] = "#";
      strcat(data, e.text);
      char buf[HDDINFO_TEXT_SIZE + 8];
      memset(buf, 0x5A, sizeof buf);
      flipAndCodeBytes(data, strlen(data) + 1, 1, e.flip, buf);
      char name[80];
      _snprintf(name, sizeof name - 1, "flip_and_code.%s (locale \"%s\")", e.name, locale);
      name[sizeof name - 1] = 0;
      check(!strcmp(buf, e.expected) && buf[HDDINFO_TEXT_SIZE] == 0x5A, name, buf);
    }
  }
  setlocale(LC_ALL, "C");

  char buf[HDDINFO_TEXT_SIZE];
  flipAndCodeBytes("#41424344", 5, 1, 0, buf);
  check(!strcmp(buf, "AB"), "flip_and_code.cut_at_end_of_data", buf);
  buf[0] = 'x';
  flipAndCodeBytes("#4142", 1, 1, 0, buf);
  check(buf[0] == 0, "flip_and_code.position_beyond_data", buf);
  static char longText[1502] = "#";
  memset(longText + 1, 'W', 1500);
  flipAndCodeBytes(longText, sizeof longText, 1, 0, buf);
  check(strlen(buf) == 999, "flip_and_code.long_text_bounded", "not 999 characters");

  char t[] = " \x01" "a\x08\xA0 \t\r\n";
  trim(t);
  check(!strcmp(t, "\x01" "a\x08\xA0"), "trim.keeps_control_and_high_bytes", t);
}

void word(unsigned char* out, int index, unsigned value) {
  out[IDENTIFY_OFFSET + 2 * index] = static_cast<unsigned char>(value & 0xFF);
  out[IDENTIFY_OFFSET + 2 * index + 1] = static_cast<unsigned char>(value >> 8);
}

void checkIdentify() {
  // One byte more than needed, so the block starts unaligned for 8-byte reads.
  static unsigned char raw[IDENTIFY_OFFSET + IDENTIFY_SIZE + 2];
  unsigned char* out = raw + 1;
  const char serial[] = "3SN9ZBK0";  // ATA strings: first character in the high byte
  for (int i = 0; i < 4; ++i) word(out, 10 + i, serial[2 * i] << 8 | serial[2 * i + 1]);
  word(out, 0, 0x8A80);  // removable: bit 7
  word(out, 83, 0x4400);  // 48-bit addressing
  word(out, 100, 0x5678);
  word(out, 101, 0x1234);
  word(out, 102, 0xFFFF);
  word(out, 103, 0x0001);
  HddInfoRecord r;
  memset(&r, 0, sizeof r);
  decodeResult(out, &r);
  check(!strcmp(r.serial, serial), "identify.serial_high_byte_first", r.serial);
  check(r.removable == 1 && r.geometryAvailable == 1, "identify.removable_bit", "flags wrong");
  char size[32];
  _snprintf(size, sizeof size - 1, "%I64d", r.size);
  size[sizeof size - 1] = 0;
  check(r.size == 0x03FFFE2468ACF000LL, "identify.size_48_bit", size);

  word(out, 83, 0xFBFF);  // no 48-bit addressing: the 28-bit count
  word(out, 60, 0xFFFF);
  word(out, 61, 0xFFFF);
  decodeResult(out, &r);
  _snprintf(size, sizeof size - 1, "%I64d", r.size);
  check(r.size == 0x1FFFFFFFE00LL, "identify.size_28_bit", size);
}

}  // namespace

extern "C" void mainCRTStartup() {
  checkExtracts();
  checkIdentify();
  printf("%d passed, %d failed\n", passed, failed);
  fflush(stdout);
  ExitProcess(failed == 0 && passed > 0 ? 0 : 1);
}
