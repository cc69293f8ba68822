#!/usr/bin/python3
"""Whole stack files made here from the stored layouts (header, framing, stack record, stack body,
cards, property sets, font table), so the engine's stack-file writer and reader are checked
against something other than each other (stack_vectors.txt). The common record comes from
stream_vectors.py beside the object tests.

    stack_vectors.py          prints the table
    stack_vectors.py --check  compares it with stack_vectors.txt beside this script

Each line is a case name and its bytes, as in stream_vectors.txt.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "objects"))

sys.path.insert(0, os.path.join(HERE, "..", ".."))

import vector_table  # noqa: E402
from stream_vectors import (base_block, native, prefixed, record, string, tagged, tokens, u8, u16,  # noqa: E402
                            u32, unicode)

LEGACY_TEXT = ("#!/bin/sh\n# Quovane 2.4 stack\n# The following is not ASCII text,\n"
               "# so now would be a good time to q out of more\f\nexec qv $0 \"$@\"\n")

STACK_FLAGS = 0x1200840  # a new stack: visible, decorations set, resizable, and bit 0x40
CARD_FLAGS = 0x940
TITLE_FLAG = 0x2000000
OPAQUE = 0x40


def header(version):
    """The header chosen for the version the file is written in."""
    if version < 2700:
        text = LEGACY_TEXT.encode("ascii")
        return text + b"\0" * (255 - len(text))
    for floor in (8100, 8000, 7000, 5500, 2700):
        if version >= floor:
            return b"ZORQ%d" % floor
    raise ValueError(version)


def written_version(requested, needed=7000):
    """From above 7000 a file is written in the lowest version its objects need, at least 7000."""
    if requested < 0:
        requested = 8100
    if requested > 7000:
        return max(7000, min(needed, 8100))
    return requested


def legacy_array(entries):
    out = u32(len(entries))
    for key, text in entries:
        out += b"\x01\x00" if not key else prefixed(key.encode("cp1252"), 1, True)
        out += prefixed(text.encode("cp1252"), 2, False)
    return out


def keys(entries):
    return ("keys", list(entries))


class Sets:
    """An object's property sets: the default set first, then the named ones, each a list of
    (key, text) pairs; None for an object without sets."""

    def __init__(self, default=(), named=()):
        self.default = list(default)
        self.named = list(named)

    def legacy_in_record(self):
        return legacy_array(self.default)

    def after_record(self, version):
        if version >= 7000:
            out = u8(24) + unicode("") + tagged(keys(self.default) if self.default else [])
            for name, entries in self.named:
                out += u8(24) + unicode(name) + tagged(keys(entries) if entries else [])
            return out
        return b"".join(u8(24) + native(name) + legacy_array(entries)
                        for name, entries in self.named)


def common(version, sets, **fields):
    # The record announces sets at every version; only old ones hold the default set there.
    if sets is not None:
        fields["legacy_sets"] = sets.legacy_in_record() if version < 7000 else b""
    return record(version, **fields)


def sets_after(version, sets):
    return sets.after_record(version) if sets is not None else b""


def card(version, ident, name, script="", sets=None, pointers=()):
    flags = CARD_FLAGS | (OPAQUE if version < 2700 else 0)
    return (u8(4) + common(version, sets, ident=ident, name=name, flags=flags, script=script,
                           rect=(0, 0, 0, 0)) +
            sets_after(version, sets) + b"".join(u8(7) + u32(p) for p in pointers))


def font_table(version, entries):
    out = u16(len(entries))
    for name, style, size, is_unicode in entries:
        out += u16(size & 0x7FFF) + u16(style)
        out += string(name + (",unicode" if is_unicode else ""), version)
    return out


def stack(version, ident, name, cards, title="", sets=None, substacks=(), rect=(0, 0, 256, 256),
          limits=(32, 32, 65535, 65535), fonts=()):
    flags = STACK_FLAGS | (TITLE_FLAG if title else 0)
    out = u8(3) + common(version, sets, ident=ident, name=name, flags=flags, rect=rect)
    out += native("") + native("")  # no password: two empty digests
    out += u32(0)  # icon
    if title:
        if version >= 7000:
            out += unicode(title)
        elif version >= 5500:
            out += prefixed(title.encode("utf-8"), 2, True)
        else:
            out += native(title)
    out += u16(543)  # decorations
    out += b"".join(u16(v) for v in limits)
    out += string("", version)  # externals
    if version >= 1301:
        out += font_table(version, list(fonts))
    out += sets_after(version, sets)
    return out + b"".join(cards) + b"".join(substacks)


def file(requested, body, needed=7000):
    version = written_version(requested, needed)
    return header(version) + u8(0) + u8(2) + u16(0) + body(version) + u8(0)


def new_stack(version):
    """A new stack "S" of one card "c"."""
    return stack(version, 1002, "S", [card(version, 1002, "c")])


def saved_stack(version):
    """A stack "Saved" with a title and the set "prefs", a scripted card, a card with a property
    in its default set, and a substack "Sub" of one card."""
    sub = stack(version, 1005, "Sub", [card(version, 1005, "inner")])
    return stack(version, 1004, "Saved",
                 [card(version, 1002, "one", script="on mouseUp\n  beep\nend mouseUp\n"),
                  card(version, 1003, "two", sets=Sets(default=[("colour", "blue")]))],
                 title="Caf\u00e9 list", sets=Sets(named=[("prefs", [("size", "12")])]),
                 substacks=[sub])


def font_stack(version, suffix="", style=0, own=None):
    """A stack whose card uses the first font of the table, stored with the suffix; own is the
    card's text-attribute bits when not all three attributes are its own."""
    area = None if own is None else base_block(0x10, u8(own))
    c = u8(4) + record(version, ident=1002, name="c", flags=CARD_FLAGS, font_index=0,
                       text_height=0, rect=(0, 0, 0, 0), area=area)
    return stack(version, 1002, "S", [c], fonts=[("Courier" + suffix, style, 12, False)])


