// readPlainSumModulation — the modulation reader the two chip-modelled filters share: a plain sum of the raw
// source values, per-frame sources smoothed over the frame, per-sample sources added sample by sample.
#pragma once

#include "dsp/exchange.h"

#include <cstdint>

namespace velto
{

/// Sums the `count` live entries into buffer[0..frame). Bipolaire and additif are ignored on purpose. The
/// per-frame part glides with `smoothing` from *state, which carries it across frames. With no entry the
/// buffer is cleared up to `capacity` inclusive and *flag, *state drop to zero. Returns 1 when a per-sample
/// source is present (the buffer then varies inside the frame), else 0. [audio]
int32_t readPlainSumModulation(const stEntree* entries, int32_t count, int32_t frame, int32_t capacity,
                               float smoothing, int32_t* flag, float* state, float* buffer) noexcept;

} // namespace velto
