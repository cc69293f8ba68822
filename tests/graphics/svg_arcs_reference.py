#!/usr/bin/python3
"""Centres, radii and sweeps of SVG elliptic arcs by python3-svgelements, an outside reference
for the path tests (svg_arcs.txt).

    svg_arcs_reference.py          prints the table
    svg_arcs_reference.py --check  compares it with svg_arcs.txt beside this script
"""

import os
import sys

import svgelements

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import vector_table  # noqa: E402

# start x, start y, rx, ry, rotation (degrees), large-arc flag, sweep flag, end x, end y
ARCS = [
    (10, 20, 30, 40, 15, 1, 0, 50, 60),
    (10, 20, 30, 40, 15, 0, 0, 50, 60),
    (10, 20, 30, 40, 15, 0, 1, 50, 60),
    (10, 20, 30, 40, 15, 1, 1, 50, 60),
    (0, 0, 5, 5, 0, 0, 1, 100, 0),
    (0, 0, 5, 20, 30, 1, 0, 100, 10),
    (0, 0, 50, 25, 45, 1, 1, -20, 70),
    (0, 0, 50, 25, 90, 0, 1, -20, 70),
    (0, 0, 50, 25, -30, 1, 0, 40, -10),
    (100, 100, 80, 30, 170, 0, 0, 20, 150),
    (5, 5, 200, 100, 10, 0, 1, 15, 6),
    (5, 5, 200, 100, 10, 1, 1, 15, 6),
    (-40, 10, 30, 30, 0, 1, 0, 40, 10),
    (3, 4, 0.5, 0.25, 60, 0, 0, 9, -2),
]


def table():
    lines = []
    for x0, y0, rx, ry, rotation, large, sweep, x1, y1 in ARCS:
        path = svgelements.Path(
            "M %r %r A %r %r %r %d %d %r %r" % (x0, y0, rx, ry, rotation, large, sweep, x1, y1))
        arc = path[1]
        lines.append("%r %r %r %r %r %d %d %r %r  %.9f %.9f %.9f %.9f %.9f" % (
            x0, y0, rx, ry, rotation, large, sweep, x1, y1,
            arc.center.x, arc.center.y, arc.rx, arc.ry, arc.sweep))
    return "\n".join(lines) + "\n"


def main():
    return vector_table.run(table(), __file__, "svg_arcs.txt")


if __name__ == "__main__":
    sys.exit(main())
