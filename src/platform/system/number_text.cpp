#include "platform/system/number_text.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace velto::platform
{
namespace
{

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

/// A plain decimal number and nothing else ("-1.250000e-01", as every file of ours writes them) whose digits
/// make an integer of at most 53 bits and whose power of ten is at most 22 either way: both are exact
/// doubles, so one multiplication or division rounds the value correctly, as strtod does. False for
/// anything else (blanks before it, a plus sign, hexadecimal, an infinity, text after the number, more
/// digits or a larger power), which strtod reads.
bool readPlainDecimal(const char* text, double& value) noexcept
{
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kLargestPower = 22;
    constexpr int kMostDigits = 15; // an integer below 2^53 whatever they are
    const char* c = text;
    const bool negative = *c == '-';
    if (negative)
        ++c;
    uint64_t digits = 0;
    int count = 0;
    int power = 0;
    for (; isDigit(*c); ++c, ++count)
        digits = 10 * digits + static_cast<uint64_t>(*c - '0');
    if (*c == '.')
        for (++c; isDigit(*c); ++c, ++count, --power)
            digits = 10 * digits + static_cast<uint64_t>(*c - '0');
    if (count == 0 || count > kMostDigits)
        return false;
    if (*c == 'e' || *c == 'E')
    {
        ++c;
        const bool negativeExponent = *c == '-';
        if (*c == '-' || *c == '+')
            ++c;
        if (!isDigit(*c))
            return false;
        int exponent = 0;
        for (; isDigit(*c) && exponent < 1000; ++c)
            exponent = 10 * exponent + (*c - '0');
        power += negativeExponent ? -exponent : exponent;
    }
    if (*c != '\0' || power < -kLargestPower || power > kLargestPower)
        return false;
    const double magnitude = power >= 0 ? static_cast<double>(digits) * kPowers[power]
                                        : static_cast<double>(digits) / kPowers[-power];
    value = negative ? -magnitude : magnitude;
    return true;
}

locale_t cLocale() noexcept
{
    // Created once, never freed: it lives as long as the process that loaded us.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches only the calling thread to the C locale for one call.
class ThreadCLocale
{
public:
    ThreadCLocale() : previous_(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ThreadCLocale()
    {
        if (previous_)
            uselocale(previous_);
    }
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t previous_;
};

int vformatC(char* buffer, std::size_t size, const char* format, va_list args)
{
    ThreadCLocale scope;
    return std::vsnprintf(buffer, size, format, args);
}

} // namespace

int formatC(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vformatC(buffer, size, format, args);
    va_end(args);
    return n;
}

std::string formatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = vformatC(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0)
    {
        text.resize(static_cast<std::size_t>(n) + 1);
        vformatC(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return text;
}

double parseDoubleC(const char* text) noexcept
{
    if (text == nullptr)
        return 0.0;
    double quick = 0.0;
    if (readPlainDecimal(text, quick))
        return quick;
    if (cLocale() == static_cast<locale_t>(nullptr))
        return 0.0;
    return strtod_l(text, nullptr, cLocale());
}

int parseIntC(const char* text) noexcept
{
    if (text == nullptr)
        return 0;
    // Digits alone, too few to leave the int range, are read at once; anything else is strtol's.
    constexpr int kSafeDigits = 9;
    int quick = 0;
    int digits = 0;
    while (digits < kSafeDigits && isDigit(text[digits]))
        quick = 10 * quick + (text[digits++] - '0');
    if (digits > 0 && text[digits] == '\0')
        return quick;
    if (cLocale() == static_cast<locale_t>(nullptr))
        return 0;
    const long value = strtol_l(text, nullptr, 10, cLocale());
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool parseFiniteC(const char* text, double& value) noexcept
{
    if (text == nullptr || cLocale() == static_cast<locale_t>(nullptr))
        return false;
    char* end = nullptr;
    const double parsed = strtod_l(text, &end, cLocale());
    if (end == text || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace velto::platform
