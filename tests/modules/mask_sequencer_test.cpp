// Tests of CLeMasque: the loop clock and its tempo sources, the transport, tapped and detected tempo, the
// locator windows and their outputs, the smoothing times, and the lifecycle.
#include "modules/mask_sequencer.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/exchange_source.h"
#include "support/instance_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

// Worked-by-hand setting: one sample per millisecond, frames of 4. At the engine's fixed 120 BPM a beat is
// 500 samples and the default loop of 4 x 1 beats is 2000.
constexpr float kLowRate = 1000.0f;
constexpr int32_t kShortFrame = 4;
constexpr float kRate = 44100.0f;
constexpr int32_t kFrame = 44;
constexpr double kLoop = 2000.0; // samples, at kLowRate and 120 BPM

// A controllable source, per frame by default: every element holds the value last set.
struct Source : test::ExchangeSource
{
    explicit Source(int32_t cadence = kCadenceTrame) : ExchangeSource(cadence, kFormatUnipolar, kFrame) {}
};

// What the voices saw over a run: every output's samples, frame after frame, and its element 0 per frame.
struct Recording
{
    std::array<std::vector<float>, 8> samples; // index = output number
    std::array<std::vector<float>, 8> first;
};

// The sequencer as the engine holds it: initialised, fixed tempo, all seven outputs held.
struct Rig
{
    CLeMasque mask;
    std::array<stEchangeAudio*, 8> out{};
    int32_t frameLength;

    explicit Rig(float rate = kLowRate, int32_t frame = kShortFrame) : frameLength(frame)
    {
        mask.Init(rate, frame);
        mask.SetTypeTempo(CLeMasque::kTempoFixe);
        for (int32_t o = 1; o <= 7; ++o)
            out[static_cast<size_t>(o)] = mask.GetStructureEchangeSortie(o);
    }

    // Engine frames: the sequencer runs, the voices read it, then the one-frame pulses are cleared.
    void run(int32_t frames, Recording* rec = nullptr)
    {
        for (int32_t f = 0; f < frames; ++f)
        {
            mask.Traitement();
            if (rec != nullptr)
                for (size_t o = 1; o <= 7; ++o)
                {
                    rec->samples[o].insert(rec->samples[o].end(), out[o]->signal,
                                           out[o]->signal + frameLength);
                    rec->first[o].push_back(out[o]->signal[0]);
                }
            mask.ReInitTrigg();
        }
    }
    Recording record(int32_t frames)
    {
        Recording rec;
        run(frames, &rec);
        return rec;
    }
    // Starts the loop at position 0 (the first host start after Init runs on from where the loop stands).
    void start() { mask.StartStop(1, 0.0); }
};

// Index of the first sample (or frame) at or after `from` where `values` is not 0; the size when none.
size_t firstNonZero(const std::vector<float>& values, size_t from = 0)
{
    for (size_t i = from; i < values.size(); ++i)
        if (values[i] != 0.0f)
            return i;
    return values.size();
}

// Sample of the first pulse in the frames from `fromFrame` on. A pulse also marks element 0 of its frame, so
// it is the last marked element of the first marked frame; the size when there is none.
size_t pulseSample(const std::vector<float>& samples, int32_t frameLength, size_t fromFrame = 0)
{
    const auto n = static_cast<size_t>(frameLength);
    for (size_t start = fromFrame * n; start + n <= samples.size(); start += n)
        for (size_t i = n; i-- > 0;)
            if (samples[start + i] != 0.0f)
                return start + i;
    return samples.size();
}

float fraction(double samples, double loop)
{
    return static_cast<float>(samples / loop);
}

// ---- tempo and loop length ----

struct RateCase
{
    const char* name;
    float rate;
    double factor;
    float hostTempo;
    int32_t sync;
    float bpm;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(MaskRate, SetsTheTempoAndTheLoopLength)
{
    const RateCase c = GetParam();
    Rig rig;
    rig.mask.SetRate(c.rate, c.factor, c.hostTempo, c.sync);
    EXPECT_EQ(rig.mask.GetCurrentTempo(), c.bpm);

    // The loop runs from 0 and pulses when the position reaches 4 beats of 60000 / bpm samples.
    rig.start();
    const double loop = 4.0 * 60.0 * 1000.0 / static_cast<double>(c.bpm);
    const Recording rec = rig.record(static_cast<int32_t>(loop) / kShortFrame + 2);
    EXPECT_EQ(pulseSample(rec.samples[CLeMasque::kSortieBoucle], kShortFrame),
              static_cast<size_t>(std::ceil(loop)) - 1);
}

INSTANTIATE_TEST_SUITE_P(MaskSequencer, MaskRate,
                         ::testing::Values(RateCase{"free_rate_in_hz", 2.0f, 1.0, 120.0f, 0, 120.0f},
                                           RateCase{"synced_multiplied", 7.0f, 2.0, 120.0f, 1, 240.0f},
                                           RateCase{"synced_divided", 7.0f, -2.0, 120.0f, 1, 60.0f},
                                           RateCase{"synced_without_host_tempo", 3.0f, 2.0, 0.0f, 1, 180.0f},
                                           RateCase{"slowest_rate", 0.1f, 1.0, 120.0f, 0, 6.0f},
                                           RateCase{"odd_division", 7.0f, -1.25, 150.0f, 1, 120.0f},
                                           RateCase{"fastest_rate", 48.0f, 1.0, 0.0f, 0, 2880.0f}),
                         test::kCaseName);

TEST(MaskSequencer, LoopStandsStillUntilStartedThenRunsAndPulsesAtItsEnd)
{
    Rig rig;
    rig.mask.SetMask(0, 1, 1); // one beat: 500 samples
    rig.run(10);
    EXPECT_EQ(rig.mask.GetTempsCourant(), 0.0f);

    rig.start();
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(4.0, 500.0));
    // The position counts 1 at the first sample: it reaches 500 at sample 499, frame 124, element 3.
    const Recording rec = rig.record(250);
    const std::vector<float>& pulse = rec.samples[CLeMasque::kSortieBoucle];
    EXPECT_EQ(pulseSample(pulse, kShortFrame), 499u - 4u);
    EXPECT_EQ(pulseSample(pulse, kShortFrame, 124), 995u);
    EXPECT_EQ(rec.first[CLeMasque::kSortieBoucle][123], 1.0f); // element 0 flags the frame
    EXPECT_EQ(rec.first[CLeMasque::kSortieBoucle][124], 0.0f); // and is cleared after the voices
}

