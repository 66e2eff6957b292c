"""The factory library's recipes: each program names only the values that differ from the init program.

Stored values are the plug-in's 0..1 parameter values (switches: 1 on, 0 off; menus: their entry number).
Useful points of the value tables:
  filter cutoff   0.4 100 Hz, 0.5 300 Hz, 0.6 500 Hz, 0.7 1 kHz, 0.8 3 kHz, 0.9 5 kHz, 1.0 18 kHz
  attack, decay   0 0.2 ms, 0.2 5 ms, 0.4 50 ms, 0.5 100 ms, 0.6 500 ms, 0.7 1 s, 0.8 3 s
  release         0.2 10 ms, 0.4 50 ms, 0.5 100 ms, 0.6 500 ms, 0.7 1 s, 0.75 3 s
  bipolar amounts 0.5 is none; above lifts, below lowers
Envelope 1 shapes the amplifier, envelope 3 the filter sweep; envelopes 2 and 4 and the LFOs reach their
targets through the modulation matrix. Matrix sources: 1-4 envelopes 1-4, 5-7 LFO 1-3, 8 noise, 9 velocity,
11 key follow, 12 modulation wheel, 17 and 18 the mask sequencer's two levels. Matrix destinations: 9
amplifier, 10 filter cutoff, 17 both pitches and the cutoff, 18 both pitches, 34 and 35 one pitch, 36 pan,
39 the second filter's frequency.
Layer volumes (VOLUME_LAYER) come from levels.py, which measure.py --level writes, so that the bank plays at
one loudness; the values here set each program's balance only.
"""

from levels import LEVELS

FOUNDATION, MOTION, SPOTLIGHT = "Foundation", "Motion", "Spotlight"
BASS, LEAD, PAD, KEYS = "Bass", "Lead", "Pad", "Keys"
BRASS_STRINGS, PLUCK_SEQ, ARP, FX = "Brass & Strings", "Pluck & Sequence", "Arpeggio", "Effects & Texture"


# Building blocks ---------------------------------------------------------------------------------------------

def osc1(wave, octave=0.5, tune=0.5, level=0.7):
    return {wave + "_OSCILLATEUR1": 1, "RANGE_OSCILLATEUR1": octave, "COARSE_TUNE_OSCILLATEUR1": tune,
            "LEVEL_OSCILLATEUR1": level}


def osc2(wave, octave=0.5, tune=0.5, level=0.7):
    return {wave + "_OSCILLATEUR2": 1, "RANGE_OSCILLATEUR2": octave, "COARSE_TUNE_OSCILLATEUR2": tune,
            "LEVEL_OSCILLATEUR2": level}


def amp(attack, decay, sustain, release):
    return {"ADSR1_ATTAQUE": attack, "ADSR1_DECAY": decay, "ADSR1_SUSTAIN": sustain, "ADSR1_RELEASE": release}


def filt(cutoff, resonance=0.3, env=0.5, keys=0.6, kind=0.1):
    """kind: 0.1 12 dB low-pass, 0.3 24 dB low-pass, 0.5 6 dB band-pass, 0.7 12 dB band-pass, 0.9 high-pass."""
    return {"FREQUENCE_FILTRE": cutoff, "RESONNANCE_FILTRE": resonance, "ADSR_AMOUNT_FILTRE": env,
            "KEYB_AMOUNT_FILTRE": keys, "TYPE_FILTRE_PARAM": kind}


def fenv(attack, decay, sustain, release):
    return {"ADSR3_ATTAQUE": attack, "ADSR3_DECAY": decay, "ADSR3_SUSTAIN": sustain, "ADSR3_RELEASE": release,
            "ADSR2_ATTAQUE": attack, "ADSR2_DECAY": decay, "ADSR2_SUSTAIN": sustain, "ADSR2_RELEASE": release}


def env(n, attack, decay, sustain, release, loop=False):
    values = {"ADSR%d_ATTAQUE" % n: attack, "ADSR%d_DECAY" % n: decay, "ADSR%d_SUSTAIN" % n: sustain,
              "ADSR%d_RELEASE" % n: release}
    if loop:
        values["ADSR%d_LOOP" % n] = 1
    return values


def lfo(n, shape, rate, delay=0.0, fade=0.0, sync=False):
    """shape: SINE, TRIANGLE, SQUARE, RAMPE, SAW or NOISE (sample and hold)."""
    values = {"LFO%d_%s" % (n, shape): 1, "LFO%d_RATE" % n: rate, "LFO%d_DELAY" % n: delay, "LFO%d_FADE" % n: fade}
    if sync:
        values["LFO%d_MIDI_SYNC" % n] = 1
    return values


def route(slot, source, destination, amount):
    return {"SOURCE%d_MODULATION" % slot: source, "DESTINATION%d_MODULATION" % slot: destination,
            "AMOUNT%d_MODULATION" % slot: amount}


