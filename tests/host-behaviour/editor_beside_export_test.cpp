// Host behaviour: an offline export with a program change in every block, rendered on an audio thread of the
// host's own, while the user-interface thread opens the editor and drags a knob with real X events and a
// control thread automates (setParameter, getParameter, the parameter's display). The audio thread takes
// every change itself, where it falls due, and waits for no other thread: it only tries the store, which the
// editor and the automation take over and over, and takes its turn at a later sub-block when it finds the
// store held. So no audio call waits for a lock that another thread holds, none takes long, and the editor
// and the automation, which the timer's ticks come between, go on beside the export. The editor's case opens
// a real window and skips without an X display.
#include "host-behaviour/changing_part.h"
#include "host-behaviour/editor_window.h"
#include "host-behaviour/hang_watch.h"
#include "host-behaviour/opened_instance.h"
#include "host-behaviour/thread_place.h"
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
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using Clock = std::chrono::steady_clock;
using test::At;
using test::describe;
using test::Place;
using test::tPlace;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr double kTempo = 120.0;
// The render goes on until the editor's gestures are over, and renders this much at least.
constexpr double kLeastSeconds = 1.0;
constexpr int kDrags = 12;        // the knob dragged up and down again so many times
constexpr int kStepsPerDrag = 10; // pointer motions in one drag
constexpr int kPixelsPerStep = 3; // how far each motion goes
constexpr int kIdlesPerEvent = 2; // the editor's idle calls after each X event
constexpr auto kIdlePause = std::chrono::milliseconds(1);
constexpr int32_t kLastAutomated = kKeyboardChoices.last; // values that only program the store and the engine
constexpr int32_t kShownTogether = 16; // parameters whose displays the host asks for one after the other

// What a loaded machine under ThreadSanitizer gives, far from anything a call that waits for the editor's
// opening or gestures would take.
constexpr auto kSlowAudioCall = std::chrono::seconds(1);
constexpr auto kSlowOpen = std::chrono::seconds(8);
constexpr auto kSlowGesture = std::chrono::seconds(2);  // one idle call of the editor, or one automation call
constexpr auto kNoted = std::chrono::milliseconds(100); // calls that took this long are kept with their times

/// Says it renders offline, answers the transport, leaves the timer to the plug-in's own thread and counts
/// the knob's edits it heard of.
class OfflineHost
{
public:
    intptr_t answer(int32_t opcode, int32_t index)
    {
        switch (opcode)
        {
        case vst2::audioMasterEndEdit:
            drags += index == test::kDriftKnob ? 1 : 0;
            return 1;
        case vst2::audioMasterVersion:
            return vst2::kVstVersion;
        case vst2::audioMasterGetCurrentProcessLevel:
            return vst2::kProcessLevelOffline;
        case vst2::audioMasterGetTime:
            time_ = test::playingAt(samplePos.load(), kRate, kTempo); // only the audio thread asks
            return reinterpret_cast<intptr_t>(&time_);
        default:
            return 0;
        }
    }

    std::atomic<int64_t> samplePos{0};
    std::atomic<int> drags{0}; // the ends of the knob's edits that the host heard

private:
    vst2::TimeInfo time_{};
};

std::atomic<OfflineHost*> gHost{nullptr};

intptr_t hostCallback(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t, void*, float)
{
    OfflineHost* host = gHost.load(std::memory_order_acquire);
    return host ? host->answer(opcode, index) : 0;
}

class Instance : public test::OpenedInstance<OfflineHost>
{
public:
    explicit Instance(OfflineHost& host) : OpenedInstance(gHost, host, &hostCallback, kRate, kBlock) {}
};

struct Span
{
    Clock::time_point from, to;
    bool overlaps(const Span& other) const { return from < other.to && other.from < to; }
};

/// A thread's calls: how many, and when each that took a while ran.
struct Calls
{
    int count = 0;
    std::vector<Span> slow;

