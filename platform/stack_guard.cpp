// SPDX-License-Identifier: Apache-2.0
// The stack protector's guard value and failure routine for the Windows
// builds. The compiler's -fstack-protector-strong checks read
// __stack_chk_guard and call __stack_chk_fail; mingw's own libssp would
// supply both but seeds from the crypto provider in ADVAPI32, which the DLLs
// must not import. So the guard is seeded here, once, while the library is
// being attached, from sources KERNEL32 gives without any rights, the way
// MSVC seeds its /GS cookie: the time, the process and thread ids, the
// performance counter and two addresses that ASLR moves.
//
// Kept free of architecture-specific intrinsics (fail-fast has a plain
// TerminateProcess fallback) so every Windows target compiles it.
//
// Where a C runtime starts the image (the x86 builds), the seeding routine
// runs as a constructor. The ARM64 image is started by no runtime, so nothing
// would run constructors there: it is built with KESTRUN_NO_CRT_STARTUP and
// its entry point calls kestrunSeedStackGuard itself.
#include <stdint.h>

#include "windows_api.h"

namespace {

// Used only until the start-up routine below replaces it; nothing of ours
// returns through a protected frame before then.
#if UINTPTR_MAX > 0xFFFFFFFFu
const uintptr_t UnseededGuard = 0x2B992DDFA232ull;
#else
const uintptr_t UnseededGuard = 0xBB40E64Eu;
#endif

const unsigned FastFailStackCookieCheck = 2;             // FAST_FAIL_STACK_COOKIE_CHECK_FAILURE
const unsigned FastFailAvailable = 23;                   // PF_FASTFAIL_AVAILABLE
const unsigned StackBufferOverrun = 0xC0000409u;         // STATUS_STACK_BUFFER_OVERRUN

uint64_t fold(uint64_t value) { return value ^ (value << 32) ^ (value >> 32); }

// Ends the process without running anything else of it: no handler, no
// unwinding, no at-exit code. Before Windows 8 the instruction raises an
// ordinary fault that a handler could catch, so callers ask first.
inline void failFast(unsigned code) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("int $0x29" : : "c"(code) : "memory");
#elif defined(__aarch64__)
  register uint64_t x0 __asm__("x0") = code;
  __asm__ volatile("brk #0xF003" : : "r"(x0) : "memory");
#else
  (void)code;
#endif
}

}  // namespace

extern "C" {

uintptr_t __stack_chk_guard = UnseededGuard;

// A protected frame's copy of the guard no longer matches: its stack has been
// overwritten, return addresses included, so nothing more may run.
__attribute__((noreturn, no_stack_protector)) void __stack_chk_fail(void) {
  if (IsProcessorFeaturePresent(FastFailAvailable)) failFast(FastFailStackCookieCheck);
  for (;;) TerminateProcess(GetCurrentProcess(), StackBufferOverrun);
}

#ifdef KESTRUN_NO_CRT_STARTUP
#define KESTRUN_AT_IMAGE_START
#else
#define KESTRUN_AT_IMAGE_START __attribute__((constructor))
#endif

// Runs once as the image is attached, before DllMain and before any of our
// protected code. Itself unprotected: it changes the value a protected
// frame would compare against.
KESTRUN_AT_IMAGE_START __attribute__((no_stack_protector)) void kestrunSeedStackGuard(void) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);

  uint64_t mixed = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  mixed ^= static_cast<uint64_t>(GetCurrentProcessId()) << 16;
  mixed ^= GetCurrentThreadId();
  mixed ^= fold(static_cast<uint64_t>(counter.QuadPart));
  mixed ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&counter)) << 8;
  mixed ^= reinterpret_cast<uintptr_t>(&__stack_chk_guard);

  uintptr_t guard = static_cast<uintptr_t>(mixed);
  if (sizeof(uintptr_t) < sizeof(uint64_t)) guard ^= static_cast<uintptr_t>(mixed >> 32);
  // Zero or the start-up value would make the guard guessable.
  if (guard == 0 || guard == UnseededGuard) guard = ~UnseededGuard;
  __stack_chk_guard = guard;
}

}  // extern "C"
