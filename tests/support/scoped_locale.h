// ScopedLocale — sets the process locale for one test and puts the previous one back, so a test can run the
// way a host with a comma-decimal locale runs the plug-in.
#pragma once

#include <clocale>
#include <string>

namespace velto::test
{

class ScopedLocale
{
public:
    explicit ScopedLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    /// false when the locale is not installed (the process locale is then unchanged).
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

/// A locale whose decimal separator is a comma, installed for the tests.
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

} // namespace velto::test
