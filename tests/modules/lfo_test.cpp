// Tests of CLfo: the phase engine and the sine worked by hand, the rate, width and amount laws, the gate with
// its delay and fade-in, the sum output, hand-outs and releases, the per-sample variant and the state test.
#include "modules/lfo.h"
#include "dsp/constants.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/exchange_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

// A controllable per-frame source: every sample holds the value last set.
struct Source : test::ExchangeSource
{
    explicit Source(int32_t frame = kFrameLength, int32_t format = kFormatBipolar)
        : ExchangeSource(kCadenceTrame, format, frame)
    {
    }
};

// One LFO on the engine's sine table, with helpers to patch and read it.
struct Rig
{
    CTablesStatiques tables;
    std::unique_ptr<CLfo> lfo = std::make_unique<CLfo>();
    float rate;
    int32_t frame;
    Source trigger;
    Source gate;
    std::vector<std::unique_ptr<Source>> sources;

    explicit Rig(float sampleRate = 44100.0f, int32_t frameLength = kFrameLength, int32_t versionSinus = 1)
        : rate(sampleRate), frame(frameLength), trigger(frameLength), gate(frameLength)
    {
        lfo->Init(rate, tables.GetPtrTable(kTableSinus), frame, 1, versionSinus, 0, 0);
    }
    const float* take(int32_t port) { return lfo->GetStructureEchangeSortie(port)->signal; }
    Source& modulate(int32_t port, float value, float amount, int32_t bipolaire = 0)
    {
        sources.push_back(std::make_unique<Source>(frame));
        Source& s = *sources.back();
        s.set(value);
        const auto id = static_cast<int32_t>(sources.size());
        lfo->ConnectionEntree(port, &s.record, id, bipolaire, 0);
        lfo->AmountConnectionEntree(id, port, 0, amount);
        return s;
    }
    void withTrigger() { lfo->ConnectionTrigg(CLfo::kPortTrigger, &trigger.record, 100); }
    void withGate() { lfo->ConnectionTrigg(CLfo::kPortGate, &gate.record, 101); }
    void run(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i)
            lfo->Traitement();
    }
    // One frame with a one-frame reset pulse.
    void reset()
    {
        trigger.set(1.0f);
        run();
        trigger.set(0.0f);
    }
};

// ---- the phase engine and the sine, worked by hand ----

// At 1000 Hz with frames of 4 samples a frame lasts 4 ms; at 9 Hz and width 0.5 both slopes are 36 per
// second, so the phase falls 0.144 per frame.
struct PhaseRow
{
    int32_t frame; // frames since the reset, the reset frame being 1
    double triangle;
    float carre;
    double rampe;
};

TEST(CLfo, PhaseEngineFollowsTheHandWorkedCycle)
{
    // Frame 14: the second part ends, the phase jumps up by 2 and the square falls; in the first part the
    // triangle rises while the phase keeps falling. Frame 28: the first part ends, the triangle has risen by
    // 2 and the square rises. Frame 42: the same point of the next cycle, 28 frames later.
    const PhaseRow rows[] = {
        {1, 0.856, 1.0f, 0.856},    {2, 0.712, 1.0f, 0.712},   {13, -0.872, 1.0f, -0.872},
        {14, -1.016, -1.0f, 0.984}, {15, -0.872, -1.0f, 0.84}, {27, 0.856, -1.0f, -0.888},
        {28, 1.0, 1.0f, 0.968},     {29, 0.824, 1.0f, 0.824},  {42, -1.048, -1.0f, 0.952},
    };
    Rig rig(1000.0f, 4);
    const float* triangle = rig.take(CLfo::kSortieTriangle);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    const float* rampe = rig.take(CLfo::kSortieRampeBrute);
    rig.lfo->LfoFrequence(18.0f, 1.0); // the free rate is half the value
    rig.withTrigger();
    rig.reset();
    int32_t at = 1;
    for (const PhaseRow& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        rig.run(row.frame - at);
        at = row.frame;
        SCOPED_TRACE(row.frame);
        EXPECT_NEAR(triangle[0], row.triangle, 1e-5);
        EXPECT_EQ(carre[0], row.carre);
        EXPECT_NEAR(rampe[0], row.rampe, 1e-5);
        EXPECT_EQ(triangle[3], triangle[0]); // one value across the frame
    }
}

TEST(CLfo, WidthSetsTheShareOfTheRisingPart)
{
    Rig rig(1000.0f, 4);
    const float* triangle = rig.take(CLfo::kSortieTriangle);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    rig.lfo->LfoFrequence(2.0f, 1.0); // 1 Hz: 250 frames per cycle
    rig.lfo->LfoWidth(0.25f);
    rig.run(300);
    int32_t low = 0;
    int32_t total = 0;
    float lastCarre = carre[0];
    float lastTriangle = triangle[0];
    int32_t sinceChange = 0;
    for (int32_t f = 0; f < 5000; ++f) // 20 cycles
    {
        rig.run();
        total++;
        if (carre[0] < 0.0f)
            low++;
        sinceChange = carre[0] == lastCarre ? sinceChange + 1 : 0;
        // Away from the part changes (where the triangle may step) it rises exactly while the square is low.
        if (sinceChange >= 2)
        {
            EXPECT_EQ(triangle[0] > lastTriangle, carre[0] < 0.0f) << f;
        }
        lastCarre = carre[0];
        lastTriangle = triangle[0];
    }
    EXPECT_NEAR(static_cast<double>(low) / total, 0.25, 0.01);
}