TEST(MaskSequencer, HostTempoIsStoredAndRulesOnlyInHostTempoType)
{
    Rig rig; // fixed tempo 120: a host tempo is only stored
    rig.mask.SetTempoDAW(60.0, 0.0, 1.0);
    EXPECT_EQ(rig.mask.GetCurrentTempo(), 120.0f);
    rig.mask.SetTypeTempo(CLeMasque::kTempoHote);
    EXPECT_EQ(rig.mask.GetCurrentTempo(), 60.0f); // a beat of 1000 samples

    // In host type the tempo follows at once; a host position at or past the loop position moves the
    // loop on by one beat of the old tempo: 1000 samples of a 90 BPM loop of 2666.67.
    const double loop90 = 60.0 * 1000.0 / 90.0 * 4.0;
    rig.mask.SetTempoDAW(90.0, 0.0, 1.0);
    EXPECT_EQ(rig.mask.GetCurrentTempo(), 90.0f);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(1000.0, loop90));
    // A host position behind the loop leaves it where it is.
    rig.mask.SetTempoDAW(90.0, -5.0, 1.0);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(1000.0, loop90));

    rig.mask.SetTempoFix(100.0f); // stored for the fixed type only
    EXPECT_EQ(rig.mask.GetCurrentTempo(), 90.0f);
    rig.mask.SetTypeTempo(CLeMasque::kTempoFixe);
    EXPECT_EQ(rig.mask.GetCurrentTempo(), 100.0f);
}

// ---- transport ----

TEST(MaskSequencer, HostStopThenStartRestartsTheLoopAtTheHostPosition)
{
    Rig rig(kRate, kFrame); // 120 BPM, 4 beats: 88200 samples
    rig.start();
    rig.run(10);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(440.0, 88200.0));
    rig.mask.StartStop(0, 0.0);
    rig.run(3);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(440.0, 88200.0)); // stands still while stopped
    rig.mask.StartStop(1, 2.5);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(55125.0 + 44.0, 88200.0));
}

TEST(MaskSequencer, RepeatedStartChangesNothingUntilRestartRearmsIt)
{
    Rig rig;
    rig.start();
    rig.run(10); // position 40
    rig.mask.StartStop(1, 3.0);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(44.0, kLoop));

    // A new rate keeps the loop's place in time (a loop of 4000 samples, at 88), and the ignored start moves
    // nothing...
    rig.mask.ChgtFreq(2000.0f);
    rig.mask.StartStop(1, 3.0);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(88.0, 2.0 * kLoop));
    // ...but after Restart the same start takes effect without moving the position, since no stop came
    // before it.
    rig.mask.Restart();
    rig.mask.StartStop(1, 3.0);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(88.0, 2.0 * kLoop));
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(92.0, 2.0 * kLoop));

    // A stop, and the next start moves the loop to the host position.
    rig.mask.StartStop(0, 0.0);
    rig.mask.StartStop(1, 3.0);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(3.0 * 1000.0 + 4.0, 2.0 * kLoop));
}

TEST(MaskSequencer, ARateChangeKeepsARunningLoopOnItsGrid)
{
    // Windows at the start and the middle of a 2-s loop open the gate every second. The rate changes halfway
    // through the second window; every later opening still falls on a whole second, within a frame.
    for (const float newRate : {2000.0f, 500.0f, 1500.0f})
    {
        SCOPED_TRACE(newRate);
        Rig rig;
        rig.mask.SetLocator(0, 1, 0.0f, 0.25f, 1.0f, 1.0f);
        rig.mask.SetLocator(1, 1, 0.5f, 0.75f, 1.0f, 1.0f);
        rig.start();
        const int32_t framesBefore = 375; // 1.5 s at 1 kHz
        const Recording before = rig.record(framesBefore);
        rig.mask.ChgtFreq(newRate);
        const auto framesAfter = static_cast<int32_t>(3.0f * newRate) / kShortFrame;
        const Recording after = rig.record(framesAfter);

        std::vector<double> openings; // seconds
        auto collect =
            [&openings](const std::vector<float>& gate, double startSeconds, double frameSeconds, float& last)
        {
            for (size_t f = 0; f < gate.size(); ++f)
            {
                if (gate[f] > 0.5f && last <= 0.5f)
                    openings.push_back(startSeconds + static_cast<double>(f) * frameSeconds);
                last = gate[f];
            }
        };
        float last = 0.0f;
        const double frameBefore = kShortFrame / static_cast<double>(kLowRate);
        collect(before.first[CLeMasque::kSortieGate], 0.0, frameBefore, last);
        collect(after.first[CLeMasque::kSortieGate], framesBefore * frameBefore,
                kShortFrame / static_cast<double>(newRate), last);

        ASSERT_EQ(openings.size(), 5u); // 0, 1, 2, 3 and 4 s
        for (size_t k = 0; k < openings.size(); ++k)
            EXPECT_NEAR(openings[k], static_cast<double>(k), 2.0 * frameBefore) << "opening " << k;
    }
}

TEST(MaskSequencer, RestartBeyondTheLoopWrapsOneLoopPerSample)
{
    Rig rig;
    rig.start();
    rig.mask.StartStop(0, 0.0);
    rig.mask.StartStop(1, 9.0); // 4500 samples into a 2000-sample loop
    const Recording rec = rig.record(1);
    const std::vector<float>& pulse = rec.samples[CLeMasque::kSortieBoucle];
    EXPECT_EQ(pulse, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f})); // 4501 -> 2501 -> 502, then 503, 504
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(504.0, kLoop));

    // Far beyond the loop, the position read between frames is held at the end of the loop.
    rig.mask.StartStop(0, 0.0);
    rig.mask.StartStop(1, 400.0);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), 1.0f);
}

TEST(MaskSequencer, ManualStartAndStopTakeEffectAtTheNextFrame)
{
    Rig rig;
    rig.mask.ManualStartStop(CLeMasque::kManualStart, 1.5, 10); // 1.5 beats + 10 samples = 760
    EXPECT_EQ(rig.mask.GetTempsCourant(), 0.0f);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(764.0, kLoop));

    rig.mask.ManualStartStop(2, 0.0, 0); // not an action
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(768.0, kLoop));

    rig.mask.ManualStartStop(CLeMasque::kManualStop, 3.0, 7);
    rig.run(5);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(768.0, kLoop));
    rig.mask.ManualStartStop(CLeMasque::kManualStart, 0.0, 100);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(104.0, kLoop));
}

