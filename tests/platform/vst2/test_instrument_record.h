// TestInstrumentRecord — what the test-only instrument received through its effect base, read by the tests
// through the private vendor request 'Trec' (ptr = address of a record pointer).
#pragma once

#include "platform/vst2/abi.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace velto::test
{

inline constexpr int32_t kRecordRequest = vst2::fourCC("Trec");
inline constexpr int32_t kThrowRequest = vst2::fourCC("Thrw");
/// Makes the instrument call its host: automate parameter 1 to 0.75, update the display, ask for a 320 x 240
/// window and read the host's names (recorded as "host VENDOR PRODUCT").
inline constexpr int32_t kCallHostRequest = vst2::fourCC("Thst");
/// Makes the instrument's own dispatcher answer 0 to every later request and forward nothing, as a plug-in
/// that never became ready does.
inline constexpr int32_t kInertRequest = vst2::fourCC("Tnrd");
/// Sent to the host (audioMasterVendorSpecific, index) by the instrument's destructor.
inline constexpr int32_t kDestroyedNotice = vst2::fourCC("Tdel");

struct ReceivedEvent
{
    int32_t processCall; // index of the process call the event was handed over before
    int32_t deltaFrames;
    unsigned char midiData[3];
};

struct TestInstrumentRecord
{
    std::vector<std::string> calls; // operation and arguments, in order of arrival
    std::vector<ReceivedEvent> events;
    std::vector<vst2::TimeInfo> timeInfos; // what getTimeInfo answered in each process call (zeroed if null)
    std::vector<uint8_t> chunkReceived;
    std::atomic<int32_t> processCalls{0};
    bool lockHeldInRequest = false;      // the control lock was held during the last setProgram
    bool lockHeldInProcessEvents = true; // ... during the last processEvents
    std::atomic<int32_t> timerTicks{0};
    std::atomic<uintptr_t> editorParent{0}; // the window the editor was last opened in
};

} // namespace velto::test
