// A MIDI program change and the notes after it: the audio thread takes the change where it falls due, and the
// notes wait for its fade-out and the reprogramming after it, in audio time, then sound with the new program
// for as long as they are held, in their order and with their spacing, whatever comes with them (notes before
// the change in the same block, a second change, the pedal, more notes than fit, a control thread that holds
// the store at the change or at the fade's end, a timer that never ticks).
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "engine/voice.h"
#include "modules/oscillator.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

using test::chunkOf;
using test::dispatch;
using test::PluginRig;
using test::tick;

constexpr int32_t kBlock = 512;
constexpr int32_t kRate = 44100;
constexpr int32_t kTickFrames = kRate / 5;

struct Midi
{
    int32_t delta;
    std::array<unsigned char, 3> bytes;
};

Midi noteOn(int key, int32_t delta = 0, int channel = 0)
{
    return {delta, {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(key), 100}};
}
Midi noteOff(int key, int32_t delta = 0, int channel = 0)
{
    return {delta, {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(key), 0}};
}
Midi pedal(bool down, int32_t delta = 0, int channel = 0)
{
    return {delta,
            {static_cast<unsigned char>(0xB0 | channel), 64, static_cast<unsigned char>(down ? 127 : 0)}};
}
/// Bank select (MSB, LSB) and the program change, as a keyboard sends them.
std::vector<Midi> programChange(int msb, int lsb, int program, int32_t delta = 0, int channel = 0)
{
    const auto status = static_cast<unsigned char>(0xB0 | channel);
    return {{delta, {status, 0, static_cast<unsigned char>(msb)}},
            {delta, {status, 32, static_cast<unsigned char>(lsb)}},
            {delta, {static_cast<unsigned char>(0xC0 | channel), static_cast<unsigned char>(program), 0}}};
}

std::vector<Midi> operator+(std::vector<Midi> a, const std::vector<Midi>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// A fresh instance on the factory library, played block by block as a host plays it: when timed, its timer
/// ticks every 0.2 s of audio (velto-host's render does the same); untimed, never: the program changes need
/// none of its work.
class Player
{
public:
    explicit Player(bool timed = true, const std::string& factory = factoryLibrary())
        : rig_(factory), plugin_(fresh(rig_, &test::drivingHost)), timed_(timed)
    {
    }

    CVelto& plugin() { return *plugin_; }

    void send(const std::vector<Midi>& events)
    {
        std::vector<vst2::MidiEvent> midi;
        for (const Midi& m : events)
            midi.push_back({vst2::kMidiEventType,
                            sizeof(vst2::MidiEvent),
                            m.delta,
                            0,
                            0,
                            0,
                            {m.bytes[0], m.bytes[1], m.bytes[2], 0},
                            0,
                            0,
                            0,
                            0});
        std::vector<vst2::Event*> pointers(2 + midi.size(), nullptr);
        const auto count = static_cast<int32_t>(midi.size());
        std::memcpy(pointers.data(), &count, sizeof count);
        for (std::size_t i = 0; i < midi.size(); ++i)
            pointers[2 + i] = reinterpret_cast<vst2::Event*>(&midi[i]);
        dispatch(*plugin_, vst2::effProcessEvents, 0, 0, pointers.data());
    }

    /// frames of audio in host blocks, kept in left and right.
    void play(int32_t frames, int32_t block = kBlock)
    {
        vst2::Descriptor* d = plugin_->getDescriptor();
        for (int32_t done = 0; done < frames; done += block)
        {
            const int32_t n = std::min(block, frames - done);
            const std::size_t at = left.size();
            left.resize(at + static_cast<std::size_t>(n));
            right.resize(at + static_cast<std::size_t>(n));
            float* outputs[2] = {left.data() + at, right.data() + at};
            d->processReplacing(d, nullptr, outputs, n);
            const int64_t before = rendered_ / kTickFrames;
            rendered_ += n;
            for (int64_t t = before; timed_ && t < rendered_ / kTickFrames; ++t)
                tick(*plugin_);
        }
    }

    /// Plays until the program picked has been taken, the engine reprogrammed and the fade has ended.
    void pick(int msb, int lsb, int program)
    {
        send(programChange(msb, lsb, program));
        for (int i = 0; i < 30 && (changeUnderWay() || plugin_->fade().FonduEnCours != 0); ++i)
            play(kBlock);
        left.clear();
        right.clear();
        rendered_ = 0;
    }

    std::string programName()
    {
        char name[vst2::kMaxProgramNameChars + 1] = {};
        dispatch(*plugin_, vst2::effGetProgramName, 0, 0, name);
        return name;
    }

    double rmsDb(const std::vector<float>& x, double from, double to) const
    {
        const auto a = static_cast<std::size_t>(from * kRate);
        const auto b = std::min(x.size(), static_cast<std::size_t>(to * kRate));
        double e = 0.0;
        for (std::size_t i = a; i < b; ++i)
            e += static_cast<double>(x[i]) * x[i];
        return e > 0.0 ? 10.0 * std::log10(e / static_cast<double>(b - a)) : -400.0;
    }

    /// The first sample above -80 dBFS.
    long onset() const
    {
        for (std::size_t i = 0; i < left.size(); ++i)
            if (std::fabs(left[i]) > 1e-4f)
                return static_cast<long>(i);
        return -1;
    }

    /// A program change received is not heard yet.
    bool changeUnderWay() const
    {
        return plugin_->programChangesHeard() != plugin_->programChangesReceived();
    }

    std::vector<float> left, right;

private:
    /// The instance, made after the random values that voices and oscillators share across the process are
    /// put back to where they start (the voices' tuning spread, the oscillators' start phases): two players
    /// then differ only by what they are played, whatever the tests before them played.
    static std::unique_ptr<CVelto> fresh(const PluginRig& rig, vst2::HostCallback host)
    {
        CSem::resetSharedRandom();
        COscillateur::resetSharedRandom();
        return rig.make(host);
    }

    static std::string factoryLibrary()
    {
        return std::string(velto::build::kSourceDir) + "/resources/factory";
    }

    PluginRig rig_;
    std::unique_ptr<CVelto> plugin_;
    bool timed_;
    int64_t rendered_ = 0;
};

/// events and, for block b of run run, a key struck and another let go, and every fifth block the pedal down
/// or up: a part that keeps notes and the pedal moving under the changes.
std::vector<Midi> withNotesAndPedal(std::vector<Midi> events, int b, int run)
{
    events.push_back(noteOn(40 + (b * 7 + run) % 40, 20));
    events.push_back(noteOff(40 + ((b + 3) * 7 + run) % 40, 300));
    if (b % 5 == 1)
        events.push_back(pedal(true, 100));
    if (b % 5 == 3)
        events.push_back(pedal(false, 400));
    return events;
}

// Keys 48, 55, 60 and 64, struck at delta into the next block.
std::vector<Midi> chord(int32_t delta = 0, int channel = 0)
{
    return {noteOn(48, delta, channel), noteOn(55, delta, channel), noteOn(60, delta, channel),
            noteOn(64, delta, channel)};
}

/// Plays on to the block that holds `seconds` (counted from the first block kept) and sends events there,
/// each at its place in that block.
void playAt(Player& p, double seconds, std::vector<Midi> events)
{
    const auto frame = static_cast<int32_t>(std::lround(seconds * kRate));
    const int32_t blockStart = frame - frame % kBlock;
    p.play(blockStart - static_cast<int32_t>(p.left.size()));
    for (Midi& m : events)
        m.delta = frame - blockStart;
    p.send(events);
}

// The chord with the change, or a little after it, against the same chord once the program was picked before:
// the same level on both outputs while it is held, and it starts within a block of its keys.
TEST(ProgramChange, TheChordAfterAChangeSoundsWithTheNewProgramWhileHeld)
{
    struct Case
    {
        const char* program;
        int msb, lsb, number;
        int32_t chordAfter; // samples from the change to the chord
        int channel;
    };
    const Case cases[] = {
        {"Electric Tine Keys", 5, 1, 1, 0, 0},
        {"Round Sub Bass", 1, 0, 1, 0, 9},
        {"Soft Sine Lead", 6, 0, 0, 3000, 0},
    };
    constexpr double kHeld = 1.2; // seconds rendered from the change on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(c.program);
        Player changed;
        const std::vector<Midi> keys = chord(c.chordAfter % kBlock, c.channel);
        changed.send(programChange(c.msb, c.lsb, c.number, 0, c.channel) +
                     (c.chordAfter < kBlock ? keys : std::vector<Midi>{}));
        changed.play(c.chordAfter - c.chordAfter % kBlock);
        if (c.chordAfter >= kBlock)
            changed.send(keys);
        changed.play(static_cast<int32_t>(kHeld * kRate) - c.chordAfter + c.chordAfter % kBlock);
        EXPECT_EQ(changed.programName(), c.program);

        Player picked;
        picked.pick(c.msb, c.lsb, c.number);
        ASSERT_EQ(picked.programName(), c.program);
        picked.play(c.chordAfter - c.chordAfter % kBlock);
        picked.send(chord(c.chordAfter % kBlock, c.channel));
        picked.play(static_cast<int32_t>(kHeld * kRate) - c.chordAfter + c.chordAfter % kBlock);

        const double start = static_cast<double>(c.chordAfter) / kRate + 0.05;
        for (double from = start; from + 0.1 <= kHeld; from += 0.1)
            for (const auto channel : {&Player::left, &Player::right})
                ASSERT_GT(changed.rmsDb(changed.*channel, from, from + 0.1), -40.0) << "silent from " << from;
        for (const auto channel : {&Player::left, &Player::right})
            EXPECT_NEAR(changed.rmsDb(changed.*channel, start, kHeld),
                        picked.rmsDb(picked.*channel, start, kHeld), 1.0);
        EXPECT_GE(changed.onset(), picked.onset());
        EXPECT_LE(changed.onset(), picked.onset() + kBlock + 44) << "within a block (and its engine frame)";
    }
}