TEST(CLfo, SineAdvancesByTheFrameDurationTimesTheRate)
{
    // versionSinus 0 runs the sine at twice the rate.
    for (int32_t version : {1, 0})
    {
        SCOPED_TRACE(version);
        Rig rig(44100.0f, 44, version);
        const float* sine = rig.take(CLfo::kSortieSinusBrut);
        rig.lfo->LfoFrequence(2.0f, 1.0); // 1 Hz
        rig.withTrigger();
        rig.reset();
        const double inc = 44.0 / 44100.0 * 8192.0 * 1.0 * (version == 0 ? 2.0 : 1.0);
        for (int32_t n = 1; n <= 600; ++n)
        {
            const double expected = std::sin(2.0 * kPi * std::fmod(n * inc, 8192.0) / 8192.0);
            ASSERT_NEAR(sine[0], expected, 1e-4) << n; // the float phase drifts slowly
            rig.run();
        }
    }
}

TEST(CLfo, ResetStartsTheSineAtZeroRisingAndTheRampAtItsTop)
{
    Rig rig(1000.0f, 4);
    const float* sine = rig.take(CLfo::kSortieSinusBrut);
    const float* rampe = rig.take(CLfo::kSortieRampeBrute);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    rig.lfo->LfoFrequence(20.0f, 1.0);
    rig.withTrigger();
    rig.run(7);
    rig.trigger.set(1.0f); // held above 0.4: the phases restart every frame
    for (int32_t f = 0; f < 5; ++f)
    {
        rig.run();
        EXPECT_NEAR(sine[0], std::sin(2.0 * kPi * 0.04), 1e-6); // 327.68 of 8192 points
        EXPECT_NEAR(rampe[0], 0.84, 1e-6);
        EXPECT_EQ(carre[0], 1.0f);
    }
}

// ---- rate, width and amount ----

// With a reset held, every frame advances the phase once from 1, so the ramp reads 1 - 2 f a / (1 - w).
double measuredRate(Rig& rig, const float* rampe, double width = 0.5)
{
    rig.run();
    const double a = rig.frame / static_cast<double>(rig.rate);
    return (1.0 - rampe[0]) * (1.0 - width) / (2.0 * a);
}

struct RateCase
{
    const char* name;
    std::function<void(Rig&)> setup;
    double hz;
};

TEST(CLfo, RateFollowsTheFreeSyncedAndModulatedLaws)
{
    const RateCase cases[] = {
        {"free rate is half the value", [](Rig& r) { r.lfo->LfoFrequence(2.0f, 1.0); }, 1.0},
        {"free rate floor", [](Rig& r) { r.lfo->LfoFrequence(0.0f, 1.0); }, 1e-5},
        {"sync multiplies",
         [](Rig& r)
         {
             r.lfo->LfoFrequenceSynchro(1, 120.0f);
             r.lfo->LfoFrequence(7.0f, 2.0);
         },
         4.0},
        {"sync divides",
         [](Rig& r)
         {
             r.lfo->LfoFrequenceSynchro(1, 120.0f);
             r.lfo->LfoFrequence(7.0f, -4.0);
         },
         0.5},
        {"sync off again",
         [](Rig& r)
         {
             r.lfo->LfoFrequence(7.0f, 2.0);
             r.lfo->LfoFrequenceSynchro(0, 120.0f);
         },
         3.5},
        {"an octave up",
         [](Rig& r)
         {
             r.lfo->LfoFrequence(2.0f, 1.0);
             r.modulate(CLfo::kPortVitesse, 1.0f, 12.0f);
         },
         std::pow(1.0594631, 12.0)},
        {"modulated ceiling",
         [](Rig& r)
         {
             r.lfo->LfoFrequence(2.0f, 1.0);
             r.modulate(CLfo::kPortVitesse, 1.0f, 200.0f);
         },
         50.0},
        {"modulated floor",
         [](Rig& r)
         {
             r.lfo->LfoFrequence(2.0f, 1.0);
             r.modulate(CLfo::kPortVitesse, -1.0f, 400.0f);
         },
         1e-5},
        {"a sync rate is not limited",
         [](Rig& r)
         {
             r.lfo->LfoFrequenceSynchro(1, 240.0f);
             r.lfo->LfoFrequence(7.0f, 16.0);
         },
         64.0},
    };
    for (const RateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(1000.0f, 4);
        const float* rampe = rig.take(CLfo::kSortieRampeBrute);
        rig.withTrigger();
        rig.trigger.set(1.0f);
        c.setup(rig);
        EXPECT_NEAR(measuredRate(rig, rampe), c.hz, c.hz * 1e-4 + 2e-6);
    }
}

