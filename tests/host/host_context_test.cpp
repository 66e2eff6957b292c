// What the host answers when a plug-in calls it, with and without a descriptor.
#include "velto-host/host_context.h"

#include "platform/vst2/timer_request.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{

using namespace velto::vst2;
using velto::host::HostContext;

// Calls with a null descriptor, as plug-ins make them from their entry function.
intptr_t ask(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
             float opt = std::numeric_limits<float>::quiet_NaN())
{
    // opt defaults to NaN, so each answer checked without an explicit opt shows that the request
    // ignores opt.
    return HostContext::callback(nullptr, opcode, index, value, ptr, opt);
}

// With a null descriptor and no EntryScope open, the host answers from its defaults: 44100 Hz and
// 512-frame blocks.
TEST(HostContext, AnswersWithoutADescriptor)
{
    EXPECT_EQ(ask(audioMasterVersion), 2400); // whatever garbage opt holds
    EXPECT_EQ(ask(audioMasterGetSampleRate), 44100);
    EXPECT_EQ(ask(audioMasterGetBlockSize), 512);
    EXPECT_EQ(ask(audioMasterGetCurrentProcessLevel), kProcessLevelUser);
    EXPECT_EQ(ask(audioMasterGetVendorVersion), 1);
    EXPECT_EQ(ask(audioMasterWantMidi), 1);
    EXPECT_NE(ask(audioMasterGetTime, 0, kTempoValid), 0);
    // The timer request returns 1 when asked whether it is driven and 0 for a tick.
    EXPECT_EQ(ask(audioMasterVendorSpecific, kTimerRequestVendor, kTimerRequestDriven), 1);
    EXPECT_EQ(ask(audioMasterVendorSpecific, kTimerRequestVendor, kTimerRequestTick), 0);
    EXPECT_EQ(ask(audioMasterIOChanged), 0);
    EXPECT_EQ(ask(audioMasterSizeWindow, 300, 200), 0); // no editor window here
    EXPECT_EQ(ask(12345), 0);

    // The buffer is larger than the vendor limit and filled with 'x', so EXPECT_STREQ passing
    // proves that a terminator was written.
    char text[kMaxVendorStringLength + 8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ask(audioMasterGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Velto");
    EXPECT_EQ(ask(audioMasterGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "velto-host");
    EXPECT_EQ(ask(audioMasterGetProductString), 0); // no buffer, nothing written
}

// audioMasterCanDo answers 1 for yes, -1 for no and 0 for unknown; an empty string is unknown.
TEST(HostContext, CapabilitiesAnswerYesNoOrUnknown)
{
    const struct
    {
        const char* text;
        intptr_t answer;
    } cases[] = {{"sendVstEvents", 1},    {"sendVstMidiEvent", 1},  {"sendVstTimeInfo", 1},
                 {"startStopProcess", 1}, {"receiveVstEvents", -1}, {"sizeWindow", -1},
                 {"offline", -1},         {"somethingNew", 0},      {"", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        char text[64];
        // The text is copied into a writable buffer because the callback takes void*, and the
        // cases hold string literals.
        std::strcpy(text, c.text);
        EXPECT_EQ(ask(audioMasterCanDo, 0, 0, text), c.answer) << c.text;
    }
    // With no text pointer, the answer is 0.
    EXPECT_EQ(ask(audioMasterCanDo), 0);
}

// While an EntryScope lives, calls with a null descriptor are answered from its context rather
// than the defaults.
TEST(HostContext, EntryCallsReachTheContextBeingLoaded)
{
    HostContext context;
    context.setSampleRate(48000.0);
    context.setBlockSize(64);
    TimeInfo info{};
    info.tempo = 93.0;
    context.setTimeInfo(info);
    {
        HostContext::EntryScope scope(context);
        EXPECT_EQ(ask(audioMasterGetSampleRate), 48000);
        EXPECT_EQ(ask(audioMasterGetBlockSize), 64);
        const auto* time = reinterpret_cast<const TimeInfo*>(ask(audioMasterGetTime));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->tempo, 93.0);
        // audioMasterTempoAt reports the tempo times 10000: 93 BPM gives 930000.
        EXPECT_EQ(ask(audioMasterTempoAt), 930000);
    }
    EXPECT_EQ(ask(audioMasterGetSampleRate), 44100); // the scope ended
}

// A descriptor's user field leads the callback to its context. Calls are recorded only after
// setRecording(true).
TEST(HostContext, RecordsCallsMadeThroughADescriptor)
{
    HostContext context;
    context.setRecording(true);
    Descriptor effect{};
    effect.user = &context;
    HostContext::callback(&effect, audioMasterAutomate, 3, 0, nullptr, 0.25f);
    HostContext::callback(&effect, audioMasterUpdateDisplay, 0, 0, nullptr,
                          std::numeric_limits<float>::quiet_NaN());
    const auto calls = context.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(calls[0].index, 3);
    EXPECT_EQ(calls[0].opt, 0.25f);
    EXPECT_EQ(calls[1].opcode, audioMasterUpdateDisplay);
    // The NaN passed with audioMasterUpdateDisplay is stored as 0, while audioMasterAutomate keeps
    // its 0.25.
    EXPECT_EQ(calls[1].opt, 0.0f); // opt is kept only where the request defines it
}

} // namespace
