#!/usr/bin/env python3
"""Writes edge.stack, edge.bin (MacBinary) and edge.hqx (BinHex 4.0, by macutils' binhex): a
small HyperCard stack whose parts and resources show the import's edge cases.

Cards 20 and 21 on background 30 (page 10: card 20 marked); the background has a scrolling
field 1 with its own text and a text per card, and a popup button 2; card 20 a rectangle field
3 with "ab" / "cd" in runs at 0 of style 5 (font 3 "Geneva", bold, size 18) and at 4 of style 6 (none) and a default
button 4 with icon 1000; an unknown block "WHAT". The resource fork: ICON 1000 "star", CURS 7
"hand" with its hot spot at 10, 3, "snd " 9 "boing" at base note 72 and an unnamed PICT 128.

    make_edge.py OUT_DIR
"""

import os
import struct
import subprocess
import sys


def block(kind, ident, body):
    body = bytearray(body) + bytearray(max(0, 12 - len(body)))
    struct.pack_into(">I4sI", body, 0, len(body), kind, ident)
    return bytes(body)


def stack_block():
    b = bytearray(1540)
    b[108] = 2
    struct.pack_into(">HH", b, 440, 100, 200)
    b[1536:1540] = b"on\r\0"
    return block(b"STAK", 1, b)


def list_block():
    b = bytearray(60)
    struct.pack_into(">H", b, 28, 8)
    struct.pack_into(">IH", b, 48, 10, 2)
    return block(b"LIST", 2, b)


def page_block():
    b = bytearray(48)
    struct.pack_into(">IBxxxIB", b, 24, 20, 0x10, 21, 0)
    return block(b"PAGE", 10, b)


def part(kind, number, style, name):
    e = bytearray(30)
    e[4] = kind
    e[2:4] = struct.pack(">H", number)
    struct.pack_into(">hhhh", e, 6, 10, 10, 40, 90)
    e[15] = style
    struct.pack_into(">HhHHHH", e, 18, 1000, 0, 0, 12, 0x0100, 16)
    e += name + b"\0\0" + b"on mouseUp\rend mouseUp\0"
    if len(e) % 2:
        e += b"\0"
    struct.pack_into(">H", e, 0, len(e))
    return bytes(e)


def contents(number, text, runs=None):
    if runs is None:
        body = b"\0" + text
    else:
        body = struct.pack(">H", 0x8000 | (2 + 4 * len(runs)))
        body += b"".join(struct.pack(">HH", at, style) for at, style in runs) + text
    e = struct.pack(">hH", number, len(body)) + body
    if len(e) % 2:
        e += b"\0"
    return e


def card(ident, parts, texts):
    b = bytearray(54)
    struct.pack_into(">I", b, 36, 30)
    struct.pack_into(">H", b, 40, len(parts))
    struct.pack_into(">H", b, 48, len(texts))
    b += b"".join(parts) + b"".join(texts) + b"name\0--\0"
    return block(b"CARD", ident, b)


def background(parts, texts):
    b = bytearray(50)
    struct.pack_into(">H", b, 36, len(parts))
    struct.pack_into(">H", b, 44, len(texts))
    b += b"".join(parts) + b"".join(texts) + b"bg\0\0"
    return block(b"BKGD", 30, b)


def style_block():
    b = bytearray(48)
    struct.pack_into(">I", b, 16, 1)
    struct.pack_into(">IxxxxxxxxHHH", b, 24, 5, 3, 0x0100, 18)
    return block(b"STBL", 3, b)


def font_block():
    b = bytearray(24)
    struct.pack_into(">H", b, 18, 1)
    b += struct.pack(">H", 3) + b"Geneva\0\0"
    return block(b"FTBL", 4, b)


def resource_fork(items):
    data, offsets = b"", []
    for _, _, _, body in items:
        offsets.append(len(data))
        data += struct.pack(">I", len(body)) + body
    names, name_offsets = b"", []
    for _, _, name, _ in items:
        if name is None:
            name_offsets.append(0xFFFF)
        else:
            name_offsets.append(len(names))
            names += bytes([len(name)]) + name
    count = len(items)
    table = bytearray(30 + 8 * count + 12 * count)
    struct.pack_into(">HH", table, 26, len(table), count - 1)
    for i, (kind, ident, _, _) in enumerate(items):
        table[30 + 8 * i:34 + 8 * i] = kind
        struct.pack_into(">hHI", table, 30 + 8 * count + 12 * i, ident, name_offsets[i],
                         offsets[i])
    table += names
    return struct.pack(">IIII", 16, 16 + len(data), len(data), len(table)) + data + bytes(table)


def main():
    out = sys.argv[1]
    data = b"".join([
        stack_block(), list_block(), style_block(), font_block(), page_block(),
        background([part(2, 1, 7, b"shared"), part(1, 2, 11, b"menu")], [contents(1, b"x")]),
        card(20, [part(2, 3, 2, b"f"), part(1, 4, 9, b"ok")],
             [contents(-3, b"ab\rcd", [(0, 5), (4, 6)]), contents(1, b"on 20")]),
        card(21, [], [contents(1, b"on 21")]),
        block(b"WHAT", 0, b""), block(b"TAIL", 0, b"")])
    sound = bytearray(42)
    struct.pack_into(">H", sound, 0, 1)
    struct.pack_into(">I", sound, 16, 20)
    struct.pack_into(">I", sound, 24, 4)
    struct.pack_into(">H", sound, 28, 22254)
    sound[41] = 72
    sound += bytes([128, 200, 10, 255])
    cursor = bytes(range(64)) + struct.pack(">hh", 3, 10)
    fork = resource_fork([(b"ICON", 1000, b"star", bytes([0xF0] * 128)),
                          (b"CURS", 7, b"hand", cursor), (b"snd ", 9, b"boing", bytes(sound)),
                          (b"PICT", 128, None, b"\0\0")])
    header = bytearray(128)
    header[1] = 4
    header[2:6] = b"Edge"
    header[65:69] = b"STAK"
    struct.pack_into(">II", header, 83, len(data), len(fork))

    def padded(fork_bytes):
        return fork_bytes + bytes(-len(fork_bytes) % 128)

    macbinary = bytes(header) + padded(data) + padded(fork)
    with open(os.path.join(out, "edge.stack"), "wb") as f:
        f.write(data)
    with open(os.path.join(out, "edge.bin"), "wb") as f:
        f.write(macbinary)
    text = subprocess.run(["binhex", os.path.join(out, "edge.bin")], capture_output=True,
                          check=True).stdout
    with open(os.path.join(out, "edge.hqx"), "wb") as f:
        f.write(b"(This file must be converted with BinHex 4.0)\n" + text.split(b"\n", 1)[1])


if __name__ == "__main__":
    main()
