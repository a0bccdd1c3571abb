// SPDX-License-Identifier: Apache-2.0
// The ARM64 DLL's entry point. No C runtime starts this image, so nothing
// runs constructors: the stack protector's guard is seeded here, as the
// image is attached to a process and before DllMain or any protected frame
// of ours runs. Unprotected itself, since it changes the guard.
#include <windows.h>

extern "C" {

void kestrunSeedStackGuard(void);
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

__attribute__((no_stack_protector)) BOOL WINAPI kestrunDllEntry(HINSTANCE instance, DWORD reason,
                                                                LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) kestrunSeedStackGuard();
  return DllMain(instance, reason, reserved);
}

}  // extern "C"
