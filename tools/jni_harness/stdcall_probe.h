// SPDX-License-Identifier: Apache-2.0
// 32-bit x86 only: calls a function with 32-bit arguments pushed right to
// left and measures the stack pointer around the call, the way a JVM's
// stdcall stub depends on it. A stdcall callee removes exactly its
// arguments; anything else corrupts the caller's frame.
#ifndef KESTRUN_TOOLS_JNI_HARNESS_STDCALL_PROBE_H
#define KESTRUN_TOOLS_JNI_HARNESS_STDCALL_PROBE_H

#if defined(__i386__)

namespace harness {

// Returns the callee's EAX. *popped receives the number of argument bytes
// the callee removed (count * 4 for a correct stdcall function, 0 for cdecl).
// The caller's stack pointer is restored whatever the callee did.
unsigned long callMeasuringPop(const void* fn, const unsigned long* args, unsigned count,
                               long* popped);

}  // namespace harness

#endif

#endif
