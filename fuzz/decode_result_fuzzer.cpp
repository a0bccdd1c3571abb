// SPDX-License-Identifier: Apache-2.0
// decodeResult on any 529-byte SMART command output. The output sits in a
// heap block of exactly that size so a read past the IDENTIFY block is
// reported; the record starts filled with a pattern so that writes outside
// the three text fields' decoded lengths show up.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hddinfo/hddinfo_private.h"

namespace {

enum : unsigned char { PATTERN = 0xA5 };
enum { OUTPUT_SIZE = 529 };

// Bytes [from, HDDINFO_TEXT_SIZE) of a field must still hold the pattern.
void checkUntouched(const char (&field)[HDDINFO_TEXT_SIZE], size_t from) {
  for (size_t i = from; i < HDDINFO_TEXT_SIZE; ++i) {
    if (static_cast<unsigned char>(field[i]) != PATTERN) std::abort();
  }
}

unsigned word(const unsigned char* block, int w) {
  return block[2 * w] | block[2 * w + 1] << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  unsigned char* output = static_cast<unsigned char*>(std::malloc(OUTPUT_SIZE));
  std::memset(output, 0, OUTPUT_SIZE);
  std::memcpy(output, input, size < OUTPUT_SIZE ? size : OUTPUT_SIZE);

  HddInfoRecord record;
  std::memset(&record, PATTERN, sizeof record);
  hddinfo_private::decodeResult(output, &record);

  // Each string is terminated right after its fixed width; nothing beyond.
  if (record.serial[20] != 0 || record.model[40] != 0 || record.revision[8] != 0) std::abort();
  checkUntouched(record.serial, 21);
  checkUntouched(record.model, 41);
  checkUntouched(record.revision, 9);
  checkUntouched(record.vendor, 0);
  // Serial: word 10 gives its high byte first.
  const unsigned char* block = output + 16;
  if (static_cast<unsigned char>(record.serial[0]) != (word(block, 10) >> 8) ||
      static_cast<unsigned char>(record.serial[19]) != (word(block, 19) & 0xFF)) {
    std::abort();
  }
  if (record.geometryAvailable != 1) std::abort();
  if (record.removable != static_cast<int32_t>((word(block, 0) >> 7) & 1)) std::abort();
  // A whole number of 512-byte sectors; a 28-bit count can never exceed 2^32 - 1.
  if ((static_cast<uint64_t>(record.size) & 511) != 0) std::abort();
  if (!(word(block, 83) & 0x400) && static_cast<uint64_t>(record.size) >> 9 > 0xFFFFFFFFu) {
    std::abort();
  }

  std::free(output);
  return 0;
}
