# The files the print case hands the panel: a PDF, a PNG and a text file.
import struct
import zlib

with open("doc.pdf", "wb") as f:
    f.write(b"%PDF-1.4\n%%EOF\n")
with open("notes.txt", "w") as f:
    f.write("plain text\n")
raw = b"\x00\xff\x00\x00"
png = b"\x89PNG\r\n\x1a\n"
for kind, data in ((b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)),
                   (b"IDAT", zlib.compress(raw)), (b"IEND", b"")):
    png += struct.pack(">I", len(data)) + kind + data
    png += struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open("dot.png", "wb") as f:
    f.write(png)
