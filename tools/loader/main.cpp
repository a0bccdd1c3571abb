// SPDX-License-Identifier: Apache-2.0
// kestrun-loader: plays the JVM's part for a Kestrun DLL on Windows or
// under Wine.
//
//   kestrun-loader [--selftest] [--drive C:] [path\to\Kestrun-<arch>.dll]
//   kestrun-loader --stress [ROUNDS] | --soak [CALLS] | --throughput [CALLS] ...
//
// Without a path it loads the DLL built for its own architecture, from its
// own directory, the build tree beside it, or a dist\ directory above it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestrun_library.h"
#include "report.h"
#include "selftest.h"
#include "soak.h"
#include "stress.h"
#include "throughput.h"

namespace {

bool exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string parent(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The loader sits in <cross build>\tools\loader; the DLL in <cross build>\build
// and in <source>\dist.
std::string defaultDll() {
  char self[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string name = harness::ownDllName();
  std::string dir = parent(self);
  const std::string candidates[] = {dir + "\\" + name, parent(parent(dir)) + "\\build\\" + name};
  for (const std::string& c : candidates) {
    if (exists(c)) return c;
  }
  for (; !dir.empty(); dir = parent(dir)) {
    if (exists(dir + "\\dist\\" + name)) return dir + "\\dist\\" + name;
  }
  return name;  // let LoadLibraryA search and report
}

// Paths given in Unix form under Wine ("/work/...") resolve against the
// current drive once the separators are Windows ones.
std::string windowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

int usage() {
  std::fprintf(stderr,
               "usage: kestrun-loader [--selftest | --stress [ROUNDS] | --soak [CALLS] | --throughput [CALLS]]\n"
               "                      [--drive C:] [Kestrun DLL]\n");
  return 2;
}

// A count after a mode's flag, when one is given.
bool takeCount(int argc, char** argv, int* i, long* count) {
  if (*i + 1 >= argc || !std::isdigit(static_cast<unsigned char>(argv[*i + 1][0]))) return true;
  char* end = nullptr;
  *count = std::strtol(argv[++*i], &end, 10);
  return *end == 0 && *count > 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool selftest = false;
  enum class Repeat { None, Stress, Soak, Throughput } repeat = Repeat::None;
  long count = 0;  // 0: the mode's own default
  std::string drive = "C:";
  std::string dll;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--selftest") == 0) {
      selftest = true;
    } else if (std::strcmp(argv[i], "--stress") == 0 || std::strcmp(argv[i], "--soak") == 0 ||
               std::strcmp(argv[i], "--throughput") == 0) {
      if (repeat != Repeat::None) return usage();
      repeat = std::strcmp(argv[i], "--stress") == 0 ? Repeat::Stress
               : std::strcmp(argv[i], "--soak") == 0 ? Repeat::Soak
                                                     : Repeat::Throughput;
      if (!takeCount(argc, argv, &i, &count)) return usage();
    } else if (std::strcmp(argv[i], "--drive") == 0 && i + 1 < argc) {
      drive = argv[++i];
    } else if (argv[i][0] == '-' || !dll.empty()) {
      return usage();
    } else {
      dll = windowsPath(argv[i]);
    }
  }
  if (dll.empty()) dll = defaultDll();
  // Plain line feeds, so the output reads the same when captured on Linux.
  _setmode(_fileno(stdout), _O_BINARY);

  harness::KestrunLibrary library;
  std::string error;
  if (!library.load(dll, &error)) {
    std::fprintf(stderr, "kestrun-loader: %s\n", error.c_str());
    if (selftest || repeat == Repeat::Stress || repeat == Repeat::Soak) std::printf("0 passed, 1 failed\n");
    return 1;
  }
  switch (repeat) {
    case Repeat::Stress:  // 16 threads x 625 rounds: 10,000 calls of each method
      return loader::runStress(library, drive, count ? count : 625);
    case Repeat::Soak:
      return loader::runSoak(library, drive, count ? count : 5000);
    case Repeat::Throughput:
      return loader::runThroughput(library, drive, count ? count : 2000);
    case Repeat::None:
      break;
  }
  return selftest ? loader::runSelftest(library, drive) : loader::printReport(library, drive);
}