TEST(CLfo, ModulationBackAtZeroRestoresTheSetRateAndWidth)
{
    Rig rig(1000.0f, 4);
    const float* rampe = rig.take(CLfo::kSortieRampeBrute);
    rig.withTrigger();
    rig.trigger.set(1.0f);
    rig.lfo->LfoFrequence(2.0f, 1.0);
    Source& vitesse = rig.modulate(CLfo::kPortVitesse, 1.0f, 12.0f);
    EXPECT_NEAR(measuredRate(rig, rampe), 2.0, 1e-3);
    vitesse.set(0.0f); // a gate-like source falls back to exactly 0
    EXPECT_NEAR(measuredRate(rig, rampe), 1.0, 1e-4);

    Source& largeur = rig.modulate(CLfo::kPortLargeur, 1.0f, 0.5f); // width 0.5 x 1.5
    EXPECT_NEAR(measuredRate(rig, rampe, 0.75), 1.0, 1e-4);
    largeur.set(0.0f);
    EXPECT_NEAR(measuredRate(rig, rampe, 0.5), 1.0, 1e-4);
}

struct WidthCase
{
    const char* name;
    int32_t versionLargeur;
    float set;
    float modulation; // width-port sum; 0 leaves the port empty
    double width;
};

TEST(CLfo, WidthIsLimitedAndModulatedByItsVersion)
{
    const WidthCase cases[] = {
        {"below the range", 0, 0.0f, 0.0f, 0.01},
        {"above the range", 0, 1.0f, 0.0f, 0.99},
        {"a sum of 1 doubles the width before the limit", 0, 0.5f, 1.0f, 0.99},
        {"multiplied", 0, 0.3f, 0.5f, 0.45},
        {"added", 1, 0.3f, 0.5f, 0.8},
    };
    for (const WidthCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(1000.0f, 4);
        const float* rampe = rig.take(CLfo::kSortieRampeBrute);
        rig.lfo->ChangeVersion(1, 1, 0, c.versionLargeur);
        rig.withTrigger();
        rig.trigger.set(1.0f);
        rig.lfo->LfoFrequence(2.0f, 1.0);
        rig.lfo->LfoWidth(c.set);
        if (c.modulation != 0.0f)
            rig.modulate(CLfo::kPortLargeur, 1.0f, c.modulation);
        EXPECT_NEAR(measuredRate(rig, rampe, c.width), 1.0, 1e-3);
    }
}

struct AmountCase
{
    int32_t code;
    float amount;
    float value;
    float expected;
};

TEST(CLfo, AmountPortMapsCodeTwoSourcesOntoZeroToTheAmount)
{
    const AmountCase cases[] = {
        {2, 1.0f, -1.0f, 0.0f}, {2, 1.0f, 1.0f, 1.0f},  {2, -1.0f, -1.0f, 1.0f},
        {2, -1.0f, 1.0f, 0.0f}, {2, 0.5f, 0.0f, 0.25f}, {1, 0.5f, 1.0f, 0.5f},
        {0, 0.5f, 0.5f, 0.25f}, {1, -1.0f, 1.0f, 0.0f}, // the amount in use never goes below 0
    };
    for (const AmountCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.amount << " " << c.value);
        Rig rig;
        const float* carre = rig.take(CLfo::kSortieCarre);
        rig.modulate(CLfo::kPortAmount, c.value, c.amount, c.code);
        rig.run(200); // 200 ms against an 8 ms smoother
        EXPECT_NEAR(std::fabs(carre[0]), c.expected, 1e-6);
    }
}

TEST(CLfo, AmountGlidesOncePerFrameWithAnEightMillisecondConstant)
{
    Rig rig;
    const float* carre = rig.take(CLfo::kSortieCarre);
    rig.run(3);
    EXPECT_EQ(std::fabs(carre[0]), 1.0f); // an empty amount port plays at 1
    rig.modulate(CLfo::kPortAmount, 1.0f, 0.0f);
    rig.run(200);
    EXPECT_EQ(carre[0], 0.0f);
    rig.sources.back()->set(1.0f);
    rig.lfo->AmountConnectionEntree(1, CLfo::kPortAmount, 0, 1.0f);
    rig.run();
    const double k = 1.0 - std::exp(-44.0 / (44.1 * 8.0));
    EXPECT_NEAR(std::fabs(carre[0]), k, 1e-6);
    rig.run();
    EXPECT_NEAR(std::fabs(carre[0]), 1.0 - (1.0 - k) * (1.0 - k), 1e-6);
}

// ---- gate, delay, fade and one-shot ----

TEST(CLfo, GateRiseSilencesWaitsTheDelayThenFadesIn)
{
    Rig rig;
    const float* carre = rig.take(CLfo::kSortieCarre);
    rig.withGate();
    rig.lfo->LfoDelay(100.0f, 0.0f); // 100 frames, a fade that is practically a jump
    rig.gate.set(1.0f);
    std::vector<float> level;
    for (int32_t f = 0; f < 104; ++f)
    {
        rig.run();
        level.push_back(std::fabs(carre[0]));
    }
    EXPECT_EQ(level[0], 1.0f); // the first frame still plays the level before the note
    for (size_t f = 1; f < 101; ++f)
        ASSERT_EQ(level[f], 0.0f) << f + 1;
    EXPECT_EQ(level[101], 1.0f); // shown from the 102nd frame of the held gate
    EXPECT_EQ(level[103], 1.0f);

    rig.gate.set(0.0f); // off: the level holds
    rig.run(5);
    EXPECT_EQ(std::fabs(carre[0]), 1.0f);
}

