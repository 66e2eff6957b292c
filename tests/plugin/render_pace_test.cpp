// A host that renders faster than real time without driving the timer (an export) against one that plays in
// real time: the plug-in's own clock tells them apart, and only the first has its audio thread wait for the
// timer's load of a program change, so that the notes sent with the change sound at their time.
#include "plugin/render_pace.h"

#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using Clock = RenderPace::Clock;
using test::dispatch;
using test::PluginRig;

constexpr float kRate = 44100.0f;

std::chrono::nanoseconds seconds(double s)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

TEST(RenderPace, TellsAHostThatRunsAheadOfTheClockFromOneThatPlaysInRealTime)
{
    struct Case
    {
        const char* name;
        int32_t frames;      // per block
        int32_t burst;       // blocks that come back to back before each pause
        double speed;        // audio seconds rendered per second of the clock
        double audioSeconds; // rendered in all
        double pauseAfter;   // a pause of 5 s once this much audio is rendered (never when 0)
        bool ahead;          // then far enough ahead of the clock that a wait cannot miss a deadline
    };
    const Case cases[] = {
        {"real_time_blocks", 512, 1, 1.0, 60.0, 0.0, false},
        {"device_period_in_small_blocks", 64, 128, 1.0, 60.0, 0.0, false},
        {"largest_device_period", 8192, 1, 1.0, 60.0, 0.0, false},
        {"device_clock_200_ppm_fast_for_hours", 4096, 1, 1.0002, 3.0 * 3600.0, 0.0, false},
        {"slow_export", 512, 1, 1.05, 60.0, 0.0, false},
        {"export", 512, 1, 10.0, 2.0, 0.0, true},
        {"export_in_large_blocks", 4096, 1, 50.0, 2.0, 0.0, true},
        {"export_after_a_pause", 512, 1, 10.0, 3.0, 1.0, true},
        {"paused_after_an_export", 512, 1, 10.0, 1.0, 0.99, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        RenderPace pace;
        EXPECT_FALSE(pace.known());
        Clock::time_point now{};
        const double block = c.frames / static_cast<double>(kRate);
        const auto blocks = static_cast<int64_t>(c.audioSeconds / block);
        bool paused = false;
        double lead = 0.0;
        for (int64_t i = 0; i < blocks; ++i)
        {
            pace.blockStarts(now, c.frames, kRate);
            lead = std::max(lead, pace.lead());
            // A burst takes no time; the pause after it brings the clock back to the pace.
            if ((i + 1) % c.burst == 0)
                now += seconds(c.burst * block / c.speed);
            if (c.pauseAfter > 0.0 && !paused && (i + 1) * block >= c.pauseAfter)
            {
                now += seconds(5.0);
                paused = true;
            }
        }
        pace.blockStarts(now, c.frames, kRate);
        EXPECT_TRUE(pace.known());
        EXPECT_EQ(pace.spareSeconds() > 0.0, c.ahead) << "lead " << pace.lead() << " s";
        if (c.speed < 1.1)
        {
            EXPECT_LT(lead, RenderPace::kRealtimeLeadSeconds) << "never, all along";
        }
    }
}

// The host's answers, for the callback below.
std::atomic<bool> gDrivesTimer{false};
std::atomic<int32_t> gProcessLevel{0};

intptr_t answeringHost(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
    if (opcode == vst2::audioMasterVendorSpecific && index == vst2::fourCC("Velt") &&
        value == vst2::fourCC("Driv"))
        return gDrivesTimer.load() ? 1 : 0;
    if (opcode == vst2::audioMasterGetCurrentProcessLevel)
        return gProcessLevel.load();
    return 0;
}

void sendChangeAndChord(CVelto& plugin)
{
    const unsigned char bytes[][3] = {{0xB0, 0, 5},    {0xB0, 32, 1},   {0xC0, 1, 0},
                                      {0x90, 48, 100}, {0x90, 55, 100}, {0x90, 60, 100}};
    std::vector<vst2::MidiEvent> midi(std::size(bytes));
    std::vector<vst2::Event*> list(2 + midi.size(), nullptr);
    for (std::size_t i = 0; i < midi.size(); ++i)
    {
        midi[i].type = vst2::kMidiEventType;
        midi[i].byteSize = sizeof(vst2::MidiEvent);
        std::memcpy(midi[i].midiData, bytes[i], 3);
        list[2 + i] = reinterpret_cast<vst2::Event*>(&midi[i]);
    }
    const auto count = static_cast<int32_t>(midi.size());
    std::memcpy(list.data(), &count, sizeof count);
    dispatch(plugin, vst2::effProcessEvents, 0, 0, list.data());
}

TEST(RenderPace, OnlyAHostThatMayRenderFasterThanRealTimeIsWaitedForAndItsChordPlaysAtOnce)
{
    struct Case
    {
        const char* name;
        bool drivesTimer;
        int32_t processLevel;
        double before;      // seconds played, block by block, before the change
        bool realTimeFirst; // those blocks at the pace of the clock, else as fast as they come
        bool waits;
    };
    const Case cases[] = {
        {"export_that_says_nothing", false, vst2::kProcessLevelUnknown, 0.0, false, true},
        {"export_that_says_nothing_a_tenth_in", false, vst2::kProcessLevelUnknown, 0.1, false, true},
        {"export_that_says_offline", false, vst2::kProcessLevelOffline, 0.0, false, true},
        {"host_that_says_real_time", false, vst2::kProcessLevelRealtime, 0.0, false, false},
        {"host_that_says_nothing_and_plays_in_real_time", false, vst2::kProcessLevelUnknown, 0.7, true,
         false},
        {"host_that_says_nothing_a_tenth_after_its_start", false, vst2::kProcessLevelUnknown, 0.1, true,
         false},
        {"host_that_drives_the_timer", true, vst2::kProcessLevelUnknown, 0.0, false, false},
    };
    constexpr int32_t kBlock = 512;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        gDrivesTimer = c.drivesTimer;
        gProcessLevel = c.processLevel;
        PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
        std::unique_ptr<CVelto> plugin = rig.make(&answeringHost);
        dispatch(*plugin, vst2::effMainsChanged, 0, 1);
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        vst2::Descriptor* d = plugin->getDescriptor();
        const auto start = Clock::now();
        const auto blocksBefore = static_cast<int>(c.before * kRate / kBlock);
        for (int b = 0; b < blocksBefore; ++b)
        {
            d->processReplacing(d, nullptr, outputs, kBlock);
            if (c.realTimeFirst)
                std::this_thread::sleep_until(start + seconds((b + 1) * kBlock / static_cast<double>(kRate)));
        }
        sendChangeAndChord(*plugin);
        // Blocks as fast as they come (or, in real time, as the device asks) until the chord sounds.
        std::vector<float> played;
        for (int b = 0; b < 400 && (played.empty() || plugin->waitingEvents() > 0); ++b)
        {
            d->processReplacing(d, nullptr, outputs, kBlock);
            played.insert(played.end(), left.begin(), left.end());
            if (!c.waits && !c.drivesTimer)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (c.drivesTimer)
                test::tick(*plugin);
        }
        EXPECT_EQ(plugin->timerWaits() > 0, c.waits);
        EXPECT_EQ(plugin->waitingEvents(), 0);
        EXPECT_TRUE(plugin->engine().IsNoteActive(48));
        char name[vst2::kMaxProgramNameChars + 1] = {};
        dispatch(*plugin, vst2::effGetProgramName, 0, 0, name);
        EXPECT_STREQ(name, "Electric Tine Keys");
        if (c.waits)
        {
            const auto onset = std::find_if(played.begin(), played.end(), [](float v) { return v != 0.0f; });
            EXPECT_LT(onset - played.begin(), kBlock) << "the chord sounds within the change's block";
        }
        dispatch(*plugin, vst2::effMainsChanged, 0, 0);
    }
}

} // namespace
} // namespace velto
