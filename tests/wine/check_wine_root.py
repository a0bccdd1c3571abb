#!/usr/bin/env python3
"""The Wine root of scripts/wine_root.sh holds no 32-bit x86 Linux program or
library, so no 32-bit Linux program can start in a run, yet it holds the
64-bit loader and the 32-bit Windows DLLs WoW64 runs.

  check_wine_root.py SCRIPTS_DIR
"""
import os
import subprocess
import sys


def root_path(scripts):
    # Made on first use, like any run would.
    out = subprocess.run(["bash", "-c", '. "$0/cache.sh" && bash "$0/wine_root.sh" >&2 && echo "$KESTRUN_WINE_ROOT"',
                          scripts], stdout=subprocess.PIPE, check=True, universal_newlines=True)
    return out.stdout.strip()


def kind(path):
    """'i386', 'x86_64' or 'other' for an ELF file; 'pe32' for a 32-bit x86 PE; else None."""
    with open(path, "rb") as f:
        head = f.read(64)
    if head[:4] == b"\x7fELF" and len(head) >= 20:
        machine = int.from_bytes(head[18:20], "little" if head[5] == 1 else "big")
        if head[4] == 1 and machine == 3:
            return "i386"
        return "x86_64" if head[4] == 2 and machine == 62 else "other"
    if head[:2] == b"MZ" and len(head) == 64:
        at = int.from_bytes(head[60:64], "little")
        with open(path, "rb") as f:
            f.seek(at)
            sig = f.read(6)
        if sig[:4] == b"PE\0\0" and sig[4:6] == b"\x4c\x01":
            return "pe32"
    return None


def main():
    root = root_path(sys.argv[1])
    seen = {"i386": [], "x86_64": 0, "pe32": 0}
    for top, dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(top, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            k = kind(path)
            if k == "i386":
                seen["i386"].append(os.path.relpath(path, root))
            elif k in seen:
                seen[k] += 1
    problems = []
    if seen["i386"]:
        problems.append("%d i386 ELF files, e.g. %s" % (len(seen["i386"]), ", ".join(sorted(seen["i386"])[:5])))
    if os.path.lexists(os.path.join(root, "usr/lib/ld-linux.so.2")):
        problems.append("a 32-bit Linux loader, usr/lib/ld-linux.so.2")
    wine_dir = os.path.join(root, "usr/lib/x86_64-linux-gnu/wine")
    for arch, dll in (("x86_64", "kernel32.dll"), ("i386", "kernel32.dll"), ("i386", "zlib1.dll")):
        if not os.path.isfile(os.path.join(wine_dir, arch + "-windows", dll)):
            problems.append("no %s-windows/%s" % (arch, dll))
    if os.path.realpath(os.path.join(root, "usr/lib/wine/wine")) != os.path.join(root, "usr/lib/wine/wine64"):
        problems.append("usr/lib/wine/wine does not lead to wine64")
    if seen["x86_64"] < 100 or seen["pe32"] < 100:
        problems.append("only %d x86_64 ELF and %d 32-bit PE files: not a Wine root" % (seen["x86_64"], seen["pe32"]))
    if problems:
        print("FAIL: %s: %s" % (root, "; ".join(problems)))
        return 1
    print("PASS: %s: no i386 ELF among %d x86_64 ELF and %d 32-bit PE files" % (root, seen["x86_64"], seen["pe32"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
