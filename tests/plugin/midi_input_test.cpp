// MIDI input of the plug-in: what processEvents queues, what the queued events do to the engine's keyboard,
// and the engine programming of MIDI values that find the store busy.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_rig.h"
#include "plugin/scripted_host.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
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
using Bytes = std::array<unsigned char, 3>;

class MidiInput : public ::testing::Test
{
protected:
    /// The messages as one host list, all at sample offset delta.
    void send(std::initializer_list<Bytes> messages, int32_t delta = 0)
    {
        std::vector<vst2::MidiEvent> events;
        for (const Bytes& b : messages)
            events.push_back({vst2::kMidiEventType,
                              sizeof(vst2::MidiEvent),
                              delta,
                              0,
                              0,
                              0,
                              {b[0], b[1], b[2], 0},
                              0,
                              0,
                              0,
                              0});
        vst2::EventListStorage<8> list;
        list.numEvents = static_cast<int32_t>(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            list.events[i] = reinterpret_cast<vst2::Event*>(&events[i]);
        dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list());
    }

    /// One processing block through the descriptor, as the host calls it.
    void block(int32_t n = 44)
    {
        std::vector<float> left(static_cast<std::size_t>(std::max(n, 1))), right(left.size());
        float* outputs[2] = {left.data(), right.data()};
        vst2::Descriptor* d = plugin->getDescriptor();
        d->processReplacing(d, nullptr, outputs, n);
    }

    bool held(int32_t note) { return plugin->engine().IsNoteActive(note) != 0; }

    PluginRig rig;
    std::unique_ptr<CVelto> plugin = rig.make();
};

struct QueueCase
{
    const char* what;
    Bytes bytes;
    int32_t count; // events queued; the columns below describe the first
    int32_t note;
    int32_t velocity;
    int32_t channel;
    int32_t pedal;
};

const QueueCase kQueueCases[] = {
    {"note on", {0x93, 60, 100}, 1, 60, 100, 3, -1},
    {"note on at velocity 0 keeps velocity 0", {0x90, 60, 0}, 1, 60, 0, 0, -1},
    {"note off drops its velocity", {0x85, 61, 64}, 1, 61, 0, 5, -1},
    {"data bytes lose their high bit", {0x90, 0xBC, 0xE4}, 1, 60, 100, 0, -1},
    {"all sound off 120 ends every note", {0xB6, 120, 0}, 1, -1, 0, 6, -1},
    {"all notes off 123", {0xB5, 123, 0}, 1, -1, 0, 5, -1},
    {"all notes off 124", {0xB1, 124, 0}, 1, -1, 0, 1, -1},
    {"omni off 125 ends every note too", {0xB2, 125, 0}, 1, -1, 0, 2, -1},
    {"omni on 126", {0xB3, 126, 0}, 1, -1, 0, 3, -1},
    {"poly on 127", {0xB4, 127, 0}, 1, -1, 0, 4, -1},
    {"pedal at 63 is up", {0xB0, 64, 63}, 1, -1, 0, 0, 0},
    {"pedal at 64 is down", {0xB0, 64, 64}, 1, -1, 0, 0, 1},
    {"a pedal value with its high bit set is read without it", {0xB0, 64, 0xC0}, 1, -1, 0, 0, 1},
    {"a controller number with its high bit set is read without it", {0xB0, 0xC0, 0x7f}, 1, -1, 0, 0, 1},
    {"the modulation wheel is no queued event", {0xB0, 1, 64}, 0, 0, 0, 0, 0},
    {"a program change is queued, to be taken where it falls due",
     {0xC2, 5, 0},
     1,
     kProgramChangeNote,
     5,
     2,
     -1},
    {"a data byte where the status belongs (running status)", {0x3C, 0x64, 0}, 0, 0, 0, 0, 0},
    {"timing clock", {0xF8, 0, 0}, 0, 0, 0, 0, 0},
    {"system exclusive", {0xF0, 0x7E, 0x7F}, 0, 0, 0, 0, 0},
    {"song position", {0xF2, 1, 2}, 0, 0, 0, 0, 0},
};

