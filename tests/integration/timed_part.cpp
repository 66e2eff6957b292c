/*
 * Builds test parts as MIDI messages at times in seconds, turns a part into a one-track MIDI file,
 * and plays it through a private copy of a built module with velto-host's renderer. The result is
 * the stereo audio plus the program name the instance reports afterwards. The onset helpers scan
 * that audio against a -80 dBFS floor. soundAfter accepts a sound only after a 44-sample run of
 * silence, and lastSoundAfter chains it forward through a span to find the last such onset.
 */
#include "integration/timed_part.h"

#include "host/midi_bytes.h"
#include "integration/private_module.h"
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velto::test
{
namespace
{

// A tick of a twentieth of a millisecond at 120 BPM: the times land within a few samples of where they are.
constexpr uint16_t kTicksPerQuarter = 9600;
// At 120 BPM a quarter lasts half a second, so a second holds twice the ticks of a quarter: 19200,
// and 0.5 s lands on tick 9600.
constexpr double kTicksPerSecond = 2.0 * kTicksPerQuarter;
constexpr float kSilence = 1e-4f; // -80 dBFS
constexpr long kFrame = 44;       // the engine's frame

bool sounds(const factory::Stereo& audio, std::size_t i)
{
    return std::fabs(audio.left[i]) > kSilence || std::fabs(audio.right[i]) > kSilence;
}

} // namespace

TimedPart bankAndProgram(double at, int msb, int lsb, int program, int channel)
{
    // Controller 0 carries the bank MSB and controller 32 the LSB, both stamped with the program
    // change's time; midiOf's stable sort keeps them in this order.
    const auto status = static_cast<uint8_t>(0xB0 | channel);
    return {{at, {status, 0, static_cast<uint8_t>(msb)}},
            {at, {status, 32, static_cast<uint8_t>(lsb)}},
            {at, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}}};
}

TimedPart keysHeld(double at, double held, std::initializer_list<int> keys, int channel)
{
    TimedPart part;
    for (int key : keys)
        part.push_back({at, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), 100}});
    // Every note-on comes before any note-off, and the offs go out with velocity 0.
    for (int key : keys)
        part.push_back({at + held, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}});
    return part;
}

TimedMessage pedalAt(double at, bool down, int channel)
{
    // Controller 64 is the sustain pedal, sent as 127 for down and 0 for up.
    return {at, {static_cast<uint8_t>(0xB0 | channel), 64, static_cast<uint8_t>(down ? 127 : 0)}};
}

TimedPart operator+(TimedPart a, const TimedPart& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

host::MidiFile midiOf(TimedPart part)
{
    // A stable sort keeps messages that share a time in the part's order, so bank select still
    // precedes its program change.
    std::stable_sort(part.begin(), part.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    Bytes track;
    uint32_t now = 0;
    for (const TimedMessage& m : part)
    {
        // Times round to the nearest tick, e.g. 1.25 s × 19200 = tick 24000; sorted times never
        // round backwards, so tick - now does not wrap.
        const auto tick = static_cast<uint32_t>(std::lround(m.seconds * kTicksPerSecond));
        track = concat({track, vlq(tick - now), m.bytes});
        now = tick;
    }
    // The track is closed with its end-of-track event before the file is wrapped around it.
    const Bytes bytes = midiFile(0, kTicksPerQuarter, {concat({track, endOfTrack()})});
    host::MidiFile midi;
    std::string error;
    // A parse failure is only recorded as a test failure; the MidiFile is returned either way.
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

PlayedPart playPart(const TimedPart& part, const host::RenderSettings& settings)
{
    return playPart(part, settings, velto::build::kPluginModule);
}

PlayedPart playPart(const TimedPart& part, const host::RenderSettings& settings,
                    const std::string& builtModule)
{
    const PrivateModule module(builtModule);
    host::HostContext context;
    // An export-like render does not let the context drive the plug-in's timer; any other render
    // does.
    context.setDrivesTimer(!settings.exportLike);
    std::string error;
    auto plugin = host::LoadedPlugin::load(module.path(), context, error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin)
        return {};
    host::RenderedAudio audio;
    EXPECT_TRUE(host::render(*plugin, context, midiOf(part), settings, audio, error)) << error;
    char name[256] = {};
    // The name is read after rendering, so it reflects any program change the part made.
    plugin->dispatch(vst2::effGetProgramName, 0, 0, name);
    plugin->close();
    return {factory::Stereo::fromInterleaved(audio.interleaved, settings.sampleRate), name};
}

namespace
{

/// soundAfter from the sample start on.
long soundFrom(const factory::Stereo& audio, std::size_t start)
{
    long quiet = 0;
    // Scanning starts up to one frame before start, so quiet samples just ahead of start count
    // toward the silent run. E.g. with start 100 the scan begins at 56, and if samples 56 to 99
    // are quiet, a sound at 100 is returned. Sounds found before start only reset the count.
    for (std::size_t i = start - std::min<std::size_t>(start, kFrame); i < audio.left.size(); ++i)
    {
        if (!sounds(audio, i))
            ++quiet;
        else if (quiet >= kFrame && i >= start)
            return static_cast<long>(i);
        else
            quiet = 0;
    }
    // -1 when no sound follows a full frame of silence.
    return -1;
}

} // namespace

long soundAfter(const factory::Stereo& audio, double from)
{
    return soundFrom(audio, audio.at(from));
}

long lastSoundAfter(const factory::Stereo& audio, double from, double until)
{
    long found = -1;
    // Each search resumes one sample after the last onset; that onset's own sound then lies inside
    // the scan, so a later onset needs a fresh silent frame. The loop ends at the first onset past
    // until's sample, or when none is found.
    for (long onset = soundAfter(audio, from); onset >= 0 && onset <= static_cast<long>(audio.at(until));
         onset = soundFrom(audio, static_cast<std::size_t>(onset) + 1))
        found = onset;
    return found;
}

long firstAbove(const factory::Stereo& audio, double from, float level)
{
    // Unlike soundAfter, no preceding silence is required here.
    for (std::size_t i = audio.at(from); i < audio.left.size(); ++i)
        if (std::fabs(audio.left[i]) > level || std::fabs(audio.right[i]) > level)
            return static_cast<long>(i);
    return -1;
}

long lastSound(const factory::Stereo& audio)
{
    // Walks back from the end, so the first sounding sample met is the last one.
    for (std::size_t i = audio.left.size(); i > 0; --i)
        if (sounds(audio, i - 1))
            return static_cast<long>(i - 1);
    return -1;
}

} // namespace velto::test