TEST(MaskSequencer, HostPositionFactorScalesTheRestartPosition)
{
    Rig rig;
    rig.mask.SetTempoDAW(120.0, 0.0, 2.0); // fixed type: tempo only stored, the factor kept
    rig.start();
    rig.mask.StartStop(0, 0.0);
    rig.mask.StartStop(1, 1.0);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(2.0 * 500.0 + 4.0, kLoop));
}

TEST(MaskSequencer, StartStopInputRunsTheLoopWhileItsSumIsAboveTheGateLevel)
{
    Rig rig;
    Source a;
    Source b;
    rig.mask.ConnectionEntree(CLeMasque::kPortStartStop, &a.record, 1, 0, 0);
    rig.mask.ConnectionEntree(CLeMasque::kPortStartStop, &b.record, 2, 0, 0);
    rig.mask.AmountConnectionEntree(1, CLeMasque::kPortStartStop, 0, 0.0f); // amounts are not applied here

    struct Step
    {
        float a, b;
        int32_t frames;
        float position; // samples, after the frames
    };
    const Step steps[] = {
        {1.0f, 0.0f, 10, 40.0f}, // first start: runs on from 0
        {0.4f, 0.0f, 3, 40.0f},  // exactly the gate level is a stop
        {0.25f, 0.25f, 2, 8.0f}, // the sum counts; after a release the loop restarts at 0
        {0.0f, 0.0f, 2, 8.0f},   // released again
        {1.0f, -0.7f, 3, 8.0f},  // the sum stays below the level
        {1.0f, 0.0f, 1, 4.0f},   // held: restarts at 0
        {1.0f, 0.0f, 1, 8.0f},   // and runs on
    };
    for (const Step& step : steps)
    {
        a.set(step.a);
        b.set(step.b);
        rig.run(step.frames);
        EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(step.position, kLoop)) << step.a << " + " << step.b;
    }

    // Disconnected, the input no longer stops the loop.
    rig.mask.DeconnectionEntree(CLeMasque::kPortStartStop, 1);
    rig.mask.DeconnectionEntree(CLeMasque::kPortStartStop, 2);
    a.set(0.0f);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(12.0, kLoop));
}

// A program load stops the loop, leaves a stop request for the next frame and restarts the engine's
// sequencer. An input that rises in that very frame (a note struck with the load) runs the loop from 0 as one
// that rises a frame later does, instead of the request keeping the loop standing while the input stays up.
TEST(MaskSequencer, InputRisingWithAStopRequestRunsTheLoop)
{
    for (const int32_t quietFrames : {0, 1, 3})
    {
        SCOPED_TRACE(testing::Message() << quietFrames << " frames before the input rises");
        Rig rig;
        Source gate;
        rig.mask.ConnectionEntree(CLeMasque::kPortStartStop, &gate.record, 1, 0, 0);
        rig.mask.StartStop(0, 0.0);
        rig.mask.ManualStartStop(CLeMasque::kManualStop, 0.0, 0);
        rig.mask.Restart();
        rig.run(quietFrames);
        gate.set(1.0f);
        rig.run(5);
        EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(20.0, kLoop));
    }
}

// ---- tempo learning ----

struct TapCase
{
    const char* name;
    std::vector<int32_t> intervals; // frames of 4 samples between taps, the first counted from Init
    float bpm;                      // GetCurrentTempo after the last tap
    bool running;                   // a learned tempo starts the loop from 0
    bool shortClock;                // a clock period shorter than the tap intervals
};

void PrintTo(const TapCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskTapTempo : public ::testing::TestWithParam<TapCase>
{
};

TEST_P(MaskTapTempo, LearnsFromFourBeats)
{
    const TapCase& c = GetParam();
    Rig rig;
    if (c.shortClock)
    {
        rig.mask.SetMask(0, 1, 1);
        rig.mask.SetRate(48.0f, 1.0, 0.0f, 0); // clock period 16 x 20.8 samples
    }
    rig.mask.SetTypeTempo(CLeMasque::kTempoTap);
    for (int32_t frames : c.intervals)
    {
        rig.run(frames);
        rig.mask.TapTempo();
    }
    EXPECT_FLOAT_EQ(rig.mask.GetCurrentTempo(), c.bpm);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant() > 0.0f, c.running);
}

const TapCase kTapCases[] = {
    {"three_taps", {125, 125, 125}, -1.0f, false, false},
    {"steady", {125, 125, 125, 125}, 120.0f, true, false},
    {"averaged", {125, 125, 125, 130}, static_cast<float>(60000.0 / 505.0), true, false},
    {"new_beat_starts_over", {125, 125, 125, 62}, -1.0f, false, false},
    {"new_beat_learned", {125, 125, 125, 62, 62, 62, 62, 62}, 60000.0f / 248.0f, true, false},
    // Two taps in one frame start the count again; the interval of 0 stays among the four averaged.
    {"same_frame_starts_over", {125, 125, 0, 125, 125}, -1.0f, false, false},
    {"same_frame_then_learned", {125, 125, 0, 125, 125, 125}, 60000.0f / 375.0f, true, false},
    {"across_clock_wraps", {125, 125, 125, 125}, 120.0f, true, true},
};

INSTANTIATE_TEST_SUITE_P(MaskSequencer, MaskTapTempo, ::testing::ValuesIn(kTapCases), test::kCaseName);

TEST(MaskSequencer, TapTempoDoesNothingInFixedTempo)
{
    Rig rig;
    for (int32_t i = 0; i < 6; ++i)
    {
        rig.run(50);
        rig.mask.TapTempo();
    }
    EXPECT_EQ(rig.mask.GetCurrentTempo(), 120.0f);
    rig.run(1);
    EXPECT_EQ(rig.mask.GetTempsCourant(), 0.0f);
}

struct DetectCase
{
    const char* name;
    int32_t steadyPulses; // at 125-frame intervals (120 BPM)
    bool keepsTempo;      // after one pulse far off the beat
};

void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskDetectedTempo : public ::testing::TestWithParam<DetectCase>
{
};

TEST_P(MaskDetectedTempo, FollowsPulsesOnPortZeroWithConfidence)
{
    const DetectCase c = GetParam();
    Rig rig;
    Source pulse;
    rig.mask.ConnectionEntree(CLeMasque::kPortTap, &pulse.record, 1, 0, 0);
    rig.mask.SetTypeTempo(CLeMasque::kTempoDetecte);
    // One-frame pulses at the given frame numbers.
    int32_t frame = 0;
    auto beatAt = [&](int32_t at)
    {
        rig.run(at - frame);
        pulse.set(1.0f);
        rig.run(1);
        pulse.set(0.0f);
        frame = at + 1;
    };
    for (int32_t n = 1; n <= c.steadyPulses; ++n)
    {
        beatAt(125 * n);
        EXPECT_EQ(rig.mask.GetCurrentTempo(), n < 4 ? -1.0f : 120.0f) << "pulse " << n;
    }
    EXPECT_EQ(rig.mask.GetTempsCourant(), 0.0f); // a detected tempo does not start the loop

    beatAt(125 * c.steadyPulses + 25); // 600 BPM: too far from the beat
    EXPECT_EQ(rig.mask.GetCurrentTempo(), c.keepsTempo ? 120.0f : -1.0f);
}

