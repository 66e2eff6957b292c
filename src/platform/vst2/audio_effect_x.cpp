/*
 * Adds the version-2 requests to the effect's dispatcher. Each opcode this class knows goes to a
 * virtual operation whose default answers 0 or false, and every other opcode falls through to
 * AudioEffect::dispatcher. Property records are filled in a zeroed record of the plug-in's own and
 * copied to the host's only on success, with their labels terminated. Requests to the host go
 * through tellHost while this thread holds the control lock, and call the host directly otherwise.
 * The host's vendor and product names are asked once, in the constructor, and kept.
 */
#include "platform/vst2/audio_effect_x.h"

#include "platform/vst2/text_copy.h"

#include <cstring>

namespace velto::vst2
{

namespace
{

// The operation fills a zeroed record of our own; the host gets a copy with every text terminated.
template <typename Record, typename Fill> intptr_t answerRecord(void* hostRecord, Fill fill)
{
    // A null host record answers 0 without calling the operation, so fill never sees a null
    // pointer.
    if (!hostRecord)
        return 0;
    Record record{};
    if (!fill(&record))
        return 0;
    // Forcing the last byte of each label keeps an operation that filled the whole array from
    // handing the host an unterminated text.
    record.label[sizeof record.label - 1] = '\0';
    record.shortLabel[sizeof record.shortLabel - 1] = '\0';
    // The requires check lets one template serve record types both with and without a
    // categoryLabel field.
    if constexpr (requires { record.categoryLabel; })
        record.categoryLabel[sizeof record.categoryLabel - 1] = '\0';
    // The record reaches the host in one copy and only after fill succeeded; on failure the host's
    // record is left untouched.
    std::memcpy(hostRecord, &record, sizeof record);
    return 1;
}

// For example, opt 3.0 gives modifiers 3, while -1.0 and 300.0 give 0, and so does NaN because it
// fails both comparisons.
unsigned char keyModifiers(float opt) noexcept
{
    // opt is a float carrying small bit flags; anything else is refused rather than converted.
    return opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
}

} // namespace

AudioEffectX::AudioEffectX(HostCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
    // Asked here, where the entry holds no lock: a request cannot wait for the host's answer (see tellHost).
    hostVendor_ = askHostText(audioMasterGetVendorString);
    hostProduct_ = askHostText(audioMasterGetProductString);
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case effProcessEvents:
        // A null event list answers 0 without calling processEvents; this request arrives without
        // the control lock.
        return ptr ? processEvents(static_cast<EventList*>(ptr)) : 0;
    case effGetProgramNameIndexed:
        // value is passed as the category and index as the program index; the limit is the
        // program-name length plus its terminator.
        return answerText(
            ptr, kMaxProgramNameChars + 1,
            [&](char* text)
            { return intptr_t{getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1 : 0}; });
    case effGetInputProperties:
        return answerRecord<PinProperties>(ptr,
                                           [&](PinProperties* p) { return getInputProperties(index, p); });
    case effGetOutputProperties:
        return answerRecord<PinProperties>(ptr,
                                           [&](PinProperties* p) { return getOutputProperties(index, p); });
    case effGetParameterProperties:
        return answerRecord<ParameterProperties>(ptr, [&](ParameterProperties* p)
                                                 { return getParameterProperties(index, p); });
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        // Any nonzero value turns bypass on.
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return answerText(ptr, kMaxEffectNameLength,
                          [&](char* text) { return intptr_t{getEffectName(text) ? 1 : 0}; });
    case effGetVendorString:
        return answerText(ptr, kMaxVendorStringLength,
                          [&](char* text) { return intptr_t{getVendorString(text) ? 1 : 0}; });
    case effGetProductString:
        // The product string shares the vendor-string limit.
        return answerText(ptr, kMaxVendorStringLength,
                          [&](char* text) { return intptr_t{getProductString(text) ? 1 : 0}; });
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
    {
        // The host's text is copied into a local buffer of kTextScratchLength bytes, so canDo,
        // which takes a non-const pointer, can only write to the plug-in's copy.
        if (!ptr)
            return 0;
        char text[kTextScratchLength];
        copyText(text, static_cast<const char*>(ptr), sizeof text);
        return canDo(text);
    }
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
    {
        AEffEditor* editor = getEditor();
        if (!editor)
            return 0;
        // index, value truncated to a byte, and the modifiers from opt fill the key code in that
        // order.
        VstKeyCode key{index, static_cast<unsigned char>(value), keyModifiers(opt)};
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
        // Without an editor the knob mode answers 0 and nothing is called.
        return getEditor() && getEditor()->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    case effStartProcess:
        // startProcess and stopProcess run without the control lock, on whatever thread the host
        // uses.
        return startProcess();
    case effStopProcess:
        return stopProcess();
    default:
        // Opcodes not handled here, including open, close, suspend, resume and the chunk requests,
        // go to the base dispatcher.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

int32_t AudioEffectX::processEvents(EventList* events)
{
    (void)events;
    return 0;
}

bool AudioEffectX::getProgramNameIndexed(int32_t category, int32_t index, char* text)
{
    (void)category;
    (void)index;
    (void)text;
    return false;
}

bool AudioEffectX::getInputProperties(int32_t index, PinProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::getOutputProperties(int32_t index, PinProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::getParameterProperties(int32_t index, ParameterProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::setBypass(bool onOff)
{
    (void)onOff;
    return false;
}

bool AudioEffectX::getEffectName(char* name)
{
    (void)name;
    return false;
}

bool AudioEffectX::getVendorString(char* text)
{
    (void)text;
    return false;
}

bool AudioEffectX::getProductString(char* text)
{
    (void)text;
    return false;
}

int32_t AudioEffectX::canDo(char* text)
{
    (void)text;
    return 0;
}

int32_t AudioEffectX::getPlugCategory()
{
    // Unless overridden, the category follows the flag set by isSynth.
    return hasFlag(effFlagsIsSynth) ? kCategorySynth : kCategoryUnknown;
}

intptr_t AudioEffectX::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    (void)index;
    (void)value;
    (void)ptr;
    (void)opt;
    return 0;
}

bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    if (!platform::ControlLock::heldHere())
        return callHost(audioMasterSizeWindow, width, height) != 0;
    tellHost(audioMasterSizeWindow, width, height);
    return false;
}

void AudioEffectX::updateDisplay()
{
    tellHost(audioMasterUpdateDisplay);
}

void AudioEffectX::wantEvents(int32_t filter)
{
    tellHost(audioMasterWantMidi, 0, filter);
}

TimeInfo* AudioEffectX::getTimeInfo(int32_t filter)
{
    // The host answers with an address carried in an intptr_t, so an answer of 0, also given when
    // there is no host, becomes null.
    return reinterpret_cast<TimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int32_t AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<int32_t>(callHost(audioMasterGetCurrentProcessLevel));
}

AudioEffectX::HostText AudioEffectX::askHostText(int32_t opcode)
{
    // The host writes into a buffer of ours, larger than it may fill, so that one that writes too much
    // overruns nothing.
    char scratch[kTextScratchLength] = {};
    HostText name;
    name.given = callHost(opcode, 0, 0, scratch) != 0;
    // Forcing the last byte covers a host that filled the buffer without a terminator.
    scratch[kTextScratchLength - 1] = '\0';
    // A host that answers 0 leaves the kept text empty even if it wrote into the scratch buffer.
    copyText(name.text, name.given ? scratch : "", sizeof name.text);
    return name;
}

bool AudioEffectX::copyHostText(const HostText& name, char* text)
{
    if (!text)
        return false;
    // An empty text is still copied when the host gave none, so a false answer comes with an empty
    // string.
    copyText(text, name.text, kMaxVendorStringLength);
    return name.given;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    return copyHostText(hostVendor_, text);
}

bool AudioEffectX::getHostProductString(char* text)
{
    return copyHostText(hostProduct_, text);
}

} // namespace velto::vst2
