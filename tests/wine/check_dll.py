#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks a built Kestrun DLL the way a JVM and a user's machine will see it.

  check_dll.py --bits 32|64 --objdump PROGRAM DLL
  check_dll.py --arm64 --objdump LLVM_OBJDUMP DLL

Reads the PE file directly (exports, imports, machine, hardening flags,
sections) and disassembles the exported functions with objdump. The DLL is
stripped, so each function is found from its export address and followed
through its jumps to every ret it can reach, and to the stack protector's
failure routine. ARM64 has one calling convention, so its returns need no
check; the ARM64 DLL has no C runtime start-up code before its own entry
point, so that entry point must seed the very guard the exports compare
against. Prints one line per check and
"N passed, M failed"; exits non-zero on any failure.
"""
import argparse
import bisect
import itertools
import os
import re
import struct
import subprocess
import sys

PREFIX = "Java_net_orvek_vesk_1orla_networkinfo_Vandrel_"
# Export name -> bytes of arguments a 32-bit stdcall callee removes.
EXPORTS = {
    PREFIX + "getCommonAppdataDir": 8,
    PREFIX + "getLocalEthernetProperties": 24,
    PREFIX + "readVolumeInfo": 16,
    PREFIX + "readLetterHddInfoAndGeometryWithZeroRights": 20,
}
ALLOWED_IMPORTS = {"kernel32.dll", "iphlpapi.dll", "shell32.dll", "msvcrt.dll"}
MACHINES = {32: 0x14C, 64: 0x8664, "arm64": 0xAA64}
# The diagnostics must go through msvcrt's own formatters.
MSVCRT_FORMATTERS = {"fprintf", "sprintf", "_vsnprintf"}
# Text only mingw's bundled printf (__mingw_pformat) carries.
MINGW_FORMATTER_TEXT = (b"(null)", b"Infinity")
DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT = 0x40, 0x20, 0x100
RELOCS_STRIPPED = 0x1
EXECUTE, WRITE = 0x20000000, 0x80000000


class PeFile:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, nsections, self.timestamp, _, _, opt_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic == 0x10B:
            self.image_base = struct.unpack_from("<I", d, opt + 28)[0]
            dirs, self.pointer = opt + 96, 4
        elif magic == 0x20B:
            self.image_base = struct.unpack_from("<Q", d, opt + 24)[0]
            dirs, self.pointer = opt + 112, 8
        else:
            raise ValueError("unknown optional header magic %#x" % magic)
        self.dll_characteristics = struct.unpack_from("<H", d, opt + 70)[0]
        self.entry = struct.unpack_from("<I", d, opt + 16)[0]
        self.directories = [struct.unpack_from("<II", d, dirs + 8 * i) for i in range(6)]
        self.sections = []
        for i in range(nsections):
            s = opt + opt_size + 40 * i
            name = d[s:s + 8].rstrip(b"\0").decode("ascii", "replace")
            vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", d, s + 8)
            flags = struct.unpack_from("<I", d, s + 36)[0]
            self.sections.append((name, vaddr, max(vsize, rawsize), rawptr, rawsize, flags))

    def section_of(self, rva):
        for s in self.sections:
            if s[1] <= rva < s[1] + s[2]:
                return s
        return None

    def offset(self, rva):
        s = self.section_of(rva)
        if s is None or rva - s[1] >= s[4]:
            raise ValueError("RVA %#x is not backed by the file" % rva)
        return s[3] + rva - s[1]

    def cstring(self, rva):
        off = self.offset(rva)
        end = self.data.index(b"\0", off)
        return self.data[off:end].decode("latin-1")

    def exports(self):
        """(directory name, number of functions, {name: rva})"""
        rva, size = self.directories[0]
        if not rva:
            return None, 0, {}
        off = self.offset(rva)
        (_, _, _, _, name_rva, _, nfuncs, nnames, funcs, names, ords) = struct.unpack_from("<IIHHIIIIIII", self.data, off)
        result = {}
        for i in range(nnames):
            name = self.cstring(struct.unpack_from("<I", self.data, self.offset(names + 4 * i))[0])
            ordinal = struct.unpack_from("<H", self.data, self.offset(ords + 2 * i))[0]
            result[name] = struct.unpack_from("<I", self.data, self.offset(funcs + 4 * ordinal))[0]
        return self.cstring(name_rva), nfuncs, result

    def imports(self):
        """{dll name: {function: address of its import slot}}"""
        rva, _ = self.directories[1]
        result = {}
        off = self.offset(rva) if rva else None
        fmt, by_ordinal = ("<Q", 1 << 63) if self.pointer == 8 else ("<I", 1 << 31)
        while off is not None:
            entry = struct.unpack_from("<IIIII", self.data, off)
            if not any(entry):
                break
            functions = result.setdefault(self.cstring(entry[3]), {})
            for i in itertools.count():
                thunk = struct.unpack_from(fmt, self.data, self.offset(entry[0] + i * self.pointer))[0]
                if not thunk:
                    break
                name = "#%d" % (thunk & 0xFFFF) if thunk & by_ordinal else self.cstring(thunk + 2)
                functions[name] = self.image_base + entry[4] + i * self.pointer
            off += 20
        return result


INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(.*)$")
PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "notrack", "bnd", "data16", "cs", "ds"}


def disassemble(objdump, path):
    """{address: (mnemonic, operands)} for .text, plus the sorted addresses."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-j", ".text", path],
                         check=True, capture_output=True, text=True).stdout
    code = {}
    for line in out.splitlines():
        m = INSTRUCTION.match(line)
        if not m:
            continue
        words = m.group(2).split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if words:
            code[int(m.group(1), 16)] = (words[0], " ".join(words[1:]))
    return code, sorted(code)