    template <class Call> void time(Call call)
    {
        const Clock::time_point from = Clock::now();
        call();
        const Clock::time_point to = Clock::now();
        if (to - from >= kNoted)
            slow.push_back({from, to});
        ++count;
    }
    /// The longest call that ran beside the span (across false) or across it.
    Clock::duration longest(const Span& span, bool across) const
    {
        Clock::duration found{};
        for (const Span& call : slow)
            if (call.overlaps(span) == across)
                found = std::max(found, call.to - call.from);
        return found;
    }
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Render
{
    Calls calls;
    int32_t blocks = 0;
    int32_t nonFiniteBlocks = 0;
    std::size_t lockWaits = 0; // locks the audio calls found held by another thread, and waited for
};

/// The export: blocks of the changing part as fast as they go, until the user-interface thread is done and
/// kLeastSeconds are rendered. Each call counts the locks it waited for.
Render exportUntil(Instance& instance, OfflineHost& host, const std::atomic<bool>& uiDone)
{
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    Render render;
    test::ChangingPart part(kRate);
    const auto leastBlocks = static_cast<int32_t>(kLeastSeconds * kRate / kBlock);
    for (int32_t b = 0; b < leastBlocks || !uiDone.load(); ++b)
    {
        const int64_t position = static_cast<int64_t>(b) * kBlock;
        host.samplePos.store(position);
        vst2::EventList* const events = part.block(b, position);
        {
            const At at("in effProcessEvents");
            const test::LockWaitCounter waits;
            render.calls.time([&] { instance.dispatch(vst2::effProcessEvents, 0, 0, events); });
            render.lockWaits += waits.count();
        }
        left.assign(kBlock, std::numeric_limits<float>::quiet_NaN());
        right.assign(kBlock, std::numeric_limits<float>::quiet_NaN());
        {
            const At at("in processReplacing");
            const test::LockWaitCounter waits;
            render.calls.time(
                [&] { instance.effect->processReplacing(instance.effect, nullptr, outputs, kBlock); });
            render.lockWaits += waits.count();
        }
        ++render.blocks;
        const auto finite = [](float s) { return std::isfinite(s); };
        if (!std::all_of(left.begin(), left.end(), finite) ||
            !std::all_of(right.begin(), right.end(), finite))
            ++render.nonFiniteBlocks;
    }
    return render;
}

/// The automation: until done, sets and reads a parameter at random and shows it with the ones after it, as
/// fast as it goes.
Calls automateUntil(Instance& instance, const std::atomic<bool>& done)
{
    std::mt19937 random(29);
    std::uniform_int_distribution<int32_t> anyIndex(0, kLastAutomated);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    std::array<char, vst2::kMaxParamTextChars + 1> text{};
    Calls calls;
    while (!done.load())
    {
        const int32_t index = anyIndex(random);
        // The manual start and stop are requests, not values; the dragged knob is the user's.
        if (index == kParamManualStart || index == kParamManualStop || index == test::kDriftKnob)
            continue;
        {
            const At at("in setParameter");
            calls.time([&] { instance.effect->setParameter(instance.effect, index, anyValue(random)); });
        }
        {
            const At at("in getParameter");
            calls.time([&] { (void)instance.effect->getParameter(instance.effect, index); });
        }
        // The displays of the parameters from it on, one request after the other, as a host's own editor
        // shows them: the control lock is let go only for the instants between two of them.
        const At at("in effGetParamDisplay");
        for (int32_t shown = index; shown < index + kShownTogether; ++shown)
            calls.time([&] { instance.dispatch(vst2::effGetParamDisplay, shown, 0, text.data()); });
    }
    return calls;
}

/// The user-interface thread's gestures: the knob dragged up and down, the editor idled after each event.
Calls dragTheKnob(Instance& instance, test::EditorWindow<Instance>& editor)
{
    Calls calls;
    const auto idle = [&]
    {
        for (int i = 0; i < kIdlesPerEvent; ++i)
        {
            calls.time([&] { instance.dispatch(vst2::effEditIdle); });
            std::this_thread::sleep_for(kIdlePause);
        }
    };
    for (int d = 0; d < kDrags; ++d)
    {
        const int direction = d % 2 == 0 ? -1 : 1; // up, then down again
        const At at("in effEditIdle, dragging the knob");
        editor.pressOnKnob();
        idle();
        for (int step = 1; step <= kStepsPerDrag; ++step)
        {
            editor.dragTo(direction * step * kPixelsPerStep);
            idle();
        }
        editor.releaseAt(direction * kStepsPerDrag * kPixelsPerStep);
        idle();
    }
    return calls;
}

class EditorBesideAnExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }

    test::TempDir config_;
};

