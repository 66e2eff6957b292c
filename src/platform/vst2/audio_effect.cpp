/*
 * Adapts a C++ plug-in object to the VST 2.4 descriptor, which the host calls through plain
 * function pointers. Each static entry finds the instance with fromDescriptor, catches every
 * exception and forwards the call to a method. The default methods here ignore the call or answer
 * empty or zero. dispatchEntry takes the instance's control lock around most opcodes and answers
 * the timer vendor requests itself. On effClose it deletes an instance the host owns, once the
 * lock has been let go. Notices for the host go through ControlLock::tell rather than straight to
 * the callback, and the legacy accumulating process renders into buffers sized when the plug-in is
 * switched on, then adds them to the host's.
 */
#include "platform/vst2/audio_effect.h"

#include "platform/system/timer.h"
#include "platform/vst2/text_copy.h"
#include "platform/vst2/timer_request.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace velto::vst2
{

namespace
{

// Zeroes frames samples in each of the first channels output arrays, passing over channel pointers
// that are null.
void writeSilence(float** outputs, int32_t channels, int32_t frames) noexcept
{
    for (int32_t c = 0; c < channels; ++c)
        if (outputs[c])
            std::fill_n(outputs[c], frames, 0.0f);
}

} // namespace

// Fills the descriptor the host will see: every entry points at a static function of this class,
// object points back here for fromDescriptor, and the plug-in starts with no inputs and two
// outputs.
AudioEffect::AudioEffect(HostCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster_(audioMaster)
{
    descriptor_.magic = kDescriptorMagic;
    descriptor_.dispatcher = &AudioEffect::dispatchEntry;
    descriptor_.process = &AudioEffect::processEntry;
    descriptor_.setParameter = &AudioEffect::setParameterEntry;
    descriptor_.getParameter = &AudioEffect::getParameterEntry;
    descriptor_.processReplacing = &AudioEffect::processReplacingEntry;
    descriptor_.processDoubleReplacing = &AudioEffect::processDoubleEntry;
    descriptor_.numPrograms = numPrograms;
    descriptor_.numParams = numParams;
    descriptor_.numInputs = 0;
    descriptor_.numOutputs = 2;
    descriptor_.ioRatio = 1.0f;
    descriptor_.object = this;
    descriptor_.version = 1;
}

AudioEffect::~AudioEffect()
{
    // The editor may still talk to the effect while it goes, so it goes first.
    editor_.reset();
    // Nothing of ours may be left for the host to hear once we are gone.
    platform::ControlLock::sendOwedBy(this);
    // Clearing object and magic makes fromDescriptor reject this descriptor from here on, so an
    // entry reached now returns without touching the object.
    descriptor_.object = nullptr;
    descriptor_.magic = 0;
}

// The effFlagsHasEditor bit follows the editor, so passing a null editor clears it and the host is
// not offered an editor that is gone.
void AudioEffect::setEditor(std::unique_ptr<AEffEditor> newEditor)
{
    editor_ = std::move(newEditor);
    setFlag(effFlagsHasEditor, editor_ != nullptr);
}

// Sets or clears only the given bits of the descriptor's flags; every other bit stays as it was.
void AudioEffect::setFlag(int32_t flag, bool state)
{
    if (state)
        descriptor_.flags |= flag;
    else
        descriptor_.flags &= ~flag;
}

// Calls the host at once with this descriptor; without a host callback the answer is 0.
intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return audioMaster_ ? audioMaster_(&descriptor_, opcode, index, value, ptr, opt) : 0;
}

// Does not call the host here: the notice is handed to ControlLock::tell with this object as
// sender and sendNotice as the function that delivers it. Nothing is handed over when there is no
// host callback.
void AudioEffect::tellHost(int32_t opcode, int32_t index, intptr_t value, float opt)
{
    if (audioMaster_)
        platform::ControlLock::tell({&AudioEffect::sendNotice, this, opcode, index, value, opt});
}

// Delivery side of tellHost: a notice carries no pointer, so ptr is always null.
void AudioEffect::sendNotice(void* sender, int32_t opcode, int32_t index, intptr_t value, float opt)
{
    static_cast<AudioEffect*>(sender)->callHost(opcode, index, value, nullptr, opt);
}

// Stores the timer, then asks the host whether it will drive the ticks itself; only an answer of
// exactly 1 makes the timer driven, so its own thread no longer fires.
void AudioEffect::attachTimer(platform::PeriodicTimer* timer)
{
    timer_ = timer;
    // Asked with a null descriptor: hosts expect such calls while the entry function runs.
    if (timer_ && audioMaster_ &&
        audioMaster_(nullptr, audioMasterVendorSpecific, kTimerRequestVendor, kTimerRequestDriven, nullptr,
                     0.0f) == 1)
        timer_->setDriven(true);
}

// Either known request makes the timer driven, and a tick request also runs one tick at once on
// the calling thread. The answer is 1 when handled and 0 without a timer or for any other request
// value, so the host can tell whether it was understood.
intptr_t AudioEffect::answerTimerRequest(intptr_t request)
{
    if (!timer_ || (request != kTimerRequestTick && request != kTimerRequestDriven))
        return 0;
    timer_->setDriven(true);
    if (request == kTimerRequestTick)
        timer_->tick();
    return 1;
}

// Default: ignores the value; getParameter below answers 0 for every index.
void AudioEffect::setParameter(int32_t index, float value)
{
    (void)index;
    (void)value;
}

float AudioEffect::getParameter(int32_t index)
{
    (void)index;
    return 0.0f;
}

// The plug-in sees the new value first. The host learns of it through an audioMasterAutomate
// notice handed to tellHost, which carries the index and, in opt, the value.
void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    tellHost(audioMasterAutomate, index, 0, value);
}

