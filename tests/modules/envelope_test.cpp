// Tests of CEnveloppe: stage timing, gates, transitions, modulation ports, end values and the state test.
#include "modules/envelope.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/exchange_source.h"
#include "support/instance_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

// The sample rate handed to Init in every rig unless a test passes its own; the delay, hold and
// off-time tests use 1000 so one sample is one millisecond.
constexpr float kRate = 44100.0f;
// Samples per frame, used both for Init and for every Source, so each appended frame in Rig adds
// exactly 44 samples and sample index n lies in frame n / 44.
constexpr int32_t kFrame = 44;

// A controllable source: one frame whose every sample holds the value last set.
struct Source : test::ExchangeSource
{
    // Built with the same frame length as the envelope, so a connected port reads a whole frame of
    // the value last set.
    Source() : ExchangeSource(kCadenceSample, kFormatUnipolar, kFrame) {}
};

// An envelope with all four outputs held, a gate on port 21 and, in the live wiring, a trigger on port 20.
struct Rig
{
    CEnveloppe env;
    Source gate;
    Source trigger;
    // Filled in the constructor with the exchange records of four consecutive outputs starting at
    // kSortieUnipolaire; the test reads each frame's samples through these pointers after
    // Traitement.
    std::array<stEchangeAudio*, 4> outputs{};
    std::vector<float> p;     // output 24, every frame appended
    std::vector<float> level; // output 25
    // The value Traitement returns for each frame, one entry per call to frame(), so states[k] is
    // the state reported after frame k.
    std::vector<int32_t> states;

    // Init must run before the outputs are fetched and the ports connected; only the live wiring
    // adds the trigger port, so the gate-only rigs start notes from the gate level alone.
    explicit Rig(bool withTrigger, float rate = kRate)
    {
        env.Init(rate, kFrame);
        for (int32_t i = 0; i < 4; ++i)
            outputs[static_cast<size_t>(i)] =
                env.GetStructureEchangeSortie(CEnveloppe::kSortieUnipolaire + i);
        if (withTrigger)
            env.ConnectionTrigg(CEnveloppe::kPortTrigger, &trigger.record, 1);
        // The gate is always connected, so every rig can hold, release or start a note through
        // gate.set().
        env.ConnectionTrigg(CEnveloppe::kPortGate, &gate.record, 2);
    }

    int32_t frame()
    {
        // The returned state is recorded before the samples are copied, keeping states and the
        // sample vectors aligned frame by frame.
        const int32_t state = env.Traitement();
        states.push_back(state);
        p.insert(p.end(), outputs[0]->signal, outputs[0]->signal + kFrame);
        level.insert(level.end(), outputs[1]->signal, outputs[1]->signal + kFrame);
        trigger.set(0.0f); // a trigger lasts one frame
        return state;
    }
    // Runs n frames in a row; with n of zero or less nothing is rendered and nothing is appended.
    void frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            frame();
    }
    // The keyboard's note: a one-frame trigger with the gate raised.
    void noteOn()
    {
        // Both sources are set before the next frame; frame() clears the trigger after rendering,
        // so the trigger is high for that one frame while the gate stays raised until noteOff.
        trigger.set(1.0f);
        gate.set(1.0f);
    }
    void noteOff() { gate.set(0.0f); }
    // Equals the index that the next frame's first sample of output 24 will take, which the tests
    // use to mark where a stage starts.
    size_t sampleCount() const { return p.size(); }
};

// Returns the first index at or after from whose value satisfies pred, or v.size() when none does;
// callers either assert the result is below size or use it as an end point.
size_t firstIndex(const std::vector<float>& v, size_t from, bool (*pred)(float))
{
    for (size_t i = from; i < v.size(); ++i)
        if (pred(v[i]))
            return i;
    return v.size();
}

// Distinct consecutive values of a sequence.
std::vector<int32_t> runs(const std::vector<int32_t>& v)
{
    std::vector<int32_t> out;
    // For example {2, 2, 3, 3, 3, 2} gives {2, 3, 2}: a state that returns later appears again,
    // which the loop and multi-trigger tests rely on.
    for (int32_t x : v)
        if (out.empty() || out.back() != x)
            out.push_back(x);
    return out;
}

// ---- the timing table ----

struct AttackCase
{
    const char* name;
    float attackMs;
    int32_t order;
    // Counted from the first attack sample as 1, so the peak's index in p is attackStart + sample
    // - 1.
    size_t sample; // attack sample (1-based) in which the envelope passes 0.999 of the peak
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const AttackCase& c, std::ostream* os)
{
    *os << c.name;
}

class AttackTiming : public ::testing::TestWithParam<AttackCase>
{
};

// Runs a gate-only note with the sustain at 1.0, so the attack's target and the sustain are the
// same level and the first sample at 1.0 marks the attack's end.
TEST_P(AttackTiming, ReachesThePeakInTheStatedSample)
{
    const AttackCase c = GetParam();
    Rig rig(false);
    rig.env.NiveauSustain(1.0f);
    rig.env.TempsAttaque(c.attackMs);
    rig.env.SetOrdre(c.order, 0, 0, 0, 0);
    rig.gate.set(1.0f);
    rig.frames(40);
    // Frame 0 plays the note-on-while-off frame, sample 0 of frame 1 is the delay, the attack starts after
    // it.
    const size_t attackStart = kFrame + 1;
    // Sample 44 is the delay sample and must still be 0; sample 45 is the first attack sample and
    // must already be above 0, which pins where the count starts.
    ASSERT_EQ(rig.p[attackStart - 1], 0.0f);
    ASSERT_GT(rig.p[attackStart], 0.0f);
    const size_t peak = firstIndex(rig.p, 0, [](float x) { return x >= 1.0f; });
    // For the 1 ms first-order case the peak must be at index 45 + 129 - 1 = 173; the next line
    // checks the sample before it has not yet passed 0.999.
    EXPECT_EQ(peak - attackStart + 1, c.sample);
    EXPECT_LT(rig.p[peak - 1], 0.999f);
}

