// The engine programming through CVelto's public surface: what a parameter change (setParameter, as the
// store and every caller reach it) does to the engine, read back from the engine's state or heard in its
// output, group by group; the edit layers; the full reprogramming; and stored values a damaged state can
// hold.
#include "plugin/velto.h"

#include "engine/voice.h"
#include "plugin/engine_probe.h"
#include "controls/parameter_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "plugin/state_chunk.h"
#include "presets/preset_manager.h"
#include "support/allocation_counter.h"
#include "support/case_names.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::playNote;
using test::PluginRig;
using test::renderOutput;
using test::rmsFrom;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kFadeSamples = 3000; // longer than the fade-in after a reprogramming

// Menu entries.
constexpr float kPanDestination = 36;   // the voice's place in the stereo field, full scale 1
constexpr int32_t kSlotCode = 7000;     // connection code of matrix slot 1 (slot s adds 1000 s)
constexpr int32_t kFirstEnvelope = 61;  // source of source-menu entry 1
constexpr int32_t kSecondEnvelope = 65; // source of entry 2

// Layer fields.
constexpr int32_t kCoarseField = 1;
constexpr int32_t kMatrixAmountField = 168;

class Programming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = rig.make();
        ASSERT_TRUE(plugin->isReady());
    }

    /// The engine once the calls queued while processing runs have reached it: any hold applies them.
    CAlgoVarn& engine()
    {
        plugin->engine().withVoice(0, [](CSem&) {});
        return plugin->engine();
    }
    ParamProgramme_2_0& program() { return currentProgram(plugin->zone()); }

    float oscillatorHz(int32_t voice, int32_t osc)
    {
        float hz = 0.0f;
        engine().withVoice(voice, [&](CSem& v) { hz = v.oscillateur(osc).GetFrequence(); });
        return hz;
    }
    std::vector<float> oscillatorHz(int32_t osc)
    {
        std::vector<float> hz;
        for (int32_t v = 0; v < 16; ++v)
            hz.push_back(oscillatorHz(v, osc));
        return hz;
    }

    /// Only the listed layers take per-layer changes.
    void editOnly(std::initializer_list<int32_t> layers)
    {
        for (int32_t l = 0; l < kLayerCount; ++l)
            plugin->setEditionLayer(l, 0);
        for (int32_t l : layers)
            plugin->setEditionLayer(l, 1);
    }

    /// A note held long enough to be past the fade and the attack, then the output level.
    double noteLevel(int key = 45)
    {
        renderOutput(*plugin, kFadeSamples);
        playNote(*plugin, key, 100);
        const std::vector<float> out = renderOutput(*plugin, 8820);
        playNote(*plugin, key, 0);
        renderOutput(*plugin, 22050);
        return rmsFrom(out, 4410);
    }

    PluginRig rig;
    std::unique_ptr<CVelto> plugin;
};

// ---------------------------------------------------------------------------------------------------------
// Oscillators

TEST_F(Programming, TuningAndRangeSetTheOscillatorFrequencies)
{
    struct Case
    {
        int32_t index;
        float value;
        int32_t osc;
        double ratio; // to the frequency at the init value 0.5
    };
    const Case cases[] = {
        {kParamVco1CoarseTune, 0.75f, 0, std::pow(2.0, 0.5)},
        {kParamVco1CoarseTune, 0.25f, 0, std::pow(2.0, -0.5)},
        {kParamVco2CoarseTune, 1.0f, 1, 2.0},
        {kParamVco1Range, 0.1f, 0, 4.0}, // range codes 10 ... 6
        {kParamVco1Range, 0.3f, 0, 2.0},
        {kParamVco1Range, 0.7f, 0, 0.5},
        {kParamVco2Range, 0.9f, 1, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(testing::Message() << "index " << c.index << " = " << c.value);
        plugin->setParameter(c.index, 0.5f);
        const std::vector<float> before = oscillatorHz(c.osc);
        const std::vector<float> other = oscillatorHz(1 - c.osc);
        plugin->setParameter(c.index, c.value);
        for (int32_t v = 0; v < 16; ++v)
        {
            EXPECT_NEAR(oscillatorHz(v, c.osc) / before[static_cast<std::size_t>(v)], c.ratio, 1e-4)
                << "voice " << v;
            EXPECT_EQ(oscillatorHz(v, 1 - c.osc), other[static_cast<std::size_t>(v)])
                << "the other oscillator";
        }
        plugin->setParameter(c.index, 0.5f);
    }
}

TEST_F(Programming, OnlyTheEditedLayerRetunesItsTwoVoices)
{
    const std::vector<float> before = oscillatorHz(0);
    editOnly({3});
    plugin->setParameter(kParamVco1CoarseTune, 0.75f);
    for (int32_t v = 0; v < 16; ++v)
    {
        const double ratio = oscillatorHz(v, 0) / before[static_cast<std::size_t>(v)];
        EXPECT_NEAR(ratio, v == 3 || v == 11 ? std::pow(2.0, 0.5) : 1.0, 1e-4) << "voice " << v;
    }
    for (int32_t l = 0; l < kLayerCount; ++l)
        EXPECT_EQ(program().layers[l].Valeurs[kCoarseField], l == 3 ? 0.75f : 0.5f) << "layer " << l;
}

TEST_F(Programming, CrossModulationWithoutAShapePlaysThePulse)
{
    // The init program selects no shape: oscillator 1 is silent until cross modulation picks the pulse.
    EXPECT_LT(noteLevel(), 1e-3);
    plugin->setParameter(kParamVco2ToVco1Pwm, 1.0f);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine().pwmSwitch(v, 0), 1) << "voice " << v;
    EXPECT_GT(noteLevel(), 0.02);
    plugin->setParameter(kParamVco2ToVco1Pwm, 0.0f);
    EXPECT_EQ(engine().pwmSwitch(0, 0), 0);
    EXPECT_LT(noteLevel(), 1e-3);
    plugin->setParameter(kParamVco1Saw, 1.0f);
    EXPECT_EQ(engine().pwmSwitch(8, 0), 0);
    EXPECT_GT(noteLevel(), 0.02);
}

