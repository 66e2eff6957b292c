// The first note after a program is loaded sounds as a later identical note does: as loud from its attack on,
// in tune through its first 100 ms, and no later to start. A program reaches the built plug-in the three ways
// a host loads one: as the program a fresh instance starts with, by bank select and program change (through
// velto-host's render, which plays the change into a quarter second of audio before the notes: the plug-in
// takes it, fades out and reprograms itself there), and as a saved state handed back before playing.
#include "factory-bank/factory_check.h"
#include "factory-bank/factory_phrases.h"
#include "factory-bank/program_measures.h"
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "integration/private_module.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

// Where the plug-in plays at speed, at both rates; a sanitizer tree plays the first.
#ifdef VELTO_FACTORY_SOUND_CHECK
constexpr std::array<int32_t, 2> kRates = {44100, 48000};
#else
constexpr std::array<int32_t, 1> kRates = {44100};
#endif
constexpr uint8_t kKey = 60;
constexpr double kNoteBeats = 0.5; // each note is held for a quarter second
constexpr double kLaterBeat = 3.0; // the same note again, 1.5 s after the first
// A program whose notes differ with where a free-running motion stands is played this many later notes, each
// struck this many beats and a share of the motion's turn after the last, so that together they meet every
// point of one turn.
constexpr int kSpreadNotes = 24;
constexpr double kSpreadStep = 0.75;
constexpr double kAttackSeconds[] = {0.02, 0.05}; // the level of a note's attack, over these
constexpr double kPitchSeconds = 0.1;             // the pitch of its start
constexpr double kStepSeconds = 0.02;             // ... and in steps of this, after the first
constexpr int kSteps = 4;
constexpr double kLevelToleranceDb = 1.0;
constexpr double kPitchToleranceCents = 2.0;
constexpr double kStepToleranceCents = 5.0;
// A note starts where its level first passes this share of its peak over its first 50 ms.
constexpr double kOnsetShare = 0.001;
// In a fresh instance and from a restored state the first note starts on the first sample an engine frame
// renders; a later note waits for the next frame and sub-block to start, never less.
constexpr int kOnsetToleranceSamples = 2;
// The depth of the chorus sweep: a program with a chorus is also played with the sweep held still, so that
// where it stands when a note starts plays no part.
constexpr int32_t kParamChorusAmount = 90;
constexpr int32_t kParamArpeggiatorOn = 167;
constexpr int kEngineFrame = 44; // samples the engine renders at a time

enum class Load
{
    Fresh,    // the program a fresh instance plays (only the factory Init)
    Picked,   // bank select and program change
    Restored, // a saved state handed to a fresh instance
};

const char* nameOf(Load load)
{
    switch (load)
    {
    case Load::Fresh:
        return "fresh instance";
    case Load::Picked:
        return "program change";
    case Load::Restored:
        return "state restored";
    }
    return "";
}

std::string bundleFactory()
{
    return std::filesystem::path(velto::build::kPluginModule).parent_path().string() + "/Factory/";
}

/// The mid signal's partial nearest to the key's pitch over [from, from + seconds): the strongest of a
/// Hann-windowed spectrum within a semitone of it, in cent steps refined by a parabola through the log
/// magnitudes.
double pitchNearKey(const factory::Stereo& audio, double from, double seconds)
{
    const std::vector<float> x = audio.mid(from, from + seconds);
    const double keyHz = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    const auto magnitude = [&](double cents)
    {
        const double w = 2.0 * std::numbers::pi * keyHz * std::pow(2.0, cents / 1200.0) / audio.rate;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (x.size() - 1));
            re += x[i] * hann * std::cos(w * i);
            im += x[i] * hann * std::sin(w * i);
        }
        return std::log(std::hypot(re, im) + 1e-30);
    };
    double best = -100.0, bestLevel = magnitude(best);
    for (double c = -99.0; c <= 100.0; c += 1.0)
    {
        const double level = magnitude(c);
        if (level > bestLevel)
        {
            best = c;
            bestLevel = level;
        }
    }
    const double l = magnitude(best - 1.0), r = magnitude(best + 1.0);
    const double offset = 0.5 * (l - r) / (l - 2.0 * bestLevel + r);
    return keyHz * std::pow(2.0, (best + offset) / 1200.0);
}