// Over a note sounding: the change is taken where it falls due, the notes after it (the editor's keyboard
// among them) wait for its fade-out and the reprogramming, then come in their order and keep their spacing.
TEST(ProgramChange, WaitingNotesKeepTheirOrderAndSpacing)
{
    Player p(false);
    CVelto& plugin = p.plugin();
    p.send({noteOn(40)});
    p.play(kBlock);
    p.send(programChange(5, 1, 1) + std::vector<Midi>{noteOn(60, 10), noteOff(60, 300), noteOn(64, 400)});
    p.play(kBlock);
    EXPECT_EQ(p.programName(), "Electric Tine Keys") << "taken where it falls due";
    plugin.TraitEvenement(67, 100, 0, -1, 0); // the editor's keyboard, 502 samples after note 60
    p.play(kBlock);
    EXPECT_EQ(plugin.waitingEvents(), 4) << "the fade-out (1/16 s) has not ended";
    EXPECT_FALSE(plugin.engine().IsNoteActive(60) || plugin.engine().IsNoteActive(64) ||
                 plugin.engine().IsNoteActive(67));

    for (int i = 0; i < 100 && plugin.waitingEvents() == 4; ++i)
        p.play(64, 64);
    EXPECT_EQ(plugin.fade().FonduTermine, 0) << "the engine takes the program at the fade-out's end";
    EXPECT_EQ(plugin.programChangesHeard(), 1u);
    // Checked a block's length (and an engine frame) clear of each event's time after the first.
    p.play(64, 64);
    EXPECT_TRUE(plugin.engine().IsNoteActive(60)) << "the first, at once";
    EXPECT_FALSE(plugin.engine().IsNoteActive(64) || plugin.engine().IsNoteActive(67));
    p.play(128, 64);
    EXPECT_TRUE(plugin.engine().IsNoteActive(60)) << "its note-off comes 290 samples after it";
    EXPECT_FALSE(plugin.engine().IsNoteActive(64)) << "390 samples after it";
    p.play(192, 64);
    EXPECT_FALSE(plugin.engine().IsNoteActive(60));
    p.play(128, 64);
    EXPECT_TRUE(plugin.engine().IsNoteActive(64));
    p.play(128, 64);
    EXPECT_TRUE(plugin.engine().IsNoteActive(67)) << "the editor's note, 502 samples after 60";
    EXPECT_EQ(plugin.waitingEvents(), 0);
    p.send({noteOn(72)});
    p.play(64);
    EXPECT_TRUE(plugin.engine().IsNoteActive(72)) << "nothing waits any more";
}

