#!/usr/bin/env python3
"""Prints the design metrics of TrueType files as C++ rows, read straight from their tables:
head's unitsPerEm, OS/2's usWinAscent, usWinDescent and xAvgCharWidth, hhea's lineGap and the
first advance of hmtx, the outside reference of the font tests' metrics.

    font_tables.py NAME=FILE...
"""
import struct
import sys


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        found[tag.decode("latin-1")] = data[offset:offset + length]
    return found


def row(name, path):
    with open(path, "rb") as file:
        table = tables(file.read())
    units_per_em = struct.unpack(">H", table["head"][18:20])[0]
    average_width = struct.unpack(">h", table["OS/2"][2:4])[0]
    win_ascent, win_descent = struct.unpack(">HH", table["OS/2"][74:78])
    line_gap = struct.unpack(">h", table["hhea"][8:10])[0]
    advance = struct.unpack(">H", table["hmtx"][0:2])[0]
    return (f'    {{"{name}", {units_per_em}, {win_ascent}, {win_descent}, {line_gap}, '
            f'{average_width}, {advance}}},')


def main():
    print("// Made by tests/CMakeLists.txt from tests/graphics/font_tables.py.")
    print("const FaceTables kFaceTables[] = {")
    for argument in sys.argv[1:]:
        name, path = argument.split("=", 1)
        print(row(name, path))
    print("};")


if __name__ == "__main__":
    main()
