// SPDX-License-Identifier: Apache-2.0
// What libstdc++'s headers leave to its library, for ARM64 programs that
// use std::string and the containers: the heap through msvcrt, the throws
// that -fno-exceptions turns into a report and a fixed exit, and the
// std::string members the headers only declare.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <new>
#include <string>

namespace {

// What a C++ runtime would have thrown; nothing here can catch it.
[[noreturn]] void fail(const char* what, const char* detail) {
  fprintf(stderr, "fatal: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  fflush(stdout);
  ExitProcess(3);
}

void* allocate(size_t size) {
  void* p = malloc(size ? size : 1);
  if (!p) fail("out of memory", nullptr);
  return p;
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace std {

void __throw_logic_error(const char* what) { fail("logic error", what); }
void __throw_length_error(const char* what) { fail("length error", what); }
void __throw_out_of_range(const char* what) { fail("out of range", what); }
void __throw_out_of_range_fmt(const char* format, ...) { fail("out of range", format); }
void __throw_bad_alloc() { fail("out of memory", nullptr); }
void __throw_bad_array_new_length() { fail("bad array length", nullptr); }
void __throw_bad_function_call() { fail("empty std::function called", nullptr); }

template class basic_string<char>;

}  // namespace std

// C99 vsnprintf over msvcrt, whose _vsnprintf neither terminates a cut
// string nor says how long the whole would have been.
extern "C" int __cdecl __ms_vsnprintf(char* out, size_t size, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int length = _vsnprintf(out, size, format, args);
  if (length < 0 || static_cast<size_t>(length) >= size) {
    if (size > 0) out[size - 1] = '\0';
    length = _vscprintf(format, again);
  }
  va_end(again);
  return length;
}
