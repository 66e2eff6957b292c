#!/usr/bin/env python3
"""Renders a held chord through factory programs and prints their numbers: peak, RMS while held, DC, spectral
centroid and the level of each half second after the release.

    tools/factory-bank/measure.py PLUGIN.so [--level] [NUMBER ...]

--level moves every measured program's layer volume towards TARGET_RMS and rewrites levels.py with the
result; run it, regenerate the library, rebuild the bundle and measure again until the levels settle.

The plug-in must be a built bundle whose Factory folder holds the library (cmake copies resources/factory
there at build time). Programs are picked with velto-host's --bank and --program, from the positions the
generator computes. The user folder is a fresh temporary one.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import factory_bank  # noqa: E402

RATE = 44100
HOLD_SECONDS = 1.0
TAIL_SECONDS = 3.0
CHORD = (48, 55, 60, 64)
TARGET_RMS = -20.0  # dBFS of the held chord
# The layer-volume table: stored value k / 10 gives this gain.
VOLUME_TABLE = (0, 0.01, 0.05, 0.1, 0.3, 0.5, 0.6, 0.7, 0.8, 0.9, 1)


def variable(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def chord_midi(path, ppq=480):
    hold = int(HOLD_SECONDS * 2 * ppq)  # 120 BPM: two quarters a second
    events = b""
    for i, note in enumerate(CHORD):
        events += variable(0) + bytes([0x90, note, 100])
    for i, note in enumerate(CHORD):
        events += variable(hold if i == 0 else 0) + bytes([0x80, note, 0])
    events += variable(0) + b"\xff\x2f\x00"
    track = b"MTrk" + struct.pack(">I", len(events)) + events
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq) + track)


def read_wav(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()
    assert width == 3
    samples = []
    for i in range(0, len(frames), 3):
        v = int.from_bytes(frames[i : i + 3], "little", signed=True)
        samples.append(v / 8388608.0)
    return samples[0::2], samples[1::2]


def db(x):
    return 20 * math.log10(x) if x > 1e-12 else -240.0


def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / max(len(xs), 1))


def measure(host, plugin, number, position, folder):
    midi = os.path.join(folder, "chord.mid")
    if not os.path.exists(midi):
        chord_midi(midi)
    out = os.path.join(folder, "p%d.wav" % number)
    msb, lsb, prog = position
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    subprocess.run(
        [host, "render", plugin, "--midi", midi, "--out", out, "--format", "24", "--tail", str(TAIL_SECONDS),
         "--program", str(prog), "--bank", "%d:%d" % (msb, lsb)],
        check=True, stdout=subprocess.DEVNULL, env=env)
    left, right = read_wav(out)
    held = int(HOLD_SECONDS * RATE)
    mono = [(a + b) / 2 for a, b in zip(left, right)]
    peak = max(max(abs(x) for x in left), max(abs(x) for x in right))
    body = left[:held] + right[:held]
    dc = sum(mono) / len(mono)
    # Zero crossings of the held part: a rough brightness.
    crossings = sum(1 for a, b in zip(mono[:held], mono[1:held]) if (a < 0) != (b < 0))
    tails = []
    for k in range(int(TAIL_SECONDS * 2)):
        a = held + int(k * RATE / 2)
        tails.append(db(max((abs(x) for x in mono[a : a + RATE // 2]), default=0.0)))
    return peak, rms(body), dc, crossings / HOLD_SECONDS / 2, tails


def gain_of(value):
    x = min(max(value, 0.0), 1.0) * 10
    k = min(int(x), 9)
    return VOLUME_TABLE[k] + (VOLUME_TABLE[k + 1] - VOLUME_TABLE[k]) * (x - k)


def value_of(gain):
    gain = min(max(gain, VOLUME_TABLE[1]), 1.0)
    for k in range(10):
        if gain <= VOLUME_TABLE[k + 1]:
            return (k + (gain - VOLUME_TABLE[k]) / (VOLUME_TABLE[k + 1] - VOLUME_TABLE[k])) / 10
    return 1.0


def write_levels(levels):
    with open(os.path.join(HERE, "levels.py"), "w") as f:
        f.write('"""Layer volume of each program, written by measure.py --level: the held test chord plays at about '
                '%.0f dBFS RMS."""\n\nLEVELS = {\n' % TARGET_RMS)
        for name in sorted(levels):
            f.write("    %r: %.4f,\n" % (name, levels[name]))
        f.write("}\n")


def main():
    args = sys.argv[1:]
    level = "--level" in args
    args = [a for a in args if a != "--level"]
    plugin = args[0]
    host = os.path.join(os.path.dirname(plugin), "..", "tools", "velto-host", "velto-host")
    programs = factory_bank.build(tempfile.mkdtemp())
    positions = factory_bank.midi_positions(programs)
    wanted = [int(n) for n in args[1:]] or [p["number"] for p in programs]
    names = {p["number"]: p["name"] for p in programs}
    levels = dict(factory_bank.recipes.LEVELS)
    with tempfile.TemporaryDirectory() as folder:
        print("%-4s %-24s %7s %7s %8s %6s  tail dB per 0.5 s" % ("no", "name", "peak", "rms", "dc", "Hz~"))
        for number in wanted:
            peak, held, dc, zc, tails = measure(host, plugin, number, positions[number], folder)
            print("%-4d %-24s %7.1f %7.1f %8.5f %6.0f  %s" % (number, names[number][:24], db(peak), db(held), dc, zc,
                                                         " ".join("%5.0f" % t for t in tails)))
            name = names[number]
            # Clipped peaks hide how loud a program is: its change is at least what brings the peak to -3 dBFS.
            change = min(TARGET_RMS - db(held), -3.0 - db(peak))
            levels[name] = value_of(gain_of(levels.get(name, 1.0)) * 10 ** (change / 20))
    if level:
        write_levels(levels)


if __name__ == "__main__":
    main()
