#!/usr/bin/python3
"""Bytes of the stream primitives, the record streams and common object records, made here with
struct and codecs from the stored layouts, so the engine's writers and readers are checked
against something other than each other (stream_vectors.txt); and the Mac character tables
checked against iconv.

    stream_vectors.py          prints the table
    stream_vectors.py --check  compares it with stream_vectors.txt beside this script

Each line is a case name and its bytes as tokens: hex pairs, or XX*N for N copies of byte XX.

The check byte that ends a record from 2700 on is the engine's own rule: the id's low half
beside its complement's low half, exclusive-or the flags word and 0x5A3C96E1, times 0x2545F491
(mod 2^32), exclusive-or the id's high half; the byte takes bits 3, 7, ..., 31 of that, bit 3
lowest.
"""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import vector_table  # noqa: E402


def u8(v):
    return struct.pack(">B", v)


def i8(v):
    return struct.pack(">b", v)


def u16(v):
    return struct.pack(">H", v)


def i16(v):
    return struct.pack(">h", v)


def u32(v):
    return struct.pack(">I", v)


def compact(n):
    if n <= 0x3FFF:
        return u16(n)
    return u16(0x8000 | (n & 0x7FFF)) + u16(n >> 15)


def prefixed(data, width, terminated):
    if not data:
        return b"\0" * width
    count = len(data) + (1 if terminated else 0)
    most = {1: 0xFF, 2: 0xFFFF, 4: 0xFFFFFFFF}[width]
    count = min(count, most)
    body = data[:count - (1 if terminated else 0)]
    prefix = {1: u8, 2: u16, 4: u32}[width](count)
    return prefix + body + (b"\0" if terminated else b"")


def native(text, width=2):
    return prefixed(text.encode("cp1252"), width, True)


def unicode(text):
    data = text.encode("utf-8")
    return compact(len(data)) + data


def string(text, version, width=2):
    return unicode(text) if version >= 7000 else native(text, width)


def tag_word(kind, length):
    if kind < 256 and length <= 0x7FFFFF:
        return u32(length << 8 | kind)
    first = 0x80000000 | (length & 0x7FFFFF) << 8 | (kind & 0xFF)
    second = ((length >> 23) & 0xFF) << 24 | (kind >> 8)
    return u32(first) + u32(second)


def stream_string(text, is_unicode):
    if is_unicode:
        data = text.encode("utf-8")
        return u32(len(data)) + data
    return text.encode("cp1252") + b"\0"


def check_byte(ident, flags):
    word = ((ident << 16) | (~ident & 0xFFFF)) & 0xFFFFFFFF
    mixed = (((word ^ flags ^ 0x5A3C96E1) * 0x2545F491) & 0xFFFFFFFF) ^ (ident >> 16)
    return sum(((mixed >> (3 + 4 * bit)) & 1) << bit for bit in range(8))


def tagged(value):
    """A tagged value: None, bool, int, float, ('name', s), str, bytes, list (a sequence),
    ('keys', [(key, value)...]) or ('list', [...])."""
    if value is None:
        return u8(0)
    if value is False:
        return u8(1)
    if value is True:
        return u8(2)
    if isinstance(value, int):
        return u8(3) + struct.pack(">i", value)
    if isinstance(value, float):
        return u8(4) + struct.pack("<d", value)
    if isinstance(value, str):
        return u8(7) if not value else u8(8) + unicode(value)
    if isinstance(value, bytes):
        return u8(9) if not value else u8(10) + u32(len(value)) + value
    if isinstance(value, list):
        if not value:
            return u8(11)
        return u8(12) + u32(len(value)) + b"".join(tagged(v) for v in value)
    kind, contents = value
    if kind == "name":
        return u8(5) if not contents else u8(6) + unicode(contents)
    if kind == "keys":
        return u8(13) + u32(len(contents)) + b"".join(
            unicode(k) + tagged(v) for k, v in contents)
    if kind == "list":
        if not contents:
            return u8(14)
        return u8(15) + u32(len(contents)) + b"".join(tagged(v) for v in contents)
    raise ValueError(kind)