// Each steady pulse after the third adds 4 to the confidence; a far-off one takes 4 away, and below 4 the
// detected tempo gives way.
INSTANTIATE_TEST_SUITE_P(MaskSequencer, MaskDetectedTempo,
                         ::testing::Values(DetectCase{"four_steady_pulses", 4, false},
                                           DetectCase{"five_steady_pulses", 5, true},
                                           DetectCase{"six_steady_pulses", 6, true}),
                         test::kCaseName);

// ---- locators and outputs ----

TEST(MaskSequencer, LocatorWindowTriggersAndGatesAtItsSamples)
{
    Rig rig(kRate, kFrame); // 88200-sample loop
    rig.mask.SetLocator(0, 1, 0.25f, 0.5f, 0.6f, -0.4f);
    rig.start();
    const Recording rec = rig.record(1100);

    // The window holds positions 22050 to 44099; position = sample index + 1.
    const std::vector<float>& trigger = rec.first[CLeMasque::kSortieTrigger];
    EXPECT_EQ(firstNonZero(trigger), 501u); // frame 501 holds position 22050 at element 5
    EXPECT_EQ(firstNonZero(trigger, 502), trigger.size());
    EXPECT_EQ(rec.samples[CLeMasque::kSortieTrigger][501 * 44 + 5], 1.0f);

    const std::vector<float>& gate = rec.first[CLeMasque::kSortieGate];
    EXPECT_EQ(gate[500], 0.0f);  // last sample at 22044
    EXPECT_EQ(gate[501], 1.0f);  // last sample at 22088
    EXPECT_EQ(gate[1001], 1.0f); // last sample at 44088
    EXPECT_EQ(gate[1002], 0.0f); // last sample at 44132
    const std::vector<float>& gateSamples = rec.samples[CLeMasque::kSortieGate];
    EXPECT_EQ(gateSamples[22048], 0.0f);
    EXPECT_EQ(gateSamples[22049], 1.0f);
    EXPECT_EQ(gateSamples[44098], 1.0f);
    EXPECT_EQ(gateSamples[44099], 0.0f);

    // Levels are read at the first sample of the frame.
    EXPECT_EQ(rec.first[CLeMasque::kSortieNiveau1][501], 0.0f);
    EXPECT_EQ(rec.first[CLeMasque::kSortieNiveau1][502], 0.6f);
    EXPECT_EQ(rec.first[CLeMasque::kSortieNiveau2][502], -0.4f);
    EXPECT_EQ(rec.first[CLeMasque::kSortieNiveau1][1002], 0.6f); // first sample at 44089
    EXPECT_EQ(rec.first[CLeMasque::kSortieNiveau1][1003], 0.0f); // first sample at 44133
}

struct WindowProbe
{
    double at;     // fraction of the loop
    float niveau1; // output 4 there (0 outside every window)
};

