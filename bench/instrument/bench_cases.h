// The whole-instrument benchmark's cases, shared by the benchmark and its voice census: which program each
// case plays, the settings made on top of it, the held notes, and the instrument state a render restores.
#pragma once

#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::bench
{

inline constexpr int32_t kNoteCounts[] = {1, 4, 8, 16};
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
};

/// The sounding cases: a one-oscillator saw program at every count of voices, and three heavy factory
/// programs (two layers with unison; phaser and stereo field).
const std::vector<BenchCase>& benchCases();

/// Notes spread over four octaves from C2 (minor thirds), all struck at once with velocity 100 and held for
/// `seconds`; released at the end when `release`.
host::MidiFile heldNotes(int32_t notes, double seconds, bool release = true);

/// The instrument state a render of the case restores: the case's program (a program change played into a
/// moment of silence), then its settings, as the plug-in's chunk. Empty with a reason on failure.
std::vector<uint8_t> caseState(host::LoadedPlugin& plugin, host::HostContext& context, const BenchCase& c,
                               std::string& error);

/// Render settings of the benchmark (44.1 kHz, 512-frame blocks, no tail) restoring `state` when given.
host::RenderSettings renderSettings(const std::vector<uint8_t>& state);

} // namespace velto::bench
