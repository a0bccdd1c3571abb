#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Peak stack of each entry point of the ARM64 build, from its object files.

Usage: stack_usage_arm64.py BUILD_DIR ENTRY...
clang has no -fcallgraph-info, so the call graph and the frame sizes come
from the code itself: llvm-objdump disassembles every .obj under BUILD_DIR;
a function's frame is what its prologue takes from sp (pre-indexed stores,
sub sp by an immediate, or by x15 after __chkstk), and its callees are its
bl and b targets. The chain is then added up and printed as
stack_usage.py does for the x86 builds.
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stack_usage  # noqa: E402

FUNC = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSN = re.compile(r"^\s+[0-9a-f]+:\s+(\S+)\s*(.*)$")
RELOC = re.compile(r"^\s+[0-9a-f]+:\s+IMAGE_REL_ARM64_(\w+)\s+(\S+)$")
LOCAL_TARGET = re.compile(r"<([^+>]+)>$")


def frame_bytes(mnemonic, operands, x15):
    m = re.match(r".*\[sp, #-(\d+)\]!$", operands)
    if mnemonic in ("stp", "str") and m:
        return int(m.group(1))
    m = re.match(r"^sp, sp, #(\d+)(, lsl #12)?$", operands)
    if mnemonic == "sub" and m:
        return int(m.group(1)) << (12 if m.group(2) else 0)
    if mnemonic == "sub" and operands == "sp, sp, x15, lsl #4":
        return x15 * 16
    return 0


def load(build_dir):
    frames, defined, calls, pretty = {}, defaultdict(list), defaultdict(set), {}
    for root, _, files in os.walk(build_dir):
        for f in sorted(files):
            if not f.endswith(".obj"):
                continue
            path = os.path.join(root, f)
            out = subprocess.run(["llvm-objdump", "-d", "-r", "--no-show-raw-insn", path],
                                 check=True, capture_output=True, text=True).stdout
            func, size, x15, last = None, 0, 0, None
            for line in out.splitlines() + ["0 <end>:"]:
                m = FUNC.match(line)
                if m:
                    if func:
                        frames[(path, func)] = (size, "static", func)
                        defined[func].append(path)
                    func, size, x15, last = m.group(1), 0, 0, None
                    continue
                r = RELOC.match(line)
                if r and func and r.group(1) in ("BRANCH26", "PAGEBASE_REL21") and last in ("bl", "b", "adrp"):
                    target = r.group(2)
                    # Imports are reached through their __imp_ pointers.
                    if target.startswith("__imp_") or last != "adrp":
                        calls[(path, func)].add(target[6:] if target.startswith("__imp_") else target)
                    continue
                m = INSN.match(line)
                if not m or not func:
                    continue
                mnemonic, operands = m.group(1), m.group(2)
                last = mnemonic
                mx = re.match(r"^x15, #(\d+)$", operands)
                if mnemonic == "mov" and mx:
                    x15 = int(mx.group(1))
                size += frame_bytes(mnemonic, operands, x15)
                t = LOCAL_TARGET.search(operands)
                if mnemonic in ("bl", "b") and t and t.group(1) != func:
                    calls[(path, func)].add(t.group(1))
    names = subprocess.run(["llvm-cxxfilt"], input="\n".join(defined), capture_output=True,
                           text=True).stdout.splitlines()
    for title, name in zip(list(defined), names):
        short = re.sub(r"\(.*$", "", name)
        pretty[title] = short
        for path in defined[title]:
            s, kind, _ = frames[(path, title)]
            frames[(path, title)] = (s, kind, short)
    return frames, defined, calls, pretty


if __name__ == "__main__":
    stack_usage.load = load
    sys.exit(stack_usage.main())