def cases():
    rows = []
    for requested in (2400, 2700, 5500, 6000, 7000, 8100):
        rows.append(("new-%d" % requested, file(requested, new_stack)))
    for requested in (2400, 2700, 5500, 6000, 7000, 8100):
        rows.append(("saved-%d" % requested, file(requested, saved_stack)))
    for suffix in (",unicode", ",other"):
        rows.append(("font%s" % suffix.replace(",", "-"),
                     file(8100, lambda v: font_stack(v, suffix))))
    # A card with its own font and size: the table holds the effective (default) style 85 and
    # the record says which attributes are the card's own (font 0x1, size 0x4).
    rows.append(("font-written", file(8100, lambda v: font_stack(v, style=85, own=0x5))))
    new = file(8100, new_stack)
    # Nothing here needs more than 7000, so these headers are never written; readers take them.
    for newer in (b"ZORQ8000", b"ZORQ8100"):
        rows.append(("new-header-%s" % newer[4:].decode(), newer + new[8:]))
    rows.append(("header-bang", b"ZORQ81!0" + new[8:]))
    rows.append(("header-81A0", b"ZORQ81A0" + new[8:]))
    crlf = LEGACY_TEXT.replace("\n", "\r\n").encode("ascii")
    rows.append(("legacy-crlf", crlf + b"\0" * (255 - len(crlf)) + file(2400, new_stack)[255:]))
    for height in (1024, 1023):
        rows.append(("limits-1280-%d" % height,
                     file(8100, lambda v: stack(v, 1002, "S", [card(v, 1002, "c")],
                                                limits=(32, 32, 1280, height)))))
    return rows


def table():
    return "".join("%s %s\n" % (name, tokens(data)) for name, data in cases())


def main():
    return vector_table.run(table(), __file__, "stack_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
