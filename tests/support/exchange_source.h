// ExchangeSource — a controllable module output for tests: a buffer of one frame behind an stEchangeAudio,
// set to a constant or a ramp, read per sample or (element 0) per frame.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto::test
{

struct ExchangeSource
{
    std::vector<float> buffer;
    stEchangeAudio record;

    explicit ExchangeSource(int32_t cadence = kCadenceSample, int32_t format = kFormatNone,
                            int32_t frame = kFrameLength)
        : buffer(static_cast<std::size_t>(frame), 0.0f)
    {
        initEchange(record, kTypeSortieSignal, cadence, format, buffer.data());
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
    /// buffer[j] = start + step x j.
    void ramp(float start, float step)
    {
        for (std::size_t j = 0; j < buffer.size(); ++j)
        {
            buffer[j] = start + step * static_cast<float>(j);
        }
    }
};

} // namespace velto::test
