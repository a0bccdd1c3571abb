#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Wine root of scripts/wine_root.sh holds no i386 ELF file, so no 32-bit
Linux program can start in a run, yet the 32-bit Windows DLLs WoW64 runs.
  check_wine_root.py SCRIPTS_DIR
"""
import os
import subprocess
import sys

root = subprocess.run(["bash", "-c", '. "$0/cache.sh" && bash "$0/wine_root.sh" >&2 && echo "$KESTRUN_WINE_ROOT"',
                       sys.argv[1]], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
i386, elf = [], 0
for top, _, files in os.walk(root):
    for path in (os.path.join(top, name) for name in files):
        if not os.path.islink(path) and os.path.isfile(path):
            with open(path, "rb") as f:
                head = f.read(20)
            if head[:4] == b"\x7fELF" and len(head) == 20:
                elf += 1
                if head[4] == 1 and head[18:20] == b"\x03\x00":  # ELFCLASS32, EM_386
                    i386.append(os.path.relpath(path, root))
pe32 = os.path.join(root, "usr/lib/x86_64-linux-gnu/wine/i386-windows/kernel32.dll")
if i386 or elf < 100 or not os.path.isfile(pe32):
    sys.exit("FAIL: %s: %d ELF files, %d of them i386 (%s); 32-bit kernel32.dll there: %s"
             % (root, elf, len(i386), ", ".join(sorted(i386)[:5]), os.path.isfile(pe32)))
print("PASS: %s: %d ELF files, none i386; the 32-bit Windows DLLs are there" % (root, elf))