// Order 1 takes more than twice as many samples as order 0 for the same attack time, 129 against
// 56 at 1 ms and 1286 against 552 at 10 ms.
INSTANTIATE_TEST_SUITE_P(Envelope, AttackTiming,
                         ::testing::Values(AttackCase{"1ms_order_1", 1.0f, 1, 129},
                                           AttackCase{"1ms_order_0", 1.0f, 0, 56},
                                           AttackCase{"10ms_order_1", 10.0f, 1, 1286},
                                           AttackCase{"10ms_order_0", 10.0f, 0, 552}),
                         test::kCaseName);

struct ReleaseCase
{
    const char* name;
    int32_t order;
    size_t sample; // release sample (1-based) in which p falls below 0.001 and the envelope ends
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReleaseTiming : public ::testing::TestWithParam<ReleaseCase>
{
};

// The attack is 1 ms and ten frames are played first, so the note is settled in sustain at exactly
// 1.0 before the gate drops.
TEST_P(ReleaseTiming, EndsInTheStatedSample)
{
    const ReleaseCase c = GetParam();
    Rig rig(false);
    rig.env.NiveauSustain(1.0f);
    rig.env.TempsAttaque(1.0f);
    rig.env.TempsRelease(10.0f);
    rig.env.SetOrdre(1, 0, c.order, 0, 0);
    rig.gate.set(1.0f);
    rig.frames(10);
    ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
    ASSERT_EQ(rig.p.back(), 1.0f);
    rig.noteOff();
    // After ten frames this is 440, the index of the first sample rendered with the gate low.
    const size_t releaseStart = rig.sampleCount();
    rig.frames(110);
    const size_t end = firstIndex(rig.p, releaseStart, [](float x) { return x == 0.0f; });
    // For order 0 the first exact zero is at index 440 + 788 - 1 = 1227; the sample before it must
    // still be at least 0.001, so the envelope ends by a jump to 0 rather than by a slow approach.
    EXPECT_EQ(end - releaseStart + 1, c.sample);
    EXPECT_GE(rig.p[end - 1], 0.001f);
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatFini);
}

INSTANTIATE_TEST_SUITE_P(Envelope, ReleaseTiming,
                         ::testing::Values(ReleaseCase{"order_0", 0, 788}, ReleaseCase{"order_1", 1, 4167}),
                         test::kCaseName);

// Renders a gate note (on for `onFrames`, then off) and returns output 24.
template <class Setup>
std::vector<float> renderNote(Setup setup, int32_t onFrames = 20, int32_t offFrames = 60, float rate = kRate)
{
    Rig rig(false, rate);
    rig.env.NiveauSustain(0.5f);
    rig.env.SetOrdre(1, 0, 0, 0, 0);
    setup(rig.env);
    rig.gate.set(1.0f);
    rig.frames(onFrames);
    rig.noteOff();
    rig.frames(offFrames);
    return rig.p;
}

// Each stage is rendered three times with a half sustain: a setting below the floor must give the
// same samples as the floor itself, and a longer setting must differ, so the comparison does not
// pass merely because the stage ignores its time.
TEST(Envelope, StageTimesBelowTheirFloorsPlayAsTheFloor)
{
    using Setter = void (CEnveloppe::*)(float) noexcept;
    struct FloorCase
    {
        const char* name;
        Setter setter;
        float below;
        float floor;
        float longer;
    };
    // The floors are 0.001 ms for the attack, 0.1 ms for the decay and 10 ms for the release; the
    // release case uses 5 ms as the value below it.
    const FloorCase cases[] = {
        {"attack", &CEnveloppe::TempsAttaque, 0.0f, 0.001f, 3.0f},
        {"decay", &CEnveloppe::TempsDecay, 0.0f, 0.1f, 3.0f},
        {"release", &CEnveloppe::TempsRelease, 5.0f, 10.0f, 20.0f},
    };
    for (const FloorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto below = renderNote([&](CEnveloppe& e) { (e.*c.setter)(c.below); });
        const auto floor = renderNote([&](CEnveloppe& e) { (e.*c.setter)(c.floor); });
        const auto longer = renderNote([&](CEnveloppe& e) { (e.*c.setter)(c.longer); });
        // Compares whole vectors of output 24, so any sample that differs fails the case.
        EXPECT_EQ(below, floor);
        EXPECT_NE(floor, longer);
    }
}

// ---- delay ----

struct DelayCase
{
    const char* name;
    float timeMs;
    double factor;
    float tempo;
    int32_t sync;
    int32_t expectedMs;
};

void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << c.name;
}

class DelayTime : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(DelayTime, HoldsTheNoteForTheDelay)
{
    const DelayCase c = GetParam();
    Rig rig(false, 1000.0f); // one sample per millisecond
    rig.env.NiveauSustain(1.0f);
    // As the cases read, at 120 beats per minute a beat is 500 ms: a factor of 2.0 gives two
    // beats, 1000 ms, and -4.0 gives a quarter beat, 125 ms; with no tempo or with sync 0 the
    // plain 100 ms is used.
    rig.env.TempsDelay(c.timeMs, c.factor, c.tempo, c.sync);
    rig.gate.set(1.0f);
    rig.frames(30);
    // The delay frame count starts with the frame after the note-on frame and ends one sample after EchDelay.
    const size_t rise = firstIndex(rig.p, 0, [](float x) { return x > 0.0f; });
    // With one sample per millisecond, a 100 ms delay puts the first positive sample at index 44 +
    // 1 + 100 = 145.
    EXPECT_EQ(static_cast<int64_t>(rise) - kFrame - 1, c.expectedMs);
}

