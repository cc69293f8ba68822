#!/usr/bin/python3
"""Writes the GIF and JPEG files of the decoder tests into tests/data/images/.

The GIF files are put together here byte by byte (screen descriptor, colour tables, graphic
control extensions, image descriptors and LZW data that restarts its table often enough never to
widen its codes), so each disposal case is exactly the one described. The JPEG files are
ImageMagick's encoding of a PNG made here (4:4:4 sampling at quality 100, so that each 8 x 8
block keeps its colour closely), with EXIF blocks added here.

    codec_vectors.py  writes the files (needs ImageMagick's convert for the JPEG files)

Colours: R red, G green, B blue, W white; T is the transparent index of an image.
"""

import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data", "images")

# Index 0-3 of every colour table; indexes from 4 lie beyond a 4-entry table.
TABLE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
R, G, B, W, BEYOND, T = 0, 1, 2, 3, 5, 3


def colour_table(colours):
    return b"".join(bytes(c) for c in colours)


def lzw(indexes):
    """LZW data of minimum code size 8: a clear code before every 200 literals, so the codes
    stay 9 bits wide."""
    codes = []
    for at in range(0, len(indexes), 200):
        codes.append(256)
        codes.extend(indexes[at:at + 200])
    codes.append(257)
    value = bits = 0
    out = bytearray()
    for code in codes:
        value |= code << bits
        bits += 9
        while bits >= 8:
            out.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        out.append(value & 0xFF)
    blocks = bytearray([8])
    for at in range(0, len(out), 255):
        piece = out[at:at + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\0")


def control(disposal, delay, transparent=None):
    flags = disposal << 2 | (1 if transparent is not None else 0)
    return b"\x21\xF9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\0"


def image(left, top, width, height, indexes, local=None):
    flags = 0
    table = b""
    if local is not None:
        flags = 0x80 | 1  # a 4-entry local table
        table = colour_table(local)
    return (b"\x2C" + struct.pack("<hhHHB", left, top, width, height, flags) + table +
            lzw(indexes))


def gif(width, height, parts, global_table=True):
    flags = 0x80 | 0x70 | 1 if global_table else 0x70
    head = b"GIF89a" + struct.pack("<HHBBB", width, height, flags, 0, 0)
    if global_table:
        head += colour_table(TABLE)
    return head + b"".join(parts) + b"\x3B"


GIFS = {
    # One image, no control extension; an index beyond the table is transparent.
    "still-2x2.gif": gif(2, 2, [image(0, 0, 2, 2, [R, G, BEYOND, W])]),
    # Kept (disposal 1, delay 5), then drawn over: the transparent pixels show the first image;
    # then, with no disposal given, the third image's transparent pixels are transparent.
    "overlay-3x1.gif": gif(3, 1, [
        control(1, 5), image(0, 0, 3, 1, [R, G, B]),
        control(0, 0, T), image(0, 0, 3, 1, [T, R, T]),
        control(0, 7, T), image(0, 0, 3, 1, [T, T, G]),
    ]),
    # Kept; a middle pixel cleared afterwards (disposal 2); a first pixel put back afterwards
    # (disposal 3) from a local table; then an image partly off the canvas, not drawn.
    "disposal-3x1.gif": gif(3, 1, [
        control(1, 0), image(0, 0, 3, 1, [R, G, B]),
        control(2, 0), image(1, 0, 1, 1, [W]),
        control(3, 0), image(0, 0, 1, 1, [0], local=[(0, 255, 0)] * 4),
        control(0, 0), image(2, 0, 1, 1, [R]),
        control(0, 0), image(2, 0, 2, 1, [W, W]),
    ]),
}


def png(rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


# 24 x 16 in 8 x 8 blocks; from the top left: red, green, blue; white, black, (200, 100, 50).
BLOCKS = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)], [(255, 255, 255), (0, 0, 0), (200, 100, 50)]]


def blocks_png():
    rows = []
    for block_row in BLOCKS:
        for _ in range(8):
            rows.append([colour for colour in block_row for _ in range(8)])
    return png(rows)


def exif(orientation, big):
    """An APP1 marker whose first directory holds XResolution-like filler, then tag 274."""
    order = ">" if big else "<"
    entries = [struct.pack(order + "HHI", 282, 5, 1) + struct.pack(order + "I", 0),
               struct.pack(order + "HHIH", 274, 3, 1, orientation) + b"\0\0"]
    tiff = ((b"MM" if big else b"II") + struct.pack(order + "HI", 42, 8) +
            struct.pack(order + "H", len(entries)) + b"".join(entries) + b"\0\0\0\0")
    body = b"Exif\0\0" + tiff
    return b"\xFF\xE1" + struct.pack(">H", len(body) + 2) + body


def xmp():
    body = b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"
    return b"\xFF\xE1" + struct.pack(">H", len(body) + 2) + body


def with_markers(jpeg, markers):
    """The JPEG with the markers right after its start-of-image marker."""
    assert jpeg[:2] == b"\xFF\xD8"
    return jpeg[:2] + b"".join(markers) + jpeg[2:]


def convert(source, arguments):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "in.png")
        with open(path, "wb") as out:
            out.write(source)
        target = os.path.join(folder, "out.jpg")
        subprocess.run(["convert", path, "-strip", "-sampling-factor", "1x1", "-quality", "100"] +
                       arguments + [target], check=True)
        with open(target, "rb") as file:
            return file.read()


def main():
    for name, data in GIFS.items():
        with open(os.path.join(DATA, name), "wb") as out:
            out.write(data)
    base = convert(blocks_png(), [])
    jpegs = {
        "blocks-24x16.jpg": base,
        "blocks-cmyk.jpg": convert(blocks_png(), ["-colorspace", "CMYK"]),
        "blocks-exif6-le.jpg": with_markers(base, [exif(6, False)]),
        "blocks-exif6-be.jpg": with_markers(base, [exif(6, True)]),
        "blocks-exif8.jpg": with_markers(base, [exif(8, False)]),
        "blocks-exif3.jpg": with_markers(base, [exif(3, True)]),
        "blocks-exif1.jpg": with_markers(base, [exif(1, False)]),
        "blocks-xmp-exif6.jpg": with_markers(base, [xmp(), exif(6, False)]),
    }
    for name, data in jpegs.items():
        with open(os.path.join(DATA, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
