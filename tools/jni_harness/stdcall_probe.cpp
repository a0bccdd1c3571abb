// SPDX-License-Identifier: Apache-2.0
// The measuring call stub; see stdcall_probe.h.
#include "stdcall_probe.h"

#if defined(__i386__)

extern "C" long __cdecl kestrunProbeCall(const void* fn, const unsigned long* args, unsigned count,
                                         unsigned long* eax);

// EDI keeps the stack pointer from before the pushes; it is callee-saved in
// every 32-bit Windows convention, so it survives the call even when the
// callee pops the wrong amount. The result is ESP after the call minus EDI:
// 0 when the callee removed exactly what was pushed.
asm(".text\n"
    ".globl _kestrunProbeCall\n"
    "_kestrunProbeCall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %ebx\n"
    "  movl 8(%ebp), %eax\n"    // fn
    "  movl 12(%ebp), %esi\n"   // args
    "  movl 16(%ebp), %ecx\n"   // count
    "  movl %esp, %edi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *%eax\n"
    "  movl %esp, %ecx\n"
    "  subl %edi, %ecx\n"
    "  movl %edi, %esp\n"
    "  movl 20(%ebp), %edx\n"   // *eax out
    "  movl %eax, (%edx)\n"
    "  movl %ecx, %eax\n"
    "  popl %ebx\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");

namespace harness {

unsigned long callMeasuringPop(const void* fn, const unsigned long* args, unsigned count,
                               long* popped) {
  unsigned long eax = 0;
  const long delta = kestrunProbeCall(fn, args, count, &eax);
  *popped = delta + static_cast<long>(count * 4);
  return eax;
}

}  // namespace harness

#endif