// ---------------------------------------------------------------------------------------------------------
// Filters, mixer and placement

TEST_F(Programming, FilterTypeAndCutoffShapeTheVoice)
{
    plugin->setParameter(kParamVco1Saw, 1.0f);
    plugin->setParameter(kParamFilterFreq, 0.9f); // 5 kHz and more, far above the note's fundamental
    plugin->setParameter(kParamFilterType, 0.1f); // 12 dB low-pass
    const double lowPass = noteLevel(45);
    plugin->setParameter(kParamFilterType, 0.8f); // exactly 0.8: the high-pass
    const double highPass = noteLevel(45);
    EXPECT_GT(lowPass, 0.02);
    EXPECT_LT(highPass, 0.3 * lowPass) << "the high-pass takes the saw's strong low harmonics away";
    plugin->setParameter(kParamFilterType, 0.1f);
    plugin->setParameter(kParamFilterFreq, 0.0f); // 5 Hz
    EXPECT_LT(noteLevel(45), 0.1 * lowPass) << "a low-pass closed far below the note";
}

TEST_F(Programming, PinkNoiseSwitchReprogramsOnlyItsBus)
{
    constexpr int32_t kWhite = 150;
    constexpr int32_t kPink = 149;
    for (int32_t v = 0; v < 16; ++v)
        ASSERT_EQ(engine().noiseSource(v, 1), kWhite);
    plugin->setParameter(kParamPinkNoiseToEq, 1.0f);
    for (int32_t v = 0; v < 16; ++v)
    {
        EXPECT_EQ(engine().noiseSource(v, 1), kPink) << "voice " << v;
        EXPECT_EQ(engine().noiseSource(v, 0), kWhite) << "voice " << v;
    }
}

TEST_F(Programming, StereoSpreadPlacesTheLayersFromLayerZerosAmount)
{
    plugin->setParameter(kParamBalance, 0.3f);
    plugin->setParameter(kParamStereoSpread, 1.0f);
    plugin->setParameter(kParamVoiceCount, 7.0f); // eight voices
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_NEAR(engine().panTarget(v), 0.6f * static_cast<float>(v % 8) / 7.0f, 1e-6) << "voice " << v;

    // Intended: a layer's own spread plays no part.
    editOnly({2});
    plugin->setParameter(kParamStereoSpread, 0.0f);
    EXPECT_NEAR(engine().panTarget(2), 0.6f * 2.0f / 7.0f, 1e-6);

    editOnly({0, 1, 2, 3, 4, 5, 6, 7});
    plugin->setParameter(kParamVoiceCount, 0.0f); // one voice: every layer at its own balance
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_FLOAT_EQ(engine().panTarget(v), 0.3f) << "voice " << v;
}

TEST_F(Programming, TuneSpreadDetunesTheLayersOfOneNote)
{
    const std::vector<float> before = oscillatorHz(0);
    plugin->setParameter(kParamTuneSpread, 1.0f);
    EXPECT_EQ(oscillatorHz(0), before) << "nothing to spread while a note takes one voice";
    plugin->setParameter(kParamVoicesPerNote, 1.0f); // two voices per note, half a semitone each way
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_NEAR(oscillatorHz(v, 0) / before[static_cast<std::size_t>(v)],
                    std::pow(2.0, (v % 2 ? 0.5 : -0.5) / 12), 1e-5)
            << "voice " << v;
}

