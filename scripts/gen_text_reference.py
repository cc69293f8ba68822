#!/usr/bin/env python3
"""Writes the reference tables the text function tests read: regular-expression matches from
Python's re (each checked against Perl), format's numeric directives from Python's % operator
(each checked against printf(1)), encodings and normalisation from Python's codecs and
unicodedata, wildcard matches from fnmatch.fnmatchcase and character properties from
unicodedata.

    python3 scripts/gen_text_reference.py   # rewrites tests/data/text/*.txt

Texts are written as the hexadecimal of their UTF-8 bytes ("-" for the empty text), so any
character travels in a space-separated field.
"""
import fnmatch
import os
import random
import re
import subprocess
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "text")


def hx(text):
    return text.encode("utf-8").hex() or "-"


# Syntax Python, Perl and PCRE share: captures, anchors, classes, alternation, quantifiers.
REGEX_CASES = [
    (r"([a-z]+)([0-9]+)", "abc123def", False),
    (r"^a", "aaa", False),
    (r"^b", "aaa", False),
    (r"a$", "bca", False),
    (r"\d{2,3}", "x1 22 4444", False),
    (r"(cat|dog)s?", "hotdogs", False),
    (r"(a)|b", "b", False),
    (r"[^aeiou ]+", "aei xyz", False),
    (r"(\w+)@(\w+)\.com", "mail bob@example.com now", False),
    (r"\bfoo\b", "a foo b", False),
    (r"(x*)(y*)", "zzz", False),
    (r"((a)(b(c)))", "zabcz", False),
    (r"colou?r", "COLOR", True),
    (r"colou?r", "COLOR", False),
    (r"[A-Z]+", "abcDEF", True),
    (r"\s+", "a \t b", False),
    (r"(.)\1", "abccd", False),
    (r"a.c", "a\nc", False),
    (r"^[a-z]+[0-9]{2}$", "abc12", False),
    (r"^[a-z]+[0-9]{2}$", "abc123", False),
    (r"(?:ab)+(c)", "ababc", False),
    (r"é+", "caféé!", False),
    (r"[à-ÿ]", "naïve", False),
    (r"a{3}", "aa aaa", False),
    (r"(\d+)-(\d+)?", "12-", False),
]


def perl_match(pattern, subject, caseless, groups):
    script = r'''
        binmode STDIN, ":utf8"; local $/; my ($p, $s, $n) = split /\x00/, <STDIN>;
        my $re = %s;
        if ($s =~ $re) { print "1"; for my $i (0 .. $n) {
            print " ", (defined $-[$i] ? "$-[$i],$+[$i]" : "-1,-1"); } } else { print "0"; }
    ''' % ("qr/$p/i" if caseless else "qr/$p/")
    out = subprocess.run(["perl", "-e", script], input=(pattern + "\0" + subject + "\0" + str(groups)).encode("utf-8"),
                         capture_output=True, check=True).stdout.decode()
    return out.strip()


def regex_table():
    rows = []
    for pattern, subject, caseless in REGEX_CASES:
        m = re.search(pattern, subject, re.IGNORECASE if caseless else 0)
        if m is None:
            result = "0"
        else:
            spans = ["%d,%d" % m.span(i) for i in range(m.re.groups + 1)]
            result = "1 " + " ".join(spans)
        perl = perl_match(pattern, subject, caseless, re.compile(pattern).groups)
        if perl != result:
            raise SystemExit("Perl and Python differ on %r %r: %s / %s"
                             % (pattern, subject, perl, result))
        rows.append("%d %s %s %s" % (caseless, hx(pattern), hx(subject), result))
    return rows


NUMERIC_CASES = [
    ("%d", 42), ("%5d", -42), ("%-5d|", 7), ("%05d", 42), ("%+d", 3), ("% d", 3),
    ("%x", 255), ("%X", 48879), ("%#x", 255), ("%o", 8), ("%u", 4000000000 - 2**32),
    ("%i", -9), ("%08.3f", 10 / 7), ("%.2f", 2.675), ("%f", 1e10), ("%e", 12345.678),
    ("%.3E", 0.000123), ("%g", 0.0001), ("%g", 1e-5), ("%G", 1e20), ("%10.4g|", 3.14159265),
    ("%-10.2e|", -2.5), ("%.0f", 0.5), ("%.0f", 1.5), ("%#.0f", 2.0), ("%+.1f", 0.04),
]


