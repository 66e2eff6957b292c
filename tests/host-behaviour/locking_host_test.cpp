// Host behaviour: a host that holds a lock of its own around every call its control thread makes into the
// plug-in, and takes the same lock to answer the plug-in's time request. Its audio thread renders with MIDI
// program changes and chords while its automation sets, reads and shows parameters under that lock: the
// render ends, whatever the host says of its processing, as long as the audio thread never asks the host
// while it holds a lock that the control thread's calls wait for.
#include "host-behaviour/hang_watch.h"
#include "host-behaviour/opened_instance.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

#include "controls/parameter_indices.h"
#include "platform/vst2/abi.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::midiEvent;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr double kTempo = 120.0;      // beats per minute of the host's transport
constexpr int32_t kBeatsPerBar = 4;   // 4/4
constexpr double kProgramEvery = 1.0; // seconds of audio between two program changes
constexpr double kChordEvery = 0.25;  // seconds of audio between two chords
constexpr int kSleepyCallEvery = 4;   // one automation call in so many sleeps inside the host's lock
constexpr auto kSleepInsideLock = std::chrono::microseconds(100);
constexpr auto kPauseOutsideLock = std::chrono::microseconds(50); // lets the audio thread take the lock
#ifdef VELTO_PLAYS_AT_SPEED
constexpr double kRenderSeconds = 20.0;
#else
constexpr double kRenderSeconds = 5.0; // the sanitizer trees render far slower than real time
#endif
constexpr auto kRenderBlocks = static_cast<int32_t>(kRenderSeconds * kRate / kBlock);

// The automation keeps to the parameters of the sound and of the keyboard (0 to the last keyboard choice):
// values that only program the store and the engine. It leaves out the manual start and stop of the mask
// sequencer (requests, not values), and everything from the settings on: the A/B selector (a program
// change of its own), the options (the options file), the editor's own indices (the preset library's
// lists and actions) and the values that program nothing.
constexpr int32_t kLastAutomated = kKeyboardChoices.last;

struct Program
{
    const char* name;
    uint8_t msb, lsb, number;
};
constexpr Program kPrograms[] = {
    {"Bright Poly Keys", 5, 2, 0}, {"Analog Brass Section", 2, 2, 0}, {"Formant Talk Bass", 1, 2, 0}};
constexpr std::array<std::array<uint8_t, 4>, 3> kChords = {
    {{48, 55, 60, 64}, {45, 52, 57, 60}, {50, 57, 62, 65}}};

/// The host's side: the lock its control thread holds around every call into the plug-in, which its answer
/// to the time request takes too, and what each thread is doing, for the report of a hang.
class HostSide
{
public:
    explicit HostSide(int32_t processLevel) : processLevel_(processLevel) {}

    intptr_t answer(int32_t opcode)
    {
        switch (opcode)
        {
        case vst2::audioMasterVersion:
            return vst2::kVstVersion;
        case vst2::audioMasterGetCurrentProcessLevel:
            return processLevel_;
        case vst2::audioMasterGetTime:
            return reinterpret_cast<intptr_t>(timeUnderLock());
        default:
            // The driven-timer question among them: this host does not drive the plug-in's timer, whose own
            // thread runs.
            return 0;
        }
    }

    std::mutex lock;
    std::atomic<int64_t> samplePos{0};               // the block being rendered, set by the audio thread
    std::atomic<const char*> audioAt{"not started"}; // for the report of a hang
    std::atomic<const char*> controlAt{"not started"};

private:
    const vst2::TimeInfo* timeUnderLock()
    {
        const char* const before = audioAt.exchange("waiting for the host's lock in the time request");
        const std::lock_guard<std::mutex> guard(lock);
        audioAt.store(before);
        time_ = test::playingAt(samplePos.load(), kRate, kTempo);
        time_.barStartPos = std::floor(time_.ppqPos / kBeatsPerBar) * kBeatsPerBar;
        time_.flags |= vst2::kBarsValid;
        return &time_; // read by the plug-in after the lock is let go, as hosts hand out their record
    }

    const int32_t processLevel_;
    vst2::TimeInfo time_{}; // only the audio thread asks for the time
};