// Thirty frames of 44 samples give 1320 samples, enough for the longest case whose rise comes at
// index 1045.
INSTANTIATE_TEST_SUITE_P(Envelope, DelayTime,
                         ::testing::Values(DelayCase{"two_beats_at_120", 100.0f, 2.0, 120.0f, 1, 1000},
                                           DelayCase{"a_quarter_beat", 100.0f, -4.0, 120.0f, 1, 125},
                                           DelayCase{"no_tempo_milliseconds", 100.0f, 2.0, 0.0f, 1, 100},
                                           DelayCase{"sync_off", 100.0f, 2.0, 120.0f, 0, 100}),
                         test::kCaseName);

// ---- gates ----

struct GateCase
{
    const char* name;
    std::vector<float> gateLevels; // one per frame
    int32_t expectedState;
};

TEST(Envelope, GateHasHysteresis)
{
    // The gate turns on at 0.5 but not at 0.4, and turns off below 0.1 but not at 0.1; once
    // released, a gate at 0.3 stays below the on level and does not start a new note.
    const GateCase cases[] = {
        {"0.5 starts a note", {0.5f}, CEnveloppe::kEtatDelay},
        {"0.4 is not above the on level", {0.4f, 0.4f}, CEnveloppe::kEtatOff},
        {"0.25 after 0.5 keeps the note", {0.5f, 0.5f, 0.25f, 0.25f}, CEnveloppe::kEtatAttaque},
        {"0.1 is not below the off level", {0.5f, 0.5f, 0.1f}, CEnveloppe::kEtatAttaque},
        {"0.09 releases", {0.5f, 0.5f, 0.09f}, CEnveloppe::kEtatRelease},
        {"0.3 after a release does not restart", {0.5f, 0.5f, 0.0f, 0.3f}, CEnveloppe::kEtatRelease},
    };
    // Attack and release are both 200 ms so neither stage can finish within the four frames of a
    // case, keeping the expected state stable.
    for (const GateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        rig.env.TempsAttaque(200.0f);
        rig.env.TempsRelease(200.0f);
        for (float g : c.gateLevels)
        {
            rig.gate.set(g);
            rig.frame();
        }
        EXPECT_EQ(rig.states.back(), c.expectedState);
    }
}

TEST(Envelope, GateAtQuarterLevelKeepsTheSustain)
{
    Rig rig(false);
    rig.env.NiveauSustain(0.5f);
    rig.gate.set(0.5f);
    // Ten frames with the default times are enough to reach sustain; the gate then drops to 0.25,
    // between the off and on levels, and the sustain must hold at exactly 0.5.
    rig.frames(10);
    ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
    rig.gate.set(0.25f);
    rig.frames(10);
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
    EXPECT_EQ(rig.p.back(), 0.5f);
}

TEST(Envelope, GateNoteWalksThroughEveryStage)
{
    Rig rig(false);
    rig.env.NiveauSustain(0.5f);
    rig.env.TempsAttaque(5.0f);
    rig.env.TempsDecay(5.0f);
    rig.env.TempsRelease(20.0f);
    rig.env.SetOrdre(1, 0, 0, 0, 0);
    rig.gate.set(1.0f);
    // Thirty frames cover the 5 ms attack and 5 ms decay; the forty frames after noteOff cover the
    // 20 ms release, so the run list must end in kEtatFini.
    rig.frames(30);
    rig.noteOff();
    rig.frames(40);
    const std::vector<int32_t> expected = {CEnveloppe::kEtatDelay,   CEnveloppe::kEtatAttaque,
                                           CEnveloppe::kEtatDecay,   CEnveloppe::kEtatSustain,
                                           CEnveloppe::kEtatRelease, CEnveloppe::kEtatFini};
    EXPECT_EQ(runs(rig.states), expected);
}

// With the trigger wired, the one-frame pulse starts the note and the gate raised with it keeps
// the note in sustain; dropping the gate moves to release on the very next frame.
TEST(Envelope, TriggerPulseStartsANoteThatTheGateHolds)
{
    Rig rig(true);
    rig.env.NiveauSustain(0.5f);
    rig.noteOn();
    rig.frames(20);
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
    rig.noteOff();
    rig.frame();
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatRelease);
}

TEST(Envelope, TriggerWithoutGatePlaysThroughToTheEnd)
{
    Rig rig(true);
    rig.env.NiveauSustain(0.5f);
    rig.trigger.set(1.0f);
    // The gate is never raised here, so after the pulse the note cannot hold a sustain and must go
    // straight on to its release.
    rig.frames(60);
    const std::vector<int32_t> expected = {CEnveloppe::kEtatDelay, CEnveloppe::kEtatAttaque,
                                           CEnveloppe::kEtatRelease, CEnveloppe::kEtatFini};
    std::vector<int32_t> seen = runs(rig.states);
    // Decay and sustain may both pass inside one frame; what matters is that the release follows at once.
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                              [](int32_t s)
                              { return s == CEnveloppe::kEtatDecay || s == CEnveloppe::kEtatSustain; }),
               seen.end());
    EXPECT_EQ(seen, expected);
}

TEST(Envelope, RetriggerDuringReleaseRestartsFromTheCurrentValue)
{
    // A 100 ms release lasts thousands of samples, so after five frames the value is still well
    // between 0 and 1 when the new note arrives.
    Rig rig(true);
    rig.env.NiveauSustain(1.0f);
    rig.env.TempsRelease(100.0f);
    rig.noteOn();
    rig.frames(10);
    rig.noteOff();
    rig.frames(5);
    ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatRelease);
    // The last sample of the fifth release frame, which the retriggered note must continue from
    // without a jump to 0.
    const float current = rig.p.back();
    ASSERT_GT(current, 0.1f);
    ASSERT_LT(current, 0.99f);
    rig.noteOn();
    const size_t start = rig.sampleCount();
    rig.frame();
    EXPECT_EQ(rig.p[start], current);     // the delay holds EchDelay + 1 = 1 sample
    EXPECT_GT(rig.p[start + 1], current); // then the attack rises from there
    rig.frames(10);
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
}