// ---------------------------------------------------------------------------------------------------------
// Envelopes and LFOs

TEST_F(Programming, AttackTimeShapesTheOnset)
{
    plugin->setParameter(kParamVco1Saw, 1.0f);
    // The level between 100 and 200 ms after the note on.
    const auto early = [&](float attack)
    {
        plugin->setParameter(kParamEnvelope1Attack, attack);
        renderOutput(*plugin, kFadeSamples);
        playNote(*plugin, 45, 100);
        const std::vector<float> out = renderOutput(*plugin, 8820);
        playNote(*plugin, 45, 0);
        renderOutput(*plugin, 22050);
        return rmsFrom(out, 4410);
    };
    const double instant = early(0.0f); // 0.2 ms
    EXPECT_GT(instant, 0.05);
    EXPECT_LT(early(0.7f), 0.3 * instant) << "1 s";
}

TEST_F(Programming, TheLastEditedLayerDecidesTheLfoMono)
{
    const std::pair<float, float> monoEdits[] = {{1.0f, 0.0f}, {0.0f, 1.0f}}; // layer 2's mono, layer 5's
    for (const auto& edit : monoEdits)
    {
        SCOPED_TRACE(velto::test::rowTrace(monoEdits, edit));
        const auto& [first, last] = edit;
        editOnly({2});
        plugin->setParameter(kParamLfo1Mono, first);
        editOnly({5});
        plugin->setParameter(kParamLfo1Mono, last);
        editOnly({2, 5});
        plugin->setParameter(kParamLfo1Sine, 1.0f); // any index of LFO 1 programs every edited layer
        EXPECT_EQ(engine().lfoMonoSwitch(0), last != 0.0f ? 1 : 0);
    }
}

TEST_F(Programming, SynchronisedLfoRateFollowsTheTempoFactor)
{
    // Tremolo from LFO 1's sine at full depth; the rate rows of 0.56 and 0.73 are one and two beats per
    // quarter at the host's 120 BPM.
    plugin->setParameter(kParamVco1Saw, 1.0f);
    plugin->setParameter(kParamLfo1Sine, 1.0f);
    plugin->setParameter(kParamTremoloAmount, 1.0f);
    plugin->setParameter(kParamLfo1Sync, 1.0f);
    const auto modulationHz = [&](float rate)
    {
        plugin->setParameter(kParamLfo1Rate, rate);
        renderOutput(*plugin, kFadeSamples);
        playNote(*plugin, 57, 100);
        const std::vector<float> out = renderOutput(*plugin, 3 * 44100);
        playNote(*plugin, 57, 0);
        renderOutput(*plugin, 22050);
        // The level every 10 ms, then the lag of its first autocorrelation peak.
        std::vector<double> level;
        for (std::size_t i = 22050; i + 441 <= out.size(); i += 441)
            level.push_back(rmsFrom(std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(i),
                                                       out.begin() + static_cast<std::ptrdiff_t>(i + 441)),
                                    0));
        double mean = 0.0;
        for (double x : level)
            mean += x / static_cast<double>(level.size());
        const auto correlation = [&](std::size_t lag)
        {
            double sum = 0.0;
            for (std::size_t i = 0; i + lag < level.size(); ++i)
                sum += (level[i] - mean) * (level[i + lag] - mean);
            return sum;
        };
        for (std::size_t lag = 5; lag < 100; ++lag)
            if (correlation(lag) > 0.0 && correlation(lag) >= correlation(lag - 1) &&
                correlation(lag) >= correlation(lag + 1))
                return 100.0 / static_cast<double>(lag);
        return 0.0;
    };
    EXPECT_NEAR(modulationHz(0.56f), 2.0, 0.1);
    EXPECT_NEAR(modulationHz(0.73f), 4.0, 0.3);
}

// ---------------------------------------------------------------------------------------------------------
// Modulation routing