// The host whose callback the plug-in calls; one instance at a time.
std::atomic<HostSide*> gHost{nullptr};

intptr_t lockingHostCallback(vst2::Descriptor* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt)
{
    (void)effect;
    (void)index;
    (void)value;
    (void)ptr;
    (void)opt;
    HostSide* host = gHost.load(std::memory_order_acquire);
    return host ? host->answer(opcode) : 0;
}

/// The locking host, the first base of LockedInstance: it is made before the instance and outlives it.
struct LockingHostPart
{
    explicit LockingHostPart(int32_t processLevel) : host(processLevel) {}
    HostSide host;
};

/// One instance made with the locking host's callback, opened and started at 44.1 kHz in blocks of 512.
class LockedInstance : public LockingHostPart, public test::OpenedInstance<HostSide>
{
public:
    explicit LockedInstance(int32_t processLevel)
        : LockingHostPart(processLevel), OpenedInstance(gHost, host, &lockingHostCallback, kRate, kBlock)
    {
    }
};

struct Render
{
    int32_t blocks = 0;
    int32_t nonFiniteBlocks = 0;
    const Program* lastProgram = nullptr;
};

/// The audio thread: kRenderBlocks blocks as fast as they go, a program change (bank select, then the
/// program) every kProgramEvery seconds and a new chord every kChordEvery, each before its block.
Render play(LockedInstance& instance)
{
    HostSide& host = instance.host;
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    Render render;
    const auto programEvery = static_cast<int64_t>(kProgramEvery * kRate);
    const auto chordEvery = static_cast<int64_t>(kChordEvery * kRate);
    int64_t nextProgram = 0;
    int64_t nextChord = 0;
    int changes = 0;
    int chords = 0;
    for (int32_t b = 0; b < kRenderBlocks; ++b)
    {
        const int64_t position = static_cast<int64_t>(b) * kBlock;
        host.samplePos.store(position);
        std::vector<vst2::MidiEvent> events;
        if (position >= nextChord && chords > 0)
            for (uint8_t key : kChords[static_cast<std::size_t>(chords - 1) % kChords.size()])
                events.push_back(midiEvent(0x80, key, 0));
        if (position >= nextProgram)
        {
            const Program& p = kPrograms[static_cast<std::size_t>(changes++) % std::size(kPrograms)];
            events.push_back(midiEvent(0xB0, 0, p.msb));
            events.push_back(midiEvent(0xB0, 32, p.lsb));
            events.push_back(midiEvent(0xC0, p.number, 0));
            render.lastProgram = &p;
            nextProgram += programEvery;
        }
        if (position >= nextChord)
        {
            for (uint8_t key : kChords[static_cast<std::size_t>(chords++) % kChords.size()])
                events.push_back(midiEvent(0x90, key, 100));
            nextChord += chordEvery;
        }
        if (!events.empty())
        {
            vst2::EventListStorage<16> list;
            for (vst2::MidiEvent& event : events)
                list.events[list.numEvents++] = reinterpret_cast<vst2::Event*>(&event);
            host.audioAt.store("in effProcessEvents");
            instance.dispatch(vst2::effProcessEvents, 0, 0, list.list());
        }
        left.assign(kBlock, std::numeric_limits<float>::quiet_NaN());
        right.assign(kBlock, std::numeric_limits<float>::quiet_NaN());
        host.audioAt.store("in processReplacing");
        instance.effect->processReplacing(instance.effect, nullptr, outputs, kBlock);
        host.audioAt.store("between blocks");
        for (int32_t i = 0; i < kBlock; ++i)
            if (!std::isfinite(left[static_cast<std::size_t>(i)]) ||
                !std::isfinite(right[static_cast<std::size_t>(i)]))
            {
                ++render.nonFiniteBlocks;
                break;
            }
        ++render.blocks;
    }
    host.audioAt.store("done");
    return render;
}

