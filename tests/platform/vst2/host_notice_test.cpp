// What the effect base tells the host (tellHost): a request's notices reach the host once the request has
// let go of the control lock, before it returns, on its thread, in order; a notice made holding nothing goes
// at once; a host may call in again while it hears one; and a closed plug-in's notices all go before it does.
#include "platform/system/timer.h"
#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/entry.h"
#include "platform/vst2/timer_request.h"

#include "support/case_names.h"
#include "support/free_for_others.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velto::vst2;
using velto::platform::ControlLock;
using velto::test::isFreeForOthers;

constexpr int32_t kGoneNotice = fourCC("Gone"); // sent by the effect's destructor, directly
constexpr int32_t kEditTag = 3;                 // the parameter the test editor edits at each idle
constexpr int32_t kClosingEditTag = 7;          // the edit still open when the host closes the effect
constexpr const char* kHostVendor = "Test Host Maker";
constexpr const char* kHostProduct = "Test Host";

/// The host: notes the calls of the plug-in, whether the plug-in's control lock was free for another thread
/// at each, and on which thread each came.
struct Listener
{
    struct Heard
    {
        std::string call;
        std::thread::id thread;
        bool lockFree;
    };

    ControlLock* lock = nullptr; // the plug-in's, while it lives
    bool probe = true;           // look whether the lock is free at each call
    std::function<void(const std::string& call)> onHear;
    std::mutex mutex;
    std::vector<Heard> heard;

    std::vector<std::string> calls()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> out;
        for (const Heard& h : heard)
            out.push_back(h.call);
        return out;
    }
};

Listener* gListener = nullptr;

std::string callText(int32_t opcode, int32_t index, intptr_t value, float opt)
{
    switch (opcode)
    {
    case audioMasterUpdateDisplay:
        return "updateDisplay";
    case audioMasterWantMidi:
        return "wantMidi " + std::to_string(value);
    case audioMasterAutomate:
        return "automate " + std::to_string(index) + " " + std::to_string(opt).substr(0, 4);
    case audioMasterSizeWindow:
        return "sizeWindow " + std::to_string(index) + " " + std::to_string(value);
    case audioMasterBeginEdit:
        return "beginEdit " + std::to_string(index);
    case audioMasterEndEdit:
        return "endEdit " + std::to_string(index);
    case audioMasterGetVendorString:
        return "vendor?";
    case audioMasterGetProductString:
        return "product?";
    default:
        return "";
    }
}

