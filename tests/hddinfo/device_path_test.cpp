// Device and root paths: always terminated inside their 1000 bytes, also with
// msvcrt's _vsnprintf, which leaves a cut string unterminated.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "hddinfo/hddinfo_private.h"

using namespace hddinfo_private;

namespace {

const unsigned char kGuard = 0xC5;

struct GuardedPath {
  char buf[PATH_SIZE];
  unsigned char guard[32];
  GuardedPath() {
    std::memset(buf, 'Z', sizeof buf);
    std::memset(guard, kGuard, sizeof guard);
  }
  std::string text() const {
    for (unsigned char g : guard) EXPECT_EQ(g, kGuard);
    const void* end = std::memchr(buf, 0, sizeof buf);
    EXPECT_NE(end, nullptr) << "path not terminated";
    return end ? std::string(buf, static_cast<const char*>(end) - buf) : std::string();
  }
};

std::string logical(const std::string& name) {
  GuardedPath p;
  formatLogicalDrivePath(p.buf, name.c_str());
  return p.text();
}

std::string physical(int drive) {
  GuardedPath p;
  formatPhysicalDrivePath(p.buf, drive);
  return p.text();
}

}  // namespace

TEST(DevicePath, PrefixesNameAndNumber) {
  EXPECT_EQ(logical("C:"), "\\\\.\\C:");
  EXPECT_EQ(logical(""), "\\\\.\\");
  EXPECT_EQ(physical(0), "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(physical(17), "\\\\.\\PhysicalDrive17");
  EXPECT_EQ(physical(-1), "\\\\.\\PhysicalDrive-1");
  EXPECT_EQ(physical(INT_MIN), "\\\\.\\PhysicalDrive-2147483648");
}

TEST(DevicePath, LongNameIsCutAt999Characters) {
  const std::string prefix = "\\\\.\\";
  EXPECT_EQ(logical(std::string(995, 'n')), prefix + std::string(995, 'n'));  // exact fit
  EXPECT_EQ(logical(std::string(996, 'n')), prefix + std::string(995, 'n'));
  EXPECT_EQ(logical(std::string(5000, 'n')), prefix + std::string(995, 'n'));
}

TEST(DevicePath, BoundedFormatterCutsAndTerminates) {
  GuardedPath fits;
  formatBounded(fits.buf, "%s\\", std::string(998, 'v').c_str());
  EXPECT_EQ(fits.text(), std::string(998, 'v') + "\\");
  GuardedPath cut;
  formatBounded(cut.buf, "%s\\", std::string(999, 'v').c_str());
  EXPECT_EQ(cut.text(), std::string(999, 'v'));
  GuardedPath plain;
  formatBounded(plain.buf, "%d:%s", -7, "x");
  EXPECT_EQ(plain.text(), "-7:x");
}
