#!/usr/bin/python3
"""Bytes of the stored run records, made here with struct from the stored layout, so the
engine's writer and reader are checked against something other than each other
(text_vectors.txt).

    text_vectors.py          prints the table
    text_vectors.py --check  compares it with text_vectors.txt beside this script

Each line is a case name and its bytes as tokens (hex pairs, or XX*N for N copies of XX).

The font table the cases index: 0 Helvetica 14 plain, 1 Arial 18 bold, both Unicode.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "objects"))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
import vector_table  # noqa: E402
from stream_vectors import compact, i16, native, prefixed, tokens, u8, u16, u32, unicode  # noqa: E402,E501
from stream_vectors import record, tag_word  # noqa: E402

TEXT_COLOR = 0x4000
METADATA = 0x8000
SHIFT = 0x10000
BACKGROUND = 0x20000
TEXT_COLOR_NAME = 0x40000
BACKGROUND_NAME = 0x100000
LINK = 0x200000
IMAGE = 0x400000
FONT = 0x01000000
SIZE = 0x02000000
STYLE = 0x04000000
UNICODE = 0x20000000
FONT_BITS = FONT | SIZE | STYLE


def stored_string(text, version):
    return unicode(text) if version >= 7000 else native(text)


def run(version, index, size, wide=True, own_font=False, text_color=None, background=None,
        shift=None, link=None, image=None, metadata=None, unknown=b""):
    """A run record with its tag; own_font gives it the font-table entry 1 as its own."""
    extended = version >= 5500 and metadata is not None
    flags = 0
    if own_font:
        flags |= FONT_BITS
    if text_color is not None:
        flags |= TEXT_COLOR
    if background is not None:
        flags |= BACKGROUND
    if shift is not None:
        flags |= SHIFT
    if link is not None:
        flags |= LINK
    if image is not None:
        flags |= IMAGE
    if extended:
        flags |= METADATA
    if wide or version >= 7000:
        flags |= UNICODE
    body = b""
    if flags & (FONT_BITS | UNICODE):
        flags = (flags | 0x8) ^ FONT_BITS
        body += u16(1 if own_font else 0)
    for color in (text_color, background):
        if color is not None:
            body += b"".join(u16(c) for c in color)
    if shift is not None:
        body += i16(shift)
    for text in (link, image, metadata if extended else None):
        if text is not None:
            body += stored_string(text, version)
    body = u32(flags) + body + unknown
    scale = 2 if flags & UNICODE else 1
    if version < 8100:
        offsets = u16(index * scale) + u16(size * scale)
    else:
        offsets = u32(index * scale) + u32(size * scale)
    if extended:
        return u8(27) + compact(len(body)) + body + offsets
    return u8(13) + body + offsets


FULL = dict(own_font=True, text_color=(0xFFFF, 0, 0x8080), background=(0x1010, 0x2020, 0x3030),
            shift=-3, link="go", metadata="m\u00e9ta")


EVERY = dict(align=1, list_style=4, depth=2, hgrid=True, vgrid=True, dont_wrap=True,
             border_width=2, first_indent=-20, list_indent=True, left=10, right=5, above=3,
             below=4, tabs=[20, 40, 100], background=0xFF102030, border_color=0xFFFF0000,
             padding=6, hidden=True, metadata="note", list_index=7, tab_align=[0, 1, 2])


def attributes(version, align=None, list_style=None, depth=1, hgrid=False, vgrid=False,
               dont_wrap=False, border_width=None, first_indent=None, list_indent=False,
               left=None, right=None, above=None, below=None, tabs=None, background=None,
               border_color=None, padding=None, hidden=False, metadata=None, list_index=None,
               tab_align=None, unknown=b""):
    """A paragraph's attribute block: its size, then the items its flags announce."""
    flags = 0
    for bit, present in ((0x1, align is not None), (0x2, list_style is not None),
                         (0x4, first_indent is not None), (0x8, left is not None),
                         (0x10, right is not None), (0x20, above is not None),
                         (0x40, below is not None), (0x80, tabs is not None),
                         (0x100, background is not None), (0x200, border_width is not None),
                         (0x400, list_indent), (0x800, hgrid), (0x1000, vgrid),
                         (0x2000, border_color is not None), (0x4000, dont_wrap),
                         (0x8000, padding is not None), (0x10000, hidden),
                         (0x20000, metadata is not None), (0x40000, list_index is not None),
                         (0x80000, tab_align is not None)):
        if present:
            flags |= bit
    body = u16(flags & 0xFFFF)
    if flags & 0x5803:
        packed = (align or 0) | (list_style or 0) << 2 | ((depth - 1) if list_style else 0) << 6
        packed |= (0x400 if vgrid else 0) | (0x800 if hgrid else 0) | (0x1000 if dont_wrap else 0)
        body += u16(packed)
    if border_width is not None:
        body += u8(border_width)
    if flags & 0x404:
        body += i16(first_indent or 0)
    for value in (left, right, above, below):
        if value is not None:
            body += i16(value)
    if tabs is not None:
        body += u16(len(tabs)) + b"".join(u16(t) for t in tabs)
    for color in (background, border_color):
        if color is not None:
            body += u32(color)
    if padding is not None:
        body += u8(padding)
    if flags & 0xF0000:
        body += u16(flags >> 16)
    if metadata is not None:
        body += stored_string(metadata, version)
    if list_index is not None:
        body += u16(list_index)
    if tab_align is not None:
        body += u16(len(tab_align)) + bytes(tab_align)
    body += unknown
    return compact(len(body)) + body


