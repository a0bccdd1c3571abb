// SPDX-License-Identifier: Apache-2.0
// Direct Windows calls; no Kestrun code involved.
#include "platform_facts.h"

#include <windows.h>
#include <winioctl.h>
#include <iphlpapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace loader {

AdapterFacts readAdapterFacts() {
  AdapterFacts facts{0, {}};
  // Ask for the size first and grow until the list fits, unlike the library
  // with its fixed 16 records, so both see the full list.
  ULONG size = 0;
  std::vector<unsigned char> buffer;
  // The first call, with no buffer, only writes the size needed into size.
  ULONG status = GetAdaptersInfo(nullptr, &size);
  for (int attempt = 0; status == ERROR_BUFFER_OVERFLOW && attempt < 4; ++attempt) {
    // One extra record's worth of slack covers a list that grew between the size query and the
    // fill. After four overflows in a row, the overflow status is what is returned.
    buffer.assign(size + sizeof(IP_ADAPTER_INFO), 0);
    size = static_cast<ULONG>(buffer.size());
    status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  facts.status = status;
  if (status != NO_ERROR) return facts;
  // The records form a list linked through Next inside the one buffer, so the walk reads nothing
  // outside it.
  for (const IP_ADAPTER_INFO* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next) {
    char mac[18];
    // Six bytes are printed whatever the adapter's address length, and 17 characters plus the
    // terminator fill mac.
    std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", a->Address[0], a->Address[1],
                  a->Address[2], a->Address[3], a->Address[4], a->Address[5]);
    facts.adapters.push_back(AdapterFact{a->AdapterName, mac, a->Description, a->Type});
  }
  return facts;
}

FolderFact readCommonAppdataFact() {
  WCHAR path[MAX_PATH] = {};
  FolderFact fact{SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), {}};
  // Only S_OK copies the path; any other result, S_FALSE included, leaves it empty. WCHAR and
  // char16_t are both 16-bit UTF-16 units on Windows, so the characters are taken as they are.
  if (fact.result == S_OK) fact.path.assign(reinterpret_cast<const char16_t*>(path), wcslen(path));
  return fact;
}

VolumeFact readVolumeFact(const std::string& name) {
  VolumeFact fact{false, 0, 0, {}};
  char filesystem[MAX_PATH + 1] = {};
  DWORD serial = 0;
  // GetVolumeInformationA wants a root directory with its trailing backslash, so "C:" is asked as
  // "C:\".
  const std::string root = name + "\\";
  fact.ok = GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, filesystem,
                                  sizeof filesystem) != 0;
  // GetLastError is read straight after the call, before anything else can overwrite it. On
  // failure, serial and filesystem keep their zero and empty starting values.
  fact.error = fact.ok ? 0 : GetLastError();
  fact.serial = serial;
  fact.filesystem = filesystem;
  return fact;
}

DriveFact readDriveFact(const std::string& name) {
  DriveFact fact{};
  // A name of the form \\.\C: names the volume device rather than its root directory.
  const std::string path = "\\\\.\\" + name;
  // Desired access 0 asks for no read or write rights, only a handle to send queries on.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // After a failed open, the rest of fact stays zero-initialised, opened included.
    fact.openError = GetLastError();
    return fact;
  }
  fact.opened = true;

  std::vector<unsigned char> reply(10000, 0);
  STORAGE_PROPERTY_QUERY query;
  std::memset(&query, 0, sizeof query);
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  DWORD got = 0;
  fact.descriptorOk = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply.data(),
                                      static_cast<DWORD>(reply.size()), &got, nullptr) != 0;
  if (fact.descriptorOk) {
    const STORAGE_DEVICE_DESCRIPTOR* d = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(reply.data());
    fact.removableMedia = d->RemovableMedia != 0;
    // Offsets are kept raw, counted from the start of the descriptor; an offset of 0 means the
    // device gave no such string.
    fact.vendorOffset = static_cast<long>(d->VendorIdOffset);
    fact.productOffset = static_cast<long>(d->ProductIdOffset);
    fact.revisionOffset = static_cast<long>(d->ProductRevisionOffset);
    fact.serialOffset = static_cast<long>(d->SerialNumberOffset);
  } else {
    fact.descriptorError = GetLastError();
  }

  // Zeroing the reply again keeps the geometry answer from being read over the descriptor's
  // leftover bytes.
  std::fill(reply.begin(), reply.end(), 0);
  fact.geometryOk = DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, reply.data(),
                                    static_cast<DWORD>(reply.size()), &got, nullptr) != 0;
  if (fact.geometryOk) {
    const DISK_GEOMETRY_EX* g = reinterpret_cast<const DISK_GEOMETRY_EX*>(reply.data());
    fact.mediaType = static_cast<unsigned long>(g->Geometry.MediaType);
    // diskSize is in bytes.
    fact.diskSize = g->DiskSize.QuadPart;
  } else {
    fact.geometryError = GetLastError();
  }
  // Every path after a successful open reaches this line, so the handle is closed before
  // returning.
  CloseHandle(h);
  return fact;
}

std::string unmappedDriveName() {
  const DWORD mapped = GetLogicalDrives();
  // Prefer letters far from the usual ones so a stray mapping is unlikely.
  const char order[] = "QRSTUVWXYJKLMNOPBHIGFED";
  for (const char* c = order; *c; ++c) {
    // Bit 0 of the mask is A:, so a letter is free when 1 shifted by its distance from 'A' is
    // clear. A, C and Z are not in order and are never offered.
    if (!(mapped & (1u << (*c - 'A')))) return std::string(1, *c) + ":";
  }
  return std::string();
}

std::string otherVolumeName(const std::string& drive) {
  const VolumeFact mine = readVolumeFact(drive);
  const DWORD mapped = GetLogicalDrives();
  // Letters are tried from Z: downwards, so the highest qualifying letter wins.
  for (char c = 'Z'; c >= 'A'; --c) {
    const std::string name = std::string(1, c) + ":";
    if (!(mapped & (1u << (c - 'A'))) || name == drive) continue;
    const VolumeFact other = readVolumeFact(name);
    // A volume counts only if it answers and its serial differs from drive's, so a second letter
    // for the same volume is passed over. When drive itself cannot be read, any answering volume
    // is taken.
    if (other.ok && (!mine.ok || other.serial != mine.serial)) return name;
  }
  return std::string();
}

}  // namespace loader