/// The control thread: until the render ends, a host's automation sets, reads and shows parameters at random,
/// each call under the host's lock, some of them with a pause inside it. The number of calls made.
int64_t automate(LockedInstance& instance, uint32_t seed, std::atomic<bool>& started,
                 const std::atomic<bool>& rendered)
{
    HostSide& host = instance.host;
    vst2::Descriptor* effect = instance.effect;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> anyIndex(0, kLastAutomated);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    std::array<char, vst2::kMaxParamTextChars + 1> text{};
    int64_t calls = 0;
    started.store(true);
    while (!rendered.load())
    {
        int32_t index = anyIndex(random);
        while (index == kParamManualStart || index == kParamManualStop)
            index = anyIndex(random);
        const auto kind = random() % 3;
        host.controlAt.store("waiting for the host's lock");
        {
            const std::lock_guard<std::mutex> guard(host.lock);
            switch (kind)
            {
            case 0:
                host.controlAt.store("in setParameter, holding the host's lock");
                effect->setParameter(effect, index, anyValue(random));
                break;
            case 1:
                host.controlAt.store("in getParameter, holding the host's lock");
                (void)effect->getParameter(effect, index);
                break;
            default:
                host.controlAt.store("in effGetParamDisplay, holding the host's lock");
                instance.dispatch(vst2::effGetParamDisplay, index, 0, text.data());
                break;
            }
            if (++calls % kSleepyCallEvery == 0)
            {
                host.controlAt.store("pausing, holding the host's lock");
                std::this_thread::sleep_for(kSleepInsideLock);
            }
        }
        host.controlAt.store("pausing");
        std::this_thread::sleep_for(kPauseOutsideLock);
    }
    host.controlAt.store("done");
    return calls;
}

struct LockingCase
{
    const char* name;
    int32_t processLevel;
    bool ownThread; // the audio renders on a thread of its own, not on the one that made the plug-in
};

void PrintTo(const LockingCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr LockingCase kLockingCases[] = {
    {"level_unknown_on_the_creating_thread", vst2::kProcessLevelUnknown, false},
    {"offline_on_an_audio_thread", vst2::kProcessLevelOffline, true},
    {"real_time_on_an_audio_thread", vst2::kProcessLevelRealtime, true},
};

/// Each case runs on a configuration folder of its own; the factory library is the bundle's.
class LockingHost : public ::testing::TestWithParam<LockingCase>
{
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

    test::TempDir config_;
};

// The render ends with every block finite while the automation calls in under the host's lock, and the
// program changes sent meanwhile are heard: the last one names the program at the end.
TEST_P(LockingHost, RenderEndsWhileAutomationCallsInUnderTheHostsLock)
{
    const LockingCase& c = GetParam();
    LockedInstance instance(c.processLevel);
    ASSERT_NE(instance.effect, nullptr) << "no instance of " << velto::build::kPluginModule;
    Render render;
    int64_t calls = 0;
    {
        const test::HangWatch watch(
            [&host = instance.host]
            {
                return std::string("the audio thread is ") + host.audioAt.load() + " at sample " +
                       std::to_string(host.samplePos.load()) + ", the control thread is " +
                       host.controlAt.load();
            });
        std::atomic<bool> started{false};
        std::atomic<bool> rendered{false};
        std::thread control([&] { calls = automate(instance, 17, started, rendered); });
        while (!started.load())
            std::this_thread::yield();
        if (c.ownThread)
            std::thread([&] { render = play(instance); }).join();
        else
            render = play(instance);
        rendered.store(true);
        control.join();
    }
    EXPECT_EQ(render.blocks, kRenderBlocks);
    EXPECT_EQ(render.nonFiniteBlocks, 0);
    EXPECT_GT(calls, 0) << "the automation ran beside the render";

    // The audio thread takes a change at the first sub-block that finds the store free: one more block, with
    // the automation gone, takes the last change if the store was held at every sub-block until the end.
    ASSERT_NE(render.lastProgram, nullptr);
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    instance.effect->processReplacing(instance.effect, nullptr, outputs, kBlock);
    EXPECT_EQ(instance.programName(), render.lastProgram->name);
}

INSTANTIATE_TEST_SUITE_P(Hosts, LockingHost, ::testing::ValuesIn(kLockingCases), test::kCaseName);

} // namespace
} // namespace velto