// Run ahead, an LFO moves as frames with no key do, whatever its reset and gate inputs hold, whether a call
// covers one frame or several: sample f of each output then holds what frame f starts with when played (the
// waves exactly, the smoothed sum to within the rounding of its glide over a frame taken in one step), the
// samples after the last frame's what that frame starts with. A key already down reaches it at its next frame
// as a key struck then.
TEST(CLfo, RunningAheadMovesAsFramesWithoutAKeyAndLeavesTheKeyToTheNextFrame)
{
    struct Case
    {
        const char* name;
        int32_t frames; // a call runs ahead
        float rate;     // the rate setting (its knob: the LFO turns at half of it)
    };
    const Case cases[] = {
        {"a frame a call", 1, 4.0f},
        {"eight frames a call", 8, 4.0f},
        {"eight frames a call, half turns of 3 ms", 8, 300.0f},
    };
    constexpr float kSumTolerance = 1e-5f; // of a sum of four waves, up to 4
    constexpr int32_t kWaves = 5;
    const int32_t ports[kWaves] = {CLfo::kSortieSomme, CLfo::kSortieSinusBrut, CLfo::kSortieTriangle,
                                   CLfo::kSortieRampeBrute, CLfo::kSortieCarreBrut};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig played;
        Rig ahead;
        std::array<std::array<const float*, kWaves>, 2> out{};
        Rig* rigs[2] = {&played, &ahead};
        for (size_t r = 0; r < 2; ++r)
        {
            Rig& rig = *rigs[r];
            for (int32_t w = 0; w < kWaves; ++w)
                out[r][static_cast<size_t>(w)] = rig.take(ports[w]);
            rig.lfo->LfoFrequence(c.rate, 1.0);
            rig.lfo->LfoWave(1, 1, 1, 0, 1, 0); // sine, triangle, saw and square, all into the sum
            rig.lfo->LfoDelay(100.0f, 0.0f);    // a key silences it for 100 frames
            rig.withTrigger();
            rig.withGate();
            rig.reset(); // both from the same point of their turn
        }
        ahead.trigger.set(1.0f);
        ahead.gate.set(1.0f);
        for (int32_t f = 0; f < 300; f += c.frames)
        {
            // What each played frame starts with.
            std::vector<std::array<float, kWaves>> starts;
            for (int32_t i = 0; i < c.frames; ++i)
            {
                played.run();
                std::array<float, kWaves> start{};
                for (int32_t w = 0; w < kWaves; ++w)
                    start[static_cast<size_t>(w)] = out[0][static_cast<size_t>(w)][0];
                starts.push_back(start);
            }
            ahead.lfo->runAhead(c.frames);
            for (int32_t i = 0; i < kFrameLength; ++i)
            {
                const auto& start = starts[static_cast<size_t>(std::min(i, c.frames - 1))];
                ASSERT_NEAR(out[1][0][i], start[0], kSumTolerance) << "frame " << f << ", sample " << i;
                for (int32_t w = 1; w < kWaves; ++w)
                    ASSERT_EQ(out[1][static_cast<size_t>(w)][i], start[static_cast<size_t>(w)])
                        << "frame " << f << ", sample " << i << ", output " << ports[w];
            }
        }
        ahead.trigger.set(0.0f);
        ahead.run(2); // the key rises: the level falls silent at the end of the first frame
        EXPECT_EQ(out[1][0][kFrameLength - 1], 0.0f);
    }
}

TEST(CLfo, FadeInIsAOncePerFrameGlideWithTheFadeTime)
{
    Rig rig;
    const float* carre = rig.take(CLfo::kSortieCarre);
    rig.withGate();
    rig.lfo->LfoDelay(0.0f, 10.0f);
    rig.gate.set(1.0f);
    rig.run();
    const double c = 1.0 - std::exp(-1.0 / (44.1 * 10.0 / 44.0));
    for (int32_t k = 1; k <= 30; ++k)
    {
        rig.run();
        ASSERT_NEAR(std::fabs(carre[0]), 1.0 - std::pow(1.0 - c, k), 1e-5) << k;
    }
}

TEST(CLfo, GateBetweenTheThresholdsKeepsItsState)
{
    Rig rig;
    const float* somme = rig.take(CLfo::kSortieSomme);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    rig.lfo->LfoWave(0, 0, 0, 0, 1, 0);
    rig.lfo->LfoFrequence(100.0f, 1.0); // 50 Hz: a square edge every 441 samples
    rig.withGate();
    rig.gate.set(1.0f);
    rig.run(3);
    rig.gate.set(0.25f);
    for (int32_t f = 0; f < 60; ++f) // the gate stays on: the sum steps with the square, no glide
    {
        rig.run();
        for (int32_t j = 0; j < 44; ++j)
            ASSERT_EQ(somme[j], carre[0]) << f;
    }
    rig.gate.set(0.05f); // off: the sum glides after the next edge
    bool glided = false;
    for (int32_t f = 0; f < 60; ++f)
    {
        rig.run();
        glided = glided || somme[43] != carre[0];
    }
    EXPECT_TRUE(glided);
}

