#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Peak stack of each entry point, from GCC's -fcallgraph-info=su files.

Usage: stack_usage.py BUILD_DIR ENTRY...
Reads every .ci file under BUILD_DIR, joins the per-file call graphs, and for
each entry (a function name as it appears in the source, e.g. readVolumeInfo
or Java_..._readVolumeInfo) prints the largest sum of frame sizes along any
call chain of our own code, the chain itself, and the outside functions the
chain reaches (runtime and Windows calls, whose own stack is not included).
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

NODE = re.compile(r'node: \{ title: "([^"]*)" label: "([^"]*)"( shape : ellipse)? \}')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
FRAME = re.compile(r'\\n(\d+) bytes \(([^)]*)\)')


def short_name(title, label):
    """The function's plain name: from the label, else the demangled title."""
    first = label.split("\\n")[0]
    m = re.search(r"([\w:{}~]+)\s*\(", first)
    if m and m.group(1):
        return m.group(1)
    title = title.split(":")[-1]
    out = subprocess.run(["c++filt", title], capture_output=True, text=True).stdout.strip()
    return out.split("(")[0] or title


def load(build_dir):
    frames = {}          # (file, title) -> (bytes, kind, pretty name)
    defined = defaultdict(list)  # title -> files defining it
    calls = defaultdict(set)     # (file, title) -> callee titles
    pretty = {}
    for root, _, files in os.walk(build_dir):
        for f in files:
            if not f.endswith(".ci"):
                continue
            path = os.path.join(root, f)
            text = open(path, encoding="utf-8", errors="replace").read()
            for title, label, ellipse in NODE.findall(text):
                name = short_name(title, label)
                pretty.setdefault(title, name)
                m = FRAME.search(label)
                if m and not ellipse:
                    frames[(path, title)] = (int(m.group(1)), m.group(2), name)
                    defined[title].append(path)
            for src, dst in EDGE.findall(text):
                calls[(path, src)].add(dst)
    return frames, defined, calls, pretty


def resolve(title, here, defined):
    files = defined.get(title)
    if not files:
        return None
    return (here, title) if here in files else (files[0], title)


def peak(key, frames, defined, calls, stack, memo):
    """(peak bytes, chain to it, outside functions reached) from key down."""
    if key in memo:
        return memo[key]
    if key in stack:
        raise SystemExit("recursion through %s: no static bound" % key[1])
    size, kind, _ = frames[key]
    best, chain, outside = 0, [], set()
    for callee in sorted(calls.get(key, ())):
        target = resolve(callee, key[0], defined)
        if target is None:
            outside.add(callee)
            continue
        s, c, o = peak(target, frames, defined, calls, stack | {key}, memo)
        outside |= o
        if s > best:
            best, chain = s, c
    memo[key] = (size + best, [(key, size, kind)] + chain, outside)
    return memo[key]


def main():
    build_dir, entries = sys.argv[1], sys.argv[2:]
    frames, defined, calls, pretty = load(build_dir)
    memo = {}
    status = 0
    for entry in entries:
        matches = [k for k in frames if frames[k][2].split("::")[-1] == entry or k[1] == entry]
        if not matches:
            print("%s: not found" % entry)
            status = 1
            continue
        total, chain, outside = peak(matches[0], frames, defined, calls, frozenset(), memo)
        steps = " > ".join("%s %d%s" % (frames[k][2], s, "" if kind == "static" else " (" + kind + ")")
                           for k, s, kind in chain)
        print("%s: %d bytes" % (entry, total))
        print("    deepest chain: %s" % steps)
        names = sorted({pretty.get(o, o) for o in outside})
        print("    outside calls (own stack not counted): %s" % ", ".join(names))
    return status


if __name__ == "__main__":
    sys.exit(main())