TEST_F(Programming, MatrixSelectionsFollowTheirRecord)
{
    const int32_t first = kSlotCode + kFirstEnvelope;
    const int32_t second = kSlotCode + kSecondEnvelope;
    plugin->setParameter(kParamModulation1Source, 1.0f);
    plugin->setParameter(kParamModulation1Destination, kPanDestination);
    for (int32_t v = 0; v < 16; ++v)
    {
        ASSERT_EQ(engine().panConnections(v), 1) << "voice " << v;
        EXPECT_EQ(engine().panAmount(v, first), 0.0f) << "an amount of 0.5 is centred";
    }

    // The same source again sends nothing: an amount written behind the programming's back stays unsent.
    for (Layer_1_0& layer : program().layers)
        layer.Valeurs[kMatrixAmountField] = 1.0f;
    plugin->setParameter(kParamModulation1Source, 1.0f);
    EXPECT_EQ(engine().panAmount(0, first), 0.0f);

    // A new source disconnects the route that was made and connects the new one with the stored amount.
    plugin->setParameter(kParamModulation1Source, 2.0f);
    for (int32_t v = 0; v < 16; ++v)
    {
        EXPECT_EQ(engine().panConnections(v), 1) << "voice " << v;
        EXPECT_EQ(engine().panAmount(v, first), 0.0f) << "voice " << v;
        EXPECT_FLOAT_EQ(engine().panAmount(v, second), 1.0f) << "voice " << v;
    }
    plugin->setParameter(kParamModulation1Destination, 0.0f); // no destination
    EXPECT_EQ(engine().panConnections(5), 0);
}

TEST_F(Programming, ModulationSpreadStepsTheAmountsOverAGroupOfVoices)
{
    plugin->setParameter(kParamModulation1Source, 1.0f);
    plugin->setParameter(kParamModulation1Destination, kPanDestination);
    plugin->setParameter(kParamModulation1Level, 1.0f);
    plugin->setParameter(kParamModulationSpread, 1.0f);
    plugin->setParameter(kParamVoiceCount,
                         3.0f); // four voices: amounts 0.5, 0.833, 1.167 and 1.5 (as 2a - 1)
    const float expected[4] = {0.0f, 2.0f / 3.0f, 4.0f / 3.0f, 2.0f};
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_NEAR(engine().panAmount(v, kSlotCode + kFirstEnvelope), expected[v % 4], 1e-5)
            << "voice " << v;

    plugin->setParameter(kParamModulationSpread, 0.0f);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_FLOAT_EQ(engine().panAmount(v, kSlotCode + kFirstEnvelope), 1.0f) << "voice " << v;
}

