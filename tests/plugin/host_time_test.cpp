// Host time: the tempo, signature and bar rules, the quantisation of manual requests, and the plug-in's
// reading of a scripted host's transport block by block.
#include "plugin/host_time.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_rig.h"
#include "plugin/scripted_host.h"
#include "plugin/velto.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;
using test::ScriptedHost;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// acceptHostTempo takes the host's tempo and the last good one. Finite tempos are clamped to
// 1..350, so 400 gives 350, 0.5 gives 1.0 and infinity gives 350. Zero, NaN and negatives count as
// missing and return the last good tempo, 97 here.
TEST(HostTime, TempoIsClampedAndAMissingOneKeepsTheLast)
{
    const struct
    {
        double host;
        double expected;
    } cases[] = {{400.0, 350.0},     {0.5, 1.0},  {120.0, 120.0}, {350.0, 350.0},
                 {kInfinity, 350.0}, {0.0, 97.0}, {kNaN, 97.0},   {-30.0, 97.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(acceptHostTempo(c.host, 97.0), c.expected) << c.host;
    }
}

// Valid signatures keep their numerator and denominator. In eighths the beats count as dotted
// quarters with the division cut short: 6/8 gives 3 and 7/8 also gives 3. A lone eighth still
// counts one beat, not zero, and sixteenths count each one, so 5/16 gives 5. A zero or negative
// part, or a missing validity flag, falls back to 4/4.
TEST(HostTime, BeatsPerBarCountDottedQuartersInEighthsAndNeverFallToZero)
{
    const struct
    {
        int32_t flags;
        int32_t numerator;
        int32_t denominator;
        TimeSignature expected;
    } cases[] = {
        {vst2::kTimeSigValid, 4, 4, {4, 4, 4}},   {vst2::kTimeSigValid, 3, 4, {3, 4, 3}},
        {vst2::kTimeSigValid, 6, 8, {6, 8, 3}},   {vst2::kTimeSigValid, 7, 8, {7, 8, 3}},
        {vst2::kTimeSigValid, 5, 16, {5, 16, 5}}, {vst2::kTimeSigValid, 1, 8, {1, 8, 1}},
        {vst2::kTimeSigValid, 0, 0, {4, 4, 4}},   {vst2::kTimeSigValid, 5, 0, {4, 4, 4}},
        {vst2::kTimeSigValid, -3, 4, {4, 4, 4}},  {0, 6, 8, {4, 4, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        vst2::TimeInfo info{};
        info.flags = c.flags;
        info.timeSigNumerator = c.numerator;
        info.timeSigDenominator = c.denominator;
        const TimeSignature s = readTimeSignature(info);
        EXPECT_EQ(s.numerator, c.expected.numerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(s.denominator, c.expected.denominator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(s.beatsPerBar, c.expected.beatsPerBar) << c.numerator << "/" << c.denominator;
    }
}

// barPosition divides the ppq position by the beats per bar: 10 quarters at 4 beats give bar 2 and
// fraction 0.5. The bar is cut toward zero, so -1.5 in 3/4 gives bar 0 and fraction -0.5. An
// invalid flag, NaN or 1e300 gives 0 and 0. A zero-beat bar at ppq 10 gives bar 10, one bar per
// quarter.
TEST(HostTime, TheBarAndThePositionInIt)
{
    const struct
    {
        bool valid;
        double ppq;
        int32_t beats;
        int32_t bar;
        double fraction;
    } cases[] = {
        {true, 10.0, 4, 2, 0.5},  {true, 7.5, 3, 2, 0.5},   {true, 0.0, 4, 0, 0.0},
        {true, -1.5, 3, 0, -0.5}, {true, 12.0, 4, 3, 0.0},  {false, 10.0, 4, 0, 0.0},
        {true, kNaN, 4, 0, 0.0},  {true, 1e300, 4, 0, 0.0}, {true, 10.0, 0, 10, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const BarPosition now = barPosition(c.valid, c.ppq, c.beats);
        EXPECT_EQ(now.bar, c.bar) << c.ppq;
        EXPECT_DOUBLE_EQ(now.fraction, c.fraction) << c.ppq;
    }
}

// One row of the quantisation table: the choice q, the pending requests, the bar and fraction at
// which they were asked, the transport's ppq now, and what manualRequestDue must answer.
struct DueCase
{
    const char* what;
    int32_t q;
    bool start;
    bool stop;
    int32_t requestedBar;
    float requestedFraction;
    // Read at four beats per bar, so 9.0 is bar 2 at fraction 0.25 and 10.5 is bar 2 at fraction
    // 0.625.
    double ppq; // in 4/4
    bool due;
    // For starts, the beats from the boundary the request waited for. At ppq 9 the next bar line
    // is 12, which gives -3, and the half bar is 10, which gives -1. A stop at 10.5 is 0.5 past
    // the half bar.
    double position;
};

// A requested bar of 2 against a current bar of 2 is still waiting, while a requested bar of 1 has
// seen its bar line crossed. Choices 3 and -1 are never due. With both requests pending, the
// start's rule and position win.
const DueCase kDueCases[] = {
    {"q 0: a stop at once", 0, false, true, 2, 0.3f, 9.0, true, 0.0},
    {"q 0: a start at once", 0, true, false, 2, 0.3f, 9.0, true, 0.0},
    {"q 1: a stop waits for the next bar", 1, false, true, 2, 0.3f, 9.0, false, 0.0},
    {"q 1: a stop on the next bar", 1, false, true, 1, 0.3f, 9.0, true, 0.0},
    {"q 1: a start goes back from the next bar line", 1, true, false, 2, 0.3f, 9.0, true, -3.0},
    {"q 2, asked in the first half: a stop waits for the half bar", 2, false, true, 2, 0.3f, 9.0, false, 0.0},
    {"q 2, asked in the first half: a stop past the half bar", 2, false, true, 2, 0.3f, 10.5, true, 0.5},
    {"q 2, asked in the first half: a start from the half bar", 2, true, false, 2, 0.3f, 9.0, true, -1.0},
    {"q 2, asked in the second half: a stop waits for the next bar", 2, false, true, 2, 0.75f, 9.0, false,
     0.0},
    {"q 2, asked in the second half: a stop on the next bar", 2, false, true, 1, 0.75f, 9.0, true, 1.0},
    {"q 2, asked in the second half: a start from the next bar line", 2, true, false, 2, 0.75f, 9.0, true,
     -3.0},
    {"q 3 is never due", 3, true, false, 2, 0.3f, 9.0, false, 0.0},
    {"an unknown choice is never due", -1, false, true, 1, 0.3f, 9.0, false, 0.0},
    {"both pending: the start decides", 1, true, true, 2, 0.3f, 9.0, true, -3.0},
    {"nothing pending", 0, false, false, 2, 0.3f, 9.0, false, 0.0},
};

// The position now comes from barPosition at four beats per bar, so each row's ppq is read in 4/4.
TEST(HostTime, ManualRequestsFallDueByTheQuantisationChoice)
{
    for (const DueCase& c : kDueCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kDueCases, c));
        const ManualDue d = manualRequestDue(c.q, {c.start, c.stop, c.requestedBar, c.requestedFraction},
                                             barPosition(true, c.ppq, 4));
        EXPECT_EQ(d.due, c.due) << c.what;
        // Only rows that fall due have their position compared.
        if (c.due)
        {
            EXPECT_DOUBLE_EQ(d.position, c.position) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The plug-in under a scripted host

class HostTimePlugin : public ::testing::Test
{
protected:
    // Renders n frames, 44 by default, with no inputs, into buffers dropped on return. Each call
    // is one processing block, and so one time request to the host.
    void block(int32_t n = 44)
    {
        std::vector<float> left(static_cast<std::size_t>(n)), right(left.size());
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(nullptr, outputs, n);
    }
    // Hands the plug-in one MIDI message at delta 0 through a one-entry event list, between
    // blocks; the following block() plays it.
    void note(unsigned char status, unsigned char key, unsigned char velocity)
    {
        vst2::MidiEvent event{vst2::kMidiEventType,
                              sizeof(vst2::MidiEvent),
                              0,
                              0,
                              0,
                              0,
                              {status, key, velocity, 0},
                              0,
                              0,
                              0,
                              0};
        vst2::EventListStorage<1> list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<vst2::Event*>(&event);
        plugin->processEvents(list.list());
    }
    bool held(int32_t key) { return plugin->engine().IsNoteActive(key) != 0; }
    // A reference into the plug-in's current program, so tests can write its fields directly
    // without setParameter.
    ParamProgramme_2_0& program() { return currentProgram(plugin->zone()); }

    // Members are built in declaration order, so the rig and the scripted host exist before make()
    // creates the plug-in with the host's callback. Moving plugin above them would hand it an
    // unbuilt host.
    PluginRig rig;
    ScriptedHost host;
    std::unique_ptr<CVelto> plugin = rig.make(&ScriptedHost::callback);
};

constexpr int32_t kMaskFollowsTheHostTempo = 13; // the mask sequencer's tempo type of the host tempo

TEST_F(HostTimePlugin, AsksForPlayingPpqTempoAndSignatureOncePerBlock)
{
    host.play(0.0, 120.0);
    // The count is taken after construction, so only the block's own requests are compared, and
    // the block must add exactly one.
    const std::size_t before = host.calls(vst2::audioMasterGetTime).size();
    block(100);
    const auto calls = host.calls(vst2::audioMasterGetTime);
    ASSERT_EQ(calls.size(), before + 1);
    // The flags asked for are compared as one value, so asking for more or fewer fails.
    EXPECT_EQ(calls.back().value, 0x2602);
}

TEST_F(HostTimePlugin, TheTempoIsClampedAndAMissingOneKeepsTheLastGood)
{
    const struct
    {
        double host;
        double expected;
    } steps[] = {{400.0, 350.0}, {0.5, 1.0}, {0.0, 1.0}, {kNaN, 1.0}, {96.0, 96.0}, {-10.0, 96.0}};
    // The engine is programmed from the start, so every tempo change replays the mask rate: the mask is
    // synchronised to the host tempo at one beat per beat, and its tempo is the one the engine was given.
    constexpr int32_t kMaskSyncFloat = 1876;
    constexpr float kOneBeatPerBeat = 0.5f; // the middle row of the clock divisions, x1
    *floatAt(program(), kMaskSyncFloat) = 1.0f;
    plugin->setParameter(109, kOneBeatPerBeat);
    for (const auto& s : steps)
    {
        SCOPED_TRACE(velto::test::rowTrace(steps, s));
        host.play(4.0, s.host);
        block();
        // The engine's tempo is checked as well, since each accepted tempo reaches it through the
        // mask replay set up above.
        EXPECT_EQ(plugin->hostTempo(), s.expected) << s.host;
        EXPECT_EQ(plugin->engine().GetCurrentTempo(), static_cast<float>(s.expected)) << s.host;
    }
    host.play(4.0, 180.0);
    // Only the tempo's validity flag is dropped. The transport still plays at 180, yet the tempo
    // stays at the last accepted 96.
    host.time.flags &= ~vst2::kTempoValid;
    block();
    EXPECT_EQ(plugin->hostTempo(), 96.0) << "a tempo the host does not vouch for is not taken";
}

TEST_F(HostTimePlugin, BarsFollowThePpqPositionAndTheSignature)
{
    const struct
    {
        int32_t numerator;
        int32_t denominator;
        double ppq;
        int32_t denominatorKept;
        int32_t bar;
        double fraction;
    } cases[] = {{4, 4, 10.0, 4, 2, 0.5}, {6, 8, 7.5, 8, 2, 0.5}, {7, 8, 7.5, 8, 2, 0.5},
                 {0, 0, 10.0, 4, 2, 0.5}, {1, 8, 2.5, 8, 2, 0.5}, {3, 4, -1.5, 4, 0, -0.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        host.play(c.ppq, 120.0, c.numerator, c.denominator);
        block();
        EXPECT_EQ(plugin->measureDenominator(), c.denominatorKept) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(plugin->currentMeasure(), c.bar) << c.numerator << "/" << c.denominator;
        EXPECT_DOUBLE_EQ(plugin->measureFraction(), c.fraction) << c.numerator << "/" << c.denominator;
    }
    host.play(10.0, 120.0);
    block();
    // Playing at ppq 10 puts the bar at 2. After the stop, a ppq of 30, which would be bar 7, must
    // not move it.
    host.stop();
    host.time.ppqPos = 30.0;
    block();
    EXPECT_EQ(plugin->currentMeasure(), 2) << "a stopped transport leaves the bar where it was";
}

TEST_F(HostTimePlugin, StoppingTheTransportEndsHeldNotesOnce)
{
    host.play(0.0, 120.0);
    note(0x90, 60, 100);
    block();
    ASSERT_TRUE(held(60));
    ASSERT_TRUE(plugin->transportPlaying());

    // Only the first stopped block ends the notes held while playing. Notes struck after it
    // survive further stopped blocks, and a block where the host answers no time at all.
    host.stop();
    block();
    EXPECT_FALSE(plugin->transportPlaying());
    EXPECT_FALSE(held(60)) << "the stop ends the notes";

    note(0x90, 62, 100);
    block();
    block();
    EXPECT_TRUE(held(62)) << "further stopped blocks end nothing";

    host.answering(false); // no host transport at all ends nothing either
    block();
    EXPECT_TRUE(held(62));
}

TEST_F(HostTimePlugin, WithoutQuantisationManualRequestsAreTakenAtOnceEvenWhenStopped)
{
    // Quantisation choice 0, as the test's name says, so requests fall due at once whatever the
    // transport does.
    plugin->setParameter(231, 0.0f);
    host.stop();
    // The start-up reprogramming asks the mask to stop; the first block takes that request.
    ASSERT_TRUE(plugin->manualStopRequested());
    block();
    ASSERT_FALSE(plugin->manualStopRequested());
    // Parameter 188 raises the start request and 189 the stop request, as the asserts right after
    // each show.
    plugin->setParameter(188, 1.0f);
    ASSERT_TRUE(plugin->manualStartRequested());
    block();
    EXPECT_FALSE(plugin->manualStartRequested());

    host.answering(false); // and with no host time at all
    plugin->setParameter(189, 1.0f);
    ASSERT_TRUE(plugin->manualStopRequested());
    block();
    EXPECT_FALSE(plugin->manualStopRequested());
}

TEST_F(HostTimePlugin, AQuantisedRequestWaitsWhileTheMaskDoesNotFollowTheTransport)
{
    plugin->setParameter(231, 0.0f);
    block(); // takes the start-up's stop request
    ASSERT_FALSE(plugin->manualStopRequested());
    // A quantising choice while the mask does not follow the host transport: the start asked at
    // ppq 9 stays pending through three blocks. Choosing 0 again lets the next block take it.
    plugin->setParameter(231, 0.5f);
    host.play(9.0, 120.0);
    plugin->setParameter(188, 1.0f);
    for (int i = 0; i < 3; ++i)
        block();
    EXPECT_TRUE(plugin->manualStartRequested()) << "it stays pending until handled";
    plugin->setParameter(231, 0.0f);
    block();
    EXPECT_FALSE(plugin->manualStartRequested());
}

// A tempo change reprograms the tempo-synchronised parameters from the audio thread; while a control thread
// holds the store the replay waits for a later block, and the engine's own tempo follows at once.
TEST_F(HostTimePlugin, TheTempoReplayThatFindsTheStoreBusyFinishesInALaterBlock)
{
    plugin->setParameter(0, 0.5f);
    plugin->engine().SetTypeTempo(kMaskFollowsTheHostTempo);
    host.play(0.0, 120.0);
    block();
    ASSERT_FALSE(plugin->engineProgrammingWaits());

    // phase is the handshake: 1 once the holder has the store lock, 2 when the main thread lets it
    // go. The main thread must see 1 before its block, or the block could find the store free.
    std::atomic<int> phase{0};
    std::thread holder(
        [&]
        {
            const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
            phase = 1;
            while (phase != 2)
                std::this_thread::yield();
        });
    while (phase != 1)
        std::this_thread::yield();
    host.play(1.0, 140.0);
    block();
    // The replay could not take the store, so the engine's programming waits, yet the engine's
    // tempo is already 140.
    EXPECT_TRUE(plugin->engineProgrammingWaits());
    EXPECT_EQ(plugin->engine().GetCurrentTempo(), 140.0f);
    // The lock is released and the holder joined before the next block, which can then finish the
    // replay.
    phase = 2;
    holder.join();

    block();
    EXPECT_FALSE(plugin->engineProgrammingWaits());
}

TEST_F(HostTimePlugin, TextRequestsDuringTempoChangesReadTheirOwnText)
{
    // Every tempo change makes the audio thread program the tempo-synchronised settings again, with rate
    // conversions that write a text. A text request on another thread meanwhile must hand out its own text
    // (ThreadSanitizer also watches the buffer).
    host.play(0.0, 120.0);
    block();
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            // Alternating between 90 and 150 makes every block a tempo change, and so a
            // reprogramming that writes a text.
            for (int i = 0; i < 300; ++i)
            {
                host.play(0.1 * i, i % 2 == 0 ? 90.0 : 150.0);
                block();
            }
            done = true;
        });
    int requests = 0;
    int wrong = 0;
    // requests == 0 forces at least one request, even if the audio thread is done before the loop
    // starts.
    while (!done || requests == 0)
    {
        const char* text = nullptr;
        dispatch(*plugin, kRequestDisplayText, 1, 0, &text, 0.5f);
        // A null text, or any text but parameter 1's at 0.5, "50.000", counts as wrong.
        wrong += text && std::string(text) == "50.000" ? 0 : 1;
        ++requests;
    }
    audio.join();
    EXPECT_EQ(wrong, 0) << "of " << requests << " requests";
}

TEST_F(HostTimePlugin, ATempoChangeKeepsEachLayersOwnSyncSettings)
{
    plugin->setParameter(0, 0.5f);
    constexpr int32_t kEnvelope1SyncField = 40; // index 127
    constexpr int32_t kLfo1SyncField = 125;     // index 146
    // Envelope 1's sync is on only in layer 3, and LFO 1's is off only in layer 5. A replay that
    // spread one layer's setting to the others would change at least one layer.
    for (int32_t layer = 0; layer < kEditLayerCount; ++layer)
    {
        program().layers[layer].Valeurs[kEnvelope1SyncField] = layer == 3 ? 1.0f : 0.0f;
        program().layers[layer].Valeurs[kLfo1SyncField] = layer == 5 ? 0.0f : 1.0f;
    }
    host.play(0.0, 90.0);
    block();
    host.play(1.0, 150.0);
    block();
    // Read back after two tempo changes, 90 then 150, so the second block's reprogramming has run
    // over every layer.
    for (int32_t layer = 0; layer < kEditLayerCount; ++layer)
    {
        EXPECT_EQ(program().layers[layer].Valeurs[kEnvelope1SyncField], layer == 3 ? 1.0f : 0.0f) << layer;
        EXPECT_EQ(program().layers[layer].Valeurs[kLfo1SyncField], layer == 5 ? 0.0f : 1.0f) << layer;
    }
}

} // namespace
} // namespace velto
