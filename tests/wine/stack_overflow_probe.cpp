// Test-only: built with the library's flags and stack guard, it prints the
// guard and fills a 16-byte stack buffer with as many bytes as the command
// line says. More than 16 must stop the process before "returned".
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" uintptr_t __stack_chk_guard;

namespace {
// The length comes from the command line, so the compiler cannot see the
// overrun and drop or reject it.
__attribute__((noinline)) void fill(size_t length) {
  char buffer[16];
  memset(buffer, 'x', length);
  __asm__ volatile("" : : "r"(buffer) : "memory");
}
}  // namespace

int main(int argc, char** argv) {
  printf("guard %llx\n", static_cast<unsigned long long>(__stack_chk_guard));
  fflush(stdout);
  fill(argc > 1 ? strtoul(argv[1], nullptr, 10) : 64);
  puts("returned");
  return 0;
}
