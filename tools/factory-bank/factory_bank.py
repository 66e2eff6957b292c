#!/usr/bin/env python3
"""Writes Velto's factory library from the readable recipes in recipes.py.

    tools/factory-bank/factory_bank.py [--out DIR] [--values TOOL] [--table]

Every program body starts from the built-in init program (init_program.prt beside this script, which the
preset library's own writer produced): a recipe names only the values it changes, and the body keeps the init
program's keys, order and number format. Preset 0 is the sounding "Init" program a fresh instance plays.
Values given in units go through velto-factory-values (the plug-in's own conversions, read back through its
display texts; build it first: cmake --build build/release --target velto-factory-values). Patterns go to
the Sequencer/ folder with the same numbering; pattern 0 is the default pattern that the init program's
sequencer information names.

Beside the library it writes expected_programs.tsv: what each program promises (register, step, gate,
movement, level target), which the factory programs test and measure.py hold the programs to.

--table prints the README's table of the programs (bank, type, register, step, MIDI bank select and program
number under the plug-in's first grouping: type, then style, then name).
"""

import argparse
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import recipes  # noqa: E402

AUTHOR = "Dorn-lab"
PROJECT = "Factory"
DATE = " 12/12/2026"
INIT_PROGRAM_IDENT = 319735350
NAME_CHARACTERS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_()+- /'&")
LAYERS = 8
STEPS = 16
# The shortest locator window (of a bar) that loading keeps: the plug-in moves the start of a shorter one
# earlier (and the end of any window shorter than this after its start later), so it would play off its step.
SHORTEST_WINDOW = 0.04
TEMPLATE = os.path.join(HERE, "init_program.prt")
EXPECTATIONS = os.path.join(HERE, "expected_programs.tsv")
VALUES_TOOL = os.path.join(ROOT, "build", "release", "tools", "factory-bank", "velto-factory-values")


def fail(message):
    sys.exit("factory-bank: " + message)


def check_text(what, text):
    if not text or len(text) > 63 or not set(text) <= NAME_CHARACTERS:
        fail("%s %r: 1 to 63 characters of letters, digits and _()+- /'&" % (what, text))


def ident_of(kind, name):
    """A stable positive identifier from the library kind and the name."""
    return zlib.crc32(("%s:%s" % (kind, name)).encode()) % 2000000000 + 1000


class Template:
    """The init program's body: its entries in order, and where each key stands."""

    def __init__(self, path):
        with open(path, encoding="ascii") as f:
            self.lines = f.read().splitlines()
        self.entries = []  # [key, field, value text]
        self.places = {}  # key -> {field: entry position}
        self.info_start = None
        for n, line in enumerate(self.lines):
            parts = line.split("#")
            key = parts[0].lstrip("!")
            if key == "INFORMATION_SEQUENCER":
                self.info_start = n
                break
            if key == "VERSION_PRESET":
                continue
            self.places.setdefault(key, {})[int(parts[1])] = n
        if self.info_start is None:
            fail("the init program has no sequencer information block")

    def per_layer(self, key):
        return len(self.places.get(key, {})) == LAYERS

    def value(self, key, layer=0):
        """The init program's value of a key (in its first layer for layer keys)."""
        places = self.places[key]
        line = self.lines[places.get(layer, next(iter(places.values())))]
        return line.split("#")[2]

    def body(self, values, layer_values, pattern_info):
        lines = list(self.lines[: self.info_start])
        for key, value in values.items():
            if key not in self.places:
                fail("unknown key " + key)
            for n in self.places[key].values():
                lines[n] = entry_line(lines[n], value)
        for layer, overrides in layer_values.items():
            for key, value in overrides.items():
                if not self.per_layer(key):
                    fail("%s is not a layer key" % key)
                n = self.places[key][layer]
                lines[n] = entry_line(lines[n], value)
        lines.append("!INFORMATION_SEQUENCER#")
        lines += [
            "!PRESET#%s#" % pattern_info["name"],
            "!BANQUE#%s#" % pattern_info["bank"],
            "!AUTEUR#%s#" % AUTHOR,
            "!STYLE#%s#" % pattern_info["style"],
            "!FEELING#%s#" % pattern_info["feeling"],
            "!TYPE#%s#" % pattern_info["type"],
            "!PROJET#%s#" % pattern_info["project"],
            "!CREATION#%s#" % pattern_info["date"],
            "!MODIFICATION#%s#" % pattern_info["date"],
            "!IDENTIFICATEUR#%d#" % pattern_info["ident"],
        ]
        return "\n".join(lines) + "\n"


