// Test-only: says how Windows sees this process, as a 32-bit JVM on 64-bit
// Windows would ("wow64 1, process 014c on 8664") or a 64-bit one ("wow64 0,
// process 0000 on 8664"). IsWow64Process2 is looked up, not linked, so the
// program starts on a system without it and says so.
#include <stdio.h>
#include <windows.h>

int main() {
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) {
    printf("IsWow64Process failed: %lu\n", GetLastError());
    return 1;
  }
  typedef BOOL(WINAPI * Machines)(HANDLE, USHORT *, USHORT *);
  Machines machines = reinterpret_cast<Machines>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
  USHORT process = 0, native = 0;
  if (!machines || !machines(GetCurrentProcess(), &process, &native)) {
    printf("wow64 %d, no IsWow64Process2\n", wow64 ? 1 : 0);
    return 1;
  }
  printf("wow64 %d, process %04x on %04x\n", wow64 ? 1 : 0, process, native);
  return 0;
}
