#!/usr/bin/python3
"""Parses the HTML of the html_text golden case (the lines of html_text.expected before the
first "--") with html5lib, an outside HTML parser, and checks that it parses without an error
(every tag the writer opens it closes, in order) and that its paragraphs hold the text the
case's script gave them.

    html_text.py          prints each paragraph's text as html5lib reads it
    html_text.py --check  compares them with the texts below
"""

import os
import sys

import html5lib

HERE = os.path.dirname(os.path.abspath(__file__))

EXPECTED = [
    'plain bold condensed boxed up <&>"',
    "first",
    "nested",
    "more",
    "tenth",
    "a link caf\u00e9 \u4e2d",
]


def paragraphs():
    with open(os.path.join(HERE, "html_text.expected"), encoding="utf-8") as f:
        html = f.read().split("\n--\n")[0]
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    fragment = parser.parseFragment(html)
    return parser.errors, ["".join(p.itertext()) for p in fragment.iter("p")]


def main():
    errors, texts = paragraphs()
    if sys.argv[1:] != ["--check"]:
        for text in texts:
            print(text)
        return 0
    if errors:
        print("html5lib finds errors in the HTML: %s" % errors)
        return 1
    if texts != EXPECTED:
        print("the paragraphs hold %s, not %s" % (texts, EXPECTED))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