// On an idle envelope the note-on frame plays in kEtatDelay and every one of its 44 samples of
// output 24 stays at 0.
TEST(Envelope, NoteOnAnIdleEnvelopeHoldsLissage1ForTheWholeFrame)
{
    Rig rig(true);
    rig.noteOn();
    rig.frame();
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatDelay);
    EXPECT_TRUE(std::all_of(rig.p.begin(), rig.p.end(), [](float x) { return x == 0.0f; }));
}

TEST(Envelope, FastReleaseFiresOncePerNote)
{
    Rig rig(false);
    Source fast;
    // The fast-release port is a trigger port like the gate, here with its own id 3; the Source
    // keeps its value between frames, unlike the rig's trigger.
    rig.env.ConnectionTrigg(CEnveloppe::kPortReleaseRapide, &fast.record, 3);
    rig.env.TempsAttaque(100.0f);
    rig.gate.set(1.0f);
    rig.frames(3);
    ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatAttaque);
    // Set during the attack, which at 100 ms is still running after three frames.
    fast.set(1.0f);
    rig.frame();
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatReleaseRapide);
    // The 10 ms release runs out and the held gate starts the next note.
    fast.set(0.0f);
    // The expected run list shows no second kEtatDelay before the second kEtatAttaque.
    rig.frames(20);
    const std::vector<int32_t> expected = {CEnveloppe::kEtatDelay, CEnveloppe::kEtatAttaque,
                                           CEnveloppe::kEtatReleaseRapide, CEnveloppe::kEtatFini,
                                           CEnveloppe::kEtatAttaque};
    EXPECT_EQ(runs(rig.states), expected);
    // The next note re-armed it.
    fast.set(1.0f);
    rig.frame();
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatReleaseRapide);
}

TEST(Envelope, DisconnectingATriggerPortReleasesTheNote)
{
    // After five frames the note is past its start but not yet released, so the state change below
    // can only come from the disconnect call.
    Rig rig(true);
    rig.noteOn();
    rig.frames(5);
    ASSERT_NE(rig.states.back(), CEnveloppe::kEtatRelease);
    rig.env.DeconnectionTrigg(CEnveloppe::kPortAux, 99); // no entry there: still a note-off
    EXPECT_EQ(rig.env.GetEtat(), CEnveloppe::kEtatRelease);
}

// The last SetOrdre argument set to 1 makes the note cycle: with the gate held there is no
// sustain, and each cycle passes through a release before the next attack.
TEST(Envelope, LoopCyclesWithoutSustainAndGoesOnAfterNoteOff)
{
    Rig rig(false);
    rig.env.NiveauSustain(0.5f);
    rig.env.TempsAttaque(5.0f);
    rig.env.TempsDecay(5.0f);
    rig.env.TempsRelease(20.0f);
    rig.env.SetOrdre(1, 0, 0, 0, 1);
    rig.gate.set(1.0f);
    rig.frames(100);
    rig.noteOff();
    rig.frames(100);
    const auto seen = runs(rig.states);
    // At least three release runs in the run list show the cycle repeats while the gate is held.
    EXPECT_GE(std::count(seen.begin(), seen.end(), CEnveloppe::kEtatRelease), 3);
    // states[100] is the first frame after noteOff; in the hundred frames from there the envelope
    // never reports kEtatFini and still starts new attacks.
    EXPECT_EQ(std::count(rig.states.begin() + 100, rig.states.end(), CEnveloppe::kEtatFini), 0);
    EXPECT_GT(std::count(rig.states.begin() + 100, rig.states.end(), CEnveloppe::kEtatAttaque), 0);
}

// ---- hold, slope and off-time paths (one sample per millisecond) ----

struct TimedPortCase
{
    float timeMs;
    float portSum; // 0: port left empty
    size_t expected;
};

TEST(Envelope, HoldStaysAtThePeakForTheOnTime)
{
    // Samples at exactly the peak: the attack's last sample, then EchOn hold samples.
    const TimedPortCase cases[] = {{3.0f, 0.0f, 4}, {3.0f, 0.002f, 6}, {3.0f, -0.01f, 1}};
    // A port sum of 0 leaves the port unconnected, so the first case measures the plain 3 ms hold:
    // four samples at 1.0, the attack's last one plus three hold samples; a sum of 0.002 gives six
    // and -0.01 gives one.
    for (const TimedPortCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.timeMs << " ms, port " << c.portSum);
        Rig rig(false, 1000.0f);
        Source mod;
        mod.set(c.portSum);
        // Each connected port gets id 5 and an amount of 1.0, so the port's value reaches the hold
        // time unscaled by the amount.
        if (c.portSum != 0.0f)
        {
            rig.env.ConnectionEntree(CEnveloppe::kPortTempsOn, &mod.record, 5, 0, 0);
            rig.env.AmountConnectionEntree(5, CEnveloppe::kPortTempsOn, 0, 1.0f);
        }
        rig.env.NiveauSustain(0.3f);
        rig.env.TempsOn(c.timeMs);
        rig.gate.set(1.0f);
        rig.frames(3);
        // Counts every sample exactly equal to 1.0 across the three frames; the sustain at 0.3
        // keeps later stages from adding more.
        EXPECT_EQ(static_cast<size_t>(std::count(rig.p.begin(), rig.p.end(), 1.0f)), c.expected);
    }
}