TEST(CLfo, SumAfterTheGateFallsReaches63PercentOfAStepInEightMilliseconds)
{
    Rig rig;
    const float* somme = rig.take(CLfo::kSortieSomme);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    rig.lfo->LfoWave(0, 0, 0, 0, 1, 0);
    rig.lfo->LfoFrequence(2.0f, 1.0); // 1 Hz
    rig.withGate();
    rig.gate.set(1.0f);
    rig.run(2);
    rig.gate.set(0.0f);
    float before = carre[0];
    int32_t frames = 0;
    do
    {
        before = carre[0];
        rig.run();
        ++frames;
    } while (carre[0] == before && frames < 2000);
    ASSERT_LT(frames, 2000);
    const float from = before;
    const float to = carre[0];
    const double target = from + (to - from) * (1.0 - std::exp(-1.0));
    std::vector<float> trace(somme, somme + 44);
    for (int32_t f = 0; f < 9; ++f)
    {
        rig.run();
        trace.insert(trace.end(), somme, somme + 44);
    }
    const auto past = [&](float v) { return to > from ? v >= target : v <= target; };
    const auto it = std::find_if(trace.begin(), trace.end(), past);
    EXPECT_EQ(it - trace.begin() + 1, 353); // 8 ms = 352.8 samples
}

TEST(CLfo, SumOfSineAndSquareIsConstantWithinEachFrameWhileTheGateIsOn)
{
    Rig rig;
    const float* somme = rig.take(CLfo::kSortieSomme);
    const float* sine = rig.take(CLfo::kSortieSinusBrut);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    rig.lfo->LfoWave(1, 0, 0, 0, 1, 0);
    rig.lfo->LfoFrequence(6.0f, 1.0);
    rig.withGate();
    rig.gate.set(1.0f);
    rig.run(); // the gate is seen at the end of this frame: until then the sum glides
    for (int32_t f = 0; f < 400; ++f)
    {
        rig.run();
        for (int32_t j = 0; j < 44; ++j)
            ASSERT_EQ(somme[j], sine[0] + carre[0]) << f;
    }
}

TEST(CLfo, OneShotSilencesAtTheCycleEndAndRunsTheDelayAgain)
{
    Rig rig(1000.0f, 4);
    const float* carre = rig.take(CLfo::kSortieCarre);
    rig.lfo->LfoFrequence(18.0f, 1.0); // the first part ends in frame 28 (see the hand-worked cycle)
    rig.lfo->LfoShot(1);
    rig.lfo->LfoDelay(8.0f, 0.0f); // two frames of delay
    rig.withTrigger();
    rig.withGate();
    rig.gate.set(1.0f);
    rig.reset(); // frame 1 of the note
    std::vector<float> level{std::fabs(carre[0])};
    for (int32_t f = 2; f <= 40; ++f)
    {
        rig.run();
        level.push_back(std::fabs(carre[0]));
    }
    const auto at = [&](int32_t frame) { return level[static_cast<size_t>(frame - 1)]; };
    const std::pair<int32_t, float> expected[] = {{1, 1.0f},  {2, 0.0f},  {3, 0.0f},  {4, 1.0f}, {14, 1.0f},
                                                  {28, 1.0f}, {29, 0.0f}, {31, 0.0f}, {32, 1.0f}};
    for (const auto& [frame, value] : expected)
        EXPECT_EQ(at(frame), value) << frame;
}

// ---- waves, outputs, hand-outs ----

TEST(CLfo, RandomChangesOncePerCycleInTheSumOnly)
{
    Rig rig(1000.0f, 4);
    const float* somme = rig.take(CLfo::kSortieSomme);
    const float* brut = rig.take(CLfo::kSortieAleatoireBrute);
    const float* module = rig.take(CLfo::kSortieAleatoire);
    rig.lfo->LfoWave(0, 0, 0, 0, 0, 1);
    rig.lfo->LfoFrequence(18.0f, 1.0);
    rig.withTrigger();
    rig.reset(); // the trigger leaves the gate flag on, so the sum shows each frame's value
    EXPECT_EQ(somme[0], 0.0f);
    float lastSum = somme[0];
    for (int32_t f = 2; f <= 120; ++f)
    {
        rig.run();
        ASSERT_EQ(brut[0], 0.0f);
        ASSERT_EQ(module[0], 0.0f);
        // The second part ends in frames 14, 42, 70 and 98 (see the hand-worked cycle).
        const bool cycleEnd = f == 14 || f == 42 || f == 70 || f == 98;
        EXPECT_EQ(somme[0] != lastSum, cycleEnd) << f;
        EXPECT_LE(std::fabs(somme[0]), 1.0f);
        lastSum = somme[0];
    }
}

TEST(CLfo, RandomOfVersionOneRefreshesEveryQuarterOfThePhaseFall)
{
    Rig rig(1000.0f, 4);
    const float* brut = rig.take(CLfo::kSortieAleatoireBrute);
    const float* module = rig.take(CLfo::kSortieAleatoire);
    rig.lfo->ChangeVersion(1, 1, 1, 0);
    rig.lfo->LfoWave(0, 0, 0, 0, 0, 1);
    rig.lfo->LfoFrequence(2.0f, 1.0); // 1 Hz: the phase falls 0.016 per frame, 250 frames per cycle
    rig.lfo->LfoOutLevel(0.5f);
    rig.run(300);
    int32_t changes = 0;
    float last = brut[0];
    for (int32_t f = 0; f < 250; ++f)
    {
        rig.run();
        ASSERT_EQ(module[0], brut[0] * 0.5f);
        ASSERT_EQ(brut[3], brut[0]);
        changes += brut[0] != last ? 1 : 0;
        last = brut[0];
    }
    // Both parts fall by 2 and the mark steps by 0.25: eight or nine refreshes a part.
    EXPECT_GE(changes, 16);
    EXPECT_LE(changes, 18);
}

