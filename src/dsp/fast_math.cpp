// COptimFunction — semitone powers, fast power of two and the arctangent-range test.
#include "dsp/fast_math.h"

#include "dsp/constants.h"

#include <bit>
#include <cmath>

namespace velto
{
namespace
{

constexpr uint64_t kExponentMask = 0x7FFull << 52;
constexpr int32_t kExponentBias = 1023;
constexpr double kFastExp2Low = -1022.0; // below: the exponent field would leave 1 .. 2046
constexpr double kFastExp2High = 1024.0;

// Index scale of the ±14 arctangent table: 8192 / 14.
constexpr double kAtanIndexScale = 585.1428571428571;
constexpr double kAtanCentreIndex = 8192.0;
constexpr float kAtanIndexLow = -1.0f;     // positions above this truncate to index 0 or more
constexpr float kAtanIndexHigh = 16385.0f; // positions below this truncate to index 16384 or less

double withExponent(double d, int32_t exponent) noexcept
{
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return std::bit_cast<double>((bits & ~kExponentMask) | (static_cast<uint64_t>(exponent) << 52));
}

} // namespace

double COptimFunction::PowDouziemeDeux(double x) noexcept
{
    return std::pow(kSemitoneBase, x);
}

double COptimFunction::PowDouziemeDeuxPure(double x) noexcept
{
    return std::pow(kSemitoneBase, x);
}

double COptimFunction::fast_exp2(double x) noexcept
{
    // Outside the range the exponent field cannot hold the result: answer the limits instead of building a
    // meaningless bit pattern.
    if (std::isnan(x))
    {
        return x;
    }
    if (x >= kFastExp2High)
    {
        return HUGE_VAL;
    }
    if (x < kFastExp2Low)
    {
        return 0.0;
    }
    if (x >= 0.0)
    {
        const int32_t n = static_cast<int32_t>(x);
        const double d = x - static_cast<double>(n - 1); // 1 + frac(x)
        return withExponent(d, n + kExponentBias);
    }
    const int32_t e = static_cast<int32_t>(static_cast<double>(kExponentBias) + x); // 1023 + floor(x)
    const double d = x - static_cast<double>(e - (kExponentBias + 1));
    return withExponent(d, e);
}

int32_t COptimFunction::testNanRapide(double x) noexcept
{
    const float p = static_cast<float>(kAtanIndexScale * x + kAtanCentreIndex);
    // The position truncates to an index outside 0 .. 16384 exactly when it is not inside (-1, 16385); the
    // comparison also catches NaN and infinities without converting them to int.
    return p > kAtanIndexLow && p < kAtanIndexHigh ? 0 : 1;
}

double COptimFunction::Atan(double x) noexcept
{
    return std::atan(x);
}

} // namespace velto
