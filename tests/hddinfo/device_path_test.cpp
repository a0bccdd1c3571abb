// SPDX-License-Identifier: Apache-2.0
// Device and root paths: always terminated inside their 1000 bytes, also with
// msvcrt's _vsnprintf, which leaves a cut string unterminated.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "guarded_buffer.h"
#include "hddinfo/hddinfo_private.h"

using namespace hddinfo_private;

namespace {

// The path's text, checking the formatter stayed inside the buffer.
std::string checked(const GuardedBuffer& p) {
  // Checking the guard first catches a formatter that wrote past the 1000 bytes, even when text()
  // still finds a terminator inside them.
  EXPECT_TRUE(p.guardIntact());
  return p.text();
}

std::string logical(const std::string& name) {
  GuardedBuffer p;
  formatLogicalDrivePath(p.buf, name.c_str());
  return checked(p);
}

std::string physical(int drive) {
  GuardedBuffer p;
  formatPhysicalDrivePath(p.buf, drive);
  return checked(p);
}

}  // namespace

// Negative drive numbers keep their sign, and INT_MIN comes out in full, so the drive number is
// formatted as a signed value.
TEST(DevicePath, PrefixesNameAndNumber) {
  EXPECT_EQ(logical("C:"), "\\\\.\\C:");
  EXPECT_EQ(logical(""), "\\\\.\\");
  EXPECT_EQ(physical(0), "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(physical(17), "\\\\.\\PhysicalDrive17");
  EXPECT_EQ(physical(-1), "\\\\.\\PhysicalDrive-1");
  EXPECT_EQ(physical(INT_MIN), "\\\\.\\PhysicalDrive-2147483648");
}

// The prefix takes 4 characters, so 995 name characters make 999 and the terminator fills byte
// 1000; every longer name keeps the same 995.
TEST(DevicePath, LongNameIsCutAt999Characters) {
  const std::string prefix = "\\\\.\\";
  EXPECT_EQ(logical(std::string(995, 'n')), prefix + std::string(995, 'n'));  // exact fit
  EXPECT_EQ(logical(std::string(996, 'n')), prefix + std::string(995, 'n'));
  EXPECT_EQ(logical(std::string(5000, 'n')), prefix + std::string(995, 'n'));
}

// 998 characters plus the backslash fill 999 bytes exactly; with 999 characters the backslash is
// the character dropped, and a terminator still lands in the last byte.
TEST(DevicePath, BoundedFormatterCutsAndTerminates) {
  GuardedBuffer fits;
  formatBounded(fits.buf, "%s\\", std::string(998, 'v').c_str());
  EXPECT_EQ(checked(fits), std::string(998, 'v') + "\\");
  GuardedBuffer cut;
  formatBounded(cut.buf, "%s\\", std::string(999, 'v').c_str());
  EXPECT_EQ(checked(cut), std::string(999, 'v'));
  GuardedBuffer plain;
  formatBounded(plain.buf, "%d:%s", -7, "x");
  EXPECT_EQ(checked(plain), "-7:x");
}