TEST(Envelope, OffTimePauseSeparatesTheLoops)
{
    // From the end of a release to the next rise: the pause of EchOff + 1 samples, one delay sample, then the
    // attack's first sample.
    const TimedPortCase cases[] = {{5.0f, 0.0f, 8}, {5.0f, -0.01f, 3}, {5.0f, 0.01f, 18}};
    // The trigger rig starts one note; the off-time mode and the loop make the envelope release
    // and then start again after the pause, within four frames at one sample per millisecond.
    for (const TimedPortCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.timeMs << " ms, port " << c.portSum);
        Rig rig(true, 1000.0f);
        Source mod;
        mod.set(c.portSum);
        if (c.portSum != 0.0f)
        {
            rig.env.ConnectionEntree(CEnveloppe::kPortTempsOff, &mod.record, 5, 0, 0);
            rig.env.AmountConnectionEntree(5, CEnveloppe::kPortTempsOff, 0, 1.0f);
        }
        rig.env.NiveauSustain(0.5f);
        rig.env.TempsOff(c.timeMs);
        rig.env.SetOrdre(0, 0, 0, 1, 1); // off-time mode, looping
        rig.trigger.set(1.0f);
        rig.frames(4);
        // The peak is found first so that the search for the end skips the zeros before the first
        // rise.
        const size_t peak = firstIndex(rig.p, 0, [](float x) { return x >= 1.0f; });
        const size_t end = firstIndex(rig.p, peak, [](float x) { return x == 0.0f; });
        const size_t rise = firstIndex(rig.p, end, [](float x) { return x > 0.0f; });
        // If no second rise came within the four frames, rise would equal p.size() and the
        // difference below would be meaningless, so this must hold first.
        ASSERT_LT(rise, rig.p.size());
        EXPECT_EQ(rise - end, c.expected);
    }
}

TEST(Envelope, SlopeStageFallsToItsLevelBeforeTheDecay)
{
    // Sustain 0.2 sits below the slope level 0.7, so a decay after the slope still has a visible
    // fall, and the run list must show the slope stage between attack and decay.
    Rig rig(false);
    rig.env.NiveauSustain(0.2f);
    rig.env.NiveauSlop(0.7f);
    rig.env.TempsSlop(2.0f); // the slope aims at its own level: about six time constants to end
    rig.env.TempsDecay(5.0f);
    rig.gate.set(1.0f);
    rig.frames(60);
    const std::vector<int32_t> expected = {CEnveloppe::kEtatDelay, CEnveloppe::kEtatAttaque,
                                           CEnveloppe::kEtatSlop, CEnveloppe::kEtatDecay,
                                           CEnveloppe::kEtatSustain};
    EXPECT_EQ(runs(rig.states), expected);
    // The slope hands over to the decay just below 0.7 + 0.001, without a jump.
    const size_t intoDecay = static_cast<size_t>(
        std::find(rig.states.begin(), rig.states.end(), CEnveloppe::kEtatDecay) - rig.states.begin());
    // intoDecay * kFrame - 1 is the last sample of the frame before the first frame reporting
    // kEtatDecay; it must lie between 0.3 and 0.75, near the slope level.
    EXPECT_LT(rig.p[intoDecay * kFrame - 1], 0.75f);
    EXPECT_GT(rig.p[intoDecay * kFrame - 1], 0.3f);
}

// ---- multi-trigger ----

TEST(Envelope, MultiTriggerStepsRiseFromTheSustainToThePeak)
{
    // A trigger without a held gate: the steps run on their own (a held gate would restart them once done).
    Rig rig(true);
    rig.env.NiveauSustain(0.4f);
    rig.env.TempsAttaque(20.0f); // the first frame of the attack, aiming at the full peak, stays below 0.4
    // The second argument counts steps from 0, so 2 gives three steps.
    rig.env.TypeMulti(1, 2);     // three steps
    rig.trigger.set(1.0f);
    rig.frames(100);
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatFini);
    // Each step ends on its exact level, then decays to the end level before the next one; the last one
    // releases from the full peak.
    std::vector<float> peaks;
    // best holds the highest value since the last drop below 0.01; a drop after a maximum above
    // 0.05 closes one step and records its peak.
    float best = 0.0f;
    for (float x : rig.p)
    {
        if (x < 0.01f && best > 0.05f)
        {
            peaks.push_back(best);
            best = 0.0f;
        }
        best = std::max(best, x);
    }
    // Exact float equality: three equal steps from the sustain 0.4 to the peak 1.0 must land on
    // 0.4, 0.7 and 1.0 with no rounding error.
    EXPECT_EQ(peaks, (std::vector<float>{0.4f, 0.7f, 1.0f}));
}

TEST(Envelope, MultiTriggerWithOneStepOrAHoldEnds)
{
    struct Case
    {
        const char* name;
        int32_t steps; // TypeMulti's n; the envelope plays n + 1 steps
        float onMs;
    };
    // A step count of -1 is played like 0; the hold cases add a 2 ms on time at the top of each
    // step.
    const Case cases[] = {{"one step", 0, 0.0f},
                          {"no step", -1, 0.0f},
                          {"one step with hold", 0, 2.0f},
                          {"three steps with hold", 2, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(true);
        rig.env.NiveauSustain(0.4f);
        rig.env.TypeMulti(1, c.steps);
        rig.env.TempsOn(c.onMs);
        rig.trigger.set(1.0f);
        rig.frames(200);
        EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatFini);
        // Two hundred frames are long enough for every case to finish; every sample must be finite
        // and never above 1.0, while the largest sample must be exactly 1.0.
        EXPECT_TRUE(
            std::all_of(rig.p.begin(), rig.p.end(), [](float x) { return std::isfinite(x) && x <= 1.0f; }));
        EXPECT_EQ(*std::max_element(rig.p.begin(), rig.p.end()), 1.0f);
    }
}

// ---- modulation ports ----

