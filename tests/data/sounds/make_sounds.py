#!/usr/bin/env python3
# Writes the sound files the clip import tests read, with python's own writers, and the G.711
# expansion of every mu-law byte (16-bit little-endian) the conversion is compared with.
import aifc
import audioop
import struct
import wave


def write_wave(name, channels, width, rate, frames):
    with wave.open(name, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(frames)


def write_aiff(name, channels, width, rate, frames):
    with aifc.open(name, "wb") as out:
        out.aiff()
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(frames)


ramp = bytes(range(0, 256, 16))
write_wave("mono8.wav", 1, 1, 8000, ramp)
write_wave("stereo16.wav", 2, 2, 44100, bytes(range(1, 17)))
write_wave("fast.wav", 1, 2, 96000, bytes(8))
write_aiff("mono16.aiff", 1, 2, 22050, bytes(range(1, 13)))
write_aiff("stereo8.aiff", 2, 1, 11025, ramp)
# A mu-law ".snd": 24-byte header, encoding 1, 8000 Hz, one channel.
with open("ulaw.snd", "wb") as out:
    out.write(b".snd" + struct.pack(">IIIII", 24, 16, 1, 8000, 1) + ramp)
with open("ulaw_linear.bin", "wb") as out:
    out.write(audioop.ulaw2lin(bytes(range(256)), 2))
