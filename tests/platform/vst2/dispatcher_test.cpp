// The effect base's routing of host requests, checked through the test instrument loaded as a host loads it.
#include "platform/vst2/test_instrument_record.h"

#include "platform/vst2/abi.h"
#include "platform/vst2/timer_request.h"
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velto::vst2;
using velto::host::HostCall;
using velto::host::HostContext;
using velto::host::LoadedPlugin;
using velto::test::TestInstrumentRecord;

// Larger than every host limit checked below (the vendor string's 64 is the largest), so a cut
// answer shows the base's limit and not the end of the buffer.
constexpr std::size_t kHostBuffer = 512;
// Fills each text buffer; any byte after the terminator that no longer holds it was written by the
// plug-in.
constexpr char kSentinel = 0x7f;

class Routing : public ::testing::Test
{
protected:
    // Each test gets a fresh instance loaded from the built instrument, with the context recording
    // so that context_.calls() holds what the plug-in asked of the host.
    void SetUp() override
    {
        context_.setRecording(true);
        std::string error;
        plugin_ = LoadedPlugin::load(velto::build::kTestInstrument, context_, error);
        ASSERT_TRUE(plugin_) << error;
        // The record is the instrument's own log of calls, events and timer ticks, read directly
        // by the tests instead of through the host interface.
        record_ = recordOf(*plugin_);
        ASSERT_NE(record_, nullptr);
    }

    // Hands the instrument the address of a pointer through a vendor request; the instrument
    // writes its record's address there, and a plug-in that does not answer leaves it null, which
    // SetUp rejects.
    static TestInstrumentRecord* recordOf(LoadedPlugin& plugin)
    {
        TestInstrumentRecord* record = nullptr;
        plugin.dispatch(effVendorSpecific, velto::test::kRecordRequest, 0, &record);
        return record;
    }