def format_table():
    rows = []
    for directive, argument in NUMERIC_CASES:
        if directive.endswith("u"):
            # Python has no unsigned view of a negative number: the C one is modulo 2^32.
            expected = directive.replace("u", "d") % (argument % 2**32)
            shown = str(argument % 2**32)
        else:
            expected = directive % argument
            shown = repr(argument) if isinstance(argument, float) else str(argument)
        printf = subprocess.run(["printf", directive.replace("i", "d"), shown], capture_output=True,
                                check=True, env={"LC_ALL": "C"}).stdout.decode()
        if printf != expected:
            raise SystemExit("printf and Python differ on %s %s: %r / %r"
                             % (directive, shown, printf, expected))
        rows.append("%s %s %s" % (hx(directive), hx(repr(argument) if isinstance(argument, float)
                                                     else str(argument)), hx(expected)))
    return rows


ENCODINGS = [("ascii", "ascii"), ("ISO-8859-1", "latin-1"), ("MacRoman", "mac_roman"),
             ("cp1252", "cp1252"), ("UTF-8", "utf-8"), ("utf16le", "utf-16-le"),
             ("UTF-16BE", "utf-16-be"), ("utf_32le", "utf-32-le"), ("utf32BE", "utf-32-be")]
TEXTS = ["", "plain", "caf\u00e9 \u00e0 \u00ff", "\u20ac\u2122\u0152", "\u4e2d\U0001F600x",
         "line\r\nend"]


def encoding_table():
    rows = []
    for name, codec in ENCODINGS:
        single = codec in ("ascii", "latin-1", "mac_roman", "cp1252")
        if single:
            for byte in range(256):
                try:
                    text = bytes([byte]).decode(codec)
                except UnicodeDecodeError:
                    continue
                rows.append("decode %s %02x %s" % (name, byte, hx(text)))
        for text in TEXTS:
            try:
                data = text.encode(codec)
            except UnicodeEncodeError:
                continue
            rows.append("encode %s %s %s" % (name, hx(text), data.hex() or "-"))
    return rows


NORMAL_TEXTS = ["e\u0301", "\u00e9", "\ufb01", "\u1e9b\u0323", "\u212b", "\uac00", "\u1100\u1161",
                "x\u0327\u0301"]


def normal_table():
    rows = []
    for text in NORMAL_TEXTS:
        for form in ("NFC", "NFD", "NFKC", "NFKD"):
            rows.append("%s %s %s" % (form, hx(text), hx(unicodedata.normalize(form, text))))
    return rows


LOWEST = -1.7976931348623157e308


def numeric_key(text):
    try:
        return float(text) if text.strip() == text and text else LOWEST
    except ValueError:
        return LOWEST


def sort_table():
    rng = random.Random(35)
    rows = []
    numbers = [str(rng.randint(-50, 50)) for _ in range(30)] + ["", "x", "1e2", "-0.5", "3.25", "abc"]
    rng.shuffle(numbers)
    words = ["apple", "Apple", "APPLE", "banana", "Banana", "cherry", "b", "B", "a", "A", "zeta",
             "\u00e9clair", "\u00c9clair", "eclair", "Zebra", "zebra", "_x", "10", "9"]
    rng.shuffle(words)
    ascii_lines = ["b", "B", "a", "A", "a1", "a10", "a2", "_", "~", "Z", "z", " b", "b ", "bb"]
    rng.shuffle(ascii_lines)
    for direction in ("ascending", "descending"):
        reverse = direction == "descending"
        # sorted(reverse=True) keeps equal keys in their order, as the engine does.
        rows.append(("numeric", direction, numbers,
                     sorted(numbers, key=numeric_key, reverse=reverse)))
        rows.append(("text", direction, words, sorted(words, key=str.lower, reverse=reverse)))
    for direction in ("ascending", "descending"):
        command = ["sort", "-s"] + (["-r"] if direction == "descending" else [])
        out = subprocess.run(command, input="\n".join(ascii_lines) + "\n", capture_output=True,
                             text=True, check=True, env={"LC_ALL": "C"}).stdout
        rows.append(("binary", direction, ascii_lines, out.split("\n")[:-1]))
    return ["%s %s %s %s" % (kind, direction, ",".join(hx(v) for v in values),
                             ",".join(hx(v) for v in expected))
            for kind, direction, values, expected in rows]


