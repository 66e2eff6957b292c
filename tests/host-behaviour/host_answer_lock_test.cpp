// Host behaviour: hosts that take a lock of their own to answer the plug-in's calls, a lock that another of
// their threads holds while it calls into the plug-in. What a request tells the host (the display after a
// restored state, MIDI wanted after a resume, the brackets of an editor's edit) reaches it on the thread that
// made the request, before the request returns, once the plug-in holds no lock: neither host waits for
// itself.
// - An automation thread holds the host's mutex around its parameter calls, and the host takes that mutex to
//   answer the plug-in, while its user-interface thread restores states, suspends and resumes, and edits in
//   the editor.
// - A host holds one lock around each processReplacing call and takes it to answer every call of the plug-in,
//   on any thread. It renders on an audio thread of its own with a program change in every block, offline or
//   saying nothing of its processing, while its control thread restores states, picks programs and presets,
//   automates, suspends and resumes, and edits in the editor: the audio thread takes every change itself and
//   no block waits for another thread.
// The editor's cases open a real window and skip without an X display.
#include "host-behaviour/changing_part.h"
#include "host-behaviour/editor_window.h"
#include "host-behaviour/hang_watch.h"
#include "host-behaviour/opened_instance.h"
#include "host-behaviour/thread_place.h"
#include "support/build_paths.h"
#include "support/case_names.h"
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
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using Clock = std::chrono::steady_clock;
using Heard = std::vector<std::string>;
using test::At;
using test::describe;
using test::kDriftKnob;
using test::Place;
using test::tPlace;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr double kTempo = 120.0;  // beats per minute of the host's transport
constexpr int kIdlesPerEdit = 20; // idle calls an edit waits at most for the editor to take its wheel step
constexpr auto kIdlePause = std::chrono::milliseconds(1);
constexpr auto kPauseOutsideLock = std::chrono::microseconds(50); // the automation lets the mutex go a while
constexpr auto kPauseBetweenCalls = std::chrono::microseconds(200);
#ifdef VELTO_PLAYS_AT_SPEED
constexpr int kStateRounds = 24;
constexpr double kRenderSeconds = 3.0;
#else
constexpr int kStateRounds = 8; // the sanitizer trees run far slower than real time
constexpr double kRenderSeconds = 2.0;
#endif
constexpr auto kRenderBlocks = static_cast<int32_t>(kRenderSeconds * kRate / kBlock);
constexpr double kBehind = 2.0; // a host that falls behind the clock: times a block's audio that it takes
// A block that took this long waited for something: no block waits for another thread, and the slowest tree
// on a loaded machine renders one in a small share of it.
constexpr auto kSlowBlock = std::chrono::seconds(5);
constexpr auto kLookEvery = std::chrono::milliseconds(20); // how often the test looks at a long block

// The automation keeps to the values of the sound and of the keyboard, as the locking host's does.
constexpr int32_t kLastAutomated = kKeyboardChoices.last;

/// The calls of the plug-in that tell the host something and wait for no answer.
bool isNotice(int32_t opcode)
{
    return opcode == vst2::audioMasterUpdateDisplay || opcode == vst2::audioMasterWantMidi ||
           opcode == vst2::audioMasterBeginEdit || opcode == vst2::audioMasterEndEdit ||
           opcode == vst2::audioMasterAutomate || opcode == vst2::audioMasterSizeWindow;
}

/// Where a thread is while the host's callback waits for the host's own lock.
const char* waitingToAnswer(int32_t opcode)
{
    switch (opcode)
    {
    case vst2::audioMasterUpdateDisplay:
        return "waiting for the host's lock to answer updateDisplay";
    case vst2::audioMasterWantMidi:
        return "waiting for the host's lock to answer wantMidi";
    case vst2::audioMasterBeginEdit:
        return "waiting for the host's lock to answer beginEdit";
    case vst2::audioMasterEndEdit:
        return "waiting for the host's lock to answer endEdit";
    case vst2::audioMasterGetTime:
        return "waiting for the host's lock to answer the time request";
    case vst2::audioMasterGetCurrentProcessLevel:
        return "waiting for the host's lock to answer the process level request";
    default:
        return "waiting for the host's lock to answer the plug-in";
    }
}

