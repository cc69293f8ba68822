#!/usr/bin/python3
"""Reads the clipboard's "styles" bytes of the clipboard golden case (the base64 line block of
clipboard.expected after the RTF) with the stored layout of object pickles, styled text,
paragraphs and runs, written here from the layout rather than from the engine, and checks what
they hold.

    clipboard_styles.py          prints what the pickle holds
    clipboard_styles.py --check  compares it with the description below
"""

import base64
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

EXPECTED = """font 0: Helvetica,unicode 14 0x55
font 1: Courier,unicode 14 0x57
paragraph 'one bold' attributes 0x1 align 1
  run 0+4 font 0
  run 4+4 font 1 own font,style color ffff,0000,0000
paragraph 'item' attributes 0x20002 list style 4 depth 1 metadata 'item data'
  run 0+4 font 0 link 'go' metadata 'note'
paragraph 'next' attributes 0x2 list style 4 depth 1
  run 0+4 font 0"""


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, count):
        if self.at + count > len(self.data):
            raise ValueError("the bytes end at %d" % self.at)
        piece = self.data[self.at:self.at + count]
        self.at += count
        return piece

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def compact(self):
        first = self.u16()
        if first & 0x8000 == 0:
            return first
        return (first & 0x7FFF) | self.u16() << 15

    def string(self):
        return self.take(self.compact()).decode("utf-8")

    def peek(self):
        return self.data[self.at] if self.at < len(self.data) else None


FONT_BITS = 0x07000000


def run(reader, tag, lines):
    end = None
    if tag == 27:
        length = reader.compact()
        end = reader.at + length
    flags = reader.u32()
    font = None
    if flags & 0x8:
        font = reader.u16()
        # The three font bits are stored inverted.
        flags ^= FONT_BITS
    own = [name for bit, name in ((0x01000000, "font"), (0x02000000, "size"),
                                  (0x04000000, "style")) if flags & bit]
    text = "  run"
    colors = []
    for bit in (0x4000, 0x20000):
        if flags & bit:
            colors.append(",".join("%04x" % reader.u16() for _ in range(3)))
    shift = struct.unpack(">h", reader.take(2))[0] if flags & 0x10000 else None
    strings = []
    for bit, name in ((0x200000, "link"), (0x400000, "image"), (0x8000, "metadata")):
        if flags & bit:
            strings.append("%s '%s'" % (name, reader.string()))
    if end is not None:
        # A later writer's bytes up to the end of the part are passed over.
        reader.take(end - reader.at)
    index, size = reader.u32(), reader.u32()
    scale = 2 if flags & 0x20000000 else 1
    text += " %d+%d" % (index // scale, size // scale)
    if font is not None:
        text += " font %d" % font
    if own:
        text += " own " + ",".join(own)
    if colors:
        text += " color " + " background ".join(colors)
    if shift is not None:
        text += " shift %d" % shift
    for item in strings:
        text += " " + item
    lines.append(text)


def attributes(reader):
    size = reader.compact()
    start = reader.at
    flags = reader.u16()
    text = ""
    if flags & 0x5803:
        packed = reader.u16()
        if flags & 0x1:
            text += " align %d" % (packed & 3)
        if flags & 0x2:
            text += " list style %d depth %d" % ((packed >> 2) & 0xF, ((packed >> 6) & 0xF) + 1)
    if flags & 0x200:
        reader.u8()
    for bit in (0x404, 0x8, 0x10, 0x20, 0x40):
        if flags & bit:
            reader.take(2)
    if flags & 0x80:
        reader.take(2 * reader.u16())
    for bit in (0x100, 0x2000):
        if flags & bit:
            reader.take(4)
    if flags & 0x8000:
        reader.u8()
    if reader.at - start < size:
        flags |= reader.u16() << 16
        if flags & 0x20000:
            text += " metadata '%s'" % reader.string()
    reader.take(start + size - reader.at)
    return " attributes 0x%x%s" % (flags, text)


def describe(data):
    reader = Reader(data)
    lines = []
    if reader.take(8) != b"ZORQ8100":
        raise ValueError("no pickle of format 8100")
    if reader.u32() != len(data) - 12:
        raise ValueError("the section's length is not the rest")
    reader.u8()  # the character set
    for number in range(reader.u16()):
        size, style = reader.u16(), reader.u16()
        lines.append("font %d: %s %d 0x%x" % (number, reader.string(), size, style))
    if reader.u8() != 25:
        raise ValueError("no styled text")
    while reader.peek() in (12, 26):
        tag = reader.u8()
        text = "paragraph '%s'" % reader.string()
        if tag == 26:
            text += attributes(reader)
        lines.append(text)
        while reader.peek() in (13, 27):
            run(reader, reader.u8(), lines)
    if reader.u8() != 0 or reader.at != len(data):
        raise ValueError("the pickle does not end after the styled text")
    return "\n".join(lines)


def styles():
    with open(os.path.join(HERE, "clipboard.expected"), encoding="utf-8") as expected:
        lines = expected.read().split("\n")
    # The base64 block follows the RTF's last line and ends before the script's last line.
    end = max(i for i, line in enumerate(lines) if line == "}")
    block = []
    for line in lines[end + 1:]:
        if " " in line or not line:
            break
        block.append(line)
    return base64.b64decode("".join(block))


def main():
    described = describe(styles())
    if "--check" not in sys.argv[1:]:
        print(described)
        return 0
    if described != EXPECTED:
        print(described, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