def vibrato(lfo_choice, amount):
    return {"VIBRATO_SOURCE": lfo_choice, "VIBRATO_AMOUNT": amount}


def mono(legato=False, glide=None):
    values = {"MODE_JEUX": 8 if legato else 5, "NBR_VOICE_POLYPHONY": 0}
    if glide is not None:
        values.update({"GLIDE_ON": 1, "O1_GLIDE_ON": 1, "O2_GLIDE_ON": 1, "RATE_GLIDE": glide, "AMOUNT_GLIDE": 0.5})
    return values


def unison(voices, spread=0.3, polyphony=15):
    return {"NBR_UNISSON": voices - 1, "SPREAD_TUNE": spread, "NBR_VOICE_POLYPHONY": polyphony}


def stereo(spread=0.8, balance=0.5):
    """The stereo-field placement of the voices."""
    return {"PAN_STEREO": 1, "SPREAD_STEREO": spread, "BALANCE": balance}


def second_filter(kind, frequency, resonance=0.3, level=0.6, serial_first=0, mix=0.7):
    """The second voice filter fed from the oscillators' second levels: kind 1 low-pass, 2 high-pass, 3 band-pass
    (12 dB), 4 the formant filter (frequency is then the vowel, resonance the articulation)."""
    return {"MIXER_DEST": kind, "FREQUENCE_EQ_VOY": frequency, "RESONNANCE_EQ_VOY": resonance,
            "LEVEL2_OSCILLATEUR1": level, "MIXER_SERIE_ORDER": serial_first, "LEVEL_FILTRE_SERIE": mix}


def delay(time=0.45, feedback=0.05, mix=0.3, sync=False, cross=0.5):
    values = {"DELAY_ON": 1, "DELAY_TIME_LEFT": time, "DELAY_TIME_RIGHT": min(time + 0.05, 1.0),
              "DELAY_FEEDBACK_LEFT": feedback, "DELAY_FEEDBACK_RIGHT": feedback, "DELAY_DRYWET": mix,
              "DELAY_CROSS_LEFT": cross, "DELAY_CROSS_RIGHT": cross, "DELAY_DAMP": 0.6}
    if sync:
        values["DELAY_SYNCHRO"] = 1
    return values


def chorus(kind=0.2, speed=0.4, depth=0.5, mix=0.4, algorithm=0):
    return {"CHORUS_ON": 1, "CHORUS_TYPE": kind, "CHORUS_SPEED": speed, "CHORUS_AMOUNT": depth,
            "CHORUS_DRYWET": mix, "CHORUS_ALGO": algorithm}


def phaser(speed=0.3, depth=0.6, resonance=0.5, mix=0.5):
    return {"PHASER_ON": 1, "PHASER_SPEED": speed, "PHASER_AMOUNT": depth, "PHASER_RESONNANCE": resonance,
            "PHASER_DRYWET": mix}


def eq(low_gain=0.5, high_gain=0.5, low_freq=0.2, high_freq=0.8):
    """Two bands of the output equaliser; gains 0.5 are flat, 0.6 +3 dB, 0.4 -3 dB."""
    return {"EQ_ON": 1, "EQ_F1_ON": 1, "EQ_F2_ON": 1, "EQ_FREQ1": low_freq, "EQ_GAIN1": low_gain,
            "EQ_FREQ2": high_freq, "EQ_GAIN2": high_gain}


def arp(rate=0.5, up=True, down=False, octaves=0, gate=0.5, swing=0.0, poly=False):
    values = {"ARP_ON": 1, "ARP_UP": 1 if up else 0, "ARP_DOWN": 1 if down else 0, "ARP_RATE": rate,
              "ARP_MIDI_SYNC": 1, "ARP_GATE": gate, "ARP_SWING": swing}
    if octaves:
        values.update({"ARP_OCTAVE": 1, "ARP_NB_OCTAVES": octaves - 1})
    if poly:
        values["ARP_POLY"] = 1
    return values


def mask(level_route=1.0, sync=True):
    """The mask sequencer on, started by the notes, its first level gating the amplifier."""
    values = {"TOOGLE_MASK": 1, "MASQUE_START_SELECT": 0.0, "ATTACK_MASK1": 0.2, "RELEASE_MASK1": 0.3}
    if sync:
        values["MASQUE_MIDI_SYNC"] = 1
    values.update(route(6, 17, 9, level_route))
    return values


def merge(*parts):
    values = {}
    for part in parts:
        values.update(part)
    return values


def program(name, bank, type_, style, feeling, *parts, layers=None, pattern=None):
    values = merge(*parts)
    recipe = {"name": name, "bank": bank, "type": type_, "style": style, "feeling": feeling, "values": values,
              "layers": layers or {}}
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

