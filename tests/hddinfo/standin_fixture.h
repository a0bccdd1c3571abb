// SPDX-License-Identifier: Apache-2.0
// Shared ground for the drive tests that run against the host stand-in.
#ifndef KESTRUN_TESTS_HDDINFO_STANDIN_FIXTURE_H
#define KESTRUN_TESTS_HDDINFO_STANDIN_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hddinfo/hddinfo.h"
#include "standin_control.h"

// Every test starts from an empty script and must leave no handle open.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::reset(); }
  void TearDown() override {
    EXPECT_EQ(standin::openHandles(), 0) << "a device handle was left open";
  }
};

// Everything the call under test wrote to standard error.
template <typename Call>
std::string stderrOf(Call&& call) {
  testing::internal::CaptureStderr();
  std::forward<Call>(call)();
  return testing::internal::GetCapturedStderr();
}

inline standin::Reply replyOf(std::vector<uint8_t> bytes) {
  standin::Reply reply;
  reply.bytes = std::move(bytes);
  return reply;
}

inline standin::Reply failureOf(DWORD error) {
  standin::Reply reply;
  reply.error = error;
  return reply;
}

// A record full of non-zero bytes, so that clearing it is visible.
inline HddInfoRecord dirtyRecord() {
  HddInfoRecord r;
  std::memset(&r, 0xCC, sizeof r);
  return r;
}

inline bool allZero(const HddInfoRecord& r) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
  for (size_t i = 0; i < sizeof r; ++i)
    if (p[i]) return false;
  return true;
}

// The one open a query made: path, rights and share mode; always an
// existing device, no flags, no security attributes, no template.
inline void expectSingleOpen(const std::string& path, DWORD access, DWORD share) {
  const std::vector<standin::Open> opens = standin::opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].path, path);
  EXPECT_EQ(opens[0].access, access);
  EXPECT_EQ(opens[0].share, share);
  EXPECT_EQ(opens[0].disposition, 3u);  // OPEN_EXISTING
  EXPECT_EQ(opens[0].flags, 0u);
  EXPECT_FALSE(opens[0].security);
  EXPECT_FALSE(opens[0].templateGiven);
}

inline void expectRequest(const standin::Request& r, DWORD code,
                          const std::vector<uint8_t>& input, DWORD outSize) {
  EXPECT_EQ(r.code, code);
  EXPECT_EQ(r.inSize, input.size());
  EXPECT_EQ(r.input, input);
  EXPECT_EQ(r.outSize, outSize);
  EXPECT_TRUE(r.returnedGiven);  // synchronous requests need the count pointer
}

// Little-endian field writers for driver replies.
inline void putInt32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  std::memcpy(&bytes[offset], &value, sizeof value);
}

inline void putInt64(std::vector<uint8_t>& bytes, size_t offset, int64_t value) {
  std::memcpy(&bytes[offset], &value, sizeof value);
}

#endif
