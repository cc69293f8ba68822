"""The command line every table generator beside the tests shares: print the table, or with
--check compare it with the stored file beside the generator."""

import os
import sys


def run(text, generator, stored):
    """Prints the text, or with --check answers 1 (and says so) when the file named stored beside
    the generator file holds something else."""
    if sys.argv[1:] == ["--check"]:
        path = os.path.join(os.path.dirname(os.path.abspath(generator)), stored)
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                print("%s differs from what %s makes" % (stored, os.path.basename(generator)))
                return 1
        return 0
    sys.stdout.write(text)
    return 0
