// Host behaviour: a host that applies its automation on its audio thread, setting parameters between its
// processing calls at the clock, while another of its threads reads parameters and sets them back in a tight
// loop. No call on the audio thread sleeps: the engine's setters run at once there, after what the other
// thread queued, where queued they would wait for room that only the thread's own next processing call
// makes. Its processing calls wait for no lock either (where the build counts them; its setParameter, like
// any thread's, may wait for one store operation of the other thread). And every block renders with the
// values set before it, the later of two taking the place of the earlier.
#include "host-behaviour/opened_instance.h"
#include "support/build_paths.h"
#include "support/lock_wait_counter.h"
#include "support/temp_dir.h"

#include "controls/parameter_indices.h"
#include "platform/vst2/abi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
#ifdef VELTO_PLAYS_AT_SPEED
constexpr int32_t kBlocks = 172; // two seconds
#else
constexpr int32_t kBlocks = 43;
#endif
constexpr int32_t kWarmUpBlocks = 40; // past the start-up fade and the chord's attack
constexpr float kSounding = 1e-4f;
constexpr float kOn = 1.0f; // the values of the general switch: off is the bypass
constexpr float kOff = 0.0f;

/// Plays live and answers nothing else: the plug-in's timer runs on its own thread.
class LiveHost
{
public:
    intptr_t answer(int32_t opcode)
    {
        if (opcode == vst2::audioMasterVersion)
            return vst2::kVstVersion;
        return opcode == vst2::audioMasterGetCurrentProcessLevel ? vst2::kProcessLevelRealtime : 0;
    }
};

std::atomic<LiveHost*> gHost{nullptr};

intptr_t hostCallback(vst2::Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    LiveHost* host = gHost.load(std::memory_order_acquire);
    return host ? host->answer(opcode) : 0;
}

class Instance : public test::OpenedInstance<LiveHost>
{
public:
    explicit Instance(LiveHost& host) : OpenedInstance(gHost, host, &hostCallback, kRate, kBlock) {}

    void set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float get(int32_t index) { return effect->getParameter(effect, index); }
    /// One block; its largest magnitude.
    float render()
    {
        float* outputs[2] = {left_.data(), right_.data()};
        effect->processReplacing(effect, nullptr, outputs, kBlock);
        float peak = 0.0f;
        for (std::size_t i = 0; i < left_.size(); ++i)
            peak = std::max({peak, std::fabs(left_[i]), std::fabs(right_[i])});
        return peak;
    }

private:
    std::vector<float> left_ = std::vector<float>(kBlock);
    std::vector<float> right_ = std::vector<float>(kBlock);
};

/// The general switch as the automation sets it before a block, twice: the block follows the second.
struct Setting
{
    float first, second;
};
constexpr std::array<Setting, 4> kSettings = {{{kOff, kOn}, {kOn, kOff}, {kOff, kOff}, {kOn, kOn}}};

struct AudioCalls
{
    std::size_t sleeps = 0;          // in any call
    std::size_t processingWaits = 0; // locks that processReplacing waited for
    int32_t wrongBlocks = 0;         // blocks that did not follow the switch as last set
    int32_t writesBeside = 0;        // the other thread's setParameter calls during the blocks
};

class AutomationOnTheAudioThread : public ::testing::Test
{
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

    test::TempDir config_;
};

TEST_F(AutomationOnTheAudioThread, NoCallSleepsBesideATightLoopOfSettersAndEveryBlockFollowsItsValues)
{
    LiveHost host;
    Instance instance(host);
    ASSERT_NE(instance.effect, nullptr) << "no instance of " << velto::build::kPluginModule;
    instance.set(kParamVco1Saw, 1.0f); // the start-up program sounds with a saw
    std::atomic<bool> stop{false};
    std::atomic<int32_t> writes{0};
    AudioCalls calls;
    float warmPeak = 0.0f;
    std::thread audio(
        [&]
        {
            std::array<vst2::MidiEvent, 4> chord = {
                test::midiEvent(0x90, 48, 100), test::midiEvent(0x90, 55, 100),
                test::midiEvent(0x90, 60, 100), test::midiEvent(0x90, 64, 100)};
            vst2::EventListStorage<4> list;
            for (vst2::MidiEvent& e : chord)
                list.events[list.numEvents++] = reinterpret_cast<vst2::Event*>(&e);
            instance.dispatch(vst2::effProcessEvents, 0, 0, list.list());
            for (int32_t b = 0; b < kWarmUpBlocks; ++b)
                warmPeak = instance.render();
            const auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBlock / kRate));
            const Clock::time_point start = Clock::now();
            const int32_t writesBefore = writes.load();
            for (int32_t b = 0; b < kBlocks; ++b)
            {
                std::this_thread::sleep_until(start + b * period);
                const Setting& s = kSettings[static_cast<std::size_t>(b) % kSettings.size()];
                float peak = 0.0f;
                {
                    const test::LockWaitCounter waits;
                    instance.set(kParamGeneralOn, s.first);
                    instance.set(kParamGeneralOn, s.second);
                    const std::size_t settingWaits = waits.count();
                    peak = instance.render();
                    calls.sleeps += waits.sleeps();
                    calls.processingWaits += waits.count() - settingWaits;
                }
                if ((peak > kSounding) != (s.second == kOn))
                    ++calls.wrongBlocks;
            }
            calls.writesBeside = writes.load() - writesBefore;
            stop.store(true);
        });
    std::thread writer(
        [&]
        {
            for (int32_t i = kLayerKnobs.first; !stop.load(); i = i >= kLayerKnobs.last ? 0 : i + 1)
            {
                instance.set(i, instance.get(i));
                writes.fetch_add(1);
            }
        });
    audio.join();
    writer.join();
    ASSERT_GT(warmPeak, kSounding) << "the chord sounds before the automation starts";
    EXPECT_GT(calls.writesBeside, 0) << "the other thread set parameters beside the blocks";
    EXPECT_EQ(calls.wrongBlocks, 0) << "blocks that rendered with another switch than the one set last";
    if (test::LockWaitCounter::available())
    {
        EXPECT_EQ(calls.sleeps, 0u) << "sleeps in the audio thread's calls";
        EXPECT_EQ(calls.processingWaits, 0u) << "locks its processing calls waited for";
    }
}

} // namespace
} // namespace velto