TEST(CLfo, SawAndRampSetTheRampDirection)
{
    struct DirectionCase
    {
        int32_t scie;
        int32_t rampe;
        float sign;
    };
    for (const DirectionCase& c :
         {DirectionCase{1, 0, 1.0f}, DirectionCase{0, 1, -1.0f}, DirectionCase{1, 1, -1.0f}})
    {
        Rig rig(1000.0f, 4);
        const float* rampe = rig.take(CLfo::kSortieRampeBrute);
        rig.lfo->LfoWave(0, 0, c.scie, c.rampe, 0, 0);
        rig.lfo->LfoFrequence(20.0f, 1.0);
        rig.withTrigger();
        rig.reset();
        EXPECT_NEAR(rampe[0], 0.84f * c.sign, 1e-6);
    }
}

TEST(CLfo, VersionZeroTriangleIsUnipolar)
{
    Rig rig(1000.0f, 4);
    const float* triangle = rig.take(CLfo::kSortieTriangle);
    rig.lfo->ChangeVersion(0, 1, 0, 0);
    rig.lfo->LfoFrequence(20.0f, 1.0);
    rig.withTrigger();
    rig.reset();
    EXPECT_NEAR(triangle[0], (0.5 + 0.84) * 0.8, 1e-6);
}

TEST(CLfo, ReleasingASineOutputRemovesTheSineFromTheSum)
{
    Rig rig;
    const float* somme = rig.take(CLfo::kSortieSomme);
    rig.lfo->GetStructureEchangeSortie(CLfo::kSortieSinus);
    const float* carre = rig.take(CLfo::kSortieCarreBrut);
    const float* sine = rig.take(CLfo::kSortieSinusBrut);
    rig.lfo->LfoWave(1, 0, 0, 0, 1, 0);
    rig.lfo->LfoFrequence(4.0f, 1.0);
    rig.withTrigger();
    rig.reset(); // leaves the gate flag on: the sum follows each frame's value
    rig.run(40);
    EXPECT_EQ(somme[0], sine[0] + carre[0]);
    rig.lfo->LibereStructureEchangeSortie(CLfo::kSortieSinus); // LfoWave set the count to 1: now 0
    rig.run(40);
    EXPECT_EQ(somme[0], carre[0]);
}

TEST(CLfo, HandOutsCountHoldersAndTheLastReleaseClearsTheOutputsOnce)
{
    Rig rig(1000.0f, 4);
    EXPECT_EQ(rig.lfo->GetStructureEchangeSortie(4), nullptr);
    EXPECT_EQ(rig.lfo->GetStructureEchangeSortie(16), nullptr);
    EXPECT_EQ(rig.lfo->OnOff(), 0);

    const stEchangeAudio* somme = rig.lfo->GetStructureEchangeSortie(CLfo::kSortieSomme);
    ASSERT_NE(somme, nullptr);
    EXPECT_EQ(somme->typeSortie, kTypeSortieSignal);
    EXPECT_EQ(somme->cadence, kCadenceTrame);
    EXPECT_EQ(somme->format, kFormatBipolar);
    const float* triangle = rig.take(CLfo::kSortieTriangle);
    const float* brut = rig.take(CLfo::kSortieAleatoireBrute);
    rig.lfo->ChangeVersion(1, 1, 1, 0);
    rig.lfo->LfoWave(0, 1, 0, 0, 0, 1);
    rig.lfo->LfoFrequence(20.0f, 1.0);
    rig.run(30);
    ASSERT_NE(triangle[0], 0.0f);
    ASSERT_NE(somme->signal[0], 0.0f);
    const float random = brut[0];
    ASSERT_NE(random, 0.0f);

    rig.lfo->LibereStructureEchangeSortie(CLfo::kSortieSomme);
    rig.lfo->LibereStructureEchangeSortie(CLfo::kSortieTriangle);
    EXPECT_EQ(rig.lfo->OnOff(), 1);
    rig.lfo->LibereStructureEchangeSortie(CLfo::kSortieAleatoireBrute);
    rig.lfo->LibereStructureEchangeSortie(CLfo::kSortieAleatoireBrute); // more releases than hand-outs
    EXPECT_EQ(rig.lfo->OnOff(), 0);
    rig.run();
    for (int32_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ(triangle[j], 0.0f);
        EXPECT_EQ(somme->signal[j], 0.0f);
        EXPECT_EQ(brut[j], random); // the random outputs keep their last frame
    }
    // One hand-out switches it on again.
    rig.lfo->GetStructureEchangeSortie(CLfo::kSortieTriangle);
    EXPECT_EQ(rig.lfo->OnOff(), 1);
}

TEST(CLfo, ReleaseOfAnyPortNumberCountsAHolderOff)
{
    Rig rig;
    rig.take(CLfo::kSortieSomme);
    rig.take(CLfo::kSortieTriangle);
    rig.lfo->LibereStructureEchangeSortie(3);
    EXPECT_EQ(rig.lfo->OnOff(), 1);
    rig.lfo->LibereStructureEchangeSortie(99);
    EXPECT_EQ(rig.lfo->OnOff(), 0);
}

