#include "platform/system/number_text.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace velto::platform
{
namespace
{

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
    if (text == nullptr || cLocale() == static_cast<locale_t>(nullptr))
        return 0.0;
    return strtod_l(text, nullptr, cLocale());
}

int parseIntC(const char* text) noexcept
{
    if (text == nullptr || cLocale() == static_cast<locale_t>(nullptr))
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
