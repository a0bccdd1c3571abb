// SPDX-License-Identifier: Apache-2.0
// Test-only: built with the library's flags and stack guard, it prints the
// guard and fills a 16-byte stack buffer with as many bytes as the command
// line says. More than 16 must stop the process before "returned".
//
//   stack_overflow_probe LENGTH [DLL]
//
// Fail-fast ends the process without running any handler. Where it arrives
// as an ordinary exception instead (emulators that do not know the
// instruction), the process's last-chance filter prints where it struck,
// relative to the fail routine, so the test can tell how the process ended.
//
// With a DLL it first loads it and prints that DLL's own guard as its entry
// point left it ("dll guard ..."): the guard's slot is the one place in the
// file's writable sections that holds the value before seeding.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

extern "C" uintptr_t __stack_chk_guard;
extern "C" void __stack_chk_fail(void);

namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
const uintptr_t UnseededGuard = 0x2B992DDFA232ull;
#else
const uintptr_t UnseededGuard = 0xBB40E64Eu;
#endif

// The length comes from the command line, so the compiler cannot see the
// overrun and drop or reject it.
__attribute__((noinline)) void fill(size_t length) {
  char buffer[16];
  memset(buffer, 'x', length);
  __asm__ volatile("" : : "r"(buffer) : "memory");
}

unsigned char fileBytes[1 << 20];

void printDllGuard(const char* path) {
  FILE* file = fopen(path, "rb");
  const size_t size = file ? fread(fileBytes, 1, sizeof fileBytes, file) : 0;
  if (file) fclose(file);
  const unsigned char* image = reinterpret_cast<const unsigned char*>(LoadLibraryA(path));
  // Every header read is bounded by the bytes actually read.
  const LONG headers = size >= sizeof(IMAGE_DOS_HEADER)
                           ? reinterpret_cast<const IMAGE_DOS_HEADER*>(fileBytes)->e_lfanew : -1;
  if (!image || headers < 0 || headers + sizeof(IMAGE_NT_HEADERS) > size) {
    printf("dll guard not found (%s cannot be loaded or read)\n", path);
    return;
  }
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(fileBytes + headers);
  const uintptr_t* slot = nullptr;
  int slots = 0;
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections &&
                       reinterpret_cast<const unsigned char*>(IMAGE_FIRST_SECTION(nt) + i + 1) <= fileBytes + size;
       ++i) {
    const IMAGE_SECTION_HEADER& section = IMAGE_FIRST_SECTION(nt)[i];
    for (DWORD at = 0; section.Characteristics & IMAGE_SCN_MEM_WRITE && at < section.SizeOfRawData &&
                       section.PointerToRawData + at + sizeof(uintptr_t) <= size;
         at += sizeof(uintptr_t)) {
      if (memcmp(fileBytes + section.PointerToRawData + at, &UnseededGuard, sizeof(uintptr_t))) continue;
      slot = reinterpret_cast<const uintptr_t*>(image + section.VirtualAddress + at);
      ++slots;
    }
  }
  if (slots == 1) printf("dll guard %llx\n", static_cast<unsigned long long>(*slot));
  else printf("dll guard not found (%d slots hold the unseeded value)\n", slots);
}

LONG WINAPI reportException(EXCEPTION_POINTERS* exception) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(exception->ExceptionRecord->ExceptionAddress);
  const uintptr_t routine = reinterpret_cast<uintptr_t>(&__stack_chk_fail);
  printf("exception %08lx at fail routine %+lld\n",
         static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
         static_cast<long long>(at - routine));
  fflush(stdout);
  return EXCEPTION_EXECUTE_HANDLER;
}

int run(int argc, char** argv) {
  SetUnhandledExceptionFilter(reportException);
  if (argc > 2) printDllGuard(argv[2]);
  printf("guard %llx\n", static_cast<unsigned long long>(__stack_chk_guard));
  fflush(stdout);
  fill(argc > 1 ? strtoul(argv[1], nullptr, 10) : 64);
  puts("returned");
  return 0;
}

}  // namespace

#ifndef KESTRUN_NO_CRT_STARTUP
int main(int argc, char** argv) { return run(argc, argv); }
#else
// Built without the C runtime's start-up code (ARM64), nothing runs before
// this entry point: seed the guard first, as the DLL's entry point does, then run the probe and leave through ExitProcess
// so msvcrt flushes its streams.
extern "C" void kestrunSeedStackGuard(void);
extern "C" int __cdecl __getmainargs(int*, char***, char***, int, int*);
extern "C" __attribute__((no_stack_protector)) void mainCRTStartup() {
  kestrunSeedStackGuard();
  int argc = 0, startInfo = 0;
  char** argv = nullptr;
  char** envp = nullptr;
  __getmainargs(&argc, &argv, &envp, 0, &startInfo);
  ExitProcess(static_cast<UINT>(run(argc, argv)));
}
#endif