def call_target(operands):
    m = re.match(r"^(?:0x)?([0-9a-f]+)$", operands)
    return int(m.group(1), 16) if m else None


def reachable_rets(code, order, entry, other_entries, visited=None, noreturn=()):
    """Follows the function from its entry through every jump; returns the
    rets it reaches as (address, operand) and anything it could not follow.
    Instructions met on the way go into `visited`; a call into `noreturn`
    ends the path."""
    rets, problems, seen = [], [], set()
    work = [entry]
    while work:
        addr = work.pop()
        while addr not in seen:
            if addr not in code:
                problems.append("no instruction at %#x" % addr)
                break
            seen.add(addr)
            mnemonic, operands = code[addr]
            i = bisect.bisect_right(order, addr)
            following = order[i] if i < len(order) else None
            if visited is not None:
                visited.add((mnemonic, operands))
            if mnemonic.startswith("call") and call_target(operands) in noreturn:
                break
            if mnemonic.startswith("ret"):
                rets.append((addr, operands))
                break
            if mnemonic in ("hlt", "ud2", "int3"):
                break
            if mnemonic.startswith("j") or mnemonic.startswith("loop"):
                target = operands.split()[0] if operands else ""
                if target.startswith("*"):
                    if "(," in target:
                        problems.append("jump table at %#x not followed" % addr)
                    break  # a tail call through the import table
                target = int(target, 16)
                conditional = not mnemonic.startswith("jmp")
                if target in other_entries:
                    problems.append("tail call at %#x into another export" % addr)
                else:
                    work.append(target)
                if not conditional:
                    break
            if following is None:
                problems.append("ran off the end of .text at %#x" % addr)
                break
            addr = following
    return rets, problems


ARM64_BRANCH = re.compile(r"^(b|b\.\w+|cbn?z|tbn?z)$")
ARM64_FLOW = re.compile(r"^(b|bl|blr|br|ret|brk|b\.\w+|cbn?z|tbn?z)$")
ARM64_NO_DESTINATION = ("st", "cmp", "cmn", "tst", "ccm", "nop")