// Notes before the change in the block sound at once and end with the change, as a load ends held notes; a
// second change before the first is heard makes the notes of both wait for the last program; the pedal
// pressed after the change holds the notes after it, until it comes up.
TEST(ProgramChange, NotesBeforeAndAfterASecondChangeAndThePedal)
{
    Player p(false);
    CVelto& plugin = p.plugin();
    p.send(std::vector<Midi>{noteOn(48, 0)} + programChange(5, 1, 1, 100) +
           std::vector<Midi>{pedal(true, 150), noteOn(60, 200), noteOff(60, 250)});
    p.play(88, 88);
    EXPECT_TRUE(plugin.engine().IsNoteActive(48)) << "before the change";
    EXPECT_FALSE(plugin.engine().IsNoteActive(60));
    p.play(kBlock - 88, kBlock - 88);
    p.send(programChange(6, 1, 0) + std::vector<Midi>{noteOn(64)});
    for (int i = 0; i < 12 && plugin.waitingEvents() > 0; ++i)
        p.play(kBlock);
    EXPECT_EQ(p.programName(), "Classic Saw Lead");
    EXPECT_EQ(plugin.waitingEvents(), 0);
    EXPECT_FALSE(plugin.engine().IsNoteActive(48)) << "ended by the load";
    EXPECT_TRUE(plugin.engine().IsNoteActive(64));
    p.send({noteOff(64)});
    p.left.clear();
    p.play(kRate);
    EXPECT_GT(p.rmsDb(p.left, 0.8, 1.0), -30.0) << "keys let go under the pedal sound on";
    p.send({pedal(false)});
    p.left.clear();
    p.play(kRate * 2);
    EXPECT_LT(p.rmsDb(p.left, 1.5, 2.0), -80.0) << "nothing hangs once the pedal is up";
}

/// Holds the store on a thread of its own, as a control request does, until the holder goes.
class StoreHolder
{
public:
    explicit StoreHolder(CVelto& plugin)
        : thread_(
              [this, &plugin]
              {
                  const std::lock_guard<platform::ClaimableMutex> lock(plugin.storeLock());
                  held_ = true;
                  while (!release_)
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
              })
    {
        while (!held_)
            std::this_thread::yield();
    }
    ~StoreHolder()
    {
        release_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> release_{false};
    std::thread thread_;
};

// More notes than the waiting room holds, while a control thread holds the store so that the change cannot be
// taken: every note still ends, and once the store is free the change is taken and the rest plays out.
TEST(ProgramChange, AFullRoomKeepsEveryEnding)
{
    Player p(false);
    CVelto& plugin = p.plugin();
    {
        const StoreHolder busy(plugin);
        p.send(programChange(5, 1, 1));
        for (int b = 0; b < 12; ++b)
        {
            std::vector<Midi> burst;
            for (int k = 0; k < 64; ++k)
            {
                burst.push_back(noteOn(24 + k, k));
                burst.push_back(noteOff(24 + k, k + 1));
            }
            p.send(burst);
            p.play(kBlock);
        }
        EXPECT_EQ(plugin.waitingEvents(), WaitingEvents::kSlots);
        p.send({noteOn(100)});
        p.play(kRate);
        EXPECT_FALSE(plugin.engine().IsNoteActive(24)) << "still waiting for the store";
        EXPECT_EQ(plugin.programChangesHeard(), 0u);
    }
    for (int i = 0; i < 100 && plugin.waitingEvents() > 0; ++i)
        p.play(kBlock);
    EXPECT_EQ(plugin.waitingEvents(), 0);
    EXPECT_EQ(p.programName(), "Electric Tine Keys");
    for (int key = 0; key < 128; ++key)
        ASSERT_FALSE(plugin.engine().IsNoteActive(key)) << "key " << key << " hangs";
}

// A control thread holds the store when the change falls due, or when its fade-out ends, for a while (a
// rescan of a large library, a slow request). The chord sent with the change waits through the silence, the
// audio thread tries again at every sub-block, and the chord sounds with the new program once the store is
// free: let go into the silence, the reprogramming would end it, and a held chord (an arpeggio's keys) would
// never sound. Nothing in it waits for the timer, which never ticks here.
TEST(ProgramChange, AChordSentWithAChangeWaitsForABusyStoreAndSounds)
{
    struct Case
    {
        const char* program;
        int msb, lsb, number;
        bool busyAtTheChange; // else from the fade-out's end
        double busyFor;       // seconds of audio
    };
    const Case cases[] = {
        {"Up Eighths Arp", 0, 1, 2, false, 0.5},    {"Up Eighths Arp", 0, 1, 2, false, 3.0},
        {"Up Eighths Arp", 0, 1, 2, true, 1.5},     {"Electric Tine Keys", 5, 1, 1, false, 0.5},
        {"Electric Tine Keys", 5, 1, 1, true, 1.5},
    };
    constexpr double kHeard = 1.0; // seconds measured after the store is free
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Player p(false);
        CVelto& plugin = p.plugin();
        p.send({noteOn(40)});
        p.play(kBlock); // over a note sounding: the change fades out
        {
            std::optional<StoreHolder> busy;
            if (c.busyAtTheChange)
                busy.emplace(plugin);
            p.send(programChange(c.msb, c.lsb, c.number) + chord());
            for (int i = 0; i < 20 && !c.busyAtTheChange && plugin.fade().FonduTermine == 0; ++i)
                p.play(64, 64);
            if (!busy)
                busy.emplace(plugin);
            p.play(static_cast<int32_t>(c.busyFor * kRate));
            EXPECT_EQ(plugin.waitingEvents(), c.busyAtTheChange ? 5 : 4) << "the chord waits";
            EXPECT_EQ(plugin.programChangesHeard(), 0u);
        }
        const double free = static_cast<double>(p.left.size()) / kRate;
        p.play(static_cast<int32_t>(kHeard * kRate));
        EXPECT_EQ(p.programName(), c.program);
        EXPECT_EQ(plugin.waitingEvents(), 0);
        EXPECT_TRUE(plugin.engine().IsNoteActive(60));
        for (const auto channel : {&Player::left, &Player::right})
            EXPECT_GT(p.rmsDb(p.*channel, free + 0.1, free + kHeard), -40.0)
                << "the chord sounds once the store is free";
    }
}