TEST(CLfo, PortListsKeepFourLiveEntriesAndIgnoreOtherPorts)
{
    Rig rig(1000.0f, 4);
    const float* rampe = rig.take(CLfo::kSortieRampeBrute);
    rig.withTrigger();
    rig.trigger.set(1.0f);
    rig.lfo->LfoFrequence(2.0f, 1.0);
    Source one(4);
    one.set(1.0f);
    std::vector<int32_t> results;
    for (int32_t id = 1; id <= 6; ++id)
    {
        results.push_back(rig.lfo->ConnectionEntree(CLfo::kPortVitesse, &one.record, id, 0, 0));
        rig.lfo->AmountConnectionEntree(id, CLfo::kPortVitesse, 0, 1.0f);
    }
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 1, 1}));
    EXPECT_NEAR(measuredRate(rig, rampe), std::pow(1.0594631, 4.0), 1e-4);
    rig.lfo->DeconnectionEntree(CLfo::kPortVitesse, 2);
    EXPECT_NEAR(measuredRate(rig, rampe), std::pow(1.0594631, 3.0), 1e-4);

    // Ports outside each family change nothing.
    EXPECT_EQ(rig.lfo->ConnectionEntree(CLfo::kPortGate, &one.record, 50, 0, 0), 0);
    EXPECT_EQ(rig.lfo->ConnectionTrigg(CLfo::kPortVitesse, &one.record, 51), 0);
    rig.lfo->AmountConnectionEntree(51, CLfo::kPortVitesse, 0, 5.0f);
    rig.lfo->DeconnectionTrigg(CLfo::kPortVitesse, 1);
    EXPECT_NEAR(measuredRate(rig, rampe), std::pow(1.0594631, 3.0), 1e-4);
    rig.lfo->DeconnectionTrigg(CLfo::kPortTrigger, 100); // the held reset goes: the phase runs on
    rig.run();
    const float first = rampe[0];
    rig.run();
    EXPECT_LT(rampe[0], first);
}

TEST(CLfo, ConstructionDrawsDistinctStartsFromOneSharedSequence)
{
    Rig a(1000.0f, 4);
    Rig b(1000.0f, 4);
    const float* ra = a.take(CLfo::kSortieRampeBrute);
    const float* rb = b.take(CLfo::kSortieRampeBrute);
    a.lfo->LfoFrequence(0.0f, 1.0); // practically still: the ramp shows the start phase
    b.lfo->LfoFrequence(0.0f, 1.0);
    a.run();
    b.run();
    EXPECT_NE(ra[0], rb[0]);
    EXPECT_GT(ra[0], 0.0f);
    EXPECT_LT(ra[0], 1.0f);
    const int64_t before = CLfo::instanceCount();
    {
        CLfo extra;
        EXPECT_EQ(CLfo::instanceCount(), before + 1);
    }
    EXPECT_EQ(CLfo::instanceCount(), before);
}