def entry_line(line, value):
    key, field = line.split("#")[:2]
    if isinstance(value, str):  # the chord sequence, a text
        return "%s#%s#%s#" % (key, field, value)
    return "%s#%s#%.6e#" % (key, field, float(value))


def info_file(name, bank, style, type_, feeling, project, ident, number):
    return "".join(
        "!%s#%s#\n" % pair
        for pair in [
            ("NOM_PRESET", name),
            ("NOM_BANQUE", bank),
            ("NOM_AUTEUR", AUTHOR),
            ("NOM_PROJET", project),
            ("NOM_GENRE", style),
            ("NOM_TYPE", type_),
            ("NOM_FEELING", feeling),
            ("DATE_CREATION", DATE),
            ("DATE_MODIFICATION", DATE),
            ("STEREO", "00"),
            ("FREQECH", "44100"),
            ("NBRSAMPLETOTAL", "0"),
            ("PITCH", "2.616200e+02"),
            ("IDENTIFICATEUR", str(ident)),
            ("DATE_MODIFICATION", DATE),
            ("USINE", "01"),
            ("NUMERO_PRESET", "%.4d" % number),
        ]
    )


def locators(steps):
    """(active, on, off, level1, level2) of the 16 locators. An inactive one starts where the first step does:
    in the mask's second mode the window after the last step runs to the next locator's start, so the gap
    before the first step is a window too."""
    first = steps[0][0] if steps else 0.0
    return [(1.0,) + tuple(steps[s]) if s < len(steps) else (0.0, first, 1.0, 0.5, 0.5) for s in range(STEPS)]


def stored(value):
    """A value as a body stores it and the plug-in reads it: six decimals, then a float."""
    return struct.unpack("f", struct.pack("f", float("%.6e" % value)))[0]


def check_windows(name, steps):
    """Every locator window, active or not, as long as loading keeps it (the plug-in compares in double
    precision the floats it read)."""
    for n, (_, on, off, _, _) in enumerate(locators(steps)):
        if stored(off) - stored(on) < SHORTEST_WINDOW:
            fail("pattern %s: locator %d's window %.6g to %.6g is shorter than %g of a bar, so loading would "
                 "move it" % (name, n + 1, on, off, SHORTEST_WINDOW))


def beats_of(note):
    """Beats of a note value: "1/8" half a beat, "1/8T" a third, "3/16" three quarters."""
    triplet = note.endswith("T")
    count, division = note.rstrip("T").split("/")
    return 4.0 * float(count) / float(division) * (2.0 / 3.0 if triplet else 1.0)


def check_arpeggio_step(program):
    """An arpeggio promises the step its rate plays."""
    rate = program["values"].get("ARP_RATE")
    if program["values"].get("ARP_ON") and isinstance(rate, recipes.Quantity):
        if program["step"] is None or abs(beats_of(rate.amount) - program["step"]) > 1e-9:
            fail("%s promises a step of %s beats but arpeggiates at %s" % (program["name"], program["step"],
                                                                           rate.amount))


def pattern_body(steps):
    """Steps: up to 16 (on, off, level1, level2) tuples; the rest stay inactive."""
    lines = ["!VERSION_PRESET#2.000000e+00#"]
    for s, (active, on, off, level1, level2) in enumerate(locators(steps)):
        for suffix, value in (("ACTIF", active), ("ON", on), ("OFF", off), ("LEVEL1", level1), ("LEVEL2", level2)):
            lines.append("!LOCATOR%d_%s#%d#%.6e#" % (s + 1, suffix, s, value))
    return "\n".join(lines) + "\n"


def pattern_values(steps):
    values = {}
    for s, (active, on, off, level1, level2) in enumerate(locators(steps)):
        n = s + 1
        values.update(
            {
                "LOCATOR%d_ACTIF" % n: active,
                "LOCATOR%d_ON" % n: on,
                "LOCATOR%d_OFF" % n: off,
                "LOCATOR%d_LEVEL1" % n: level1,
                "LOCATOR%d_LEVEL2" % n: level2,
            }
        )
    return values


