"""The factory library's recipes: each program names only the values that differ from the init program.

Values with a unit are given in it and reach the program through the plug-in's own conversions
(velto-factory-values), which also read each one back through its display text: semitones and cents of a
tuning, the octave an oscillator plays (0 at the key, -1 an octave below), milliseconds, hertz, decibels, and
note values of the synchronised rates and times ("1/16", "1/8T" a triplet, "3/16" a dotted eighth). The other
values are the stored knob and switch positions (0 to 1; switches 1 on, 0 off; menus their entry number;
bipolar amounts 0.5 for none, above it lifts, below it lowers).

Oscillators: the saw follows the pulse width (two ramps a cycle at width 0.5, an octave up), so a saw plays
with width 0; a triangle peaks at the width (0.5 is symmetric); the square switches at half the cycle whatever
the width. Envelope 1 shapes the amplifier, envelope 3 the filter sweep; envelopes 2 and 4 and the LFOs reach
their targets through the modulation matrix. Matrix sources: 1-4 envelopes 1-4, 5-7 LFO 1-3, 8 noise, 9
velocity, 11 key follow, 12 modulation wheel, 17 and 18 the mask sequencer's two levels. Matrix destinations: 9 amplifier, 10 filter cutoff (48 semitones full scale), 17 both pitches and the
cutoff, 18 both pitches, 34 and 35 one pitch (48 semitones full scale), 36 pan, 39 the second filter's frequency.

Each program also states what a musician should hear, which the factory programs test holds it to: the octave
its fundamental sounds in from the key (None: no pitch), the step of an arpeggio or sequence in beats, whether
it is gated (dips between steps), moves in space (a single note may sit off the centre), or decays while held.
Layer volumes (VOLUME_LAYER) come from levels.py, which measure.py --level writes, so that each type plays at
its target level; the values here set each program's balance only.
"""

from levels import LEVELS

FOUNDATION, MOTION, SPOTLIGHT = "Foundation", "Motion", "Spotlight"
BASS, LEAD, PAD, KEYS = "Bass", "Lead", "Pad", "Keys"
BRASS_STRINGS, PLUCK_SEQ, ARP, FX = "Brass & Strings", "Pluck & Sequence", "Arpeggio", "Effects & Texture"
INIT = "Init"

# RMS (dBFS) each type is levelled to: a held chord's last two seconds and the phrase of the type.
TYPE_TARGETS = {INIT: -18.0, BASS: -17.0, LEAD: -18.0, PAD: -19.0, KEYS: -18.0, BRASS_STRINGS: -18.0,
                PLUCK_SEQ: -19.0, ARP: -19.0, FX: -20.0}
# The phrase each type is played with (factory_phrases.cpp): a bass line, a lead melody, held chords, chords in
# a rhythm, short notes, a chord held for two bars.
TYPE_PHRASES = {INIT: "chords", BASS: "line", LEAD: "melody", PAD: "chords", KEYS: "comping",
                BRASS_STRINGS: "chords", PLUCK_SEQ: "plucks", ARP: "held", FX: "chords"}


class Quantity:
    """A value in a unit; the generator turns it into a stored value through the plug-in's conversions."""

    def __init__(self, unit, amount):
        self.unit, self.amount = unit, amount

    def __repr__(self):
        return "%s %s" % (self.amount, self.unit)


def semitones(n):
    return Quantity("semitones", n)


def ms(n):
    return Quantity("ms", n)


def hz(n):
    return Quantity("Hz", n)


def db(n):
    return Quantity("dB", n)


def note(value):
    return Quantity("note", value)


def octave(n):
    return Quantity("octave", n)


# Beats of the note values the expectations name.
QUARTER, EIGHTH, SIXTEENTH, EIGHTH_TRIPLET, DOTTED_EIGHTH = 1.0, 0.5, 0.25, 1.0 / 3.0, 0.75


# Building blocks ---------------------------------------------------------------------------------------------

def osc(n, waves, octaves=0, semis=0, cents=0.0, level=0.7, width=None):
    """Oscillator n (1 or 2) playing one wave or a tuple of them, octaves from the key plus semis and cents."""
    waves = (waves,) if isinstance(waves, str) else waves
    # The range reaches an octave up; the tuning's twelve semitones give one more.
    if octaves > 1:
        octaves, semis = 1, semis + 12 * (octaves - 1)
    if width is None:
        width = 0.0 if "SAW" in waves else 0.5
    values = {"%s_OSCILLATEUR%d" % (w, n): 1 for w in waves}
    values.update({"RANGE_OSCILLATEUR%d" % n: octave(octaves),
                   "COARSE_TUNE_OSCILLATEUR%d" % n: semitones(round(semis + cents / 100.0, 4)),
                   "LEVEL_OSCILLATEUR%d" % n: level, "PULSE_WIDTH_OSCILLATEUR%d" % n: width})
    return values


def osc1(waves, octaves=0, semis=0, cents=0.0, level=0.7, width=None):
    return osc(1, waves, octaves, semis, cents, level, width)


def osc2(waves, octaves=0, semis=0, cents=0.0, level=0.7, width=None):
    return osc(2, waves, octaves, semis, cents, level, width)


def amp(attack, decay, sustain, release):
    """The amplifier envelope: times in ms, sustain 0 to 1."""
    return {"ADSR1_ATTAQUE": ms(attack), "ADSR1_DECAY": ms(decay), "ADSR1_SUSTAIN": sustain,
            "ADSR1_RELEASE": ms(release)}


FILTER_KINDS = {"lp12": 0.1, "lp24": 0.3, "bp6": 0.5, "bp12": 0.7, "hp": 0.9}