TEST_F(MidiInput, QueuesNotesPedalAndAllNotesOffAndNothingElse)
{
    for (const QueueCase& c : kQueueCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kQueueCases, c));
        SCOPED_TRACE(c.what);
        send({c.bytes}, 7);
        const MidiEventQueue& queue = plugin->midiQueue();
        ASSERT_EQ(queue.count, c.count);
        if (c.count > 0)
        {
            EXPECT_EQ(queue.note[0], c.note);
            EXPECT_EQ(queue.velocity[0], c.velocity);
            EXPECT_EQ(queue.deltaFrames[0], 7);
            EXPECT_EQ(queue.channel[0], c.channel);
            EXPECT_EQ(queue.pedal[0], c.pedal);
        }
        block();
        EXPECT_EQ(queue.count, 0) << "the block takes every queued event";
    }
}

TEST_F(MidiInput, NotesReachTheKeyboardAndVelocityZeroEndsThem)
{
    send({{0x90, 60, 100}, {0x90, 64, 90}});
    block();
    EXPECT_TRUE(held(60));
    EXPECT_TRUE(held(64));
    send({{0x90, 60, 0}, {0x80, 64, 10}});
    block();
    EXPECT_FALSE(held(60)) << "a note on at velocity 0 is a note off";
    EXPECT_FALSE(held(64));
}

TEST_F(MidiInput, AllSoundOffAndControllersFrom123To127EndEveryNote)
{
    for (unsigned char controller : {120, 121, 123, 124, 125, 126, 127})
    {
        send({{0x90, 60, 100}, {0x91, 72, 100}});
        block();
        send({{0xB0, controller, 0}});
        block();
        const bool kept = controller == 121; // reset all controllers ends nothing
        EXPECT_EQ(held(60), kept) << int(controller);
        EXPECT_EQ(held(72), kept) << int(controller) << ": no channel filter";
        send({{0xB0, 124, 0}});
        block();
    }
}

TEST_F(MidiInput, TheSustainPedalHoldsReleasedKeysAndTheOptionInvertsIt)
{
    struct Pedal
    {
        float inverted;
        unsigned char press;   // the value that holds
        unsigned char release; // the value that lets go
    };
    const Pedal pedals[] = {{0.0f, 127, 0}, {0.0f, 64, 63}, {1.0f, 0, 127}, {1.0f, 63, 64}};
    for (const Pedal& p : pedals)
    {
        SCOPED_TRACE(velto::test::rowTrace(pedals, p));
        SCOPED_TRACE(testing::Message() << "inverted " << p.inverted << ", held by " << int(p.press));
        plugin->setParameter(319, p.inverted);
        send({{0xB0, 64, p.press}, {0x90, 60, 100}});
        block();
        send({{0x80, 60, 0}});
        block();
        EXPECT_TRUE(held(60)) << "the pedal keeps the released key";
        EXPECT_EQ(plugin->getParameter(173), 1.0f) << "the hold value follows the pedal";
        send({{0xB0, 64, p.release}});
        block();
        EXPECT_FALSE(held(60)) << "letting the pedal go releases it";
        EXPECT_EQ(plugin->getParameter(173), 0.0f);
    }
}

// An arpeggio on one voice (a host that automates every parameter may turn the voice count down to one) ends
// with its keys. A key struck again while the pedal holds its release sounds beside the pattern and takes the
// only voice over from the pattern's note, and the pattern's later notes take it over in turn; the end of the
// note a voice was taken from must not count that voice free, else nothing ends the last of them: neither the
// keys, nor the pedal, nor all notes off or all sound off.
TEST_F(MidiInput, AnArpeggioOnOneVoiceEndsWithItsKeysAfterAKeyStruckAgainUnderThePedal)
{
    struct Case
    {
        const char* ending;
        std::vector<Bytes> messages;
    };
    const Case cases[] = {
        {"the pedal and the keys go up", {{0xB0, 64, 0}, {0x80, 60, 0}, {0x80, 64, 0}}},
        {"all notes off", {{0xB0, 64, 0}, {0xB0, 123, 0}}},
        {"all sound off", {{0xB0, 64, 0}, {0xB0, 120, 0}}},
    };
    const auto gated = [this]
    {
        int32_t voices = 0;
        for (int32_t v = 0; v < kVoiceCount; ++v)
            voices += plugin->engine().IsSEMTrigg(v);
        return voices;
    };
    const auto play = [this](double seconds)
    {
        for (int32_t n = 0; n < static_cast<int32_t>(seconds * 44100.0); n += 441)
            block(441);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ending);
        plugin = rig.make();
        plugin->setParameter(kParamVoiceCount, 0.0f); // one voice
        plugin->setParameter(kParamArpeggiatorOn, 1.0f);
        plugin->setParameter(kParamArpeggiatorRate, 1.0f); // its fastest steps
        send({{0x90, 60, 100}});
        play(0.1);
        send({{0xB0, 64, 127},
              {0x90, 64, 100},
              {0x80, 64, 0},
              {0x90, 64, 100}}); // struck again under the pedal
        play(0.5);
        for (const Bytes& message : c.messages)
            send({message});
        play(0.5);
        EXPECT_EQ(gated(), 0) << "a voice still plays";
        EXPECT_FALSE(held(60) || held(64));
    }
}