// The editor opens and its drags go while the export renders and the automation calls in: no audio call
// waits for a lock another thread holds (where this build can count them) or takes near a second, not even
// across the editor's opening, the editor opens within seconds, every gesture and automation call returns
// promptly, and the drags move the knob.
TEST_F(EditorBesideAnExport, NoAudioCallWaitsWhileTheEditorAndTheAutomationGo)
{
    OfflineHost host;
    Place ui;
    Place audio;
    Place automation;
    tPlace = &ui;
    Instance instance(host);
    ASSERT_NE(instance.effect, nullptr) << "no instance of " << velto::build::kPluginModule;
    Render render;
    Calls automated;
    Calls gestures;
    Span opening{};
    std::string editorFailure;
    {
        const test::HangWatch watch(
            [&]
            {
                return "the user-interface thread is " + describe(ui) + ", the audio thread is " +
                       describe(audio) + " at sample " + std::to_string(host.samplePos.load()) +
                       ", the automation thread is " + describe(automation);
            });
        std::atomic<bool> uiDone{false};
        std::thread audioThread(
            [&]
            {
                tPlace = &audio;
                render = exportUntil(instance, host, uiDone);
                audio.at.store("done");
            });
        std::thread automationThread(
            [&]
            {
                tPlace = &automation;
                automated = automateUntil(instance, uiDone);
                automation.at.store("done");
            });
        // The export is under way when the editor opens.
        while (host.samplePos.load() < 8 * kBlock)
            std::this_thread::sleep_for(kIdlePause);
        {
            const At at("in effEditOpen");
            test::EditorWindow<Instance> editor(instance);
            opening = {editor.openedFrom(), editor.openedTo()};
            editorFailure = editor.failure();
            if (editorFailure.empty())
                gestures = dragTheKnob(instance, editor);
            ui.at.store("closing the editor");
        }
        ui.at.store("done");
        uiDone.store(true);
        audioThread.join();
        automationThread.join();
    }
    tPlace = nullptr;
    ASSERT_EQ(editorFailure, "");
    const Clock::duration openingTook = opening.to - opening.from;
    std::printf(
        "editor opened in %.3f s; longest audio call across the opening %.3f s, beside it %.3f s, of %d; "
        "longest automation call across the opening %.3f s, beside it %.3f s, of %d; longest idle "
        "%.3f s of %d\n",
        seconds(openingTook), seconds(render.calls.longest(opening, true)),
        seconds(render.calls.longest(opening, false)), render.calls.count,
        seconds(automated.longest(opening, true)), seconds(automated.longest(opening, false)),
        automated.count, seconds(gestures.longest(opening, false)), gestures.count);
    EXPECT_LT(openingTook, kSlowOpen) << "the editor's opening";
    if (test::LockWaitCounter::available())
    {
        EXPECT_EQ(render.lockWaits, 0u) << "locks the audio calls waited for";
    }
    EXPECT_LT(render.calls.longest(opening, true), kSlowAudioCall)
        << "the longest audio call across the opening";
    EXPECT_LT(render.calls.longest(opening, false), kSlowAudioCall)
        << "the longest audio call beside the opening";
    // The opening holds the control lock throughout, so automation calls wait for it: no longer than the
    // opening itself.
    EXPECT_LT(automated.longest(opening, true), openingTook + kSlowGesture)
        << "the longest automation call across the opening";
    EXPECT_LT(automated.longest(opening, false), kSlowGesture)
        << "the longest automation call beside the opening";
    EXPECT_LT(gestures.longest(opening, false), kSlowGesture)
        << "the longest idle call of the dragged editor";
    EXPECT_EQ(render.nonFiniteBlocks, 0);
    EXPECT_GT(automated.count, 0);
    EXPECT_GT(host.drags.load(), 0) << "the drags edited the knob";
}

} // namespace
} // namespace velto
