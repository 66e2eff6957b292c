// Helpers the effect tests share: a controllable modulation source, seeded noise and NaN-poisoned buffers.
#pragma once

#include "dsp/exchange.h"
#include "support/signal_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace velto::test
{

/// A modulation source: one value per sample (a whole frame) or one value per frame (element 0).
struct ModSource
{
    std::vector<float> buffer;
    stEchangeAudio record;
    explicit ModSource(int32_t frame, int32_t cadence = kCadenceSample, float value = 0.0f)
        : buffer(static_cast<size_t>(frame), value)
    {
        initEchange(record, kTypeSortieSignal, cadence, kFormatNone, buffer.data());
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

/// Seeded uniform noise in [-amplitude, amplitude].
inline std::vector<float> noise(size_t count, uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> out(count);
    for (float& v : out)
    {
        v = dist(rng);
    }
    return out;
}

inline std::vector<float> poisoned(size_t count)
{
    return std::vector<float>(count, std::numeric_limits<float>::quiet_NaN());
}

inline float maxAbs(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
    {
        m = std::max(m, std::fabs(v[i]));
    }
    return m;
}

} // namespace velto::test