/// What is measured of one note starting at `at` seconds.
struct NoteFigures
{
    std::array<double, std::size(kAttackSeconds)> levelDb{};
    double hz = 0.0;                     // over its first kPitchSeconds
    std::array<double, kSteps> stepHz{}; // over the kStepSeconds windows after the first
    long onset = 0;                      // samples from its start
};

/// The figures of the note starting at `at` seconds; levels and pitches are taken from where it starts to
/// sound, so that the frame it happens to start in plays no part.
NoteFigures measure(const factory::Stereo& s, double at)
{
    NoteFigures f;
    const std::vector<float> x = s.mid(at, at + 0.05);
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    f.onset = static_cast<long>(
        std::find_if(x.begin(), x.end(), [&](float v) { return std::fabs(v) > kOnsetShare * peak; }) -
        x.begin());
    const double from = at + static_cast<double>(f.onset) / s.rate;
    for (std::size_t k = 0; k < f.levelDb.size(); ++k)
        f.levelDb[k] = factory::rmsDb(s, from, from + kAttackSeconds[k]);
    f.hz = pitchNearKey(s, from, kPitchSeconds);
    for (int k = 0; k < kSteps; ++k)
        f.stepHz[static_cast<std::size_t>(k)] = pitchNearKey(s, from + (k + 1) * kStepSeconds, kStepSeconds);
    return f;
}