struct WindowCase
{
    const char* name;
    std::function<void(CLeMasque&)> setup;
    std::vector<WindowProbe> probes;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskLocatorWindows : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(MaskLocatorWindows, HoldTheLevelsOfTheRightLocator)
{
    const WindowCase& c = GetParam();
    Rig rig;
    c.setup(rig.mask);
    rig.start();
    const Recording rec = rig.record(static_cast<int32_t>(kLoop) / kShortFrame);
    for (const WindowProbe& probe : c.probes)
    {
        const auto sample = static_cast<size_t>(probe.at * kLoop) - 1; // position = sample + 1
        EXPECT_EQ(rec.samples[CLeMasque::kSortieNiveau1][sample], probe.niveau1) << "at " << probe.at;
        EXPECT_EQ(rec.samples[CLeMasque::kSortieGate][sample], probe.niveau1 != 0.0f ? 1.0f : 0.0f)
            << "at " << probe.at;
    }
}

// Mode 1: a window runs from its locator's end to the next locator's start, enabled or not.
void twoLocatorsModeOne(CLeMasque& mask, int32_t thirdOn)
{
    mask.SetMask(1, 4, 1);
    mask.SetLocator(0, 1, 0.0f, 0.25f, 0.1f, 0.0f);
    mask.SetLocator(1, 1, 0.5f, 0.75f, 0.2f, 0.0f);
    mask.SetLocator(2, thirdOn, 0.9f, 0.95f, 0.3f, 0.0f);
}

const WindowCase kWindowCases[] = {
    {"mode0_start_to_end",
     [](CLeMasque& m) { m.SetLocator(3, 1, 0.5f, 0.75f, 0.2f, 0.0f); },
     {{0.4999, 0.0f}, {0.5, 0.2f}, {0.7495, 0.2f}, {0.75, 0.0f}}},
    {"mode0_start_after_end_is_empty",
     [](CLeMasque& m) { m.SetLocator(3, 1, 0.75f, 0.5f, 0.2f, 0.0f); },
     {{0.6, 0.0f}, {0.8, 0.0f}, {0.1, 0.0f}}},
    {"mode0_disabled_locator_is_silent",
     [](CLeMasque& m) { m.SetLocator(3, 0, 0.25f, 0.75f, 0.2f, 0.0f); },
     {{0.5, 0.0f}}},
    {"mode0_overlap_highest_index_writes",
     [](CLeMasque& m)
     {
         m.SetLocator(7, 1, 0.0f, 0.5f, 0.1f, 0.0f);
         m.SetLocator(2, 1, 0.25f, 0.75f, 0.3f, 0.0f);
     },
     {{0.1, 0.1f}, {0.3, 0.1f}, {0.6, 0.3f}}},
    {"mode1_next_start_disabled",
     [](CLeMasque& m) { twoLocatorsModeOne(m, 0); },
     {{0.1, 0.0f}, {0.3, 0.1f}, {0.6, 0.0f}, {0.8, 0.2f}, {0.92, 0.0f}, {0.97, 0.0f}}},
    {"mode1_next_start_enabled",
     [](CLeMasque& m) { twoLocatorsModeOne(m, 1); },
     {{0.1, 0.0f}, {0.3, 0.1f}, {0.6, 0.0f}, {0.8, 0.2f}, {0.92, 0.0f}, {0.97, 0.3f}}},
    {"mode1_window_wraps_the_loop",
     [](CLeMasque& m)
     {
         m.SetMask(1, 4, 1);
         m.SetLocator(0, 1, 0.0f, 0.75f, 0.4f, 0.0f);
         m.SetLocator(1, 0, 0.25f, 0.5f, 0.2f, 0.0f);
     },
     // A window across the loop point opens one sample after its start.
     {{0.1, 0.4f}, {0.2495, 0.4f}, {0.25, 0.0f}, {0.5, 0.0f}, {0.75, 0.0f}, {0.7505, 0.4f}, {0.8, 0.4f}}},
    {"index_outside_the_table_is_ignored",
     [](CLeMasque& m)
     {
         m.SetLocator(15, 1, 0.25f, 0.5f, 0.3f, 0.0f);
         m.SetLocator(-1, 1, 0.0f, 1.0f, 0.9f, 0.9f);
         m.SetLocator(16, 1, 0.0f, 1.0f, 0.9f, 0.9f);
     },
     {{0.1, 0.0f}, {0.3, 0.3f}, {0.9, 0.0f}}},
};

INSTANTIATE_TEST_SUITE_P(MaskSequencer, MaskLocatorWindows, ::testing::ValuesIn(kWindowCases),
                         test::kCaseName);

TEST(MaskSequencer, EnteringAnOverlappingWindowTriggersAgain)
{
    Rig rig;
    rig.mask.SetLocator(0, 1, 0.0f, 0.5f, 0.1f, 0.0f);
    rig.mask.SetLocator(1, 1, 0.25f, 0.75f, 0.3f, 0.0f);
    rig.start();
    const Recording rec = rig.record(static_cast<int32_t>(kLoop) / kShortFrame);
    const std::vector<float>& trigger = rec.samples[CLeMasque::kSortieTrigger];
    EXPECT_EQ(pulseSample(trigger, kShortFrame), 0u);         // position 1 enters locator 0
    EXPECT_EQ(pulseSample(trigger, kShortFrame, 1), 499u);    // position 500 enters locator 1
    EXPECT_EQ(pulseSample(trigger, kShortFrame, 125), 1999u); // leaving is no entry; the turn re-enters 0
}

TEST(MaskSequencer, SetMaskStretchesTheLoopAndMovesEnabledLocators)
{
    struct Case
    {
        int32_t bars;
        size_t entry; // sample of the window's entry
        size_t turn;  // sample of the loop pulse
    };
    for (const Case c : {Case{1, 999, 1999}, Case{2, 1999, 3999}})
    {
        Rig rig;
        rig.mask.SetLocator(0, 1, 0.5f, 0.75f, 0.5f, 0.5f);
        rig.mask.SetMask(0, 4, c.bars);
        rig.start();
        const Recording rec = rig.record(1001);
        EXPECT_EQ(pulseSample(rec.samples[CLeMasque::kSortieTrigger], kShortFrame), c.entry) << c.bars;
        EXPECT_EQ(pulseSample(rec.samples[CLeMasque::kSortieBoucle], kShortFrame), c.turn) << c.bars;
    }
}

TEST(MaskSequencer, DisabledLocatorFollowsTheLoopLength)
{
    // Locator 2 is placed on a 2000-sample loop, then disabled; the loop doubles, by a second bar or by half
    // the tempo. In mode 1 locator 0's window runs from 1000 to locator 1's start (2000), and locator 1's
    // from its end (3000) to locator 2's start at its fraction of the new loop (3600), not where the old loop
    // had it (1800): the window ends on its step whatever the loop was when the locator was last set.
    const std::pair<const char*, std::function<void(CLeMasque&)>> changes[] = {
        {"a second bar", [](CLeMasque& m) { m.SetMask(1, 4, 2); }},
        {"half the tempo", [](CLeMasque& m) { m.SetRate(1.0f, 1.0, 0.0f, 0); }},
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        Rig rig;
        twoLocatorsModeOne(rig.mask, 1);
        rig.mask.SetLocator(2, 0, 0.9f, 0.95f, 0.3f, 0.0f);
        change(rig.mask);
        rig.start();
        const Recording rec = rig.record(1000);
        const std::vector<float>& level = rec.samples[CLeMasque::kSortieNiveau1];
        EXPECT_EQ(level[499], 0.0f);  // position 500
        EXPECT_EQ(level[1899], 0.1f); // position 1900
        EXPECT_EQ(level[1999], 0.0f); // position 2000
        EXPECT_EQ(level[3499], 0.2f); // position 3500
        EXPECT_EQ(level[3598], 0.2f); // position 3599
        EXPECT_EQ(level[3599], 0.0f); // position 3600
        EXPECT_EQ(rec.samples[CLeMasque::kSortieBoucle][3999], 1.0f);
    }
}

// Measures a smoothing time in ms (at one sample per ms) from the distance left after `samples` samples.
double measuredTime(const std::vector<float>& smoothed, float start, float target, size_t samples)
{
    const double ratio = (static_cast<double>(smoothed[samples - 1]) - static_cast<double>(target)) /
                         (static_cast<double>(start) - static_cast<double>(target));
    return -static_cast<double>(samples) / std::log(ratio);
}

struct TimeCase
{
    const char* name;
    int32_t port; // -1: no modulation
    float value;  // the source's value; the connection's amount is 0.5
    int32_t output;
    bool inWindow; // attack toward the window's levels, else release toward 0
    double ms;
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskSmoothingTimes : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(MaskSmoothingTimes, FollowTheTimesAndTheirModulation)
{
    const TimeCase& c = GetParam();
    Rig rig;
    Source mod;
    mod.set(c.value);
    if (c.port >= 0)
    {
        rig.mask.ConnectionEntree(c.port, &mod.record, 5, 0, 0);
        rig.mask.AmountConnectionEntree(5, c.port, 0, 0.5f);
    }
    // Levels one unit away from the starting smoothed levels 0.75 and 0.25.
    if (c.inWindow)
        rig.mask.SetLocator(0, 1, 0.0f, 1.0f, -0.25f, -0.75f);
    rig.start();
    const Recording rec = rig.record(100);
    const bool first = c.output == CLeMasque::kSortieNiveauLisse1;
    const float start = first ? 0.75f : 0.25f;
    const float target = c.inWindow ? (first ? -0.25f : -0.75f) : 0.0f;
    const size_t samples = std::max<size_t>(1, static_cast<size_t>(std::lround(c.ms)));
    EXPECT_NEAR(measuredTime(rec.samples[static_cast<size_t>(c.output)], start, target, samples), c.ms,
                1e-3 * c.ms);
}

const TimeCase kTimeCases[] = {
    {"attack1_default", -1, 0.0f, CLeMasque::kSortieNiveauLisse1, true, 5.0},
    {"attack2_default", -1, 0.0f, CLeMasque::kSortieNiveauLisse2, true, 5.0},
    {"release1_default", -1, 0.0f, CLeMasque::kSortieNiveauLisse1, false, 10.0},
    {"release2_default", -1, 0.0f, CLeMasque::kSortieNiveauLisse2, false, 10.0},
    {"attack1_half_up", CLeMasque::kPortAttaque1, 1.0f, CLeMasque::kSortieNiveauLisse1, true, 80.0},
    {"attack1_leaves_attack2", CLeMasque::kPortAttaque1, 1.0f, CLeMasque::kSortieNiveauLisse2, true, 5.0},
    {"attack1_full_down_floors", CLeMasque::kPortAttaque1, -2.0f, CLeMasque::kSortieNiveauLisse1, true, 0.1},
    {"attack2_half_up", CLeMasque::kPortAttaque2, 1.0f, CLeMasque::kSortieNiveauLisse2, true, 80.0},
    {"release1_quarter_up", CLeMasque::kPortRelease1, 0.5f, CLeMasque::kSortieNiveauLisse1, false, 40.0},
    {"release2_quarter_down", CLeMasque::kPortRelease2, -0.5f, CLeMasque::kSortieNiveauLisse2, false, 2.5},
    {"release_port_leaves_attack", CLeMasque::kPortRelease1, 1.0f, CLeMasque::kSortieNiveauLisse1, true, 5.0},
    {"zero_sum_keeps_the_time", CLeMasque::kPortAttaque1, 0.0f, CLeMasque::kSortieNiveauLisse1, true, 5.0},
};

INSTANTIATE_TEST_SUITE_P(MaskSequencer, MaskSmoothingTimes, ::testing::ValuesIn(kTimeCases), test::kCaseName);

TEST(MaskSequencer, SmoothingTimesHaveAFloorAndFollowTheSampleRate)
{
    Rig rig;
    rig.mask.SetAttackReleaseLocator(0.0f, -3.0f, 0.05f, 0.0f); // all four at 0.1 ms
    rig.mask.SetLocator(0, 1, 0.5f, 1.0f, -0.25f, -0.75f);
    rig.start();
    const Recording rec = rig.record(500); // release until 1000, then attack
    EXPECT_NEAR(measuredTime(rec.samples[5], 0.75f, 0.0f, 1), 0.1, 1e-4);
    EXPECT_NEAR(measuredTime(rec.samples[7], 0.25f, 0.0f, 1), 0.1, 1e-4);
    const std::vector<float> attack1(rec.samples[5].begin() + 999, rec.samples[5].end());
    EXPECT_NEAR(measuredTime(attack1, 0.0f, -0.25f, 1), 0.1, 1e-4);

    // A new rate changes the coefficients at once: 10 ms are 20 samples at 2 kHz.
    Rig fast;
    fast.mask.ChgtFreq(2000.0f);
    fast.start();
    const Recording r2 = fast.record(10);
    EXPECT_NEAR(measuredTime(r2.samples[5], 0.75f, 0.0f, 20), 20.0, 2e-2);
}

TEST(MaskSequencer, SmoothedLevelsKeepMovingWhileTheLoopIsStopped)
{
    Rig rig;
    rig.mask.SetLocator(0, 1, 0.0f, 0.5f, 1.0f, -1.0f);
    const Recording rec = rig.record(25); // stopped at position 0, inside the window
    EXPECT_EQ(rec.first[CLeMasque::kSortieGate].back(), 1.0f);
    EXPECT_EQ(rec.first[CLeMasque::kSortieTrigger][0], 1.0f);
    EXPECT_EQ(firstNonZero(rec.first[CLeMasque::kSortieTrigger], 1), 25u); // entered once
    EXPECT_NEAR(rec.samples[5].back(), 1.0f, 1e-6f);
    EXPECT_NEAR(rec.samples[7].back(), -1.0f, 1e-6f);
}

TEST(MaskSequencer, MaskOffSilencesTheOutputsButNotTheSmoothing)
{
    Rig rig;
    rig.mask.SetLocator(0, 1, 0.0f, 1.0f, 1.0f, 1.0f);
    rig.mask.MaskOnOff(0);
    rig.start();
    const Recording off = rig.record(25);
    for (int32_t o : {1, 2, 4, 5, 6, 7})
        EXPECT_EQ(firstNonZero(off.samples[static_cast<size_t>(o)]), off.samples[1].size()) << "output " << o;

    rig.mask.MaskOnOff(1);
    const Recording on = rig.record(1);
    EXPECT_EQ(on.first[CLeMasque::kSortieTrigger][0], 0.0f); // the window was entered while off
    EXPECT_EQ(on.first[CLeMasque::kSortieGate][0], 1.0f);
    EXPECT_NEAR(on.samples[5][0], 1.0f, 1e-6f); // smoothed on toward the level meanwhile
}

TEST(MaskSequencer, ReleasedLevelsEndAtExactZeroWithoutSubnormals)
{
    Rig rig; // 10 ms releases: below 1e-37 after about 850 samples
    const Recording rec = rig.record(300);
    for (size_t o : {5u, 7u})
    {
        for (float x : rec.samples[o])
            ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL) << "output " << o;
        EXPECT_EQ(rec.samples[o].back(), 0.0f);
        EXPECT_FALSE(std::signbit(rec.samples[o].back()));
    }
}

// ---- outputs and ports ----

TEST(MaskSequencer, OutputsHaveTheirRatesAndRanges)
{
    struct Case
    {
        int32_t output;
        int32_t cadence;
        int32_t format;
    };
    CLeMasque mask;
    mask.Init(kRate, kFrame);
    for (const Case c : {Case{1, kCadenceTrame, kFormatUnipolar}, Case{2, kCadenceTrame, kFormatUnipolar},
                         Case{3, kCadenceTrame, kFormatUnipolar}, Case{4, kCadenceTrame, kFormatBipolar},
                         Case{5, kCadenceSample, kFormatBipolar}, Case{6, kCadenceTrame, kFormatBipolar},
                         Case{7, kCadenceSample, kFormatBipolar}})
    {
        const stEchangeAudio* record = mask.GetStructureEchangeSortie(c.output);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->typeSortie, kTypeSortieSignal);
        EXPECT_EQ(record->cadence, c.cadence) << "output " << c.output;
        EXPECT_EQ(record->format, c.format) << "output " << c.output;
        EXPECT_NE(record->signal, nullptr);
        EXPECT_EQ(record->reserve1, nullptr);
    }
    for (int32_t other : {0, 8, -1})
        EXPECT_EQ(mask.GetStructureEchangeSortie(other), nullptr);
    for (int32_t i = 0; i < 10; ++i)
        mask.LibereStructureEchangeSortie(1); // more releases than hand-outs: harmless
}

