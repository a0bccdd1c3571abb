// SPDX-License-Identifier: Apache-2.0
// Every public function refuses a null name or record before touching a
// device or volume.
#include "standin_fixture.h"

using NullArguments = StandinTest;

// A logical drive, a physical drive and a volume are all registered, so any open or volume query a
// call made would succeed and be recorded; the empty lists show none was attempted, and the empty
// stderr shows nothing was printed.
TEST_F(NullArguments, NothingIsOpened) {
  standin::addDevice("\\\\.\\C:");
  standin::addDevice("\\\\.\\PhysicalDrive0");
  standin::setVolume("C:\\", 1, "NTFS");
  HddInfoRecord r = dirtyRecord();
  VolumeInfoRecord v;
  std::string err = stderrOf([&] {
    EXPECT_EQ(readLetterHddInfoAndGeometryWithZeroRights(nullptr, 1, &r), 0);
    EXPECT_EQ(readLetterHddInfoAndGeometryWithZeroRights("C:", 1, nullptr), 0);
    EXPECT_EQ(readDriveHddInfoAndGeometryWithZeroRights(0, 1, nullptr), 0);
    EXPECT_EQ(readVolumeInfo(nullptr, &v), 0);
    EXPECT_EQ(readVolumeInfo("C:", nullptr), 0);
    EXPECT_EQ(readLetterHddInfoWithSMART(nullptr, &r), 0);
    EXPECT_EQ(readLetterHddInfoWithSMART("C:", nullptr), 0);
    EXPECT_EQ(readDriveHddInfoWithSMART(0, nullptr), 0);
    EXPECT_EQ(readDriveHddInfoWithAdminRights(0, nullptr), 0);
  });
  EXPECT_EQ(err, "");
  EXPECT_TRUE(standin::opens().empty());
  EXPECT_TRUE(standin::volumeQueries().empty());
}
