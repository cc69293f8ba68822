#!/usr/bin/python3
"""Player records made here from the stored layout with struct, so the engine's player writer
and reader are checked against something other than each other (player_vectors.txt). The
common record comes from stream_vectors.py beside the object tests.

    player_vectors.py          prints the table
    player_vectors.py --check  compares it with player_vectors.txt beside this script

Each line is a case name and its bytes, as in stream_vectors.txt.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "objects"))
sys.path.insert(0, os.path.join(HERE, "..", ".."))

import vector_table  # noqa: E402
from stream_vectors import record, string, tagged, tokens, u8, u32, unicode  # noqa: E402

TAG = 23
# A new player: the object's flags and traversalOn.
NEW_FLAGS = 0x960 | 0x2000
NEW_RECT = (-1, -1, 128, 128)
UNSET = 0xFFFFFFFF


def rate(value):
    """The rate as a signed 32-bit fraction of 10, truncated toward zero."""
    return struct.pack(">i", int(value / 10 * 2147483647))


def player(version, ident, name, file_name="", start=UNSET, end=UNSET, play_rate=1.0,
           callbacks="", flags=NEW_FLAGS, rect=NEW_RECT, sets=b""):
    return (u8(TAG) + record(version, ident=ident, name=name, flags=flags, rect=rect) +
            string(file_name, version) + u32(start) + u32(end) + rate(play_rate) +
            string(callbacks, version) + sets)


def default_set(version, key, value):
    """A default property set of one entry, as written after the record from 7000 on."""
    return u8(24) + unicode("") + tagged(("keys", [(key, value)]))


def cases():
    rows = []
    for version in (5500, 8100):
        rows.append(("player-new-%d" % version, player(version, 3, "p")))
        # A selection end past 32 bits is stored as the last time before the unset mark.
        rows.append(("player-set-%d" % version,
                     player(version, 4, "movie", file_name="caf\u00e9.ogv", start=1000,
                            end=UNSET - 1, play_rate=2.5, callbacks="100,marker\n200,other",
                            flags=NEW_FLAGS | 0x80000 | 0x20000, rect=(10, 20, 320, 240))))
        rows.append(("player-backward-%d" % version,
                     player(version, 5, "back", start=0, end=0, play_rate=-1.0)))
    # A temporary player writes its property sets only.
    rows.append(("player-temporary-8100", default_set(8100, "k", "v")))
    return rows


def table():
    return "".join("%s %s\n" % (name, tokens(data)) for name, data in cases())


def main():
    return vector_table.run(table(), __file__, "player_vectors.txt")


if __name__ == "__main__":
    sys.exit(main())
