#!/usr/bin/env python3
"""Writes resources/demo.mid: an eight-bar phrase at 120 BPM in 4/4, a standard MIDI file of format 1 with
two tracks (chords on channel 1, a melody on channel 2). Run it from anywhere:

    python3 tools/demo-midi/write_demo_mid.py [OUTPUT]

The output is the same bytes on every run."""

import struct
import sys
from pathlib import Path

TICKS_PER_QUARTER = 480
BAR = 4 * TICKS_PER_QUARTER
TEMPO_US_PER_QUARTER = 500000  # 120 BPM


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) in any order; note-offs sort before note-ons at the same tick."""
    events = sorted(events, key=lambda e: (e[0], 0 if (e[1][0] & 0xF0) == 0x80 else 1))
    body = bytearray()
    now = 0
    for tick, data in events:
        body += vlq(tick - now) + data
        now = tick
    body += vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def meta_text(kind, text):
    data = text.encode("ascii")
    return bytes([0xFF, kind]) + vlq(len(data)) + data


def note(events, channel, start, length, key, velocity):
    events.append((start, bytes([0x90 | channel, key, velocity])))
    events.append((start + length, bytes([0x80 | channel, key, 64])))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "resources" / "demo.mid"

    # Track 1: tempo, time signature, and the chords: C, A minor, F, G, twice, one whole bar each.
    chords = [(48, 52, 55, 60), (45, 52, 57, 60), (41, 48, 53, 57), (43, 50, 55, 59)] * 2
    first = [
        (0, meta_text(0x03, "Chords")),
        (0, meta_text(0x01, "Regenerate with: python3 tools/demo-midi/write_demo_mid.py")),
        (0, b"\xff\x51\x03" + TEMPO_US_PER_QUARTER.to_bytes(3, "big")),
        (0, b"\xff\x58\x04\x04\x02\x18\x08"),
    ]
    for bar, chord in enumerate(chords):
        for key in chord:
            note(first, 0, bar * BAR, BAR - 20, key, 80)

    # Track 2: the melody, as (bar, beat, length in beats, key).
    melody = [
        (0, 0, 1, 72), (0, 1, 1, 74), (0, 2, 2, 76),
        (1, 0, 1.5, 76), (1, 1.5, 0.5, 74), (1, 2, 2, 72),
        (2, 0, 1, 69), (2, 1, 1, 72), (2, 2, 1, 77), (2, 3, 1, 76),
        (3, 0, 3, 74), (3, 3, 1, 71),
        (4, 0, 1, 72), (4, 1, 1, 76), (4, 2, 2, 79),
        (5, 0, 1, 81), (5, 1, 1, 79), (5, 2, 2, 76),
        (6, 0, 1, 77), (6, 1, 1, 76), (6, 2, 1, 74), (6, 3, 1, 72),
        (7, 0, 4, 72),
    ]
    second = [(0, meta_text(0x03, "Melody"))]
    for bar, beat, beats, key in melody:
        start = bar * BAR + int(beat * TICKS_PER_QUARTER)
        note(second, 1, start, int(beats * TICKS_PER_QUARTER) - 10, key, 100)

    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, TICKS_PER_QUARTER)
    out.write_bytes(header + track(first) + track(second))
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
