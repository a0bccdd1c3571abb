// SPDX-License-Identifier: Apache-2.0
// Cleaning of the text that drivers hand over: whitespace trimming and the
// hex-or-raw string extraction used on storage descriptors.
#include <cstring>

#include "hddinfo_private.h"

namespace hddinfo_private {

namespace {

// Index of the terminator; text is known to be terminated.
size_t textLength(const char* text) { return std::strlen(text); }

inline unsigned char byteAt(const char* text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

}  // namespace

void trim(char* text) {
  if (!text) return;
  size_t lead = 0;
  while (text[lead] && isSpaceChar(byteAt(text, lead))) ++lead;
  size_t rest = textLength(text + lead);
  std::memmove(text, text + lead, rest + 1);
  if (rest == 0) return;
  // The first character is not whitespace now, so the walk stops at it.
  size_t last = rest - 1;
  while (last > 0 && isSpaceChar(byteAt(text, last))) --last;
  text[last + 1] = 0;
}

void trimHDDInfo(HddInfoRecord* info) {
  trim(info->serial);
  trim(info->model);
  trim(info->vendor);
  trim(info->revision);
}

char* flipAndCodeBytes(const char* data, size_t dataSize, int pos, int flip, char* buf) {
  enum { MAX_CHARS = HDDINFO_TEXT_SIZE - 1 };
  buf[0] = 0;
  // 0 is how the descriptor says "absent"; a position outside what the
  // driver returned is treated the same rather than read.
  if (pos <= 0 || static_cast<size_t>(pos) >= dataSize) return buf;
  const char* text = data + pos;
  const size_t avail = dataSize - static_cast<size_t>(pos);

  // Some drivers hand strings over hex-encoded, two digits per character;
  // try that first and fall back to the raw text when it is not hex.
  size_t k = 0;
  size_t i = 0;
  bool secondNibble = false;
  bool hex = true;
  while (k < MAX_CHARS && i < avail && text[i] != 0) {
    unsigned char c = byteAt(text, i);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (isSpaceChar(c)) c = '0';
    unsigned char b = static_cast<unsigned char>(static_cast<unsigned char>(buf[k]) << 4);
    buf[k] = static_cast<char>(b);
    if (c >= '0' && c <= '9') {
      b |= static_cast<unsigned char>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      b |= static_cast<unsigned char>(c - 'a' + 10);
    } else {
      hex = false;
      break;
    }
    buf[k] = static_cast<char>(b);
    ++i;
    if (!secondNibble) {
      secondNibble = true;
      continue;
    }
    secondNibble = false;
    if (b != 0 && !isPrintableChar(b)) {
      hex = false;
      break;
    }
    ++k;
    buf[k] = 0;
  }

  if (!hex) {
    // Raw printable text, unchanged. Cut at the field's capacity; a
    // character that is not printable makes the whole string empty, also
    // when it lies beyond the cut, so the rest is scanned without copying.
    size_t j = 0;
    while (j < avail && isPrintableChar(byteAt(text, j))) {
      if (j < MAX_CHARS) buf[j] = text[j];
      ++j;
    }
    const bool clean = j == avail || text[j] == 0;
    k = !clean ? 0 : j < MAX_CHARS ? j : size_t{MAX_CHARS};
  }
  buf[k] = 0;

  // Drivers that report ATA serials as stored swap every byte pair. An odd
  // count swaps the last character with the terminator, dropping it.
  if (flip) {
    for (size_t s = 0; s < k; s += 2) {
      char t = buf[s];
      buf[s] = buf[s + 1];
      buf[s + 1] = t;
    }
  }

  // Trim, leaving the bytes behind the new terminator as they were.
  size_t first = 0;
  size_t last = 0;
  bool found = false;
  for (size_t p = 0; buf[p] != 0; ++p) {
    if (!isSpaceChar(byteAt(buf, p))) {
      if (!found) first = p;
      last = p;
      found = true;
    }
  }
  if (!found) return buf;
  size_t n = last - first + 1;
  std::memmove(buf, buf + first, n);
  buf[n] = 0;
  return buf;
}

}  // namespace hddinfo_private
