// The whole-instrument benchmark's cases, shared by the benchmark and its voice census: which program each
// case plays, the settings made on top of it, the held notes, and the instrument state a render restores.
#pragma once

#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velto::bench
{

inline constexpr double kTempo = 120.0; // two quarters a second

struct ParameterSetting
{
    int32_t index;
    float value; // as the parameter stores it (a whole number for the keyboard's settings)
};

struct BenchCase
{
    const char* name;
    int32_t bankMsb; // program change before the settings; -1: none (the init program a new instance has)
    int32_t bankLsb;
    int32_t program;
    std::vector<ParameterSetting> settings;
    std::vector<int32_t> noteCounts; // the chords held: only as many notes as the case's voices can sound
};

/// The sounding cases: the factory's one-saw Init program, and three heavy factory programs (two layers with
/// unison: two voices a note; phaser and stereo field), with all sixteen voices allowed.
const std::vector<BenchCase>& benchCases();

/// Notes spread over four octaves from C2 (minor thirds), all struck at once with velocity 100 and held for
/// `seconds`; released at the end when `release`.
host::MidiFile heldNotes(int32_t notes, double seconds, bool release = true);

/// The same chord held for `seconds`, of which only note `letGo` (0 the lowest) is released, `letGoAt`
/// seconds after the strike.
host::MidiFile heldNotesLettingGo(int32_t notes, int32_t letGo, double letGoAt, double seconds);

/// The instrument state a render of the case restores: the case's program (a program change played into a
/// moment of silence), then its settings, as the plug-in's chunk. Empty with a reason on failure.
std::vector<uint8_t> caseState(host::LoadedPlugin& plugin, host::HostContext& context, const BenchCase& c,
                               std::string& error);

/// Render settings of the benchmark (44.1 kHz, 512-frame blocks, no tail) restoring `state` when given.
host::RenderSettings renderSettings(const std::vector<uint8_t>& state);

/// Renders `midi` through a fresh instance of the module at `path`, restoring `state` when given; the
/// thread's CPU seconds the render took in `cpuSeconds` when asked for. False (the reason printed) on
/// failure.
bool renderFresh(const std::string& path, const host::MidiFile& midi, const std::vector<uint8_t>& state,
                 host::RenderedAudio& audio, double* cpuSeconds = nullptr);

/// Runs `child` in a forked copy of this process, with its standard output read into `output`, and exits
/// the copy with what `child` returns; false unless that is 0.
bool runForked(const std::function<int()>& child, std::string& output);

/// How many of `notes` held notes sound on the module at `path` in `state` (its own when empty): the chord
/// is rendered held, and again with each note let go in turn, each render in a forked copy of this process.
/// A note sounds when letting it go changes the output; one that got no voice, or lost it, changes nothing.
/// The same on any instrument, whatever its voices, layers or voice stealing. -1 when a render failed.
int32_t soundingNotes(const std::string& path, const std::vector<uint8_t>& state, int32_t notes);

} // namespace velto::bench