def filt(cutoff, resonance=0.3, env=0.5, keys=0.6, kind="lp12"):
    """The voice filter: cutoff in Hz; env the envelope-3 amount (0.5 none); keys the keyboard tracking."""
    return {"FREQUENCE_FILTRE": hz(cutoff), "RESONNANCE_FILTRE": resonance, "ADSR_AMOUNT_FILTRE": env,
            "KEYB_AMOUNT_FILTRE": keys, "TYPE_FILTRE_PARAM": FILTER_KINDS[kind]}


def fenv(attack, decay, sustain, release):
    """The filter's envelope (3; envelope 2 follows it for the second filter), times in ms."""
    return {"ADSR3_ATTAQUE": ms(attack), "ADSR3_DECAY": ms(decay), "ADSR3_SUSTAIN": sustain,
            "ADSR3_RELEASE": ms(release), "ADSR2_ATTAQUE": ms(attack), "ADSR2_DECAY": ms(decay),
            "ADSR2_SUSTAIN": sustain, "ADSR2_RELEASE": ms(release)}


def env(n, attack, decay, sustain, release, loop=False):
    values = {"ADSR%d_ATTAQUE" % n: ms(attack), "ADSR%d_DECAY" % n: ms(decay), "ADSR%d_SUSTAIN" % n: sustain,
              "ADSR%d_RELEASE" % n: ms(release)}
    if loop:
        values["ADSR%d_LOOP" % n] = 1
    return values


def lfo(n, shape, rate, delay=0.0, fade=None, sync=False):
    """LFO n: shape SINE, TRIANGLE, SQUARE, RAMPE, SAW or NOISE (sample and hold, a new value a cycle); rate in
    Hz as it cycles (its knob shows twice that), or a note value a cycle when synchronised; delay and fade-in
    in ms."""
    values = {"LFO%d_%s" % (n, shape): 1, "LFO%d_RATE" % n: note(rate) if sync else hz(rate),
              "LFO%d_DELAY" % n: ms(delay)}
    if fade is not None:
        values["LFO%d_FADE" % n] = ms(fade)
    if sync:
        values["LFO%d_MIDI_SYNC" % n] = 1
    return values


def route(slot, source, destination, amount):
    """Matrix slot: amount a stored value (0.5 none), or semitones for the pitch destinations."""
    return {"SOURCE%d_MODULATION" % slot: source, "DESTINATION%d_MODULATION" % slot: destination,
            "AMOUNT%d_MODULATION" % slot: amount}


def vibrato(lfo_choice, amount):
    """lfo_choice: 0.1 LFO 1, 0.5 LFO 2, 0.9 LFO 3; amount 1 is a pitch swing of 12 semitones."""
    return {"VIBRATO_SOURCE": lfo_choice, "VIBRATO_AMOUNT": amount}


def mono(legato=False, glide=None):
    """One voice, last note priority; glide in ms."""
    values = {"MODE_JEUX": 8 if legato else 5, "NBR_VOICE_POLYPHONY": 0}
    if glide is not None:
        values.update({"GLIDE_ON": 1, "O1_GLIDE_ON": 1, "O2_GLIDE_ON": 1, "RATE_GLIDE": ms(glide),
                       "AMOUNT_GLIDE": 0.5})
    return values


def unison(voices, spread=0.3, polyphony=15):
    return {"NBR_UNISSON": voices - 1, "SPREAD_TUNE": spread, "NBR_VOICE_POLYPHONY": polyphony}


def stereo(spread=0.3, balance=0.5):
    """The stereo-field placement of the voices: a spread places each voice elsewhere, so a single note sits
    off the centre by as much."""
    return {"PAN_STEREO": 1, "SPREAD_STEREO": spread, "BALANCE": balance}


def second_filter(kind, frequency, resonance=0.3, level=0.6, serial_first=0, mix=0.7):
    """The second voice filter fed from the oscillators' second levels: kind 1 low-pass, 2 high-pass, 3
    band-pass (12 dB), 4 the formant filter (frequency is then the vowel, resonance the articulation)."""
    values = {"MIXER_DEST": kind, "RESONNANCE_EQ_VOY": resonance, "LEVEL2_OSCILLATEUR1": level,
              "MIXER_SERIE_ORDER": serial_first, "LEVEL_FILTRE_SERIE": mix}
    values["FREQUENCE_EQ_VOY"] = hz(frequency) if kind != 4 else frequency
    return values


def delay(time="1/8", feedback=0.15, mix=0.3, cross=0.1, spread=None):
    """The stereo delay synchronised to the tempo: times as note values (the right one may differ)."""
    return {"DELAY_ON": 1, "DELAY_SYNCHRO": 1, "DELAY_TIME_LEFT": note(time),
            "DELAY_TIME_RIGHT": note(spread or time), "DELAY_FEEDBACK_LEFT": feedback,
            "DELAY_FEEDBACK_RIGHT": feedback, "DELAY_DRYWET": mix, "DELAY_CROSS_LEFT": cross,
            "DELAY_CROSS_RIGHT": cross, "DELAY_DAMP": 0.6}


def chorus(kind=0.2, speed=0.2, depth=0.5, mix=0.4, algorithm=0):
    """speed in Hz."""
    return {"CHORUS_ON": 1, "CHORUS_TYPE": kind, "CHORUS_SPEED": hz(speed), "CHORUS_AMOUNT": depth,
            "CHORUS_DRYWET": mix, "CHORUS_ALGO": algorithm}


