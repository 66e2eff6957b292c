// Small fixtures shared by the tests of the FM oscillator, the chaotic oscillator and the sample-table
// player: a patch source the test fills, and helpers to poison and compare output frames.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "support/signal_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace velto::oscrig
{

/// A producer's output record over one frame that the test fills.
struct PatchSource
{
    std::vector<float> buffer = std::vector<float>(kFrameLength, 0.0f);
    stEchangeAudio record;
    explicit PatchSource(float value = 0.0f, int32_t cadence = kCadenceSample)
    {
        initEchange(record, kTypeSortieSignal, cadence, kFormatNone, buffer.data());
        set(value);
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

inline void poison(stEchangeAudio* record)
{
    std::fill(record->signal, record->signal + kFrameLength, std::numeric_limits<float>::quiet_NaN());
}

inline std::vector<float> frameOf(const stEchangeAudio* record)
{
    return std::vector<float>(record->signal, record->signal + kFrameLength);
}

/// Bit-for-bit equality (a NaN anywhere fails).
inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::isnan(a[i]) || std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return false;
    return true;
}

using test::allFinite;

} // namespace velto::oscrig