def even(count, length=0.5, level=0.0, skip=()):
    return [(k / count, (k + length) / count, level, 0.5) for k in range(count) if k not in skip]


PATTERNS = [
    {"name": "- Init -", "style": "Basic", "feeling": "Neutral", "steps": []},
    {"name": "Straight Eighths", "style": "Electronic", "feeling": "Driving", "steps": even(8)},
    {"name": "Straight Sixteenths", "style": "Electronic", "feeling": "Driving", "steps": even(16)},
    {"name": "Quarter Pulse", "style": "Classic", "feeling": "Steady", "steps": even(4, 0.6)},
    {"name": "Offbeat Eighths", "style": "Electronic", "feeling": "Bouncy",
     "steps": [((2 * k + 1) / 8, (2 * k + 1.6) / 8, 0.0, 0.5) for k in range(4)]},
    {"name": "Dotted Gate", "style": "Electronic", "feeling": "Bouncy",
     "steps": [(k * 3 / 16, (k * 3 + 2) / 16, 0.0, 0.5) for k in range(5)]},
    {"name": "Trance Gate", "style": "Electronic", "feeling": "Euphoric", "steps": even(16, 0.7, skip=(3, 7, 11, 14))},
    {"name": "Stutter", "style": "Experimental", "feeling": "Restless",
     "steps": even(16, 0.3, skip=(1, 5, 6, 9, 13))},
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
     "steps": even(16, 0.5, skip=(2, 4, 7, 10, 12, 15))},
]


# Programs ----------------------------------------------------------------------------------------------------

