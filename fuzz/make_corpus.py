#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the committed starting corpus of each fuzz target (fuzz/corpus/).

The targets read their inputs through FuzzedDataProvider: integers are taken
from the END of the input (the last byte is the most significant byte of the
first integer taken), byte runs and strings from the front. The helpers below
build inputs in that layout, so each file is a readable, meaningful case.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def tail(*values):
    """Integers in the order the target takes them: (value, width, minimum)."""
    out = b""
    for value, width, minimum in values:
        out = (value - minimum).to_bytes(width, "little") + out
    return out


def write(target, name, data):
    d = os.path.join(ROOT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


INT_MIN = -(2 ** 31)


def flip_case(name, text, pos, flip, fill=0):
    # data = 4 bytes of "descriptor" in front so that a position of 4 starts the text.
    data = b"\x00\x00\x00\x00" + text + b"\x00"
    write("flip_and_code_bytes", name,
          data + tail((pos, 4, INT_MIN), (flip, 4, INT_MIN), (fill, 1, 0)))


flip_case("hex_plain", b"3132333435", 4, 0)
flip_case("hex_flipped_odd", b"2020314132", 4, 1)
flip_case("raw_text", b"WD-WX1234", 4, 0)
flip_case("raw_text_flipped", b"WD-WX1234", 4, 1, fill=0x41)
flip_case("hex_odd_digits", b"41424", 4, 0, fill=0x37)
flip_case("spaces_as_zero_pairs", b"    ", 4, 0)
flip_case("long_hex", b"41" * 1200, 4, 1)
flip_case("long_raw", b"Z" * 1200, 4, 0)
flip_case("not_printable", b"AB\x01CD", 4, 0)
flip_case("position_negative", b"4142", -4, 0)


def descriptor(removable, vendor, product, revision, serial, extra=b""):
    """A storage device descriptor with its strings behind the 40-byte head."""
    strings = b""
    offsets = []
    for s in (vendor, product, revision, serial):
        if s is None:
            offsets.append(0)
            continue
        offsets.append(40 + len(strings))
        strings += s + b"\x00"
    head = struct.pack("<IIBBBB4iII4x", 1, 40 + len(strings), 0, 0, removable, 0, *offsets, 11, 0)
    return head + strings + extra


def geometry(media, size):
    # DISK_GEOMETRY: Cylinders, MediaType, TracksPerCylinder, SectorsPerTrack, BytesPerSector
    return struct.pack("<qIIII", size // (255 * 63 * 512), media, 255, 63, 512) + struct.pack("<q", size)


def zero_rights_case(name, desc, geo, with_geometry=1, geometry_fails=0, descriptor_fails=0,
                     open_fails=0, count=None, steer=0, offsets=(0, 0, 0, 0), drive=b"C:"):
    mode = with_geometry | geometry_fails << 1 | (0x1C if descriptor_fails else 0) | (
        0xE0 if open_fails else 0)
    front = drive.replace(b"\\", b"\\\\") + b"\\;" + geo + desc
    # Taken from the end: mode, countGiven, count (2 bytes), steer, four
    # offsets, the geometry length (1 byte).
    back = tail((mode, 1, 0), (1 if count is not None else 0, 1, 0), (count or 0, 2, 0),
                (steer, 1, 0), (offsets[0], 2, 0), (offsets[1], 2, 0), (offsets[2], 2, 0),
                (offsets[3], 2, 0), (len(geo), 1, 0))
    write("zero_rights_reply", name, front + back)


def hexed(text):
    return text.hex().encode()


def swapped(text):
    b = bytearray(text)
    for i in range(0, len(b) - 1, 2):
        b[i], b[i + 1] = b[i + 1], b[i]
    return bytes(b)


ata = descriptor(0, None, b"Samsung SSD 870 EVO 1TB", b"SVT01B6Q",
                 hexed(swapped(b"S6PTNM0R123456X ")))
zero_rights_case("ata_hex_serial", ata, geometry(12, 1000204886016))
usb = descriptor(1, b"SanDisk ", b"Cruzer Blade    ", b"1.00", b"4C530001230419117362")
zero_rights_case("usb_stick", usb, geometry(11, 15631122432))
zero_rights_case("no_serial_no_geometry", descriptor(0, b"ATA", b"WDC WD10EZEX", b"01.01A01", None),
                 b"", with_geometry=0)
zero_rights_case("count_beyond_reply", usb, geometry(12, 512), count=15000, steer=1,
                 offsets=(40, 49, 66, 71))
zero_rights_case("short_count", usb, geometry(12, 512), count=45)
zero_rights_case("geometry_fails", ata, b"", geometry_fails=1)
zero_rights_case("descriptor_fails", ata, b"", descriptor_fails=1)
zero_rights_case("open_fails", ata, b"", open_fails=1, drive=b"PhysicalDrive0")


def identify(serial, firmware, model, removable=False, lba28=0, lba48=None):
    words = [0] * 256
    if removable:
        words[0] |= 0x80

    def put(first, text, count):
        text = text.ljust(2 * count)
        for i in range(count):
            words[first + i] = text[2 * i] << 8 | text[2 * i + 1]

    put(10, serial, 10)
    put(23, firmware, 4)
    put(27, model, 20)
    words[60] = lba28 & 0xFFFF
    words[61] = lba28 >> 16
    if lba48 is not None:
        words[83] |= 0x400
        for i in range(4):
            words[100 + i] = (lba48 >> (16 * i)) & 0xFFFF
    block = struct.pack("<256H", *words)
    return b"\x00" * 16 + block + b"\x00"


write("decode_result", "lba48_disk",
      identify(b"     WD-WCC6Y0123456", b"01.01A01", b"WDC WD10EZEX-08WN4A0", lba28=0x0FFFFFFF,
               lba48=1953525168))
write("decode_result", "lba28_removable",
      identify(b"CF0001", b"V1.0", b"Compact Flash", removable=True, lba28=0x10000))
write("decode_result", "all_zero", b"\x00" * 529)
write("decode_result", "all_ones", b"\xff" * 529)

for name, text in (("padded", b"  ST1000DM003-1CH1  "), ("all_whitespace", b" \t\n\v\f\r "),
                   ("empty", b""), ("inner_spaces", b"a b\tc"), ("embedded_zero", b" x\x00 y "),
                   ("high_bytes", b"\xa0\x85caf\xe9\xa0")):
    write("trim", name, text)
