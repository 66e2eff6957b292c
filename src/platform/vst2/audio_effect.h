// AudioEffect — the effect base of a plug-in: owns the descriptor the host sees, the control lock and the
// editor, and routes the host's standard requests to virtual operations.
//
// Threads: every dispatcher request except effProcessEvents, effStartProcess and effStopProcess runs under
// the control lock, taken by the entry the host calls; the process entries and the parameter entries never
// take it (hosts call them from the audio thread). What a request tells the host (tellHost) reaches it once
// the request has let go of the lock, before the request returns. No exception leaves an entry the host
// calls: the entry answers 0 (or writes silence) instead.
#pragma once

#include "platform/system/control_lock.h"
#include "platform/vst2/abi.h"
#include "platform/vst2/editor.h"
#include "platform/vst2/text_copy.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velto::platform
{
class PeriodicTimer;
}

namespace velto::vst2
{

/// Size of the zeroed buffer handed to the text operations (getEffectName, getParameterName and the others).
/// The dispatcher copies at most the host's limit out of it, always terminated.
inline constexpr std::size_t kTextScratchLength = kScratchTextLength;

class AudioEffect
{
public:
    AudioEffect(HostCallback audioMaster, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    /// Routes one host request to its operation. Called under the control lock, except for process events,
    /// start and stop process. [any]
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    virtual void open() {}                                              // [control]
    virtual void close() {}                                             // [control]
    virtual void suspend() {}                                           // [control]
    virtual void resume() {}                                            // [control]
    virtual void setSampleRate(float newRate) { sampleRate = newRate; } // [control]
    virtual void setBlockSize(int32_t newSize) { blockSize = newSize; } // [control]

    /// Overwrites every output sample. A block of 0 frames arrives too (outputs may then be null). [audio]
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;

    virtual void setParameter(int32_t index, float value); // [any]
    virtual float getParameter(int32_t index);             // [any]
    /// setParameter, then tells the host that the user changed the value (tellHost). [control]
    virtual void setParameterAutomated(int32_t index, float value);

    virtual void setProgram(int32_t program) { curProgram = program; } // [control]
    virtual int32_t getProgram() { return curProgram; }                // [control]
    virtual void setProgramName(char* name);                           // [control]
    virtual void getProgramName(char* name);                           // [control]
    virtual void getParameterLabel(int32_t index, char* label);        // [control]
    virtual void getParameterDisplay(int32_t index, char* text);       // [control]
    virtual void getParameterName(int32_t index, char* text);          // [control]

    /// Hands out the state; the memory stays the plug-in's until its next getChunk or close. [control]
    virtual int32_t getChunk(void** data, bool isPreset = false);
    /// Restores the state from byteSize bytes at data (not terminated, possibly damaged). [control]
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset = false);

    // What the plug-in declares to the host; called while constructing. [control]
    void setUniqueID(int32_t id) { descriptor_.uniqueID = id; }
    void setNumInputs(int32_t inputs) { descriptor_.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { descriptor_.numOutputs = outputs; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

    float getSampleRate() const { return sampleRate; } // [any]
    int32_t getBlockSize() const { return blockSize; } // [any]

    /// Takes ownership of the editor and tells the host that there is one. [control]
    void setEditor(std::unique_ptr<AEffEditor> newEditor);
    AEffEditor* getEditor() const { return editor_.get(); } // [any]

    Descriptor* getDescriptor() { return &descriptor_; }          // [any]
    HostCallback getHostCallback() const { return audioMaster_; } // [any]

    /// The plug-in's one control lock; the timer and the editor work take it too. [any]
    platform::ControlLock& controlLock() { return lock_; }

    /// Tells the host something that wants no answer (an opcode with its index, value and opt): at once
    /// when this thread holds no control lock, otherwise once it has let go of it, in the order told and
    /// on this thread, so that a host answering under a lock of its own never waits for us. [control]
    void tellHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, float opt = 0.0f);

    /// Attaches the plug-in's periodic timer, before starting it, so that a host of our own can drive it
    /// (see platform/vst2/timer_request.h). [control]
    void attachTimer(platform::PeriodicTimer* timer);

protected:
    /// Calls the host at once with this plug-in's descriptor, for its answer; 0 when there is no host. Only
    /// where the thread holds no lock: requests tell the host through tellHost. [any]
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void setFlag(int32_t flag, bool state);
    bool hasFlag(int32_t flag) const { return (descriptor_.flags & flag) != 0; }

    float sampleRate = 44100.0f; // written [control]
    int32_t blockSize = 1024;    // written [control]
    int32_t curProgram = 0;

private:
    // The entry hands the object to the host: closing it through the descriptor then deletes it.
    friend Descriptor* enterPlugin(HostCallback host,
                                   std::unique_ptr<AudioEffect> (*factory)(HostCallback)) noexcept;

    static AudioEffect* fromDescriptor(Descriptor* effect) noexcept;
    static intptr_t dispatchEntry(Descriptor* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt) noexcept;
    static void processEntry(Descriptor* effect, float** inputs, float** outputs, int32_t frames) noexcept;
    static void processReplacingEntry(Descriptor* effect, float** inputs, float** outputs,
                                      int32_t frames) noexcept;
    static void processDoubleEntry(Descriptor* effect, double** inputs, double** outputs,
                                   int32_t frames) noexcept;
    static void setParameterEntry(Descriptor* effect, int32_t index, float value) noexcept;
    static float getParameterEntry(Descriptor* effect, int32_t index) noexcept;

    static void sendNotice(void* sender, int32_t opcode, int32_t index, intptr_t value, float opt);
    void processEmptyBlock(float** inputs, float** outputs) noexcept;
    intptr_t answerTimerRequest(intptr_t request);
    void sizeAccumulateBuffers();
    void accumulate(float** inputs, float** outputs, int32_t frames) noexcept;

    Descriptor descriptor_{};
    HostCallback audioMaster_;
    std::unique_ptr<AEffEditor> editor_;
    platform::ControlLock lock_;
    platform::PeriodicTimer* timer_ = nullptr;
    bool ownedByHost_ = false;

    // The legacy accumulating process renders into these, sized while suspended.
    std::vector<float> accumulateSamples_;
    std::vector<float*> accumulateChannels_;
    std::vector<float*> accumulateInputs_;
    int32_t accumulateFrames_ = 0;
    int32_t hostBlockSize_ = 0;
};

} // namespace velto::vst2