TEST(Envelope, AttackTimePortScalesTheTimeByPowersOfTwo)
{
    struct Case
    {
        float sum;
        float attackMs;
        float equivalentMs;
    };
    // A sum of 0.125 doubles 3 ms into 6 ms; -1 shortens 1 ms below the 0.1 ms floor of a
    // modulated attack, so it plays as 0.1 ms; 0 leaves 3 ms as it is.
    const Case cases[] = {{0.125f, 3.0f, 6.0f}, {-1.0f, 1.0f, 0.1f}, {0.0f, 3.0f, 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sum);
        Source mod;
        mod.set(c.sum);
        // The port is connected inside renderNote's setup, after Init and before the gate rises,
        // so the modulation applies from the note's start.
        const auto modulated = renderNote(
            [&](CEnveloppe& e)
            {
                e.TempsAttaque(c.attackMs);
                e.ConnectionEntree(CEnveloppe::kPortTempsAttaque, &mod.record, 7, 0, 0);
                e.AmountConnectionEntree(7, CEnveloppe::kPortTempsAttaque, 0, 1.0f);
            });
        const auto plain = renderNote(
            [&](CEnveloppe& e)
            {
                // The floor of a modulated attack is 0.1 ms; set it directly (above the setter's own floor).
                e.TempsAttaque(c.equivalentMs);
            });
        // Equality of every sample shows the port changes nothing but the attack time.
        EXPECT_EQ(modulated, plain);
    }
}

TEST(Envelope, OutputLevelPortFollowsTheVersionLaw)
{
    struct Case
    {
        int32_t version;
        int32_t bipolaire;
        float amount;
        float value;
        float level;
    };
    // With p settled at 1.0, output 25 carries the level factor alone; for version 1 bipolar, 1 +
    // (2 x 0 - 1) x 0.5 = 0.5 and 1 + (2 x 1 - 1) x 0.5 = 1.5, which is limited to 1.0.
    const Case cases[] = {
        {1, 1, 0.5f, 0.0f, 0.5f},   // 1 + (2u - 1) x amount
        {1, 1, 0.5f, 1.0f, 1.0f},   // limited from 1.5
        {0, 0, 1.0f, 0.25f, 0.25f}, // product
        {0, 1, 1.0f, 0.25f, 1.25f}, // 1 + u x amount
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.version << " bipolaire " << c.bipolaire << " value " << c.value);
        Rig rig(false);
        Source mod;
        mod.set(c.value);
        rig.env.SetVersion(c.version);
        rig.env.NiveauSustain(1.0f);
        rig.env.ConnectionEntree(CEnveloppe::kPortNiveauSortie, &mod.record, 7, c.bipolaire, 0);
        rig.env.AmountConnectionEntree(7, CEnveloppe::kPortNiveauSortie, 0, c.amount);
        rig.gate.set(1.0f);
        rig.frames(10);
        // The sustain of 1.0 must be reached first, so any difference in output 25 comes from the
        // port alone.
        ASSERT_EQ(rig.p.back(), 1.0f);
        EXPECT_FLOAT_EQ(rig.level.back(), c.level);
    }
}

TEST(Envelope, SettledSustainHoldsItsLevelAndGlidesToANewOne)
{
    Rig rig(false);
    rig.env.NiveauSustain(0.8f);
    rig.gate.set(1.0f);
    rig.frames(400);
    ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
    const float held = rig.p.back();
    EXPECT_NEAR(held, 0.8f, 1e-6f);
    // Checks the last hundred frames sample by sample, so the held sustain must not drift even in
    // the last bit.
    for (size_t i = rig.sampleCount() - 100 * kFrame; i < rig.sampleCount(); ++i)
        ASSERT_EQ(rig.p[i], held) << i;

    // A new level: the smoother leaves the held value at once and glides down, sample by sample.
    rig.env.NiveauSustain(0.3f);
    const size_t start = rig.sampleCount();
    // Two frames after the new level: the first sample already lies below the old value and each
    // later one below its predecessor.
    rig.frames(2);
    EXPECT_LT(rig.p[start], held);
    for (size_t i = start + 1; i < rig.sampleCount(); ++i)
        ASSERT_LT(rig.p[i], rig.p[i - 1]) << i;
    rig.frames(400);
    EXPECT_NEAR(rig.p.back(), 0.3f, 1e-6f);
}

TEST(Envelope, SustainPortScalesTheSustainLevel)
{
    struct Case
    {
        int32_t version;
        float value;
        float sustain;
    };
    // Version 0 multiplies by u x amount; version 1 adds u x amount to 1.
    const Case cases[] = {{0, 0.5f, 0.4f}, {1, 0.5f, 1.2f}, {0, -1.0f, 0.0f}};
    // Version 0 multiplies 0.8 by 0.5 for 0.4 and by -1.0 for -0.8, which reads 0.0; version 1
    // gives 0.8 x (1 + 0.5) = 1.2, above 1.0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Rig rig(false);
        Source mod;
        mod.set(c.value);
        rig.env.SetVersion(c.version);
        rig.env.NiveauSustain(0.8f);
        rig.env.ConnectionEntree(CEnveloppe::kPortSustain, &mod.record, 7, 0, 0);
        rig.env.AmountConnectionEntree(7, CEnveloppe::kPortSustain, 0, 1.0f);
        rig.gate.set(1.0f);
        rig.frames(20);
        ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatSustain);
        EXPECT_FLOAT_EQ(rig.p.back(), c.sustain);
    }
}

