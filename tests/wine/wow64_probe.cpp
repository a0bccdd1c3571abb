// SPDX-License-Identifier: Apache-2.0
// Test-only: says whether Windows runs this process under WoW64, as it runs
// a 32-bit JVM on 64-bit Windows: "wow64 1" for the 32-bit build, "wow64 0"
// for the 64-bit one.
#include <stdio.h>
#include <windows.h>

int main() {
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) return 1;
  printf("wow64 %d\n", wow64 ? 1 : 0);
  return 0;
}
