// Level scales shared by the meters and displays: positions 0 to 1 along an ascending table of linear
// amplitudes, and back. [any]
#pragma once

#include <cstdint>

namespace velto::extra_controls
{

/// Position of v in an ascending table of count points: 1 at or above the last, 0 below the first, linear
/// inside a step. Not a number gives 0.
float tableToPosition(float v, const float* table, int32_t count);
/// The table value at position p: the first below 0, the last from 1.
float positionToTable(float p, const float* table, int32_t count);
/// The threshold in decibels of segment i of a meter without a scale of its own: 10 dB steps from -100 dB
/// for the first six, then 1 dB steps that reach 0 dB at segment 22.
float plainSegmentDecibels(int32_t i);
/// 10 to the power (0.05 x dB), the amplitude of a level in decibels.
float decibelsToAmplitude(float decibels);

} // namespace velto::extra_controls