intptr_t listeningHost(Descriptor*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (opcode == audioMasterVendorSpecific && index == kTimerRequestVendor)
        return value == kTimerRequestDriven ? 1 : 0; // drives the timer: it ticks only when asked
    Listener* listener = gListener;
    if (!listener)
        return 0;
    std::string call = opcode == audioMasterVendorSpecific && index == kGoneNotice
                           ? "gone"
                           : callText(opcode, index, value, opt);
    if (call.empty())
        return 0;
    const bool free =
        call == "gone" || !listener->probe || !listener->lock || isFreeForOthers(*listener->lock);
    {
        const std::lock_guard<std::mutex> guard(listener->mutex);
        listener->heard.push_back({call, std::this_thread::get_id(), free});
    }
    if (call == "gone")
        listener->lock = nullptr;
    if (listener->onHear)
        listener->onHear(call);
    if (opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString)
    {
        std::strcpy(static_cast<char*>(ptr),
                    opcode == audioMasterGetVendorString ? kHostVendor : kHostProduct);
        return 1;
    }
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

/// An editor whose every idle is an edit of one parameter.
class EditingEditor : public AEffEditor
{
public:
    explicit EditingEditor(AudioEffect* effect) : AEffEditor(effect) {}
    void idle() override
    {
        getEffect()->tellHost(audioMasterBeginEdit, kEditTag);
        getEffect()->tellHost(audioMasterEndEdit, kEditTag);
    }
};

/// A plug-in whose requests tell the host something: a restored state updates the display, automates a
/// parameter and asks for a window size; a resume wants MIDI (the base's); an editor idle edits; a timer tick
/// updates the display; a close ends an edit. Its destructor tells the host directly that it goes.
class NoticeEffect : public AudioEffectX
{
public:
    explicit NoticeEffect(HostCallback host) : AudioEffectX(host, 1, 2)
    {
        setEditor(std::make_unique<EditingEditor>(this));
        attachTimer(&timer_);
        timer_.start(0.0, 0.2, &NoticeEffect::onTick, this, &controlLock());
    }
    ~NoticeEffect() override
    {
        timer_.stop();
        callHost(audioMasterVendorSpecific, kGoneNotice);
    }

    int32_t setChunk(void*, int32_t, bool) override
    {
        updateDisplay();
        setParameterAutomated(1, 0.75f);
        sizeAnswer = sizeWindow(300, 200);
        getHostVendorString(vendor);
        getHostProductString(product);
        return 0;
    }
    void close() override { tellHost(audioMasterEndEdit, kClosingEditTag); }
    void processReplacing(float**, float**, int32_t) override {}

    bool sizeAnswer = true;
    char vendor[kMaxVendorStringLength] = {};
    char product[kMaxVendorStringLength] = {};

private:
    static void onTick(void* self) { static_cast<NoticeEffect*>(self)->updateDisplay(); }

    velto::platform::PeriodicTimer timer_;
};

std::unique_ptr<AudioEffect> makeNoticeEffect(HostCallback host)
{
    return std::make_unique<NoticeEffect>(host);
}

/// One plug-in made through the entry, as a host makes it; the host owns it until it closes it.
class HostNotices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gListener = &listener_;
        descriptor_ = enterPlugin(&listeningHost, &makeNoticeEffect);
        ASSERT_NE(descriptor_, nullptr);
        effect_ = static_cast<NoticeEffect*>(descriptor_->object);
        listener_.lock = &effect_->controlLock();
    }
    void TearDown() override
    {
        if (descriptor_ && listener_.lock)
            send(effClose);
        gListener = nullptr;
    }

    intptr_t send(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
    {
        return descriptor_->dispatcher(descriptor_, opcode, index, value, ptr, 0.0f);
    }
    /// What the host heard during fn, on any thread.
    template <class Fn> std::vector<std::string> heardDuring(Fn fn)
    {
        const std::size_t before = listener_.calls().size();
        fn();
        const std::vector<std::string> all = listener_.calls();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    void expectLockFreeAndHere()
    {
        for (const Listener::Heard& h : listener_.heard)
        {
            EXPECT_TRUE(h.lockFree) << h.call << ": the control lock was held";
            EXPECT_EQ(h.thread, std::this_thread::get_id()) << h.call;
        }
    }

    Listener listener_;
    Descriptor* descriptor_ = nullptr;
    NoticeEffect* effect_ = nullptr;
    char state_[4] = {'s', 't', 'a', 't'};
};

struct RequestCase
{
    const char* name;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    std::vector<std::string> heard;
};

const RequestCase kRequestCases[] = {
    {"a resume wants MIDI", effMainsChanged, 0, 1, {"wantMidi 1"}},
    {"a restored state", effSetChunk, 0, 4, {"updateDisplay", "automate 1 0.75", "sizeWindow 300 200"}},
    {"an editor's edit", effEditIdle, 0, 0, {"beginEdit 3", "endEdit 3"}},
    {"a driven timer's tick", effVendorSpecific, kTimerRequestVendor, kTimerRequestTick, {"updateDisplay"}},
    {"a request that tells nothing", effGetProgram, 0, 0, {}},
};

// Each request's notices reach the host before the request returns, in the order told, each while the
// control lock is free for another thread, on the thread that made the request.
TEST_F(HostNotices, ARequestsNoticesReachTheHostOnceTheControlLockIsFree)
{
    for (const RequestCase& c : kRequestCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kRequestCases, c));
        void* ptr = c.opcode == effSetChunk ? state_ : nullptr;
        EXPECT_EQ(heardDuring([&] { send(c.opcode, c.index, c.value, ptr); }), c.heard);
    }
    expectLockFreeAndHere();
    EXPECT_FALSE(effect_->sizeAnswer) << "a window size asked under the lock is not agreed yet";
}

TEST_F(HostNotices, WhatIsToldHoldingNothingGoesAtOnce)
{
    EXPECT_EQ(heardDuring([&] { effect_->updateDisplay(); }), std::vector<std::string>{"updateDisplay"});
    bool agreed = false;
    EXPECT_EQ(heardDuring([&] { agreed = effect_->sizeWindow(640, 480); }),
              std::vector<std::string>{"sizeWindow 640 480"});
    EXPECT_TRUE(agreed) << "asked holding nothing: the host's answer";
    expectLockFreeAndHere();
}

