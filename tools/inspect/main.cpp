// SPDX-License-Identifier: Apache-2.0
// kestrun-inspect: tells a support engineer what the Kestrun DLL on this
// machine hands to Java, and with --all-queries what every way of asking
// the drive yields, so a stored disk serial that no longer matches can be
// traced to the method, the drive or the library version that differs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "file_version.h"
#include "java_view.h"
#include "kestrun_library.h"
#include "module_queries.h"
#include "options.h"

namespace {

const char* const ToolVersion = KESTRUN_INSPECT_VERSION;
// A snapshot's DLL carries its version's number alone ("1.3.0" for 1.3.0-SNAPSHOT).
const char* const DllVersionOfTool = KESTRUN_INSPECT_DLL_VERSION;

// The DLL shipped beside the tool, for this tool's architecture.
std::string dllBesideTool() {
  char self[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self, length);
  const size_t slash = dir.find_last_of("\\/");
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  return dir + harness::ownDllName();
}

// Unix-style paths typed under Wine ("/work/...") work once the
// separators are Windows ones.
std::string windowsPath(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

void printHeader(const std::string& dll, const std::string& dllVersion, bool allQueries) {
  // An x64 tool also runs, emulated, on Windows on ARM64: say which one this is.
#if defined(__aarch64__)
  std::printf("kestrun-inspect %s (ARM64)\n", ToolVersion);
#else
  std::printf("kestrun-inspect %s (%d-bit)\n", ToolVersion, harness::is64Bit() ? 64 : 32);
#endif
  std::printf("DLL                  %s\n", dll.c_str());
  std::printf("DLL FileVersion      %s\n", dllVersion.empty() ? "(no version resource)" : dllVersion.c_str());
  if (allQueries) {
    std::printf("Module queries       built into this tool from Kestrun %s\n", ToolVersion);
    if (dllVersion == DllVersionOfTool) {
      std::printf("                     the DLL's own version: query [1] answers as the DLL's\n"
                  "                     drive method does, unless the drive itself changed\n");
    } else {
      std::printf("                     NOT the DLL's version: the DLL's answers and the module's\n"
                  "                     may differ because the DLL is a different version\n");
    }
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Plain line feeds, so the output reads the same when captured on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  inspect::Options options;
  std::string error;
  switch (inspect::parseOptions(argc, argv, &options, &error)) {
    case inspect::Parsed::Help:
      std::fputs(inspect::helpText().c_str(), stdout);
      return 0;
    case inspect::Parsed::Version:
      std::printf("kestrun-inspect %s\n", ToolVersion);
      return 0;
    case inspect::Parsed::UsageError:
      std::fprintf(stderr, "kestrun-inspect: usage error: %s\n%sTry 'kestrun-inspect --help'.\n", error.c_str(),
                   inspect::usageText().c_str());
      return 2;
    case inspect::Parsed::Run:
      break;
  }
  const std::string dll = options.dll.empty() ? dllBesideTool() : windowsPath(options.dll);
  harness::KestrunLibrary library;
  if (!library.load(dll, &error)) {
    std::fprintf(stderr, "kestrun-inspect: %s\n", error.c_str());
    return 1;
  }
  printHeader(dll, inspect::readFileVersion(dll), options.allQueries);
  inspect::printJavaView(library, options.drive, options.volume);
  if (options.allQueries) inspect::printModuleQueries(options.drive, options.physical);
  std::fflush(stdout);
  return 0;
}
