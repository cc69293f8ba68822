#!/usr/bin/python3
"""Texts in the code page of each language word, encoded by Python's codecs, so that the engine's
character-set conversions (iconv on Linux, the system's on Windows) are checked against something
other than themselves (charset_vectors.txt).

    charset_vectors.py          prints the table
    charset_vectors.py --check  compares it with charset_vectors.txt beside this script

Each language has two lines: "WORD.utf16" with the text as UTF-16 little-endian bytes and
"WORD.bytes" with the same text in the language's code page.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

import vector_table  # noqa: E402

ASCII = "Az09 ~!"

# The word, its code page, and the text beyond ASCII. Single-byte pages take every byte from
# 0xA0 up that the page defines (and each defined one below it); double-byte pages take
# ordinary words of the language.
PAGES = [
    ("english", "cp1252", None),
    ("polish", "cp1250", None),
    ("russian", "cp1251", None),
    ("greek", "cp1253", None),
    ("turkish", "cp1254", None),
    ("hebrew", "cp1255", None),
    ("arabic", "cp1256", None),
    ("thai", "cp874", None),
    ("japanese", "cp932", "\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8\uff71\uff72"),
    ("chinese", "cp950", "\u4e2d\u6587\u6e2c\u8a66\u7e41\u9ad4"),
    ("korean", "cp949", "\ud55c\uad6d\uc5b4 \ubb38\uc7a5\uac02"),
    ("simpleChinese", "cp936", "\u7b80\u4f53\u4e2d\u6587\u6d4b\u8bd5"),
]


def single_byte_text(codec):
    chars = []
    for byte in range(0x80, 0x100):
        try:
            char = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            continue
        # Control characters map differently between systems; they are left out.
        if char.isprintable() and char not in chars:
            chars.append(char)
    return "".join(chars)


def table():
    lines = []
    for word, codec, extra in PAGES:
        text = ASCII + (extra if extra is not None else single_byte_text(codec))
        lines.append("%s.utf16 %s" % (word, text.encode("utf-16-le").hex().upper()))
        lines.append("%s.bytes %s" % (word, text.encode(codec).hex().upper()))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(vector_table.run(table(), __file__, "charset_vectors.txt"))
