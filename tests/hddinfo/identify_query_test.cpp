// SPDX-License-Identifier: Apache-2.0
// The SMART and administrator-rights IDENTIFY queries against a scripted
// disk driver.
#include <functional>
#include <string>
#include <vector>

#include "standin_fixture.h"

namespace {

// Control codes every recorded request is matched against, and the access rights expected when the
// device is opened.
const DWORD kGetVersion = 0x74080;
const DWORD kReceiveDriveData = 0x7C088;
const DWORD kReadWrite = 0xC0000000u;

// A 24-byte version reply with byte 0 set to 1 and byte 3 carrying the device map, which the
// administrator-rights query reads to choose its command.
std::vector<uint8_t> versionReply(uint8_t ideDeviceMap) {
  std::vector<uint8_t> v(24, 0);
  v[0] = 1;
  v[3] = ideDeviceMap;
  return v;
}

// A command output whose IDENTIFY block names a padded serial and model.
std::vector<uint8_t> identifyReply() {
  // 16 status bytes, 512 bytes of IDENTIFY words and one more byte: the 529-byte output the SMART
  // query asks for.
  std::vector<uint8_t> out(529, 0);
  auto word = [&](int index, unsigned value) {
    out[16 + 2 * index] = static_cast<uint8_t>(value & 0xFF);
    out[16 + 2 * index + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto text = [&](int firstWord, const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
      word(firstWord + static_cast<int>(i / 2),
           static_cast<uint8_t>(s[i]) << 8 | static_cast<uint8_t>(s[i + 1]));
  };
  // The serial has leading spaces and the model trailing ones; expectIdentified wants both
  // trimmed, so the query trims the decoded text.
  text(10, "     WD-WCC4N1234567");
  text(27, "WDC WD20EFRX-68EUZN0                    ");
  text(23, "82.00A82");
  word(0, 0x0040);  // fixed device
  // Bit 10 of word 83 selects the 48-bit count: words 100 to 102 give 0x0000E8E06DB0 sectors,
  // which expectIdentified multiplies by 512.
  word(83, 0x0400);
  word(100, 0x6DB0);
  word(101, 0xE8E0);
  word(102, 0x0000);
  return out;
}

// The vendor must come back empty although dirtyRecord filled it with 0xCC, so a successful query
// clears the record before decoding.
void expectIdentified(const HddInfoRecord& r) {
  EXPECT_STREQ(r.serial, "WD-WCC4N1234567");
  EXPECT_STREQ(r.model, "WDC WD20EFRX-68EUZN0");
  EXPECT_STREQ(r.revision, "82.00A82");
  EXPECT_STREQ(r.vendor, "");
  EXPECT_EQ(r.removable, 0);
  EXPECT_EQ(r.geometryAvailable, 1);
  EXPECT_EQ(r.size, INT64_C(0xE8E06DB0) * 512);
}

// One failing step of a query: what to script, and the line it must print.
struct FailureCase {
  const char* name;
  std::function<void(const std::string& path)> script;
  std::string printed;
};

using StandinQuery = StandinTest;

// Each case resets and rebuilds the script; the call must return 0, print exactly the expected
// line, leave the dirty record all zero and close every handle.
void expectFailures(const std::string& path, const std::vector<FailureCase>& cases,
                    const std::function<int(HddInfoRecord*)>& call) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    standin::reset();
    c.script(path);
    HddInfoRecord record = dirtyRecord();
    std::string err = stderrOf([&] { EXPECT_EQ(call(&record), 0); });
    EXPECT_EQ(err, c.printed);
    EXPECT_TRUE(allZero(record));
    EXPECT_EQ(standin::openHandles(), 0);
  }
}

// Replies are keyed by path and control code, so one device answers both requests.
void scriptDevice(const std::string& path, standin::Reply version, standin::Reply identify) {
  standin::addDevice(path);
  standin::setReply(path, kGetVersion, version);
  standin::setReply(path, kReceiveDriveData, identify);
}

}  // namespace

TEST_F(StandinQuery, SmartReadsIdentifyBlock) {
  const std::string path = "\\\\.\\C:";
  // A device map of 0 succeeds on the SMART path, while the administrator path fails on it.
  scriptDevice(path, replyOf(versionReply(0)), replyOf(identifyReply()));
  HddInfoRecord record = dirtyRecord();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(readLetterHddInfoWithSMART("C:", &record), 1); }), "");
  expectIdentified(record);

  // One open, for read and write, with share mode 7; the administrator query expects 3.
  expectSingleOpen(path, kReadWrite, 7);
  const std::vector<standin::Request> requests = standin::requests();
  ASSERT_EQ(requests.size(), 2u);
  expectRequest(requests[0], kGetVersion, {}, 24);
  // 33 bytes of command input with only byte 10 set, and an output size equal to identifyReply's
  // 529 bytes.
  std::vector<uint8_t> command(33, 0);
  command[10] = 0xEC;  // bCommandReg: IDENTIFY DEVICE, nothing else set
  expectRequest(requests[1], kReceiveDriveData, command, 529);
}

