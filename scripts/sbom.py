#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the release bundle's CycloneDX 1.5 SBOM (JSON).

Components are the Windows binaries and kestrun.jar found in the bundle
folder, each with its SHA-256 as it ships (signed, when the bundle is), so
the list follows what the bundle holds. What built them is read from the
build tree: each cross tree's compiler, linker and resource compiler as its
CMake cache names them, the runtime files they link, and the Debian package
(and version) that owns each, through dpkg. No component has a runtime
dependency: the DLLs import only libraries that ship with Windows, named in
each one's properties.

The same commit and build give the same bytes: the time is the commit's,
the serial number a name-based UUID of the commit and the components'
hashes, and every list is in a fixed order.

usage: sbom.py --bundle DIR --build DIR --version V --commit ID --epoch SECONDS
               --out FILE [--tool PATH ...]
"""
import argparse
import datetime
import functools
import hashlib
import json
import os
import re
import subprocess
import sys
import urllib.parse
import uuid

GROUP = "net.orvek.vesk_orla"
# Fixed, so that the serial number depends only on what it is derived from.
SERIAL_NAMESPACE = uuid.UUID("6f1f4c1e-3b0a-5d2e-9c47-4b6e2a5d8f10")
LICENCE = [{"license": {"id": "Apache-2.0"}}]

# Bundle file name -> (cross tree, architecture, what it is).
BINARIES = {
    "Kestrun-win32x86_64.dll": ("cross-win64", "x86_64", "the JNI library for 64-bit JVMs on Windows"),
    "Kestrun-win32x86.dll": ("cross-win32", "x86", "the JNI library for 32-bit JVMs on Windows"),
    "Kestrun-win32aarch64.dll": ("cross-winarm64", "aarch64", "the JNI library for ARM64 JVMs on Windows"),
    "kestrun-inspect-x64.exe": ("cross-win64", "x86_64", "the support tool, 64-bit"),
    "kestrun-inspect-x86.exe": ("cross-win32", "x86", "the support tool, 32-bit"),
    "kestrun-inspect-arm64.exe": ("cross-winarm64", "aarch64", "the support tool, ARM64"),
}


# Every command here only asks (dpkg-query, --version, llvm-readobj), and
# the three trees share most tools: each is asked once.
@functools.lru_cache(maxsize=None)
def run(*command):
    try:
        return subprocess.run(command, check=False, capture_output=True, text=True).stdout
    except OSError:
        return ""


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# path -> the package dpkg says owns it, "" for none (or a diversion).
_owners = {}


def find_owners(paths):
    """Asks dpkg-query about every path not asked about yet, in one call:
    with a full system it reads the whole file list, 0.1 s a time."""
    todo = sorted({c for p in paths if p for c in (os.path.normpath(p), os.path.realpath(p))} - _owners.keys())
    if not todo:
        return
    first = {}
    for line in run("dpkg-query", "-S", *todo).split("\n"):
        if ": " in line:
            head, path = line.split(": ", 1)
            first.setdefault(path, head)
    for path in todo:
        head = first.get(path, "")
        # "openjdk-17-jdk-headless:amd64, other: /path": the first, unqualified
        _owners[path] = "" if head.startswith("diversion") else head.split(":")[0].split(",")[0].strip()


def debian_packages(path):
    """(package, version) of the installed packages owning PATH and, when it
    is a link, the file it leads to (clang++ -> clang-14's clang)."""
    found = []
    if not path:
        return found
    find_owners([path])
    for candidate in (os.path.normpath(path), os.path.realpath(path)):
        name = _owners[candidate]
        if name:
            version = run("dpkg-query", "-W", "-f=${Version}", name).strip()
            if version and (name, version) not in found:
                found.append((name, version))
    return found


def cache_entries(tree):
    entries = {}
    try:
        with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                m = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
                if m:
                    entries[m.group(1)] = m.group(2)
    except OSError:
        pass
    # The compilers CMake found are recorded beside the cache, not in it.
    for found in sorted(os.listdir(os.path.join(tree, "CMakeFiles")) if os.path.isdir(
            os.path.join(tree, "CMakeFiles")) else []):
        for language in ("CXX", "C", "RC"):
            try:
                with open(os.path.join(tree, "CMakeFiles", found, "CMake%sCompiler.cmake" % language),
                          encoding="utf-8") as f:
                    m = re.search(r'^set\(CMAKE_%s_COMPILER "([^"]+)"\)$' % language, f.read(), re.MULTILINE)
            except OSError:
                continue
            if m:
                entries.setdefault("CMAKE_%s_COMPILER" % language, m.group(1))
    return entries


def compiler_of(tree):
    """The C++ compiler's own first line of --version, e.g.
    'x86_64-w64-mingw32-g++-posix (GCC) 12-posix'."""
    compiler = cache_entries(tree).get("CMAKE_CXX_COMPILER", "")
    return run(compiler, "--version").split("\n")[0].strip() if compiler else ""


def tree_tools(tree):
    """The programs and runtime files a cross tree builds and links with."""
    cache = cache_entries(tree)
    # The ARM64 tree links with KESTRUN_LLD, not the default linker.
    linker = "KESTRUN_LLD" if "KESTRUN_LLD" in cache else "CMAKE_LINKER"
    paths = [cache.get(key, "") for key in ("CMAKE_CXX_COMPILER", "CMAKE_C_COMPILER", "CMAKE_RC_COMPILER",
                                             linker, "KESTRUN_DLLTOOL", "CMAKE_AR")]
    compiler = cache.get("CMAKE_CXX_COMPILER", "")
    if compiler and "clang" not in os.path.basename(compiler):
        # mingw-w64: the compiler's own runtime and the CRT's import libraries.
        paths.append(run(compiler, "-print-libgcc-file-name").strip())
        paths.append(run(compiler, "-print-file-name=libmsvcrt.a").strip())
    headers = cache.get("KESTRUN_MINGW_INCLUDE", "")
    if headers:
        paths.append(os.path.join(headers, "windows.h"))
    resolved = []
    for path in paths:
        if path and not os.path.isabs(path):
            path = run("sh", "-c", 'command -v "$1"', "-", path).strip()
        if path and os.path.exists(path):
            resolved.append(path)
    return resolved


def imports_of(path):
    """The DLLs a Windows binary imports, as LLVM's reader lists them."""
    names = re.findall(r"^\s*Name: (\S+\.dll)$", run("llvm-readobj", "--coff-imports", path),
                       re.IGNORECASE | re.MULTILINE)
    return sorted(set(names), key=str.lower)


def purl_deb(name, version):
    arch = run("dpkg-query", "-W", "-f=${Architecture}", name).strip() or "all"
    return "pkg:deb/debian/%s@%s?arch=%s" % (name, urllib.parse.quote(version, safe=""), arch)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--commit", required=True)
    parser.add_argument("--epoch", required=True, type=int)
    parser.add_argument("--out", required=True)
    parser.add_argument("--tool", action="append", default=[])
    args = parser.parse_args()

    product_ref = "pkg:maven/%s/kestrun@%s" % (GROUP, args.version)
    packages = {}  # name -> version, every Debian package named anywhere

    def packages_of(paths):
        found = []
        for path in paths:
            for owner in debian_packages(path):
                if owner not in found:
                    found.append(owner)
                    packages[owner[0]] = owner[1]
        return sorted(found)

    trees = {tree for name, (tree, _, _) in BINARIES.items() if os.path.exists(os.path.join(args.bundle, name))}
    find_owners([t for tree in sorted(trees) for t in tree_tools(os.path.join(args.build, tree))] + args.tool)
    components = []
    for name in sorted(os.listdir(args.bundle), key=str.lower):
        if name not in BINARIES:
            continue
        tree, arch, description = BINARIES[name]
        tree_dir = os.path.join(args.build, tree)
        built_with = packages_of(tree_tools(tree_dir))
        properties = [
            {"name": "kestrun:architecture", "value": arch},
            {"name": "kestrun:compiler", "value": compiler_of(tree_dir)},
            {"name": "kestrun:built-with", "value": ", ".join("%s %s" % p for p in built_with)},
            {"name": "kestrun:imports", "value": " ".join(imports_of(os.path.join(args.bundle, name)))},
        ]
        components.append({
            "type": "library" if name.endswith(".dll") else "application",
            "bom-ref": name,
            "name": name,
            "version": args.version,
            "description": description,
            "hashes": [{"alg": "SHA-256", "content": sha256(os.path.join(args.bundle, name))}],
            "licenses": LICENCE,
            "properties": [p for p in properties if p["value"]],
        })
    jar = os.path.join(args.bundle, "kestrun.jar")
    if os.path.isfile(jar):
        javac = os.path.join(cache_entries(args.build).get("KESTRUN_JDK_HOME", ""), "bin", "javac")
        built_with = packages_of([javac])
        components.append({
            "type": "library",
            "bom-ref": "kestrun.jar",
            "group": GROUP,
            "name": "kestrun.jar",
            "version": args.version,
            "description": "the Java API, carrying the DLLs above byte for byte",
            "hashes": [{"alg": "SHA-256", "content": sha256(jar)}],
            "licenses": LICENCE,
            "purl": product_ref + "?type=jar",
            "properties": [{"name": "kestrun:built-with", "value": ", ".join("%s %s" % p for p in built_with)}],
        })
    packages_of(args.tool)

    tools = [{
        "type": "application",
        "bom-ref": "tool:" + name,
        "name": name,
        "version": version,
        "purl": purl_deb(name, version),
    } for name, version in sorted(packages.items())]

    refs = [c["bom-ref"] for c in components]
    timestamp = datetime.datetime.fromtimestamp(args.epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    serial = uuid.uuid5(SERIAL_NAMESPACE, "\n".join([args.commit, args.version] +
                                                    [c["hashes"][0]["content"] for c in components]))
    sbom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "urn:uuid:%s" % serial,
        "version": 1,
        "metadata": {
            "timestamp": timestamp,
            "tools": {"components": tools},
            "component": {
                "type": "library",
                "bom-ref": product_ref,
                "group": GROUP,
                "name": "kestrun",
                "version": args.version,
                "description": "Machine facts for Java on Windows through JNI",
                "licenses": LICENCE,
                "purl": product_ref,
            },
            "supplier": {"name": "The Kestrun team"},
            "properties": [{"name": "kestrun:commit", "value": args.commit}],
        },
        "components": components,
        # Nothing is needed at run time beyond what Windows and the JVM ship.
        "dependencies": [{"ref": ref, "dependsOn": []} for ref in [product_ref] + refs],
        "compositions": [{"aggregate": "complete", "assemblies": refs, "dependencies": [product_ref] + refs}],
    }
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        json.dump(sbom, f, indent=2, ensure_ascii=False)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