DEFAULT_PATTERN = {
    "name": "- Init -",
    "bank": "Factory",
    "style": "-Init-",
    "feeling": "-Init-",
    "type": "-Init-",
    "project": "-Init-",
    "date": " 07/06/2008",
    "ident": 8571435,
}


def resolve(template, programs, tool):
    """Turns every quantity of the programs' values into its stored value with velto-factory-values, which
    converts it as the plug-in does and reads it back through the plug-in's display text."""
    if not os.path.exists(tool):
        fail("no %s: build it (cmake --build build/release --target velto-factory-values) or name it with "
             "--values" % tool)
    script, places = [], []
    for values, layers in programs:
        for key in template.places:
            value = values.get(key, template.value(key))
            try:
                script.append("set %s %r" % (key, float(value)))
            except (TypeError, ValueError):
                pass  # a quantity, or the chord sequence's text
        for where in [values] + list(layers.values()):
            for key, value in where.items():
                if isinstance(value, recipes.Quantity):
                    if key not in template.places:
                        fail("unknown key " + key)
                    script.append("convert %s %s %s" % (key, value.unit, value.amount))
                    places.append((where, key))
        script.append("end")
    run = subprocess.run([tool], input="\n".join(script) + "\n", capture_output=True, text=True)
    if run.returncode != 0:
        fail("a recipe's quantity is not what the plug-in plays:\n" + run.stderr)
    results = run.stdout.splitlines()
    if len(results) != len(places):
        fail("velto-factory-values answered %d values for %d quantities" % (len(results), len(places)))
    for (where, key), line in zip(places, results):
        where[key] = float(line.split("\t")[0])


def expectation_row(number, program):
    register = "-" if program["register"] is None else "%d" % program["register"]
    # The rhythm a swung arpeggio plays repeats every two steps.
    period = None if program["step"] is None else program["step"] * (2 if program["swung"] else 1)
    step = "-" if period is None else "%.6g" % period
    return "\t".join([str(number), program["name"], program["type"], register, step,
                      "gated" if program["gated"] else "-", "moves" if program["moves"] else "-",
                      "decays" if program["decays"] else "-", program["phrase"],
                      "%.1f" % recipes.TYPE_TARGETS[program["type"]]])


def build(out, tool=VALUES_TOOL):
    template = Template(TEMPLATE)
    os.makedirs(os.path.join(out, "Sequencer"), exist_ok=True)
    idents = {DEFAULT_PATTERN["ident"]}

    # Patterns: number 0 is the default pattern, its record as the init program carries it.
    patterns = {}
    for number, pattern in enumerate(recipes.PATTERNS):
        for what in ("name", "style", "feeling"):
            check_text("pattern " + what, pattern[what])
        if number == 0:
            info = dict(DEFAULT_PATTERN)
            if pattern["name"] != info["name"]:
                fail("pattern 0 must be the default pattern " + info["name"])
        else:
            ident = ident_of("pattern", pattern["name"])
            if ident in idents:
                fail("identifier clash for pattern " + pattern["name"])
            idents.add(ident)
            info = {
                "name": pattern["name"],
                "bank": "Factory",
                "style": pattern["style"],
                "feeling": pattern["feeling"],
                "type": "Mask",
                "project": PROJECT,
                "date": DATE,
                "ident": ident,
            }
        if pattern["name"] in patterns:
            fail("two patterns named " + pattern["name"])
        check_windows(pattern["name"], pattern["steps"])
        patterns[pattern["name"]] = (info, pattern["steps"])
        folder = os.path.join(out, "Sequencer")
        write(os.path.join(folder, "preset%.4d.prt" % number), pattern_body(pattern["steps"]))
        write(
            os.path.join(folder, "preset%.4d.inf" % number),
            info_file(info["name"], "Factory", pattern["style"], "Mask", pattern["feeling"], PROJECT, info["ident"], number),
        )

    names = set()
    programs = []
    for number, program in enumerate([recipes.INIT_PROGRAM] + recipes.PROGRAMS):
        for what in ("name", "bank", "style", "type", "feeling"):
            check_text("program " + what, program[what])
        if program["name"] in names:
            fail("two programs named " + program["name"])
        names.add(program["name"])
        ident = INIT_PROGRAM_IDENT if number == 0 else ident_of("program", program["name"])
        if ident in idents:
            fail("identifier clash for program " + program["name"])
        idents.add(ident)
        pattern_name = program.get("pattern", DEFAULT_PATTERN["name"])
        if pattern_name not in patterns:
            fail("%s names no pattern %s" % (program["name"], pattern_name))
        values = dict(pattern_values(patterns[pattern_name][1]))
        values.update(program["values"])
        layers = {layer: dict(overrides) for layer, overrides in program.get("layers", {}).items()}
        check_arpeggio_step(program)
        programs.append(dict(program, number=number, ident=ident, pattern=pattern_name, values=values,
                             layers=layers))

    resolve(template, [(p["values"], p["layers"]) for p in programs], tool)
    for p in programs:
        body = template.body(p["values"], p["layers"], patterns[p["pattern"]][0])
        write(os.path.join(out, "preset%.4d.prt" % p["number"]), body)
        write(
            os.path.join(out, "preset%.4d.inf" % p["number"]),
            info_file(p["name"], p["bank"], p["style"], p["type"], p["feeling"], PROJECT, p["ident"], p["number"]),
        )
    return programs