TEST_F(Programming, ControllerAndLfoRoutesConnectByTheirMenus)
{
    constexpr int32_t kWheelSlot = 6;
    constexpr int32_t kTremoloSlot = 14;
    EXPECT_EQ(engine().matrixConnected(0, kWheelSlot), 0) << "no destination in the init program";
    plugin->setParameter(kParamWheel1Destination, kPanDestination);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine().matrixConnected(v, kWheelSlot), 1) << "voice " << v;
    plugin->setParameter(kParamWheel1Destination, 0.0f);
    EXPECT_EQ(engine().matrixConnected(9, kWheelSlot), 0);

    // The LFO routes are connected from the first reprogramming on, to the LFO their choice names.
    EXPECT_EQ(engine().matrixConnected(0, kTremoloSlot), 1);
    plugin->setParameter(kParamTremoloSource, 0.5f);
    EXPECT_EQ(engine().matrixConnected(15, kTremoloSlot), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard, arpeggiator and mask sequencer

TEST_F(Programming, PlayModeAndVoiceCounts)
{
    struct Case
    {
        int32_t index;
        float value;
        int32_t playType;
        int32_t notesPerKey;
        int32_t polyphony;
    };
    const Case cases[] = {
        {kParamPlayMode, 9.0f, 5, 1, 7}, // monophonic last-but-one priority with legato
        {kParamPlayMode, 5.0f, 4, 1, 7},      {kParamPlayMode, 0.0f, 2, 1, 7},
        {kParamVoicesPerNote, 2.5f, 2, 6, 7}, {kParamVoicesPerNote, 1.0f, 2, 2, 7},
        {kParamVoiceCount, 3.0f, 2, 2, 4},    {kParamVoiceCount, kNaN, 2, 2, 4}, // refused: the count stays
        {kParamVoiceCount, 1e9f, 2, 2, 16},   {kParamVoiceCount, -5.0f, 2, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(testing::Message() << "index " << c.index << " = " << c.value);
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(engine().playType(), c.playType);
        EXPECT_EQ(engine().notesPerKey(), c.notesPerKey);
        EXPECT_EQ(engine().polyphony(), c.polyphony);
    }
}

TEST_F(Programming, ArpeggiatorPlaysItsDirectionOverItsOctaves)
{
    // The notes the held key 60 becomes, in the order the arpeggiator plays them at 4 steps a second.
    const auto played = [&](float up, float down, float octaves)
    {
        plugin->setParameter(kParamArpeggiatorUp, up);
        plugin->setParameter(kParamArpeggiatorDown, down);
        plugin->setParameter(kParamArpeggiatorOctaves, octaves);
        playNote(*plugin, 60, 100);
        std::vector<int32_t> notes;
        for (int step = 0; step < 400 && notes.size() < 7; ++step)
        {
            renderOutput(*plugin, 441);
            for (int32_t v = 0; v < 16; ++v)
                if (engine().IsSEMTrigg(v) != 0)
                {
                    const int32_t note = test::keyboardNote(engine(), v);
                    if (notes.empty() || notes.back() != note)
                        notes.push_back(note);
                }
        }
        playNote(*plugin, 60, 0);
        renderOutput(*plugin, 22050);
        return notes;
    };
    plugin->setParameter(kParamArpeggiatorRate, 6.0f / 13.0f);
    plugin->setParameter(kParamArpeggiatorOctave, 1.0f);
    plugin->setParameter(kParamArpeggiatorOn, 1.0f);
    // The key sounds first; then the arpeggio runs.
    EXPECT_EQ(played(1.0f, 0.0f, 0.0f), (std::vector<int32_t>{60, 72, 60, 72, 60, 72, 60}))
        << "up, two octaves";
    EXPECT_EQ(played(0.0f, 1.0f, 1.0f), (std::vector<int32_t>{60, 84, 72, 60, 84, 72, 60}))
        << "down, three octaves";
    plugin->setParameter(kParamArpeggiatorOctave, 0.0f);
    EXPECT_EQ(played(1.0f, 0.0f, 1.0f), (std::vector<int32_t>{60})) << "one octave without the switch";
}

TEST_F(Programming, TheSyncedArpeggiatorStepsAtTheHostTempoByItsClockRow)
{
    // At the host's 120 BPM a beat lasts 500 ms; the clock row trunc(32 v) of the rate divides or multiplies
    // it. Every step restarts a short percussive saw note of the held key: an onset is a frame of 44 samples
    // that sounds after a silent one.
    struct Case
    {
        float rate;
        double stepMs;
    };
    const Case cases[] = {
        {0.0f, 4000.0},  // row 0, "/8"
        {0.25f, 1500.0}, // row 8, "/3"
        {0.625f, 300.0}, // row 20, "*5/3"
    };
    constexpr int32_t kAmpAttack = 17;
    constexpr int32_t kAmpDecay = 18;
    constexpr int32_t kAmpSustain = 19;
    constexpr int32_t kAmpRelease = 20;
    constexpr int32_t kSwing = 73;
    constexpr int32_t kGateTime = 74;
    constexpr double kFrameMs = 1000.0 * 44.0 / test::kRenderRate;
    plugin->setParameter(kParamVco1Saw, 1.0f);
    plugin->setParameter(kAmpAttack, 0.0f);  // 0.2 ms
    plugin->setParameter(kAmpDecay, 0.2f);   // 5 ms
    plugin->setParameter(kAmpSustain, 0.0f); // silent while the key stays down
    plugin->setParameter(kAmpRelease, 0.0f);
    plugin->setParameter(kSwing, 0.0f);
    plugin->setParameter(kGateTime, 0.5f);
    plugin->setParameter(kParamArpeggiatorSync, 1.0f);
    renderOutput(*plugin, kFadeSamples);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // A frame switched off after the rate is set starts the clock on a step of the new length.
        plugin->setParameter(kParamArpeggiatorRate, c.rate);
        plugin->setParameter(kParamArpeggiatorOn, 0.0f);
        renderOutput(*plugin, 44, 44);
        plugin->setParameter(kParamArpeggiatorOn, 1.0f);
        playNote(*plugin, 60, 100);
        std::vector<int32_t> onsets;
        bool sounding = false;
        const auto frames = static_cast<int32_t>(3.5 * c.stepMs / kFrameMs);
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            const std::vector<float> out = renderOutput(*plugin, 44, 44);
            float peak = 0.0f;
            for (float x : out)
                peak = std::max(peak, std::fabs(x));
            if (!sounding && peak > 0.02f)
                onsets.push_back(frame);
            sounding = sounding ? peak > 1e-4f : peak > 0.02f;
        }
        playNote(*plugin, 60, 0);
        renderOutput(*plugin, 22050);
        ASSERT_GE(onsets.size(), 3u) << "a rate of " << c.rate;
        for (std::size_t i = 1; i < onsets.size(); ++i)
            EXPECT_NEAR((onsets[i] - onsets[i - 1]) * kFrameMs, c.stepMs, 3.0 * kFrameMs) << "step " << i;
    }
}

