// SPDX-License-Identifier: Apache-2.0
// flipAndCodeBytes on any reply bytes, any length, any position and any flip
// flag. The reply and the destination live in heap blocks of exactly their
// size, so the address sanitizer reports any access outside them; the
// destination's prior contents come from the input too, because the routine
// keeps bytes behind its terminator and shifts into the byte it works on.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hddinfo/hddinfo_private.h"

using hddinfo_private::flipAndCodeBytes;
using hddinfo_private::isPrintableChar;
using hddinfo_private::isSpaceChar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  FuzzedDataProvider fdp(input, size);
  const int pos = fdp.ConsumeIntegral<int>();
  const int flip = fdp.ConsumeIntegral<int>();
  const uint8_t fill = fdp.ConsumeIntegral<uint8_t>();
  // Positions near the reply's length are the interesting ones; fold most of
  // them into range while still letting large and negative ones through.
  std::vector<uint8_t> rest = fdp.ConsumeRemainingBytes<uint8_t>();
  int usedPos = pos;
  if (!rest.empty() && pos > 0 && (pos & 0x40000000) == 0) {
    usedPos = static_cast<int>(static_cast<unsigned>(pos) % (rest.size() + 2));
  }

  char* data = static_cast<char*>(std::malloc(rest.size() ? rest.size() : 1));
  if (!rest.empty()) std::memcpy(data, rest.data(), rest.size());
  char* buf = static_cast<char*>(std::malloc(HDDINFO_TEXT_SIZE));
  std::memset(buf, fill, HDDINFO_TEXT_SIZE);

  char* result = flipAndCodeBytes(data, rest.size(), usedPos, flip, buf);
  if (result != buf) std::abort();

  // Terminated inside the field, and what is left is clean text: printable,
  // with no whitespace at either end.
  const void* end = std::memchr(buf, 0, HDDINFO_TEXT_SIZE);
  if (!end) std::abort();
  const size_t n = static_cast<const char*>(end) - buf;
  for (size_t i = 0; i < n; ++i) {
    if (!isPrintableChar(static_cast<unsigned char>(buf[i]))) std::abort();
  }
  // A string of spaces only is left as it is (the record trim empties it).
  bool allSpace = true;
  for (size_t i = 0; i < n; ++i) allSpace = allSpace && buf[i] == ' ';
  if (n > 0 && !allSpace &&
      (isSpaceChar(static_cast<unsigned char>(buf[0])) ||
       isSpaceChar(static_cast<unsigned char>(buf[n - 1])))) {
    std::abort();
  }
  // An absent string, or one outside the reply, gives nothing.
  if ((usedPos <= 0 || static_cast<size_t>(usedPos) >= rest.size()) && n != 0) std::abort();

  std::free(buf);
  std::free(data);
  return 0;
}