double centsBetween(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

/// The state an instance of the module at path saves once it has picked program, its chorus sweep held still
/// when asked; empty with a reason on failure.
std::vector<uint8_t> savedState(const std::string& path, const factory::FactoryProgram& program, int32_t rate,
                                bool chorusHeld, std::string& error)
{
    host::RenderSettings pick;
    pick.sampleRate = rate;
    pick.tempo = factory::kTempo;
    pick.tailSeconds = 0.0;
    pick.program = program.program;
    pick.bankMsb = program.msb;
    pick.bankLsb = program.lsb;
    host::HostContext context;
    auto source = host::LoadedPlugin::load(path, context, error);
    if (!source)
        return {};
    host::RenderedAudio ignored;
    if (!host::render(*source, context, factory::midiOf({}), pick, ignored, error))
        return {};
    if (chorusHeld)
        source->descriptor()->setParameter(source->descriptor(), kParamChorusAmount, 0.0f);
    void* data = nullptr;
    const intptr_t size = source->dispatch(vst2::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> state(bytes, bytes + size);
    source->close();
    return state;
}

/// Plays notes through a fresh instance of the module at path, from the saved state when one is given, after
/// setting the parameters given (index, value) before its first block.
factory::Stereo playNotes(const std::string& path, const std::vector<uint8_t>& state,
                          const std::vector<std::pair<int32_t, float>>& parameters,
                          const std::vector<factory::Note>& notes, int32_t rate, std::string& error)
{
    host::RenderSettings settings;
    settings.sampleRate = rate;
    settings.tempo = factory::kTempo;
    settings.tailSeconds = 0.0;
    settings.useChunk = !state.empty();
    settings.chunk = state;
    host::HostContext context;
    auto plugin = host::LoadedPlugin::load(path, context, error);
    if (!plugin)
        return {};
    for (const auto& [index, value] : parameters)
        plugin->descriptor()->setParameter(plugin->descriptor(), index, value);
    host::RenderedAudio audio;
    if (!host::render(*plugin, context, factory::midiOf(notes), settings, audio, error))
        return {};
    plugin->close();
    return factory::Stereo::fromInterleaved(audio.interleaved, rate);
}

/// Where the later notes start, in beats: one at kLaterBeat for a program whose notes repeat alike, else
/// kSpreadNotes from there over a turn of turnSeconds.
std::vector<double> laterBeats(double turnSeconds)
{
    if (turnSeconds <= 0.0)
        return {kLaterBeat};
    std::vector<double> beats;
    for (int i = 0; i < kSpreadNotes; ++i)
        beats.push_back(kLaterBeat +
                        i * (kSpreadStep + turnSeconds / kSpreadNotes / factory::kSecondsPerBeat));
    return beats;
}

/// The key at beat 0 and again at each of later, each held for kNoteBeats, through a fresh instance of the
/// module at path that loads program the given way (from a state saved with its chorus sweep held still, when
/// asked).
factory::Stereo play(const std::string& path, const factory::FactoryProgram& program, Load load, int32_t rate,
                     bool chorusHeld, const std::vector<double>& later, std::string& error)
{
    host::RenderSettings settings;
    settings.sampleRate = rate;
    settings.tempo = factory::kTempo;
    settings.tailSeconds = 0.0;
    if (load == Load::Restored)
    {
        settings.useChunk = true;
        settings.chunk = savedState(path, program, rate, chorusHeld, error);
        if (!error.empty())
            return {};
    }
    else if (load == Load::Picked)
    {
        settings.program = program.program;
        settings.bankMsb = program.msb;
        settings.bankLsb = program.lsb;
    }
    host::HostContext context;
    auto plugin = host::LoadedPlugin::load(path, context, error);
    if (!plugin)
        return {};
    std::vector<factory::Note> notes = {{0.0, kNoteBeats, kKey}};
    for (double beat : later)
        notes.push_back({beat, kNoteBeats, kKey});
    host::RenderedAudio audio;
    if (!host::render(*plugin, context, factory::midiOf(notes), settings, audio, error))
        return {};
    char name[256] = {};
    plugin->dispatch(vst2::effGetProgramName, 0, 0, name);
    plugin->close();
    if (program.name.compare(0, std::string(name).size(), name) != 0)
        error = "the instance plays \"" + std::string(name) + "\"";
    return factory::Stereo::fromInterleaved(audio.interleaved, rate);
}

/// The first note against later ones: a level within theirs (within the tolerance of the one later note of a
/// program whose notes repeat alike), and the pitch and start of the first of them.
void expectAlike(const NoteFigures& first, const std::vector<NoteFigures>& laterNotes, Load load)
{
    for (std::size_t k = 0; k < first.levelDb.size(); ++k)
    {
        const auto [quietest, loudest] = std::minmax_element(laterNotes.begin(), laterNotes.end(),
                                                             [k](const NoteFigures& a, const NoteFigures& b)
                                                             { return a.levelDb[k] < b.levelDb[k]; });
        EXPECT_GE(first.levelDb[k], quietest->levelDb[k] - kLevelToleranceDb)
            << "the level of the first " << kAttackSeconds[k] * 1000.0
            << " ms, dBFS, against the quietest later";
        EXPECT_LE(first.levelDb[k], loudest->levelDb[k] + kLevelToleranceDb)
            << "the level of the first " << kAttackSeconds[k] * 1000.0
            << " ms, dBFS, against the loudest later";
    }
    const NoteFigures& later = laterNotes.front();
    EXPECT_NEAR(centsBetween(first.hz, later.hz), 0.0, kPitchToleranceCents)
        << "the first note's start from the later one's";
    for (std::size_t k = 0; k < first.stepHz.size(); ++k)
        EXPECT_NEAR(centsBetween(first.stepHz[k], later.stepHz[k]), 0.0, kStepToleranceCents)
            << "cents in the 20 ms from " << (k + 1) * 20 << " ms";
    if (load != Load::Picked)
    {
        EXPECT_LE(first.onset, later.onset + kOnsetToleranceSamples) << "samples to the start of the note";
    }
}

// Polyphonic programs, then programs in a mono play mode, whose notes repeat alike (no free-running detune
// or modulation that makes each note differ from the last), and one whose notes differ with where its LFO
// stands. A state restored right before the first note is the hardest case: whatever the load sets and glides
// is heard under that note.
TEST(FirstNote, SoundsAsALaterIdenticalNote)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::vector<factory::FactoryProgram> programs = factory::factoryPrograms(bundleFactory());
    struct Row
    {
        int number;
        const char* name;
        bool picked;
        bool restored;
        bool chorusHeld;    // from a state saved with its chorus sweep held still
        double turnSeconds; // of the free-running motion its notes differ with; 0 when they repeat alike
    };
    const Row rows[] = {
        {0, "Init", true, true, false, 0.0},
        {26, "Bright Poly Keys", true, true, false, 0.0},
        {34, "Stab Brass", true, true, false, 0.0},
        {41, "Pizzicato Pluck", true, true, false, 0.0},
        {42, "Marimba Pluck", true, true, false, 0.0},  // its delay is switched on by the load
        {28, "Clav Funk Keys", true, true, false, 0.0}, // and its phaser
        {55, "Acid Line Arp", true, true, false, 0.0},  // a driven filter and an arpeggiator
        {1, "Round Sub Bass", true, true, false, 0.0},
        {7, "Rubber Mono Bass", true, true, false, 0.0},
        {2, "Acid Squelch Bass", true, true, false, 0.0}, // a driven filter in a voice kept active
        // Its vowel follows a 1 Hz LFO and the formants glide after it, so each note meets them elsewhere on
        // their way; a load must not leave them standing still on the vowel that the LFO gives.
        {8, "Formant Talk Bass", true, true, false, 1.0},
        // Its chorus sweeps: two notes are alike only where the sweep stands alike.
        {52, "Up Down Pluck Arp", false, true, true, 0.0},
    };
    for (const Row& row : rows)
    {
        ASSERT_LT(static_cast<std::size_t>(row.number), programs.size());
        const factory::FactoryProgram& program = programs[static_cast<std::size_t>(row.number)];
        ASSERT_EQ(program.name, row.name);
        for (Load load : {Load::Fresh, Load::Picked, Load::Restored})
        {
            if ((load == Load::Fresh && row.number != 0) || (load == Load::Picked && !row.picked) ||
                (load == Load::Restored && !row.restored))
                continue;
            for (int32_t rate : kRates)
            {
                SCOPED_TRACE(std::string(row.name) + ", " + nameOf(load) + ", " + std::to_string(rate) +
                             " Hz");
                // A module of its own: the shared random generators start alike for every case.
                const test::PrivateModule module(velto::build::kPluginModule);
                std::string error;
                const std::vector<double> later = laterBeats(row.turnSeconds);
                const factory::Stereo s =
                    play(module.path(), program, load, rate, row.chorusHeld, later, error);
                ASSERT_TRUE(error.empty()) << error;
                std::vector<NoteFigures> laterNotes;
                for (double beat : later)
                    laterNotes.push_back(measure(s, beat * factory::kSecondsPerBeat));
                expectAlike(measure(s, 0.0), laterNotes, load);
            }
        }
    }
}

/// Seconds from `from` to where the sound first passes kOnsetShare of its peak over [from, to); `to` - `from`
/// when it stays silent.
double onsetSeconds(const factory::Stereo& s, double from, double to)
{
    const std::vector<float> x = s.mid(from, to);
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    const auto onset = std::find_if(
        x.begin(), x.end(), [&](float v) { return peak > 0.0f && std::fabs(v) > kOnsetShare * peak; });
    return static_cast<double>(onset - x.begin()) / s.rate;
}

// A gated sequence restored from a saved state with its chord on the very first frame (a host that restores a
// session and plays from its start) is gated as the same chord struck later: its notes start the mask
// sequencer, which the load had just stopped.
TEST(FirstNote, RestoredSequenceGatesAChordOnTheFirstFrameAsALaterOne)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::vector<factory::FactoryProgram> programs = factory::factoryPrograms(bundleFactory());
    constexpr double kChordBeats = 4.0;
    constexpr double kLaterChordBeat = 1.0;
    constexpr double kSettleSeconds = 0.1; // the windows start after the chord's attack
    constexpr double kGateDb = 24.0;       // a gate dips this deep at least; a deeper dip counts as this
    constexpr double kDipToleranceDb = 3.0;
    const std::pair<int, const char*> rows[] = {
        {43, "Gated Saw Sequence"},     {44, "Offbeat Chord Sequence"}, {45, "Trance Gate Sequence"},
        {46, "Stutter Pulse Sequence"}, {47, "Dotted Echo Sequence"},   {48, "Triplet Roll Sequence"},
    };
    const int32_t rate = kRates.front();
    for (const auto& [number, name] : rows)
    {
        SCOPED_TRACE(name);
        ASSERT_LT(static_cast<std::size_t>(number), programs.size());
        const factory::FactoryProgram& program = programs[static_cast<std::size_t>(number)];
        ASSERT_EQ(program.name, name);
        std::string error;
        const std::vector<uint8_t> state =
            savedState(test::PrivateModule(velto::build::kPluginModule).path(), program, rate, false, error);
        ASSERT_TRUE(error.empty()) << error;
        // Each chord in a module of its own, so that the shared random generators start alike.
        const auto chordAt = [&](double beat)
        {
            std::vector<factory::Note> chord;
            for (uint8_t key : {48, 55, 60, 64})
                chord.push_back({beat, kChordBeats, key, 100});
            const test::PrivateModule module(velto::build::kPluginModule);
            return playNotes(module.path(), state, {}, chord, rate, error);
        };
        const factory::Stereo first = chordAt(0.0);
        ASSERT_TRUE(error.empty()) << error;
        const factory::Stereo later = chordAt(kLaterChordBeat);
        ASSERT_TRUE(error.empty()) << error;
        const double held = kChordBeats * factory::kSecondsPerBeat;
        const double at = kLaterChordBeat * factory::kSecondsPerBeat;
        EXPECT_NEAR(factory::rmsDb(first, kSettleSeconds, held),
                    factory::rmsDb(later, at + kSettleSeconds, at + held), kLevelToleranceDb)
            << "the level of the held chord, dBFS";
        EXPECT_NEAR(std::min(factory::dipDb(first, kSettleSeconds, held), kGateDb),
                    std::min(factory::dipDb(later, at + kSettleSeconds, at + held), kGateDb), kDipToleranceDb)
            << "the depth of its gate, dB";
    }
}

