// HostContext — what velto-host answers when a plug-in calls its host: version, names, sample rate, block
// size, the transport of the current block, capabilities, process level and the driven-timer question. The
// callback also answers calls made with a null descriptor, before the plug-in has handed its descriptor over.
#pragma once

#include "platform/vst2/abi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velto::host
{

inline constexpr const char* kHostVendor = "Velto";
inline constexpr const char* kHostProduct = "velto-host";
inline constexpr int32_t kHostVendorVersion = 1;
/// Interval of the plug-in timer that velto-host drives: in seconds of rendered audio for a render, of the
/// wall clock while an editor is open.
inline constexpr double kTimerTickSeconds = 0.2;

/// One call a plug-in made of the host (kept while recording, for tests).
struct HostCall
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

class HostContext
{
public:
    /// The callback handed to the plug-in's entry function. [any]
    static intptr_t callback(vst2::Descriptor* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt);

    /// Answers calls with a null descriptor made on this thread until the returned scope ends. [control]
    class EntryScope
    {
    public:
        explicit EntryScope(HostContext& context);
        ~EntryScope();
        EntryScope(const EntryScope&) = delete;
        EntryScope& operator=(const EntryScope&) = delete;

    private:
        HostContext* previous_;
    };

    // Set by the host between blocks. [control]
    void setSampleRate(double rate) { sampleRate_.store(rate); }
    void setBlockSize(int32_t frames) { blockSize_.store(frames); }
    void setProcessLevel(int32_t level) { processLevel_.store(level); }
    /// Whether the host drives the plug-in's timer itself (the answer to its 'Driv' question, asked while it
    /// is created): yes by default; no for a render as an export runs it. Set before loading. [control]
    void setDrivesTimer(bool drives) { drivesTimer_.store(drives); }
    bool drivesTimer() const { return drivesTimer_.load(); }
    /// The transport answered to audioMasterGetTime until the next call. [control]
    void setTimeInfo(const vst2::TimeInfo& info) { timeInfo_ = info; }
    const vst2::TimeInfo& timeInfo() const { return timeInfo_; }

    /// Keep every call in calls() (tests). [control]
    void setRecording(bool on);
    std::vector<HostCall> calls() const;

    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

private:
    void record(int32_t opcode, int32_t index, intptr_t value, float opt);

    std::atomic<double> sampleRate_{44100.0};
    std::atomic<int32_t> blockSize_{512};
    std::atomic<int32_t> processLevel_{vst2::kProcessLevelUser};
    std::atomic<bool> drivesTimer_{true};
    vst2::TimeInfo timeInfo_{};

    mutable std::mutex callsMutex_;
    bool recording_ = false;
    std::vector<HostCall> calls_;
};

} // namespace velto::host