def paragraph(version, text, runs, attribute_block=None):
    """A paragraph record: its tag, its text, its attribute block and its runs' records."""
    tag = 26 if version >= 5500 and attribute_block is not None else 12
    if version >= 7000:
        stored = unicode(text)
    else:
        try:
            data = text.encode("cp1252")
        except UnicodeEncodeError:
            data = text.encode("utf-16-be")
        stored = prefixed(data, 2, True)
    return u8(tag) + stored + (attribute_block if tag == 26 else b"") + b"".join(runs)


def cases():
    rows = []
    rows.append(("paragraph-native-2400", paragraph(2400, "hello", [run(2400, 0, 5, wide=False)])))
    rows.append(("paragraph-wide-6999",
                 paragraph(6999, "a\u2192b", [run(6999, 0, 1, **FULL), run(6999, 1, 2)])))
    for version in (5499, 5500, 7000):
        rows.append(("paragraph-every-%d" % version,
                     paragraph(version, "abc", [run(version, 0, 2, wide=False, **FULL),
                                               run(version, 2, 1, wide=False)],
                               attributes(version, **EVERY))))
    rows.append(("paragraph-empty-7000", paragraph(7000, "", [run(7000, 0, 0)])))
    rows.append(("paragraph-long-8100", paragraph(8100, "a" * 40000, [run(8100, 0, 40000)])))
    for version in (5500, 6999, 7000, 8100):
        rows.append(("attributes-every-%d" % version, attributes(version, **EVERY)))
    rows.append(("attributes-none-7000", attributes(7000)))
    # Read only: an older writer's block (flags 0-15, nothing after item 10) and one with
    # more than this reader knows.
    rows.append(("attributes-old-5500", attributes(5500, align=2, left=12, tabs=[])))
    rows.append(("attributes-unknown-tail-7000", attributes(7000, **EVERY, unknown=b"\x09\x09")))
    # Damaged: a size shorter than what the flags make read, and one past the data.
    good = attributes(7000, left=12, right=3)
    rows.append(("attributes-short-7000", compact(4) + good[2:]))
    rows.append(("attributes-long-7000", compact(90) + good[2:]))
    for version in (2400, 5500, 6999):
        rows.append(("run-plain-native-%d" % version, run(version, 3, 5, wide=False)))
        rows.append(("run-plain-wide-%d" % version, run(version, 3, 5)))
    for version in (7000, 8100):
        rows.append(("run-plain-%d" % version, run(version, 3, 5)))
    for version in (2400, 5500, 6999, 7000, 8100):
        rows.append(("run-full-%d" % version, run(version, 2, 4, **FULL)))
    rows.append(("run-full-native-6999", run(6999, 2, 4, wide=False, **FULL)))
    rows.append(("run-image-7000", run(7000, 0, 1, image="logo")))
    rows.append(("run-wide-offsets-8100", run(8100, 40000, 30000)))
    # Read only: more bytes in the extended part than this reader knows.
    rows.append(("run-unknown-tail-7000", run(7000, 2, 4, **FULL, unknown=b"\x01\x02\x03")))
    # Read only: an older writer's flags (0-15 and a colour name), native text.
    rows.append(("run-old-color-2400",
                 u8(13) + u32(TEXT_COLOR | TEXT_COLOR_NAME) + u16(0xFFFF) * 3 + native("red") +
                 u16(1) + u16(2)))
    # Damaged: an extended part shorter than its flags make, and one past the data.
    good = run(7000, 2, 4, metadata="x")
    rows.append(("run-short-part-7000", good[:1] + compact(5) + good[3:]))
    rows.append(("run-long-part-7000", good[:1] + compact(200) + good[3:]))
    return rows


