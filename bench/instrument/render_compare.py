#!/usr/bin/env python3
"""Renders a held chord through the init program and every factory program with two builds of the plug-in and
compares them sample by sample: an optimisation must leave every render identical or within -120 dB of full
scale (--limit sets another level). Prints the largest difference of each program and exits 1 when one is over
the limit. With --windows SECONDS it also prints, for renders that differ, the largest difference of their
levels window by window (RMS of both channels, windows where either is above -80 dBFS).

    bench/instrument/render_compare.py BEFORE/Velto.so AFTER/Velto.so [--host velto-host] [--limit DB]
                                       [--windows SECONDS] [NUMBER ...]

Each bundle folder must hold its Factory library; the user folder is a fresh temporary one for every render.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "factory-bank"))

import factory_bank  # noqa: E402

LIMIT_DB = -120.0
HOLD_SECONDS = 2.0
TAIL_SECONDS = 1.0
CHORD = (48, 55, 60, 64, 67, 72)


def variable(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def chord_midi(path, ppq=480):
    hold = int(HOLD_SECONDS * 2 * ppq)  # 120 BPM
    events = b"".join(variable(0) + bytes([0x90, note, 100]) for note in CHORD)
    events += b"".join(variable(hold if i == 0 else 0) + bytes([0x80, note, 0]) for i, note in enumerate(CHORD))
    events += variable(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq) + b"MTrk" + struct.pack(">I", len(events)) + events)


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos + 8 <= len(data):
        tag, size = data[pos : pos + 4], struct.unpack("<I", data[pos + 4 : pos + 8])[0]
        if tag == b"data":
            body = data[pos + 8 : pos + 8 + size]
            return struct.unpack("<%df" % (len(body) // 4), body)
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk in " + path)


def window_levels(samples, rate, seconds):
    """RMS in dBFS of each window of an interleaved stereo render."""
    size = max(1, int(seconds * rate)) * 2
    levels = []
    for start in range(0, len(samples) - size + 1, size):
        energy = sum(x * x for x in samples[start : start + size]) / size
        levels.append(10 * math.log10(energy) if energy > 0 else -math.inf)
    return levels


def largest_window_difference(a, b, rate, seconds):
    worst = 0.0
    for x, y in zip(window_levels(a, rate, seconds), window_levels(b, rate, seconds)):
        if max(x, y) > -80.0:
            worst = max(worst, abs(x - y) if math.isfinite(x) and math.isfinite(y) else math.inf)
    return worst


def render(host, plugin, midi, position, out, folder):
    args = [host, "render", plugin, "--midi", midi, "--out", out, "--format", "float", "--tail", str(TAIL_SECONDS)]
    if position is not None:
        msb, lsb, prog = position
        args += ["--program", str(prog), "--bank", "%d:%d" % (msb, lsb)]
    config = tempfile.mkdtemp(dir=folder)
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, XDG_CONFIG_HOME=config))
    return read_float_wav(out)


def main():
    args = sys.argv[1:]
    host = None
    if "--host" in args:
        i = args.index("--host")
        host = args[i + 1]
        del args[i : i + 2]
    limit = LIMIT_DB
    if "--limit" in args:
        i = args.index("--limit")
        limit = float(args[i + 1])
        del args[i : i + 2]
    windows = None
    if "--windows" in args:
        i = args.index("--windows")
        windows = float(args[i + 1])
        del args[i : i + 2]
    before, after = args[0], args[1]
    host = host or os.path.join(os.path.dirname(after), "..", "tools", "velto-host", "velto-host")
    programs = factory_bank.build(tempfile.mkdtemp())
    positions = factory_bank.midi_positions(programs)
    names = {p["number"]: p["name"] for p in programs}
    wanted = [int(n) for n in args[2:]] or [0] + [p["number"] for p in programs]
    worst = -math.inf
    with tempfile.TemporaryDirectory() as folder:
        midi = os.path.join(folder, "chord.mid")
        chord_midi(midi)
        for number in wanted:
            position = positions[number] if number != 0 else None
            a = render(host, before, midi, position, os.path.join(folder, "a.wav"), folder)
            b = render(host, after, midi, position, os.path.join(folder, "b.wav"), folder)
            if len(a) != len(b):
                print("%-4d %-24s lengths differ" % (number, names.get(number, "Init program")[:24]))
                return 1
            diff = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
            level = 20 * math.log10(diff) if diff > 0 else -math.inf
            worst = max(worst, level)
            windowed = ""
            if windows is not None and diff > 0:
                windowed = ", levels within %.2f dB per %g-s window" % (
                    largest_window_difference(a, b, 44100, windows), windows)
            print("%-4d %-24s %s%s" % (number, names.get(number, "Init program")[:24],
                                       "identical" if diff == 0 else "%.1f dBFS" % level, windowed))
    print("largest difference: %s (limit %.0f dB)" % ("none" if worst == -math.inf else "%.1f dB" % worst, limit))
    return 0 if worst <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
