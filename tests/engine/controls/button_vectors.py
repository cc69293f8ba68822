#!/usr/bin/python3
"""Bytes of button records, made here with struct from the stored layout, so the engine's
writer and reader are checked against something other than each other (button_vectors.txt).

    button_vectors.py          prints the table
    button_vectors.py --check  compares it with button_vectors.txt beside this script

Each line is a case name and its bytes as tokens (hex pairs, or XX*N for N copies of XX).

Every case is the button "b", id 5, at 10,20 sized 30 by 40, with the other fields of the
common record at their defaults.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "objects"))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
import vector_table  # noqa: E402
from stream_vectors import record, string, tag_word, tokens, u8, u16, u32  # noqa: E402

OBJECT = 0x960
NEW = OBJECT | 0xE005A200
HAS_LABEL = 0x200000
DEFAULT_MARGINS = 0x400000
HAS_MENU_TEXT = 0x800000
HAS_LABEL_WIDTH = 0x1000000
HAS_ICONS = 0x2000000
HAS_MENU_LINES = 0x4000000
SHOW_ICON = 0x20000
SHARED_HILITE = 0x10000
MENU_STYLE = 0x20000265

BUTTON = dict(flags=NEW, icons=None, hover=0, gravity=0, label="", label_width=0,
              margins=(4, 4, 4, 4), menu_name="", menu_text="", family=0, mouse=1, mode=0,
              history=1, lines=5, accel_text="", accel_key=0, accel_mods=0, mnemonic=0,
              nodes=(), old_icons=(0, 0))


def button(version, **fields):
    b = dict(BUTTON, **fields)
    flags = b["flags"]
    icons = b["icons"]
    if icons is not None or b["hover"] or b["old_icons"][1]:
        flags |= HAS_ICONS
    for bit, present in ((HAS_LABEL, b["label"]), (HAS_MENU_TEXT, b["menu_text"]),
                         (HAS_LABEL_WIDTH, b["label_width"])):
        flags = flags | bit if present else flags & ~bit
    if b["margins"] != (4, 4, 4, 4):
        flags &= ~DEFAULT_MARGINS
    area = own = None
    if b["gravity"] or b["hover"]:
        own = u32(b["hover"])
        own += tag_word(1, 4) + u32(b["gravity"]) if b["gravity"] else tag_word(0, 0)
        area = b""
    out = u8(8) + record(version, flags=flags, area=area, own_block=own)
    if version <= 2300:
        # Files this old hold the icon, and the hilited icon only when they say so.
        old_icons = b["old_icons"]
        out += u32(old_icons[0])
        if flags & HAS_ICONS:
            out += u32(old_icons[1])
    elif flags & HAS_ICONS:
        out += b"".join(u32(i) for i in (icons or (0, 0, 0, 0, 0)))
    if flags & HAS_LABEL:
        out += string(b["label"], version)
    if flags & HAS_LABEL_WIDTH:
        out += u16(b["label_width"])
    if not flags & DEFAULT_MARGINS:
        out += b"".join(u16(m) for m in b["margins"])
    out += string(b["menu_name"], version)
    if flags & HAS_MENU_TEXT:
        out += string(b["menu_text"], version)
    out += u8(b["family"] << 4 | b["mouse"])
    mode = b["mode"]
    out += u8(mode - 1 if mode > 5 else mode)
    if mode in (1, 9) and (b["menu_name"] or b["menu_text"]):
        out += u16(b["history"])
    if flags & HAS_MENU_LINES:
        out += u16(b["lines"])
    out += string(b["accel_text"], version) + u16(b["accel_key"]) + u8(b["accel_mods"])
    out += u8(b["mnemonic"])
    for card, hilite in b["nodes"]:
        out += u8(9) + u32(card) + u8(hilite)
    return out


MENU = NEW & ~0x6E7 | MENU_STYLE


def cases():
    rows = []
    for v in (2400, 6999, 7000, 8100):
        rows.append(("button-new-%d" % v, button(v, label="Go \u00e9", nodes=((0, 1),))))
    rows += [
        # Read from a file where all four margins were 4: none written until one differs.
        ("button-default-margins-8100", button(8100, flags=NEW | DEFAULT_MARGINS)),
        ("button-margin-differs-8100",
         button(8100, flags=NEW | DEFAULT_MARGINS, margins=(9, 4, 4, 4))),
        # The extended block for a hover icon or a gravity alone.
        ("button-hover-8100", button(8100, flags=NEW | SHOW_ICON, hover=1007)),
        ("button-gravity-8100", button(8100, gravity=5)),
        ("button-icons-8100",
         button(8100, flags=NEW | SHOW_ICON, icons=(1, 2, 3, 4, 5), hover=6, gravity=9)),
        # Tabbed and option buttons keep their history; a combo box does not.
        ("button-tabbed-8100", button(8100, flags=MENU, mode=1, menu_text="a\nb", history=2)),
        ("button-option-8100", button(8100, flags=MENU, mode=9, menu_text="a\nb\nc", history=3)),
        ("button-combobox-8100", button(8100, flags=MENU, mode=11, menu_text="a\nb")),
        ("button-pulldown-5500",
         button(5500, flags=MENU | HAS_MENU_LINES, mode=7, menu_name="Menus", lines=8)),
        ("button-accelerator-8100",
         button(8100, label_width=40, family=3, mouse=2, accel_text="Ctrl+S", accel_key=0x73,
                accel_mods=2, mnemonic=1)),
        ("button-per-card-8100",
         button(8100, flags=NEW & ~SHARED_HILITE, nodes=((1002, 1), (1003, 0)))),
    ]
    rows += [
        # Old files: two icons; a menu name makes a menu; focusable buttons were drawn larger.
        ("button-icons-2300", button(2300, old_icons=(1001, 1002))),
        ("button-icon-2300", button(2300, old_icons=(1001, 0))),
        ("button-menu-name-2000", button(2000, menu_name="M", flags=NEW & ~0x40)),
        ("button-default-2000", button(2000, flags=NEW | 0x80000)),
    ]
    return rows


def table():
    return "\n".join("%s %s" % (name, tokens(data)) for name, data in cases()) + "\n"


def main():
    return vector_table.run(table(), __file__, "button_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
