#!/usr/bin/env python3
"""Writes Velto's factory library from the readable recipes in recipes.py.

    tools/factory-bank/factory_bank.py [--out DIR] [--table]

Every program body starts from the shipped init program (resources/factory/preset0000.prt, which the preset
library's own writer produced): a recipe names only the values it changes, and the body keeps the init
program's keys, order and number format. Preset 0 (the init program) and its files are left as they are.
Patterns go to the Sequencer/ folder with the same numbering; pattern 0 is the default pattern that the init
program's sequencer information names.

--table prints the README's table of the programs (bank, type, MIDI bank select and program number under the
plug-in's first grouping: type, then style, then name).
"""

import argparse
import os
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


def pattern_body(steps):
    """Steps: up to 16 (on, off, level1, level2) tuples; the rest stay inactive at their defaults."""
    lines = ["!VERSION_PRESET#2.000000e+00#"]
    for s in range(STEPS):
        active, on, off, level1, level2 = (1.0,) + tuple(steps[s]) if s < len(steps) else (0.0, 0.0, 1.0, 0.5, 0.5)
        for suffix, value in (("ACTIF", active), ("ON", on), ("OFF", off), ("LEVEL1", level1), ("LEVEL2", level2)):
            lines.append("!LOCATOR%d_%s#%d#%.6e#" % (s + 1, suffix, s, value))
    return "\n".join(lines) + "\n"


def pattern_values(steps):
    values = {}
    for s in range(STEPS):
        active, on, off, level1, level2 = (1.0,) + tuple(steps[s]) if s < len(steps) else (0.0, 0.0, 1.0, 0.5, 0.5)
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


def build(out):
    template = Template(os.path.join(ROOT, "resources", "factory", "preset0000.prt"))
    os.makedirs(os.path.join(out, "Sequencer"), exist_ok=True)
    idents = {INIT_PROGRAM_IDENT, DEFAULT_PATTERN["ident"]}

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
        patterns[pattern["name"]] = (info, pattern["steps"])
        folder = os.path.join(out, "Sequencer")
        write(os.path.join(folder, "preset%.4d.prt" % number), pattern_body(pattern["steps"]))
        write(
            os.path.join(folder, "preset%.4d.inf" % number),
            info_file(info["name"], "Factory", pattern["style"], "Mask", pattern["feeling"], PROJECT, info["ident"], number),
        )

    names = set()
    programs = []
    for number, program in enumerate(recipes.PROGRAMS, start=1):
        for what in ("name", "bank", "style", "type", "feeling"):
            check_text("program " + what, program[what])
        if program["name"] in names:
            fail("two programs named " + program["name"])
        names.add(program["name"])
        ident = ident_of("program", program["name"])
        if ident in idents:
            fail("identifier clash for program " + program["name"])
        idents.add(ident)
        pattern_name = program.get("pattern", DEFAULT_PATTERN["name"])
        if pattern_name not in patterns:
            fail("%s names no pattern %s" % (program["name"], pattern_name))
        pattern_info, steps = patterns[pattern_name]
        values = dict(pattern_values(steps))
        values.update(program["values"])
        body = template.body(values, program.get("layers", {}), pattern_info)
        write(os.path.join(out, "preset%.4d.prt" % number), body)
        write(
            os.path.join(out, "preset%.4d.inf" % number),
            info_file(program["name"], program["bank"], program["style"], program["type"], program["feeling"],
                      PROJECT, ident, number),
        )
        programs.append(dict(program, number=number))
    return programs


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def midi_positions(programs):
    """(bank MSB, bank LSB, program) of each preset under the plug-in's first grouping: type groups, style
    sub-groups, names inside, each in byte order; the init program (type Init, style Basic) takes its place
    too."""
    entries = [(p["type"], p["style"], p["name"], p["number"]) for p in programs] + [("Init", "Basic", "Init", 0)]
    key = lambda text: text.encode()
    positions = {}
    for msb, type_ in enumerate(sorted({e[0] for e in entries}, key=key)):
        styles = sorted({e[1] for e in entries if e[0] == type_}, key=key)
        for lsb, style in enumerate(styles):
            members = sorted((e for e in entries if e[0] == type_ and e[1] == style), key=lambda e: key(e[2]))
            for prog, e in enumerate(members):
                positions[e[3]] = (msb, lsb, prog)
    return positions


def print_table(programs):
    positions = midi_positions(programs)
    print("| No. | Program | Bank | Type | Style | Feeling | `--bank` / `--program` |")
    print("|---|---|---|---|---|---|---|")
    order = sorted(programs, key=lambda p: (p["bank"].encode(), p["type"].encode(), p["number"]))
    for p in order:
        msb, lsb, prog = positions[p["number"]]
        print("| %d | %s | %s | %s | %s | %s | `%d:%d` / `%d` |"
              % (p["number"], p["name"], p["bank"], p["type"], p["style"], p["feeling"], msb, lsb, prog))


def main():
    parser = argparse.ArgumentParser(description="Writes the factory library from recipes.py.")
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "factory"))
    parser.add_argument("--table", action="store_true", help="print the README table of the programs")
    parser.add_argument("--positions", action="store_true", help="print number, bank MSB, LSB and program")
    args = parser.parse_args()
    programs = build(args.out)
    if args.table:
        print_table(programs)
    if args.positions:
        for number, (msb, lsb, prog) in sorted(midi_positions(programs).items()):
            print(number, msb, lsb, prog)


if __name__ == "__main__":
    main()
