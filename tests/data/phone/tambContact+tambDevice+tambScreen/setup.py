# A 96 by 64 picture for the address book's person 7.
import struct
import zlib

width, height = 96, 64
rows = b""
for y in range(height):
    rows += b"\x00" + b"".join(bytes([x * 2, y * 4, 128]) for x in range(width))
png = b"\x89PNG\r\n\x1a\n"
for kind, data in ((b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)),
                   (b"IDAT", zlib.compress(rows)), (b"IEND", b"")):
    png += struct.pack(">I", len(data)) + kind + data
    png += struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open("person.png", "wb") as f:
    f.write(png)