TEST_F(Programming, StartModeSwitchesWhatStartsTheMask)
{
    struct Case
    {
        float mode;
        int32_t startMode;
        int32_t notesStart;
    };
    const Case cases[] = {{0.5f, 1, 0}, {0.9f, 2, 0}, {0.5f, 1, 0}, {0.1f, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        plugin->setParameter(kParamStartMode, c.mode);
        EXPECT_EQ(plugin->startMode(), c.startMode) << "mode " << c.mode;
        EXPECT_EQ(engine().maskStartNote(), c.notesStart) << "mode " << c.mode;
    }
}

TEST_F(Programming, TextsReachTheEngineBoundedAndTerminated)
{
    char* chord = program().keyboard[0].chordSequence();
    std::memset(chord, '3', kChordSequenceSize); // no terminator in the field
    plugin->setParameter(kParamChordSequence, 0.0f);
    EXPECT_EQ(test::chordSequenceLength(engine()), static_cast<int32_t>(kChordSequenceSize) - 1);

    std::strcpy(chord, "00c7");
    plugin->setParameter(kParamChordSequence, 0.0f);
    EXPECT_EQ(test::chordSequenceLength(engine()), 4);
}

// ---------------------------------------------------------------------------------------------------------
// Effects, global values and options

TEST_F(Programming, DelayTimesFollowTheTempoWhileSynchronised)
{
    const auto leftMs = [&] { return test::delayBaseTimeMs(engine(), 0); };
    plugin->setParameter(kParamDelayLeftTime, 0.25f);
    EXPECT_FLOAT_EQ(leftMs(), 30.0f) << "free: between the glide table's 10 and 50 ms";
    plugin->setParameter(kParamDelaySync, 1.0f);
    EXPECT_FLOAT_EQ(leftMs(), 200.0f) << "the row of 0.75 (x5/2), as a division of a beat of 500 ms";
    plugin->setParameter(kParamDelayLeftTime, 0.44f);
    EXPECT_FLOAT_EQ(leftMs(), 500.0f) << "the row of 0.56 (a quarter): one beat";
    plugin->setParameter(kParamDelaySync, 0.0f);
    EXPECT_FLOAT_EQ(leftMs(), 140.0f) << "free again: 0.44 of the glide table";
}

TEST_F(Programming, SwitchesOfTheOutputChain)
{
    enum Switch
    {
        kChorus,
        kPhaser,
        kDelay,
        kEqualiser,
        kOverdrive,
        kBypass
    };
    struct Case
    {
        int32_t index;
        float value;
        Switch which;
        int32_t state;
    };
    const Case cases[] = {
        {176, 1.0f, kChorus, 1},    {176, 0.0f, kChorus, 0},
        {179, 0.5f, kPhaser, 1},    {179, 0.49f, kPhaser, 0},
        {175, 1.0f, kDelay, 1},     {180, 1.0f, kEqualiser, 1},
        {186, 0.49f, kBypass, 1},   {186, 0.5f, kBypass, 0},
        {508, 1.0f, kOverdrive, 0}, // Intended: the option never switches the overdrive on
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(engine().outputSwitches()[c.which], c.state) << "index " << c.index << " = " << c.value;
    }
}

TEST_F(Programming, OptionsSetTheirMirrors)
{
    struct Case
    {
        int32_t index;
        float value;
        int ParamContext::*mirror;
        int expected;
    };
    const Case cases[] = {
        {320, 2.0f, &ParamContext::ChoixTailleGui, 1},
        {320, 0.0f, &ParamContext::ChoixTailleGui, 0},
        {332, 1.0f, &ParamContext::ChoixKnobGui, 1},
        {328, 1.0f, &ParamContext::FreqAsBpm, 1},
        {328, 0.4f, &ParamContext::FreqAsBpm, 0},
        {323, 0.0f, &ParamContext::GuiFollowPreset, 0},
        {324, 0.0f, &ParamContext::OutputLevelFollowPreset, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(plugin->context().*c.mirror, c.expected) << "index " << c.index << " = " << c.value;
    }
}

TEST_F(Programming, GroupingIndicesRegroupTheLibraries)
{
    CGestionPreset& programs = plugin->libraries().GestionPresetProgramme;
    CGestionPreset& patterns = plugin->libraries().GestionPresetSequencer;
    plugin->setParameter(330, 2.0f); // project
    EXPECT_EQ(programs.RetourneTriCourant(kLevelSubGroup), 2);
    plugin->setParameter(331, 1.0f); // author
    EXPECT_EQ(programs.RetourneTriCourant(kLevelGroup), 1);
    plugin->setParameter(331, 1e30f); // held to the menu's last criterion
    EXPECT_EQ(programs.RetourneTriCourant(kLevelGroup), kSortNone);
    // 333 and 334 keep no value: they always take the first criterion (bank).
    plugin->setParameter(334, 3.0f);
    EXPECT_EQ(patterns.RetourneTriCourant(kLevelGroup), 0);
}

TEST_F(Programming, TheModulationWheelMovesItsRouteFromTheAudioThreadWithoutAllocating)
{
    // Wheel 1 at full depth on the voice's place in the stereo field: 0.5 x (1 + (2 w - 1)).
    plugin->setParameter(kParamVco1Saw, 1.0f);
    plugin->setParameter(kParamWheelAmount1, 1.0f);
    plugin->setParameter(kParamWheel1Destination, kPanDestination);
    renderOutput(*plugin, kFadeSamples);
    playNote(*plugin, 60, 100);
    const std::pair<int, float> wheelPans[] = {{127, 1.0f}, {0, 0.0f}}; // wheel value, expected place
    for (const auto& wheelPan : wheelPans)
    {
        SCOPED_TRACE(velto::test::rowTrace(wheelPans, wheelPan));
        const auto& [value, pan] = wheelPan;
        vst2::MidiEvent event{vst2::kMidiEventType,
                              sizeof(vst2::MidiEvent),
                              0,
                              0,
                              0,
                              0,
                              {0xB0, 1, static_cast<unsigned char>(value), 0},
                              0,
                              0,
                              0,
                              0};
        vst2::EventListStorage<1> list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<vst2::Event*>(&event);
        {
            test::AllocationCounter guard;
            plugin->processEvents(list.list());
            EXPECT_EQ(guard.count(), 0u);
        }
        renderOutput(*plugin, 22050);
        EXPECT_NEAR(engine().panCurrent(0), pan, 0.02f) << "controller value " << value;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Full reprogramming

TEST_F(Programming, FullReprogrammingReachesEveryVoiceAndKeepsTheEditFlags)
{
    const std::vector<float> before = oscillatorHz(0);
    // Each layer gets its own tuning, i semitones up, written as a loaded program would be.
    for (int32_t l = 0; l < kLayerCount; ++l)
        program().layers[l].Valeurs[kCoarseField] = 0.5f + static_cast<float>(l) / 24.0f;
    editOnly({1, 4});
    dispatch(*plugin, kRequestReprogram);
    // The detune of every voice is drawn again as well: within 0.2 %.
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_NEAR(oscillatorHz(v, 0) / before[static_cast<std::size_t>(v)], std::pow(2.0, (v % 8) / 12.0),
                    2e-3)
            << "voice " << v;
    for (int32_t l = 0; l < kLayerCount; ++l)
        EXPECT_EQ(plugin->editionLayer(l), l == 1 || l == 4 ? 1 : 0) << "layer " << l;
    EXPECT_EQ(plugin->fade().FonduTermine, 0);
}

TEST_F(Programming, AProgramChangeBringsEnvelopeFourAlong)
{
    // Envelope 4 moves each voice's place in the stereo field: with the pan at its centre and full depth,
    // the place follows the envelope's level (sustain s gives 0.5 x (1 + 2 s - 1) = s).
    plugin->setParameter(kParamVco1Saw, 1.0f);
    plugin->setParameter(kParamModulation1Source, 4.0f);
    plugin->setParameter(kParamModulation1Destination, kPanDestination);
    plugin->setParameter(kParamModulation1Level, 1.0f);
    for (Layer_1_0& layer : program().layers)
        layer.Valeurs[64] = 0.25f; // envelope 4's sustain, as a loaded program holds it
    dispatch(*plugin, kRequestReprogram);
    EXPECT_EQ(plugin->getParameter(kParamEnvelope4Sustain), 0.25f);
    renderOutput(*plugin, kFadeSamples);
    playNote(*plugin, 60, 100);
    renderOutput(*plugin, 22050);
    EXPECT_NEAR(engine().panCurrent(0), 0.25f, 0.02f);
}

TEST_F(Programming, LocatorSelectionWorksOnARestoredProgramAtOnce)
{
    // Another instance's program with locators 2 and 5 active.
    auto other = rig.make();
    ParamProgramme_2_0& source = currentProgram(other->zone());
    source.global[kGlobalLocatorActif + 2] = 1.0f;
    source.global[kGlobalLocatorActif + 5] = 1.0f;
    std::vector<unsigned char> image = writeStateChunk(other->zone());

    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    plugin->setParameter(343, 1.0f); // select all, before the timer has replayed anything
    for (int32_t k = 0; k < kLocatorCount; ++k)
        EXPECT_EQ(plugin->locators().selected(k), k == 2 || k == 5) << "locator " << k;
    EXPECT_EQ(plugin->locators().locatorAtRank(0), 2);
    EXPECT_EQ(plugin->locators().locatorAtRank(2), -1);
}

TEST_F(Programming, TheVoiceSwitchConnectsEachVoiceOnce)
{
    ASSERT_EQ(engine().voiceEnabled(11), 0) << "seven voices play";
    float current = 0.0f;
    plugin->GestionConnectionVoie(12.0f, &current, 1);
    EXPECT_EQ(current, 12.0f);
    EXPECT_EQ(plugin->voiceConnection(11), 4);
    EXPECT_EQ(engine().voiceEnabled(11), 1);

    float again = 3.0f;
    plugin->GestionConnectionVoie(12.0f, &again, 0);
    EXPECT_EQ(again, 3.0f) << "a connected voice is not connected again";
    EXPECT_EQ(plugin->voiceConnection(11), 4);
    for (float outside : {17.0f, -2.0f, 0.5f, kNaN})
    {
        plugin->GestionConnectionVoie(outside, &again, 0);
        EXPECT_EQ(again, 3.0f) << outside << " names no voice";
    }

    plugin->GestionConnectionVoie(0.0f, &current, 0);
    EXPECT_EQ(current, 0.0f);
    EXPECT_EQ(plugin->voiceConnection(11), 0);
    EXPECT_EQ(engine().voiceEnabled(11), 0);

    plugin->GestionConnectionVoie(12.0f, &current, 0);
    EXPECT_EQ(plugin->voiceConnection(11), 3);
    dispatch(*plugin, kRequestReprogram);
    EXPECT_EQ(plugin->voiceConnection(11), 0) << "every full reprogramming forgets the switch";
}

// ---------------------------------------------------------------------------------------------------------
// Damaged values

TEST_F(Programming, WildStoredValuesAreBoundedBeforeTheyReachTheEngine)
{
    // A state chunk accepts any finite value.
    ZoneChunk_2_0 zone = plugin->zone();
    for (ParamProgramme_2_0& p : zone.programs)
    {
        KeyboardBlock& k = p.keyboard[0];
        k.Entrees[kKeyboardModeJeux] = 1e30f;
        k.Entrees[kKeyboardNbrUnisson] = -7.0f;
        k.Entrees[kKeyboardNbrVoicePolyphony] = 1e30f;
        k.Entrees[kKeyboardArpNbOctaves] = -1e30f;
        k.Entrees[22] = 1.0f; // octave switch
        for (Layer_1_0& l : p.layers)
        {
            l.Valeurs[107] = 1e30f; // mixer destination
            l.Valeurs[166] = 1e30f; // matrix source
            l.Valeurs[167] = 1e30f; // matrix destination
            l.Valeurs[93] = 3e9f;   // wheel destination
            l.Valeurs[104] = 1e30f; // tremolo LFO choice
            l.Valeurs[3] = 1.0f;    // saw: the note must sound
        }
    }
    std::vector<unsigned char> image = writeStateChunk(zone);
    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    renderOutput(*plugin, 1); // the engine takes the state at the next block
    // Each menu value is held at its menu's last or first entry.
    EXPECT_EQ(engine().polyphony(), 16);
    EXPECT_EQ(engine().playType(), 6) << "the last play mode, monophonic legato";
    EXPECT_EQ(engine().notesPerKey(), 1) << "unison off";
    EXPECT_EQ(engine().matrixConnected(0, 0), 1) << "the last entries of both menus";
    EXPECT_EQ(engine().matrixConnected(0, 6), 1);

    renderOutput(*plugin, kFadeSamples);
    playNote(*plugin, 60, 100);
    const std::vector<float> out = renderOutput(*plugin, 8820);
    EXPECT_TRUE(test::allFinite(out));
    EXPECT_GT(rmsFrom(out, 4410), 0.0);

    // A voice count below zero counts as one voice in the spreads too.
    image = writeStateChunk(plugin->zone());
    ZoneChunk_2_0 negative = plugin->zone();
    for (ParamProgramme_2_0& p : negative.programs)
        p.keyboard[0].Entrees[kKeyboardNbrVoicePolyphony] = -5.0f;
    image = writeStateChunk(negative);
    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    renderOutput(*plugin, 1); // the engine takes the state at the next block
    EXPECT_EQ(engine().polyphony(), 1);
    plugin->setParameter(kParamStereoSpread, 1.0f);
    EXPECT_FLOAT_EQ(engine().panTarget(3), 0.5f) << "no spread over a group of one";
}

} // namespace
} // namespace velto