TEST(MaskSequencer, InputsWithoutABufferAndUnknownPortsAreIgnored)
{
    Rig rig;
    stEchangeAudio sync; // a record without a float buffer, as an oscillator's sync output
    initEchange(sync, kTypeSortieSync, kCadenceSample, kFormatNone, nullptr);
    for (int32_t port : {CLeMasque::kPortTap, CLeMasque::kPortStartStop, CLeMasque::kPortAttaque1})
    {
        rig.mask.ConnectionEntree(port, &sync, 3, 0, 0);
        rig.mask.AmountConnectionEntree(3, port, 0, 1.0f);
    }
    Source loud;
    loud.set(1.0f);
    for (int32_t port : {1, 7, 13, -1})
        EXPECT_EQ(rig.mask.ConnectionEntree(port, &loud.record, 4, 0, 0), 0);
    rig.mask.SetTypeTempo(CLeMasque::kTempoDetecte);
    rig.mask.SetLocator(0, 1, 0.0f, 1.0f, -0.25f, 0.0f);
    const Recording rec = rig.record(10);
    // The start/stop input read 0: a stop, the loop stands still; attack 1 kept its 5 ms.
    EXPECT_EQ(rig.mask.GetTempsCourant(), 0.0f);
    EXPECT_NEAR(measuredTime(rec.samples[5], 0.75f, -0.25f, 5), 5.0, 5e-3);
}