# Patterns whose every "[" is closed: fnmatch reads an unclosed one as a plain "[", while the
# engine's sets without "]" never match (the tests hold those rows themselves).
WILDCARD_PATTERNS = ["a*c", "*", "**", "a?c", "?", "", "[a-c]x", "[!a]x", "[]a]x", "[!]a]x",
                     "[a-]", "*.txt", "a*b*c", "*a*a*", "[0-9][0-9]", "[!0-9]*", "x[z-a]",
                     "\u00e9*", "*\u00e9", "?\u00e9", "[\u00e0-\u00ff]", "A*C", "ab"]
WILDCARD_TEXTS = ["abc", "ac", "abbbc", "abd", "bx", "ax", "]x", "-", "a", "", "notes.txt",
                  "aXbYc", "banana", "42", "4x", "xy", "\u00e9t\u00e9", "caf\u00e9",
                  "\u00ef", "ABC", "AB", "ab"]


def wildcard_table():
    rows = []
    for pattern in WILDCARD_PATTERNS:
        for text in WILDCARD_TEXTS:
            rows.append("%s %s %d" % (hx(pattern), hx(text), fnmatch.fnmatchcase(text, pattern)))
    return rows


# Code points whose properties have not changed since Unicode 6.
PROPERTY_CODEPOINTS = [0x41, 0x7A, 0x35, 0xBD, 0xE9, 0x3A3, 0xDF, 0xFB01, 0x4E2D, 0x3001, 0x663,
                       0x2010, 0x20AC, 0x301, 0x5D0, 0x20, 0x2160, 0xA0, 0x28, 0x1F600, 0x10400]
CATEGORY_NAMES = {
    "Lu": "Uppercase_Letter", "Ll": "Lowercase_Letter", "Lt": "Titlecase_Letter",
    "Lm": "Modifier_Letter", "Lo": "Other_Letter", "Mn": "Nonspacing_Mark",
    "Mc": "Spacing_Mark", "Me": "Enclosing_Mark", "Nd": "Decimal_Number", "Nl": "Letter_Number",
    "No": "Other_Number", "Pc": "Connector_Punctuation", "Pd": "Dash_Punctuation",
    "Ps": "Open_Punctuation", "Pe": "Close_Punctuation", "Pi": "Initial_Punctuation",
    "Pf": "Final_Punctuation", "Po": "Other_Punctuation", "Sm": "Math_Symbol",
    "Sc": "Currency_Symbol", "Sk": "Modifier_Symbol", "So": "Other_Symbol",
    "Zs": "Space_Separator", "Zl": "Line_Separator", "Zp": "Paragraph_Separator",
    "Cc": "Control", "Cf": "Format", "Cs": "Surrogate", "Co": "Private_Use",
    "Cn": "Unassigned"}
WIDTH_NAMES = {"A": "Ambiguous", "F": "Fullwidth", "H": "Halfwidth", "N": "Neutral",
               "Na": "Narrow", "W": "Wide"}


def property_table():
    rows = []
    for codepoint in PROPERTY_CODEPOINTS:
        c = chr(codepoint)
        answers = [
            ("Name", unicodedata.name(c, "")),
            ("General_Category", CATEGORY_NAMES[unicodedata.category(c)]),
            ("East Asian Width", WIDTH_NAMES[unicodedata.east_asian_width(c)]),
            ("Bidi Mirrored", "true" if unicodedata.mirrored(c) else "false"),
            ("Lowercase Mapping", c.lower()),
            ("uppercase mapping", c.upper()),
        ]
        if unicodedata.numeric(c, None) is not None:
            answers.append(("Numeric Value", "%g" % unicodedata.numeric(c)))
        for name, answer in answers:
            rows.append("%x %s %s" % (codepoint, hx(name), hx(answer)))
    return rows


def write(name, header, rows):
    with open(os.path.join(OUT, name), "w", encoding="ascii") as out:
        out.write("# Written by scripts/gen_text_reference.py: %s\n" % header)
        for row in rows:
            out.write(row + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("regex.txt", "CASELESS PATTERN SUBJECT MATCHED [START,END per group]", regex_table())
    write("format.txt", "DIRECTIVE ARGUMENT RESULT", format_table())
    write("encodings.txt", "decode NAME BYTE TEXT, or encode NAME TEXT BYTES", encoding_table())
    write("normalize.txt", "FORM TEXT RESULT", normal_table())
    write("wildcard.txt", "PATTERN TEXT MATCHED", wildcard_table())
    write("properties.txt", "CODEPOINT NAME ANSWER", property_table())
    write("sort.txt", "TYPE DIRECTION VALUES SORTED (comma-separated texts)", sort_table())


if __name__ == "__main__":
    main()