std::string noticeText(int32_t opcode, int32_t index, intptr_t value)
{
    switch (opcode)
    {
    case vst2::audioMasterUpdateDisplay:
        return "updateDisplay";
    case vst2::audioMasterWantMidi:
        return "wantMidi " + std::to_string(value);
    case vst2::audioMasterBeginEdit:
        return "beginEdit " + std::to_string(index);
    case vst2::audioMasterEndEdit:
        return "endEdit " + std::to_string(index);
    default:
        return "call " + std::to_string(opcode) + " " + std::to_string(index);
    }
}

/// A host's side: its answers, and the notices it heard, with the thread each came on.
class Host
{
public:
    virtual ~Host() = default;
    /// Answers a call of the plug-in as this host does, taking its own lock. [any]
    virtual intptr_t answer(int32_t opcode, int32_t index, intptr_t value) = 0;

    void listen(bool on)
    {
        const std::lock_guard<std::mutex> guard(heardMutex_);
        listening_ = on;
    }
    /// What the calling thread heard from the first notice (counting every thread's) on.
    Heard heardHereSince(std::size_t first) const
    {
        const std::lock_guard<std::mutex> guard(heardMutex_);
        Heard texts;
        for (std::size_t i = first; i < heard_.size(); ++i)
            if (heard_[i].thread == std::this_thread::get_id())
                texts.push_back(heard_[i].text);
        return texts;
    }
    std::size_t noticesHeard() const
    {
        const std::lock_guard<std::mutex> guard(heardMutex_);
        return heard_.size();
    }
    /// The notices that came on another thread than the given one.
    Heard heardElsewhere(std::thread::id thread) const
    {
        const std::lock_guard<std::mutex> guard(heardMutex_);
        Heard texts;
        for (const Notice& n : heard_)
            if (n.thread != thread)
                texts.push_back(n.text);
        return texts;
    }

protected:
    void hear(int32_t opcode, int32_t index, intptr_t value)
    {
        const std::lock_guard<std::mutex> guard(heardMutex_);
        if (listening_)
            heard_.push_back({noticeText(opcode, index, value), std::this_thread::get_id()});
    }

private:
    struct Notice
    {
        std::string text;
        std::thread::id thread;
    };
    mutable std::mutex heardMutex_; // the record's own, never held while the plug-in is called
    bool listening_ = false;
    std::vector<Notice> heard_;
};

/// Its automation thread holds the mutex around each of its calls into the plug-in, and the host takes it to
/// answer every call the plug-in makes.
class AutomationMutexHost : public Host
{
public:
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value) override
    {
        if (opcode == vst2::audioMasterVersion)
            return vst2::kVstVersion;
        const At at(waitingToAnswer(opcode));
        const std::lock_guard<std::mutex> guard(mutex);
        if (!isNotice(opcode))
            return 0; // the driven-timer question among them: this host does not drive the timer
        hear(opcode, index, value);
        return 1;
    }

    std::mutex mutex;
};

/// Holds its lock around each processReplacing call, and takes it to answer every call the plug-in makes, on
/// any thread (its audio thread asks for the time while holding it: recursive).
class RenderLockHost : public Host
{
public:
    explicit RenderLockHost(int32_t processLevel) : processLevel_(processLevel) {}

    intptr_t answer(int32_t opcode, int32_t index, intptr_t value) override
    {
        if (opcode == vst2::audioMasterVersion)
            return vst2::kVstVersion;
        const At at(waitingToAnswer(opcode));
        const std::lock_guard<std::recursive_mutex> guard(lock);
        switch (opcode)
        {
        case vst2::audioMasterGetCurrentProcessLevel:
            return processLevel_;
        case vst2::audioMasterGetTime:
            return reinterpret_cast<intptr_t>(time());
        default:
            if (!isNotice(opcode))
                return 0;
            hear(opcode, index, value);
            return 1;
        }
    }

    std::recursive_mutex lock;
    std::atomic<int64_t> samplePos{0};     // the block being rendered
    std::atomic<bool> rendering{false};    // the audio thread is in processReplacing
    std::atomic<Clock::rep> blockStart{0}; // since when, on the steady clock

private:
    const vst2::TimeInfo* time()
    {
        time_ = test::playingAt(samplePos.load(), kRate, kTempo);
        return &time_;
    }