PROGRAMS = [
    # Bass
    program("Round Sub Bass", FOUNDATION, BASS, "Classic", "Warm",
            osc1("TRIANGLE", 0.3), osc2("SQUARE", 0.1, level=0.4), filt(0.55, 0.2, keys=0.5), amp(0, 0.5, 1, 0.3),
            mono(glide=0.3)),
    program("Acid Squelch Bass", FOUNDATION, BASS, "Electronic", "Aggressive",
            osc1("SAW", 0.3), filt(0.5, 0.75, env=0.85, kind=0.3), fenv(0, 0.45, 0.1, 0.3), amp(0, 0.5, 0.8, 0.3),
            {"OVERDRIVE_FILTRE": 0.4}, mono(legato=True, glide=0.35)),
    program("Growl Drive Bass", FOUNDATION, BASS, "Modern", "Aggressive",
            osc1("SAW", 0.3), osc2("PULSE", 0.3, tune=0.52), filt(0.6, 0.4, env=0.7, kind=0.3),
            fenv(0, 0.5, 0.3, 0.3), amp(0, 0.5, 0.9, 0.3),
            {"OVERDRIVE_FILTRE": 0.8, "PRE_FILTER_DRIVE": 1}, lfo(1, "SINE", 0.55), route(1, 5, 10, 0.62), mono()),
    program("Pluck Finger Bass", FOUNDATION, BASS, "Classic", "Tight",
            osc1("SQUARE", 0.3), osc2("SAW", 0.3, level=0.4), filt(0.55, 0.3, env=0.75), fenv(0, 0.4, 0.1, 0.3),
            amp(0, 0.55, 0.3, 0.35), {"VELOCITE_DEST1": 10, "VELOCITE_AMOUNT1": 0.7}),
    program("Sync Punch Bass", FOUNDATION, BASS, "Modern", "Punchy",
            osc1("SAW", 0.3), osc2("SAW", 0.3, tune=0.6), {"SYNCHRO_OSCILLATEUR2": 1, "LEVEL_OSCILLATEUR1": 0.3},
            filt(0.7, 0.3, env=0.7), fenv(0, 0.4, 0.2, 0.3), amp(0, 0.5, 0.7, 0.3),
            env(4, 0, 0.4, 0, 0.3), route(1, 4, 35, 0.6), mono()),
    program("Deep Reese Bass", FOUNDATION, BASS, "Electronic", "Dark",
            osc1("SAW", 0.3), osc2("SAW", 0.3, tune=0.505), filt(0.55, 0.35, kind=0.3), amp(0.2, 0.5, 1, 0.4),
            lfo(2, "TRIANGLE", 0.45), route(1, 6, 10, 0.58), phaser(0.2, 0.4, 0.4, 0.3), mono(legato=True)),
    program("Rubber Mono Bass", FOUNDATION, BASS, "Modern", "Playful",
            osc1("PULSE", 0.3), {"PULSE_WIDTH_OSCILLATEUR1": 0.3}, filt(0.5, 0.55, env=0.8), fenv(0, 0.5, 0.2, 0.4),
            amp(0, 0.5, 0.9, 0.3), mono(legato=True, glide=0.45), {"PORTAMENTO_ON": 1}),
    program("Formant Talk Bass", FOUNDATION, BASS, "Experimental", "Quirky",
            osc1("SAW", 0.3), second_filter(4, 0.3, 0.6, level=0.8), filt(0.6, 0.3), amp(0, 0.5, 1, 0.3),
            lfo(1, "TRIANGLE", 0.5), route(1, 5, 39, 0.75), mono()),

    # Lead
    program("Classic Saw Lead", SPOTLIGHT, LEAD, "Classic", "Bright",
            osc1("SAW"), osc2("SAW", tune=0.503), filt(0.75, 0.3, env=0.6), fenv(0, 0.5, 0.6, 0.4),
            amp(0.1, 0.5, 1, 0.5), vibrato(0.5, 0.3), lfo(2, "SINE", 0.62, delay=0.5, fade=0.6),
            mono(legato=True, glide=0.3), delay(0.45, 0.05, 0.2)),
    program("Square Chip Lead", SPOTLIGHT, LEAD, "Electronic", "Playful",
            osc1("SQUARE", 0.7), filt(0.9, 0.1, keys=0.5), amp(0, 0.5, 1, 0.4), vibrato(0.2, 0.2),
            lfo(1, "SQUARE", 0.7), mono(), {"GLISSENDO_ON": 1, "GLIDE_ON": 1, "O1_GLIDE_ON": 1, "RATE_GLIDE": 0.3}),
    program("Sync Scream Lead", SPOTLIGHT, LEAD, "Modern", "Aggressive",
            osc1("SAW"), osc2("SAW", tune=0.62), {"SYNCHRO_OSCILLATEUR2": 1, "LEVEL_OSCILLATEUR1": 0.2},
            filt(0.85, 0.3), amp(0, 0.5, 1, 0.45), env(2, 0, 0.6, 0.2, 0.5), route(1, 2, 35, 0.7),
            {"OVERDRIVE_FILTRE": 0.5}, mono(legato=True, glide=0.35), chorus(0.1, 0.4, 0.3, 0.25)),
    program("Soft Sine Lead", SPOTLIGHT, LEAD, "Ambient", "Gentle",
            osc1("TRIANGLE"), osc2("TRIANGLE", 0.7, level=0.3), filt(0.7, 0.1), amp(0.4, 0.5, 1, 0.6),
            vibrato(0.5, 0.35), lfo(2, "SINE", 0.62, delay=0.6, fade=0.6), mono(glide=0.4), delay(0.5, 0.05, 0.3)),
    program("Resonant Whistle Lead", SPOTLIGHT, LEAD, "Experimental", "Eerie",
            osc1("PULSE"), {"LEVEL_OSCILLATEUR1": 0.3}, {"NOISE_LEVEL": 0.4}, filt(0.8, 0.85, kind=0.7),
            amp(0.45, 0.5, 1, 0.6), vibrato(0.5, 0.4), lfo(2, "SINE", 0.64), mono(glide=0.5)),
    program("Fifth Stack Lead", SPOTLIGHT, LEAD, "Classic", "Bold",
            osc1("SAW"), osc2("SQUARE", tune=0.5 + 7 / 48.0), filt(0.75, 0.35, env=0.65), fenv(0, 0.5, 0.5, 0.4),
            amp(0, 0.5, 1, 0.45), unison(2, 0.2), mono(legato=True, glide=0.3)),
    program("Wah Mod Lead", SPOTLIGHT, LEAD, "Classic", "Funky",
            osc1("SAW"), osc2("PULSE", level=0.4), filt(0.65, 0.6, kind=0.7), amp(0, 0.5, 1, 0.45),
            {"AUTOWHA_SOURCE": 0.1, "AUTOWHA_AMOUNT": 0.7}, lfo(1, "TRIANGLE", 0.6), {"WHEEL_DEST1": 10,
            "WHEEL_AMOUNT1": 0.8}, mono()),
    program("Ring Bell Lead", SPOTLIGHT, LEAD, "Experimental", "Metallic",
            osc1("SQUARE"), osc2("SAW", tune=0.5 + 5 / 48.0), {"RINGMOD_OSCILLATEUR1": 1}, filt(0.85, 0.2),
            amp(0, 0.6, 0.4, 0.6), mono(), delay(0.4, 0.05, 0.25)),

    # Pad
    program("Warm Analog Pad", FOUNDATION, PAD, "Classic", "Warm",
            osc1("SAW"), osc2("SAW", tune=0.505), filt(0.65, 0.2), amp(0.6, 0.6, 0.9, 0.65), chorus(0.2, 0.3, 0.5, 0.5),
            {"DRIFT": 0.3}),
    program("Glass Shimmer Pad", FOUNDATION, PAD, "Ambient", "Dreamy",
            osc1("TRIANGLE", 0.7), osc2("SQUARE", 0.7, tune=0.5 + 7 / 48.0, level=0.3), filt(0.85, 0.3),
            amp(0.6, 0.6, 0.8, 0.6), phaser(0.2, 0.6, 0.6, 0.5), stereo(0.9), delay(0.4, 0.05, 0.2)),
    program("Slow Sweep Pad", FOUNDATION, PAD, "Cinematic", "Dark",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(0.55, 0.55, env=0.7, kind=0.3), fenv(0.7, 0.7, 0.6, 0.65),
            amp(0.65, 0.6, 0.9, 0.65), lfo(3, "SINE", 0.4), route(1, 7, 10, 0.6)),
    program("Vowel Choir Pad", FOUNDATION, PAD, "Cinematic", "Sacred",
            osc1("SAW", level=0.2), osc2("SAW", tune=0.504, level=0.2), second_filter(4, 0.45, 0.5, level=0.9),
            {"LEVEL2_OSCILLATEUR2": 0.9}, filt(0.7), amp(0.65, 0.6, 0.9, 0.65), lfo(3, "TRIANGLE", 0.35),
            route(1, 7, 39, 0.6), chorus(0.5, 0.3, 0.5, 0.4)),
    program("PWM String Pad", FOUNDATION, PAD, "Classic", "Lush",
            osc1("PULSE"), osc2("PULSE", tune=0.503), {"PWM1_SOURCE": 0.1, "PWM1_AMOUNT": 0.5, "PWM2_SOURCE": 0.5,
            "PWM2_AMOUNT": 0.5}, lfo(1, "TRIANGLE", 0.5), lfo(2, "TRIANGLE", 0.55), filt(0.7, 0.2),
            amp(0.6, 0.6, 0.9, 0.65), chorus(0.8, 0.3, 0.6, 0.5)),
    program("Breathing Noise Pad", FOUNDATION, PAD, "Ambient", "Airy",
            osc1("TRIANGLE", level=1.0), {"NOISE_LEVEL": 1.0, "PINK_NOISE": 1}, filt(0.8, 0.5, kind=0.1),
            amp(0.7, 0.6, 0.8, 0.65), lfo(1, "SINE", 0.4), route(1, 5, 10, 0.65), stereo(1.0)),
    program("Stacked Layer Pad", FOUNDATION, PAD, "Cinematic", "Lush",
            osc1("SAW"), filt(0.65, 0.2), amp(0.6, 0.6, 0.9, 0.65), unison(2, 0.15),
            layers=odd_layers(merge(osc1("TRIANGLE", 0.7), {"SAW_OSCILLATEUR1": 0}, filt(0.8, 0.1),
                                    amp(0.7, 0.6, 0.9, 0.65)))),
    program("Evolving Loop Pad", FOUNDATION, PAD, "Experimental", "Mysterious",
            osc1("SAW"), osc2("TRIANGLE", 0.7, level=0.5), filt(0.6, 0.4), amp(0.6, 0.6, 0.9, 0.65),
            env(2, 0.6, 0.6, 0.3, 0.6, loop=True), route(1, 2, 10, 0.7), lfo(3, "SINE", 0.45), route(2, 7, 36, 0.8),
            phaser(0.15, 0.5, 0.5, 0.4)),

    # Keys
    program("Electric Tine Keys", FOUNDATION, KEYS, "Classic", "Mellow",
            osc1("TRIANGLE"), osc2("SQUARE", 0.9, level=0.2), filt(0.75, 0.1, env=0.6), fenv(0, 0.6, 0.2, 0.5),
            amp(0, 0.7, 0.2, 0.55), {"TREMOLO_SOURCE": 0.1, "TREMOLO_AMOUNT": 0.3}, lfo(1, "SINE", 0.6),
            chorus(0.2, 0.3, 0.3, 0.3)),
    program("Bright Poly Keys", FOUNDATION, KEYS, "Modern", "Bright",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(0.7, 0.3, env=0.7), fenv(0, 0.55, 0.3, 0.5),
            amp(0, 0.6, 0.5, 0.5), {"VELOCITE_DEST1": 10, "VELOCITE_AMOUNT1": 0.7}),
    program("Organ Drawbar Keys", FOUNDATION, KEYS, "Classic", "Vintage",
            osc1("SQUARE", 0.5), osc2("SQUARE", 0.7, level=0.5), filt(0.85, 0.1), amp(0, 0.5, 1, 0.3),
            chorus(0.9, 0.6, 0.5, 0.5, algorithm=1), eq(0.6, 0.45)),
    program("Clav Funk Keys", FOUNDATION, KEYS, "Classic", "Funky",
            osc1("PULSE", level=1.0), {"PULSE_WIDTH_OSCILLATEUR1": 0.2}, filt(0.75, 0.4, env=0.75, kind=0.1),
            fenv(0, 0.45, 0.1, 0.3), amp(0, 0.5, 0.3, 0.3), phaser(0.5, 0.4, 0.3, 0.3)),
    program("Soft Felt Keys", FOUNDATION, KEYS, "Ambient", "Intimate",
            osc1("TRIANGLE"), filt(0.6, 0.1, env=0.6), fenv(0, 0.6, 0.1, 0.5), amp(0.1, 0.7, 0.1, 0.55),
            {"NOISE_LEVEL": 0.1}, delay(0.5, 0.05, 0.2)),
    program("Glass Bell Keys", FOUNDATION, KEYS, "Ambient", "Sparkling",
            osc1("TRIANGLE", 0.7), osc2("TRIANGLE", 0.9, tune=0.5 + 3 / 48.0, level=0.4), {"RINGMOD_OSCILLATEUR2": 1},
            filt(0.9, 0.1), amp(0, 0.7, 0.1, 0.6), stereo(0.7), chorus(0.2, 0.2, 0.4, 0.3)),
    program("Wurly Drive Keys", FOUNDATION, KEYS, "Classic", "Gritty",
            osc1("SQUARE"), osc2("TRIANGLE", level=0.5), filt(0.7, 0.2, env=0.65), fenv(0, 0.6, 0.3, 0.5),
            amp(0, 0.65, 0.3, 0.5), {"OVERDRIVE_FILTRE": 0.6, "PRE_FILTER_DRIVE": 1},
            {"TREMOLO_SOURCE": 0.5, "TREMOLO_AMOUNT": 0.35}, lfo(2, "TRIANGLE", 0.62)),
    program("Hollow FM Keys", FOUNDATION, KEYS, "Modern", "Cool",
            osc1("TRIANGLE"), osc2("TRIANGLE", 0.7, level=0.0), route(1, 14, 34, 0.6), env(4, 0, 0.6, 0.1, 0.5),
            route(2, 4, 10, 0.6), filt(0.75, 0.1), amp(0, 0.7, 0.3, 0.5)),

    # Brass and strings
    program("Analog Brass Section", SPOTLIGHT, BRASS_STRINGS, "Classic", "Bold",
            osc1("SAW"), osc2("SAW", tune=0.504), filt(0.6, 0.2, env=0.75), fenv(0.4, 0.55, 0.5, 0.5),
            amp(0.35, 0.5, 0.9, 0.5), unison(2, 0.2)),
    program("Stab Brass", SPOTLIGHT, BRASS_STRINGS, "Modern", "Punchy",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(0.6, 0.3, env=0.8), fenv(0, 0.45, 0.2, 0.4),
            amp(0, 0.5, 0.5, 0.4)),
    program("Soft Horn Swell", SPOTLIGHT, BRASS_STRINGS, "Cinematic", "Noble",
            osc1("SAW", level=0.5), osc2("TRIANGLE"), filt(0.55, 0.2, env=0.7), fenv(0.6, 0.6, 0.6, 0.55),
            amp(0.6, 0.5, 0.9, 0.55), vibrato(0.5, 0.2), lfo(2, "SINE", 0.6, delay=0.6, fade=0.6)),
    program("Ensemble Strings", SPOTLIGHT, BRASS_STRINGS, "Classic", "Lush",
            osc1("SAW"), osc2("SAW", tune=0.506), filt(0.75, 0.1), amp(0.55, 0.5, 0.9, 0.6),
            chorus(0.8, 0.35, 0.7, 0.6, algorithm=1), stereo(0.8)),
    program("Staccato Strings", SPOTLIGHT, BRASS_STRINGS, "Cinematic", "Urgent",
            osc1("SAW"), osc2("SAW", tune=0.504), filt(0.7, 0.2, env=0.6), fenv(0, 0.45, 0.3, 0.3),
            amp(0.2, 0.45, 0.3, 0.35), chorus(0.5, 0.3, 0.4, 0.4)),
    program("Cello Solo", SPOTLIGHT, BRASS_STRINGS, "Classic", "Expressive",
            osc1("SAW", 0.3), osc2("PULSE", 0.3, level=0.4), second_filter(3, 0.7, 0.4, level=0.5, mix=0.5),
            filt(0.65, 0.2), amp(0.45, 0.5, 0.9, 0.55), vibrato(0.5, 0.3), lfo(2, "SINE", 0.62, delay=0.5, fade=0.6),
            mono(legato=True, glide=0.3)),
    program("Bowed Glass Strings", SPOTLIGHT, BRASS_STRINGS, "Ambient", "Ethereal",
            osc1("TRIANGLE", 0.7, level=1.0), osc2("SAW", 0.7, tune=0.505, level=0.6), filt(0.8, 0.3),
            amp(0.6, 0.5, 0.9, 0.6), phaser(0.15, 0.5, 0.4, 0.4), stereo(0.9)),
    program("Octave Brass Stack", SPOTLIGHT, BRASS_STRINGS, "Modern", "Heroic",
            osc1("SAW"), filt(0.6, 0.25, env=0.75), fenv(0.3, 0.55, 0.5, 0.5), amp(0.3, 0.5, 0.9, 0.5),
            unison(2, 0.1), layers=odd_layers(merge(osc1("SAW", 0.7), {"LEVEL_OSCILLATEUR1": 0.5}))),

    # Pluck and sequence
    program("Pizzicato Pluck", MOTION, PLUCK_SEQ, "Classic", "Light",
            osc1("SAW"), osc2("TRIANGLE", 0.7, level=0.4), filt(0.6, 0.2, env=0.8), fenv(0, 0.45, 0, 0.3),
            amp(0, 0.5, 0, 0.35)),
    program("Marimba Pluck", MOTION, PLUCK_SEQ, "Ambient", "Wooden",
            osc1("TRIANGLE"), osc2("SQUARE", 0.9, level=0.2), filt(0.7, 0.1, env=0.7), fenv(0, 0.4, 0, 0.3),
            amp(0, 0.55, 0, 0.4), delay(0.45, 0.2, 0.15)),
    program("Gated Saw Sequence", MOTION, PLUCK_SEQ, "Electronic", "Driving",
            osc1("SAW"), osc2("SAW", tune=0.505), filt(0.65, 0.4, env=0.6), fenv(0, 0.5, 0.3, 0.4),
            amp(0, 0.5, 1, 0.35), mask(), pattern="Straight Sixteenths"),
    program("Offbeat Chord Sequence", MOTION, PLUCK_SEQ, "Electronic", "Bouncy",
            osc1("SAW"), osc2("PULSE", level=0.5), filt(0.7, 0.3), amp(0, 0.5, 1, 0.35), mask(),
            delay(0.45, 0.05, 0.2), pattern="Offbeat Eighths"),
    program("Trance Gate Sequence", MOTION, PLUCK_SEQ, "Electronic", "Euphoric",
            osc1("SAW"), osc2("SAW", tune=0.506), filt(0.75, 0.3), amp(0, 0.5, 1, 0.4), unison(2, 0.2), mask(),
            pattern="Trance Gate"),
    program("Stutter Pulse Sequence", MOTION, PLUCK_SEQ, "Experimental", "Restless",
            osc1("PULSE"), filt(0.65, 0.5, kind=0.7), amp(0, 0.5, 1, 0.3), mask(),
            {"MASQUE_TRIG_ENVELOPE2": 1}, env(2, 0, 0.4, 0, 0.3), route(1, 2, 10, 0.7), pattern="Stutter"),
    program("Dotted Echo Sequence", MOTION, PLUCK_SEQ, "Modern", "Hypnotic",
            osc1("SQUARE"), filt(0.65, 0.4, env=0.6), fenv(0, 0.45, 0.2, 0.3), amp(0, 0.5, 1, 0.35), mask(),
            delay(0.5, 0.05, 0.3), pattern="Dotted Gate"),
    program("Triplet Roll Sequence", MOTION, PLUCK_SEQ, "Cinematic", "Rolling",
            osc1("SAW", 0.3), osc2("SQUARE", 0.5, level=0.4), filt(0.6, 0.35, env=0.6), fenv(0, 0.45, 0.2, 0.3),
            amp(0, 0.5, 1, 0.35), mask(), pattern="Triplet Gate"),

    # Arpeggio
    program("Up Eighths Arp", MOTION, ARP, "Classic", "Bright",
            osc1("SAW"), filt(0.7, 0.3, env=0.65), fenv(0, 0.45, 0.2, 0.3), amp(0, 0.5, 0.6, 0.3), arp(0.5)),
    program("Down Sixteenths Arp", MOTION, ARP, "Electronic", "Driving",
            osc1("SQUARE"), filt(0.7, 0.4, env=0.6), fenv(0, 0.4, 0.2, 0.3), amp(0, 0.45, 0.5, 0.3),
            arp(0.6, up=False, down=True)),
    program("Two Octave Arp", MOTION, ARP, "Classic", "Sparkling",
            osc1("TRIANGLE"), osc2("SAW", level=0.3), filt(0.8, 0.2), amp(0, 0.5, 0.5, 0.35), arp(0.55, octaves=2),
            delay(0.45, 0.05, 0.2)),
    program("Up Down Pluck Arp", MOTION, ARP, "Ambient", "Dreamy",
            osc1("TRIANGLE"), filt(0.65, 0.2, env=0.7), fenv(0, 0.45, 0.1, 0.3), amp(0, 0.5, 0.2, 0.35),
            arp(0.55, up=True, down=True), stereo(0.8), chorus(0.2, 0.3, 0.4, 0.3)),
    program("Swing Arp", MOTION, ARP, "Classic", "Groovy",
            osc1("PULSE"), filt(0.7, 0.3, env=0.6), fenv(0, 0.45, 0.2, 0.3), amp(0, 0.5, 0.5, 0.3),
            arp(0.5, swing=0.4)),
    program("Random Poly Arp", MOTION, ARP, "Experimental", "Curious",
            osc1("SAW"), osc2("TRIANGLE", 0.7, level=0.4), filt(0.7, 0.35), amp(0, 0.5, 0.5, 0.3),
            arp(0.55, up=False, down=False, poly=True), {"ARP_TYPE_JEUX": 2}),
    program("Acid Line Arp", MOTION, ARP, "Electronic", "Aggressive",
            osc1("SAW", 0.3), filt(0.5, 0.75, env=0.85, kind=0.3), fenv(0, 0.4, 0.1, 0.3), amp(0, 0.45, 0.5, 0.3),
            arp(0.6, octaves=2), {"OVERDRIVE_FILTRE": 0.5}),
    program("Gated Arp Shimmer", MOTION, ARP, "Ambient", "Shimmering",
            osc1("TRIANGLE", 0.7), filt(0.85, 0.2), amp(0, 0.5, 0.6, 0.35), arp(0.6, octaves=3, gate=0.3),
            phaser(0.3, 0.5, 0.4, 0.4), delay(0.5, 0.05, 0.25)),

    # Effects and texture
    program("Wind Noise Texture", SPOTLIGHT, FX, "Ambient", "Cold",
            {"NOISE_LEVEL": 0.8, "PINK_NOISE": 1}, filt(0.7, 0.7, kind=0.7), amp(0.6, 0.5, 1, 0.6),
            lfo(1, "SINE", 0.35), route(1, 5, 10, 0.75), lfo(3, "TRIANGLE", 0.3), route(2, 7, 36, 0.9)),
    program("Laser Drop FX", SPOTLIGHT, FX, "Experimental", "Playful",
            osc1("SAW", 0.7), filt(0.85, 0.5), amp(0, 0.6, 0, 0.5), env(4, 0, 0.6, 0, 0.5), route(1, 4, 18, 1.0),
            delay(0.4, 0.05, 0.3)),
    program("Sample Hold Bleeps", SPOTLIGHT, FX, "Experimental", "Nervous",
            osc1("SQUARE", 0.7), filt(0.75, 0.6, kind=0.7), amp(0, 0.5, 1, 0.4), lfo(1, "NOISE", 0.65),
            route(1, 5, 18, 0.7), route(2, 5, 10, 0.7)),
    program("Metallic Ring Texture", SPOTLIGHT, FX, "Experimental", "Tense",
            osc1("SAW"), osc2("SQUARE", tune=0.5 + 11 / 48.0), {"RINGMOD_OSCILLATEUR1": 1,
            "RINGMOD_OSCILLATEUR2": 1}, filt(0.8, 0.5, kind=0.7), amp(0.3, 0.6, 0.6, 0.6), phaser(0.4, 0.7, 0.7, 0.5)),
    program("Underwater Phaser FX", SPOTLIGHT, FX, "Ambient", "Murky",
            osc1("PULSE"), osc2("PULSE", tune=0.503), filt(0.55, 0.5, kind=0.3), amp(0.4, 0.5, 1, 0.6),
            phaser(0.2, 0.9, 0.8, 0.7), lfo(2, "SINE", 0.45), route(1, 6, 10, 0.6)),
    program("Rising Riser FX", SPOTLIGHT, FX, "Cinematic", "Tense",
            osc1("SAW"), {"NOISE_LEVEL": 0.5}, filt(0.5, 0.6, env=0.9, kind=0.7), fenv(0.75, 0.6, 1, 0.5),
            amp(0.65, 0.5, 1, 0.55), env(4, 0.75, 0.6, 1, 0.5), route(1, 4, 18, 0.62), delay(0.45, 0.05, 0.25)),
    program("Ramp Swell Texture", SPOTLIGHT, FX, "Cinematic", "Rising",
            osc1("SAW"), osc2("TRIANGLE", 0.7), filt(0.7, 0.3), amp(0, 0.5, 1, 0.5), mask(), {"TOOGLE_MASK": 1},
            second_filter(2, 0.5, 0.3, level=0.4, serial_first=1, mix=0.6), chorus(0.5, 0.3, 0.5, 0.4),
            pattern="Ramp Up"),
    program("Eq Telephone Voice FX", SPOTLIGHT, FX, "Experimental", "Lo-fi",
            osc1("SAW"), second_filter(4, 0.7, 0.4, level=0.8), filt(0.8, 0.3, kind=0.7), amp(0, 0.5, 1, 0.4),
            eq(0.3, 0.4, 0.2, 0.7), lfo(1, "RAMPE", 0.5), route(1, 5, 39, 0.7),
            {"MIXER_SERIE_MUTE": 1}),
]
