// SPDX-License-Identifier: Apache-2.0
// __chkstk for the ARM64 build, which has no runtime to supply one. Windows
// grows a thread's stack one guard page at a time, so a frame larger than a
// page (the drive query's is about 11 KiB) must touch each page in order
// before using it; the compiler calls this in such prologues. Contract: x15
// holds the frame size in 16-byte units; only x16 and x17 may change; the
// caller moves sp itself afterwards.
asm(R"(
    .text
    .globl __chkstk
    .p2align 2
__chkstk:
    lsl  x16, x15, #4
    mov  x17, sp
1:
    sub  x17, x17, #4096
    subs x16, x16, #4096
    ldr  xzr, [x17]
    b.gt 1b
    ret
)");
