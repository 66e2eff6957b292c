// The parameter indices of locator k's values (start, end, switch, two levels) and of its selection entry.
#pragma once

#include "controls/parameter_indices.h"

#include <cstdint>

namespace velto::test
{

constexpr int32_t start(int32_t k)
{
    return kFirstLocatorParam + kLocatorParamStride * k;
}
constexpr int32_t endOf(int32_t k)
{
    return start(k) + 1;
}
constexpr int32_t activeOf(int32_t k)
{
    return start(k) + 2;
}
constexpr int32_t level1(int32_t k)
{
    return start(k) + 3;
}
constexpr int32_t level2(int32_t k)
{
    return start(k) + 4;
}
constexpr int32_t selectOne(int32_t k)
{
    return kFirstLocatorSelectParam + k;
}

} // namespace velto::test
