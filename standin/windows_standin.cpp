// SPDX-License-Identifier: Apache-2.0
// The host stand-in's answers. One mutex guards the script, so tests may
// call the code under test from many threads at once.
#include "standin_control.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// A scripted device: a non-zero openError makes CreateFileA fail with that code, and each control
// code answers from replies, with an unlisted code failing with ERROR_INVALID_FUNCTION.
struct Device {
  DWORD openError = 0;
  std::map<DWORD, standin::Reply> replies;
};

struct Volume {
  DWORD serial = 0;
  std::string fsName;
  DWORD error = 0;
};

// Every field is touched only while lock is held, by the script setters and the Windows calls
// alike.
struct State {
  std::mutex lock;
  std::map<std::string, Device> devices;
  std::map<std::string, Volume> volumes;
  std::vector<standin::Adapter> adapters;
  ULONG adaptersError = 0;
  HRESULT appdataResult = E_FAIL;
  std::u16string appdataPath;
  std::map<uintptr_t, std::string> handles;  // open handle -> device path
  // reset leaves nextHandle alone, so handle values keep rising and a handle kept from before a
  // reset matches nothing afterwards.
  uintptr_t nextHandle = 0x1000;
  std::vector<standin::Open> opens;
  std::vector<standin::Request> requests;
  std::vector<std::string> volumeQueries;
};

State& state() {
  static State s;
  return s;
}

// Per thread, as on Windows, so threads calling at once keep their own codes.
thread_local DWORD lastError = 0;

}  // namespace

namespace standin {

void reset() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.devices.clear();
  s.volumes.clear();
  s.adapters.clear();
  s.adaptersError = 0;
  s.appdataResult = E_FAIL;
  s.appdataPath.clear();
  s.handles.clear();
  s.opens.clear();
  s.requests.clear();
  s.volumeQueries.clear();
}

void addDevice(const std::string& path, DWORD openError) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.devices[path].openError = openError;
}

void setReply(const std::string& path, DWORD code, const Reply& reply) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Creates the device with openError 0 when the path is new, so a reply alone already makes the
  // path openable.
  s.devices[path].replies[code] = reply;
}

void setVolume(const std::string& root, DWORD serial, const std::string& fsName, DWORD error) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.volumes[root] = Volume{serial, fsName, error};
}

void setAdapters(const std::vector<Adapter>& adapters, ULONG error) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.adapters = adapters;
  s.adaptersError = error;
}

void setCommonAppdata(HRESULT result, const std::u16string& path) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.appdataResult = result;
  s.appdataPath = path;
}

// Counts handles opened and not yet closed; a non-zero value after the code under test returns
// means it left one open.
int openHandles() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.handles.size());
}

std::vector<Open> opens() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.opens;
}

std::vector<Request> requests() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.requests;
}

std::vector<std::string> volumeQueries() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.volumeQueries;
}

}  // namespace standin

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Recorded before the lookup, so failed opens appear in opens too; a null path is recorded as
  // the empty string.
  standin::Open open;
  open.path = path ? path : "";
  open.access = access;
  open.share = share;
  open.disposition = disposition;
  open.flags = flags;
  open.security = security != nullptr;
  open.templateGiven = templateFile != nullptr;
  s.opens.push_back(open);
  auto it = s.devices.find(open.path);
  if (it == s.devices.end()) {
    lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  if (it->second.openError != 0) {
    lastError = it->second.openError;
    return INVALID_HANDLE_VALUE;
  }
  // Handles step by 4 from nextHandle: the first two opens after start-up get 0x1000 and 0x1004.
  uintptr_t handle = s.nextHandle;
  s.nextHandle += 4;
  s.handles[handle] = open.path;
  lastError = 0;
  return reinterpret_cast<HANDLE>(handle);
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                     DWORD outSize, LPDWORD returned, LPOVERLAPPED) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto handle = s.handles.find(reinterpret_cast<uintptr_t>(device));
  if (handle == s.handles.end()) {
    lastError = 6;  // ERROR_INVALID_HANDLE
    return FALSE;
  }
  standin::Request request;
  request.path = handle->second;
  request.code = code;
  // Input bytes are kept only with both a pointer and a size, while inSize is recorded as passed,
  // so a null buffer still shows its size.
  if (in && inSize) {
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    request.input.assign(bytes, bytes + inSize);
  }
  request.inSize = inSize;
  request.outSize = outSize;
  request.returnedGiven = returned != nullptr;
  s.requests.push_back(request);

  // The request is already recorded, so refused codes appear in requests too. This device entry
  // exists because handles are made only for listed devices and reset clears both maps together.
  const Device& dev = s.devices[handle->second];
  auto reply = dev.replies.find(code);
  if (reply == dev.replies.end()) {
    lastError = ERROR_INVALID_FUNCTION;
    return FALSE;
  }
  if (reply->second.error != 0) {
    lastError = reply->second.error;
    return FALSE;
  }
  DWORD copied = 0;
  if (out) {
    // At most outSize bytes are copied: a 10-byte reply into a 4-byte buffer copies 4, and 4 is
    // reported unless the reply sets countGiven.
    copied = static_cast<DWORD>(std::min<size_t>(outSize, reply->second.bytes.size()));
    if (copied) std::memcpy(out, reply->second.bytes.data(), copied);
  }
  if (returned) *returned = reply->second.countGiven ? reply->second.count : copied;
  lastError = 0;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
    lastError = 6;  // ERROR_INVALID_HANDLE
    return FALSE;
  }
  return TRUE;
}

