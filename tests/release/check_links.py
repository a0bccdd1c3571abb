#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Fails on a link in the README or docs/ that leads nowhere: a relative
file that does not exist, or an #anchor that no heading of the file it
points into makes (GitHub's rule: lower case, punctuation dropped, spaces
to hyphens, repeats numbered). Links to web addresses are not followed.

usage: check_links.py SOURCE_DIR
"""
import os
import re
import sys

LINK = re.compile(r"(?<!\!)\[(?:[^\]\[]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^\s*(```|~~~)")


def lines_outside_code(path):
    """(number, line) of the file's lines outside fenced code blocks."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                inside = not inside
            elif not inside:
                yield number, line


def anchors(path):
    found, seen = set(), {}
    for _, line in lines_outside_code(path):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if m:
            text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(1))
            slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            found.add(slug if count == 0 else "%s-%d" % (slug, count))
    return found


def main(argv):
    root = argv[1]
    pages = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    pages += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    problems = 0
    for page in pages:
        for number, line in lines_outside_code(page):
            for target in LINK.findall(re.sub(r"`[^`]*`", "``", line)):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                    continue
                file_part, _, anchor = target.partition("#")
                where = os.path.normpath(os.path.join(os.path.dirname(page), file_part)) if file_part else page
                if not os.path.exists(where):
                    problem = "no file %s" % os.path.relpath(where, root)
                elif anchor and (not where.endswith(".md") or anchor not in anchors(where)):
                    problem = "no heading #%s in %s" % (anchor, os.path.relpath(where, root))
                else:
                    continue
                print("links: %s:%d: (%s): %s" % (os.path.relpath(page, root), number, target, problem))
                problems += 1
    print("links: %d pages, %d broken links" % (len(pages), problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