// A line of short notes whose first comes with a change over a chord still sounding: that note waits for the
// fade-out and then sounds as long as it was held, however soon its note-off and the next note come after
// the wait; the notes after it play at their own time.
TEST(ProgramChange, AShortNoteSentWithAChangeKeepsItsLength)
{
    constexpr int32_t kSmall = 64;
    constexpr int32_t kChange = kRate;    // one second in
    constexpr int32_t kStep = kRate / 8;  // a note every 125 ms...
    constexpr int32_t kHeld = kRate / 10; // ...held 100 ms
    constexpr int32_t kEnd = kChange + 4 * kStep;
    const int keys[] = {72, 74, 76, 77};
    Player p;
    CVelto& plugin = p.plugin();
    std::array<int32_t, 4> first{}, last{};
    first.fill(-1);
    for (int32_t at = 0; at < kEnd; at += kSmall)
    {
        std::vector<Midi> events;
        const auto due = [&](int32_t when) { return when >= at && when < at + kSmall; };
        if (due(kRate / 5))
            events = chord(kRate / 5 - at);
        if (due(kChange - kRate / 100))
            events = {noteOff(48, 0), noteOff(55, 0), noteOff(60, 0), noteOff(64, 0)};
        if (due(kChange))
            events = events + programChange(5, 1, 0, kChange - at);
        for (int n = 0; n < 4; ++n)
        {
            if (due(kChange + n * kStep))
                events.push_back(noteOn(keys[n], kChange + n * kStep - at));
            if (due(kChange + n * kStep + kHeld))
                events.push_back(noteOff(keys[n], kChange + n * kStep + kHeld - at));
        }
        if (!events.empty())
            p.send(events);
        p.play(kSmall, kSmall);
        for (int n = 0; n < 4; ++n)
            if (plugin.engine().IsNoteActive(keys[n]))
            {
                if (first[static_cast<std::size_t>(n)] < 0)
                    first[static_cast<std::size_t>(n)] = at;
                last[static_cast<std::size_t>(n)] = at + kSmall;
            }
    }
    EXPECT_EQ(p.programName(), "Clav Funk Keys");
    ASSERT_GT(first[0], kChange) << "the first note waits for the fade-out";
    EXPECT_GE(last[0] - first[0], kHeld - kSmall) << "and then sounds as long as it was held";
    for (int n = 1; n < 4; ++n)
        EXPECT_NEAR(first[static_cast<std::size_t>(n)], kChange + n * kStep, kSmall + 44)
            << "note " << n << " at its own time";
}

// A line played on while a change waits far longer than the gaps between its notes (a control thread holds
// the store when it falls due): the notes that waited go once the engine has taken the program, and every
// note after them at its own time, not behind their delay.
TEST(ProgramChange, NotesAfterThoseThatWaitedPlayAtTheirOwnTime)
{
    constexpr int32_t kStep = 1024; // a note every kStep samples, each held half of it
    constexpr int32_t kSmall = 128; // blocks
    constexpr int kNotes = 32;
    constexpr int kChangeAt = 2;       // the change comes with this note
    constexpr int32_t kBusyFor = 9000; // samples from the change to the store's release
    Player p(false);
    CVelto& plugin = p.plugin();
    const int64_t change = kChangeAt * kStep;
    int64_t heardAt = -1;
    std::optional<StoreHolder> busy;
    for (int64_t at = 0; at < kNotes * kStep; at += kSmall)
    {
        std::vector<Midi> block;
        if (at == change)
        {
            busy.emplace(plugin);
            block = programChange(5, 1, 1);
        }
        if (at % kStep == 0)
            block.push_back(noteOn(40 + static_cast<int>(at / kStep)));
        if (at % kStep == kStep / 2)
            block.push_back(noteOff(40 + static_cast<int>(at / kStep)));
        if (!block.empty())
            p.send(block);
        if (busy && at >= change + kBusyFor)
            busy.reset();
        p.play(kSmall, kSmall);
        if (heardAt < 0 && plugin.programChangesHeard() == 1)
            heardAt = at;
        const int note = static_cast<int>(at / kStep);
        const bool onNow = at % kStep < kStep / 2;
        if (heardAt >= 0 && at >= heardAt + kStep)
        {
            ASSERT_EQ(plugin.engine().IsNoteActive(40 + note) != 0, onNow)
                << "note " << note << " at " << at << ", " << at - heardAt
                << " samples after the change was heard";
        }
    }
    ASSERT_GE(heardAt, change + kBusyFor) << "the change waited for the store";
    EXPECT_EQ(p.programName(), "Electric Tine Keys");
    EXPECT_EQ(plugin.waitingEvents(), 0);
}

// A host's panic while a change waits and its notes have filled the waiting room: 16 x 128 note-offs and the
// pedal let go on every channel, in one block. More than the block's queue and the waiting room hold, yet
// every note ends, nothing sounds once the notes' releases are over, and the pedal is up for the next notes.
TEST(ProgramChange, APanicThatOverflowsTheWaitingRoomEndsEveryNote)
{
    Player p(false);
    CVelto& plugin = p.plugin();
    // The store is busy from the change on, so that its notes fill the waiting room.
    std::optional<StoreHolder> busy(std::in_place, plugin);
    p.send(programChange(5, 1, 1) + std::vector<Midi>{pedal(true, 0, 0), pedal(true, 0, 5)});
    p.play(kBlock);
    for (int b = 0; plugin.waitingEvents() < WaitingEvents::kSlots; ++b)
    {
        ASSERT_LT(b, 100);
        std::vector<Midi> burst;
        for (int k = 0; k < 48; ++k)
        {
            const int channel = (b + k) % 16;
            burst.push_back(noteOn(24 + (b * 7 + k) % 96, k, channel));
            if (k % 2 == 0)
                burst.push_back(noteOff(24 + (b * 7 + k + 11) % 96, k, channel));
        }
        p.send(burst);
        p.play(kBlock);
    }
    std::vector<Midi> panic;
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            panic.push_back(noteOff(key, 0, channel));
    for (int channel = 0; channel < 16; ++channel)
        panic.push_back(pedal(false, 0, channel));
    p.send(panic);
    busy.reset();
    // The fade-out and the reprogramming, then the waiting notes at their spacing.
    for (int i = 0; i < 100 && plugin.waitingEvents() > 0; ++i)
        p.play(kBlock);
    EXPECT_EQ(plugin.waitingEvents(), 0);
    p.left.clear();
    p.right.clear();
    p.play(3 * kRate);
    for (int key = 0; key < 128; ++key)
        ASSERT_FALSE(plugin.engine().IsNoteActive(key)) << "key " << key << " hangs";
    for (const auto channel : {&Player::left, &Player::right})
        EXPECT_LT(p.rmsDb(p.*channel, 2.5, 3.0), -80.0) << "nothing sounds once the releases are over";

    p.send({noteOn(60, 0, 0), noteOn(67, 0, 5), noteOff(60, 100, 0), noteOff(67, 100, 5)});
    p.left.clear();
    p.right.clear();
    p.play(3 * kRate);
    for (const auto channel : {&Player::left, &Player::right})
        EXPECT_LT(p.rmsDb(p.*channel, 2.5, 3.0), -80.0)
            << "notes let go after the panic end: the pedal is up";
}

