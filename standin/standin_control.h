// SPDX-License-Identifier: Apache-2.0
// Scripting interface of the host stand-in: tests declare devices, volumes,
// adapters and the folder lookup, then read back what the code under test
// asked for. Test-only; never part of a Windows build.
#ifndef KESTRUN_STANDIN_STANDIN_CONTROL_H
#define KESTRUN_STANDIN_STANDIN_CONTROL_H

#include <cstdint>
#include <string>
#include <vector>

#include "windows_standin.h"

namespace standin {

// Everything a test can say about one device-control request.
struct Reply {
  DWORD error = 0;                  // non-zero: the request fails with this code
  std::vector<uint8_t> bytes;       // copied to the output buffer, cut at its size
  bool countGiven = false;          // report `count` instead of the bytes copied
  DWORD count = 0;
};

struct Request {
  std::string path;
  DWORD code = 0;
  std::vector<uint8_t> input;
  DWORD inSize = 0;
  DWORD outSize = 0;
  bool returnedGiven = false;       // the caller passed a bytes-returned pointer
};

struct Open {
  std::string path;
  DWORD access = 0;
  DWORD share = 0;
  DWORD disposition = 0;
  DWORD flags = 0;
  bool security = false;
  bool templateGiven = false;
};

struct Adapter {
  std::string name;
  std::string description;
  std::vector<uint8_t> address;     // any length; only the first 8 bytes fit
  UINT type = 6;
};

// Forgets every script and recording; open handles are counted afresh.
void reset();

// A device that opens; openError non-zero makes CreateFileA fail with it.
void addDevice(const std::string& path, DWORD openError = 0);
// Scripts the reply to `code` on `path`. Unscripted requests fail with
// ERROR_INVALID_FUNCTION, as a driver that does not know them would.
void setReply(const std::string& path, DWORD code, const Reply& reply);

void setVolume(const std::string& root, DWORD serial, const std::string& fsName,
               DWORD error = 0);

// Adapters in list order; error non-zero makes GetAdaptersInfo return it.
void setAdapters(const std::vector<Adapter>& adapters, ULONG error = 0);
void setCommonAppdata(HRESULT result, const std::u16string& path);

int openHandles();
std::vector<Open> opens();
std::vector<Request> requests();
std::vector<std::string> volumeQueries();

}  // namespace standin

#endif
