#!/usr/bin/python3
"""Writes the 2 x 3 opaque PNG of the clipboard DIB tests (tests/data/images/opaque-2x3.png),
made here with zlib and struct rather than by the engine's own writer.

    clipboard_dib_vectors.py  writes the file

Rows from the top: red, green; blue, white; black, (10, 20, 30).
"""

import os
import struct
import zlib

PIXELS = [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 255, 255)], [(0, 0, 0), (10, 20, 30)]]


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png():
    rows = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in PIXELS)
    header = struct.pack(">IIBBBBB", len(PIXELS[0]), len(PIXELS), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "data", "images", "opaque-2x3.png")
    with open(path, "wb") as out:
        out.write(png())