def phaser(speed=0.2, depth=0.6, resonance=0.5, mix=0.5):
    """speed in Hz."""
    return {"PHASER_ON": 1, "PHASER_SPEED": hz(speed), "PHASER_AMOUNT": depth, "PHASER_RESONNANCE": resonance,
            "PHASER_DRYWET": mix}


def eq(low_gain=0.0, high_gain=0.0, low_freq=100, high_freq=3000):
    """Two bands of the output equaliser: gains in dB, frequencies in Hz."""
    return {"EQ_ON": 1, "EQ_F1_ON": 1, "EQ_F2_ON": 1, "EQ_FREQ1": hz(low_freq), "EQ_GAIN1": db(low_gain),
            "EQ_FREQ2": hz(high_freq), "EQ_GAIN2": db(high_gain)}


def arp(step="1/8", up=True, down=False, octaves=0, gate=0.5, swing=0.0, poly=False):
    """The arpeggiator synchronised to the tempo, one note per step (a note value)."""
    values = {"ARP_ON": 1, "ARP_UP": 1 if up else 0, "ARP_DOWN": 1 if down else 0, "ARP_MIDI_SYNC": 1,
              "ARP_RATE": note(step), "ARP_GATE": gate, "ARP_SWING": swing}
    if octaves:
        values.update({"ARP_OCTAVE": 1, "ARP_NB_OCTAVES": octaves - 1})
    if poly:
        values["ARP_POLY"] = 1
    return values


def mask():
    """The mask sequencer as a gate, following the tempo a bar a loop: its locators are the notes of the
    pattern, and in the gaps between them (the windows of its second mode) the first level silences the
    amplifier."""
    values = {"TOOGLE_MASK": 1, "MASQUE_MIDI_SYNC": 1, "MASQUE_RATE": note("1/4"), "MASQUE_START_SELECT": 0.0}
    values.update(route(6, 17, 9, 0.0))
    return values


def merge(*parts):
    values = {}
    for part in parts:
        values.update(part)
    return values


def program(name, bank, type_, style, feeling, *parts, layers=None, pattern=None, register=0, step=None,
            swung=False, gated=False, moves=False, decays=False, phrase=None):
    """A program and what it promises: register the octave of its fundamental from the key (None: unpitched),
    step the beats of its arpeggio or sequence, swung when its steps come long and short in pairs (its rhythm
    then repeats every two steps)."""
    # A voice's random tuning and its drift, small enough to keep every note within a few cents of the key.
    values = merge({"DETUNE": 0.2, "DRIFT": 0.25}, *parts)
    recipe = {"name": name, "bank": bank, "type": type_, "style": style, "feeling": feeling, "values": values,
              "layers": layers or {}, "register": register, "step": step, "swung": swung, "gated": gated,
              "moves": moves, "decays": decays, "phrase": phrase or TYPE_PHRASES[type_]}
    if pattern:
        recipe["pattern"] = pattern
    level = LEVELS.get(name)
    if level is not None:
        values["VOLUME_LAYER"] = level
        for overrides in recipe["layers"].values():
            overrides.setdefault("VOLUME_LAYER", level)
    return recipe


def odd_layers(values):
    """The second layer of a two-voice stack: with two voices per note, the odd layers sound together with the
    even ones."""
    return {layer: dict(values) for layer in (1, 3, 5, 7)}


# Sequencer patterns: (on, off, level 1, level 2) per active locator, positions in the bar ------------------------
# A window lasts at least 0.04 of a bar: the plug-in lengthens a shorter one as it loads, moving its start off
# the step, and the generator stops at one. A sixteenth's window is 0.65 of it.
SIXTEENTH_WINDOW = 0.65


def even(count, length=0.5, level=0.0, skip=()):
    return [(k / count, (k + length) / count, level, 0.5) for k in range(count) if k not in skip]


PATTERNS = [
    {"name": "- Init -", "style": "Basic", "feeling": "Neutral", "steps": []},
    {"name": "Straight Eighths", "style": "Electronic", "feeling": "Driving", "steps": even(8)},
    {"name": "Straight Sixteenths", "style": "Electronic", "feeling": "Driving",
     "steps": even(16, SIXTEENTH_WINDOW)},
    {"name": "Quarter Pulse", "style": "Classic", "feeling": "Steady", "steps": even(4, 0.6)},
    {"name": "Offbeat Eighths", "style": "Electronic", "feeling": "Bouncy",
     "steps": [((2 * k + 1) / 8, (2 * k + 1.6) / 8, 0.0, 0.5) for k in range(4)]},
    {"name": "Dotted Gate", "style": "Electronic", "feeling": "Bouncy",
     "steps": [(k * 3 / 16, (k * 3 + 2) / 16, 0.0, 0.5) for k in range(5)]},
    {"name": "Trance Gate", "style": "Electronic", "feeling": "Euphoric",
     "steps": even(16, SIXTEENTH_WINDOW, skip=(3, 7, 11, 14))},
    {"name": "Stutter", "style": "Experimental", "feeling": "Restless",
     "steps": even(16, SIXTEENTH_WINDOW, skip=(1, 5, 6, 9, 13))},
    {"name": "Triplet Gate", "style": "Classic", "feeling": "Rolling", "steps": even(12, 0.5)},
    {"name": "Half Bar Swell", "style": "Cinematic", "feeling": "Breathing",
     "steps": [(0.0, 0.45, 0.0, 0.3), (0.5, 0.95, 0.0, 0.3)]},
    {"name": "Accent One", "style": "Classic", "feeling": "Steady",
     "steps": [(0.0, 0.2, 0.0, 0.5)] + even(8, 0.4)[1:]},
    {"name": "Syncopated", "style": "Electronic", "feeling": "Funky",
     "steps": [(p / 16, (p + 1.5) / 16, 0.0, 0.5) for p in (0, 3, 6, 8, 11, 14)]},
    {"name": "Sparse Pulse", "style": "Ambient", "feeling": "Calm", "steps": [(0.0, 0.15, 0.0, 0.5), (0.625, 0.75, 0.0, 0.5)]},
    {"name": "Gallop", "style": "Classic", "feeling": "Driving",
     "steps": [(b / 4 + o, b / 4 + o + 0.05, 0.0, 0.5) for b in range(4) for o in (0.0, 0.125, 0.1875)][:16]},
    {"name": "Ramp Up", "style": "Cinematic", "feeling": "Rising",
     "steps": [(k / 8, (k + 0.8) / 8, 0.5 - 0.06 * k, 0.5) for k in range(8)]},
    {"name": "Broken Sixteenths", "style": "Experimental", "feeling": "Restless",
     "steps": even(16, SIXTEENTH_WINDOW, skip=(2, 4, 7, 10, 12, 15))},
]