# Field flags: a new field's, and those the cases add.
FIELD_NEW = 0x00022960
SHARED_TEXT = 0x100000
LIST_BEHAVIOR = 0x200000
TRAVERSAL_ON = 0x2000
H_SCROLLBAR = 0x400000
V_SCROLLBAR = 0x800000
TAB_STOPS = 0x04000000


def plain_paragraph(version, text):
    return paragraph(version, text, [run(version, 0, len(text), wide=version >= 7000)])


def card_text(card, version, text=None, raw=None):
    """A per-card record: raw native text with bit 31 of the id word, else plain paragraphs
    one per line."""
    if raw is not None:
        return u8(11) + u32(0x80000000 | card) + prefixed(raw.encode("cp1252"), 1, True)
    return u8(11) + u32(card) + b"".join(plain_paragraph(version, line)
                                         for line in text.split("\n"))


def field(version, flags=FIELD_NEW, margins=(8, 8, 8, 8), indent=0, tabs=(), direction=None,
          alignments=(), keyboard=0, return_key=0, nodes=b"", bars=b"", rect=(10, 20, 30, 40),
          ident=5):
    """The field "f", id 5, with the common record's other fields at their defaults."""
    kinds = 0
    payload = b""
    if direction is not None:
        kinds |= 1
        payload += u8(direction)
    if alignments:
        kinds |= 2
        payload += u16(len(alignments)) + b"".join(u8(a & 0xFF) for a in alignments)
    for bit, value in ((4, keyboard), (8, return_key)):
        if value:
            kinds |= bit
            payload += u8(value)
    if tabs:
        flags |= TAB_STOPS
    if kinds:
        out = u8(10) + record(version, ident=ident, name="f", flags=flags, rect=rect, area=b"",
                              own_block=tag_word(kinds, len(payload)) + payload)
    else:
        out = u8(10) + record(version, ident=ident, name="f", flags=flags, rect=rect)
    out += b"".join(u16(m) for m in margins) + i16(indent)
    if tabs:
        out += u16(len(tabs)) + b"".join(u16(t) for t in tabs)
    return out + nodes + bars


def bar(version, rect):
    """An own scroll bar: no name, id 0, no values of its own."""
    return u8(15) + record(version, ident=0, name="", flags=0x960, rect=rect)


def field_cases():
    rows = []
    for version in (2400, 5500, 7000, 8100):
        rows.append(("field-new-%d" % version, field(version)))
        rows.append(("field-cards-%d" % version,
                     field(version, nodes=card_text(1002, version, "one\ntwo") +
                           card_text(1003, version, ""))))
    rows += [
        ("field-shared-8100",
         field(8100, flags=FIELD_NEW | SHARED_TEXT, nodes=card_text(0, 8100, "same"))),
        ("field-shared-missing-8100", field(8100, flags=FIELD_NEW | SHARED_TEXT)),
        # Saved for card 1003 alone: the per-card copy (id 0) with that card's text as card 0's.
        ("field-one-card-8100", field(8100, ident=0, nodes=card_text(0, 8100, "b"))),
        ("field-raw-8100", field(8100, nodes=card_text(1002, 8100, raw="a\n\nb"))),
        ("field-raw-empty-8100", field(8100, nodes=u8(11) + u32(0x80000000 | 1002) + u8(0))),
        # A raw text the 1-byte prefix cannot hold is written as its paragraphs.
        ("field-raw-long-written-8100", field(8100, nodes=card_text(1002, 8100, "x" * 300))),
        ("field-direction-ltr-8100", field(8100, direction=0)),
        ("field-sub-record-8100",
         field(8100, direction=1, alignments=(0, 2, -1), keyboard=3, return_key=5)),
        ("field-tab-stops-8100", field(8100, tabs=(10, 30, 35), indent=-4,
                                        margins=(14, 14, 14, 14))),
        ("field-bars-8100",
         field(8100, flags=FIELD_NEW | H_SCROLLBAR | V_SCROLLBAR,
               bars=bar(8100, (24, 20, 16, 40)) + bar(8100, (10, 44, 30, 12)))),
    ]
    for version in (2000, 2001):
        rows.append(("field-list-%d" % version,
                     field(version, flags=(FIELD_NEW | LIST_BEHAVIOR) & ~TRAVERSAL_ON)))
    return rows


def table():
    return "\n".join("%s %s" % (name, tokens(data)) for name, data in cases() + field_cases()) + "\n"


def main():
    return vector_table.run(table(), __file__, "text_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