TEST_F(StandinQuery, SmartOnPhysicalDrive) {
  scriptDevice("\\\\.\\PhysicalDrive2", replyOf(versionReply(0)), replyOf(identifyReply()));
  HddInfoRecord record = dirtyRecord();
  EXPECT_EQ(readDriveHddInfoWithSMART(2, &record), 1);
  expectIdentified(record);
}

TEST_F(StandinQuery, SmartFailures) {
  // The open error is printed in decimal and hex; the identify case uses device map 1 so that only
  // the second request fails.
  std::vector<FailureCase> cases = {
      {"open", [](const std::string& p) { standin::addDevice(p, 5); },
       "Unable to open drive \\\\.\\C:, error code: 5:0x5\n"},
      {"version",
       [](const std::string& p) { scriptDevice(p, failureOf(1), replyOf(identifyReply())); },
       "\nDeviceIOControl SMART_GET_VERSION error = 1\n"},
      {"identify",
       [](const std::string& p) { scriptDevice(p, replyOf(versionReply(1)), failureOf(31)); },
       "\nDeviceIOControl SMART_RCV_DRIVE_DATA error = 31\n"},
  };
  expectFailures("\\\\.\\C:", cases, [](HddInfoRecord* r) { return readLetterHddInfoWithSMART("C:", r); });
}

// The table expects head byte 0xA0 for even drives and 0xB0 for odd ones, a drive byte equal to
// the drive number's low 8 bits, and 0xA1 in place of 0xEC when the device map, shifted right by
// the drive number's low 5 bits, has bit 0x10 set. Drive 258: byte 2, and map 0x40 shifted by 2
// gives 0x10, so 0xA1.
TEST_F(StandinQuery, AdminCommandFollowsDriveNumberAndDeviceMap) {
  struct Case {
    int drive;
    uint8_t map;
    uint8_t driveHead;
    uint8_t command;
    uint8_t driveByte;
  } cases[] = {
      {0, 0x01, 0xA0, 0xEC, 0},    {0, 0x10, 0xA0, 0xA1, 0},   {1, 0x20, 0xB0, 0xA1, 1},
      {1, 0x10, 0xB0, 0xEC, 1},    {33, 0x20, 0xB0, 0xA1, 33}, {258, 0x40, 0xA0, 0xA1, 2},
      {8, 0x10, 0xA0, 0xEC, 8},    {32, 0x10, 0xA0, 0xA1, 32}, {-32, 0x10, 0xA0, 0xA1, 0xE0},
      {-1, 0xFF, 0xB0, 0xEC, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    standin::reset();
    const std::string path = "\\\\.\\PhysicalDrive" + std::to_string(c.drive);
    scriptDevice(path, replyOf(versionReply(c.map)), replyOf(identifyReply()));
    HddInfoRecord record = dirtyRecord();
    EXPECT_EQ(readDriveHddInfoWithAdminRights(c.drive, &record), 1);
    expectIdentified(record);

    expectSingleOpen(path, kReadWrite, 3);
    const std::vector<standin::Request> requests = standin::requests();
    ASSERT_EQ(requests.size(), 2u);
    expectRequest(requests[0], kGetVersion, {}, 24);
    // 32 input bytes and a 528-byte output here, one less of each than on the SMART path; bytes 0
    // to 3 hold the buffer size 512, little-endian.
    std::vector<uint8_t> command(32, 0);
    command[1] = 0x02;  // cBufferSize 512
    command[5] = 1;     // bSectorCountReg
    command[9] = c.driveHead;
    command[10] = c.command;
    command[12] = c.driveByte;
    expectRequest(requests[1], kReceiveDriveData, command, 528);
  }
}

TEST_F(StandinQuery, AdminFailures) {
  const std::string path = "\\\\.\\PhysicalDrive1";
  // An open error above INT_MAX prints as a negative decimal beside its hex form; a device map of
  // 0 fails after a successful version request and prints error 0.
  std::vector<FailureCase> cases = {
      {"open", [](const std::string& p) { standin::addDevice(p, 0x80070005u); },
       "Unable to open drive \\\\.\\PhysicalDrive1, error code: -2147024891:0x80070005\n"},
      {"version",
       [](const std::string& p) { scriptDevice(p, failureOf(1), replyOf(identifyReply())); },
       "\nDeviceIOControl DFP_GET_VERSION error = 1\n"},
      {"no IDE device",
       [](const std::string& p) {
         scriptDevice(p, replyOf(versionReply(0)), replyOf(identifyReply()));
       },
       "\nDeviceIOControl DFP_GET_VERSION error = 0\n"},
      {"identify",
       [](const std::string& p) { scriptDevice(p, replyOf(versionReply(3)), failureOf(1117)); },
       "\nDeviceIOControl DFP_RECEIVE_DRIVE_DATA error = 1117\n"},
  };
  expectFailures(path, cases, [](HddInfoRecord* r) { return readDriveHddInfoWithAdminRights(1, r); });
}