def arm64_hex(operands):
    """The last plain hex address among the operands (a branch target)."""
    found = re.findall(r"(?:^|[ ,])0x([0-9a-f]+)(?= <|$)", operands)
    return int(found[-1], 16) if found else None


def arm64_walk(code, order, entry, noreturn=()):
    """Follows an ARM64 function through its branches (not into calls): the
    rets, the calls, the addresses it loads and stores through adrp, the brk
    immediates, and anything it could not follow. A bl into `noreturn`, a br
    (tail call) or a brk ends a path."""
    got = {"ret": [], "bl": set(), "ldr": set(), "str": set(), "brk": set(), "problems": []}
    seen, work = set(), [(entry, {})]
    while work:
        addr, pages = work.pop()
        while addr not in seen:
            if addr not in code:
                got["problems"].append("no instruction at %#x" % addr)
                break
            seen.add(addr)
            op, operands = code[addr]
            regs = [r.strip("[]!") for r in operands.split(", ")]
            imm = int(regs[-1][1:], 0) if regs[-1].startswith("#") else 0
            target = arm64_hex(operands)
            if op in ("ldr", "str") and len(regs) > 1 and regs[1] in pages:
                got[op].add(pages[regs[1]] + imm)
            if op == "adrp" or (op == "add" and regs[1] in pages):
                pages = dict(pages, **{regs[0]: target if op == "adrp" else pages[regs[1]] + imm})
            elif not (op.startswith(ARM64_NO_DESTINATION) or ARM64_FLOW.match(op)):
                pages = {r: v for r, v in pages.items() if r != regs[0]}  # overwritten
            if op in ("bl", "blr"):  # a call keeps only the callee-saved x19-x28
                pages = {r: v for r, v in pages.items() if r in {"x%d" % n for n in range(19, 29)}}
            if op == "ret":
                got["ret"].append(addr)
            elif op in ("bl", "brk"):
                got[op].add(target if op == "bl" else imm)
            if ARM64_BRANCH.match(op):
                work.append((target, pages))
            if op in ("b", "br", "brk", "ret") or (op == "bl" and target in noreturn):
                break
            i = bisect.bisect_right(order, addr)
            if i == len(order):
                got["problems"].append("ran off the end of .text at %#x" % addr)
                break
            addr = order[i]
    return got


def check_arm64_code(pe, objdump, exports, by_lower, record):
    code, order = disassemble(objdump, pe.path)
    names = {slot: name for functions in by_lower.values() for name, slot in functions.items()}
    writable = [(pe.image_base + s[1], s[2]) for s in pe.sections if s[5] & WRITE]

    def in_writable(address):
        return any(0 <= address - base < size for base, size in writable)

    def imports(walked):
        """The imports a function loads itself or through a thunk it calls
        (adrp x16; ldr x16; br x16)."""
        thunks = [arm64_walk(code, order, t) for t in walked["bl"] if t in code]
        return {names[a] for w in [walked] + [t for t in thunks if not t["bl"] and not t["ret"]]
                for a in w["ldr"] if a in names}

    def pointer_at(address):
        """A writable address the linker stored at `address` (a .refptr)."""
        try:
            value = struct.unpack_from("<Q", pe.data, pe.offset(address - pe.image_base))[0]
        except (ValueError, struct.error):
            return None
        return value if in_writable(value) else None

    # The failure routine: fail-fast (brk #0xF003, Windows' __fastfail on
    # ARM64), then kernel32's TerminateProcess; it never returns.
    fail_fast = set()
    for target in {arm64_hex(ops) for op, ops in code.values() if op == "bl"} & set(code):
        walked = arm64_walk(code, order, target)
        if not walked["ret"] and not walked["problems"] and 0xF003 in walked["brk"] \
                and "TerminateProcess" in imports(walked):
            fail_fast.add(target)

    # The guard: what the entry point, or a routine it calls, stores after
    # reading the time and the performance counter.
    start = arm64_walk(code, order, pe.image_base + pe.entry)
    seeded = set()
    for walked in [start] + [arm64_walk(code, order, t) for t in start["bl"] if t in code]:
        if {"GetSystemTimeAsFileTime", "QueryPerformanceCounter"} <= imports(walked):
            seeded |= {a for a in walked["str"] if in_writable(a)}
    record("entry_seeds_guard", [] if seeded else ["the entry point seeds no guard"],
           "entry RVA %#x stores the guard at %s" % (pe.entry, ", ".join("%#x" % a for a in sorted(seeded))))

    for name, rva in sorted(exports.items()):
        if name not in EXPORTS:
            continue
        walked = arm64_walk(code, order, pe.image_base + rva, fail_fast)
        faults = list(walked["problems"])
        if not walked["bl"] & fail_fast:
            faults.append("no stack-protector check: never calls the fail-fast routine")
        # The guard is read directly or through a pointer the linker stored.
        guards = {a for a in walked["ldr"] if in_writable(a)} | {pointer_at(a) for a in walked["ldr"]}
        if seeded and not guards & seeded:
            faults.append("compares against no guard the entry point seeds")
        if not walked["ret"]:
            faults.append("no ret reachable")
        record("guard." + name[len(PREFIX):], faults,
               "%d ret(s), stack check against the seeded guard" % len(walked["ret"]))