# Programs ----------------------------------------------------------------------------------------------------

# Preset 0, the program a fresh instance plays: one saw through the open filter.
INIT_PROGRAM = program("Init", "Factory", INIT, "Basic", "Neutral",
                       osc1("SAW"), filt(18000, 0.0, keys=0.5), amp(2, 300, 0.85, 250))

PROGRAMS = [
    # Bass
    program("Round Sub Bass", FOUNDATION, BASS, "Classic", "Warm",
            osc1("TRIANGLE"), osc2("SQUARE", 1, level=0.35), filt(400, 0.2, keys=0.5), amp(0.2, 100, 1, 30),
            mono(glide=50)),
    program("Acid Squelch Bass", FOUNDATION, BASS, "Electronic", "Aggressive",
            osc1("SAW"), filt(300, 0.75, env=0.85, kind="lp24"), fenv(0.2, 75, 0.1, 30), amp(0.2, 100, 0.8, 30),
            {"OVERDRIVE_FILTRE": 0.4}, mono(legato=True, glide=75)),
    program("Growl Drive Bass", FOUNDATION, BASS, "Modern", "Aggressive",
            osc1("SAW", cents=-5), osc2("PULSE", cents=5), filt(500, 0.4, env=0.7, kind="lp24"),
            fenv(0.2, 100, 0.3, 30), amp(0.2, 100, 0.9, 30),
            {"OVERDRIVE_FILTRE": 0.8, "PRE_FILTER_DRIVE": 1}, lfo(1, "SINE", "1/8", sync=True),
            route(1, 5, 10, 0.62), mono()),
    program("Pluck Finger Bass", FOUNDATION, BASS, "Classic", "Tight",
            osc1("SQUARE"), osc2("SAW", level=0.4), filt(400, 0.3, env=0.75), fenv(0.2, 50, 0.1, 30),
            amp(0.2, 300, 0.35, 40), {"VELOCITE_DEST1": 10, "VELOCITE_AMOUNT1": 0.7}),
    program("Sync Punch Bass", FOUNDATION, BASS, "Modern", "Punchy",
            osc1("SAW", level=0.3), osc2("SAW", semis=2.4), {"SYNCHRO_OSCILLATEUR2": 1},
            filt(1000, 0.3, env=0.7), fenv(0.2, 50, 0.2, 30), amp(0.2, 100, 0.7, 30),
            env(4, 0.2, 50, 0, 30), route(1, 4, 35, semitones(9.6)), mono()),
    program("Deep Reese Bass", FOUNDATION, BASS, "Electronic", "Dark",
            osc1("SAW", cents=-6), osc2("SAW", cents=6), filt(400, 0.35, kind="lp24"), amp(5, 100, 1, 50),
            lfo(2, "TRIANGLE", 0.46), route(1, 6, 10, 0.58), phaser(0.07, 0.4, 0.4, 0.3), mono(legato=True)),
    program("Rubber Mono Bass", FOUNDATION, BASS, "Modern", "Playful",
            osc1("PULSE", width=0.3), filt(300, 0.55, env=0.8), fenv(0.2, 100, 0.2, 50),
            amp(0.2, 100, 0.9, 30), mono(legato=True, glide=150), {"PORTAMENTO_ON": 1}),
    program("Formant Talk Bass", FOUNDATION, BASS, "Experimental", "Quirky",
            osc1("SAW"), second_filter(4, 0.3, 0.6, level=0.8), filt(500, 0.3), amp(0.2, 100, 1, 30),
            lfo(1, "TRIANGLE", 1.0), route(1, 5, 39, 0.75), mono()),

    # Lead
    program("Classic Saw Lead", SPOTLIGHT, LEAD, "Classic", "Bright",
            osc1("SAW", cents=-4), osc2("SAW", cents=4), filt(2000, 0.3, env=0.6), fenv(0.2, 100, 0.6, 50),
            amp(1, 100, 1, 100), vibrato(0.5, 0.012), lfo(2, "SINE", 5.5, delay=300, fade=500),
            mono(legato=True, glide=50), delay("1/8", 0.15, 0.2)),
    program("Square Chip Lead", SPOTLIGHT, LEAD, "Electronic", "Playful",
            osc1("SQUARE"), filt(5000, 0.1, keys=0.5), amp(0.2, 100, 1, 50), vibrato(0.1, 0.02),
            lfo(1, "SINE", 6.0, delay=250, fade=300), mono(),
            {"GLISSENDO_ON": 1, "GLIDE_ON": 1, "O1_GLIDE_ON": 1, "RATE_GLIDE": ms(50)}),
    program("Sync Scream Lead", SPOTLIGHT, LEAD, "Modern", "Aggressive",
            osc1("SAW", level=0.2), osc2("SAW", semis=5), {"SYNCHRO_OSCILLATEUR2": 1},
            filt(4000, 0.3), amp(0.2, 100, 1, 75), env(2, 0.2, 500, 0.2, 100), route(1, 2, 35, semitones(19.2)),
            {"OVERDRIVE_FILTRE": 0.5}, mono(legato=True, glide=75), chorus(0.1, 0.46, 0.3, 0.25)),
    program("Soft Sine Lead", SPOTLIGHT, LEAD, "Ambient", "Gentle",
            osc1("TRIANGLE"), osc2("TRIANGLE", 1, level=0.3), filt(1000, 0.1), amp(50, 100, 1, 500),
            vibrato(0.5, 0.012), lfo(2, "SINE", 5.0, delay=500, fade=500), mono(glide=100),
            delay("1/4", 0.15, 0.25)),
    program("Resonant Whistle Lead", SPOTLIGHT, LEAD, "Experimental", "Eerie",
            osc1("PULSE", level=0.7), {"NOISE_LEVEL": 0.2}, filt(1000, 0.75, keys=1.0, kind="lp24"),
            amp(75, 100, 1, 500), vibrato(0.5, 0.012), lfo(2, "SINE", 4.4), mono(glide=200)),
    program("Fifth Stack Lead", SPOTLIGHT, LEAD, "Classic", "Bold",
            osc1("SAW"), osc2("SQUARE", semis=7), filt(2000, 0.35, env=0.65), fenv(0.2, 100, 0.5, 50),
            amp(0.2, 100, 1, 75), unison(2, 0.08), mono(legato=True, glide=50)),
    program("Wah Mod Lead", SPOTLIGHT, LEAD, "Classic", "Funky",
            osc1("SAW"), osc2("PULSE", level=0.4), filt(1200, 0.5, keys=0.8, kind="lp24"), amp(0.2, 100, 1, 75),
            {"AUTOWHA_SOURCE": 0.1, "AUTOWHA_AMOUNT": 0.25}, lfo(1, "TRIANGLE", 1.7),
            {"WHEEL_DEST1": 10, "WHEEL_AMOUNT1": 0.8}, mono()),
    program("Ring Bell Lead", SPOTLIGHT, LEAD, "Experimental", "Metallic",
            osc1("SQUARE"), osc2("SAW", semis=12), {"RINGMOD_OSCILLATEUR1": 1}, filt(4000, 0.2),
            amp(0.2, 500, 0.4, 500), mono(), delay("1/8", 0.15, 0.25)),

    # Pad
    program("Warm Analog Pad", FOUNDATION, PAD, "Classic", "Warm",
            osc1("SAW", cents=-6), osc2("SAW", cents=6), filt(750, 0.2), amp(500, 500, 0.9, 750),
            chorus(0.2, 0.22, 0.5, 0.5), {"DRIFT": 0.3}),
    program("Glass Shimmer Pad", FOUNDATION, PAD, "Ambient", "Dreamy",
            osc1("TRIANGLE"), osc2("SQUARE", 1, semis=7, level=0.3), filt(4000, 0.3),
            amp(500, 500, 0.8, 500), phaser(0.07, 0.6, 0.6, 0.5), delay("1/4", 0.15, 0.2)),
    program("Slow Sweep Pad", FOUNDATION, PAD, "Cinematic", "Dark",
            osc1("SAW"), osc2("PULSE", -1, level=0.5), filt(300, 0.55, env=0.7, kind="lp24"),
            fenv(1000, 1000, 0.6, 750), amp(750, 500, 0.9, 750), lfo(3, "SINE", 0.46), route(1, 7, 10, 0.6),
            register=-1),
    program("Vowel Choir Pad", FOUNDATION, PAD, "Cinematic", "Sacred",
            osc1("SAW", cents=-5, level=0.6), osc2("SAW", cents=5, level=0.6),
            second_filter(4, 0.45, 0.5, level=0.5, mix=0.5), {"LEVEL2_OSCILLATEUR2": 0.5}, filt(1000), amp(750, 500, 0.9, 750), lfo(3, "TRIANGLE", 0.34),
            route(1, 7, 39, 0.6), chorus(0.5, 0.22, 0.5, 0.4)),
    program("PWM String Pad", FOUNDATION, PAD, "Classic", "Lush",
            osc1("PULSE", cents=-4), osc2("PULSE", cents=4), {"PWM1_SOURCE": 0.1, "PWM1_AMOUNT": 0.2,
            "PWM2_SOURCE": 0.5, "PWM2_AMOUNT": 0.2}, lfo(1, "TRIANGLE", 1.0), lfo(2, "TRIANGLE", 2.2),
            filt(1000, 0.2), amp(500, 500, 0.9, 750), chorus(0.8, 0.22, 0.6, 0.5)),
    program("Breathing Noise Pad", FOUNDATION, PAD, "Ambient", "Airy",
            osc1("TRIANGLE", level=1.0), {"NOISE_LEVEL": 0.5, "PINK_NOISE": 1}, filt(3000, 0.5),
            amp(1000, 500, 0.8, 750), lfo(1, "SINE", 0.46), route(1, 5, 10, 0.65), chorus(0.2, 0.22, 0.5, 0.4)),
    program("Stacked Layer Pad", FOUNDATION, PAD, "Cinematic", "Lush",
            osc1("SAW"), filt(750, 0.2), amp(500, 500, 0.9, 750), unison(2, 0.08),
            layers=odd_layers(merge(osc1("TRIANGLE", 1), {"SAW_OSCILLATEUR1": 0}, filt(3000, 0.1),
                                    amp(1000, 500, 0.9, 750)))),
    program("Evolving Loop Pad", FOUNDATION, PAD, "Experimental", "Mysterious",
            osc1("SAW"), osc2("TRIANGLE", 1, level=0.5), filt(500, 0.4), amp(500, 500, 0.9, 750),
            env(2, 500, 500, 0.3, 500, loop=True), route(1, 2, 10, 0.7), lfo(3, "SINE", 0.7),
            route(2, 7, 36, 0.6), phaser(0.046, 0.5, 0.5, 0.4), moves=True),

    # Keys
    program("Electric Tine Keys", FOUNDATION, KEYS, "Classic", "Mellow",
            osc1("TRIANGLE"), osc2("SQUARE", 2, level=0.2), filt(2000, 0.1, env=0.6), fenv(0.2, 500, 0.2, 100),
            amp(0.2, 1000, 0.2, 300), {"TREMOLO_SOURCE": 0.1, "TREMOLO_AMOUNT": 0.3}, lfo(1, "SINE", 3.4),
            chorus(0.2, 0.22, 0.3, 0.3), decays=True),
    program("Bright Poly Keys", FOUNDATION, KEYS, "Modern", "Bright",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(1000, 0.3, env=0.7), fenv(0.2, 300, 0.3, 100),
            amp(0.2, 500, 0.5, 100), {"VELOCITE_DEST1": 10, "VELOCITE_AMOUNT1": 0.7}),
    program("Organ Drawbar Keys", FOUNDATION, KEYS, "Classic", "Vintage",
            osc1("SQUARE"), osc2("SQUARE", 1, level=0.5), filt(4000, 0.1), amp(0.2, 100, 1, 30),
            chorus(0.2, 0.5, 0.4, 0.4), eq(3, -1.5, 100, 3000)),
    program("Clav Funk Keys", FOUNDATION, KEYS, "Classic", "Funky",
            osc1("PULSE", level=1.0, width=0.2), filt(2000, 0.4, env=0.75), fenv(0.2, 75, 0.1, 30),
            amp(0.2, 200, 0.4, 50), phaser(1.0, 0.3, 0.2, 0.2), decays=True),
    program("Soft Felt Keys", FOUNDATION, KEYS, "Ambient", "Intimate",
            osc1("TRIANGLE"), filt(500, 0.1, env=0.6), fenv(0.2, 500, 0.1, 100), amp(1, 1000, 0.1, 300),
            {"NOISE_LEVEL": 0.1}, delay("1/4", 0.15, 0.2), decays=True),
    program("Glass Bell Keys", FOUNDATION, KEYS, "Ambient", "Sparkling",
            osc1("TRIANGLE"), osc2("TRIANGLE", 1, semis=7, level=0.4), {"RINGMOD_OSCILLATEUR2": 1},
            filt(5000, 0.1), amp(0.2, 1000, 0.1, 500), chorus(0.2, 0.07, 0.4, 0.2), decays=True),
    program("Wurly Drive Keys", FOUNDATION, KEYS, "Classic", "Gritty",
            osc1("SQUARE"), osc2("TRIANGLE", level=0.5), filt(1000, 0.2, env=0.65), fenv(0.2, 500, 0.3, 100),
            amp(0.2, 750, 0.3, 100), {"OVERDRIVE_FILTRE": 0.6, "PRE_FILTER_DRIVE": 1},
            {"TREMOLO_SOURCE": 0.5, "TREMOLO_AMOUNT": 0.35}, lfo(2, "TRIANGLE", 3.9), decays=True),
    program("Hollow FM Keys", FOUNDATION, KEYS, "Modern", "Cool",
            osc1("TRIANGLE"), osc2("TRIANGLE", 1, level=0.0), route(1, 14, 34, semitones(1.5)), env(4, 0.2, 500, 0.1, 100),
            route(2, 4, 10, 0.6), filt(2000, 0.1), amp(0.2, 1000, 0.3, 100), decays=True),

    # Brass and strings
    program("Analog Brass Section", SPOTLIGHT, BRASS_STRINGS, "Classic", "Bold",
            osc1("SAW", cents=-5), osc2("SAW", cents=5), filt(500, 0.2, env=0.75), fenv(50, 300, 0.5, 100),
            amp(30, 100, 0.9, 100), unison(2, 0.08)),
    program("Stab Brass", SPOTLIGHT, BRASS_STRINGS, "Modern", "Punchy",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(500, 0.3, env=0.8), fenv(0.2, 75, 0.2, 50),
            amp(0.2, 100, 0.5, 50)),
    program("Soft Horn Swell", SPOTLIGHT, BRASS_STRINGS, "Cinematic", "Noble",
            osc1("SAW", level=0.5), osc2("TRIANGLE"), filt(400, 0.2, env=0.7), fenv(500, 500, 0.6, 300),
            amp(500, 100, 0.9, 300), vibrato(0.5, 0.02), lfo(2, "SINE", 5.0, delay=500, fade=500)),
    program("Ensemble Strings", SPOTLIGHT, BRASS_STRINGS, "Classic", "Lush",
            osc1("SAW", cents=-7), osc2("SAW", cents=7), filt(2000, 0.1), amp(300, 100, 0.9, 500),
            chorus(0.8, 0.5, 0.5, 0.5, algorithm=1)),
    program("Staccato Strings", SPOTLIGHT, BRASS_STRINGS, "Cinematic", "Urgent",
            osc1("SAW", cents=-5), osc2("SAW", cents=5), filt(1000, 0.2, env=0.6), fenv(0.2, 75, 0.3, 30),
            amp(5, 150, 0.6, 40), chorus(0.5, 0.22, 0.4, 0.4)),
    program("Cello Solo", SPOTLIGHT, BRASS_STRINGS, "Classic", "Expressive",
            osc1("SAW"), osc2("PULSE", level=0.4), second_filter(3, 1000, 0.4, level=0.5, mix=0.5),
            filt(750, 0.2), amp(75, 100, 0.9, 300), vibrato(0.5, 0.02), lfo(2, "SINE", 5.0, delay=300, fade=500),
            mono(legato=True, glide=50), phrase="low melody"),
    program("Bowed Glass Strings", SPOTLIGHT, BRASS_STRINGS, "Ambient", "Ethereal",
            osc1("TRIANGLE", level=1.0), osc2("SAW", 1, cents=5, level=0.6), filt(3000, 0.3),
            amp(500, 100, 0.9, 500), phaser(0.046, 0.5, 0.4, 0.4)),
    program("Octave Brass Stack", SPOTLIGHT, BRASS_STRINGS, "Modern", "Heroic",
            osc1("SAW"), filt(500, 0.25, env=0.75), fenv(10, 300, 0.5, 100), amp(10, 100, 0.9, 100),
            unison(2, 0.1), layers=odd_layers(merge(osc1("SAW", -1), {"LEVEL_OSCILLATEUR1": 0.5})), register=-1),

    # Pluck and sequence
    program("Pizzicato Pluck", MOTION, PLUCK_SEQ, "Classic", "Light",
            osc1("SAW"), osc2("TRIANGLE", 1, level=0.4), filt(700, 0.2, env=0.8), fenv(0.2, 75, 0, 30),
            amp(0.2, 500, 0, 40), decays=True),
    program("Marimba Pluck", MOTION, PLUCK_SEQ, "Ambient", "Wooden",
            osc1("TRIANGLE"), osc2("SQUARE", 2, level=0.2), filt(1000, 0.1, env=0.7), fenv(0.2, 50, 0, 30),
            amp(0.2, 400, 0, 50), delay("1/8", 0.2, 0.15), decays=True),
    program("Gated Saw Sequence", MOTION, PLUCK_SEQ, "Electronic", "Driving",
            osc1("SAW", cents=-3), osc2("SAW", cents=3), filt(750, 0.4, env=0.6), fenv(0.2, 100, 0.3, 50),
            amp(0.2, 100, 1, 40), mask(), pattern="Straight Sixteenths", step=SIXTEENTH, gated=True, phrase="held"),
    program("Offbeat Chord Sequence", MOTION, PLUCK_SEQ, "Electronic", "Bouncy",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(1000, 0.3), amp(0.2, 100, 1, 40), mask(),
            delay("1/4", 0.15, 0.2), pattern="Offbeat Eighths", step=QUARTER, gated=True, phrase="held"),
    program("Trance Gate Sequence", MOTION, PLUCK_SEQ, "Electronic", "Euphoric",
            osc1("SAW", cents=-5), osc2("SAW", cents=5), filt(2000, 0.3), amp(0.2, 100, 1, 50), unison(2, 0.08),
            mask(), pattern="Trance Gate", step=SIXTEENTH, gated=True, phrase="held"),
    program("Stutter Pulse Sequence", MOTION, PLUCK_SEQ, "Experimental", "Restless",
            osc1("PULSE"), filt(750, 0.5, kind="bp12"), amp(0.2, 100, 1, 30), mask(),
            {"MASQUE_TRIG_ENVELOPE2": 1}, env(2, 0.2, 50, 0, 30), route(1, 2, 10, 0.7), pattern="Stutter",
            step=SIXTEENTH, gated=True, phrase="held"),
    program("Dotted Echo Sequence", MOTION, PLUCK_SEQ, "Modern", "Hypnotic",
            osc1("SQUARE"), filt(750, 0.4, env=0.6), fenv(0.2, 75, 0.2, 30), amp(0.2, 100, 1, 40), mask(),
            delay("3/16", 0.15, 0.3), pattern="Dotted Gate", step=DOTTED_EIGHTH, phrase="held"),
    program("Triplet Roll Sequence", MOTION, PLUCK_SEQ, "Cinematic", "Rolling",
            osc1("SAW"), osc2("SQUARE", -1, level=0.6), filt(500, 0.35, env=0.6), fenv(0.2, 75, 0.2, 30),
            amp(0.2, 100, 1, 40), mask(), pattern="Triplet Gate", step=EIGHTH_TRIPLET, gated=True, phrase="held",
            register=-1),

    # Arpeggio
    program("Up Eighths Arp", MOTION, ARP, "Classic", "Bright",
            osc1("SAW"), filt(1000, 0.3, env=0.65), fenv(0.2, 75, 0.2, 30), amp(0.2, 100, 0.6, 30), arp("1/8"),
            step=EIGHTH),
    program("Down Sixteenths Arp", MOTION, ARP, "Electronic", "Driving",
            osc1("SQUARE"), filt(1000, 0.4, env=0.6), fenv(0.2, 50, 0.2, 30), amp(0.2, 75, 0.5, 30),
            arp("1/16", up=False, down=True), step=SIXTEENTH),
    program("Two Octave Arp", MOTION, ARP, "Classic", "Sparkling",
            osc1("TRIANGLE"), osc2("SAW", level=0.3), filt(3000, 0.2), amp(0.2, 100, 0.5, 40),
            arp("1/16", octaves=2), delay("3/16", 0.15, 0.2), step=SIXTEENTH),
    program("Up Down Pluck Arp", MOTION, ARP, "Ambient", "Dreamy",
            osc1("TRIANGLE"), filt(750, 0.2, env=0.7), fenv(0.2, 75, 0.1, 30), amp(0.2, 300, 0.5, 40),
            arp("1/8T", up=True, down=True, gate=0.8), chorus(0.2, 0.22, 0.4, 0.3), step=EIGHTH_TRIPLET),
    program("Swing Arp", MOTION, ARP, "Classic", "Groovy",
            osc1("PULSE"), filt(1000, 0.3, env=0.6), fenv(0.2, 75, 0.2, 30), amp(0.2, 100, 0.5, 30),
            arp("1/8", swing=0.4), step=EIGHTH, swung=True),
    program("Random Arp", MOTION, ARP, "Experimental", "Curious",
            osc1("SAW"), osc2("TRIANGLE", 1, level=0.4), filt(1000, 0.35), amp(0.2, 100, 0.5, 30),
            arp("1/8", up=False, down=False), {"ARP_TYPE_JEUX": 2}, step=EIGHTH),
    program("Acid Line Arp", MOTION, ARP, "Electronic", "Aggressive",
            osc1("SAW"), filt(700, 0.7, env=0.75, keys=0.6, kind="lp24"), fenv(0.2, 100, 0.2, 30),
            amp(0.2, 75, 0.5, 30), arp("1/16", octaves=2), {"OVERDRIVE_FILTRE": 0.5}, step=SIXTEENTH),
    program("Gated Arp Shimmer", MOTION, ARP, "Ambient", "Shimmering",
            osc1("TRIANGLE"), filt(4000, 0.2), amp(0.2, 100, 0.6, 40), arp("1/16", octaves=3, gate=0.3),
            phaser(0.22, 0.5, 0.4, 0.4), delay("3/16", 0.15, 0.25), step=SIXTEENTH),

    # Effects and texture
    program("Wind Noise Texture", SPOTLIGHT, FX, "Ambient", "Cold",
            {"NOISE_LEVEL": 0.8, "PINK_NOISE": 1}, filt(1000, 0.7, kind="bp12"), amp(500, 100, 1, 500),
            lfo(1, "SINE", 0.34), route(1, 5, 10, 0.75),
            register=None),
    program("Laser Drop FX", SPOTLIGHT, FX, "Experimental", "Playful",
            osc1("SAW"), filt(4000, 0.2), amp(0.2, 700, 0, 300), env(4, 0.2, 500, 0, 300),
            route(1, 4, 18, semitones(24)), delay("1/8", 0.15, 0.3), register=None, decays=True, phrase="plucks"),
    program("Sample Hold Bleeps", SPOTLIGHT, FX, "Experimental", "Nervous",
            osc1("SQUARE"), filt(2000, 0.6, kind="bp12"), amp(0.2, 100, 1, 50), lfo(1, "NOISE", "1/16", sync=True),
            route(1, 5, 18, semitones(9.6)), route(2, 5, 10, 0.7), register=None),
    program("Metallic Ring Texture", SPOTLIGHT, FX, "Experimental", "Tense",
            osc1("SAW"), osc2("SQUARE", semis=11), {"RINGMOD_OSCILLATEUR1": 1, "RINGMOD_OSCILLATEUR2": 1},
            filt(3000, 0.5, kind="bp12"), amp(10, 500, 0.6, 500), phaser(0.46, 0.7, 0.7, 0.5), register=None),
    program("Underwater Phaser FX", SPOTLIGHT, FX, "Ambient", "Murky",
            osc1("PULSE", cents=-4), osc2("PULSE", cents=4), filt(400, 0.5, kind="lp24"), amp(50, 100, 1, 500),
            phaser(0.25, 0.6, 0.5, 0.5), {"PHASER_DEPHASE": 0.1}, lfo(2, "SINE", 0.35), route(1, 6, 10, 0.6)),
    program("Rising Riser FX", SPOTLIGHT, FX, "Cinematic", "Tense",
            osc1("SAW"), {"NOISE_LEVEL": 0.5}, filt(300, 0.6, env=0.9, kind="bp12"), fenv(2000, 500, 1, 100),
            amp(750, 100, 1, 300), env(4, 2000, 500, 1, 100), route(1, 4, 18, semitones(12)),
            delay("1/8", 0.15, 0.25), register=None),
    program("Ramp Swell Texture", SPOTLIGHT, FX, "Cinematic", "Rising",
            osc1("SAW"), osc2("TRIANGLE", 1), filt(300, 0.4, env=0.9), fenv(3000, 500, 1, 300),
            amp(700, 100, 1, 300), second_filter(2, 500, 0.3, level=0.4, serial_first=1, mix=0.6),
            chorus(0.5, 0.22, 0.5, 0.4)),
    program("Eq Telephone Voice FX", SPOTLIGHT, FX, "Experimental", "Lo-fi",
            osc1("SAW"), second_filter(4, 0.7, 0.4, level=0.8), filt(3000, 0.3, kind="bp12"), amp(0.2, 100, 1, 75),
            eq(-15, -3, 100, 2000), lfo(1, "RAMPE", 0.5), route(1, 5, 39, 0.6), {"MIXER_SERIE_MUTE": 1}),
]
