#!/usr/bin/env python3
"""Writes the files the import golden reads into the folder given: a WAVE file of 100 known
sample bytes made by the wave module, a movie of bytes that only need reading whole, a WAVE file
cut off after its header and an empty file, neither of which is a sound."""
import os
import sys
import wave


def main(folder):
    os.makedirs(folder, exist_ok=True)
    with wave.open(os.path.join(folder, "tone.wav"), "wb") as tone:
        tone.setnchannels(1)
        tone.setsampwidth(1)
        tone.setframerate(8000)
        tone.writeframes(bytes(range(0, 200, 2)))
    with open(os.path.join(folder, "clip.mp4"), "wb") as movie:
        movie.write(b"\x00\x00\x00\x18ftypmp42" + bytes(range(256)) * 3)
    with open(os.path.join(folder, "cut.wav"), "wb") as cut:
        cut.write(b"RIFF\x04\x00\x00\x00WAVE")
    with open(os.path.join(folder, "empty.wav"), "wb"):
        pass


if __name__ == "__main__":
    main(sys.argv[1])