void AudioEffect::setProgramName(char* name)
{
    (void)name;
}

// The text defaults write only a terminator, so the buffer needs at least one byte.
void AudioEffect::getProgramName(char* name)
{
    name[0] = '\0';
}

void AudioEffect::getParameterLabel(int32_t index, char* label)
{
    (void)index;
    label[0] = '\0';
}

void AudioEffect::getParameterDisplay(int32_t index, char* text)
{
    (void)index;
    text[0] = '\0';
}

void AudioEffect::getParameterName(int32_t index, char* text)
{
    (void)index;
    text[0] = '\0';
}

// Defaults: getChunk answers length 0 with a null pointer, and setChunk accepts nothing and
// answers 0.
int32_t AudioEffect::getChunk(void** data, bool isPreset)
{
    (void)isPreset;
    *data = nullptr;
    return 0;
}

int32_t AudioEffect::setChunk(void* data, int32_t byteSize, bool isPreset)
{
    (void)data;
    (void)byteSize;
    (void)isPreset;
    return 0;
}

// Turns a host request into a call on this object, and unlisted opcodes answer 0. Text requests go
// through answerText with the buffer size the host allows, which is the character limit plus the
// terminator.
intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 1;
    // Values out of range are dropped without a word: with 4 programs, a value of 4 or -1 changes
    // nothing.
    case effSetProgram:
        if (value >= 0 && value < descriptor_.numPrograms)
            setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
    {
        // copyText moves the host's name into a local buffer of kMaxProgramNameChars + 1 = 25
        // bytes before setProgramName sees it; a null pointer is ignored.
        if (!ptr)
            return 0;
        char name[kMaxProgramNameChars + 1];
        copyText(name, static_cast<const char*>(ptr), sizeof name);
        setProgramName(name);
        return 0;
    }
    case effGetProgramName:
        return answerText(ptr, kMaxProgramNameChars + 1,
                          [&](char* text)
                          {
                              getProgramName(text);
                              return intptr_t{0};
                          });
    case effGetParamLabel:
        // Parameter texts are given kMaxParamTextChars + 1 = 9 bytes.
        return answerText(ptr, kMaxParamTextChars + 1,
                          [&](char* text)
                          {
                              getParameterLabel(index, text);
                              return intptr_t{0};
                          });
    case effGetParamDisplay:
        return answerText(ptr, kMaxParamTextChars + 1,
                          [&](char* text)
                          {
                              getParameterDisplay(index, text);
                              return intptr_t{0};
                          });
    case effGetParamName:
        return answerText(ptr, kMaxParamTextChars + 1,
                          [&](char* text)
                          {
                              getParameterName(index, text);
                              return intptr_t{0};
                          });
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        // Stored clamped to the range 0 to INT32_MAX, so a negative size becomes 0 and
        // sizeAccumulateBuffers falls back to blockSize.
        hostBlockSize_ = static_cast<int32_t>(std::clamp<intptr_t>(value, 0, INT32_MAX));
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        // Value 0 switches the plug-in off. Any other value first sizes the accumulate buffers for
        // the current block size and channel counts, then resumes, so the legacy process never
        // renders into buffers sized for an older setting.
        if (value == 0)
        {
            suspend();
        }
        else
        {
            sizeAccumulateBuffers();
            resume();
        }
        return 0;
    case effEditGetRect:
        // Without an editor, or without a place to write the rectangle, the answer is 0.
        if (!editor_ || !ptr)
            return 0;
        return editor_->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor_ && editor_->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor_)
            editor_->close();
        return 0;
    case effEditIdle:
        if (editor_)
            editor_->idle();
        return 0;
    case effEditDraw:
        if (editor_)
            editor_->draw(static_cast<ERect*>(ptr));
        return 0;
    case effEditMouse:
        return editor_ ? editor_->mouse(index, static_cast<int32_t>(value)) : 0;
    case effIdentify:
        return kIdentifyAnswer;
    case effGetChunk:
    {
        // The host's pointer is cleared before getChunk runs, so a plug-in that writes nothing
        // leaves it null; a non-zero index is passed on as isPreset.
        if (!ptr)
            return 0;
        void** data = static_cast<void**>(ptr);
        *data = nullptr;
        return getChunk(data, index != 0);
    }
    case effSetChunk:
        // value is the byte count, and anything negative or above INT32_MAX is refused before the
        // cast; for example 2147483648 answers 0 rather than wrapping.
        if (!ptr || value < 0 || value > INT32_MAX)
            return 0;
        return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Entries the host calls through the descriptor

