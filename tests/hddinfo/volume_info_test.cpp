// SPDX-License-Identifier: Apache-2.0
// The volume reader: root path, serial halves, and a record left alone on
// failure.
#include <string>
#include <type_traits>
#include <vector>

#include "standin_fixture.h"

namespace {

using VolumeInfo = StandinTest;

// Filled with 0xA5 so that every field the reader writes shows up, and a failed read can be
// compared byte for byte.
VolumeInfoRecord dirtyVolume() {
  VolumeInfoRecord v;
  std::memset(&v, 0xA5, sizeof v);
  return v;
}

}  // namespace

TEST_F(VolumeInfo, SplitsSerialIntoUnsignedHalves) {
  static_assert(std::is_unsigned<decltype(VolumeInfoRecord::serialNumberHi)>::value, "unsigned");
  static_assert(std::is_unsigned<decltype(VolumeInfoRecord::serialNumberLo)>::value, "unsigned");
  // Serial 0xA1B2C3D4 must split into 0xA1B2 and 0xC3D4; the root queried is the name plus one
  // backslash.
  standin::setVolume("C:\\", 0xA1B2C3D4u, "NTFS");
  VolumeInfoRecord v = dirtyVolume();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(readVolumeInfo("C:", &v), 1); }), "");
  EXPECT_EQ(v.serialNumberHi, 0xA1B2);
  EXPECT_EQ(v.serialNumberLo, 0xC3D4);
  EXPECT_STREQ(v.filesystemName, "NTFS");
  EXPECT_EQ(standin::volumeQueries(), std::vector<std::string>{"C:\\"});
}

TEST_F(VolumeInfo, BackslashIsAlwaysAppended) {
  // The name already ends in a backslash and the reader adds another, so only the doubled root is
  // registered.
  standin::setVolume("C:\\\\", 0x12345678u, "FAT32");
  VolumeInfoRecord v = dirtyVolume();
  EXPECT_EQ(readVolumeInfo("C:\\", &v), 1);
  EXPECT_EQ(standin::volumeQueries(), std::vector<std::string>{"C:\\\\"});
  EXPECT_EQ(v.serialNumberHi, 0x1234);
  EXPECT_EQ(v.serialNumberLo, 0x5678);
  EXPECT_STREQ(v.filesystemName, "FAT32");
}

TEST_F(VolumeInfo, FileSystemNameMayFillTheField) {
  // 999 characters plus the terminator fill the 1000-byte field exactly.
  const std::string longName(999, 'F');
  standin::setVolume("D:\\", 1, longName);
  VolumeInfoRecord v = dirtyVolume();
  EXPECT_EQ(readVolumeInfo("D:", &v), 1);
  EXPECT_EQ(std::string(v.filesystemName), longName);
}

TEST_F(VolumeInfo, FailureLeavesRecordUntouchedAndPrintsNothing) {
  // Three failures: a volume error 21, a file system name one byte too long for the field, and a
  // drive never registered.
  standin::setVolume("E:\\", 7, "NTFS", 21);                  // not ready
  standin::setVolume("F:\\", 7, std::string(1000, 'F'));  // name too long for the field
  for (const char* name : {"E:", "F:", "Z:"}) {
    SCOPED_TRACE(name);
    VolumeInfoRecord v = dirtyVolume();
    const VolumeInfoRecord before = v;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(readVolumeInfo(name, &v), 0); }), "");
    EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
  }
}

// Neither root is registered, so both reads fail, but the recorded queries show the cut: 1500
// characters keep 999 and lose the backslash, while 998 keep it for 999 in all.
TEST_F(VolumeInfo, LongNameIsCutToFitPath) {
  VolumeInfoRecord v = dirtyVolume();
  EXPECT_EQ(readVolumeInfo(std::string(1500, 'V').c_str(), &v), 0);
  EXPECT_EQ(readVolumeInfo(std::string(998, 'V').c_str(), &v), 0);
  const std::vector<std::string> roots = standin::volumeQueries();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], std::string(999, 'V'));
  EXPECT_EQ(roots[1], std::string(998, 'V') + "\\");
}
