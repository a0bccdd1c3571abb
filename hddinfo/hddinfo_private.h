// SPDX-License-Identifier: Apache-2.0
// Routines private to the drive module. They are declared here, outside the
// public header, so that the module's own files and its tests can reach them.
#ifndef KESTRUN_HDDINFO_HDDINFO_PRIVATE_H
#define KESTRUN_HDDINFO_HDDINFO_PRIVATE_H

#include <cstddef>

#include "hddinfo.h"

namespace hddinfo_private {

enum {
  PATH_SIZE = 1000,       // every device or root path buffer
  REPLY_SIZE = 10000,     // the zero-rights query's reply buffer
  IDENTIFY_OFFSET = 16,   // the IDENTIFY block inside the SMART command output
  IDENTIFY_SIZE = 512,
};

// "C" locale classes by unsigned byte value; bytes 0x80..0xFF are in none.
inline bool isSpaceChar(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isPrintableChar(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
inline bool isAlnumChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Removes leading and trailing whitespace in place; null is ignored.
void trim(char* text);
// trim on serial, model, vendor and revision.
void trimHDDInfo(HddInfoRecord* info);
// Extracts the string `pos` bytes into data[0..dataSize) into buf (1000
// bytes), decoding hex pairs when the text is hex, swapping adjacent bytes
// when flip is set, then trimming. Bytes at or beyond dataSize are never
// read: a position there is absent, a string running there is cut.
char* flipAndCodeBytes(const char* data, size_t dataSize, int pos, int flip, char* buf);

// Formats into a 1000-byte buffer: at most 999 characters, always terminated.
void formatBounded(char (&buf)[PATH_SIZE], const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void formatLogicalDrivePath(char (&buf)[PATH_SIZE], const char* name);
void formatPhysicalDrivePath(char (&buf)[PATH_SIZE], int drive);

// The queries behind the public functions, on an already formed device path.
int readWithZeroRights(const char* path, int withGeometry, HddInfoRecord* info);
int _readWithSMART(const char* path, HddInfoRecord* info);
// Copies the IDENTIFY block at offset 16 of a SMART command output
// (at least 16 + 512 bytes) into the record.
void decodeResult(const unsigned char* output, HddInfoRecord* info);

// Standard-error diagnostics, shared by the drive queries.
void reportOpenFailure(const char* path, unsigned long error);
void reportRequestFailure(const char* request, unsigned long error);

}  // namespace hddinfo_private

#endif