    const int32_t processLevel_;
    vst2::TimeInfo time_{}; // only the audio thread asks for the time
};

// The host whose callback the plug-in calls; one instance at a time.
std::atomic<Host*> gHost{nullptr};

intptr_t hostCallback(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
    Host* host = gHost.load(std::memory_order_acquire);
    return host ? host->answer(opcode, index, value) : 0;
}

/// One instance made with the host's callback, opened and resumed at 44.1 kHz in blocks of 512.
class Instance : public test::OpenedInstance<Host>
{
public:
    explicit Instance(Host& host) : OpenedInstance(gHost, host, &hostCallback, kRate, kBlock) {}
};

using EditorWindow = test::EditorWindow<Instance>;

/// The calls of a host's user-interface or control thread, each with what the host heard on that thread
/// while it ran.
class ControlCalls
{
public:
    ControlCalls(Instance& instance, Host& host) : instance_(instance), host_(host) {}

    void restoreState(const std::vector<unsigned char>& state)
    {
        const At at("in effSetChunk");
        std::vector<unsigned char> bytes = state; // the request takes a writable pointer
        run("setChunk", [&]
            { instance_.dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()); });
    }
    void suspendAndResume()
    {
        {
            const At at("in effMainsChanged 0");
            run("suspend", [&] { instance_.dispatch(vst2::effMainsChanged, 0, 0); });
        }
        const At at("in effMainsChanged 1");
        run("resume", [&] { instance_.dispatch(vst2::effMainsChanged, 0, 1); });
    }
    void pickProgram()
    {
        const At at("in effSetProgram");
        run("setProgram", [&] { instance_.dispatch(vst2::effSetProgram, 0, 0); });
    }
    void automate(std::mt19937& random)
    {
        const int32_t index = automatedIndex(random);
        const float value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        std::array<char, vst2::kMaxParamTextChars + 1> text{};
        const At at("in setParameter and effGetParamDisplay");
        run("automation",
            [&]
            {
                instance_.effect->setParameter(instance_.effect, index, value);
                instance_.dispatch(vst2::effGetParamDisplay, index, 0, text.data());
            });
    }
    /// A wheel step over the editor's knob, idled until the host heard the end of its edit (none when the
    /// knob stood at the end of its range). Whether the host heard an edit.
    bool editInEditor(EditorWindow& editor, bool up)
    {
        const At at("in effEditIdle after a wheel step");
        run("edit",
            [&]
            {
                editor.turnKnob(up);
                const std::size_t before = host_.noticesHeard();
                for (int i = 0; i < kIdlesPerEdit && host_.heardHereSince(before).size() < 2; ++i)
                {
                    instance_.dispatch(vst2::effEditIdle);
                    std::this_thread::sleep_for(kIdlePause);
                }
            });
        return !calls_.back().heard.empty();
    }
    /// The editor's next or previous preset, by the arrow keys a host hands the editor.
    void pickPreset(bool next)
    {
        const At at("in effEditKeyDown");
        run("preset",
            [&]
            {
                const intptr_t key = next ? vst2::kKeyDown : vst2::kKeyUp;
                instance_.dispatch(vst2::effEditKeyDown, 0, key);
                instance_.dispatch(vst2::effEditKeyUp, 0, key);
            });
    }

    struct Call
    {
        std::string name;
        Heard heard;
    };
    const std::vector<Call>& calls() const { return calls_; }
    int count(const std::string& name) const
    {
        return static_cast<int>(
            std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
    }

    static int32_t automatedIndex(std::mt19937& random)
    {
        std::uniform_int_distribution<int32_t> anyIndex(0, kLastAutomated);
        int32_t index = anyIndex(random);
        while (index == kParamManualStart || index == kParamManualStop)
            index = anyIndex(random);
        return index;
    }

private:
    template <class Request> void run(const char* name, Request request)
    {
        const std::size_t before = host_.noticesHeard();
        request();
        calls_.push_back({name, host_.heardHereSince(before)});
    }

    Instance& instance_;
    Host& host_;
    std::vector<Call> calls_;
};

