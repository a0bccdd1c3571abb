#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs kestrun-inspect.exe under Wine and checks what it prints.

  check_inspect.py CASE --bits 32|64|arm64 --wine WINE_SH --cross-dir DIR --version VERSION

DIR is the cross build of that architecture: the tool in tools/inspect,
the loader in tools/loader and the DLL in build/. For arm64, WINE_SH is
scripts/arm64_wine.sh, which runs programs with DIR as their folder, and
there is no loader: the facts come from Wine's own cmd, vol and ipconfig.

CASE is one of java_view, all_queries, unmapped, usage, dll_errors. The
facts the tool reports are held against kestrun-loader's report of the same
DLL and against what Wine is known to answer (NTFS volumes, a geometry with
a real size, no descriptor strings, SMART requests refused). Prints one line
per check and "N passed, M failed"; exits non-zero on any failure.
"""
import argparse
import ntpath
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

DLL_NAMES = {"64": "Kestrun-win32x86_64.dll", "32": "Kestrun-win32x86.dll", "arm64": "Kestrun-win32aarch64.dll"}
ARCH_NAMES = {"64": "64-bit", "32": "32-bit", "arm64": "ARM64"}
# Where arm64_wine.sh shows the cross build to the program.
ARM64_FOLDER = "/mnt/kestrun"
DRIVE_FIELDS = ["serial", "model", "vendor", "revision", "removable", "geometryAvailable", "size"]
SMART_VERSION_FAILED = re.compile(r"^DeviceIOControl SMART_GET_VERSION error = \d+$")
DFP_VERSION_FAILED = re.compile(r"^DeviceIOControl DFP_GET_VERSION error = \d+$")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("ok      " + what)
        else:
            self.failed += 1
            print("FAILED  " + what + (": " + detail if detail else ""))
        return ok

    def equal(self, actual, expected, what):
        return self.check(actual == expected, what, "got %r, expected %r" % (actual, expected))

# What the Wine wrapper answers when this kernel cannot start the program.
SKIPPED = 77


class Runner:
    def __init__(self, args):
        self.args = args

    def inspect(self, *argv):
        return self.run_many([[self.args.inspect] + list(argv)])[0]

    def run_many(self, calls):
        """Each [program, arg, ...] of calls in turn, in one Wine session
        (the wrapper's --script): [(status, stdout, stderr)], line ends in
        stderr made Unix ones."""
        # In the cross tree, which both wrappers show to the program.
        work = tempfile.mkdtemp(prefix="inspect-runs-", dir=self.args.cross_dir)
        arm64 = self.args.bits == "arm64"
        seen = os.path.basename(work) if arm64 else work
        lines = []
        for i, (program, *argv) in enumerate(calls):
            # Under arm64_wine.sh, programs of the build by their path within it; Wine's own by name.
            if arm64 and os.sep in program:
                program = os.path.relpath(program, self.args.cross_dir)
            lines.append("%s >%s/%d.out 2>%s/%d.err; echo $? >%s/%d.status" % (
                " ".join(shlex.quote(a) for a in ["wine64", program] + argv), seen, i, seen, i, seen, i))
        try:
            with open(os.path.join(work, "runs.sh"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            command = [self.args.wine, "--script", seen + "/runs.sh"]
            if arm64:
                command = [self.args.wine, self.args.cross_dir, "--script", seen + "/runs.sh"]
            p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
            if p.returncode == SKIPPED:
                sys.stderr.write(p.stderr.decode("latin-1"))
                sys.exit(SKIPPED)

            def read(i, kind):
                with open(os.path.join(work, "%d.%s" % (i, kind)), "rb") as f:
                    return f.read().decode("latin-1")
            return [(int(read(i, "status")), read(i, "out"), read(i, "err").replace("\r\n", "\n"))
                    for i in range(len(calls))]
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def inspect_many(self, argvs):
        return self.run_many([[self.args.inspect] + list(argv) for argv in argvs])


def blocks(text):
    """Paragraphs of the report, keyed by their first line."""
    out = {}
    for para in text.split("\n\n"):
        lines = para.strip("\n").split("\n")
        if lines and lines[0]:
            out[lines[0]] = lines[1:]
    return out


def rows(lines, indent):
    """Label/value rows printed as indent + %-18s + space + value."""
    values = {}
    for line in lines:
        label = line[indent:indent + 18].strip()
        values.setdefault(label, []).append(line[indent + 19:])
    return {k: v[0] if len(v) == 1 else v for k, v in values.items()}


def header(text):
    """The report's first paragraph: label, two or more spaces, value."""
    values = {}
    for line in text.split("\n\n", 1)[0].split("\n")[1:]:
        m = re.match(r"^(\S.*?)\s{2,}(.*)$", line)
        if m:
            values[m.group(1)] = m.group(2)
    return values


def find_block(report, prefix):
    for head, lines in report.items():
        if head.startswith(prefix):
            return head, lines
    return None, []


def facts_call(runner):
    """The run whose report loader_facts reads."""
    if runner.args.bits == "arm64":
        return ["cmd", "/c", "vol C: & echo %ProgramData% & ipconfig /all"]
    return [runner.args.loader, runner.args.dll]


def windows_facts(result):
    """The same facts, as far as Wine's own commands tell them: no drive size."""
    status, out, _ = result
    if status != 0:
        raise RuntimeError("cmd exited with %d" % status)
    out = out.replace("\r\n", "\n")
    serial = re.search(r"Volume Serial Number is ([0-9A-F]{4})-([0-9A-F]{4})", out)
    macs = re.findall(r"Physical address[ .]*: (\S+)", out)
    return {
        "volume": {"serialNumberHi": str(int(serial.group(1), 16)), "serialNumberLo": str(int(serial.group(2), 16)),
                   "filesystemName": '"NTFS"', "volume serial": "%s-%s" % serial.groups()},
        "drive": {},
        "adapters": str(len(macs)),
        "macs": sorted('"%s"' % m for m in macs),
        "folder": '"%s"' % re.search(r"^([A-Z]:\\\S*) *$", out, re.M).group(1),
    }


def loader_facts(runner, result):
    """Volume, drive and adapter facts from kestrun-loader's report of the
    same DLL, given facts_call's result."""
    if runner.args.bits == "arm64":
        return windows_facts(result)
    status, out, _ = result
    if status != 0:
        raise RuntimeError("kestrun-loader exited with %d" % status)
    report = blocks(out.replace("\r\n", "\n"))
    _, volume = find_block(report, 'readVolumeInfo("C:")')
    _, drive = find_block(report, 'readLetterHddInfoAndGeometryWithZeroRights("C:", withGeometry=true)')
    adapters, _ = find_block(report, "getLocalEthernetProperties:")
    folder, _ = find_block(report, "getCommonAppdataDir:")
    return {
        "volume": rows(volume, 4),
        "drive": rows(drive, 4),
        "adapters": adapters.split(":", 1)[1].split()[0],
        "folder": folder.split(": ", 1)[1],
    }


def java_view_drive(checks, report, drive, geometry):
    head, lines = find_block(report, "readLetterHddInfoAndGeometryWithZeroRights(\"%s\", %s, HDDInfo) returns "
                            % (drive, geometry))
    checks.check(head is not None, "drive method withGeometry=%s is reported" % geometry)
    return head, rows(lines, 2)


def table(text):
    """The module query table: {label: [cell per column]}, cut at the column heads' positions."""
    lines = text.split("\n")
    start = next(i for i, l in enumerate(lines) if l.strip().startswith("[1]") and l.startswith(" " * 20))
    head = lines[start]
    cols = [m.start() for m in re.finditer(r"\[\d+\]", head)]
    cells = {}
    for line in lines[start + 1:]:
        if not line.strip():
            break
        bounds = cols + [len(line)]
        cells[line[2:20].strip()] = [line[bounds[i]:bounds[i + 1]].strip() for i in range(len(cols))]
    return cells


def legend(text):
    return re.findall(r"^  \[(\d+)\] (\S+\(.*?\))\s+(\S+)$", text, re.M)


def diagnostics(text):
    """Query number -> the lines it wrote to standard error."""
    part = text.split("What each query wrote to standard error:\n", 1)[1]
    out = {}
    for number, line in re.findall(r"^  \[(\d+)\] (.*)$", part, re.M):
        out.setdefault(int(number), []).append(line)
    return out


def case_java_view(checks, runner, args):
    (status, out, err), facts_result = runner.run_many([[args.inspect], facts_call(runner)])
    checks.equal(status, 0, "default run exits 0")
    checks.equal(err, "", "default run writes nothing to the console's stderr")
    lines = out.split("\n")
    checks.equal(lines[0], "kestrun-inspect %s (%s)" % (args.version, ARCH_NAMES[args.bits]),
                 "header names tool version and arch")
    dll_line = header(out)
    tool_dir = ntpath.dirname(dll_line.get("DLL", ""))
    checks.check(dll_line.get("DLL", "").endswith("\\inspect\\" + DLL_NAMES[args.bits]),
                 "by default the DLL of the tool's arch beside the tool is loaded", dll_line.get("DLL", ""))
    checks.check(tool_dir.startswith("Z:\\"), "the DLL path is the full path the tool loaded", tool_dir)
    # A snapshot's DLL carries the number alone.
    checks.equal(dll_line.get("DLL FileVersion"), args.version.split("-")[0],
                 "the DLL's FileVersion is read from its resource")

    facts = loader_facts(runner, facts_result)
    report = blocks(out)
    head, adapter_lines = find_block(report, "getLocalEthernetProperties(String[16] x3, int[16]) returns ")
    checks.check(head is not None, "adapter method is reported")
    count = head.split(" returns ")[1].split()[0] if head else ""
    checks.equal(count, facts["adapters"], "adapter count is the loader's")
    checks.equal(sum(1 for l in adapter_lines if re.match(r"^  \[\d+\]$", l)), int(facts["adapters"] or 0),
                 "one entry per adapter listed")
    if "macs" in facts:
        checks.equal(sorted(l.split(None, 1)[1] for l in adapter_lines if l.strip().startswith("macs ")),
                     facts["macs"], "the MACs are ipconfig's")
    head, _ = find_block(report, "getCommonAppdataDir() returns ")
    folder = head.split(" returns ", 1)[1] if head else ""
    checks.equal(folder, facts["folder"].replace("\\", "\\\\"), "folder is the loader's, backslashes escaped")

    head, volume_lines = find_block(report, 'readVolumeInfo("C:", VolInfo) returns ')
    volume = rows(volume_lines, 2)
    checks.equal(head and head.split(" returns ")[1], "true", "volume method returns true for C:")
    checks.equal(volume.get("filesystemName"), '"NTFS"', "Wine's C: is NTFS")
    for field in ("serialNumberHi", "serialNumberLo", "filesystemName"):
        checks.equal(volume.get(field), facts["volume"].get(field), "volume %s is the loader's" % field)
    checks.equal(volume.get("(volume serial)"), facts["volume"].get("volume serial"), "volume serial text is the loader's")

    head, drive = java_view_drive(checks, report, "C:", "true")
    checks.equal(head and head.split(" returns ")[1], "true", "drive method returns true for C:")
    for field in ("serial", "model", "vendor", "revision"):
        checks.equal(drive.get(field), '""', "%s: Wine's descriptor has no string, Java gets an empty one" % field)
    checks.equal(drive.get("geometryAvailable"), "true", "Wine answers the geometry request")
    size = drive.get("size", "").split(" ")[0]
    if args.bits != "arm64":  # Wine's commands give no drive size; all_queries holds it to the module's
        checks.equal(size, facts["drive"].get("size"), "drive size is the loader's")
    checks.check(size.isdigit() and int(size) > 0, "the size is a real one", size)
    head, no_geometry = java_view_drive(checks, report, "C:", "false")
    checks.equal((no_geometry.get("geometryAvailable"), no_geometry.get("size")), ("false", "0"),
                 "without geometry the size stays 0")
    checks.check("(not set)" not in out and "JNI misuse" not in out and "Java sees thrown" not in out,
                 "successful calls set every field, break no JNI rule and throw nothing")


def case_all_queries(checks, runner, args):
    status, out, err = runner.inspect("--all-queries", "--dll", args.dll_seen)
    checks.equal(status, 0, "--all-queries exits 0 although three queries fail")
    checks.equal(err, "", "every diagnostic is caught, none reaches the console")
    checks.check("the DLL's own version" in out, "header says the module and the DLL are one version")
    calls = legend(out)
    checks.equal([(n, c.split("(")[0], d) for n, c, d in calls], [
        ("1", "readLetterHddInfoAndGeometryWithZeroRights", "\\\\.\\C:"),
        ("2", "readDriveHddInfoAndGeometryWithZeroRights", "\\\\.\\PhysicalDrive0"),
        ("3", "readLetterHddInfoWithSMART", "\\\\.\\C:"),
        ("4", "readDriveHddInfoWithSMART", "\\\\.\\PhysicalDrive0"),
        ("5", "readDriveHddInfoWithAdminRights", "\\\\.\\PhysicalDrive0"),
    ], "the five module queries, in order, with their devices")
    cells = table(out)
    checks.equal(sorted(cells), sorted(DRIVE_FIELDS + ["result"]), "table rows are the record's fields and the result")
    checks.equal(cells.get("result"), ["1", "1", "0", "0", "0"], "zero-rights queries succeed, SMART and admin fail")

    # Query [1] is the DLL's drive method on the same module version.
    _, drive = java_view_drive(checks, blocks(out), "C:", "true")
    java = [drive.get(f, "").split(" ")[0] for f in DRIVE_FIELDS]
    java = [{"true": "1", "false": "0"}.get(v, v) for v in java]
    checks.equal([cells[f][0] for f in DRIVE_FIELDS], java, "query [1] shows what Java received")
    checks.equal([cells[f][1] for f in ("geometryAvailable", "size")], [cells["geometryAvailable"][0], cells["size"][0]],
                 "PhysicalDrive0 has C:'s geometry under Wine")
    for col in (2, 3, 4):
        checks.equal([cells[f][col] for f in DRIVE_FIELDS], ['""'] * 4 + ["0"] * 3,
                     "failed query [%d] leaves its record all zero" % (col + 1))

    notes = diagnostics(out)
    checks.equal(notes.get(1), ["(nothing)"], "query [1] wrote nothing")
    checks.equal(notes.get(2), ["(nothing)"], "query [2] wrote nothing")
    for n in (3, 4):
        checks.check(len(notes.get(n, [])) == 1 and SMART_VERSION_FAILED.match(notes[n][0]) is not None,
                     "query [%d] shows its SMART_GET_VERSION failure" % n, repr(notes.get(n)))
    checks.check(len(notes.get(5, [])) == 1 and DFP_VERSION_FAILED.match(notes[5][0]) is not None,
                 "query [5] shows its DFP_GET_VERSION failure", repr(notes.get(5)))


def case_unmapped(checks, runner, args):
    unable_q = "Unable to open drive \\\\.\\Q:, error code: 2:0x2"
    first, second = runner.inspect_many([["--drive", "Q:", "--all-queries", "--physical", "0,7"],
                                         ["--drive", "Q:", "--volume", "C:"]])
    status, out, err = first
    checks.equal(status, 0, "an unmapped drive is information: exit 0")
    checks.equal(err, "", "nothing reaches the console's stderr")
    report = blocks(out)
    head, volume_lines = find_block(report, 'readVolumeInfo("Q:", VolInfo) returns ')
    checks.equal(head and head.split(" returns ")[1], "false", "the volume follows --drive and fails for Q:")
    checks.equal(rows(volume_lines, 2).get("filesystemName"), "null (not set)", "a failed volume call sets nothing")
    for geometry in ("true", "false"):
        head, drive = java_view_drive(checks, report, "Q:", geometry)
        checks.equal(head and head.split(" returns ")[1], "false", "drive method returns false (withGeometry=%s)" % geometry)
        checks.equal(drive.get("stderr"), unable_q, "the open failure line stands under the call (withGeometry=%s)" % geometry)
        checks.equal([drive.get(f) for f in ("serial", "size")], ["null (not set)", "0 (not set)"],
                     "Java's object is left as it was (withGeometry=%s)" % geometry)

    calls = legend(out)
    checks.equal([d for _, _, d in calls], ["\\\\.\\Q:", "\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive7", "\\\\.\\Q:",
                                            "\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive7", "\\\\.\\PhysicalDrive0",
                                            "\\\\.\\PhysicalDrive7"], "each physical drive gets its three queries")
    notes = diagnostics(out)
    checks.equal([notes.get(1), notes.get(4)], [[unable_q], [unable_q]], "both letter queries report Q: unopenable")
    unable_7 = ["Unable to open drive \\\\.\\PhysicalDrive7, error code: 2:0x2"]
    checks.equal([notes.get(3), notes.get(6), notes.get(8)], [unable_7] * 3, "PhysicalDrive7 does not exist")
    checks.equal(table(out).get("result"), ["0", "1", "0", "0", "0", "0", "0", "0"], "only PhysicalDrive0 zero-rights answers")

    status, out, _ = second
    report = blocks(out)
    head, _ = find_block(report, 'readVolumeInfo("C:", VolInfo) returns ')
    checks.equal(head and head.split(" returns ")[1], "true", "--volume C: is asked apart from --drive Q:")
    head, _ = java_view_drive(checks, report, "Q:", "true")
    checks.equal(head and head.split(" returns ")[1], "false", "--drive Q: still fails with --volume C:")
    checks.check("The drive module's own queries" not in out, "no module queries without --all-queries")


def case_usage(checks, runner, args):
    good = [["--help"], ["--version"], ["--drive=D:", "--volume=C:", "--all-queries", "--physical=2147483647"]]
    bad = [["--bogus"], ["C:"], ["--drive"], ["--drive", "CC"], ["--drive", "1:"], ["--drive", "C:\\"],
           ["--volume", "C"], ["--volume="], ["--dll"], ["--physical", "0"], ["--all-queries", "--physical", ""],
           ["--all-queries", "--physical", "1,,2"], ["--all-queries", "--physical", "-1"],
           ["--all-queries", "--physical", "x"], ["--all-queries", "--physical", "2147483648"]]
    if args.bits == "arm64":
        # The parser is the same source on every architecture, and each run
        # under qemu costs time: one wrong option, one missing value, one
        # value out of range show that this build reports them alike.
        bad = [["--bogus"], ["--drive"], ["--all-queries", "--physical", "2147483648"]]
    results = runner.inspect_many(good + bad)
    status, out, err = results[0]
    checks.equal(status, 0, "--help exits 0")
    checks.check(out.startswith("usage: kestrun-inspect") and err == "", "--help prints usage on stdout")
    for option in ("--dll PATH", "--drive X:", "--volume X:", "--physical N[,N...]", "--all-queries", "--help",
                   "--version", "readDriveHddInfoWithAdminRights", "Exit status"):
        checks.check(option in out, "--help explains " + option)
    status, out, _ = results[1]
    checks.equal((status, out), (0, "kestrun-inspect %s\n" % args.version), "--version prints the project's version")
    for argv, (status, out, err) in zip(bad, results[len(good):]):
        checks.check(status == 2 and out == "" and "usage error" in err and "usage: kestrun-inspect" in err,
                     "usage error for %r" % argv, "exit %d, stdout %r, stderr %r" % (status, out[:60], err[:120]))
    status, out, _ = results[2]
    checks.equal(status, 0, "--name=value forms and the largest drive number are accepted")
    checks.check("readDriveHddInfoWithSMART(2147483647)" in out and 'readVolumeInfo("C:", VolInfo)' in out,
                 "the values given are the ones used")


def case_dll_errors(checks, runner, args):
    missing, foreign, unix = runner.inspect_many([["--dll", "no-such-kestrun.dll"], ["--dll", "kernel32.dll"],
                                                  ["--dll", args.dll_seen]])
    status, out, err = missing
    checks.check(status == 1 and out == "" and "LoadLibraryA(no-such-kestrun.dll) failed" in err,
                 "a DLL that cannot be loaded exits 1", "exit %d, stderr %r" % (status, err))
    status, out, err = foreign
    checks.check(status == 1 and out == "" and "GetProcAddress(Java_net_orvek_vesk_1orla_networkinfo_Vandrel_" in err,
                 "a DLL without the exports exits 1", "exit %d, stderr %r" % (status, err))
    status, out, _ = unix
    dll_line = header(out).get("DLL", "")
    checks.check(status == 0 and dll_line == args.dll_seen.replace("/", "\\"),
                 "--dll with a Unix path loads that DLL", "exit %d, DLL %r" % (status, dll_line))


CASES = {
    "java_view": case_java_view,
    "all_queries": case_all_queries,
    "unmapped": case_unmapped,
    "usage": case_usage,
    "dll_errors": case_dll_errors,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--bits", choices=sorted(DLL_NAMES), required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--cross-dir", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    args.inspect = os.path.join(args.cross_dir, "tools", "inspect", "kestrun-inspect.exe")
    args.loader = os.path.join(args.cross_dir, "tools", "loader", "kestrun-loader.exe")
    args.dll = os.path.join(os.path.abspath(args.cross_dir), "build", DLL_NAMES[args.bits])
    # The DLL's Unix path as the program sees it.
    args.dll_seen = ARM64_FOLDER + "/build/" + DLL_NAMES[args.bits] if args.bits == "arm64" else args.dll
    checks = Checks()
    try:
        CASES[args.case](checks, Runner(args), args)
    except Exception as e:  # a report the parser cannot read is a failure too
        checks.check(False, "report could be read", "%s: %s" % (type(e).__name__, e))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