TEST(Envelope, ReglageStretchesEveryTimeAndKeepsTheStoredTimes)
{
    // Returns the zero-based index of the first exact zero after noteOff, counted from the first
    // release sample; adding 1 gives the sample count used by ReleaseTiming.
    auto releaseLength = [](float reglage, float releaseMs)
    {
        Rig rig(false);
        rig.env.NiveauSustain(1.0f);
        rig.env.TempsRelease(releaseMs);
        rig.env.SetReglage(reglage);
        rig.gate.set(1.0f);
        rig.frames(10);
        rig.noteOff();
        const size_t start = rig.sampleCount();
        rig.frames(60);
        return static_cast<int64_t>(firstIndex(rig.p, start, [](float x) { return x == 0.0f; }) - start);
    };
    // A reglage of 2 on a 10 ms release plays within one sample of a plain 12 ms release.
    EXPECT_NEAR(releaseLength(2.0f, 10.0f), releaseLength(0.0f, 12.0f), 1);
    // Without reglage the 10 ms release takes 788 samples, the same as the order 0 case in
    // ReleaseTiming.
    EXPECT_EQ(releaseLength(0.0f, 10.0f) + 1, 788);

    Rig rig(false);
    rig.env.TempsRelease(10.0f);
    rig.env.SetReglage(2.0f);
    // Setting reglage back to 0 must restore the stored 10 ms release, proven by the 788 samples
    // below.
    rig.env.SetReglage(0.0f);
    rig.env.NiveauSustain(1.0f);
    rig.gate.set(1.0f);
    rig.frames(10);
    rig.noteOff();
    const size_t start = rig.sampleCount();
    rig.frames(30);
    // firstIndex returns p.size() if no zero is found, which would fail this equality rather than
    // pass it.
    EXPECT_EQ(firstIndex(rig.p, start, [](float x) { return x == 0.0f; }) - start + 1, 788u);
}

// ---- outputs and state ----

TEST(Envelope, FinishedEnvelopeWritesExactEndValuesAndNoDenormals)
{
    Rig rig(true);
    // The outputs after the note end are checked against fixed end values; output 27 is expected
    // to end at -0.5 with this out level of 0.5.
    rig.env.SetOutLevel(0.5f);
    rig.env.NiveauSustain(0.3f);
    rig.env.SetOrdre(1, 1, 1, 0, 0); // second order everywhere: the slowest tails
    rig.noteOn();
    rig.frames(20);
    rig.noteOff();
    // One vector per output, holding only the frames after noteOff.
    std::vector<std::vector<float>> all(4);
    for (int32_t f = 0; f < 300; ++f)
    {
        rig.frame();
        for (size_t o = 0; o < 4; ++o)
            all[o].insert(all[o].end(), rig.outputs[o]->signal, rig.outputs[o]->signal + kFrame);
    }
    ASSERT_EQ(rig.states.back(), CEnveloppe::kEtatFini);
    // Subnormal values anywhere in the tails fail the test, not only at the end.
    for (const auto& out : all)
        for (float x : out)
            ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
    // Outputs 24 and 25 end at 0, output 26 at -1 and output 27 at -0.5; the last ten frames of
    // each must hold these exactly.
    const float ends[4] = {0.0f, 0.0f, -1.0f, -0.5f};
    for (size_t o = 0; o < 4; ++o)
        for (size_t i = all[o].size() - 10 * kFrame; i < all[o].size(); ++i)
            ASSERT_EQ(all[o][i], ends[o]) << "output " << 24 + o;
    // ASSERT_EQ above treats -0.0 as equal to 0.0, so the sign bit of output 24's last sample is
    // checked separately.
    EXPECT_TRUE(std::signbit(all[0].back()) == false);
}

TEST(Envelope, RestartThenRenderMatchesAFreshEnvelopeBitForBit)
{
    // Plays the same note on either rig: note on, gate low from frame 30, eighty frames in all,
    // collecting all four outputs.
    auto play = [](Rig& rig, std::vector<std::vector<float>>& out)
    {
        rig.noteOn();
        for (int32_t f = 0; f < 80; ++f)
        {
            if (f == 30)
                rig.noteOff();
            rig.frame();
            for (size_t o = 0; o < 4; ++o)
                out[o].insert(out[o].end(), rig.outputs[o]->signal, rig.outputs[o]->signal + kFrame);
        }
    };
    auto setup = [](Rig& rig)
    {
        rig.env.SetVersion(1);
        rig.env.SetOrdre(1, 0, 0, 0, 0);
        rig.env.NiveauSustain(0.6f);
        rig.env.TempsAttaque(3.0f);
        rig.env.TempsRelease(30.0f);
        rig.env.SetOutLevel(0.7f);
    };
    Rig fresh(true);
    setup(fresh);
    std::vector<std::vector<float>> expected(4);
    play(fresh, expected);

    Rig used(true);
    setup(used);
    used.noteOn();
    used.frames(7); // mid-note
    // Restart happens mid-note, then the output buffers are filled with NaN so any sample not
    // rewritten by the next frames would break the comparison.
    used.env.Restart();
    for (auto* record : used.outputs)
        std::fill(record->signal, record->signal + kFrame, std::numeric_limits<float>::quiet_NaN());
    std::vector<std::vector<float>> got(4);
    play(used, got);
    for (size_t o = 0; o < 4; ++o)
    {
        ASSERT_EQ(got[o].size(), expected[o].size());
        // memcmp compares the raw bits, so even a -0.0 against 0.0 or a NaN left in a buffer would
        // differ.
        EXPECT_EQ(std::memcmp(got[o].data(), expected[o].data(), got[o].size() * sizeof(float)), 0)
            << "output " << 24 + o;
    }
}

TEST(Envelope, RestartWritesTheEndValuesAtTheNextFrame)
{
    Rig rig(true);
    rig.noteOn();
    rig.frames(5);
    rig.env.Restart();
    EXPECT_EQ(rig.env.GetEtat(), CEnveloppe::kEtatOff);
    // The end values appear only once a frame is rendered: 0 on outputs 24 and 25, -1 on 26 and
    // 27.
    rig.frame();
    for (size_t o = 0; o < 4; ++o)
        EXPECT_EQ(rig.outputs[o]->signal[kFrame - 1], o < 2 ? 0.0f : -1.0f);
}

