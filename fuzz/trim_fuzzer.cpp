// SPDX-License-Identifier: Apache-2.0
// trim on any text, held in a heap block of exactly its length plus the
// terminator, against the plain definition: the text up to its first zero
// byte, without whitespace at either end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hddinfo/hddinfo_private.h"

using hddinfo_private::isSpaceChar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  char* text = static_cast<char*>(std::malloc(size + 1));
  std::memcpy(text, input, size);
  text[size] = 0;

  std::string expected(text);
  size_t first = 0;
  while (first < expected.size() && isSpaceChar(static_cast<unsigned char>(expected[first]))) {
    ++first;
  }
  size_t last = expected.size();
  while (last > first && isSpaceChar(static_cast<unsigned char>(expected[last - 1]))) --last;
  expected = expected.substr(first, last - first);

  hddinfo_private::trim(text);
  if (size == 0) hddinfo_private::trim(nullptr);
  if (expected != text) std::abort();

  std::free(text);
  return 0;
}