    // Defaults match an argument-less request, so most calls name only the opcode and the
    // arguments that matter.
    intptr_t send(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
    {
        return plugin_->dispatch(opcode, index, value, ptr, opt);
    }

    // Asks for a text in a buffer full of sentinels, so that writes past the terminator show.
    std::string askText(int32_t opcode, int32_t index, intptr_t& answer, std::size_t& writtenPastText)
    {
        // The text is measured with strnlen bounded by the buffer, so a missing terminator yields
        // 512 and a mismatch rather than a read past the end; for "Frequenc" the length is 8, byte
        // 8 holds the terminator and bytes 9 to 511 must still hold the sentinel.
        std::vector<char> buffer(kHostBuffer, kSentinel);
        answer = send(opcode, index, 0, buffer.data());
        const std::size_t length = strnlen(buffer.data(), buffer.size());
        writtenPastText = 0;
        for (std::size_t i = length + 1; i < buffer.size(); ++i)
            writtenPastText += buffer[i] != kSentinel ? 1 : 0;
        return std::string(buffer.data(), length);
    }

    // Declared before plugin_, the context is destroyed after it and so outlives the loaded
    // plug-in's teardown.
    HostContext context_;
    std::unique_ptr<LoadedPlugin> plugin_;
    // Owned by the instrument; valid only while plugin_ lives.
    TestInstrumentRecord* record_ = nullptr;
};

// One dispatcher request and what the record and the answer must show for it.
struct RouteCase
{
    const char* name;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    // An integer, so a case can carry an address such as 0x1000 as plain data.
    intptr_t ptrValue; // passed as the pointer argument
    float opt;
    const char* expectedCall; // null: the request must reach no operation
    // The dispatcher's return value, checked in every case, including refused ones.
    intptr_t expectedAnswer;
};

// The cases run in order on one instance. The instrument has two programs, so program 2 and
// program -1 reach nothing. The parent window 0x1234 appears in the record as 4660. For key
// requests the index carries the character ('a' is 97), the value the virtual code and opt the
// modifiers, so 1.0 and 8.0 arrive as 1 and 8 while -3.0 arrives as 0.
const RouteCase kRouteCases[] = {
    {"open", effOpen, 0, 0, 0, 0.0f, "open", 0},
    {"sample rate from opt", effSetSampleRate, 0, 0, 0, 48000.0f, "setSampleRate 48000.0", 0},
    {"block size from value", effSetBlockSize, 0, 256, 0, 0.0f, "setBlockSize 256", 0},
    {"resume", effMainsChanged, 0, 1, 0, 0.0f, "resume", 0},
    {"suspend", effMainsChanged, 0, 0, 0, 0.0f, "suspend", 0},
    {"program in range", effSetProgram, 0, 1, 0, 0.0f, "setProgram 1", 0},
    {"program past the count", effSetProgram, 0, 2, 0, 0.0f, nullptr, 0},
    {"negative program", effSetProgram, 0, -1, 0, 0.0f, nullptr, 0},
    {"start process", effStartProcess, 0, 0, 0, 0.0f, "startProcess", 1},
    {"stop process", effStopProcess, 0, 0, 0, 0.0f, "stopProcess", 1},
    {"bypass", effSetBypass, 0, 1, 0, 0.0f, "setBypass 1", 1},
    {"editor open with the parent window", effEditOpen, 0, 0, 0x1234, 0.0f, "editor open 4660", 1},
    {"editor idle", effEditIdle, 0, 0, 0, 0.0f, "editor idle", 0},
    {"editor close", effEditClose, 0, 0, 0, 0.0f, "editor close", 0},
    {"editor draw", effEditDraw, 0, 0, 0, 0.0f, "editor draw", 0},
    {"editor mouse", effEditMouse, 3, 4, 0, 0.0f, "editor mouse 3 4", 7},
    {"key down: character, virtual code, modifiers", effEditKeyDown, 'a', kKeyUp, 0, 1.0f,
     "editor keyDown 97 12 1", 1},
    {"key up", effEditKeyUp, 'a', kKeyUp, 0, 8.0f, "editor keyUp 97 12 8", 0},
    {"key modifiers that are no bit set are dropped", effEditKeyDown, 0, kKeyDown, 0, -3.0f,
     "editor keyDown 0 14 0", 0},
    {"knob mode", effSetEditKnobMode, 0, 2, 0, 0.0f, "editor knobMode 2", 1},
    {"other vendor requests reach the plug-in", effVendorSpecific, 5, 6, 0, 1.5f, "vendorSpecific 5 6 1.5",
     0},
    {"set chunk of negative size is refused", effSetChunk, 0, -1, 0x1000, 0.0f, nullptr, 0},
    {"deprecated request", effGetVu, 0, 0, 0, 0.0f, nullptr, 0},
    {"request past the known ones", 200, 0, 0, 0, 0.0f, nullptr, 0},
};

TEST_F(Routing, EachRequestReachesItsOperationWithItsArguments)
{
    for (const RouteCase& c : kRouteCases)
    {
        SCOPED_TRACE(c.name);
        // The record keeps growing across cases, so each case counts only the calls added by its
        // own request.
        const std::size_t before = record_->calls.size();
        const intptr_t answer = send(c.opcode, c.index, c.value, reinterpret_cast<void*>(c.ptrValue), c.opt);
        EXPECT_EQ(answer, c.expectedAnswer);
        if (c.expectedCall)
        {
            // An assertion, so that calls.back() is never read from an earlier case's entry or
            // from an empty log.
            ASSERT_EQ(record_->calls.size(), before + 1);
            EXPECT_EQ(record_->calls.back(), c.expectedCall);
        }
        else
        {
            EXPECT_EQ(record_->calls.size(), before);
        }
    }
}

TEST_F(Routing, NumbersAndCapabilities)
{
    // Fixed numbers the base answers without asking the instrument, and the program chosen by an
    // earlier request read back.
    EXPECT_EQ(send(effGetVstVersion), 2400);
    EXPECT_EQ(send(effGetPlugCategory), kCategorySynth);
    EXPECT_EQ(send(effGetVendorVersion), 0x010203);
    EXPECT_EQ(send(effIdentify), fourCC("NvEf"));
    send(effSetProgram, 0, 1);
    EXPECT_EQ(send(effGetProgram), 1);

    // Asks are answered 1 for yes and -1 for no; the empty text is a no, not a crash.
    const struct
    {
        const char* text;
        intptr_t answer;
    } canDos[] = {{"receiveVstEvents", 1},
                  {"receiveVstMidiEvent", 1},
                  {"receiveVstTimeInfo", 1},
                  {"sendVstEvents", -1},
                  {"", -1}};
    for (const auto& c : canDos)
    {
        char text[64];
        // The dispatcher takes a writable pointer, so each ask is copied into a local array; every
        // text here fits in 64 bytes.
        std::strcpy(text, c.text);
        EXPECT_EQ(send(effCanDo, 0, 0, text), c.answer) << c.text;
    }
}

struct TextCase
{
    const char* name;
    int32_t opcode;
    int32_t index;
    const char* expected; // what the host reads
    intptr_t expectedAnswer;
};

// The instrument writes names longer than the host's limits; the base cuts them to the limit, terminated.
const TextCase kTextCases[] = {
    {"effect name, 32 with the terminator", effGetEffectName, 0, "Velto Test Instrument With A Lo", 1},
    {"vendor, 64 with the terminator", effGetVendorString, 0,
     "Velto test vendor whose name runs well past the sixty-three cha", 1},
    {"product", effGetProductString, 0, "Velto Test", 1},
    {"parameter name, 8 characters and the terminator", effGetParamName, 0, "Frequenc", 0},
    {"parameter label", effGetParamLabel, 0, "semitone", 0},
    {"parameter display", effGetParamDisplay, 0, "50000.00", 0},
    {"short parameter name", effGetParamName, 1, "Gain", 0},
    {"program name, 24 characters and the terminator", effGetProgramName, 0, "A program name longer th", 0},
    {"indexed program name", effGetProgramNameIndexed, 1, "Second", 1},
    {"indexed program that does not exist", effGetProgramNameIndexed, 2, "", 0},
};

// Each case checks the text, the answer, and that nothing beyond the terminator changed.
TEST_F(Routing, TextAnswersAreCutToTheHostLimitAndTerminated)
{
    for (const TextCase& c : kTextCases)
    {
        SCOPED_TRACE(c.name);
        intptr_t answer = 0;
        std::size_t writtenPastText = 0;
        EXPECT_EQ(askText(c.opcode, c.index, answer, writtenPastText), c.expected);
        EXPECT_EQ(answer, c.expectedAnswer);
        EXPECT_EQ(writtenPastText, 0u);
    }
}

// Only 24 of the 100 characters must reach setProgramName; reading further would put more 'n's in
// the recorded call.
TEST_F(Routing, ProgramNameFromTheHostIsReadOnlyToItsLimit)
{
    std::string longName(100, 'n'); // no terminator within the limit
    send(effSetProgramName, 0, 0, longName.data());
    EXPECT_EQ(record_->calls.back(), "setProgramName " + std::string(24, 'n'));
}

// A value of 4 gives requests that take a size, such as effSetChunk, a non-zero size beside the
// null pointer; each must answer 0.
TEST_F(Routing, NullPointersAreNeverWritten)
{
    const int32_t opcodes[] = {effGetProgramName,
                               effGetParamLabel,
                               effGetParamDisplay,
                               effGetParamName,
                               effGetEffectName,
                               effGetVendorString,
                               effGetProductString,
                               effGetProgramNameIndexed,
                               effGetChunk,
                               effSetChunk,
                               effGetOutputProperties,
                               effGetInputProperties,
                               effGetParameterProperties,
                               effCanDo,
                               effEditGetRect,
                               effProcessEvents,
                               effSetProgramName};
    for (int32_t opcode : opcodes)
        EXPECT_EQ(send(opcode, 0, 4, nullptr), 0) << "opcode " << opcode;
    // A normal request afterwards shows the instance still answers as before.
    EXPECT_EQ(send(effGetVstVersion), 2400); // still alive
}

TEST_F(Routing, PinAndParameterPropertiesAreCopiedWithTerminatedLabels)
{
    // Zeroed first, so a label the base left unterminated would not pass by chance.
    PinProperties pin{};
    ASSERT_EQ(send(effGetOutputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Test Out 1");
    EXPECT_EQ(pin.flags, kPinIsActive | kPinIsStereo);
    EXPECT_EQ(pin.arrangementType, kSpeakerStereo);

    ASSERT_EQ(send(effGetOutputProperties, 1, 0, &pin), 1);
    // The instrument's longer second label arrives cut to 63 characters and terminated.
    EXPECT_EQ(std::string(pin.label), std::string(63, 'L'));
    // Index 2 is past the two outputs, and the instrument has no input at index 0, so both are
    // refused with 0.
    EXPECT_EQ(send(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(send(effGetInputProperties, 0, 0, &pin), 0);

    // Properties of parameter 0 carry an integer range of -24 to 24; parameter 1 has none to give.
    ParameterProperties parameter{};
    ASSERT_EQ(send(effGetParameterProperties, 0, 0, &parameter), 1);
    EXPECT_EQ(std::string(parameter.label), std::string(63, 'P'));
    EXPECT_EQ(parameter.flags, kParamUsesIntegerMinMax);
    EXPECT_EQ(parameter.minInteger, -24);
    EXPECT_EQ(parameter.maxInteger, 24);
    EXPECT_EQ(send(effGetParameterProperties, 1, 0, &parameter), 0);
}

TEST_F(Routing, ChunksAreHandedOverBothWays)
{
    void* data = nullptr;
    // The plug-in writes the address of its own data into data and answers its size; the host
    // reads it but does not own it.
    const intptr_t size = send(effGetChunk, 1, 0, &data);
    ASSERT_EQ(size, 5);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), 5), "TEST0");
    EXPECT_EQ(record_->calls.back(), "getChunk 1");

    // Starts with a zero byte, so only the size of 3 can tell the base how much to pass on.
    const unsigned char state[] = {0x00, 0xff, 'a'}; // binary, not terminated
    send(effSetChunk, 0, sizeof state, const_cast<unsigned char*>(state));
    EXPECT_EQ(record_->calls.back(), "setChunk 3 0");
    EXPECT_EQ(record_->chunkReceived, std::vector<uint8_t>(state, state + sizeof state));
}

TEST_F(Routing, EditorRectangleIsTheEditorsOwn)
{
    // The plug-in sets this pointer to a rectangle it keeps; the test checks 300 by 200, whatever
    // its origin.
    ERect* rect = nullptr;
    ASSERT_EQ(send(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 300);
    EXPECT_EQ(rect->bottom - rect->top, 200);
}

TEST_F(Routing, EventsArriveWithTheirFramesAndWithoutTheControlLock)
{
    // Note-on for key 60 at velocity 100; the copies change only the frame and, for the note-off,
    // the status byte.
    MidiEvent on{kMidiEventType, sizeof(MidiEvent), 0, 0, 0, 0, {0x90, 60, 100, 0}, 0, 0, 0, 0};
    MidiEvent off = on;
    off.deltaFrames = 10;
    off.midiData[0] = 0x80;
    MidiEvent late = on;
    late.deltaFrames = 511;
    // Storage for three event pointers, whose list() is the header a host passes with
    // effProcessEvents.
    EventListStorage<3> list;
    list.numEvents = 3;
    list.events[0] = reinterpret_cast<Event*>(&on);
    list.events[1] = reinterpret_cast<Event*>(&off);
    list.events[2] = reinterpret_cast<Event*>(&late);
    EXPECT_EQ(send(effProcessEvents, 0, 0, list.list()), 1);

    ASSERT_EQ(record_->events.size(), 3u);
    EXPECT_EQ(record_->events[0].deltaFrames, 0);
    EXPECT_EQ(record_->events[1].deltaFrames, 10);
    EXPECT_EQ(record_->events[1].midiData[0], 0x80);
    EXPECT_EQ(record_->events[2].deltaFrames, 511);
    // Events are handed over without the control lock, while an ordinary request such as a program
    // change runs under it.
    EXPECT_FALSE(record_->lockHeldInProcessEvents);

    send(effSetProgram, 0, 1);
    EXPECT_TRUE(record_->lockHeldInRequest);
}

TEST_F(Routing, TimeInfoIsTheHostsForTheBlock)
{
    // Value-initialised, so every byte compared below is set; memcmp then shows any field the base
    // altered on the way.
    TimeInfo info{};
    info.samplePos = 1024.0;
    info.sampleRate = 44100.0;
    info.ppqPos = 2.5;
    info.tempo = 93.0;
    info.barStartPos = 0.0;
    info.timeSigNumerator = 3;
    info.timeSigDenominator = 4;
    info.flags = kTransportPlaying | kPpqPosValid | kTempoValid | kBarsValid | kTimeSigValid;
    context_.setTimeInfo(info);
    float left[16];
    float right[16];
    float* outputs[] = {left, right};
    // One 16-frame block makes the plug-in ask the context for the time info once.
    plugin_->processReplacing(nullptr, outputs, 16);
    ASSERT_EQ(record_->timeInfos.size(), 1u);
    EXPECT_EQ(std::memcmp(&record_->timeInfos[0], &info, sizeof info), 0);
}

TEST_F(Routing, AnEmptyBlockReachesThePlugInSoThatItCanDropItsEvents)
{
    float left[4];
    float right[4];
    float* outputs[] = {left, right};
    Descriptor* d = plugin_->descriptor();
    const int32_t before = record_->processCalls;
    // Zero frames with outputs, zero frames without, -5 frames, and zero frames through the legacy
    // entry each reach the plug-in, four calls in all.
    d->processReplacing(d, nullptr, outputs, 0);
    d->processReplacing(d, nullptr, nullptr, 0);
    d->processReplacing(d, nullptr, outputs, -5); // no block at all: taken as an empty one
    d->process(d, nullptr, outputs, 0);
    EXPECT_EQ(record_->processCalls, before + 4);
    // 16 frames with no outputs is not passed on, so the count stays at four.
    d->processReplacing(d, nullptr, nullptr, 16);
    EXPECT_EQ(record_->processCalls, before + 4) << "samples without outputs reach nothing";
}

TEST_F(Routing, CallsToTheHostCarryTheirArguments)
{
    // The instrument calls the host during this request and logs the host's vendor and product
    // names it read.
    ASSERT_EQ(send(effVendorSpecific, velto::test::kCallHostRequest), 1);
    EXPECT_EQ(record_->calls.back(), "host Velto velto-host");
    bool automated = false;
    bool updated = false;
    bool sized = false;
    for (const HostCall& call : context_.calls())
    {
        // The opt comparison is exact: the 0.75 sent by the instrument must arrive unchanged.
        automated |= call.opcode == audioMasterAutomate && call.index == 1 && call.opt == 0.75f;
        updated |= call.opcode == audioMasterUpdateDisplay;
        sized |= call.opcode == audioMasterSizeWindow && call.index == 320 && call.value == 240;
    }
    EXPECT_TRUE(automated);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(sized);
    // The last entry is the host-call log line, so the one before it is the parameter change made
    // by the automation.
    EXPECT_EQ(record_->calls[record_->calls.size() - 2], "setParameter 1 0.750"); // automation sets it first
}

TEST_F(Routing, ClosingDeletesThePlugInEvenWhenItsDispatcherAnswersNothing)
{
    // After this request the instrument's dispatcher answers nothing, as the 0 for the version
    // request shows.
    ASSERT_EQ(send(effVendorSpecific, velto::test::kInertRequest), 1);
    EXPECT_EQ(send(effGetVstVersion), 0);
    // The destroyed notice in the host calls proves the instance was deleted even though its
    // dispatcher answered nothing.
    plugin_->close();
    bool destroyed = false;
    for (const HostCall& call : context_.calls())
        destroyed |= call.opcode == audioMasterVendorSpecific && call.index == velto::test::kDestroyedNotice;
    EXPECT_TRUE(destroyed);
}

TEST_F(Routing, ExceptionsStopAtTheEntry)
{
    // The thrown exception becomes an answer of 0 and the instance goes on answering.
    EXPECT_EQ(send(effVendorSpecific, velto::test::kThrowRequest), 0);
    EXPECT_EQ(send(effGetVstVersion), 2400);
}

TEST_F(Routing, LegacyProcessAddsWhatReplacingProcessWrites)
{
    // A second instance plays the same note through the accumulating entry, over host buffers holding 0.5,
    // in a block twice the announced size.
    HostContext otherContext;
    std::string error;
    auto other = LoadedPlugin::load(velto::build::kTestInstrument, otherContext, error);
    ASSERT_TRUE(other) << error;
    // 128 frames is twice the 64 announced below, so both entries must handle a block larger than
    // the announced size.
    constexpr int32_t kFrames = 128;
    std::vector<float> replaced[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    std::vector<float> added[2] = {std::vector<float>(kFrames, 0.5f), std::vector<float>(kFrames, 0.5f)};
    MidiEvent on{kMidiEventType, sizeof(MidiEvent), 3, 0, 0, 0, {0x90, 69, 100, 0}, 0, 0, 0, 0};
    // Both instances get the same rate, block size, resume and note, so they produce the same
    // samples.
    for (LoadedPlugin* p : {plugin_.get(), other.get()})
    {
        p->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        p->dispatch(effSetBlockSize, 0, kFrames / 2);
        p->dispatch(effMainsChanged, 0, 1);
        EventListStorage<1> list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<Event*>(&on);
        p->dispatch(effProcessEvents, 0, 0, list.list());
    }
    float* replacedOut[] = {replaced[0].data(), replaced[1].data()};
    plugin_->processReplacing(nullptr, replacedOut, kFrames);
    float* addedOut[] = {added[0].data(), added[1].data()};
    other->descriptor()->process(other->descriptor(), nullptr, addedOut, kFrames);

    // A silent output would make the sums below hold trivially, so the replacing output must carry
    // sound at its last frame.
    EXPECT_NE(replaced[0][kFrames - 1], 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(added[c][static_cast<std::size_t>(i)], 0.5f + replaced[c][static_cast<std::size_t>(i)])
                << i;
}

TEST_F(Routing, DrivenTimerTicksOnlyOnRequest)
{
    // This host answered the plug-in's question when it attached its timer: the timer never ran by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 100 ms after loading, a timer running on its own would have ticked.
    EXPECT_EQ(record_->timerTicks.load(), 0);
    // Each tick request runs exactly one tick, answered 1.
    EXPECT_EQ(send(effVendorSpecific, kTimerRequestVendor, kTimerRequestTick), 1);
    EXPECT_EQ(send(effVendorSpecific, kTimerRequestVendor, kTimerRequestTick), 1);
    EXPECT_EQ(record_->timerTicks.load(), 2);
    // Asking whether the timer is driven answers 1 and does not tick.
    EXPECT_EQ(send(effVendorSpecific, kTimerRequestVendor, kTimerRequestDriven), 1);
    EXPECT_EQ(record_->timerTicks.load(), 2);
    // An unknown timer request is answered 0.
    EXPECT_EQ(send(effVendorSpecific, kTimerRequestVendor, fourCC("Nope")), 0);
}

// A host that knows nothing of our requests: answers the version and 0 to everything else.
intptr_t plainHost(Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    // kVstVersion for the version request, 0 for everything else, the timer question among them.
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

TEST(DrivenTimer, TimerRunsByItselfUntilAHostDrivesIt)
{
    // Loaded directly rather than through LoadedPlugin, so the host is plainHost; RTLD_NODELETE
    // keeps the library mapped after the dlclose below.
    void* module = dlopen(velto::build::kTestInstrument, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    // The plug-in's entry, called with the host callback; it returns the descriptor.
    auto entry = reinterpret_cast<EntryProc>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    Descriptor* d = entry(&plainHost);
    ASSERT_NE(d, nullptr);
    TestInstrumentRecord* record = nullptr;
    d->dispatcher(d, effVendorSpecific, velto::test::kRecordRequest, 0, &record, 0.0f);
    ASSERT_NE(record, nullptr);

    // Its own thread fires at once and then every 0.2 s; the first tick is waited for as long as a hang
    // allows.
    const auto giveUp = std::chrono::steady_clock::now() + velto::test::kHangGuard;
    // Polls every 10 ms until the first tick, giving up after kHangGuard so that a timer that
    // never fires fails instead of hanging.
    while (record->timerTicks.load() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(record->timerTicks.load(), 0);

    // The first tick request makes the host the driver; from then on the plug-in's own thread
    // stops.
    EXPECT_EQ(d->dispatcher(d, effVendorSpecific, kTimerRequestVendor, kTimerRequestTick, nullptr, 0.0f), 1);
    const int32_t afterFirstDrivenTick = record->timerTicks.load();
    // 300 ms is more than the 0.2 s period, so a timer still running on its own would have ticked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(record->timerTicks.load(), afterFirstDrivenTick); // its own thread no longer fires
    d->dispatcher(d, effVendorSpecific, kTimerRequestVendor, kTimerRequestTick, nullptr, 0.0f);
    EXPECT_EQ(record->timerTicks.load(), afterFirstDrivenTick + 1);

    // Closing answers 1 and deletes the instance before the library is closed.
    EXPECT_EQ(d->dispatcher(d, effClose, 0, 0, nullptr, 0.0f), 1);
    dlclose(module);
}

} // namespace
