#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Compiles every ```java block of README.md and docs/*.md against the jar,
so that what a reader copies compiles.

A block opened with ```java is a whole compilation unit. One opened with
```java fragment holds statements: they become the body of a method of a
class of their own, which imports the API package and whatever the
fragment's leading import lines name, nothing else: a reader who copies it
needs exactly those.
A block that fails is named by file and line, with javac's messages moved
onto the Markdown's lines.

usage: check_snippets.py SOURCE_DIR JAVAC CLASSPATH WORK_DIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys

OPEN = re.compile(r"^```java(?:\s+(fragment))?\s*$")
FENCE = re.compile(r"^\s*```")
API = "import net.orvek.vesk_orla.networkinfo.*;"
PUBLIC_TYPE = re.compile(r"^public\s+(?:final\s+|abstract\s+)*(?:class|interface|enum)\s+(\w+)",
                         re.M)


def snippets(root):
    """(markdown path, line of the first code line, is fragment, code lines)."""
    files = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    for path in files:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines):
            m = OPEN.match(lines[i])
            if not m and FENCE.match(lines[i]):
                # Another language's block: skip to its end.
                i += 1
                while i < len(lines) and not FENCE.match(lines[i]):
                    i += 1
            elif m:
                start = i + 1
                i += 1
                while i < len(lines) and not FENCE.match(lines[i]):
                    i += 1
                yield path, start + 1, m.group(1) == "fragment", lines[start:i]
            i += 1


def source_of(name, fragment, code):
    """The Java source and, per source line, the Markdown line offset (or None)."""
    if not fragment:
        return "\n".join(code) + "\n", list(range(len(code)))
    imports = []
    k = 0
    while k < len(code) and (code[k].startswith("import ") or not code[k].strip()):
        if code[k].strip():
            imports.append((k, code[k]))
        k += 1
    out = [(None, API)] + imports + [(None, "final class %s {" % name),
                  (None, "    static void run() throws Exception {")]
    out += [(j, "        " + code[j]) for j in range(k, len(code))]
    out += [(None, "    }"), (None, "}")]
    return "\n".join(line for _, line in out) + "\n", [j for j, _ in out]


def javac_run(javac, classpath, out, sources):
    return subprocess.run([javac, "--release", "8", "-Xlint:all,-options", "-Werror",
                           "-encoding", "UTF-8", "-cp", classpath, "-d", out] + sources,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main():
    root, javac, classpath, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    found = list(snippets(root))
    if not found:
        print("check_snippets: no ```java block found", file=sys.stderr)
        return 1
    sources = []
    for n, (path, first, fragment, code) in enumerate(found):
        if fragment:
            name = "Snippet%d" % n
        else:
            m = PUBLIC_TYPE.search("\n".join(code))
            name = m.group(1) if m else "Snippet%d" % n
        folder = os.path.join(work, "s%d" % n)
        os.makedirs(folder)
        source = os.path.join(folder, name + ".java")
        text, origin = source_of(name, fragment, code)
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        sources.append((source, origin))
    classes = os.path.join(work, "classes")
    # The fragments together, which is quick; each alone only when that fails,
    # so that one fragment's error cannot hide another's. A compilation unit
    # may declare a class of the jar's again, so each is compiled alone.
    fragments = [n for n, f in enumerate(found) if f[2]]
    together = bool(fragments) and javac_run(
        javac, classpath, classes, [sources[n][0] for n in fragments]).returncode == 0
    failed = 0
    for n, (path, first, fragment, code) in enumerate(found):
        where = "%s:%d" % (os.path.relpath(path, root), first - 1)
        kind = "fragment" if fragment else "compilation unit"
        source, origin = sources[n]
        run = None
        if not (fragment and together):
            run = javac_run(javac, classpath, os.path.join(work, "s%d" % n), [source])
        if run is None or run.returncode == 0:
            print("ok      %s (%s, %d lines)" % (where, kind, len(code)))
            continue
        failed += 1
        print("FAILED  %s: this %s does not compile:" % (where, kind))

        def markdown_line(m):
            offset = origin[int(m.group(1)) - 1] if int(m.group(1)) <= len(origin) else None
            return "%s:%s:" % (os.path.relpath(path, root),
                               first + offset if offset is not None else "(wrapper)")
        for line in run.stdout.splitlines():
            print("  " + re.sub(re.escape(source) + r":(\d+):", markdown_line, line))
    print("check_snippets: %d of %d blocks compile" % (len(found) - failed, len(found)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
