// ParamVersTable and TableVersParam — the segment-by-segment linear maps between a 0..1 control and a
// breakpoint table that the FM oscillator's amount tables and the chaotic oscillator's frequency correction
// use.
#pragma once

#include <cstdint>

namespace velto
{

/// x >= 1: table[n-1]; x <= 0: table[0]; else linear interpolation at x x (n - 1).
float ParamVersTable(float x, const float* table, int32_t n) noexcept;

/// Inverse of ParamVersTable for a rising table: y >= table[n-1] gives 1, y < table[0] gives 0.
float TableVersParam(float y, const float* table, int32_t n) noexcept;

} // namespace velto