def capacity(end):
    size = (end + 4096) // 4096 * 4096
    mib = 1 << 20
    if size < 8 * mib:
        power = 1
        while power <= size:
            power <<= 1
        return power
    grown = size + size // 8
    return -(-grown // mib) * mib


# ---- Common records --------------------------------------------------------------------------
# An object as the record tests make it; fields absent take the defaults of a new object.
DEFAULTS = dict(ident=5, name="b", flags=0x960, script="", text_height=0, font_index=None,
                colors=[], patterns=[], rect=(10, 20, 30, 40), border=2, shadow=4, tip="",
                alt_id=0, ink=3, cant_select=False, hide_focus=False, opacity=100,
                area=None, legacy_sets=None, own_block=None)


def record(version, **fields):
    o = dict(DEFAULTS, **fields)
    out = u32(o["ident"]) + string(o["name"], version)
    flags = o["flags"]
    additional = len(o["patterns"])
    area = o["area"]
    script = o["script"]
    if script:
        flags |= 0x10
    if o["font_index"] is not None:
        flags |= 0x8
    if area is not None:
        additional |= 0x10
    if version < 7000 and ((script and len(script) >= 65535) or area is not None):
        additional |= 0x100
        flags &= ~0x10
    out += u32(flags)
    if o["font_index"] is not None:
        out += u16(o["font_index"]) + u16(o["text_height"])
    if flags & 0x10:
        out += string(script, version)
    mask = 0
    colors = b""
    for index, rgb, name in o["colors"]:
        mask |= 1 << index
        colors += u16(rgb[0]) + u16(rgb[1]) + u16(rgb[2]) + string(name, version)
    for index, _ in o["patterns"]:
        mask |= 0x100 << index
    out += u16(mask) + u16(len(o["colors"])) + colors
    if o["opacity"] != 100 and version >= 2700:
        additional |= 0x20
    if o["hide_focus"]:
        additional |= 0x40
    if o["cant_select"]:
        additional |= 0x200
    if o["ink"] != 3:
        additional |= 0x400
    if o["alt_id"]:
        additional |= 0x800
    if o["tip"]:
        additional |= 0x1000
    if o["shadow"] != 4:
        additional |= 0x2000
    if o["border"] != 2:
        additional |= 0x4000
    if o["legacy_sets"] is not None:
        additional |= 0x8000
    out += u16(additional)
    for _, image in o["patterns"]:
        out += u32(image)
    x, y, w, h = o["rect"]
    out += i16(x) + i16(y) + u16(w) + u16(h)
    if o["legacy_sets"] is not None and version < 7000:
        out += o["legacy_sets"]
    if additional & 0x4000:
        out += u8(o["border"])
    if additional & 0x2000:
        out += i8(o["shadow"])
    if additional & 0x1000:
        if version >= 7000:
            out += unicode(o["tip"])
        elif version >= 5500:
            out += prefixed(o["tip"].encode("utf-8"), 2, True)
        else:
            out += native(o["tip"])
    if additional & 0x800:
        out += u16(o["alt_id"])
    if additional & 0x400:
        out += u8(3 if version < 2700 and o["ink"] >= 25 else o["ink"])
    if area is not None:
        # The class's own block (the test object's is an empty one), then the base block.
        body = b""
        if version < 7000:
            body += stream_string(script, False)
        own = o["own_block"]
        body += (tag_word(0, 0) if own is None else own) + area
        if version < 7000:
            body += b"\0"
        out += u32(len(body)) + body
    elif additional & 0x100:
        out += native(script, 4)
    if version >= 2700:
        if additional & 0x20:
            out += u8(o["opacity"])
        ident = o["ident"]
        out += u8(check_byte(ident, flags))
    return out


def base_block(kinds, fields):
    return tag_word(kinds, len(fields)) + fields


LONG_SCRIPT = "on x\n" + "a" * 69995

RECORDS = [
    ("record-default-%d" % v, v, {}) for v in (2400, 2700, 5500, 7000, 8000, 8100)
] + [
    ("record-script-at-end-5500", 5500, dict(script=LONG_SCRIPT)),
    ("record-script-in-area-5500", 5500, dict(script=LONG_SCRIPT, area=b"")),
    ("record-short-script-2700", 2700, dict(script="on mouseUp\nbeep\nend mouseUp")),
    ("record-script-8100", 8100, dict(script="on mouseUp\n  beep\nend mouseUp\n\u00e9")),
    ("record-text-height-%d" % 5500, 5500,
     dict(text_height=16, font_index=0xFFFF, area=base_block(0x10, u8(0)))),
    ("record-text-height-%d" % 8000, 8000,
     dict(text_height=16, font_index=0xFFFF, area=base_block(0x10, u8(0)))),
    ("record-theme-8100", 8100,
     dict(area=base_block(0x20, stream_string("native", True) +
                          stream_string("button", True)))),
    ("record-theme-5500", 5500,
     dict(area=base_block(0x20, stream_string("legacy", False) +
                          stream_string("", False)))),
] + [
    # A behaviour: the bytes 1 and 128, the button id, the stack name and an empty string.
    ("record-behavior-%d" % v, v,
     dict(area=base_block(0x02, u8(1) + u8(128) + u32(1004) + stream_string("Main", v >= 7000) +
                          stream_string("", v >= 7000))))
    for v in (5500, 8100)
] + [
    ("record-options-%d" % v, v,
     dict(name="caf\u00e9", colors=[(0, (0xFFFF, 0, 0), "red"), (3, (1, 2, 3), "")],
          patterns=[(1, 1001), (6, 1006)], rect=(-5, 7, 300, 65535), border=1, shadow=-2,
          tip="tip \u00e9", alt_id=3, ink=30, cant_select=True, hide_focus=True, opacity=40))
    for v in (2400, 2700, 5500, 7000, 8100)
]


def pointers(*ids):
    return b"".join(u8(7) + u32(i) for i in ids)


# A card (tag 4) showing controls 9 and 10; a test group (tag 5, no children, the end byte 6)
# asking for the dynamic layer mode.
CARDS = [
    ("card-%d" % v, u8(4) + record(v, ident=7, name="c", flags=0x920 | (0x40 if v < 2700 else 0),
                                    rect=(0, 0, 400, 300)) + pointers(9, 10))
    for v in (2400, 2700, 8100)
] + [
    ("group-layer-mode-%d" % v, u8(5) + record(v, ident=9, name="g", rect=(1, 2, 3, 4),
                                                area=base_block(0x08, u8(1))) + u8(6))
    for v in (5500, 8100)
] + [
    # A default drop shadow (blend 0, filter 3 in bits 25-27, size 5 in 17-24, angle 60 in 0-8;
    # distance 5 twice plus the knockout) and a red multiply colour overlay, with the dynamic
    # layer mode after them.
    ("group-effects-%d" % v, u8(5) + record(v, ident=9, name="g", rect=(1, 2, 3, 4),
                                             area=base_block(0x04 | 0x08, u16(19) + u16(0x11) +
                                                             u32(0xBF000000) +
                                                             u32((3 << 25) | (5 << 17) | 60) +
                                                             u16(5 * 2 + 1) + u32(0xBFFF0000) +
                                                             u8(1 * 16) + u8(1))) + u8(6))
    for v in (5500, 8100)
]


def legacy_array(entries, long_values=False):
    """The legacy form of elements that are no arrays: (key, text) pairs."""
    out = u32(len(entries) | (0x40000000 if long_values else 0))
    for key, text in entries:
        out += b"\x01\x00" if not key else prefixed(key.encode("cp1252"), 1, True)
        out += prefixed(text.encode("cp1252"), 4 if long_values else 2, False)
    return out


def typed_element(key, value):
    """One element of the typed form: None, a number, a text, or a dict (nested array)."""
    k = key.encode("cp1252") + b"\0"
    if value is None:
        tag, payload = 1, b""
    elif isinstance(value, float):
        tag, payload = 3, struct.pack(">d", value)
    elif isinstance(value, dict) and value:
        tag, payload = 5, typed_array(value)
    else:
        text = "" if isinstance(value, dict) else value
        tag, payload = 2, u32(len(text)) + text.encode("cp1252")
    return u8(tag) + u32(4 + len(k) + len(payload)) + k + payload


def typed_array(entries, nested_only=False):
    out = u32(len(entries))
    for key, value in entries.items():
        if nested_only and not (isinstance(value, dict) and value):
            continue
        out += typed_element(key, value)
    return out + u8(0)


ARRAYS = [
    ("legacy-one", legacy_array([("k", "v")])),
    ("legacy-empty-key", legacy_array([("", "x")])),
    ("legacy-long", legacy_array([("k", "y" * 70000)], True)),
    ("typed-ab-1", typed_element("ab", 1.0)),
    ("typed-ab-empty-array", typed_element("ab", {})),
    ("typed-ab-empty", typed_element("ab", None)),
    ("typed-nested", typed_array({"n": {"x": "y"}})),
    ("typed-nested-only", typed_array({"n": {"x": "y"}, "s": "t"}, True)),
]


def set_record(name, array, version):
    if version >= 7000:
        return u8(24) + unicode(name) + tagged(array)
    return u8(24) + native(name) + legacy_array(array)


# A card with the default set {a: "1"} and the set "s": from 7000 both sets follow the card's
# record (s holds {n: {x: "y"}}); below, s holds {k: true, n: {x: "y"}}, the default set is
# inside the record, the nested array of "s" (number 2) in its extended data and the rest of "s"
# after it.
def card_with_sets(version):
    nested = typed_array({"k": True, "n": {"x": "y"}}, True)
    if version >= 7000:
        sets = (set_record("", ("keys", [("a", "1")]), version) +
                set_record("s", ("keys", [("n", ("keys", [("x", "y")]))]), version))
        return u8(4) + record(version, ident=7, name="c", flags=0x920, rect=(0, 0, 400, 300),
                              legacy_sets=b"") + sets
    section = u32(2) + nested + u32(0)
    block = base_block(0x01, u32(len(section)) + section)
    return (u8(4) + record(version, ident=7, name="c", flags=0x920, rect=(0, 0, 400, 300),
                           legacy_sets=legacy_array([("a", "1")]), area=block) +
            set_record("s", [("k", "true")], version))


def id_hash(x):
    """The home-slot hash of the object-id cache, in unsigned 32-bit arithmetic."""
    h = x ^ (x >> 20) ^ (x >> 12)
    return (h ^ (h >> 7) ^ (h >> 4)) & 0xFFFFFFFF


ID_HASH_IDS = (0, 1, 2, 1001, 1002, 4095, 4096, 65535, 1048576, 123456789, 0x7FFFFFFF,
               0x80000000, 0xFFFFFFFF)


def cases():
    rows = []
    for ident in ID_HASH_IDS:
        rows.append(("id-hash-%d" % ident, u32(id_hash(ident))))
    for n in (0, 1, 16383, 16384, 32768, 100000, 0x7FFFFFFF):
        rows.append(("compact-%d" % n, compact(n)))
    text300 = bytes(ord("a") + i % 26 for i in range(300))
    for width in (1, 2, 4):
        for terminated in (True, False):
            for length in (0, 5, 254, 255, 300):
                rows.append(("prefixed-%d-%s-%d" % (width, "z" if terminated else "n", length),
                             prefixed(text300[:length], width, terminated)))
    rows.append(("string-native-cafe", native("caf\u00e9")))
    rows.append(("string-unicode-cafe", unicode("caf\u00e9")))
    rows.append(("string-legacy-wide-Abe", prefixed("Ab\u00e9".encode("utf-16-be"), 2,
                                                         True)))
    values = [
        ("null", None), ("false", False), ("true", True), ("integer-7", 7),
        ("integer-minus-2", -2), ("real-1", 1.0), ("real-half", 0.5),
        ("empty-name", ("name", "")), ("name-ab", ("name", "ab")), ("empty-string", ""),
        ("string-cafe", "caf\u00e9"), ("empty-data", b""), ("data", b"\x01\x02\xff"),
        ("empty-array", []), ("sequence", ["a", "b", 3]), ("keyed-4", ("keys", [("4", "x")])),
        ("nested", [["x"], ("keys", [("k", True)])]), ("empty-list", ("list", [])),
        ("list", ("list", [1, "x", ("list", [])])),
    ]
    for name, value in values:
        rows.append(("value-%s" % name, tagged(value)))
    for kind, length in ((7, 16), (300, 16), (1, 0x800000), (255, 0x7FFFFF), (256, 0),
                         (0x123456, 0x7FFFFFFF)):
        rows.append(("tag-%d-%d" % (kind, length), tag_word(kind, length)))
    rows.append(("stream-float64-1", struct.pack(">d", 1.0)))
    rows.append(("stream-float32-1.5", struct.pack(">f", 1.5)))
    rows.append(("primitive-float64-1", struct.pack("<d", 1.0)))
    rows.append(("primitive-float32-1.5", struct.pack("<f", 1.5)))
    rows.append(("stream-string-native-empty", stream_string("", False)))
    rows.append(("stream-string-unicode-empty", stream_string("", True)))
    rows.append(("stream-string-unicode-cafe", stream_string("caf\u00e9", True)))
    for end in (1, 4095, 4096, 8192, 5000000, 8 << 20, 20 << 20):
        rows.append(("capacity-%d" % end, u32(capacity(end)) + u32(capacity(end) >> 32)))
    for name, version, fields in RECORDS:
        rows.append((name, record(version, **fields)))
    rows.extend(CARDS)
    rows.append(("card-sets-8100", card_with_sets(8100)))
    rows.append(("card-sets-5500", card_with_sets(5500)))
    rows.extend(ARRAYS)
    return rows


def tokens(data):
    out = []
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i]:
            j += 1
        if j - i >= 8:
            out.append("%02X*%d" % (data[i], j - i))
        else:
            out.extend("%02X" % b for b in data[i:j])
        i = j
    return " ".join(out)


def mac_rows():
    """For every byte from 0x20 that iconv converts between the Mac set and CP1252, the other
    set's byte (the old Mac set holds the currency sign where iconv puts the euro)."""
    rows = []
    for source, target, label in (("MACINTOSH", "CP1252", "mac"), ("CP1252", "MACINTOSH",
                                                                     "native")):
        pairs = []
        for byte in range(0x20, 256):
            done = subprocess.run(["iconv", "-f", source, "-t", target], input=bytes([byte]),
                                  capture_output=True)
            if done.returncode == 0 and len(done.stdout) == 1:
                if (label, byte) in (("mac", 0xDB), ("native", 0x80)):
                    continue
                pairs.append("%02X%02X" % (byte, done.stdout[0]))
        rows.append(("%s-table" % label, " ".join(pairs)))
    return rows


def table():
    lines = ["%s %s" % (name, tokens(data)) for name, data in cases()]
    lines += ["%s %s" % row for row in mac_rows()]
    return "\n".join(lines) + "\n"


def main():
    return vector_table.run(table(), __file__, "stream_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