// A program change soon after a key-up, while the last note still dies away, or long after: the next note on
// the new program is as loud as after a pick, whether the timer ticks or not. The oscillators start afresh
// with the program, not in the phase relation the last program's note left them in (Init's second
// oscillator an octave below the first, Bright Poly Keys' two in unison). Organ Drawbar Keys is measured over
// two held seconds: its chorus runs free and meets the note anywhere in its sweep, which moves the level of a
// shorter stretch by more than a decibel after a pick too.
TEST(ProgramChange, TheLevelAfterAChangeDoesNotDependOnWhenItCame)
{
    struct Program
    {
        const char* name;
        int msb, lsb, number;
        double held; // seconds the later note is held and measured
    };
    const Program programs[] = {{"Bright Poly Keys", 5, 2, 0, 0.5}, {"Organ Drawbar Keys", 5, 1, 2, 2.0}};
    const double afterKeyUp[] = {0.05, 0.2, 0.9}; // seconds from the key-up to the change
    constexpr double kKeyUp = 0.6;
    constexpr double kNote = 2.0; // the later note
    for (const Program& program : programs)
    {
        SCOPED_TRACE(program.name);
        const double held = program.held;
        Player picked;
        picked.pick(program.msb, program.lsb, program.number);
        ASSERT_EQ(picked.programName(), program.name);
        playAt(picked, kNote, {noteOn(60)});
        playAt(picked, kNote + held, {noteOff(60)});
        for (const double after : afterKeyUp)
            for (const bool timed : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "change " << after << " s after the key-up, the timer "
                                                << (timed ? "ticks every 0.2 s" : "never ticks"));
                Player changed(timed);
                playAt(changed, 0.1, {noteOn(60)});
                playAt(changed, kKeyUp, {noteOff(60)});
                playAt(changed, kKeyUp + after, programChange(program.msb, program.lsb, program.number));
                playAt(changed, kNote, {noteOn(60)});
                playAt(changed, kNote + held, {noteOff(60)});
                EXPECT_EQ(changed.programName(), program.name);
                for (const auto channel : {&Player::left, &Player::right})
                    EXPECT_NEAR(changed.rmsDb(changed.*channel, kNote, kNote + held),
                                picked.rmsDb(picked.*channel, kNote, kNote + held), 1.0)
                        << "the later note's level, dBFS";
            }
    }
}

// The sustain pedal held when a change comes belongs to the player, not to the program: it holds the notes
// struck with the change after their keys are up, until it comes up, as it does after a pick. One let go
// with the change, while the change still fades out, lets go of them with their keys.
TEST(ProgramChange, ThePedalHeldAcrossAChangeHoldsTheNotesAfterIt)
{
    struct Case
    {
        const char* name;
        bool upWithTheChange; // else up a second after the keys
    };
    const Case cases[] = {{"up_after_the_keys", false}, {"up_while_the_change_waits", true}};
    constexpr double kPedalDown = 0.4;
    constexpr double kChange = 0.5; // with the chord
    constexpr double kKeysUp = 1.5;
    constexpr double kPedalUp = 2.5;
    constexpr double kEnd = 3.0;
    // The keys down, the keys up under the pedal, and the pedal up (the release over by then).
    const std::pair<double, double> windows[] = {{0.7, 1.4}, {1.7, 2.4}, {2.8, kEnd}};
    const std::vector<Midi> keysUp = {noteOff(48), noteOff(55), noteOff(60), noteOff(64)};
    const auto perform = [&](Player& p, const Case& c, const std::vector<Midi>& change)
    {
        playAt(p, kPedalDown, {pedal(true)});
        playAt(p, kChange,
               change + chord() +
                   (c.upWithTheChange ? std::vector<Midi>{pedal(false)} : std::vector<Midi>{}));
        playAt(p, kKeysUp, keysUp);
        playAt(p, kPedalUp, c.upWithTheChange ? std::vector<Midi>{} : std::vector<Midi>{pedal(false)});
        playAt(p, kEnd, {});
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Player changed;
        perform(changed, c, programChange(5, 2, 0));
        EXPECT_EQ(changed.programName(), "Bright Poly Keys");
        Player picked;
        picked.pick(5, 2, 0);
        perform(picked, c, {});
        for (const auto& [from, to] : windows)
        {
            const double expected = picked.rmsDb(picked.left, from, to);
            if (expected < -80.0)
                EXPECT_LT(changed.rmsDb(changed.left, from, to), -80.0) << from << " to " << to << " s";
            else
                EXPECT_NEAR(changed.rmsDb(changed.left, from, to), expected, 1.0)
                    << from << " to " << to << " s, dBFS";
        }
    }
}

