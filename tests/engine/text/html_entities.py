#!/usr/bin/python3
"""The HTML 4 character entities as python3's html.entities knows them, for the HTML tests
(html_entities.txt), so the engine's two entity tables are checked against a table it did not
make.

    html_entities.py          prints the table
    html_entities.py --check  compares it with html_entities.txt beside this script

Each line is an entity name and its code point, in code-point order.
"""

import html.entities
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
import vector_table  # noqa: E402


def table():
    # entitydefs is the HTML 4 set; name2codepoint gives each its code point.
    names = sorted(html.entities.entitydefs, key=lambda name: (html.entities.name2codepoint[name],
                                                               name))
    return "".join("%s %d\n" % (name, html.entities.name2codepoint[name]) for name in names)


def main():
    return vector_table.run(table(), __file__, "html_entities.txt")


if __name__ == "__main__":
    sys.exit(main())
