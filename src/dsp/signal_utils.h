// Denormal flushing and one-pole smoothing coefficients — the small numeric helpers that modules, filters and
// effects use instead of relying on the FTZ/DAZ mode of the host's thread.
#pragma once

#include "dsp/constants.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace velto
{

/// x, or 0 when it lies strictly between -threshold and threshold (compared in double).
inline float flushTiny(float x, double threshold) noexcept
{
    return std::fabs(static_cast<double>(x)) < threshold ? 0.0f : x;
}
inline double flushTiny(double x, double threshold) noexcept
{
    return std::fabs(x) < threshold ? 0.0 : x;
}

/// Sets a float strictly between -1e-37 and 1e-37 (compared in double) to 0.
inline void FlushDenormalFloat(float* value) noexcept
{
    *value = flushTiny(*value, kFlushFloatThreshold);
}

/// Sets a double strictly between -1e-38 and 1e-38 to 0.
inline void FlushDenormalDouble(double* value) noexcept
{
    *value = flushTiny(*value, kFlushDoubleThreshold);
}

/// Whether one step of the glide s += k x (target - s) leaves s exactly as it is: then every further step
/// does too, and a loop of steps can keep s as it stands.
inline bool glideSettled(float s, float k, float target) noexcept
{
    const float next = s + k * (target - s);
    return std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(s);
}

/// One-pole coefficient k = 1 - exp(-n / (samplesPerMs x timeMs)), computed in double and stored as float;
/// n is 1 for a coefficient applied per sample, the frame length for one applied once per frame.
inline float smoothingCoefficient(float samplesPerMs, double timeMs, int32_t n) noexcept
{
    return static_cast<float>(
        1.0 - std::exp(-static_cast<double>(n) / (static_cast<double>(samplesPerMs) * timeMs)));
}

} // namespace velto
