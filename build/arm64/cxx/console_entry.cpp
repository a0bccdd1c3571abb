// SPDX-License-Identifier: Apache-2.0
// The entry point of ARM64 console programs that have a main(): no C
// runtime starts them, so the arguments come from msvcrt directly, and
// standard output is flushed before the process ends.
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv);
extern "C" int __cdecl __getmainargs(int*, char***, char***, int, int*);

extern "C" void mainCRTStartup() {
  int argc = 0, startInfo = 0;
  char** argv = nullptr;
  char** envp = nullptr;
  __getmainargs(&argc, &argv, &envp, 0, &startInfo);
  const int code = main(argc, argv);
  fflush(stdout);
  ExitProcess(static_cast<UINT>(code));
}
