#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks, or adds, the licence line at the head of every source file.

  spdx.py --check [ROOT]   list each source file without it; exit 1 if any
  spdx.py --fix [ROOT]     add it where it is missing (after a shebang line,
                           or an XML declaration); a second run changes nothing

The files are those git tracks under ROOT (default: this checkout), plus
any untracked ones git does not ignore, so a file just added counts too;
when ROOT is not the top of a checkout, every file under it but out/ and
dist/.
A file whose kind takes no comments (JSON, the jar manifest, Markdown, data)
is left alone.
"""
import os
import subprocess
import sys

TAG = "SPDX-License-Identifier: Apache-2.0"
SLASHES = "// " + TAG
HASH = "# " + TAG
SEMICOLON = "; " + TAG
XML = "<!-- " + TAG + " -->"

BY_SUFFIX = {
    ".cpp": SLASHES, ".cc": SLASHES, ".c": SLASHES, ".h": SLASHES, ".hpp": SLASHES,
    ".java": SLASHES, ".js": SLASHES, ".rc": SLASHES, ".rc.in": SLASHES,
    ".cmake": HASH, ".sh": HASH, ".sh.in": HASH, ".py": HASH, ".yml": HASH, ".yaml": HASH,
    ".def": SEMICOLON, ".xml": XML, ".pom.in": XML,
}
BY_NAME = {"CMakeLists.txt": HASH}
# Headers named like the standard ones, for builds without a C++ library.
HEADER_DIRS = ("/include/",)


def comment_for(path, first_line):
    name = os.path.basename(path)
    if name in BY_NAME:
        return BY_NAME[name]
    for suffix in sorted(BY_SUFFIX, key=len, reverse=True):
        if name.endswith(suffix):
            return BY_SUFFIX[suffix]
    if "." not in name:
        if first_line.startswith(b"#!"):
            return HASH
        if any(d in "/" + path for d in HEADER_DIRS):
            return SLASHES
    return None


def source_files(root):
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                             check=True, capture_output=True).stdout.decode().strip()
        if os.path.realpath(top) != os.path.realpath(root):
            raise OSError("not the top of a checkout")
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                check=True, capture_output=True).stdout.decode().split("\0")
        return sorted(f for f in set(listed) if f and os.path.isfile(os.path.join(root, f)))
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".git") and d not in ("out", "dist")]
            found += [os.path.relpath(os.path.join(top, f), root) for f in files]
        return sorted(found)


def with_tag(data, comment):
    """DATA with COMMENT as its first line (after a shebang or XML declaration)."""
    newline = b"\r\n" if b"\r\n" in data.split(b"\n", 1)[0] + b"\n" else b"\n"
    line = comment.encode() + newline
    first, sep, rest = data.partition(b"\n")
    if first.startswith(b"#!") or first.startswith(b"<?xml"):
        return first + sep + line + rest if sep else first + newline + line
    return line + data


def has_tag(data):
    # Within the first lines: after a shebang, a declaration or a blank line.
    return any(TAG.encode() in line for line in data.split(b"\n")[:3])


def main(argv):
    if len(argv) not in (2, 3) or argv[1] not in ("--check", "--fix"):
        sys.stderr.write(__doc__)
        return 2
    root = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    missing = []
    for path in source_files(root):
        full = os.path.join(root, path)
        with open(full, "rb") as f:
            data = f.read()
        comment = comment_for(path, data.split(b"\n", 1)[0])
        if comment is None or has_tag(data):
            continue
        missing.append(path)
        if argv[1] == "--fix":
            with open(full, "wb") as f:
                f.write(with_tag(data, comment))
    if argv[1] == "--fix":
        print("spdx: added the licence line to %d files" % len(missing))
        return 0
    for path in missing:
        print("spdx: no '%s' at the head of %s" % (TAG, path))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