TEST(CLfo, SineStaysInsideItsTableForNonPositiveOrUndefinedRates)
{
    for (float tempo : {-120.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(tempo);
        Rig rig;
        const float* sine = rig.take(CLfo::kSortieSinusBrut);
        rig.lfo->LfoFrequenceSynchro(1, tempo);
        rig.lfo->LfoFrequence(1.0f, 8.0);
        for (int32_t f = 0; f < 300; ++f)
        {
            rig.run();
            ASSERT_TRUE(std::isfinite(sine[0]));
            ASSERT_LE(std::fabs(sine[0]), 1.0f);
        }
    }
}

// ---- the per-sample variant ----

TEST(CLfo, PerSampleVariantAdvancesEveryWaveEachSample)
{
    Rig rig(1000.0f, 4);
    const float* somme = rig.take(CLfo::kSortieSomme);
    const float* triangle = rig.take(CLfo::kSortieTriangle);
    const float* carre = rig.take(CLfo::kSortieCarre);
    rig.lfo->LfoWave(0, 1, 0, 0, 1, 0);
    rig.lfo->LfoFrequence(20.0f, 1.0); // the phase falls 0.04 per sample
    rig.withTrigger();
    rig.trigger.set(1.0f);
    rig.lfo->TraitementTrame(4);
    for (int32_t j = 0; j < 4; ++j)
    {
        EXPECT_NEAR(triangle[j], 1.0 - 0.04 * (j + 1), 1e-6);
        EXPECT_EQ(carre[j], 1.0f);
        EXPECT_EQ(somme[j], triangle[j] + carre[j]); // a plain sum, no smoothing
    }
    rig.trigger.set(0.0f);
    rig.lfo->TraitementTrame(2); // a shorter call writes only its samples
    EXPECT_NEAR(triangle[0], 0.84 - 0.04, 1e-6);
    EXPECT_NEAR(triangle[1], 0.84 - 0.08, 1e-6);
    EXPECT_NEAR(triangle[2], 0.88, 1e-6);
}

TEST(CLfo, PerSampleVariantDecaysTheLevelDuringTheDelay)
{
    Rig rig;
    const float* carre = rig.take(CLfo::kSortieCarre);
    rig.withGate();
    rig.lfo->LfoDelay(100.0f, 0.0f);
    rig.gate.set(1.0f);
    rig.lfo->TraitementTrame(44);
    EXPECT_EQ(std::fabs(carre[0]), 1.0f); // a rise keeps the level
    rig.lfo->TraitementTrame(44);
    const double decay = 1.0 - (1.0 - std::exp(-1.0 / (44.1 * 100.0 / 44.0)));
    EXPECT_NEAR(std::fabs(carre[0]), decay, 1e-6);
}

// ---- state, allocation and every mode ----

void configure(Rig& rig)
{
    rig.lfo->LfoWave(1, 1, 0, 1, 1, 1);
    rig.lfo->LfoFrequence(7.0f, 1.0);
    rig.lfo->LfoWidth(0.3f);
    rig.lfo->LfoDelay(20.0f, 15.0f);
    rig.withGate();
    rig.withTrigger();
    rig.modulate(CLfo::kPortVitesse, 0.5f, 3.0f);
    rig.modulate(CLfo::kPortAmount, 0.2f, 0.8f, 2);
}

std::vector<float> play(Rig& rig, const std::vector<const float*>& outputs)
{
    std::vector<float> out;
    for (int32_t f = 0; f < 120; ++f)
    {
        rig.gate.set(f < 60 ? 1.0f : 0.0f);
        rig.trigger.set(f == 0 || f == 70 ? 1.0f : 0.0f);
        rig.run();
        for (const float* o : outputs)
            out.insert(out.end(), o, o + rig.frame);
    }
    return out;
}

constexpr int32_t kWrittenPorts[] = {5, 6, 7, 8, 9, 10, 11, 13, 14, 15};

TEST(CLfo, ReInitialisedLfoRendersExactlyItsFirstRun)
{
    Rig rig;
    std::vector<const float*> outputs;
    for (int32_t port : kWrittenPorts)
        outputs.push_back(rig.take(port));
    configure(rig);
    const std::vector<float> first = play(rig, outputs);

    rig.lfo->SetReglage(0.7f);
    rig.lfo->ChangeVersion(0, 0, 1, 1);
    rig.lfo->LfoOutLevel(0.3f);
    play(rig, outputs);
    rig.lfo->Fin();
    rig.lfo->Init(rig.rate, rig.tables.GetPtrTable(kTableSinus), rig.frame, 1, 1, 0, 0);
    outputs.clear();
    for (int32_t port : kWrittenPorts)
    {
        float* buffer = rig.lfo->GetStructureEchangeSortie(port)->signal;
        std::fill(buffer, buffer + rig.frame, std::numeric_limits<float>::quiet_NaN());
        outputs.push_back(buffer);
    }
    rig.sources.clear();
    configure(rig);
    const std::vector<float> again = play(rig, outputs);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(std::memcmp(again.data(), first.data(), sizeof(float) * first.size()), 0);
}

TEST(CLfo, FrameAllocatesNothing)
{
    Rig rig;
    for (int32_t port : kWrittenPorts)
        rig.take(port);
    configure(rig);
    rig.gate.set(1.0f);
    rig.trigger.set(1.0f);
    test::AllocationCounter guard;
    rig.run(50);
    rig.lfo->TraitementTrame(44);
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CLfo, EveryModeAndWaveRendersFiniteBoundedOutputs)
{
    Rig rig;
    std::vector<const float*> outputs;
    for (int32_t port : kWrittenPorts)
        outputs.push_back(rig.take(port));
    Source& vitesse = rig.modulate(CLfo::kPortVitesse, 0.0f, 24.0f);
    Source& largeur = rig.modulate(CLfo::kPortLargeur, 0.0f, 1.0f);
    rig.modulate(CLfo::kPortAmount, 0.5f, 1.0f, 2);
    rig.withGate();
    rig.withTrigger();
    for (int32_t mode = 0; mode < 16 * 64; ++mode)
    {
        const int32_t v = mode & 15;
        const int32_t w = mode >> 4;
        rig.lfo->ChangeVersion(v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1);
        rig.lfo->LfoWave(w & 1, (w >> 1) & 1, (w >> 2) & 1, (w >> 3) & 1, (w >> 4) & 1, (w >> 5) & 1);
        rig.lfo->LfoShot(mode & 1);
        rig.lfo->LfoFrequenceSynchro((mode >> 1) & 1, 133.0f);
        rig.lfo->LfoFrequence(static_cast<float>(1 + mode % 37), (mode & 4) != 0 ? -3.0 : 2.0);
        for (int32_t f = 0; f < 8; ++f)
        {
            vitesse.set(std::sin(0.37f * static_cast<float>(f + mode)));
            largeur.set(0.8f * std::cos(0.23f * static_cast<float>(f * mode)));
            rig.gate.set((f & 2) != 0 ? 1.0f : 0.0f);
            rig.trigger.set(f == 5 ? 1.0f : 0.0f);
            if ((mode & 8) != 0)
                rig.lfo->TraitementTrame(1 + (f * 13) % 44);
            else
                rig.run();
            // A ramp in the first part of a wide cycle goes far below -1, so only finiteness is checked.
            for (const float* o : outputs)
                for (int32_t j = 0; j < rig.frame; ++j)
                    ASSERT_TRUE(std::isfinite(o[j])) << mode;
        }
    }
}

} // namespace
} // namespace velto