TEST(Envelope, VoiceCallsEndOrSilenceTheNote)
{
    Rig rig(true);
    rig.env.NiveauSustain(0.5f);
    rig.noteOn();
    rig.frames(10);
    // The first read returns 1 after the note started; the second, with no new note in between,
    // returns 0.
    EXPECT_EQ(rig.env.GetTrigged(), 1);
    EXPECT_EQ(rig.env.GetTrigged(), 0);

    // SetInActif: state off at once, the outputs untouched until the next frame writes the end values.
    rig.env.SetInActif(1);
    EXPECT_EQ(rig.env.GetEtat(), CEnveloppe::kEtatOff);
    // Still the sustain value 0.5 from the last rendered frame, since SetInActif does not write
    // the outputs.
    EXPECT_EQ(rig.outputs[0]->signal[0], 0.5f);
    rig.frame();
    EXPECT_EQ(rig.outputs[0]->signal[0], 0.0f);
    EXPECT_EQ(rig.outputs[2]->signal[0], -1.0f);

    // ForceOff: the end level over the whole output at once, finished.
    rig.noteOn();
    rig.frames(10);
    // Unlike SetInActif, ForceOff writes 0 across all 44 samples of output 24 without a frame
    // being rendered.
    rig.env.ForceOff();
    EXPECT_EQ(rig.env.GetEtat(), CEnveloppe::kEtatFini);
    EXPECT_TRUE(std::all_of(rig.outputs[0]->signal, rig.outputs[0]->signal + kFrame,
                            [](float x) { return x == 0.0f; }));
    rig.frame();
    EXPECT_EQ(rig.states.back(), CEnveloppe::kEtatFini);
    // The frame after ForceOff still reports kEtatFini, and SortieEtatInterne agrees with it.
    EXPECT_EQ(rig.env.SortieEtatInterne(), CEnveloppe::kEtatFini);
}

TEST(Envelope, ReleasingTheLastOutputWritesTheEndLevelOnce)
{
    Rig rig(true);
    rig.noteOn();
    rig.frames(5);
    // Frees outputs 24 through 27, the same four the rig holds; afterwards OnOff reports 0 and
    // Traitement reports kEtatOff.
    for (int32_t port = CEnveloppe::kSortieUnipolaire; port <= CEnveloppe::kSortieBipolaireNiveau; ++port)
        rig.env.LibereStructureEchangeSortie(port);
    EXPECT_EQ(rig.env.OnOff(), 0);
    EXPECT_EQ(rig.env.Traitement(), CEnveloppe::kEtatOff);
    // The record fetched in the rig constructor is still read after being freed, and its first
    // sample holds 0.
    EXPECT_EQ(rig.outputs[0]->signal[0], 0.0f);
    EXPECT_EQ(rig.env.SortieEtatInterne(), CEnveloppe::kEtatOff);
    EXPECT_EQ(rig.env.GetStructureEchangeSortie(30), nullptr); // unknown output: null, yet counted
    // Fetching any output, even an unknown one, raises OnOff back to 1.
    EXPECT_EQ(rig.env.OnOff(), 1);
}

TEST(Envelope, TraitementAllocatesNothing)
{
    Rig rig(true);
    Source mod;
    mod.set(0.3f);
    rig.env.SetVersion(1);
    rig.env.ConnectionEntree(CEnveloppe::kPortTempsAttaque, &mod.record, 9, 1, 0);
    rig.env.AmountConnectionEntree(9, CEnveloppe::kPortTempsAttaque, 0, 0.5f);
    // The rig's own vectors are reserved for all 152 frames first, so their appends cannot count
    // as allocations.
    rig.p.reserve(200 * kFrame);
    rig.level.reserve(200 * kFrame);
    rig.states.reserve(200);
    // Created after every connection and setting, so only the note, the release, Restart and the
    // frames that follow are measured.
    test::AllocationCounter counter;
    rig.noteOn();
    rig.frames(50);
    rig.noteOff();
    rig.frames(100);
    rig.env.Restart();
    rig.frames(2);
    // A modulated attack port with version 1 and a bipolar connection is on the path measured, not
    // just the default stages.
    EXPECT_EQ(counter.count(), 0u);
}

TEST(Envelope, UnusedOrFreedEnvelopeTouchesNoBuffer)
{
    Source gate;
    gate.set(1.0f);
    CEnveloppe never;
    // Without Init the output record exists but its signal pointer is null.
    EXPECT_EQ(never.GetStructureEchangeSortie(CEnveloppe::kSortieUnipolaire)->signal, nullptr);
    never.ConnectionTrigg(CEnveloppe::kPortGate, &gate.record, 1);
    // With no buffers the calls that follow must still run, and Traitement reports kEtatOff.
    EXPECT_EQ(never.Traitement(), CEnveloppe::kEtatOff);
    never.NoteOn(0);
    never.NoteOff();
    never.ForceOff();
    never.Restart();
    never.DeconnectionTrigg(CEnveloppe::kPortGate, 1);
    never.Fin();

    CEnveloppe freed;
    freed.Init(kRate, kFrame);
    freed.GetStructureEchangeSortie(CEnveloppe::kSortieUnipolaire);
    // Fin is called twice on purpose; NoteOn after it must still be accepted.
    freed.Fin();
    freed.Fin();
    freed.NoteOn(0);
    // After Fin a note-on makes Traitement report kEtatNoteOnOff.
    EXPECT_EQ(freed.Traitement(), CEnveloppe::kEtatNoteOnOff);
    freed.NoteOff();
}

TEST(Envelope, InstancesAreCounted)
{
    // The shared helper checks that constructing and destroying CEnveloppe objects is reflected in
    // the instance count.
    test::expectInstancesCounted<CEnveloppe>();
}

} // namespace
} // namespace velto
