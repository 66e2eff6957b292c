// allFinite — the check the render tests share that no sample became NaN or infinite.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto::test
{

inline bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

} // namespace velto::test
