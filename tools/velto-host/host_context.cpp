/*
 * Answers every call a plug-in makes of the host. The static callback picks a context in order:
 * the descriptor's user pointer, then the one an EntryScope set on this thread, then a
 * process-wide fallback. It hands the call to answer, which records it when recording is on and
 * replies per opcode. EntryScopes nest: each saves the thread's previous context and restores it
 * when it ends.
 */
#include "velto-host/host_context.h"

#include "platform/vst2/text_copy.h"
#include "platform/vst2/timer_request.h"

#include <cstring>

namespace velto::host
{

namespace
{

using namespace velto::vst2;

// The context that answers calls made with a null descriptor while an entry function runs on this thread.
thread_local HostContext* tEntryContext = nullptr;

// Answers calls that reach no context at all (a null descriptor outside an entry call).
HostContext& fallbackContext()
{
    // A function-local static, so it is built on first use and shared by every thread that reaches
    // no context.
    static HostContext context;
    return context;
}

// Only exact matches count: a listed supported capability gives 1, a listed unsupported one gives
// -1, anything else gives 0; e.g. "sizeWindow" gives -1 and "foo" gives 0.
int32_t canDoAnswer(const char* text)
{
    static constexpr const char* kYes[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                           "startStopProcess"};
    static constexpr const char* kNo[] = {"receiveVstEvents", "receiveVstMidiEvent", "sizeWindow",
                                          "offline",          "openFileSelector",    "closeFileSelector",
                                          "acceptIOChanges"};
    for (const char* yes : kYes)
        if (std::strcmp(text, yes) == 0)
            return 1;
    for (const char* no : kNo)
        if (std::strcmp(text, no) == 0)
            return -1;
    return 0;
}

} // namespace

// Keeping the outer scope's context lets nested scopes restore it as they end in reverse order.
HostContext::EntryScope::EntryScope(HostContext& context) : previous_(tEntryContext)
{
    tEntryContext = &context;
}

HostContext::EntryScope::~EntryScope()
{
    tEntryContext = previous_;
}

intptr_t HostContext::callback(Descriptor* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt)
{
    // A descriptor whose user is still null falls through to the thread's entry context like a
    // null descriptor.
    HostContext* context = effect ? static_cast<HostContext*>(effect->user) : nullptr;
    if (!context)
        context = tEntryContext;
    if (!context)
        context = &fallbackContext();
    return context->answer(opcode, index, value, ptr, opt);
}

void HostContext::setRecording(bool on)
{
    std::lock_guard guard(callsMutex_);
    recording_ = on;
}

std::vector<HostCall> HostContext::calls() const
{
    std::lock_guard guard(callsMutex_);
    return calls_;
}

// Calls made while recording is off are dropped, not queued.
void HostContext::record(int32_t opcode, int32_t index, intptr_t value, float opt)
{
    std::lock_guard guard(callsMutex_);
    if (recording_)
        calls_.push_back({opcode, index, value, opt});
}

intptr_t HostContext::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // opt is read only for the requests that define it: some plug-ins leave garbage in it.
    record(opcode, index, value, opcode == audioMasterAutomate ? opt : 0.0f);
    switch (opcode)
    {
    case audioMasterAutomate:
        return 0;
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        // The member's address is handed out, so the plug-in sees whatever setTimeInfo stored
        // last, for as long as this context lives.
        return reinterpret_cast<intptr_t>(&timeInfo_);
    case audioMasterTempoAt:
        // Tempo is scaled by 10000, e.g. 120.5 BPM answers 1205000.
        return static_cast<intptr_t>(timeInfo_.tempo * 10000.0);
    case audioMasterGetSampleRate:
        return static_cast<intptr_t>(sampleRate_.load());
    case audioMasterGetBlockSize:
        return blockSize_.load();
    case audioMasterGetCurrentProcessLevel:
        return processLevel_.load();
    case audioMasterGetAutomationState:
        return 1; // off
    case audioMasterGetVendorString:
        copyText(static_cast<char*>(ptr), kHostVendor, kMaxVendorStringLength);
        // The result only tells whether a buffer was passed.
        return ptr ? 1 : 0;
    case audioMasterGetProductString:
        copyText(static_cast<char*>(ptr), kHostProduct, kMaxVendorStringLength);
        return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterCanDo:
        // A null capability string counts as unknown and gets 0.
        return ptr ? canDoAnswer(static_cast<const char*>(ptr)) : 0;
    case audioMasterGetLanguage:
        return 1; // English
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    case audioMasterVendorSpecific:
        // This host drives the plug-in timers of our own effect base (see platform/vst2/timer_request.h).
        return index == kTimerRequestVendor && value == kTimerRequestDriven && drivesTimer_.load() ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace velto::host