DWORD GetLastError(void) { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD flags, LPSTR fsName,
                           DWORD fsNameSize) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string key = root ? root : "";
  s.volumeQueries.push_back(key);
  auto it = s.volumes.find(key);
  if (it == s.volumes.end()) {
    lastError = 3;  // ERROR_PATH_NOT_FOUND
    return FALSE;
  }
  if (it->second.error) {
    lastError = it->second.error;
    return FALSE;
  }
  // Only the serial and file-system name come from the script; a volume-name buffer gets an empty
  // string, the component length is 255 and the flags are 0.
  if (volumeName && volumeNameSize) volumeName[0] = 0;
  if (serial) *serial = it->second.serial;
  if (maxComponentLength) *maxComponentLength = 255;
  if (flags) *flags = 0;
  if (fsName && fsNameSize) {
    // Like Windows, a name that does not fit fails the call.
    if (it->second.fsName.size() + 1 > fsNameSize) {
      lastError = 24;  // ERROR_BAD_LENGTH
      return FALSE;
    }
    // The terminator is copied too, so a four-letter name needs fsNameSize 5; at 4 the size test
    // above fails the call.
    std::memcpy(fsName, it->second.fsName.c_str(), it->second.fsName.size() + 1);
  }
  return TRUE;
}

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Checked in this order: a null size pointer, a scripted error, an empty list, then the buffer
  // size; only the last of these writes *size.
  if (!size) return ERROR_INVALID_PARAMETER;
  if (s.adaptersError) return s.adaptersError;
  if (s.adapters.empty()) return ERROR_NO_DATA;
  // One record per adapter, back to back: two adapters need twice sizeof(IP_ADAPTER_INFO), which a
  // null info or a smaller *size gets back.
  ULONG needed = static_cast<ULONG>(s.adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (!info || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Zeroing leaves unset fields at zero and gives the strncpy copies their terminators, since each
  // copies at most one byte less than its field.
  std::memset(info, 0, needed);
  for (size_t i = 0; i < s.adapters.size(); ++i) {
    IP_ADAPTER_INFO& rec = info[i];
    const standin::Adapter& a = s.adapters[i];
    // Next links each record to the following one in the same buffer and the last to null;
    // ComboIndex and Index are the 1-based position.
    rec.Next = i + 1 < s.adapters.size() ? &info[i + 1] : nullptr;
    rec.ComboIndex = static_cast<DWORD>(i + 1);
    std::strncpy(rec.AdapterName, a.name.c_str(), sizeof rec.AdapterName - 1);
    std::strncpy(rec.Description, a.description.c_str(), sizeof rec.Description - 1);
    rec.AddressLength = static_cast<UINT>(a.address.size());
    std::memcpy(rec.Address, a.address.data(), std::min<size_t>(a.address.size(), sizeof rec.Address));
    rec.Index = static_cast<DWORD>(i + 1);
    rec.Type = a.type;
  }
  return ERROR_SUCCESS;
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (folder != CSIDL_COMMON_APPDATA) return E_FAIL;
  // The path is written even when the scripted result is a failure. It is cut to MAX_PATH - 1
  // units and terminated, so a 300-unit path comes back as 259.
  if (path) {
    size_t n = std::min<size_t>(s.appdataPath.size(), MAX_PATH - 1);
    std::memcpy(path, s.appdataPath.data(), n * sizeof(WCHAR));
    path[n] = 0;
  }
  return s.appdataResult;
}

// Counts 16-bit units up to the first zero; text must be non-null and terminated.
size_t wcslen(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}
