// Renderer — plays a MIDI file through a loaded instrument the way a host does (open, sample rate, block
// size, optional state chunk, resume, start; then events and processing block by block; stop, suspend) and
// keeps the stereo result. A chosen program is sent as bank select and program change before the render.
// Events land on their exact frame inside a block; the transport follows the file's tempo map; the plug-in's
// timer is driven every 0.2 s of rendered audio, so that nothing of the render depends on the wall clock. Or
// the render runs as a host's export does: the timer is left to the plug-in's own thread, blocks follow each
// other as fast as they are rendered (or at a pace of their own, after a stretch of real-time play if asked),
// and the host says that it renders offline, as a command-line renderer may; or, as a DAW's export, it
// processes on an audio thread of its own and says nothing of it. An instrument that keeps its sound to audio
// time (as Velto does) renders the same samples for the same events and blocks whichever way it is played.
#pragma once

#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::host
{

/// Longest render accepted: a damaged file cannot make the host render for hours.
inline constexpr double kMaxRenderSeconds = 3600.0;

struct RenderSettings
{
    int32_t sampleRate = 44100;
    int32_t blockSize = 512;
    double tempo = 120.0;     // BPM until the file's first tempo change
    double tailSeconds = 2.0; // rendered after the file's last event
    bool useChunk = false;
    std::vector<uint8_t> chunk; // handed over with effSetChunk before rendering when useChunk
    // A program picked before the render: a MIDI program change (0 to 127), after a bank select when the bank
    // bytes are 0 to 127; -1 for none.
    int32_t program = -1;
    int32_t bankMsb = -1;
    int32_t bankLsb = -1;
    // As an export: the host leaves the timer to the plug-in (its context answers no to 'Driv' from before
    // the load), never ticks it, answers 4 (offline) when asked for its process level (2, real time, while it
    // plays before the export), and sends a chosen program with the file's first events, at frame 0, rather
    // than before the render.
    bool exportLike = false;
    // An export as a DAW runs it: events and blocks on an audio thread of its own, the process level always
    // answered 0 ("not supported"): nothing tells the plug-in that it exports.
    bool daw = false;
    // An export's pace, in seconds of audio per second of the clock: each block waits until the clock reaches
    // its place at that pace (0: as fast as the blocks are rendered).
    double exportPace = 0.0;
    // Seconds of silent blocks processed at the pace of the clock with the transport stopped before an export
    // starts, as a host plays in real time while it stands; the export follows at once, without pre-roll.
    double realTimeBefore = 0.0;
};

/// Audio rendered, with the transport stopped, between a program change and the render itself, so that the
/// render starts on the new program settled: an instrument takes the change in its first block, fades out
/// what sounds (Velto's fade lasts 1/16 s) and reprograms itself, with room to spare.
inline constexpr double kProgramChangeSeconds = 0.25;

struct RenderedAudio
{
    int64_t frames = 0;
    std::vector<float> interleaved; // stereo: left, right, left, right, ...
};

/// Renders midi through plugin (freshly loaded, not yet opened); false with a reason on failure. [control]
bool render(LoadedPlugin& plugin, HostContext& context, const MidiFile& midi, const RenderSettings& settings,
            RenderedAudio& out, std::string& error);

} // namespace velto::host