TEST(MaskSequencer, FullPortKeepsFifteenLiveEntries)
{
    Rig rig;
    std::vector<Source> sources(16);
    for (int32_t id = 0; id < 16; ++id)
    {
        sources[static_cast<size_t>(id)].set(id < 15 ? 0.0f : 1.0f); // only the sixteenth would start
        EXPECT_EQ(rig.mask.ConnectionEntree(CLeMasque::kPortStartStop,
                                            &sources[static_cast<size_t>(id)].record, id, 0, 0),
                  id < 15 ? 0 : 1);
    }
    rig.run(5);
    EXPECT_EQ(rig.mask.GetTempsCourant(), 0.0f);
    rig.mask.DeconnectionEntree(CLeMasque::kPortStartStop, 0);
    rig.mask.ConnectionEntree(CLeMasque::kPortStartStop, &sources[15].record, 15, 0, 0);
    rig.run(5);
    EXPECT_EQ(rig.mask.GetTempsCourant(), fraction(20.0, kLoop));
}

// ---- lifecycle ----

// A run that uses every part of the sequencer, with its sources.
struct Scenario
{
    Source attack;
    Source release;
    Source startStop;
    void patch(CLeMasque& mask)
    {
        mask.SetMask(1, 3, 2);
        mask.SetAttackReleaseLocator(2.0f, 7.0f, 3.0f, 4.0f);
        for (int32_t j = 0; j < CLeMasque::kNbrLocators; j += 3)
            mask.SetLocator(j, 1, 0.05f * static_cast<float>(j), 0.05f * static_cast<float>(j) + 0.1f,
                            1.0f - 0.1f * static_cast<float>(j), 0.05f * static_cast<float>(j));
        mask.ConnectionEntree(CLeMasque::kPortAttaque1, &attack.record, 1, 0, 0);
        mask.AmountConnectionEntree(1, CLeMasque::kPortAttaque1, 0, 0.3f);
        mask.ConnectionEntree(CLeMasque::kPortRelease2, &release.record, 2, 0, 0);
        mask.AmountConnectionEntree(2, CLeMasque::kPortRelease2, 0, -0.4f);
        mask.ConnectionEntree(CLeMasque::kPortStartStop, &startStop.record, 3, 0, 0);
    }
    void play(Rig& rig, int32_t frames, Recording* rec)
    {
        for (int32_t f = 0; f < frames; ++f)
        {
            attack.set(static_cast<float>(f % 7) / 7.0f);
            release.set(f % 11 == 0 ? 1.0f : 0.0f);
            startStop.set(f % 97 < 80 ? 1.0f : 0.0f);
            if (f == 150)
                rig.mask.ManualStartStop(CLeMasque::kManualStart, 1.0, 3);
            rig.run(1, rec);
        }
    }
};

void expectSameBits(const Recording& got, const Recording& expected)
{
    for (size_t o = 1; o <= 7; ++o)
    {
        ASSERT_EQ(got.samples[o].size(), expected.samples[o].size());
        EXPECT_EQ(std::memcmp(got.samples[o].data(), expected.samples[o].data(),
                              got.samples[o].size() * sizeof(float)),
                  0)
            << "output " << o;
    }
}

TEST(MaskSequencer, InitOnAUsedSequencerMatchesAFreshOneBitForBit)
{
    Scenario freshScenario;
    Rig fresh(kRate, kFrame);
    freshScenario.patch(fresh.mask);
    Recording expected;
    freshScenario.play(fresh, 400, &expected);

    Scenario usedScenario;
    Rig used(kRate, kFrame);
    usedScenario.patch(used.mask);
    usedScenario.play(used, 230, nullptr);
    used.mask.TapTempo();
    used.mask.Init(kRate, kFrame);
    used.mask.SetTypeTempo(CLeMasque::kTempoFixe);
    for (size_t o = 1; o <= 7; ++o)
        used.out[o] = used.mask.GetStructureEchangeSortie(static_cast<int32_t>(o));
    usedScenario.patch(used.mask);
    Recording got;
    usedScenario.play(used, 400, &got);
    expectSameBits(got, expected);
}

