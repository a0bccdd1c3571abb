// SPDX-License-Identifier: Apache-2.0
// The zero-rights drive query against scripted storage and disk drivers.
#include <string>
#include <vector>

#include "standin_fixture.h"

namespace {

// The drive path the letter query opens for "C:", and the key under which each test registers its
// scripted replies.
const char kDrive[] = "\\\\.\\C:";
// The control code whose failure the module reports as IOCTL_STORAGE_QUERY_PROPERTY (see
// DescriptorFailureReportsCode); it is sent first.
const DWORD kQueryProperty = 0x2D1400;
// The control code whose failure the module reports as IOCTL_DISK_GET_DRIVE_GEOMETRY_EX; it is
// sent only when geometry is asked for.
const DWORD kGeometry = 0x700A0;

// Each value is the byte offset of a 32-bit string position inside the descriptor header, so a
// Field can be passed straight to putInt32.
enum Field { kVendor = 12, kProduct = 16, kRevision = 20, kSerial = 24 };

// A storage device descriptor: the 40-byte header, then each string with
// its terminator, where the header's position fields point.
class Descriptor {
 public:
  // Starts as the bare 40-byte header, all positions zero, so any string not added reads as
  // position 0.
  Descriptor() : bytes_(40, 0) {}
  // Byte 10 of the header is the descriptor's own removable flag; MediaTypeDecidesRemovable shows
  // when the module ignores it.
  Descriptor& removable(uint8_t flag) {
    bytes_[10] = flag;
    return *this;
  }
  // Appends the string and its terminator at the current end and points the field there; calling
  // it again for the same field appends a fresh copy and repoints, leaving the earlier bytes in
  // place but unreferenced.
  Descriptor& text(Field field, const std::string& s) {
    putInt32(bytes_, field, static_cast<uint32_t>(bytes_.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
    return *this;
  }
  // Overwrites only the position and adds no bytes, so tests can point a field into the header,
  // past the reply or at a negative value, which is stored as its two's-complement bit pattern.
  Descriptor& at(Field field, int32_t pos) {
    putInt32(bytes_, field, static_cast<uint32_t>(pos));
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A 40-byte geometry reply with the media type at offset 8 and the disk size at offset 24; every
// other byte stays zero.
std::vector<uint8_t> geometry(int32_t mediaType, int64_t size) {
  std::vector<uint8_t> g(40, 0);
  putInt32(g, 8, static_cast<uint32_t>(mediaType));
  putInt64(g, 24, size);
  return g;
}

// A drive as ATA disks behind a typical storage driver report it; the
// serial "Z1D2X3Y4" comes hex-encoded, byte-swapped, padded in front.
Descriptor typicalDrive() {
  return Descriptor()
      .text(kVendor, "ATA     ")
      .text(kProduct, "ST1000DM003-1CH162  ")
      .text(kRevision, "CC47")
      .text(kSerial, "2020315a324433583459");
}

// A system error code and how the diagnostics print it.
struct ErrorText {
  DWORD error;
  const char* printed;
};

// Each test starts from the StandinTest fixture; tests that loop over cases call standin::reset so
// that each case registers the drive afresh.
class ZeroRightsQuery : public StandinTest {
 protected:
  // The geometry reply is scripted even for query(0), so that WithoutGeometryNoGeometryRequest can
  // prove the module never asks for it.
  void script(const Descriptor& d, const standin::Reply& geo) {
    standin::addDevice(kDrive);
    standin::setReply(kDrive, kQueryProperty, replyOf(d.bytes()));
    standin::setReply(kDrive, kGeometry, geo);
  }
  int query(int withGeometry = 1) {
    return readLetterHddInfoAndGeometryWithZeroRights("C:", withGeometry, &record);
  }
  // The record starts dirty, so any field the module leaves unwritten shows up as garbage instead
  // of passing by accident.
  HddInfoRecord record = dirtyRecord();
};

}  // namespace

TEST_F(ZeroRightsQuery, ReadsIdentityAndGeometry) {
  script(typicalDrive(), replyOf(geometry(12, INT64_C(1000204886016))));
  // A successful query must write nothing to standard error.
  std::string err = stderrOf([&] { EXPECT_EQ(query(), 1); });
  EXPECT_EQ(err, "");
  EXPECT_STREQ(record.serial, "Z1D2X3Y4");
  EXPECT_STREQ(record.model, "ST1000DM003-1CH162");
  EXPECT_STREQ(record.vendor, "ATA");
  EXPECT_STREQ(record.revision, "CC47");  // hex-looking, but 0xCC is not printable
  EXPECT_EQ(record.removable, 0);
  EXPECT_EQ(record.geometryAvailable, 1);
  EXPECT_EQ(record.size, INT64_C(1000204886016));
  // The record began dirty, so every byte after the eight serial characters must have been
  // cleared, not just the one after the terminator.
  for (size_t i = 8; i < sizeof record.serial; ++i) ASSERT_EQ(record.serial[i], 0) << i;
}

TEST_F(ZeroRightsQuery, OpensWithoutRightsAndSendsExactRequests) {
  script(typicalDrive(), replyOf(geometry(12, 1)));
  ASSERT_EQ(query(), 1);
  // Exactly one open of the drive path, with no access rights requested.
  expectSingleOpen(kDrive, 0, 3);
  const std::vector<standin::Request> requests = standin::requests();
  ASSERT_EQ(requests.size(), 2u);
  // The property request carries twelve zero bytes as input; both requests use 10000, the size
  // that ByteCountAboveBufferIsClamped relies on.
  expectRequest(requests[0], kQueryProperty, std::vector<uint8_t>(12, 0), 10000);
  expectRequest(requests[1], kGeometry, {}, 10000);
}

TEST_F(ZeroRightsQuery, StringPositionsOutsideReplyAreAbsent) {
  Descriptor d = typicalDrive();
  // Position 0 points into the header, 0x7FFFFFFF lies far past the reply and -16 is negative; the
  // module treats all three as absent, while vendor keeps its valid position.
  d.at(kSerial, 0).at(kProduct, 0x7FFFFFFF).at(kRevision, -16);
  script(d, replyOf(geometry(12, 1)));
  EXPECT_EQ(query(), 1);
  EXPECT_STREQ(record.serial, "");
  EXPECT_STREQ(record.model, "");
  EXPECT_STREQ(record.revision, "");
  EXPECT_STREQ(record.vendor, "ATA");
}

TEST_F(ZeroRightsQuery, HexEncodedBlanksEndUpEmpty) {
  // The second text() calls append new copies and repoint vendor and product; hex text that
  // decodes only to blanks trims to empty instead of being kept as digits.
  script(typicalDrive().text(kVendor, "2020202020202020").text(kProduct, "202020"),
         replyOf(geometry(12, 1)));
  EXPECT_EQ(query(), 1);
  EXPECT_STREQ(record.vendor, "");
  EXPECT_STREQ(record.model, "");
  EXPECT_STREQ(record.serial, "Z1D2X3Y4");
}

TEST_F(ZeroRightsQuery, ReplyByteCountBoundsStrings) {
  Descriptor d;
  d.text(kVendor, "ATA").text(kProduct, "MODEL-X").text(kRevision, "1.0");
  standin::Reply reply = replyOf(d.bytes());
  reply.countGiven = true;
  // The header takes bytes 0 to 39 and "ATA" plus its terminator takes 40 to 43, so a count of 47
  // delivers model bytes 44, 45 and 46 ("MOD"); revision starts at 52, past the count, and comes
  // out empty.
  reply.count = 44 + 3;  // vendor at 40, model at 44: three model bytes arrived
  standin::addDevice(kDrive);
  standin::setReply(kDrive, kQueryProperty, reply);
  EXPECT_EQ(query(0), 1);
  EXPECT_STREQ(record.vendor, "ATA");
  EXPECT_STREQ(record.model, "MOD");
  EXPECT_STREQ(record.revision, "");
}

TEST_F(ZeroRightsQuery, ByteCountAboveBufferIsClamped) {
  // The reply fills the 10000-byte buffer that the module passes with the property request.
  std::vector<uint8_t> bytes(10000, 0);
  // The model starts at 9990, and its ten letters A to J end at 9999 with no terminator.
  putInt32(bytes, kProduct, 9990);
  for (size_t i = 9990; i < 10000; ++i) bytes[i] = static_cast<uint8_t>('A' + (i - 9990));
  putInt32(bytes, kVendor, 10004);
  standin::Reply reply = replyOf(bytes);
  reply.countGiven = true;
  // A claimed count of 20000 is clamped to the 10000-byte buffer, so the model stops at the
  // buffer's end and the vendor position, 10004, counts as outside the reply.
  reply.count = 20000;
  standin::addDevice(kDrive);
  standin::setReply(kDrive, kQueryProperty, reply);
  EXPECT_EQ(query(0), 1);
  EXPECT_STREQ(record.model, "ABCDEFGHIJ");
  EXPECT_STREQ(record.vendor, "");
}

// After the byte-pair swap, the serial is kept only if byte 0 or byte 19 is a letter or digit;
// "X-" becomes "-X", where byte 0 is '-' and there is no byte 19, so the result is empty.
TEST_F(ZeroRightsQuery, SerialNeedsAlphanumericByte0Or19) {
  struct Case {
    const char* wire;  // raw text as the driver sends it, before the swap
    const char* serial;
  } cases[] = {
      {"X-", ""},                                          // "-X", byte 19 empty
      {"X-ABCDEFGHIJKLMNOP.Q", ""},                        // byte 19 is '.'
      {"X-ABCDEFGHIJKLMNOPQ.", "-XBADCFEHGJILKNMPO.Q"},    // byte 19 is 'Q'
      {"          A-CBEDGFIH", "-ABCDEFGHI"},              // 'I' left behind the end
      {"9W", "W9"},                                        // byte 0 is a digit after the swap
      {"-w", "w-"},                                        // byte 0 is a lower-case letter
      // The form licence keys were computed from: every byte pair swapped,
      // whatever the drive, an odd count losing its last character. These are
      // the examples the Java guide and Disk.serial() give.
      {"WD-WCC4N5JLKX2Y", "DWW-CCN4J5KL2X"},               // SATA, label text: 15, the Y lost
      {"S4EWNX0R812345", "4SWEXNR0183254"},                // NVMe, label text
      {"3130323441424344", "0142BADC"},                    // USB bridge, hex-encoded "1024ABCD"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    standin::reset();
    // A one-letter model goes with each case to check that serial handling never spills into the
    // model.
    script(Descriptor().text(kSerial, c.wire).text(kProduct, "M"), replyOf(geometry(12, 1)));
    EXPECT_EQ(query(), 1);
    EXPECT_STREQ(record.serial, c.serial);
    EXPECT_STREQ(record.model, "M");
  }
}

TEST_F(ZeroRightsQuery, MediaTypeDecidesRemovable) {
  struct Case {
    uint8_t descriptorFlag;
    int32_t mediaType;
    int removable;
  } cases[] = {{1, 12, 0}, {0, 12, 0}, {0, 0, 1}, {0, 11, 1}, {1, 11, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mediaType);
    standin::reset();
    script(typicalDrive().removable(c.descriptorFlag), replyOf(geometry(c.mediaType, 512)));
    EXPECT_EQ(query(), 1);
    EXPECT_EQ(record.removable, c.removable);
    EXPECT_EQ(record.geometryAvailable, 1);
  }
}

TEST_F(ZeroRightsQuery, GeometryFailureIsPassedOver) {
  // Once geometry fails, removable falls back to the descriptor flag and size stays 0, yet the
  // call still succeeds.
  script(typicalDrive().removable(1), failureOf(1));
  std::string err = stderrOf([&] { EXPECT_EQ(query(), 1); });
  EXPECT_EQ(err, "\nDeviceIOControl IOCTL_DISK_GET_DRIVE_GEOMETRY_EX error = 1\n");
  EXPECT_EQ(record.geometryAvailable, 0);
  EXPECT_EQ(record.size, 0);
  EXPECT_EQ(record.removable, 1);
  EXPECT_STREQ(record.serial, "Z1D2X3Y4");
  EXPECT_STREQ(record.model, "ST1000DM003-1CH162");
}

TEST_F(ZeroRightsQuery, WithoutGeometryNoGeometryRequest) {
  // Without a geometry request, removable likewise comes from the descriptor flag.
  script(typicalDrive().removable(1), replyOf(geometry(12, 4096)));
  EXPECT_EQ(query(0), 1);
  EXPECT_EQ(standin::requests().size(), 1u);
  EXPECT_EQ(record.geometryAvailable, 0);
  EXPECT_EQ(record.size, 0);
  EXPECT_EQ(record.removable, 1);
}

TEST_F(ZeroRightsQuery, OpenFailureReportsPathAndSignedAndHexCode) {
  // The open error is printed as a signed decimal, then as hex; 0x80070005 is 2147942405, which
  // less 2^32 gives -2147024891.
  const ErrorText cases[] = {{5, "5:0x5"}, {0x80070005u, "-2147024891:0x80070005"}};
  for (const ErrorText& c : cases) {
    standin::reset();
    standin::addDevice(kDrive, c.error);
    record = dirtyRecord();
    std::string err = stderrOf([&] { EXPECT_EQ(query(), 0); });
    EXPECT_EQ(err, std::string("Unable to open drive \\\\.\\C:, error code: ") + c.printed + "\n");
    // A failed open clears the whole dirty record and sends no request.
    EXPECT_TRUE(allZero(record));
    EXPECT_TRUE(standin::requests().empty());
  }
}

TEST_F(ZeroRightsQuery, DescriptorFailureReportsCode) {
  // A failed property request prints only the signed decimal, with no hex form.
  const ErrorText cases[] = {{50, "50"}, {0x80070005u, "-2147024891"}};
  for (const ErrorText& c : cases) {
    standin::reset();
    script(Descriptor(), replyOf(geometry(12, 1)));
    standin::setReply(kDrive, kQueryProperty, failureOf(c.error));
    record = dirtyRecord();
    std::string err = stderrOf([&] { EXPECT_EQ(query(), 0); });
    EXPECT_EQ(err, std::string("\nDeviceIOControl IOCTL_STORAGE_QUERY_PROPERTY error = ") +
                       c.printed + "\n");
    EXPECT_TRUE(allZero(record));
    EXPECT_EQ(standin::requests().size(), 1u);
  }
}

TEST_F(ZeroRightsQuery, PhysicalDrivePaths) {
  // Drive numbers map to "\\\\.\\PhysicalDriveN" paths; only drive 3 is registered here.
  standin::addDevice("\\\\.\\PhysicalDrive3");
  standin::setReply("\\\\.\\PhysicalDrive3", kQueryProperty, replyOf(typicalDrive().bytes()));
  EXPECT_EQ(readDriveHddInfoAndGeometryWithZeroRights(3, 0, &record), 1);
  EXPECT_STREQ(record.serial, "Z1D2X3Y4");

  std::string err =
      stderrOf([&] { EXPECT_EQ(readDriveHddInfoAndGeometryWithZeroRights(-1, 1, &record), 0); });
  EXPECT_EQ(err, "Unable to open drive \\\\.\\PhysicalDrive-1, error code: 2:0x2\n");
  // The opens log keeps both calls' opens, because there is no reset between them.
  ASSERT_EQ(standin::opens().size(), 2u);
  EXPECT_EQ(standin::opens()[1].path, "\\\\.\\PhysicalDrive-1");
}

TEST_F(ZeroRightsQuery, LongDriveNameIsCut) {
  const std::string name(1200, 'N');
  // The four-character prefix plus the first 995 letters of the name make a 999-character path;
  // the rest of the 1200 letters are cut.
  const std::string path = "\\\\.\\" + std::string(995, 'N');
  std::string err = stderrOf([&] {
    EXPECT_EQ(readLetterHddInfoAndGeometryWithZeroRights(name.c_str(), 1, &record), 0);
  });
  ASSERT_EQ(standin::opens().size(), 1u);
  EXPECT_EQ(standin::opens()[0].path, path);
  EXPECT_EQ(err, "Unable to open drive " + path + ", error code: 2:0x2\n");
}
