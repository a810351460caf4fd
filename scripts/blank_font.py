#!/usr/bin/env python3
# Writes resources/blank.ttf: a TrueType font of one empty glyph, family
# "Tolvane Blank". The app registers and removes it when its main window has
# closed, which makes Qt drop the font engines the window's text had loaded.
# Usage: scripts/blank_font.py resources/blank.ttf
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def name_table(records):
    strings, entries = b"", b""
    for name_id, text in records:
        value = text.encode("utf-16-be")
        entries += struct.pack(">6H", 3, 1, 0x409, name_id, len(value), len(strings))
        strings += value
    return struct.pack(">3H", 0, len(records), 6 + 12 * len(records)) + entries + strings


tables = {
    # version, revision, checkSumAdjustment (set below), magic, flags, unitsPerEm,
    # dates, bounding box, macStyle, lowestRecPPEM, direction hint, short loca, glyf format
    b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0),
    # ascender 800, descender -200, advance 500, one horizontal metric
    b"hhea": struct.pack(">I3hH11hH", 0x10000, 800, -200, 0, 500, *([0] * 3), 1, *([0] * 7), 1),
    b"hmtx": struct.pack(">Hh", 500, 0),
    b"loca": struct.pack(">HH", 0, 0),
    b"maxp": struct.pack(">IH", 0x5000, 1),
    b"name": name_table([(1, "Tolvane Blank"), (2, "Regular")]),
}

tags = sorted(tables)
selector = len(tags).bit_length() - 1
search_range = 16 << selector
offset = 12 + 16 * len(tags)
directory, body = b"", b""
for tag in tags:
    data = tables[tag]
    directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
    body += data + b"\0" * (-len(data) % 4)
font = struct.pack(">IHHHH", 0x10000, len(tags), search_range, selector, 16 * len(tags) - search_range) + directory + body
head = font.index(tables[b"head"])
font = font[: head + 8] + struct.pack(">I", (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF) + font[head + 12 :]
with open(sys.argv[1], "wb") as out:
    out.write(font)