/// Checks that each call made the host hear what it tells, during the call, in order: the display after a
/// restored state, MIDI wanted after a resume, the brackets of an edit; nothing for the other calls. The
/// number of edits the host heard.
int checkHeard(const ControlCalls& calls)
{
    const Heard nothing;
    const Heard bracket = {"beginEdit " + std::to_string(kDriftKnob),
                           "endEdit " + std::to_string(kDriftKnob)};
    int edits = 0;
    for (const ControlCalls::Call& call : calls.calls())
    {
        SCOPED_TRACE(call.name);
        if (call.name == "setChunk")
            EXPECT_EQ(call.heard, Heard{"updateDisplay"});
        else if (call.name == "resume")
            EXPECT_EQ(call.heard, Heard{"wantMidi 1"});
        else if (call.name == "edit")
        {
            EXPECT_TRUE(call.heard == nothing || call.heard == bracket)
                << ::testing::PrintToString(call.heard);
            edits += call.heard == bracket ? 1 : 0;
        }
        else
            EXPECT_EQ(call.heard, nothing);
    }
    return edits;
}

/// Each case runs on a configuration folder of its own; the factory library is the bundle's.
template <class Case> class HostCase : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (this->GetParam().editor && !std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }

    test::TempDir config_;
};

// ---------------------------------------------------------------------------------------------------------
// The automation holds the host's mutex around its calls; the host takes it to answer the plug-in.

struct AutomationCase
{
    const char* name;
    bool editor;
};

