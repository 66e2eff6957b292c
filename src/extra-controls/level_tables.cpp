/*
 * Linear maps between a position from 0 to 1 and an ascending table split into count - 1 equal
 * steps, plus decibel helpers for meter thresholds.
 */
#include "extra-controls/level_tables.h"

#include <cmath>

namespace velto::extra_controls
{

float tableToPosition(float v, const float* table, int32_t count)
{
    if (count < 2 || !(v >= table[0]))
        return 0.0f;
    if (v >= table[count - 1])
        return 1.0f;
    int32_t i = 1;
    while (i < count - 1 && !(v < table[i]))
        ++i;
    const int32_t k = i - 1;
    const float step = table[i] - table[k];
    const auto span = static_cast<float>(count - 1);
    if (step <= 0.0f)
        return static_cast<float>(k) / span;
    // a x v + b expands (k + (v - table[k]) / step) / (count - 1). With table {0, 1, 2} and v =
    // 1.5, k is 1 and the result is 0.75.
    const float a = 1.0f / (span * step);
    const float b = (static_cast<float>(k) * table[i] - static_cast<float>(k + 1) * table[k]) / (span * step);
    return a * v + b;
}

float positionToTable(float p, const float* table, int32_t count)
{
    if (count < 1)
        return 0.0f;
    if (p >= 1.0f)
        return table[count - 1];
    if (!(p > 0.0f) || count < 2)
        return table[0];
    const float scaled = p * static_cast<float>(count - 1);
    const auto j = static_cast<int32_t>(scaled);
    const float f = scaled - static_cast<float>(j);
    return (1.0f - f) * table[j] + f * table[j + 1];
}

float plainSegmentDecibels(int32_t i)
{
    // Segment 5 gives -50 dB and segment 6 gives -16 dB.
    return i < 6 ? -100.0f + 10.0f * static_cast<float>(i) : static_cast<float>(i - 22);
}

float decibelsToAmplitude(float decibels)
{
    return std::pow(10.0f, 0.05f * decibels);
}

} // namespace velto::extra_controls