// An arpeggiator that runs from an instance's first block steps at a key struck a few milliseconds in, as it
// does at a key struck a second later: from a restored state, and with its switch set before the first block.
TEST(FirstNote, ArpeggiatorOnFromTheFirstBlockStepsAtAKeyStruckMomentsIn)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::vector<factory::FactoryProgram> programs = factory::factoryPrograms(bundleFactory());
    constexpr double kEarlyBeat = 0.04; // 20 ms
    constexpr double kLateBeat = 2.0;   // 1 s
    constexpr double kSearchSeconds = 0.5;
    constexpr double kOnsetFrames = 4.0; // from a key to its sound
    struct Row
    {
        int number;
        const char* name;
        bool restored; // else the program a fresh instance plays, with the arpeggiator switched on
    };
    const Row rows[] = {
        {55, "Acid Line Arp", true},
        {49, "Up Eighths Arp", true},
        {0, "Init", false},
    };
    for (const Row& row : rows)
    {
        ASSERT_LT(static_cast<std::size_t>(row.number), programs.size());
        const factory::FactoryProgram& program = programs[static_cast<std::size_t>(row.number)];
        ASSERT_EQ(program.name, row.name);
        for (int32_t rate : kRates)
        {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(rate) + " Hz");
            const test::PrivateModule module(velto::build::kPluginModule);
            std::string error;
            const std::vector<uint8_t> state = row.restored
                                                   ? savedState(module.path(), program, rate, false, error)
                                                   : std::vector<uint8_t>{};
            ASSERT_TRUE(error.empty()) << error;
            std::vector<std::pair<int32_t, float>> parameters;
            if (!row.restored)
                parameters.emplace_back(kParamArpeggiatorOn, 1.0f);
            const std::vector<factory::Note> keys = {{kEarlyBeat, kNoteBeats, kKey},
                                                     {kLateBeat, kNoteBeats, kKey}};
            const factory::Stereo s = playNotes(module.path(), state, parameters, keys, rate, error);
            ASSERT_TRUE(error.empty()) << error;
            const double early = kEarlyBeat * factory::kSecondsPerBeat;
            const double late = kLateBeat * factory::kSecondsPerBeat;
            // A key waits for the next engine frame, and the engine's output runs a frame or two behind.
            const double frame = static_cast<double>(kEngineFrame) / rate;
            const double lateOnset = onsetSeconds(s, late, late + kSearchSeconds);
            EXPECT_LE(lateOnset, kOnsetFrames * frame) << "the key struck a second in";
            EXPECT_LE(onsetSeconds(s, early, early + kSearchSeconds), lateOnset + frame)
                << "the key struck 20 ms in";
        }
    }
}

} // namespace
} // namespace velto