void PrintTo(const AutomationCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr AutomationCase kAutomationCases[] = {
    {"states_and_resumes", false},
    {"states_resumes_and_editor_edits", true},
};

/// Until done, sets, reads and shows parameters at random, each call under the host's mutex.
void automateUnderMutex(Instance& instance, std::mutex& hostMutex, const std::atomic<bool>& done)
{
    std::mt19937 random(17);
    std::array<char, vst2::kMaxParamTextChars + 1> text{};
    while (!done.load())
    {
        const int32_t index = ControlCalls::automatedIndex(random);
        const auto kind = random() % 3;
        {
            const At waiting("waiting for the host's lock");
            const std::lock_guard<std::mutex> guard(hostMutex);
            switch (kind)
            {
            case 0:
            {
                const At at("in setParameter, holding the host's lock");
                instance.effect->setParameter(instance.effect, index, 0.5f);
                break;
            }
            case 1:
            {
                const At at("in getParameter, holding the host's lock");
                (void)instance.effect->getParameter(instance.effect, index);
                break;
            }
            default:
            {
                const At at("in effGetParamDisplay, holding the host's lock");
                instance.dispatch(vst2::effGetParamDisplay, index, 0, text.data());
                break;
            }
            }
        }
        const At pausing("pausing");
        std::this_thread::sleep_for(kPauseOutsideLock);
    }
}

using HostMutexAroundAutomation = HostCase<AutomationCase>;

// The user-interface thread's calls all return while the automation holds the host's mutex around its own,
// and each of them made the host hear what it tells, on that thread, before it returned.
TEST_P(HostMutexAroundAutomation, StatesResumesAndEditsReturnAndTellTheHostOnTheirThread)
{
    AutomationMutexHost host;
    Place ui;
    Place automation;
    tPlace = &ui; // this thread is the host's user-interface thread
    Instance instance(host);
    ASSERT_NE(instance.effect, nullptr) << "no instance of " << velto::build::kPluginModule;
    const std::vector<unsigned char> state = instance.state();
    ASSERT_FALSE(state.empty());
    std::optional<EditorWindow> editor;
    if (GetParam().editor)
    {
        editor.emplace(instance);
        ASSERT_EQ(editor->failure(), "");
    }
    host.listen(true);
    ControlCalls calls(instance, host);
    {
        const test::HangWatch watch(
            [&]
            {
                return "the user-interface thread is " + describe(ui) + ", the automation thread is " +
                       describe(automation);
            });
        std::atomic<bool> done{false};
        std::thread automationThread(
            [&]
            {
                tPlace = &automation;
                automateUnderMutex(instance, host.mutex, done);
            });
        for (int round = 0; round < kStateRounds; ++round)
        {
            calls.restoreState(state);
            calls.suspendAndResume();
            if (editor)
                calls.editInEditor(*editor, round % 2 == 0);
        }
        done.store(true);
        automationThread.join();
    }
    tPlace = nullptr;
    const int edits = checkHeard(calls);
    EXPECT_EQ(calls.count("setChunk"), kStateRounds);
    EXPECT_EQ(host.heardElsewhere(std::this_thread::get_id()), Heard{}) << "every notice on its own thread";
    if (editor)
    {
        EXPECT_GT(edits, 0) << "the wheel steps edited the knob";
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostMutexAroundAutomation, ::testing::ValuesIn(kAutomationCases),
                         test::kCaseName);

// ---------------------------------------------------------------------------------------------------------
// One host lock around each processReplacing call, taken in every callback it answers.

struct RenderCase
{
    const char* name;
    int32_t processLevel;
    bool fallsBehind; // each block takes kBehind times its audio's duration at least, as a heavy export
    bool editor;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

// A host that says it renders offline and renders as fast as it goes, and one that says nothing of its
// processing and falls behind the clock, as a heavy export does: the plug-in takes them alike.
constexpr RenderCase kRenderCases[] = {
    {"offline", vst2::kProcessLevelOffline, false, false},
    {"level_unknown_falling_behind", vst2::kProcessLevelUnknown, true, false},
    {"offline_with_editor_edits", vst2::kProcessLevelOffline, false, true},
    {"level_unknown_falling_behind_with_editor_edits", vst2::kProcessLevelUnknown, true, true},
};

struct Render
{
    int32_t blocks = 0;
    int32_t nonFiniteBlocks = 0;
    Clock::duration longest{};
    std::size_t lockWaits = 0; // locks the plug-in's audio calls found held by another thread, and waited for
};

/// The audio thread: kRenderBlocks blocks of the changing part as fast as they go, each under the host's
/// lock, counting the locks that the plug-in waited for in them. It stops at the first block that took
/// kSlowBlock. Its last block waits until the control thread has made every kind of call (everyCallMade), so
/// that a machine that starves the control thread cannot end the render first.
Render play(Instance& instance, RenderLockHost& host, bool fallsBehind,
            const std::atomic<bool>& everyCallMade)
{
    const auto blockTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBehind * kBlock / kRate));
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    Render render;
    test::ChangingPart part(kRate);
    for (int32_t b = 0; b < kRenderBlocks; ++b)
    {
        if (b == kRenderBlocks - 1)
        {
            const At at("waiting for the control thread to make every kind of call");
            while (!everyCallMade.load())
                std::this_thread::sleep_for(kIdlePause);
        }
        const int64_t position = static_cast<int64_t>(b) * kBlock;
        host.samplePos.store(position);
        vst2::EventList* const events = part.block(b, position);
        {
            const At at("in effProcessEvents");
            const test::LockWaitCounter waits;
            instance.dispatch(vst2::effProcessEvents, 0, 0, events);
            render.lockWaits += waits.count();
        }
        left.assign(kBlock, std::numeric_limits<float>::quiet_NaN());
        right.assign(kBlock, std::numeric_limits<float>::quiet_NaN());
        Clock::duration took{};
        {
            const At waiting("waiting for the host's lock to render");
            const std::lock_guard<std::recursive_mutex> guard(host.lock);
            const At at("in processReplacing, holding the host's lock");
            const Clock::time_point start = Clock::now();
            host.blockStart.store(start.time_since_epoch().count());
            host.rendering.store(true);
            {
                // The host's lock, which the plug-in's time request takes again, is this thread's already.
                const test::LockWaitCounter waits;
                instance.effect->processReplacing(instance.effect, nullptr, outputs, kBlock);
                render.lockWaits += waits.count();
            }
            host.rendering.store(false);
            took = Clock::now() - start;
        }
        render.longest = std::max(render.longest, took);
        ++render.blocks;
        const auto finite = [](float s) { return std::isfinite(s); };
        if (!std::all_of(left.begin(), left.end(), finite) ||
            !std::all_of(right.begin(), right.end(), finite))
            ++render.nonFiniteBlocks;
        if (took >= kSlowBlock)
            break;
        if (fallsBehind)
            std::this_thread::sleep_for(blockTime - took);
    }
    return render;
}

using HostLockAroundRendering = HostCase<RenderCase>;

// No block waits for a lock another thread holds (where this build can count them) or takes long while the
// control thread calls in, and each control call made the host hear what it tells, on the control thread,
// before it returned.
TEST_P(HostLockAroundRendering, NoBlockWaitsForTheHostWhileItsControlThreadCallsIn)
{
    const RenderCase& c = GetParam();
    RenderLockHost host(c.processLevel);
    Place control;
    Place audio;
    Instance instance(host);
    ASSERT_NE(instance.effect, nullptr) << "no instance of " << velto::build::kPluginModule;
    const std::vector<unsigned char> state = instance.state();
    ASSERT_FALSE(state.empty());
    host.listen(true);
    ControlCalls calls(instance, host);
    Render render;
    std::string editorFailure;
    std::string stall;
    std::thread::id controlId;
    {
        const test::HangWatch watch(
            [&]
            {
                return "the audio thread is " + describe(audio) + " at sample " +
                       std::to_string(host.samplePos.load()) + ", the control thread is " + describe(control);
            });
        std::atomic<bool> ready{false};
        std::atomic<bool> rendered{false};
        std::atomic<bool> everyCallMade{false};
        std::thread controlThread(
            [&]
            {
                tPlace = &control;
                controlId = std::this_thread::get_id();
                std::optional<EditorWindow> editor;
                if (c.editor)
                {
                    editor.emplace(instance);
                    editorFailure = editor->failure();
                }
                ready.store(true);
                std::mt19937 random(23);
                bool editHeard = false;
                for (int step = 0; !rendered.load() && editorFailure.empty(); ++step)
                {
                    switch (step % 6)
                    {
                    case 0:
                        calls.restoreState(state);
                        break;
                    case 1:
                        calls.pickProgram();
                        break;
                    case 2:
                        calls.automate(random);
                        break;
                    case 3:
                        calls.suspendAndResume();
                        break;
                    case 4:
                        if (editor)
                            editHeard = calls.editInEditor(*editor, step % 12 == 4) || editHeard;
                        break;
                    default:
                        if (editor)
                            calls.pickPreset(step % 12 == 5);
                        break;
                    }
                    if (step >= 5 && (!editor || editHeard))
                        everyCallMade.store(true);
                    const At pausing("pausing");
                    std::this_thread::sleep_for(kPauseBetweenCalls);
                }
                everyCallMade.store(true);
                control.at.store("done");
            });
        while (!ready.load())
            std::this_thread::yield();
        if (editorFailure.empty())
        {
            std::atomic<bool> played{false};
            std::thread audioThread(
                [&]
                {
                    tPlace = &audio;
                    render = play(instance, host, c.fallsBehind, everyCallMade);
                    played.store(true);
                });
            // Where the control thread is while a block takes long, for the report.
            while (!played.load())
            {
                std::this_thread::sleep_for(kLookEvery);
                const Clock::time_point start{Clock::duration(host.blockStart.load())};
                if (stall.empty() && host.rendering.load() && Clock::now() - start > kSlowBlock / 2)
                    stall = "while a block waited, the control thread was " + describe(control);
            }
            audioThread.join();
        }
        rendered.store(true);
        controlThread.join();
    }
    ASSERT_EQ(editorFailure, "");
    EXPECT_LT(render.longest, kSlowBlock)
        << "a block took " << std::chrono::duration<double>(render.longest).count() << " s; " << stall;
    if (test::LockWaitCounter::available())
    {
        EXPECT_EQ(render.lockWaits, 0u) << "locks the audio calls waited for";
    }
    EXPECT_EQ(render.blocks, kRenderBlocks);
    EXPECT_EQ(render.nonFiniteBlocks, 0);
    const int edits = checkHeard(calls);
    EXPECT_GT(calls.count("setChunk"), 0) << "the control thread called in beside the render";
    EXPECT_EQ(host.heardElsewhere(controlId), Heard{}) << "every notice on the control thread";
    if (c.editor)
    {
        EXPECT_GT(edits, 0) << "the wheel steps edited the knob";
        EXPECT_GT(calls.count("preset"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostLockAroundRendering, ::testing::ValuesIn(kRenderCases), test::kCaseName);

} // namespace
} // namespace velto
