// Breakpoint-table maps of the dormant modules.
#include "extra-modules/param_table.h"

namespace velto
{

// Values at or above 1 return the last entry and values at or below 0 return the first, so the
// interpolation below only sees 0 < x < 1.
float ParamVersTable(float x, const float* table, int32_t n) noexcept
{
    if (x >= 1.0f)
        return table[n - 1];
    if (x <= 0.0f)
        return table[0];
    // With n = 5 and x = 0.3, scaled is 1.2, so i = 1 and f = 0.2, giving 0.8·table[1] +
    // 0.2·table[2]; since x < 1, i + 1 stays below n.
    const float scaled = x * static_cast<float>(n - 1);
    const auto i = static_cast<int32_t>(scaled);
    const float f = scaled - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

float TableVersParam(float y, const float* table, int32_t n) noexcept
{
    if (y >= table[n - 1])
        return 1.0f;
    if (y < table[0])
        return 0.0f;
    int32_t k = 1;
    // Finds the first breakpoint above y; the result is the fraction of segment j added to
    // j/(n−1).
    while (k < n - 1 && !(y < table[k]))
        ++k;
    const int32_t j = k - 1;
    const auto steps = static_cast<float>(n - 1);
    return (y - table[j]) / (steps * (table[k] - table[j])) + static_cast<float>(j) / steps;
}

} // namespace velto
