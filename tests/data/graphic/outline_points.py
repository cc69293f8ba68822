#!/usr/bin/python3
"""The outline points of regular polygons and ovals, computed here with python3's math from the
graphic's rules, so the engine's points are checked against something other than themselves
(outline_points.txt).

    outline_points.py          prints the table
    outline_points.py --check  compares it with outline_points.txt beside this script

Each line is a shape, its settings and, after a colon, its points as x,y separated by spaces:
    regular LEFT TOP WIDTH HEIGHT SIDES ANGLE: ...
    oval LEFT TOP WIDTH HEIGHT START ARC FILLED: ...

A regular polygon's vertex k of n lies at the centre (left + width // 2, top + height // 2)
plus the truncated cos and sin of k 2 pi / n + angle pi / 180 times the radii width // 2 - 1
and height // 2 - 1; the first vertex comes again at the end. An oval is walked a degree at a
time from three o'clock counter-clockwise with a table of truncated sines and cosines times
32767 (the angle growing by pi / 180 each entry), its radii half the larger side but at most
half of each side less one; degrees outside the arc are left out, or for a filled oval replaced
by the centre; a point equal to the one before it is dropped.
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


TABLE = sine_table()


def regular(left, top, width, height, sides, angle):
    cx, cy = left + width // 2, top + height // 2
    rx, ry = float(width // 2 - 1), float(height // 2 - 1)
    turn = angle * math.pi / 180
    points = []
    for k in range(sides):
        t = k * 2 * math.pi / sides + turn
        points.append((cx + int(math.cos(t) * rx), cy + int(math.sin(t) * ry)))
    return points + points[:1]


def drawn(degree, start, arc):
    if arc == 0:
        return True
    end = start + arc
    if end > 360:
        return not (end - 360 < degree < start)
    return start <= degree <= end


def oval(left, top, width, height, start, arc, filled):
    radius = max(width, height) // 2
    rx = min(radius, (width - 1) // 2)
    ry = min(radius, (height - 1) // 2)
    arc = 0 if arc >= 360 else arc
    points = []
    for j in range(360):
        if not drawn(j, start, arc):
            if not filled:
                continue
            x, y = left + rx, top + ry
        else:
            k = 90 - j if j < 90 else j - 89 if j < 180 else 270 - j if j < 270 else j - 269
            s = rx * TABLE[k][0] // 32767
            c = ry * TABLE[k][1] // 32767
            right = j < 90 or j >= 270
            x = left + (width - 1) - rx + s if right else left + rx - s
            y = top + c if j < 180 else top + (height - 1) - c
        if points and points[-1] == (x, y):
            continue
        points.append((x, y))
    return points


def line(points):
    return " ".join("%d,%d" % p for p in points)


def table():
    rows = []
    for shape in ((10, 20, 100, 50), (0, 0, 7, 7), (-30, 5, 201, 99), (3, 4, 64, 64)):
        for sides, angle in ((3, 0), (4, 45), (5, 90), (6, 359), (12, 17), (40, 200)):
            rows.append("regular %d %d %d %d %d %d: %s" % (shape + (sides, angle) +
                                                          (line(regular(*shape, sides, angle)),)))
    for shape in ((10, 20, 100, 50), (0, 0, 9, 31), (-5, -5, 150, 150)):
        for start, arc, filled in ((0, 360, 0), (30, 90, 0), (300, 120, 1), (45, 200, 1)):
            rows.append("oval %d %d %d %d %d %d %d: %s" %
                        (shape + (start, arc, filled) +
                         (line(oval(*shape, start, arc, filled)),)))
    return "\n".join(rows) + "\n"


def main():
    return vector_table.run(table(), __file__, "outline_points.txt")


if __name__ == "__main__":
    sys.exit(main())