TEST_F(MidiInput, AnEmptyBlockDropsTheQueuedEvents)
{
    send({{0x90, 60, 100}});
    ASSERT_EQ(plugin->midiQueue().count, 1);
    block(0);
    EXPECT_EQ(plugin->midiQueue().count, 0);
    block();
    EXPECT_FALSE(held(60)) << "the dropped note never reaches the engine";
    EXPECT_EQ(plugin->engine().pendingNotes(), 0);
}

// A MIDI value that finds the store busy is programmed into the engine by a later audio call, after its
// store.
TEST_F(MidiInput, EngineProgrammingThatFindsTheStoreBusyFollowsWithTheNextCall)
{
    plugin->setParameter(1, 0.5f); // from the first setParameter on, MIDI values program the engine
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
    send({{0xE0, 0, 0x60}, {0xB0, 1, 127}, {0xD0, 64, 0}});
    block();
    EXPECT_TRUE(plugin->engineProgrammingWaits());
    phase = 2;
    holder.join();

    send({});
    EXPECT_FALSE(plugin->engineProgrammingWaits()) << "the next call programs what waited";
    EXPECT_EQ(plugin->getParameter(78), 0.75f);
    EXPECT_FLOAT_EQ(plugin->getParameter(79), 1.0f - 127.0f / 127.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(80), 64.0f / 127.0f);
}

// The preset menus' sort choices (330, 331) regroup the program library on whatever thread the host sets
// them, while the audio thread takes MIDI program changes from the same lists and the timer reads the
// programs into memory again; the sanitizer builds report any read of lists being rebuilt.
TEST_F(MidiInput, ProgramChangesMeetSortChoicesOnAHostThreadSafely)
{
    ASSERT_TRUE(plugin->isReady());
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            vst2::Descriptor* d = plugin->getDescriptor();
            for (int i = 0; !done.load(); ++i)
                d->setParameter(d, kParamGroupSort + i % 2, static_cast<float>(i % 7) / 6.0f);
        });
    for (unsigned char i = 0; i < 200; ++i)
    {
        send({{0xB0, 0, 0}, {0xB0, 32, 0}, {0xC0, static_cast<unsigned char>(i % 3), 0}});
        block(128);
        test::tick(*plugin);
    }
    done = true;
    host.join();
    // The changes that the host's thread kept from the store wait in their order, keeping their spacing.
    for (int b = 0; b < 400 && plugin->programChangesHeard() != plugin->programChangesReceived(); ++b)
        block(128);
    EXPECT_EQ(plugin->programChangesHeard(), plugin->programChangesReceived());

    // What the lists say is what a program change picks.
    plugin->setParameter(kParamGroupSort, 0.0f);
    plugin->setParameter(kParamBankSort, 0.0f);
    send({{0xC0, 1, 0}});
    block();
    char listed[3][64] = {};
    plugin->RetourneNomPreset(1, listed[0], listed[1], listed[2], 0, 0, 1);
    char current[vst2::kMaxProgramNameChars + 1] = {};
    plugin->getProgramName(current);
    EXPECT_EQ(std::string(current), std::string(listed[2]).substr(0, vst2::kMaxProgramNameChars));
}

TEST(MidiInputHost, ResumeTellsTheHostThatThePlugInTakesMidi)
{
    PluginRig rig;
    test::ScriptedHost host;
    auto plugin = rig.make(&test::ScriptedHost::callback);
    ASSERT_TRUE(plugin->isReady());
    EXPECT_TRUE(host.calls(vst2::audioMasterWantMidi).empty());
    dispatch(*plugin, vst2::effMainsChanged, 0, 1);
    const auto calls = host.calls(vst2::audioMasterWantMidi);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 1);
    dispatch(*plugin, vst2::effMainsChanged, 0, 0);
    EXPECT_EQ(host.calls(vst2::audioMasterWantMidi).size(), 1u) << "suspending asks nothing";
}

} // namespace
} // namespace velto