void restore(CVelto& plugin, std::vector<unsigned char> image)
{
    dispatch(plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
}

// A saved state restored as a host reopens a project, and the chord played at once: it sounds with the
// restored program from the first block, as after a pick, with no timer tick before the blocks come (an
// export started right after the project opened).
TEST(ProgramChange, ARestoredStatePlaysFromTheFirstBlock)
{
    constexpr double kHeld = 2.0;
    Player saved;
    saved.pick(8, 0, 0);
    ASSERT_EQ(saved.programName(), "Marimba Pluck");
    const std::vector<unsigned char> image = chunkOf(saved.plugin());

    Player restored(false);
    restore(restored.plugin(), image);
    EXPECT_EQ(restored.programName(), "Marimba Pluck");
    restored.send(chord());
    restored.play(static_cast<int32_t>(kHeld * kRate));

    Player picked;
    picked.pick(8, 0, 0);
    picked.send(chord());
    picked.play(static_cast<int32_t>(kHeld * kRate));

    EXPECT_LE(restored.onset(), picked.onset() + 44) << "within an engine frame";
    for (double from = 0.0; from < kHeld; from += 0.5)
        for (const auto channel : {&Player::left, &Player::right})
            EXPECT_NEAR(restored.rmsDb(restored.*channel, from, from + 0.5),
                        picked.rmsDb(picked.*channel, from, from + 0.5), 1.0)
                << from << " s, dBFS";
}

// The pedal belongs to the player, not to the saved state: a state saved while the pedal is down holds no
// note once reopened, the instance that saved it still holds its notes, and a pedal held down while a state
// is restored holds the notes played after it until it comes up.
TEST(ProgramChange, ThePedalIsThePlayersAcrossASavedState)
{
    constexpr double kKeysUp = 0.5;
    constexpr double kPedalUp = 1.5;
    constexpr double kEnd = 2.5;
    const std::vector<Midi> keysUp = {noteOff(48), noteOff(55), noteOff(60), noteOff(64)};
    struct Levels
    {
        double down, held, after; // dBFS with the keys down, after the keys, after the pedal
    };
    // The chord, its keys up at 0.5 s and the pedal (if down) up at 1.5 s.
    const auto play = [&](Player& p)
    {
        p.left.clear();
        p.right.clear();
        playAt(p, 0.0, chord());
        playAt(p, kKeysUp, keysUp);
        playAt(p, kPedalUp, {pedal(false)});
        playAt(p, kEnd, {});
        return Levels{p.rmsDb(p.left, 0.1, 0.4), p.rmsDb(p.left, 1.0, 1.4), p.rmsDb(p.left, 2.2, kEnd)};
    };

    Player saved;
    saved.pick(5, 2, 0);
    ASSERT_EQ(saved.programName(), "Bright Poly Keys");
    saved.send({pedal(true)});
    saved.play(kBlock);
    const std::vector<unsigned char> image = chunkOf(saved.plugin());
    const Levels kept = play(saved);
    EXPECT_GT(kept.held, -40.0) << "the pedal saved with is still down in the instance that saved";
    EXPECT_LT(kept.after, -80.0);

    Player reopened;
    restore(reopened.plugin(), image);
    reopened.play(kBlock);
    EXPECT_EQ(reopened.programName(), "Bright Poly Keys");
    const Levels opened = play(reopened);
    EXPECT_NEAR(opened.down, kept.down, 1.0);
    EXPECT_LT(opened.held, -80.0) << "no pedal is down in the reopened project";

    Player pedalDown;
    pedalDown.send({pedal(true)});
    pedalDown.play(kBlock);
    restore(pedalDown.plugin(), image);
    pedalDown.play(kBlock);
    const Levels restored = play(pedalDown);
    EXPECT_NEAR(restored.down, kept.down, 1.0);
    EXPECT_NEAR(restored.held, kept.held, 1.0) << "held by the pedal down through the restore";
    EXPECT_LT(restored.after, -80.0);
}

/// What a host sends to end a part: every note off, all sound off, all notes off and the pedal up, on every
/// channel.
/// A panic: every note off, all sound off and all notes off on every channel, and the pedal let go (with the
/// inverted pedal option, controller 64 at 127 lets it go).
std::vector<Midi> everyNoteEnds(bool invertedPedal = false)
{
    std::vector<Midi> ending;
    for (int channel = 0; channel < 16; ++channel)
    {
        for (int key = 0; key < 128; ++key)
            ending.push_back(noteOff(key, 0, channel));
        ending.push_back({0, {static_cast<unsigned char>(0xB0 | channel), 120, 0}});
        ending.push_back({0, {static_cast<unsigned char>(0xB0 | channel), 123, 0}});
        ending.push_back(pedal(invertedPedal, 0, channel));
    }
    return ending;
}

// A host renders a part with a change, its bank select and notes in every block, the pedal going down and up,
// while another of its threads steps the presets (the previous and next preset parameters), selects program A
// or B and copies the program, through setParameter. At the end it sends every note-off, all sound off and
// all notes off on every channel and lets the pedal up: no note keeps sounding, and the next note after the
// part ends when its key does.
TEST(ProgramChange, NoNoteHangsAfterPicksFromAHostThreadWhileChangesPlay)
{
    constexpr int kRuns = 6;
    constexpr int kBlocks = 160; // 1.9 s of 512-frame blocks
    for (int run = 0; run < kRuns; ++run)
    {
        SCOPED_TRACE(testing::Message() << "run " << run);
        Player p(false);
        CVelto& plugin = p.plugin();
        std::atomic<bool> done{false};
        std::thread host(
            [&]
            {
                vst2::Descriptor* d = plugin.getDescriptor();
                const int32_t indices[] = {433, 434, 318, 428, 429, 362};
                for (unsigned i = static_cast<unsigned>(run); !done.load(); ++i)
                {
                    const int32_t index = indices[i % std::size(indices)];
                    d->setParameter(d, index, 1.0f);
                    d->setParameter(d, index, (i / 7) % 2 == 0 ? 0.0f : 1.0f);
                    std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (i % 11)));
                }
            });
        struct Pick
        {
            int msb, lsb, number;
        };
        const Pick picks[] = {{0, 1, 2}, {5, 1, 1}, {2, 2, 0}, {5, 2, 0}};
        for (int b = 0; b < kBlocks; ++b)
        {
            const Pick& pick = picks[(b + run) % 4];
            p.send(withNotesAndPedal(programChange(pick.msb, pick.lsb, pick.number, 10), b, run));
            p.play(kBlock);
        }
        done = true;
        host.join();

        p.send(everyNoteEnds());
        p.left.clear();
        p.right.clear();
        p.play(3 * kRate);
        for (const auto channel : {&Player::left, &Player::right})
            EXPECT_LT(p.rmsDb(p.*channel, 2.5, 3.0), -80.0) << "nothing sounds once the releases are over";
        EXPECT_EQ(plugin.waitingEvents(), 0);

        // A note after the part, on either program, once the engine has taken it (switched to in the
        // editor): the pedal is up, so it ends with its key.
        for (const float selector : {0.0f, 1.0f, 0.0f})
        {
            SCOPED_TRACE(selector < 0.5f ? "program A" : "program B");
            {
                const std::lock_guard<platform::ControlLock> editor(plugin.controlLock());
                plugin.setParameterAutomated(kParamSelector, selector);
            }
            p.play(kRate / 4);
            p.send({noteOn(60), noteOff(60, 100)});
            p.left.clear();
            p.right.clear();
            p.play(3 * kRate);
            for (const auto channel : {&Player::left, &Player::right})
                EXPECT_LT(p.rmsDb(p.*channel, 2.5, 3.0), -80.0) << "a note let go after the part ends";
        }
    }
}