AudioEffect* AudioEffect::fromDescriptor(Descriptor* effect) noexcept
{
    // Only a non-null descriptor that still carries kDescriptorMagic yields an instance; anything
    // else gives null, and each entry then does nothing.
    if (!effect || effect->magic != kDescriptorMagic)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

// Every exception from the plug-in stops here and becomes an answer of 0.
intptr_t AudioEffect::dispatchEntry(Descriptor* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt) noexcept
{
    AudioEffect* fx = fromDescriptor(effect);
    if (!fx)
        return 0;
    // The close runs under the lock, and its answer and any exception are dropped; the host always
    // gets 1.
    if (opcode == effClose)
    {
        try
        {
            std::lock_guard<platform::ControlLock> guard(fx->lock_);
            fx->dispatcher(opcode, index, value, ptr, opt);
        }
        catch (...)
        {
        }
        // The lock let go, the close's notices have gone, unless the host closes while it answers one of
        // ours on this thread: then the rest of ours go now.
        platform::ControlLock::sendOwedBy(fx);
        // Deleted whatever the plug-in's own dispatcher answered (one that never became ready forwards
        // nothing), and outside the lock, which the object owns. The host never touches it again.
        if (fx->ownedByHost_)
            std::unique_ptr<AudioEffect>{fx}.reset();
        return 1;
    }
    try
    {
        // These three opcodes are dispatched without taking the control lock.
        if (opcode == effProcessEvents || opcode == effStartProcess || opcode == effStopProcess)
            return fx->dispatcher(opcode, index, value, ptr, opt);

        std::lock_guard<platform::ControlLock> guard(fx->lock_);
        // Under the lock, vendor timer requests are answered here and never reach the plug-in's
        // dispatcher.
        if (opcode == effVendorSpecific && index == kTimerRequestVendor)
            return fx->answerTimerRequest(value);
        return fx->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

void AudioEffect::processReplacingEntry(Descriptor* effect, float** inputs, float** outputs,
                                        int32_t frames) noexcept
{
    AudioEffect* fx = fromDescriptor(effect);
    if (!fx)
        return;
    // An empty block still reaches the plug-in, which drops the events queued for it; a negative count is
    // taken as an empty block.
    if (frames <= 0)
    {
        fx->processEmptyBlock(inputs, outputs);
        return;
    }
    // A host that hands no output array gets nothing rendered.
    if (!outputs)
        return;
    try
    {
        // If the plug-in throws, the whole block is overwritten with silence rather than left
        // partly written.
        fx->processReplacing(inputs, outputs, frames);
    }
    catch (...)
    {
        writeSilence(outputs, fx->descriptor_.numOutputs, frames);
    }
}

// Makes the same checks as processReplacingEntry, but accumulate adds the result to what outputs
// already hold, and accumulate catches exceptions itself.
void AudioEffect::processEntry(Descriptor* effect, float** inputs, float** outputs, int32_t frames) noexcept
{
    AudioEffect* fx = fromDescriptor(effect);
    if (!fx)
        return;
    if (frames <= 0)
    {
        fx->processEmptyBlock(inputs, outputs);
        return;
    }
    if (!outputs)
        return;
    fx->accumulate(inputs, outputs, frames);
}

// Calls processReplacing with zero frames; whatever it throws is dropped, since there is no output
// to silence.
void AudioEffect::processEmptyBlock(float** inputs, float** outputs) noexcept
{
    try
    {
        processReplacing(inputs, outputs, 0);
    }
    catch (...)
    {
    }
}

void AudioEffect::processDoubleEntry(Descriptor* effect, double** inputs, double** outputs,
                                     int32_t frames) noexcept
{
    // Double precision is never advertised; a host that calls it anyway gets silence.
    (void)inputs;
    AudioEffect* fx = fromDescriptor(effect);
    if (!fx || !outputs || frames <= 0)
        return;
    // Zeroes numOutputs channels and skips null channel pointers; the inputs are never read.
    for (int32_t c = 0; c < fx->descriptor_.numOutputs; ++c)
        if (outputs[c])
            std::fill_n(outputs[c], frames, 0.0);
}

void AudioEffect::setParameterEntry(Descriptor* effect, int32_t index, float value) noexcept
{
    AudioEffect* fx = fromDescriptor(effect);
    if (!fx)
        return;
    // A throwing setParameter is ignored, and the host is told nothing.
    try
    {
        fx->setParameter(index, value);
    }
    catch (...)
    {
    }
}

float AudioEffect::getParameterEntry(Descriptor* effect, int32_t index) noexcept
{
    AudioEffect* fx = fromDescriptor(effect);
    if (!fx)
        return 0.0f;
    // A throwing getParameter answers 0.
    try
    {
        return fx->getParameter(index);
    }
    catch (...)
    {
        return 0.0f;
    }
}

// The legacy process adds the plug-in's output to what the host's buffers already hold.
void AudioEffect::sizeAccumulateBuffers()
{
    // Sizes one contiguous block of numOutputs times frames floats and points each channel into
    // it. With 2 outputs and a host block size of 512 that is 1024 floats, and channel 1 starts at
    // sample 512. The host's size wins over blockSize whenever it is positive.
    const auto channels = static_cast<std::size_t>(std::max(descriptor_.numOutputs, 0));
    const auto frames =
        static_cast<std::size_t>(hostBlockSize_ > 0 ? hostBlockSize_ : std::max(blockSize, 0));
    accumulateSamples_.assign(channels * frames, 0.0f);
    accumulateChannels_.resize(channels);
    for (std::size_t c = 0; c < channels; ++c)
        accumulateChannels_[c] = accumulateSamples_.data() + c * frames;
    // Gets one null slot per input; accumulate fills the slots for each piece it renders.
    accumulateInputs_.assign(static_cast<std::size_t>(std::max(descriptor_.numInputs, 0)), nullptr);
    // Zero when neither block size is known, which makes accumulate render nothing.
    accumulateFrames_ = static_cast<int32_t>(frames);
}

void AudioEffect::accumulate(float** inputs, float** outputs, int32_t frames) noexcept
{
    // Without buffers (before the plug-in is switched on, or with a block size of 0) nothing is
    // added, and the host's buffers stay as they were.
    if (accumulateFrames_ <= 0 || accumulateChannels_.empty())
        return;
    // Blocks longer than the announced block size are rendered in pieces rather than refused.
    for (int32_t done = 0; done < frames;)
    {
        // With 1200 frames and 512 per piece, the plug-in renders 512, 512 and 176 frames, and
        // each input is offset by done.
        const int32_t piece = std::min(accumulateFrames_, frames - done);
        for (std::size_t c = 0; c < accumulateInputs_.size(); ++c)
            accumulateInputs_[c] = inputs && inputs[c] ? inputs[c] + done : nullptr;
        try
        {
            // A null input array stays null for the plug-in rather than becoming an array of null
            // channels.
            processReplacing(inputs ? accumulateInputs_.data() : nullptr, accumulateChannels_.data(), piece);
        }
        catch (...)
        {
            // A throw ends the block: the pieces already added stay in the host's buffers, and
            // later pieces are not rendered.
            return;
        }
        for (std::size_t c = 0; c < accumulateChannels_.size(); ++c)
        {
            // outputs is indexed for every channel the buffers were sized for, so the host must
            // hand at least that many pointers; a null one is skipped.
            float* out = outputs[c];
            if (!out)
                continue;
            const float* rendered = accumulateChannels_[c];
            for (int32_t i = 0; i < piece; ++i)
                out[done + i] += rendered[i];
        }
        done += piece;
    }
}

} // namespace velto::vst2
