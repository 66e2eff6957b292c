// VcaCore — what every member of the amplifier family shares: the rates and smoothing coefficients, the
// output record and its holders, the silent source of free slots, the activity flags, Version and Reglage.
//
// Threads: Traitement of a member runs on the audio thread; setters and patching arrive from the engine's
// programming, which the engine keeps apart from a running frame. Nothing here takes a lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <cstdint>
#include <vector>

namespace velto
{

class VcaCore
{
public:
    VcaCore(const VcaCore&) = delete;
    VcaCore& operator=(const VcaCore&) = delete;

    /// Follows a new sample rate; buffers and connections stay. [control]
    void ChgtFreq(float sampleRate) noexcept;
    /// The single output: counts one more holder and switches the amplifier on. [control]
    stEchangeAudio* GetStructureEchangeSortie() noexcept;
    /// One holder less; with none left the amplifier is off. [control]
    void LibereStructureEchangeSortie() noexcept;
    /// 1 while some consumer holds the output. [any]
    int32_t OnOff() const noexcept { return users_.inUse; }
    /// Level factor 1 - 0.1 n for the channel and master levels. [control]
    void SetReglage(int32_t n) noexcept { Reglage = 1.0f - 0.1f * static_cast<float>(n); }

protected:
    VcaCore();
    ~VcaCore() = default;

    /// The shared part of Init: rates, the output and silent buffers and records, Version, Reglage, flags.
    void initCore(float sampleRate, int32_t frameLength, int32_t outputFormat);
    /// The shared part of Fin.
    void finCore() noexcept;
    /// A frame is processed only while the output is held and the voice and Force flags are on.
    bool running() const noexcept
    {
        return users_.inUse == 1 && FlagActif == 1 && FlagForce == 1 && !BufferSortie.empty();
    }
    /// Common activity transition: clears the output when the member switches off; returns true when it
    /// switches on, so that the member snaps its amounts and levels to their targets.
    bool activityTransition(int32_t value) noexcept
    {
        const bool switchingOn = FlagActif == 0 && value == 1;
        if (FlagActif == 1 && value == 0)
            clear(BufferSortie);
        FlagActif = value;
        return switchingOn;
    }
    static void clear(std::vector<float>& buffer) noexcept;
    size_t frame() const noexcept { return static_cast<size_t>(TailleTrame); }

    float FreqEch = 0.0f;
    float FreqEchMs = 0.0f; // samples per millisecond
    int32_t TailleTrame = 0;
    std::vector<float> BufferSortie;
    stEchangeAudio StructureEchangeSortie;
    std::vector<float> BufferNeutre;
    stEchangeAudio SortieNeutre;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    int32_t FlagActif = 0;
    int32_t FlagForce = 0; // 1 after Init; nothing runs before it
    int32_t Version = 0;
    float Reglage = 1.0f;
    float CoeffLissage2ms = 0.0f;       // per sample
    float CoeffLissage10ms = 0.0f;      // per sample
    float CoeffLissageTrame10ms = 0.0f; // once per frame
};

/// True when an entry's source has a buffer to read.
inline bool hasSignal(const stEntree& entry) noexcept
{
    return entry.source != nullptr && entry.source->signal != nullptr;
}

} // namespace velto
