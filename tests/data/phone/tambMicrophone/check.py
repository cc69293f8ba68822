"""Reads the recordings back as other programs do: the WAV's header and levels with sox and
Python's wave module, the CAF's description with sox, the file an encoding error ended and the one the program quit
during."""

import math
import os
import struct
import subprocess
import sys
import wave

work = sys.argv[1]
faults = []


def sox_info(path, option):
    return subprocess.run(["sox", "--i", option, path], capture_output=True, text=True,
                          check=True).stdout.strip()


def sox_stat(path):
    done = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True,
                          check=True)
    stats = {}
    for line in done.stderr.splitlines():
        name, _, value = line.partition(":")
        stats[name.strip()] = value.strip()
    return stats


def near(name, got, want, within):
    if abs(got - want) > within:
        faults.append(f"{name}: {got}, expected {want} within {within}")


# Half a second of the -6.5 dBFS sine at 8000 Hz, mono, 16-bit little-endian integers.
sine = os.path.join(work, "sine.wav")
with wave.open(sine, "rb") as file:
    if (file.getnchannels(), file.getsampwidth(), file.getframerate()) != (1, 2, 8000):
        faults.append(f"sine.wav: {file.getparams()}")
    frames = file.getnframes()
    samples = struct.unpack(f"<{frames}h", file.readframes(frames))
near("sine.wav frames", frames, 4000, 800)
peak = max(abs(s) for s in samples)
rms = math.sqrt(sum(s * s for s in samples) / len(samples))
near("sine.wav peak dBFS", 20 * math.log10(peak / 32768), -6.5, 0.05)
near("sine.wav RMS dBFS", 20 * math.log10(rms / 32768), -9.51, 0.05)
for option, want in (("-r", "8000"), ("-c", "1"), ("-b", "16"), ("-e", "Signed Integer PCM")):
    got = sox_info(sine, option)
    if got != want:
        faults.append(f"sox --i {option} sine.wav: {got}, expected {want}")
stats = sox_stat(sine)
near("sox maximum amplitude", float(stats["Maximum amplitude"]), 10 ** (-6.5 / 20), 0.002)
near("sox RMS amplitude", float(stats["RMS     amplitude"]), 10 ** (-6.5 / 20) / math.sqrt(2),
     0.002)
# sox counts whole cycles' crossings: 440 Hz.
near("sox rough frequency", float(stats["Rough   frequency"]), 440, 5)

# The CAF: stereo at 8000 Hz, its data chunk's size matching the file.
caf = os.path.join(work, "max.caf")
if (sox_info(caf, "-r"), sox_info(caf, "-c"), sox_info(caf, "-b")) != ("8000", "2", "16"):
    faults.append("max.caf: " + sox_info(caf, ""))
with open(caf, "rb") as file:
    data = file.read()
if data[:4] != b"caff" or data[8:12] != b"desc" or data[28:32] != b"lpcm":
    faults.append(f"max.caf header: {data[:32]!r}")
# The chunk holds its edit count and the samples.
size = struct.unpack(">q", data[56:64])[0]
if data[52:56] != b"data" or size != len(data) - 64:
    faults.append(f"max.caf data chunk: {data[52:64]!r} for {len(data)} bytes")

# The recording an encoding error ended is complete up to the error: it began when the script
# came to it (a busy machine delays that) and ends at the error, 2.8 s after the start, so it
# holds at least 0.1 s and at most the 2.8 s at 8000 frames a second.
with wave.open(os.path.join(work, "broken.wav"), "rb") as file:
    near("broken.wav frames", file.getnframes(), 11600, 10800)

# The recording the program quit during is a whole file: its header counts every byte.
left = os.path.join(work, "left.wav")
with wave.open(left, "rb") as file:
    frames = file.getnframes()
    near("left.wav frames", frames, 800, 400)
if os.path.getsize(left) != 44 + frames * 2:
    faults.append(f"left.wav: {os.path.getsize(left)} bytes for {frames} frames")

if faults:
    print("\n".join(faults))
    sys.exit(1)
