#include "platform/system/number_text.h"

#include <clocale>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace
{

using velto::platform::formatC;
using velto::platform::parseDoubleC;
using velto::platform::parseFiniteC;
using velto::platform::parseIntC;

struct FormatCase
{
    const char* format;
    double value;
    const char* expected;
};

std::string formatOne(const FormatCase& c)
{
    const std::string f = c.format;
    if (f.back() == 'd')
        return formatC(c.format, static_cast<int>(c.value));
    return formatC(c.format, c.value);
}

const FormatCase kFormatCases[] = {
    {"%d", 42, "42"},           {"%.2d", 7, "07"},          {"%.4d", 12, "0012"},
    {"%.6d", 1234, "001234"},   {"%e", 0.5, "5.000000e-01"}, {"%f", 1.25, "1.250000"},
    {"%.1f", 2.25, "2.2"},      {"%.2f", -0.125, "-0.12"},  {"%.3f", 1000.5, "1000.500"},
};

// Sets a process locale for one test and puts the previous one back.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST(NumberText, FormatsLikeTheCLocaleUnderEveryProcessLocale)
{
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        ScopedLocale scope(locale);
        if (!scope.active())
            GTEST_SKIP() << "locale " << locale << " is not installed";
        for (const auto& c : kFormatCases)
            EXPECT_EQ(formatOne(c), c.expected) << c.format << " under " << locale;
    }
}

TEST(NumberText, ReadsPointDecimalsUnderACommaLocale)
{
    ScopedLocale scope("de_DE.UTF-8");
    if (!scope.active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(parseDoubleC("0.75#"), 0.75);
    EXPECT_EQ(parseDoubleC("  -1.5e2"), -150.0);
    EXPECT_EQ(parseDoubleC("abc"), 0.0);
    char buffer[16];
    formatC(buffer, sizeof buffer, "%f", 0.5);
    EXPECT_STREQ(buffer, "0.500000");
}

TEST(NumberText, TruncatesIntoSmallBuffersWithATerminator)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(formatC(buffer, sizeof buffer, "%d", 123456), 6);
    EXPECT_STREQ(buffer, "123");
}

TEST(NumberText, IntegerReadingClampsInsteadOfOverflowing)
{
    EXPECT_EQ(parseIntC("  17xyz"), 17);
    EXPECT_EQ(parseIntC("-3"), -3);
    EXPECT_EQ(parseIntC("99999999999999"), 2147483647);
    EXPECT_EQ(parseIntC("-99999999999999"), -2147483647 - 1);
    EXPECT_EQ(parseIntC(""), 0);
    EXPECT_EQ(parseIntC(nullptr), 0);
}

TEST(NumberText, FiniteReadingRefusesNaNInfinityAndNonNumbers)
{
    struct Case
    {
        const char* text;
        bool accepted;
        double value;
    };
    const Case cases[] = {{"0.25", true, 0.25}, {"nan", false, 9}, {"-inf", false, 9},
                          {"1e999", false, 9},  {"", false, 9},    {"#", false, 9}};
    for (const auto& c : cases)
    {
        double value = 9;
        EXPECT_EQ(parseFiniteC(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
