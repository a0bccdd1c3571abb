// SPDX-License-Identifier: Apache-2.0
// FileVersion through version.dll: the string table is looked up under the
// file's first declared translation, then under US English / Unicode,
// which is what our own resource declares.
#include "file_version.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace inspect {

namespace {

std::string queryString(std::vector<char>& block, const char* subBlock) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), subBlock, &value, &length) || !value || length == 0) return std::string();
  // length counts characters and includes the terminator when there is one.
  const char* text = static_cast<const char*>(value);
  std::string out(text, length);
  const size_t nul = out.find('\0');
  return nul == std::string::npos ? out : out.substr(0, nul);
}

}  // namespace

std::string readFileVersion(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return std::string();
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return std::string();

  char subBlock[64];
  struct Translation {
    WORD language;
    WORD codePage;
  };
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) && value &&
      length >= sizeof(Translation)) {
    const Translation* t = static_cast<const Translation*>(value);
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\FileVersion", t->language, t->codePage);
    const std::string version = queryString(block, subBlock);
    if (!version.empty()) return version;
  }
  return queryString(block, "\\StringFileInfo\\040904b0\\FileVersion");
}

}  // namespace inspect
