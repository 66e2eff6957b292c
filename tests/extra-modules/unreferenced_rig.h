// Small fixtures shared by the tests of the unreferenced modules: a controllable patch source and helpers to
// poison and compare module output buffers.
#pragma once

#include "dsp/exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace velto::test
{

/// A producer's output record over a buffer the test fills.
struct Source
{
    std::vector<float> buffer;
    stEchangeAudio record;
    explicit Source(int32_t length, int32_t cadence = kCadenceSample)
        : buffer(static_cast<size_t>(length), 0.0f)
    {
        initEchange(record, kTypeSortieSignal, cadence, kFormatNone, buffer.data());
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

inline void poison(float* data, int32_t n)
{
    std::fill(data, data + n, std::numeric_limits<float>::quiet_NaN());
}

inline std::vector<float> copyOf(const float* data, int32_t n)
{
    return std::vector<float>(data, data + n);
}

/// Bit-for-bit equality of two float vectors (NaN never equals anything).
inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] != a[i] || std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return false;
    }
    return true;
}

} // namespace velto::test