def ret_bytes(operands):
    if not operands:
        return 0
    m = re.match(r"^\$0x([0-9a-f]+)$", operands)
    return int(m.group(1), 16) if m else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bits", type=int, choices=(32, 64))
    parser.add_argument("--arm64", action="store_true")
    parser.add_argument("--objdump")
    parser.add_argument("dll")
    args = parser.parse_args()
    if args.arm64 == (args.bits is not None) or not args.objdump:
        parser.error("give --arm64 or --bits, with --objdump")
    machine = "arm64" if args.arm64 else args.bits

    passed = failed = 0

    def record(name, problems, detail):
        nonlocal passed, failed
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            passed += 1
            print("PASS %s: %s" % (name, detail))

    try:
        pe = PeFile(args.dll)
    except (OSError, ValueError, struct.error) as e:
        record("read", [str(e)], "")
        print("%d passed, %d failed" % (passed, failed))
        return 1
    filename = os.path.basename(args.dll)

    record("machine", [] if pe.machine == MACHINES[machine] else ["machine %#x" % pe.machine],
           "ARM64 (%#x)" % pe.machine if args.arm64 else "%d-bit x86 (%#x)" % (args.bits, pe.machine))

    dir_name, nfuncs, exports = pe.exports()
    problems = []
    if set(exports) != set(EXPORTS):
        problems.append("exports %s" % sorted(exports))
    if nfuncs != len(EXPORTS):
        problems.append("%d exported functions (ordinal-only exports count too)" % nfuncs)
    record("exports", problems, "exactly the four natives")

    # A JVM looks up the plain names; stdcall decoration would hide them.
    decorated = [n for n in exports if "@" in n or n.startswith("_")]
    record("plain_names", ["decorated: %s" % decorated] if decorated else [], "no @ suffix, no leading underscore")

    record("export_directory_name", [] if dir_name == filename else ["named %r" % dir_name], dir_name)

    imports = pe.imports()
    by_lower = {n.lower(): functions for n, functions in imports.items()}
    record("imports", [] if set(by_lower) == ALLOWED_IMPORTS else ["imports %s" % sorted(imports)],
           ", ".join(imports))
    missing = MSVCRT_FORMATTERS - set(by_lower.get("msvcrt.dll", {}))
    record("msvcrt_formatters", ["not imported from msvcrt: %s" % sorted(missing)] if missing else [],
           ", ".join(sorted(MSVCRT_FORMATTERS)))
    found = [t.decode() for t in MINGW_FORMATTER_TEXT if t in pe.data]
    record("no_mingw_formatter", ["mingw's printf linked (%s)" % ", ".join(found)] if found else [],
           "none of %s" % ", ".join(t.decode() for t in MINGW_FORMATTER_TEXT))

    wanted = DYNAMIC_BASE | NX_COMPAT | (HIGH_ENTROPY_VA if args.bits == 64 or args.arm64 else 0)
    problems = ["DllCharacteristics %#x lacks %#x" % (pe.dll_characteristics, wanted)] \
        if pe.dll_characteristics & wanted != wanted else []
    if pe.characteristics & RELOCS_STRIPPED:
        problems.append("relocations stripped: cannot be moved")
    elif not pe.directories[5][0]:
        # x86 code addresses its data absolutely; ARM64 code reaches it
        # PC-relative, so an ARM64 DLL needs a table only for pointers
        # stored in its sections, which would then point at the old base.
        end = pe.image_base + max(s[1] + s[2] for s in pe.sections)
        pointers = [(n, hex(ptr + 8 * i)) for n, _, _, ptr, size, _ in pe.sections
                    for i, v in enumerate(struct.unpack_from("<%dQ" % (size // 8), pe.data, ptr))
                    if pe.image_base <= v < end] if args.arm64 else [None]
        if pointers:
            where = " (pointers in %s)" % pointers[:3] if args.arm64 else ""
            problems.append("no base relocations: cannot be moved" + where)
    record("aslr_nx", problems, "DllCharacteristics %#x, relocatable" % pe.dll_characteristics)
    wx = [s[0] for s in pe.sections if s[5] & EXECUTE and s[5] & WRITE]
    record("no_writable_code", ["writable and executable: %s" % wx] if wx else [],
           "%d sections" % len(pe.sections))

    if args.arm64:
        check_arm64_code(pe, args.objdump, exports, by_lower, record)
        print("%d passed, %d failed" % (passed, failed))
        return 0 if failed == 0 and passed > 0 else 1
    code, order = disassemble(args.objdump, args.dll)
    entries = {pe.image_base + rva: name for name, rva in exports.items()}
    terminate = by_lower.get("kernel32.dll", {}).get("TerminateProcess")

    def fails_fast(start):
        """A routine that never returns and ends the process: int 0x29
        (fail-fast), then kernel32's TerminateProcess."""
        inner = set()
        rets, problems = reachable_rets(code, order, start, set(entries), inner)
        fast = any(code[a] == ("int", "$0x29") for a in order[bisect.bisect_left(order, start):][:40])
        # Import slots are named as "# 0x..." (rip-relative) or as a plain
        # absolute address, called through or loaded into a register first.
        slots = {int(x, 16) for _, ops in inner for x in re.findall(r"(?:# |^\*?)0x([0-9a-f]+)(?:,|$)", ops)}
        return not rets and not problems and fast and terminate in slots

    targets = {call_target(ops) for mnemonic, ops in code.values() if mnemonic.startswith("call")}
    fail_fast = {t for t in targets if t in code and fails_fast(t)}
    for name, rva in sorted(exports.items()):
        if name not in EXPORTS:
            continue
        short = name[len(PREFIX):]
        entry = pe.image_base + rva
        section = pe.section_of(rva)
        if section is None or not section[5] & 0x20000000:
            record("ret." + short, ["export RVA %#x is not in executable code" % rva], "")
            continue
        visited = set()
        rets, problems = reachable_rets(code, order, entry, set(entries) - {entry}, visited, fail_fast)
        if not {call_target(o) for m, o in visited if m.startswith("call")} & fail_fast:
            problems.append("no stack-protector check: never calls the fail-fast routine")
        expected = EXPORTS[name] if args.bits == 32 else 0
        if not rets:
            problems.append("no ret reachable")
        for addr, operands in rets:
            got = ret_bytes(operands)
            if got != expected:
                problems.append("ret %s at %#x, expected %s" % (operands or "(plain)", addr,
                                                                "$%#x" % expected if expected else "plain ret"))
        shown = "ret $%#x" % expected if expected else "ret"
        record("ret." + short, problems, "%d ret(s), all %s, stack check present (entry RVA %#x)"
               % (len(rets), shown, rva))

    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
