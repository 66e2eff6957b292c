// Port gathering shared by the FM oscillator, the chaotic oscillator and the sample-table player: the pitch
// port (per-sample sources summed sample by sample, per-frame sources smoothed into a block value) and the
// smoothed control ports of the FM oscillator. Allocation-free; touches only its arguments. [audio]
#pragma once

#include "dsp/exchange.h"

#include <cstdint>

namespace velto
{

/// What a pitch-like port holds between frames.
struct SemitonePort
{
    float* buffer = nullptr; // one frame, valid while perSample is 1
    int32_t perSample = 0;   // 1 when a per-sample source wrote the buffer this frame
    float block = 0.0f;      // smoothed sum of the per-frame sources
};

/// Pitch gathering: per-sample sources are summed sample by sample (amount x sample) into the buffer; the
/// per-frame sources' sum (amount x first value) is the block target. With per-sample sources the block value
/// moves per sample by `perSampleCoef` and is added to every sample; without them it moves once by
/// `perFrameCoef`. `snap` sets the block value to its target at once. An empty port sets it to 0.
void gatherSemitonePort(const stEntree* list, int32_t count, SemitonePort& port, int32_t frameLength,
                        float perSampleCoef, float perFrameCoef, bool snap) noexcept;

/// Control gathering: as above, but the block value always moves per sample (only while it differs from its
/// target) and every sample of the buffer receives it, written without per-sample sources and added with
/// them. An empty port sets the block value to 0 and leaves the buffer alone.
void gatherSmoothedPort(const stEntree* list, int32_t count, SemitonePort& port, int32_t frameLength,
                        float perSampleCoef) noexcept;

/// Sum of amount x first value over the per-frame sources only (per-sample sources add nothing); 0 when the
/// port is empty.
float sumPerFrameSources(const stEntree* list, int32_t count) noexcept;

/// Sum of the first values of every source, amounts ignored (gate and trigger ports); 0 when empty.
float sumFirstValues(const stEntree* list, int32_t count) noexcept;

/// Every sample of `buffer` = sum over the sources of amount x sample; zeros for an empty port.
void sumAudioSources(const stEntree* list, int32_t count, float* buffer, int32_t frameLength) noexcept;

} // namespace velto
