// A held note through a sample-rate detour: the host sets another rate, plays on a while and sets the first
// rate again, bare or each time inside a suspend and resume. The note plays on after the return at its level,
// with no click: no sample at the return exceeds what the same note gives without the detour, whatever the
// detour's rate: one the engine cannot run (none, 1 Hz, 100 Hz, 1 kHz) or an ordinary one.
#include "plugin/velto.h"

#include "modules/oscillator.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;
using test::renderOutput;

constexpr int32_t kBlock = 512;
constexpr float kRate = 44100.0f;
constexpr int kKey = 57;
constexpr double kNoteOn = 0.3, kDetourFrom = 0.5, kDetourTo = 0.6, kEnd = 2.0; // seconds
constexpr double kSettle = 0.1; // seconds after the return before the level is measured
constexpr double kOneDecibel = 1.1220184543019633;

struct Detour
{
    const char* name;
    float rate;
    bool suspends; // a suspend before each rate change and a resume after it
};

constexpr Detour kDetours[] = {
    {"to 0 Hz", 0.0f, false},       {"to 1 Hz", 1.0f, false},           {"to 100 Hz", 100.0f, false},
    {"to 1 kHz", 1000.0f, false},   {"suspended, to 0 Hz", 0.0f, true}, {"to 8 kHz", 8000.0f, false},
    {"to 96 kHz", 96000.0f, false},
};

void setRate(CVelto& plugin, float rate, bool suspends)
{
    if (suspends)
        dispatch(plugin, vst2::effMainsChanged, 0, 0);
    dispatch(plugin, vst2::effSetSampleRate, 0, 0, nullptr, rate);
    if (suspends)
        dispatch(plugin, vst2::effMainsChanged, 0, 1);
}

struct HeldNote
{
    std::vector<float> out;
    std::size_t on = 0, back = 0; // the first samples after the note-on and after the return
};

/// Classic Saw Lead (bank 6:1, program 0) picked and loaded, key 57 struck at kNoteOn and held; with a
/// detour, the rate changes to it at kDetourFrom and back at kDetourTo. The drift and start phases begin from
/// the same state in every render.
HeldNote heldNote(const Detour* detour)
{
    COscillateur::resetSharedRandom();
    PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
    auto plugin = rig.make();
    setRate(*plugin, kRate, false);
    dispatch(*plugin, vst2::effSetBlockSize, 0, kBlock);
    dispatch(*plugin, vst2::effMainsChanged, 0, 1);
    test::sendMidi(*plugin, {{0xB0, 0, 6}, {0xB0, 32, 1}, {0xC0, 0, 0}});
    test::settleProgramChange(*plugin);

    HeldNote note;
    const auto playTo = [&](double seconds)
    {
        const auto n =
            static_cast<int32_t>(seconds * kRate) / kBlock * kBlock - static_cast<int32_t>(note.out.size());
        const std::vector<float> part = renderOutput(*plugin, n, kBlock);
        note.out.insert(note.out.end(), part.begin(), part.end());
    };
    playTo(kNoteOn);
    note.on = note.out.size();
    test::playNote(*plugin, kKey, 100);
    playTo(kDetourFrom);
    if (detour != nullptr)
        setRate(*plugin, detour->rate, detour->suspends);
    playTo(kDetourTo);
    if (detour != nullptr)
        setRate(*plugin, kRate, detour->suspends);
    note.back = note.out.size();
    playTo(kEnd);
    return note;
}

double peakFrom(const std::vector<float>& x, std::size_t from)
{
    double peak = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    return peak;
}

TEST(RateChange, AHeldNotePlaysOnAfterARateDetourWithoutASpike)
{
    const HeldNote plain = heldNote(nullptr);
    const auto settled = static_cast<std::size_t>(kSettle * kRate);
    const double plainPeak = peakFrom(plain.out, plain.on);
    const double plainRms = test::rmsFrom(plain.out, plain.back + settled);
    ASSERT_GT(plainRms, 0.05) << "the note sounds without a detour";
    for (const Detour& d : kDetours)
    {
        SCOPED_TRACE(velto::test::rowTrace(kDetours, d));
        const HeldNote note = heldNote(&d);
        ASSERT_TRUE(test::allFinite(note.out));
        // A click of the return would come at once; later the note's own peaks move with where the detour
        // left its oscillators' phases against each other.
        const std::vector<float> atReturn(
            note.out.begin(), note.out.begin() + static_cast<std::ptrdiff_t>(note.back + settled));
        EXPECT_LE(peakFrom(atReturn, note.back), plainPeak * 1.05)
            << "no sample at the return exceeds the note without the detour (" << plainPeak << ")";
        EXPECT_LE(peakFrom(note.out, note.back), plainPeak * kOneDecibel)
            << "nor any later by more than a decibel";
        EXPECT_NEAR(20.0 * std::log10(test::rmsFrom(note.out, note.back + settled) / plainRms), 0.0, 1.0)
            << "the note plays on at its level";
    }
}

} // namespace
} // namespace velto
