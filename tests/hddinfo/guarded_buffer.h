// SPDX-License-Identifier: Apache-2.0
// A 1000-byte destination followed by guard bytes that must survive: the
// module's text fields and path buffers are both this size.
#ifndef KESTRUN_TESTS_HDDINFO_GUARDED_BUFFER_H
#define KESTRUN_TESTS_HDDINFO_GUARDED_BUFFER_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hddinfo/hddinfo_private.h"

static_assert(static_cast<int>(hddinfo_private::PATH_SIZE) == static_cast<int>(HDDINFO_TEXT_SIZE), "one buffer size for both");

const unsigned char kGuard = 0xC5;

struct GuardedBuffer {
  char buf[HDDINFO_TEXT_SIZE];
  unsigned char guard[32];
  GuardedBuffer() {
    std::memset(buf, 'Q', sizeof buf);
    std::memset(guard, kGuard, sizeof guard);
  }
  bool guardIntact() const {
    for (unsigned char g : guard)
      if (g != kGuard) return false;
    return true;
  }
  // The visible text; fails the test when no terminator lies inside buf.
  std::string text() const {
    const void* end = std::memchr(buf, 0, sizeof buf);
    EXPECT_NE(end, nullptr) << "no terminator inside the 1000-byte buffer";
    return end ? std::string(buf, static_cast<const char*>(end) - buf) : std::string();
  }
};

#endif
