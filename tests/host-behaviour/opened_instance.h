// OpenedInstance — the plug-in module opened as a Linux host opens it, and one instance made by its entry
// with a test host's callback, opened and resumed on the thread that makes it.
#pragma once

#include "support/build_paths.h"

#include "platform/vst2/abi.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace velto::test
{

/// The test's host is registered where its callback finds it (registry) from before the instance is made
/// until after it is closed: the plug-in calls the host while it is made and while it closes.
template <class Host> class OpenedInstance
{
public:
    OpenedInstance(std::atomic<Host*>& registry, Host& host, vst2::HostCallback callback, double rate,
                   int32_t block)
        : registry_(registry)
    {
        registry_.store(&host, std::memory_order_release);
        module_ = dlopen(velto::build::kPluginModule, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!module_)
            return;
        const auto entry = reinterpret_cast<vst2::EntryProc>(dlsym(module_, "VSTPluginMain"));
        vst2::Descriptor* made = entry ? entry(callback) : nullptr;
        if (!made || made->magic != vst2::kDescriptorMagic)
            return;
        effect = made;
        dispatch(vst2::effOpen);
        dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        dispatch(vst2::effSetBlockSize, 0, block);
        dispatch(vst2::effMainsChanged, 0, 1);
        dispatch(vst2::effStartProcess);
    }
    ~OpenedInstance()
    {
        if (effect)
        {
            dispatch(vst2::effStopProcess);
            dispatch(vst2::effMainsChanged, 0, 0);
            dispatch(vst2::effClose);
        }
        if (module_)
            dlclose(module_);
        registry_.store(nullptr, std::memory_order_release);
    }
    OpenedInstance(const OpenedInstance&) = delete;
    OpenedInstance& operator=(const OpenedInstance&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string programName()
    {
        std::array<char, vst2::kMaxProgramNameChars + 1> text{};
        dispatch(vst2::effGetProgramName, 0, 0, text.data());
        return text.data();
    }
    /// The state the instance hands a host that saves it.
    std::vector<unsigned char> state()
    {
        void* data = nullptr;
        const intptr_t size = dispatch(vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return size > 0 && bytes ? std::vector<unsigned char>(bytes, bytes + size)
                                 : std::vector<unsigned char>{};
    }

    vst2::Descriptor* effect = nullptr;

private:
    std::atomic<Host*>& registry_;
    void* module_ = nullptr;
};

/// A playing transport in 4/4 at samplePos, as a host answers the plug-in's time request.
inline vst2::TimeInfo playingAt(int64_t samplePos, double rate, double tempo)
{
    vst2::TimeInfo time{};
    time.samplePos = static_cast<double>(samplePos);
    time.sampleRate = rate;
    time.ppqPos = static_cast<double>(samplePos) / rate * tempo / 60.0;
    time.tempo = tempo;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = vst2::kTransportPlaying | vst2::kPpqPosValid | vst2::kTempoValid | vst2::kTimeSigValid;
    return time;
}

/// A three-byte MIDI event at the start of the block it is sent with.
inline vst2::MidiEvent midiEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    vst2::MidiEvent event{};
    event.type = vst2::kMidiEventType;
    event.byteSize = sizeof event;
    event.midiData[0] = status;
    event.midiData[1] = data1;
    event.midiData[2] = data2;
    return event;
}

} // namespace velto::test
