#!/usr/bin/env python3
"""What export_repeatability.sh renders and how it reads the renders.

    export_repeatability.py part OUT.mid
        writes the part: 2 s of silence, then every 1.5 s a bank select, a program change and a four-note
        chord held 1.2 s, alternately Electric Tine Keys (5:1/1) and Analog Brass Section (2:2/0), eight
        changes, 14 s in all (120 BPM, 44.1 kHz-friendly times).

    export_repeatability.py changes
        prints the part's change times in seconds.

    export_repeatability.py read CASE "CHANGE-TIMES" REFERENCE.wav RENDER.wav ...
        prints one line for the renders of a case: how many there are, how many distinct sample sets they
        hold and how many equal the reference (the command-line export of the same options), then "same"
        when every render does, as the plug-in promises, or "DIFFERS" and, for the renders that differ, the
        earliest and latest first differing time and, for each change, how much later than in the reference
        the sound struck with it started (the most over those renders, and in brackets how many had it later
        by over a millisecond), then how many chords started earlier than in the reference and by how much at
        most.

The sound struck with a change starts at its first sample above -80 dBFS (either channel) after silence (8
samples below -120 dBFS, where the instrument's fade-out ends), at or after the change, where that sound goes
on to reach -40 dBFS: the tail that still sounds at the change and its fade-out are passed over. Needs nothing
but Python's standard library."""

import hashlib
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "instrument"))

from render_compare import read_float_wav, variable  # noqa: E402

PPQ = 480
SECOND = 2 * PPQ  # 120 BPM
PROGRAMS = [(5, 1, 1), (2, 2, 0)]  # (bank MSB, LSB, program)
CHORDS = [(48, 55, 60, 64), (45, 52, 57, 60), (41, 48, 53, 57), (43, 50, 55, 59)]
FIRST, EVERY, HOLD, CHANGES = 2.0, 1.5, 1.2, 8

SILENT = 1.0e-6  # -120 dBFS: what the instrument's fade-out ends at
QUIET_RUN = 8  # samples below it that count as silence (no zero crossing of a sounding tone lasts so long)
THRESHOLD = 1.0e-4  # -80 dBFS
LOUD = 1.0e-2  # -40 dBFS
RATE = 44100  # velto-host's default, which the renders keep


def write_part(path):
    events = []  # (tick, order, bytes): note-offs before the changes and notes of the same tick
    for i in range(CHANGES):
        at = int(round((FIRST + i * EVERY) * SECOND))
        msb, lsb, program = PROGRAMS[i % 2]
        events += [(at, 1, bytes([0xB0, 0, msb])), (at, 1, bytes([0xB0, 32, lsb]))]
        events.append((at, 1, bytes([0xC0, program])))
        for key in CHORDS[i % len(CHORDS)]:
            events.append((at, 2, bytes([0x90, key, 100])))
            events.append((at + int(round(HOLD * SECOND)), 0, bytes([0x80, key, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    body, now = bytearray(variable(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")), 0
    for tick, _, data in events:
        body += variable(tick - now) + data
        now = tick
    body += variable(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ) + b"MTrk" + struct.pack(">I", len(body)) + body)


def onset(samples, change, end, rate=RATE):
    """The frame where the sound struck at the change starts, or None before end (seconds): its first sample
    above -80 dBFS after silence, at or after the change, of a sound that reaches -40 dBFS before it falls
    silent again. The render's first frame follows silence."""
    first, last = int(round(change * rate)), min(int(round(end * rate)), len(samples) // 2)
    quiet = QUIET_RUN if first == 0 else 0
    found = None
    for i in range(max(first - QUIET_RUN, 0), last):
        level = max(abs(samples[2 * i]), abs(samples[2 * i + 1]))
        if level < SILENT:
            quiet += 1
            if quiet >= QUIET_RUN:
                found = None
            continue
        if found is None and quiet >= QUIET_RUN and level > THRESHOLD and i >= first:
            found = i
        if level > THRESHOLD or found is not None:
            quiet = 0  # sounding: silence has to come again before another onset
        if found is not None and level > LOUD:
            return found
    return None


def first_difference(a, b):
    n = min(len(a), len(b))
    step = 4096
    for s in range(0, n, step):
        if a[s : s + step] != b[s : s + step]:
            for i in range(s, min(s + step, n)):
                if a[i] != b[i]:
                    return i // 2
    return None if len(a) == len(b) else n // 2


def read(case, changes, reference, renders):
    rate, ref = RATE, read_float_wav(reference)
    ends = changes[1:] + [len(ref) / 2 / rate]
    chords = [onset(ref, c, e) for c, e in zip(changes, ends)]
    digests, equal, firsts = set(), 0, []
    late = [[] for _ in chords]  # ms, per chord, over the renders that differ
    for path in renders:
        got = read_float_wav(path)
        digests.add(hashlib.sha1(struct.pack("<%df" % len(got), *got)).hexdigest())
        at = first_difference(ref, got)
        if at is None:
            equal += 1
            continue
        firsts.append(at / rate)
        for k, (c, e) in enumerate(zip(changes, ends)):
            mine = onset(got, c, e)
            late[k].append(None if mine is None or chords[k] is None else 1000 * (mine - chords[k]) / rate)
    text = "%-22s renders %2d  sets %2d  equal %2d  %s" % (
        case,
        len(renders),
        len(digests),
        equal,
        "same" if equal == len(renders) else "DIFFERS",
    )
    if firsts:
        text += "  first diff %.3f-%.3f s  late ms (renders):" % (min(firsts), max(firsts))
        for ms in late:
            known = [x for x in ms if x is not None]
            text += " %s(%d)" % ("%.0f" % max(known) if known else "-", sum(1 for x in known if x > 1.0))
            text += "" if len(known) == len(ms) else "+%d unfound" % (len(ms) - len(known))
        early = [x for ms in late for x in ms if x is not None and x < -1.0]
        if early:
            text += "  earlier: %d chords, by up to %.0f ms" % (len(early), -min(early))
    print(text)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "part":
        write_part(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == "changes":
        print(" ".join("%g" % (FIRST + i * EVERY) for i in range(CHANGES)))
    elif len(sys.argv) >= 6 and sys.argv[1] == "read":
        read(sys.argv[2], [float(t) for t in sys.argv[3].split()], sys.argv[4], sys.argv[5:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
