#!/usr/bin/python3
"""Bytes of graphic records, made here with struct from the stored layout, so the engine's
writer and reader are checked against something other than each other (graphic_vectors.txt).

    graphic_vectors.py          prints the table
    graphic_vectors.py --check  compares it with graphic_vectors.txt beside this script

Each line is a case name and its bytes as tokens (hex pairs, or XX*N for N copies of XX).

Every case is the graphic "b", id 5, at 10,20 sized 30 by 40 unless its points give it another
rectangle, with the other fields of the common record at their defaults.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "objects"))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
import vector_table  # noqa: E402
from stream_vectors import i16, record, tag_word, tokens, u8, u16, native, unicode  # noqa: E402

NEW = 0x11004B00
ANTIALIASED = 0x1000000
DASHES = 0x100000
HAS_LABEL = 0x2000000
MARKER_DRAWN = 0x20000
STYLES = ("rectangle", "roundrect", "polygon", "curve", "oval", "regular", "line")
VERSIONS = (1400, 2700, 7000, 8100)
POINTS = ((12, 22), (30, 40), (20, 50))
# The rectangle of those points: their box grown by the half line plus one on every side.
POINTS_RECT = (11, 21, 20, 30)

GRAPHIC = dict(angle=0, line=1, radius=15, sides=4, start=0, arc=360, marker_line=1,
               markers=(), arrow=3, points=POINTS, dashes=(), label="", miter=None,
               margins=None, offset=(0, 0), flags=0, rect=None)


def clamp(v):
    return max(-32768, min(32767, v))


def point_list(points, dx, dy):
    out = i16(len(points))
    for x, y in points:
        if (x, y) == (-32768, -32768):
            out += i16(x) + i16(y)
        else:
            out += i16(clamp(x + dx)) + i16(clamp(y + dy))
    return out


def graphic(version, style, **fields):
    g = dict(GRAPHIC, **fields)
    code = STYLES.index(style)
    flags = NEW | code | g["flags"]
    if g["dashes"]:
        flags |= DASHES
    if g["label"]:
        flags |= HAS_LABEL
    if version < 2700:
        flags &= ~ANTIALIASED
    point_style = style in ("polygon", "curve", "line")
    rect = g["rect"] or (POINTS_RECT if point_style else (10, 20, 30, 40))
    dx, dy = g["offset"]
    rect = (rect[0] + dx, rect[1] + dy, rect[2], rect[3])
    area = own = None
    kinds, payload = 0, b""
    if g["miter"] is not None:
        kinds |= 1
        payload += struct.pack(">f", g["miter"])
    if g["margins"] is not None:
        kinds |= 8
        payload += b"".join(u16(m) for m in g["margins"])
    if kinds:
        own = tag_word(kinds, len(payload)) + payload
        area = b""
    out = u8(18) + record(version, flags=flags, rect=rect, area=area, own_block=own)
    out += i16(g["angle"]) + i16(g["line"])
    if style == "roundrect":
        out += i16(g["radius"])
    elif style == "regular":
        out += i16(g["sides"])
    elif style == "oval":
        out += i16(g["start"]) + i16(g["arc"])
    if style == "polygon":
        out += i16(g["marker_line"]) + point_list(g["markers"], 0, 0)
    if point_style:
        out += i16(g["arrow"]) + point_list(g["points"], dx, dy)
    if g["dashes"]:
        out += i16(len(g["dashes"])) + b"".join(struct.pack(">b", d - 256 if d > 127 else d)
                                                for d in g["dashes"])
    if g["label"]:
        out += unicode(g["label"]) if version >= 7000 else native(g["label"])
    return out


def cases():
    rows = []
    for style in STYLES:
        for v in VERSIONS:
            rows.append(("%s-%d" % (style, v), graphic(v, style)))
    rows += [
        # Written inside a group scrolled by 5 and 7: the rectangle and the points move, a
        # separator stays one and a point carried past 16 bits is clamped.
        ("line-offsets-8100",
         graphic(8100, "line", offset=(5, 7),
                 points=((12, 22), (-32768, -32768), (32765, 50)), rect=(11, 21, 32755, 30))),
        ("line-dashes-label-7000",
         graphic(7000, "line", dashes=(3, 0, 200), label="Hi", flags=0x800000)),
        ("line-dashes-label-2700", graphic(2700, "line", dashes=(3, 0, 200), label="Hi")),
        ("polygon-markers-8100",
         graphic(8100, "polygon", marker_line=2, flags=MARKER_DRAWN,
                 markers=((-2, -2), (2, -2), (2, 2), (-2, -2)), rect=(7, 17, 28, 38))),
        ("oval-extended-8100",
         graphic(8100, "oval", start=30, arc=90, miter=2.5, margins=(1, 2, 3, 4))),
        ("regular-angle-8100", graphic(8100, "regular", angle=45, sides=6)),
    ]
    return rows


def table():
    return "\n".join("%s %s" % (name, tokens(data)) for name, data in cases()) + "\n"


def main():
    return vector_table.run(table(), __file__, "graphic_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