TEST(MaskSequencer, RestartKeepsTheLoopAndEveryOutputSampleIsWritten)
{
    // Restart only re-arms the transport: the position, levels and windows carry on. Rendering after it into
    // poisoned buffers gives the twin's output bit for bit, so every sample is written each frame (the
    // one-frame pulses are cleared by ReInitTrigg, as after the voices).
    Scenario a;
    Rig twin(kRate, kFrame);
    a.patch(twin.mask);
    a.play(twin, 120, nullptr);
    Scenario b;
    Rig restarted(kRate, kFrame);
    b.patch(restarted.mask);
    b.play(restarted, 120, nullptr);

    restarted.mask.Restart();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t o = 1; o <= 7; ++o)
        std::fill(restarted.out[o]->signal, restarted.out[o]->signal + kFrame, nan);
    restarted.mask.ReInitTrigg();

    Recording expected;
    a.play(twin, 200, &expected);
    Recording got;
    b.play(restarted, 200, &got);
    expectSameBits(got, expected);
}

TEST(MaskSequencer, FrameAllocatesNothing)
{
    Rig rig(kRate, kFrame);
    Scenario scenario;
    scenario.patch(rig.mask);
    Source pulse;
    rig.mask.ConnectionEntree(CLeMasque::kPortTap, &pulse.record, 9, 0, 0);
    test::AllocationCounter counter;
    scenario.play(rig, 100, nullptr);
    for (int32_t type : {CLeMasque::kTempoDetecte, CLeMasque::kTempoTap, CLeMasque::kTempoHote})
    {
        rig.mask.SetTypeTempo(type);
        for (int32_t f = 0; f < 40; ++f)
        {
            pulse.set(f % 10 == 0 ? 1.0f : 0.0f);
            if (f % 10 == 5)
                rig.mask.TapTempo();
            rig.mask.SetTempoDAW(100.0 + f, 0.5 * f, 1.0);
            rig.mask.StartStop(f % 20 < 15 ? 1 : 0, 0.25 * f);
            rig.run(1);
            (void)rig.mask.GetTempsCourant();
        }
    }
    rig.mask.Restart();
    rig.run(2);
    EXPECT_EQ(counter.count(), 0u);
}

TEST(MaskSequencer, EveryModeRunsCleanWithDefinedOutputs)
{
    std::mt19937 random(1234u); // fixed seed
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t mode : {0, 1})
        for (int32_t maskOn : {0, 1})
            for (int32_t type : {CLeMasque::kTempoHote, CLeMasque::kTempoFixe, CLeMasque::kTempoTap,
                                 CLeMasque::kTempoDetecte})
            {
                Rig rig(kRate, kFrame);
                Source mods[4];
                Source pulse;
                rig.mask.ConnectionEntree(CLeMasque::kPortTap, &pulse.record, 20, 0, 0);
                for (int32_t p = 0; p < 4; ++p)
                {
                    rig.mask.ConnectionEntree(CLeMasque::kPortAttaque1 + p, &mods[p].record, p, 0, 0);
                    rig.mask.AmountConnectionEntree(p, CLeMasque::kPortAttaque1 + p, 0,
                                                    2.0f * unit(random) - 1.0f);
                }
                for (int32_t j = 0; j < CLeMasque::kNbrLocators; ++j)
                    rig.mask.SetLocator(j, unit(random) < 0.7f ? 1 : 0, unit(random), unit(random),
                                        1.0f - 2.0f * unit(random), 1.0f - 2.0f * unit(random));
                rig.mask.SetMask(mode, 1 + static_cast<int32_t>(unit(random) * 7.0f), 1 + mode * 3);
                rig.mask.MaskOnOff(maskOn);
                rig.mask.SetRate(0.1f + 47.9f * unit(random), 1.0, 0.0f, 0);
                rig.mask.SetTypeTempo(type);
                rig.mask.SetTempoDAW(60.0 + 200.0 * static_cast<double>(unit(random)), 0.0, 1.0);
                rig.start();
                for (int32_t f = 0; f < 300; ++f)
                {
                    for (Source& m : mods)
                        m.set(2.0f * unit(random) - 1.0f);
                    pulse.set(f % 23 == 0 ? 1.0f : 0.0f);
                    if (f % 31 == 0)
                        rig.mask.TapTempo();
                    if (f % 50 == 25)
                        rig.mask.StartStop(f % 100 == 25 ? 0 : 1, 4.0 * static_cast<double>(unit(random)));
                    rig.mask.Traitement();
                    for (size_t o = 1; o <= 7; ++o)
                        for (int32_t i = 0; i < kFrame; ++i)
                        {
                            const float x = rig.out[o]->signal[i];
                            ASSERT_TRUE(std::isfinite(x) && x >= -1.0f && x <= 1.0f)
                                << "mode " << mode << " type " << type << " output " << o;
                        }
                    rig.mask.ReInitTrigg();
                    ASSERT_LE(rig.mask.GetTempsCourant(), 1.0f);
                }
            }
}

TEST(MaskSequencer, UnusedOrFreedSequencerTouchesNoBuffer)
{
    CLeMasque never;
    EXPECT_EQ(never.GetStructureEchangeSortie(CLeMasque::kSortieGate)->signal, nullptr);
    never.Traitement();
    never.ReInitTrigg();
    never.SetLocator(0, 1, 0.0f, 1.0f, 1.0f, 1.0f);
    never.Fin();

    CLeMasque freed;
    freed.Init(kRate, kFrame);
    freed.Fin();
    freed.Fin();
    freed.StartStop(1, 0.0);
    freed.Traitement();
    freed.ReInitTrigg();
    EXPECT_EQ(freed.Init(kRate, kFrame), 0); // a new Init after Fin
    EXPECT_NE(freed.GetStructureEchangeSortie(CLeMasque::kSortieGate)->signal, nullptr);
    freed.Traitement();
}

TEST(MaskSequencer, InstancesAreCounted)
{
    test::expectInstancesCounted<CLeMasque>();
}

// A host's time signature can give 0 beats or 0 bars: the loop still lasts at least one beat of one bar.
TEST(MaskSequencer, ZeroBeatsOrBarsKeepALoopOfOneBeat)
{
    struct Case
    {
        int32_t beats, bars;
        size_t turn; // sample of the first loop pulse (one beat: 500 samples)
    };
    for (const Case c : {Case{0, 1, 499}, Case{1, 0, 499}, Case{0, 0, 499}, Case{-3, 2, 999}})
    {
        SCOPED_TRACE(testing::Message() << c.beats << " beats, " << c.bars << " bars");
        Rig rig;
        rig.mask.SetMask(0, c.beats, c.bars);
        rig.start();
        const Recording rec = rig.record(300);
        const std::vector<float>& pulse = rec.samples[CLeMasque::kSortieBoucle];
        EXPECT_EQ(pulseSample(pulse, kShortFrame), c.turn);
        EXPECT_TRUE(std::isfinite(rig.mask.GetTempsCourant()));
    }
}

} // namespace
} // namespace velto