// Two host threads automate every parameter but the A/B selection at random, while a part plays changes,
// notes and the pedal. Once the part has ended every note, no voice of the keyboard is left playing and no
// key down: whatever the automation left (an arpeggio on few voices, the keyboard hold, another grouping of
// the presets under which the changes select nothing), nothing holds a note that its end does not end. Echoes
// and long releases may still sound: what is checked is the keyboard's gates. A bypassed instrument (General
// On/Off off) plays nothing and takes its notes once switched on again.
TEST(ProgramChange, NoNoteHangsAfterRandomAutomationFromTwoHostThreadsWhileChangesPlay)
{
    constexpr int kRuns = 8;
    constexpr int kBlocks = 160; // 1.9 s of 512-frame blocks
    for (int run = 0; run < kRuns; ++run)
    {
        SCOPED_TRACE(testing::Message() << "run " << run);
        Player p(run % 2 == 0);
        CVelto& plugin = p.plugin();
        std::atomic<bool> done{false};
        const auto automate = [&](unsigned seed)
        {
            vst2::Descriptor* d = plugin.getDescriptor();
            std::minstd_rand random(seed);
            while (!done.load())
            {
                const auto index = static_cast<int32_t>(random() % (kLastParameterIndex + 1));
                if (index == kParamSelector || index == kParamSelectA || index == kParamSelectB)
                    continue;
                d->setParameter(d, index, static_cast<float>(random() % 1001) / 1000.0f);
                std::this_thread::sleep_for(std::chrono::microseconds(30 + random() % 30));
            }
        };
        std::thread first(automate, 2u * static_cast<unsigned>(run) + 1u);
        std::thread second(automate, 2u * static_cast<unsigned>(run) + 2u);
        struct Pick
        {
            int msb, lsb, number;
        };
        const Pick picks[] = {{0, 1, 2}, {5, 1, 1}, {2, 2, 0}, {5, 2, 0}};
        for (int b = 0; b < kBlocks; ++b)
        {
            const Pick& pick = picks[(b / 8 + run) % 4];
            p.send(withNotesAndPedal(b % 8 == 0 ? programChange(pick.msb, pick.lsb, pick.number, 10)
                                                : std::vector<Midi>{},
                                     b, run));
            p.play(kBlock);
        }
        done = true;
        first.join();
        second.join();

        // The automation may have inverted the pedal (parameter 319): the panic lets it go as it then reads.
        p.send(everyNoteEnds(plugin.getParameter(kParamSustainPedal) > 0.5f));
        p.play(kRate);
        if (plugin.getParameter(kParamGeneralOn) < 0.5f)
        {
            plugin.setParameter(kParamGeneralOn, 1.0f);
            p.play(kRate);
        }
        // A host thread that held the store for long (a preset saved as new, on a busy machine) while the
        // part rendered far faster than real time made its events late by what rendered meanwhile: they go,
        // keeping their spacing, and the panic after them.
        for (int i = 0; i < 120 && plugin.waitingEvents() > 0; ++i)
            p.play(kRate / 2);
        ASSERT_EQ(plugin.waitingEvents(), 0);
        p.play(kRate / 4);
        for (int32_t voice = 0; voice < kVoiceCount; ++voice)
            EXPECT_EQ(plugin.engine().IsSEMTrigg(voice), 0) << "voice " << voice << " still plays";
        for (int32_t key = 0; key < 128; ++key)
            EXPECT_EQ(plugin.engine().IsNoteActive(key), 0) << "key " << key << " still down";
    }
}

// A chord struck in the host's next call after a preset is picked in the editor, over silence or over a note
// still sounding: it waits for the pick's fade-out and the reprogramming, as after a MIDI change, and sounds
// with the program picked; played into the fade-out on the old program, the reprogramming would cut it.
TEST(ProgramChange, NotesRightAfterAPickSoundWithTheProgramPicked)
{
    constexpr double kHeld = 1.0;
    Player picked;
    picked.pick(5, 0, 1);
    ASSERT_EQ(picked.programName(), "Soft Felt Keys");
    picked.send(chord());
    picked.play(static_cast<int32_t>(kHeld * kRate));
    for (const bool overSound : {false, true})
    {
        SCOPED_TRACE(overSound ? "over a note sounding" : "over silence");
        Player p(false);
        CVelto& plugin = p.plugin();
        if (overSound)
            p.send({noteOn(40)});
        p.play(kBlock);
        {
            const std::lock_guard<platform::ControlLock> editor(plugin.controlLock());
            plugin.ChangeGroupePreset(0, 5, 1);
        }
        p.left.clear();
        p.right.clear();
        p.send(chord() + std::vector<Midi>{noteOff(40)});
        p.play(static_cast<int32_t>(kHeld * kRate));
        EXPECT_EQ(p.programName(), "Soft Felt Keys");
        EXPECT_EQ(plugin.waitingEvents(), 0);
        for (const auto channel : {&Player::left, &Player::right})
            EXPECT_NEAR(p.rmsDb(p.*channel, 0.2, kHeld),
                        picked.rmsDb(picked.*channel, 0.2 - 0.0625, kHeld - 0.0625), 1.5)
                << "the chord with the program picked, dBFS";
    }
}

