#!/usr/bin/env python3
"""Plays the factory programs of a built bundle and prints what a musician hears: the held chord's level and
peak, the phrase's, the peak of chords struck every eighth note at 44.1 and 48 kHz (the highest of three plays at
each rate), the fundamental and balance of single notes at keys 48, 60 and 72, the step and the gate depth, and
every promise of a program's recipe that it breaks.

    tools/factory-bank/measure.py PLUGIN.so [--level] [--rate HZ] [NUMBER ...]

The playing and measuring is velto-factory-measure's (the factory programs test runs the same code); the
plug-in must be a built bundle whose Factory folder holds the library. The user folder is a fresh temporary
one.

--level moves every measured program's layer volume so that its held chord (or, for a program that dies away
while held, its phrase) plays at its type's target, with its peaks (the struck chords' too) below -2 dBFS,
rewrites levels.py, regenerates the library into resources/factory and the bundle's Factory folder, and
measures again, until the levels settle.
"""

import concurrent.futures
import csv
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import factory_bank  # noqa: E402

# The layer-volume table: stored value k / 10 gives this gain.
VOLUME_TABLE = (0, 0.01, 0.05, 0.1, 0.3, 0.5, 0.6, 0.7, 0.8, 0.9, 1)
PEAK_CEILING = -2.0  # dBFS: below the promise, for the next round and the test's lower rate
SETTLED_DB = 0.5
ROUNDS = 4
PARALLEL = 3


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


def measure_one(tool, plugin, rate, number):
    with tempfile.TemporaryDirectory() as config:
        run = subprocess.run([tool, plugin, factory_bank.EXPECTATIONS, "--rate", str(rate), str(number)],
                             capture_output=True, text=True, env=dict(os.environ, XDG_CONFIG_HOME=config))
    if run.returncode not in (0, 3):
        sys.exit("measure: " + run.stderr)
    return list(csv.DictReader(run.stdout.splitlines(), delimiter="\t"))[0]


def measure(plugin, rate, numbers):
    """One process a program, as the factory programs test runs them: the plug-in's process-wide random
    states then start alike, whatever was measured before."""
    tool = os.path.join(os.path.dirname(plugin), "..", "tools", "factory-bank", "velto-factory-measure")
    numbers = numbers or [p[0] for p in expectations_rows()]
    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL) as pool:
        return list(pool.map(lambda n: measure_one(tool, plugin, rate, n), numbers))


def show(rows):
    print("%-3s %-24s %6s %6s %6s %6s %6s %6s %7s %7s %7s %5s %5s %6s %5s" % (
        "no", "name", "chord", "peak", "phrase", "peak", "stab44", "stab48", "c48", "c60", "c72", "oct", "bal", "step",
        "dip"))
    for r in rows:
        balance = max(abs(float(r["left_%d" % k]) - float(r["right_%d" % k])) for k in (48, 60, 72))
        print("%-3s %-24s %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %7.1f %7.1f %7.1f %5s %5.1f %6.3f %5.1f  %s" % (
            r["number"], r["name"][:24], float(r["chord_rms"]), float(r["chord_peak"]), float(r["phrase_rms"]),
            float(r["phrase_peak"]), float(r["stab_peak_44100"]), float(r["stab_peak_48000"]), float(r["cents_48"]),
            float(r["cents_60"]), float(r["cents_72"]),
            "/".join(r["octave_%d" % k] for k in (48, 60, 72)), balance, float(r["step"]), float(r["dip"]),
            r["faults"]))


def change_of(row, expectation):
    """dB that bring the program to its target without its peaks passing the ceiling."""
    level = float(row["phrase_rms"]) if expectation["decays"] else (float(row["chord_rms"]) + float(row["phrase_rms"])) / 2
    peak = max(float(row[k]) for k in ("chord_peak", "phrase_peak", "stab_peak_44100", "stab_peak_48000"))
    return min(expectation["target"] - level, PEAK_CEILING - peak)


def expectations_rows():
    with open(factory_bank.EXPECTATIONS) as f:
        return [[int(c[0])] + c[1:] for c in (line.rstrip("\n").split("\t") for line in f if not line.startswith("#"))]


def expectations():
    return {c[1]: {"decays": c[7] == "decays", "target": float(c[9])} for c in expectations_rows()}


def write_levels(levels):
    with open(os.path.join(HERE, "levels.py"), "w") as f:
        f.write('"""Layer volume of each program, written by measure.py --level: each type plays at its target level '
                '(recipes.TYPE_TARGETS)."""\n\nLEVELS = {\n')
        for name in sorted(levels):
            f.write("    %r: %.4f,\n" % (name, levels[name]))
        f.write("}\n")


def regenerate(plugin):
    subprocess.run([sys.executable, os.path.join(HERE, "factory_bank.py")], check=True)
    bundle = os.path.join(os.path.dirname(plugin), "Factory")
    shutil.rmtree(bundle)
    shutil.copytree(os.path.join(ROOT, "resources", "factory"), bundle)


def main():
    args = sys.argv[1:]
    level = "--level" in args
    args = [a for a in args if a != "--level"]
    rate = 44100
    if "--rate" in args:
        i = args.index("--rate")
        rate = int(args[i + 1])
        del args[i : i + 2]
    plugin = os.path.abspath(args[0])
    numbers = [int(n) for n in args[1:]]
    rows = measure(plugin, rate, numbers)
    show(rows)
    for _ in range(ROUNDS if level else 0):
        import importlib
        import levels as levels_module
        importlib.reload(levels_module)
        levels = dict(levels_module.LEVELS)
        wanted = expectations()
        moved = False
        for row in rows:
            name = row["name"]
            change = change_of(row, wanted[name])
            if abs(change) > SETTLED_DB:
                moved = True
            levels[name] = value_of(gain_of(levels.get(name, 1.0)) * 10 ** (change / 20))
        if not moved:
            break
        write_levels(levels)
        regenerate(plugin)
        rows = measure(plugin, rate, numbers)
        print()
        show(rows)


if __name__ == "__main__":
    main()
