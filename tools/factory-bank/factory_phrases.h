// Factory phrases — what a factory program is played with when it is measured: a held chord, single notes,
// and a short phrase fit for its type, as MIDI files at 120 BPM.
#pragma once

#include "velto-host/midi_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::factory
{

inline constexpr double kTempo = 120.0;
inline constexpr double kSecondsPerBeat = 60.0 / kTempo;

struct Note
{
    double beat = 0.0;  // start
    double beats = 1.0; // length
    uint8_t key = 60;
    uint8_t velocity = 100;
};

/// A type-0 file of the notes (480 ticks a quarter). [any]
host::MidiFile midiOf(const std::vector<Note>& notes);

/// End of the last note, in seconds.
double lengthSeconds(const std::vector<Note>& notes);

/// The chord every program is levelled on: C, G, C, E from key 48, held for seconds.
std::vector<Note> heldChord(double seconds);

/// One key held for seconds.
std::vector<Note> singleNote(uint8_t key, double seconds);

/// Stabs: four-note chords struck every eighth note, a chord a bar for four bars (C, A minor, F, G).
std::vector<Note> stabs();

/// The phrase of a kind, two bars: "line" (a bass line), "melody" (a lead line with tied notes), "low melody"
/// (the same an octave down), "chords" (two held chords), "comping" (chords played in a rhythm), "plucks" (a
/// line of short notes) and "held" (a chord held for two bars, for arpeggios and sequences). Empty for an
/// unknown kind.
std::vector<Note> phrase(const std::string& kind);

} // namespace velto::factory
