#!/usr/bin/python3
"""Bytes of group records, made here with struct from the stored layout, so the engine's
writer and reader are checked against something other than each other (group_vectors.txt).

    group_vectors.py          prints the table
    group_vectors.py --check  compares it with group_vectors.txt beside this script

Each line is a case name and its bytes as tokens (hex pairs, or XX*N for N copies of XX).

Every case is the group "g", id 5, at 10,20 sized 30 by 40, with the other fields of the
common record at their defaults; a nested group is "n", id 6, at 12,22 sized 8 by 8.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "objects"))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
import vector_table  # noqa: E402
from stream_vectors import record, string, tag_word, tokens, u8, u16  # noqa: E402

# A new group: the base flags less border and fill, with traversalOn, radioBehavior and the
# not-a-background bit.
NEW = (0x960 & ~0x60) | 0x2000 | 0x4000 | 0x1000000
MARGINS = 0x80000
LABEL = 0x200000
LOCKED = 0x2000000
GROUP = 5
END = 6


def group(version, flags=NEW, label=None, margins=None, locked=None, clips=False,
          children=b"", name="g", ident=5, rect=(10, 20, 30, 40)):
    if label is not None:
        flags |= LABEL
    if margins is not None:
        flags |= MARGINS
    if locked is not None:
        flags |= LOCKED
    extended = {}
    if clips:
        # The group's own flags before the base block: bit 0 for clipsToRect, no body.
        extended = dict(area=b"", own_block=tag_word(1, 0))
    out = u8(GROUP) + record(version, flags=flags, name=name, ident=ident, rect=rect, **extended)
    if label is not None:
        out += string(label, version)
    if margins is not None:
        # Left, right, top, bottom.
        out += b"".join(u16(m) for m in margins)
    if locked is not None:
        x, y, w, h = locked
        out += u16(x) + u16(y) + u16(w) + u16(h)
    return out + children + u8(END)


def cases():
    rows = []
    for v in (2400, 7000, 8100):
        rows.append(("group-label-%d" % v, group(v, label="Box \u00e9")))
        rows.append(("group-nested-%d" % v,
                     group(v, children=group(v, name="n", ident=6, rect=(12, 22, 8, 8)))))
    rows += [
        ("group-margins-8100", group(8100, margins=(9, 4, 4, 4))),
        # Written under a parent scrolled by 3 and 5: the left and top as if unscrolled.
        ("group-locked-8100", group(8100, locked=(1 + 3, 2 + 5, 30, 40), rect=(13, 25, 30, 40))),
        ("group-clips-8100", group(8100, clips=True)),
    ]
    return rows


def table():
    return "\n".join("%s %s" % (name, tokens(data)) for name, data in cases()) + "\n"


def main():
    return vector_table.run(table(), __file__, "group_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
