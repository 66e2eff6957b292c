// ScriptedHost — a host callback whose transport answer the test sets block by block, and that records what
// the plug-in asked of it. One scripted host serves the process at a time (host callbacks carry no context
// of their own while the plug-in is being constructed).
#pragma once

#include "platform/vst2/abi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velto::test
{

class ScriptedHost
{
public:
    struct Call
    {
        int32_t opcode;
        intptr_t value;
    };

    ScriptedHost() { current().store(this); }
    ~ScriptedHost() { current().store(nullptr); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    /// The transport answered from now on; answering(false) makes the host answer none.
    void play(double ppq, double tempo, int32_t numerator = 4, int32_t denominator = 4)
    {
        time.flags = vst2::kTransportPlaying | vst2::kPpqPosValid | vst2::kTempoValid | vst2::kTimeSigValid;
        time.ppqPos = ppq;
        time.tempo = tempo;
        time.timeSigNumerator = numerator;
        time.timeSigDenominator = denominator;
        time.samplePos += 1.0;
    }
    void stop(double tempo = 120.0)
    {
        time.flags = vst2::kTempoValid;
        time.tempo = tempo;
    }
    void answering(bool on) { answers = on; }

    std::vector<Call> calls(int32_t opcode) const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<Call> found;
        for (const Call& c : calls_)
            if (c.opcode == opcode)
                found.push_back(c);
        return found;
    }

    static intptr_t callback(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t value, void*, float)
    {
        ScriptedHost* host = current().load();
        if (!host)
            return 0;
        host->record(opcode, value);
        switch (opcode)
        {
        case vst2::audioMasterVersion:
            return vst2::kVstVersion;
        case vst2::audioMasterGetTime:
            return host->answers ? reinterpret_cast<intptr_t>(&host->time) : 0;
        case vst2::audioMasterVendorSpecific: // drives the plug-in's timer by hand
            return index == vst2::fourCC("Velt") && value == vst2::fourCC("Driv") ? 1 : 0;
        default:
            return 0;
        }
    }

    vst2::TimeInfo time{};
    bool answers = true;

private:
    static std::atomic<ScriptedHost*>& current()
    {
        static std::atomic<ScriptedHost*> host{nullptr};
        return host;
    }
    void record(int32_t opcode, intptr_t value)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back({opcode, value});
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace velto::test