// A program whose pattern the library no longer holds: a MIDI change to it stores the pattern as a new one at
// the next timer tick, and both programs then name it, as a pick of the program leaves them.
TEST(ProgramChange, APatternTheLibraryLacksIsStoredForBothProgramsAsAPickStoresIt)
{
    namespace fs = std::filesystem;
    test::TempDir fixture;
    const std::string factory = fixture.file("factory");
    fs::copy(std::string(velto::build::kSourceDir) + "/resources/factory", factory,
             fs::copy_options::recursive);
    // Trance Gate Sequence's pattern, Trance Gate.
    constexpr int kProgram = 45;
    fs::remove(factory + "/Sequencer/preset0006.inf");
    fs::remove(factory + "/Sequencer/preset0006.prt");

    struct Numbers
    {
        int program[2];
        int pattern[2];
    };
    const auto numbersOf = [](CVelto& plugin)
    {
        Numbers n{};
        for (int slot : {kProgramA, kProgramB})
        {
            n.program[slot] = plugin.zone().programs[slot].programInfo.NumeroPreset;
            n.pattern[slot] = plugin.zone().programs[slot].sequencerInfo.NumeroPreset;
        }
        return n;
    };
    const auto positionOf = [](CVelto& plugin, int numero)
    {
        CGestionPreset& library = plugin.libraries().GestionPresetProgramme;
        for (int msb = 0; msb < 128; ++msb)
            for (int lsb = 0; lsb < 128; ++lsb)
                for (int number = 0; number < 128; ++number)
                    if (library.SelectionPreset(lsb, msb, number) == numero)
                        return std::array<int, 3>{msb, lsb, number};
        return std::array<int, 3>{-1, -1, -1};
    };

    Numbers picked{};
    {
        PluginRig rig(factory);
        auto plugin = rig.make();
        const std::array<int, 3> at = positionOf(*plugin, kProgram);
        ASSERT_GE(at[0], 0);
        {
            const std::lock_guard<platform::ControlLock> editor(plugin->controlLock());
            plugin->ChangeGroupePreset(at[1], at[0], at[2]);
        }
        picked = numbersOf(*plugin);
    }
    ASSERT_EQ(picked.program[kProgramA], kProgram);
    ASSERT_GE(picked.pattern[kProgramA], kFirstUserNumber) << "a pick stores the pattern as a user pattern";
    ASSERT_EQ(picked.pattern[kProgramB], picked.pattern[kProgramA]);

    Player player(false, factory);
    CVelto* const plugin = &player.plugin();
    const std::array<int, 3> at = positionOf(*plugin, kProgram);
    player.send(programChange(at[0], at[1], at[2]));
    player.play(40 * kBlock);
    ASSERT_EQ(plugin->programChangesHeard(), 1u);
    tick(*plugin); // the match owed: the pattern is stored
    const Numbers changed = numbersOf(*plugin);
    for (int slot : {kProgramA, kProgramB})
    {
        EXPECT_EQ(changed.program[slot], picked.program[slot]) << slot;
        EXPECT_EQ(changed.pattern[slot], picked.pattern[slot]) << slot;
    }
}

// A change in every block of 64 frames, with a note struck and let go in every other, for two seconds:
// changes are heard all along (each group within its fade-out, the steps of its reprogramming twice and the
// wait for the notes before the next), the notes sound between them, nothing piles up, and once the stream
// stops the last change is heard within the fade-outs and steps of the group under way and its own.
TEST(ProgramChange, AChangeInEveryBlockIsHeardAllAlongAndTheLastOneAfterTheStream)
{
    constexpr int32_t kSmall = 64;
    constexpr int32_t kBlocks = 2 * kRate / kSmall;
    constexpr int32_t kFade = kRate / 16;
    constexpr int32_t kShortNote = kRate / 4; // the longest a change waits behind notes that waited
    constexpr int32_t kCycle = kShortNote + kFade + 2 * CVelto::kReprogramSteps * 44 + 2 * kSmall; // at most
    const std::array<std::array<int, 3>, 3> programs = {{{5, 1, 1}, {6, 0, 0}, {5, 2, 0}}};
    Player p(false);
    CVelto& plugin = p.plugin();
    uint32_t heardBefore = plugin.programChangesHeard();
    int32_t sinceHeard = 0;
    int32_t longestWithoutHearing = 0;
    int32_t mostWaiting = 0;
    for (int32_t b = 0; b < kBlocks; ++b)
    {
        const std::array<int, 3>& to = programs[static_cast<std::size_t>(b) % programs.size()];
        std::vector<Midi> events = programChange(to[0], to[1], to[2], 10);
        if (b % 2 == 0)
            events.push_back(noteOn(60 + b % 12, 20));
        else
            events.push_back(noteOff(60 + (b - 1) % 12, 20));
        p.send(events);
        p.play(kSmall, kSmall);
        sinceHeard = plugin.programChangesHeard() != heardBefore ? 0 : sinceHeard + kSmall;
        heardBefore = plugin.programChangesHeard();
        longestWithoutHearing = std::max(longestWithoutHearing, sinceHeard);
        mostWaiting = std::max(mostWaiting, plugin.waitingEvents());
    }
    EXPECT_LE(longestWithoutHearing, kCycle) << "frames without a change heard while they stream";
    EXPECT_GT(plugin.programChangesHeard(), static_cast<uint32_t>(kBlocks * kSmall / kCycle / 2));
    EXPECT_LT(mostWaiting, WaitingEvents::kSlots - WaitingEvents::kEndReserve) << "no note dropped";
    EXPECT_GT(p.rmsDb(p.left, 0.1, 2.0), -50.0) << "the notes sound between the changes";

    const std::size_t streamEnd = p.left.size();
    int32_t after = 0;
    while (p.changeUnderWay() && after < 10 * kCycle)
    {
        p.play(kSmall, kSmall);
        after += kSmall;
    }
    EXPECT_FALSE(p.changeUnderWay());
    EXPECT_LE(after, 2 * kCycle) << "frames after the stream until its last change is heard";
    for (int i = 0; i < 100 && plugin.waitingEvents() > 0; ++i)
        p.play(kSmall, kSmall); // the notes sent with it, keeping their spacing
    const std::array<int, 3>& last = programs[static_cast<std::size_t>(kBlocks - 1) % programs.size()];
    Player picked;
    picked.pick(last[0], last[1], last[2]);
    EXPECT_EQ(p.programName(), picked.programName()) << "the last change's program";
    EXPECT_EQ(plugin.waitingEvents(), 0);
    EXPECT_GT(streamEnd, 0u);
}

} // namespace
} // namespace velto
