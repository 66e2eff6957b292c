// TimedPart — a part for a test, as MIDI messages at times in seconds (120 BPM, a file without a tempo of its
// own), played through a fresh copy of the built plug-in by velto-host's renderer: as a host that drives the
// plug-in's timer, or as a host's export does (a command-line renderer's, or a DAW's on a thread of its own).
// Each copy has process-wide random states of its own, all starting alike, so two plays of the same part
// can render the same samples.
#pragma once

#include "factory-bank/program_measures.h"
#include "velto-host/midi_file.h"
#include "velto-host/renderer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace velto::test
{

struct TimedMessage
{
    double seconds;
    std::vector<uint8_t> bytes;
};
using TimedPart = std::vector<TimedMessage>;

/// Bank select (MSB, LSB) and the program change, as a keyboard sends them.
TimedPart bankAndProgram(double at, int msb, int lsb, int program, int channel = 0);
/// The keys struck at a time and let go held seconds later.
TimedPart keysHeld(double at, double held, std::initializer_list<int> keys, int channel = 0);
/// The sustain pedal pressed or let go.
TimedMessage pedalAt(double at, bool down, int channel = 0);
TimedPart operator+(TimedPart a, const TimedPart& b);

/// A type-0 file of the part, in its time order (messages at one time in the part's order).
host::MidiFile midiOf(TimedPart part);

struct PlayedPart
{
    factory::Stereo audio;
    std::string programName; // the program's name once played
};

/// The part through a fresh copy of the module (settings.exportLike: as an export; settings.daw: as a DAW's).
/// [control]
PlayedPart playPart(const TimedPart& part, const host::RenderSettings& settings);
/// The same through a fresh copy of another bundle's module, with that bundle's factory library. [control]
PlayedPart playPart(const TimedPart& part, const host::RenderSettings& settings,
                    const std::string& builtModule);

/// The first sample of either channel above -80 dBFS at or after from seconds that follows at least a frame
/// of silence there: the first sound of notes that follow a change, after the fade-out of those before it.
long soundAfter(const factory::Stereo& audio, double from);
/// The last such first sound between from and until seconds: the first sound of notes that follow the
/// fade-out of notes that a gate kept starting and stopping before it.
long lastSoundAfter(const factory::Stereo& audio, double from, double until);
/// The first sample of either channel above level at or after from seconds; -1 for none.
long firstAbove(const factory::Stereo& audio, double from, float level);
/// The last sample of either channel above -80 dBFS; -1 for silence.
long lastSound(const factory::Stereo& audio);

} // namespace velto::test