// The names come from the copy taken at creation: a request does not ask the host, whose answer it could not
// wait for.
TEST_F(HostNotices, TheHostsNamesAreAskedOnceAtCreation)
{
    EXPECT_EQ(heardDuring([&] { send(effSetChunk, 0, 4, state_); }),
              (std::vector<std::string>{"updateDisplay", "automate 1 0.75", "sizeWindow 300 200"}));
    EXPECT_STREQ(effect_->vendor, kHostVendor);
    EXPECT_STREQ(effect_->product, kHostProduct);
    const std::vector<std::string> all = listener_.calls();
    EXPECT_EQ(std::count(all.begin(), all.end(), "vendor?"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "product?"), 1);
    gListener = nullptr; // a host that stopped answering: the copy stands
    char vendor[kMaxVendorStringLength] = {};
    EXPECT_TRUE(effect_->getHostVendorString(vendor));
    EXPECT_STREQ(vendor, kHostVendor);
    gListener = &listener_;
}

// A host that answers a notice by calling the plug-in again on the same thread is served, and hears that
// request's notices after the ones told before.
TEST_F(HostNotices, AHostMayCallInAgainWhileItHearsANotice)
{
    bool calledBack = false;
    listener_.onHear = [&](const std::string& call)
    {
        if (call != "updateDisplay" || calledBack)
            return;
        calledBack = true;
        send(effMainsChanged, 0, 1);
    };
    EXPECT_EQ(
        heardDuring([&] { send(effSetChunk, 0, 4, state_); }),
        (std::vector<std::string>{"updateDisplay", "automate 1 0.75", "sizeWindow 300 200", "wantMidi 1"}));
    EXPECT_TRUE(calledBack);
    expectLockFreeAndHere();
}

// Two threads making requests side by side: each request's notices go on its own thread, none lost.
TEST_F(HostNotices, EachThreadsNoticesGoOnThatThread)
{
    constexpr int kRequests = 100;
    listener_.probe = false; // a probe at each notice would serialise the threads
    listener_.heard.clear(); // the names asked at creation
    std::thread::id restoring;
    std::thread::id resuming;
    std::thread a(
        [&]
        {
            restoring = std::this_thread::get_id();
            for (int i = 0; i < kRequests; ++i)
                send(effSetChunk, 0, 4, state_);
        });
    std::thread b(
        [&]
        {
            resuming = std::this_thread::get_id();
            for (int i = 0; i < kRequests; ++i)
                send(effMainsChanged, 0, 1);
        });
    a.join();
    b.join();
    int onRestoring = 0;
    int onResuming = 0;
    for (const Listener::Heard& h : listener_.heard)
    {
        const bool fromResume = h.call == "wantMidi 1";
        EXPECT_EQ(h.thread, fromResume ? resuming : restoring) << h.call;
        ++(fromResume ? onResuming : onRestoring);
    }
    EXPECT_EQ(onRestoring, 3 * kRequests);
    EXPECT_EQ(onResuming, kRequests);
}

TEST_F(HostNotices, ClosingSendsWhatThePlugInToldBeforeItGoes)
{
    EXPECT_EQ(heardDuring([&] { send(effClose); }),
              (std::vector<std::string>{"endEdit " + std::to_string(kClosingEditTag), "gone"}));
    expectLockFreeAndHere();
}

// A host that closes the plug-in while it hears a notice of its: the plug-in's later notices, the close's
// among them, go before it does, and none after.
TEST_F(HostNotices, AHostThatClosesWhileItHearsANoticeHearsTheRestFirst)
{
    listener_.onHear = [&](const std::string& call)
    {
        if (call == "updateDisplay")
            send(effClose);
    };
    EXPECT_EQ(heardDuring([&] { send(effSetChunk, 0, 4, state_); }),
              (std::vector<std::string>{"updateDisplay", "automate 1 0.75", "sizeWindow 300 200",
                                        "endEdit " + std::to_string(kClosingEditTag), "gone"}));
    expectLockFreeAndHere();
}

} // namespace
