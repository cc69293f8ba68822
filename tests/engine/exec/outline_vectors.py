#!/usr/bin/python3
"""The whole-degree sine table and the outlines of rounded rectangles, ovals and arcs, computed
here with Python's math from the stored formulas (outline_vectors.txt), so the engine's tables
and outlines are checked against something other than themselves.

    outline_vectors.py          prints the table
    outline_vectors.py --check  compares it with outline_vectors.txt beside this script

Lines: "sine D S C" for each degree, and "outline NAME X,Y ..." for each case.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import vector_table  # noqa: E402


def sine_table():
    table = []
    angle = 0.0
    for _ in range(91):
        table.append((math.trunc(32767 * math.sin(angle)),
                      32767 - math.trunc(32767 * math.cos(angle))))
        angle += math.pi / 180
    return table


def tdiv(a, b):
    """Division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def drawn(degree, start, arc):
    if arc == 0:
        return True
    end = start + arc
    if end > 360:
        return not (end - 360 < degree < start)
    return start <= degree <= end


def outline(rect, radius, start, arc, opaque):
    table = sine_table()
    x0, y0, w, h = rect
    rx = min(radius, (w - 1) // 2)
    ry = min(radius, (h - 1) // 2)
    points = []
    for j in range(360):
        if not drawn(j, start, arc):
            if not opaque:
                continue
            point = (x0 + rx, y0 + ry)
        else:
            if j < 90:
                k = 90 - j
                point = (x0 + (w - 1) - rx + tdiv(rx * table[k][0], 32767),
                         y0 + tdiv(ry * table[k][1], 32767))
            elif j < 180:
                k = j - 89
                point = (x0 + rx - tdiv(rx * table[k][0], 32767), y0 + tdiv(ry * table[k][1], 32767))
            elif j < 270:
                k = 270 - j
                point = (x0 + rx - tdiv(rx * table[k][0], 32767),
                         y0 + (h - 1) - tdiv(ry * table[k][1], 32767))
            else:
                k = j - 269
                point = (x0 + (w - 1) - rx + tdiv(rx * table[k][0], 32767),
                         y0 + (h - 1) - tdiv(ry * table[k][1], 32767))
        if points and points[-1] == point:
            continue
        points.append(point)
    return points


# name, rectangle, radius, start angle, arc angle, opaque
CASES = [
    ("oval", (0, 0, 100, 60), 100, 0, 0, False),
    ("round-rect", (10, 20, 80, 40), 8, 0, 0, False),
    ("lower-half", (-20, 5, 61, 41), 100, 180, 180, False),
    ("pie-300-120", (0, 0, 50, 50), 100, 300, 120, True),
    ("arc-300-120", (0, 0, 50, 50), 100, 300, 120, False),
]


def table():
    lines = ["sine %d %d %d" % (d, s, c) for d, (s, c) in enumerate(sine_table())]
    for name, rect, radius, start, arc, opaque in CASES:
        points = outline(rect, radius, start, arc, opaque)
        lines.append("outline %s %s" % (name, " ".join("%d,%d" % p for p in points)))
    return "\n".join(lines) + "\n"


def main():
    return vector_table.run(table(), __file__, "outline_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