def write_expectations(programs, path=EXPECTATIONS):
    header = ("# What each factory program promises (written by factory_bank.py from recipes.py): number, name, "
              "type, register (octaves from the key to its fundamental; - none), step (beats; - none), gated, "
              "moves, decays, phrase, target RMS dBFS\n")
    write(path, header + "".join(expectation_row(p["number"], p) + "\n" for p in programs))


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def midi_positions(programs):
    """(bank MSB, bank LSB, program) of each preset under the plug-in's first grouping: type groups, style
    sub-groups, names inside, each in byte order."""
    entries = [(p["type"], p["style"], p["name"], p["number"]) for p in programs]
    key = lambda text: text.encode()
    positions = {}
    for msb, type_ in enumerate(sorted({e[0] for e in entries}, key=key)):
        styles = sorted({e[1] for e in entries if e[0] == type_}, key=key)
        for lsb, style in enumerate(styles):
            members = sorted((e for e in entries if e[0] == type_ and e[1] == style), key=lambda e: key(e[2]))
            for prog, e in enumerate(members):
                positions[e[3]] = (msb, lsb, prog)
    return positions


STEP_NAMES = {1.0: "1/4", 0.75: "3/16", 0.5: "1/8", 1.0 / 3.0: "1/8T", 0.25: "1/16"}


def register_name(register):
    if register is None:
        return "unpitched"
    return "at the key" if register == 0 else "%+d octave%s" % (register, "" if abs(register) == 1 else "s")


def print_table(programs):
    positions = midi_positions(programs)
    print("| No. | Program | Bank | Type | Style | Feeling | Register | Step | `--bank` / `--program` |")
    print("|---|---|---|---|---|---|---|---|---|")
    order = sorted(programs, key=lambda p: (p["bank"].encode(), p["type"].encode(), p["number"]))
    for p in order:
        msb, lsb, prog = positions[p["number"]]
        step = "-" if p["step"] is None else STEP_NAMES[p["step"]] + (" swung" if p["swung"] else "")
        print("| %d | %s | %s | %s | %s | %s | %s | %s | `%d:%d` / `%d` |"
              % (p["number"], p["name"], p["bank"], p["type"], p["style"], p["feeling"],
                 register_name(p["register"]), step, msb, lsb, prog))


def main():
    parser = argparse.ArgumentParser(description="Writes the factory library from recipes.py.")
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "factory"))
    parser.add_argument("--values", default=VALUES_TOOL, help="the velto-factory-values tool")
    parser.add_argument("--table", action="store_true", help="print the README table of the programs")
    parser.add_argument("--positions", action="store_true", help="print number, bank MSB, LSB and program")
    args = parser.parse_args()
    programs = build(args.out, args.values)
    write_expectations(programs)
    if args.table:
        print_table(programs)
    if args.positions:
        for number, (msb, lsb, prog) in sorted(midi_positions(programs).items()):
            print(number, msb, lsb, prog)


if __name__ == "__main__":
    main()
