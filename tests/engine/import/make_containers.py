#!/usr/bin/env python3
"""Writes the stack import's container fixtures into a folder: MacBinary files of a bare data
fork with a raw resource fork, the BinHex 4.0 text macutils' encoder makes of it (checked by its
decoder; none without macutils), and damaged variants of each.

    make_containers.py DATA_FORK RESOURCE_FORK OUT_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile


def macbinary(name, data, resources, file_type=b"STAK"):
    header = bytearray(128)
    header[1] = len(name)
    header[2:2 + len(name)] = name
    header[65:69] = file_type
    header[69:73] = b"WILD"
    struct.pack_into(">II", header, 83, len(data), len(resources))
    def padded(fork):
        return fork + bytes(-len(fork) % 128)
    return bytes(header) + padded(data) + padded(resources)


def main():
    data_path, resources_path, out = sys.argv[1:4]
    data = open(data_path, "rb").read()
    resources = open(resources_path, "rb").read()
    os.makedirs(out, exist_ok=True)
    name = b"Cards and Backgrounds"
    files = {
        "stack.bin": macbinary(name, data, resources),
        "data-only.bin": macbinary(name, data, b""),
        "not-stak.bin": macbinary(name, data, resources, b"TEXT"),
        "short-data.bin": macbinary(name, data, resources)[:128 + len(data) // 2],
        "short-resources.bin": macbinary(name, data, resources)[:-(len(resources) // 2 + 128)],
    }
    for file_name, content in files.items():
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(content)
    if shutil.which("binhex") is None or shutil.which("hexbin") is None:
        return
    text = subprocess.run(["binhex", os.path.join(out, "stack.bin")], check=True,
                          capture_output=True).stdout
    # The encoder's first line does not name the format; the reader looks for the name.
    first, rest = text.split(b"\n", 1)
    text = b"(This file must be converted with BinHex 4.0)\n" + rest
    with tempfile.TemporaryDirectory() as check:
        subprocess.run(["hexbin", "-3", "-"], input=text, cwd=check, check=True,
                       capture_output=True)
        decoded = [n for n in os.listdir(check) if n.endswith(".data")]
        if len(decoded) != 1 or open(os.path.join(check, decoded[0]), "rb").read() != data:
            sys.exit("hexbin does not give the data fork back")
    body_start = text.index(b":", text.index(b"BinHex")) + 1
    variants = {
        "stack.hqx": text,
        "no-name.hqx": text.replace(b"BinHex", b"Binhax"),
        "no-colon.hqx": text[:body_start - 1] + b"\n" + text[body_start:].replace(b":", b""),
        "no-end.hqx": text[:text.rindex(b":")],
        "short-data.hqx": text[:body_start + 2000] + b":\n",
        "not-stak.hqx": text.replace(text[body_start:body_start + 40],
                                     text[body_start:body_start + 40].replace(b"9%&,", b"9%&-"),
                                     1),
    }
    for file_name, content in variants.items():
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
