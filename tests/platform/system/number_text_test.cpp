/*
 * Tests number formatting and reading helpers that must behave as in the C locale whatever the
 * process or thread locale is. Table cases are run under the C locale and under a comma-decimal
 * locale through ScopedLocale; a test is skipped when that locale is not installed. Further tests
 * check round trips, that the thread's own locale is left unchanged, truncation into small
 * buffers, and clamping of integers. A bit-for-bit comparison checks parseDoubleC and parseIntC
 * against strtod_l and strtol_l over fixed and random texts.
 */
#include "platform/system/number_text.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/scoped_locale.h"

#include <gtest/gtest.h>

namespace
{

using velto::platform::formatC;
using velto::platform::parseDoubleC;
using velto::platform::parseFiniteC;
using velto::platform::parseIntC;
using velto::test::ScopedLocale;

struct FormatCase
{
    const char* format;
    double value;
    const char* expected;
};

// The table holds every value as a double, so formats ending in 'd' are given an int instead.
std::string formatOne(const FormatCase& c)
{
    const std::string f = c.format;
    if (f.back() == 'd')
        return formatC(c.format, static_cast<int>(c.value));
    return formatC(c.format, c.value);
}

const FormatCase kFormatCases[] = {
    {"%d", 42, "42"},
    {"%d", -1234567, "-1234567"}, // no digit grouping
    {"%.2d", 7, "07"},
    {"%.2d", 123, "123"},
    {"%.4d", 12, "0012"},
    {"%.6d", 1234, "001234"},
    {"%.6d", -42, "-000042"},
    {"%e", 0.5, "5.000000e-01"},
    {"%e", -1234.5, "-1.234500e+03"},
    {"%e", 0.0, "0.000000e+00"},
    {"%f", 1.25, "1.250000"},
    {"%f", 1234567.5, "1234567.500000"},
    {"%.1f", 2.25, "2.2"},
    {"%.1f", -0.05, "-0.1"},
    {"%.2f", -0.125, "-0.12"},
    {"%.2f", 261.625, "261.62"},
    {"%.3f", 1000.5, "1000.500"},
    {"%.3f", 0.0005, "0.001"},
};

// atof- and atoi-style reading of one text.
struct ReadCase
{
    const char* text;
    double asDouble;
    int asInt;
};

// Reading stops at the first character that cannot continue the number. The int reading also stops
// at '.', so "3.000000e-01#" gives 0.3 and 3, and ".5" gives 0.5 and 0. Text with no digits, such
// as "-" or "abc", reads as 0.
const ReadCase kReadCases[] = {
    {"1.5", 1.5, 1},
    {"1,5", 1.0, 1}, // a comma ends the number, as in the C locale
    {"  -2.25e1#", -22.5, -2},
    {"3.000000e-01#", 0.3, 3},
    {"+7", 7.0, 7},
    {"\t12 34", 12.0, 12},
    {"000123", 123.0, 123},
    {".5", 0.5, 0},
    {"-", 0.0, 0},
    {"abc", 0.0, 0},
};

TEST(NumberText, FormatsLikeTheCLocaleUnderEveryProcessLocale)
{
    // In de_DE.UTF-8 the decimal point is a comma, so a locale-following formatter would give
    // "1,250000". Skipping returns from the whole test, but the C pass has run by then.
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        ScopedLocale scope(locale);
        if (!scope.active())
            GTEST_SKIP() << "locale " << locale << " is not installed";
        for (const auto& c : kFormatCases)
        {
            SCOPED_TRACE(velto::test::rowTrace(kFormatCases, c));
            EXPECT_EQ(formatOne(c), c.expected) << c.format << " under " << locale;
        }
    }
}

TEST(NumberText, ReadsLikeTheCLocaleUnderEveryProcessLocale)
{
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        ScopedLocale scope(locale);
        if (!scope.active())
            GTEST_SKIP() << "locale " << locale << " is not installed";
        for (const auto& c : kReadCases)
        {
            SCOPED_TRACE(velto::test::rowTrace(kReadCases, c));
            EXPECT_EQ(parseDoubleC(c.text), c.asDouble) << c.text << " under " << locale;
            EXPECT_EQ(parseIntC(c.text), c.asInt) << c.text << " under " << locale;
        }
    }
}

TEST(NumberText, WrittenNumbersReadBackUnderACommaLocale)
{
    ScopedLocale scope("de_DE.UTF-8");
    if (!scope.active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    for (const double value : {0.0, 1.0, -0.75, 0.123456, 261.62, 1.0e-7, -98765.4321})
    {
        // "%e" keeps seven significant digits, so the relative tolerance is 1e-6. For 0.0 the
        // tolerance is zero and the value must read back exactly.
        const double read = parseDoubleC(formatC("%e", value).c_str());
        EXPECT_NEAR(read, value, std::fabs(value) * 1e-6) << value;
    }
    // Includes INT_MAX and INT_MIN, which must survive without clamping.
    for (const int value : {0, 7, -42, 2147483647, -2147483647 - 1})
        EXPECT_EQ(parseIntC(formatC("%d", value).c_str()), value);
}

// Hosts may give a thread a locale of its own; our helpers must leave it in place.
TEST(NumberText, LeavesTheThreadLocaleAsItWas)
{
    // The German locale is installed for this thread only. Afterwards uselocale(nullptr) must
    // still report it, and localeconv must still show a comma.
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (german == static_cast<locale_t>(nullptr))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const locale_t before = uselocale(german);
    EXPECT_EQ(formatC("%.2f", 0.5), "0.50");
    EXPECT_EQ(parseDoubleC("0.25"), 0.25);
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), german);
    EXPECT_STREQ(localeconv()->decimal_point, ",");
    // Restores the thread's previous locale before the locale object is freed.
    uselocale(before);
    freelocale(german);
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
    // The return value is the full length, 6, as with snprintf. The four-byte buffer holds "123"
    // and a terminator.
    EXPECT_EQ(formatC(buffer, sizeof buffer, "%d", 123456), 6);
    EXPECT_STREQ(buffer, "123");
}

TEST(NumberText, IntegerReadingClampsInsteadOfOverflowing)
{
    EXPECT_EQ(parseIntC("  17xyz"), 17);
    EXPECT_EQ(parseIntC("-3"), -3);
    // Out-of-range text is clamped to INT_MAX or INT_MIN rather than wrapping around.
    EXPECT_EQ(parseIntC("99999999999999"), 2147483647);
    EXPECT_EQ(parseIntC("-99999999999999"), -2147483647 - 1);
    EXPECT_EQ(parseIntC(""), 0);
    // A null pointer reads as 0 rather than being dereferenced.
    EXPECT_EQ(parseIntC(nullptr), 0);
}

// Plain numbers are read by a quicker path than the C library's; every text must read to the same bits.
TEST(NumberText, EveryTextReadsAsTheCLibraryReadsIt)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    std::vector<std::string> texts = {
        "5.000000e-01",
        "-1.234567e+02",
        "0",
        "-0",
        "1.",
        "1e",
        "1e+",
        ".5",
        "00.25",
        "1e-320",
        "-4e-324",
        "2.2250738585072011e-308",
        "1e400",
        "-1e400",
        "9007199254740993",
        "0x1p3",
        "0X10",
        "1,5",
        "123456789012345678901234567890",
        "3.4028235677973366e+38",
        "7e-46",
        "1e-5#",
        "12 ",
        "-",
        "",
        "0000000001234",
        "2147483647",
        "2147483648",
        "999999999",
        "1234567890",
        "-2147483648",
        "12a",
    };
    // A fixed seed makes the same texts every run. Random bit patterns cover every exponent, and
    // NaN and infinities are skipped. Each value yields "%e", "%.17g" (enough digits to
    // round-trip) and a float-rounded "%e" text.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i)
    {
        double value = 0.0;
        const uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        texts.push_back(formatC("%e", value));
        texts.push_back(formatC("%.17g", value));
        texts.push_back(formatC("%e", static_cast<double>(static_cast<float>(value))));
    }
    for (const std::string& text : texts)
    {
        const double expected = strtod_l(text.c_str(), nullptr, c);
        const double read = parseDoubleC(text.c_str());
        // Comparing the bytes, not the values, tells -0 from 0.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text;
        const long whole = strtol_l(text.c_str(), nullptr, 10, c);
        // The expected int is strtol's result clamped to int, so "2147483648" must give
        // 2147483647.
        EXPECT_EQ(parseIntC(text.c_str()), static_cast<int>(std::clamp<long>(whole, INT_MIN, INT_MAX)))
            << text;
    }
    freelocale(c);
}

TEST(NumberText, FiniteReadingRefusesNaNInfinityAndNonNumbers)
{
    struct Case
    {
        const char* text;
        bool accepted;
        double value;
    };
    // A refused text must leave the output at its sentinel 9. "1e999" is refused because it
    // overflows to infinity.
    const Case cases[] = {{"0.25", true, 0.25}, {"nan", false, 9}, {"-inf", false, 9},
                          {"1e999", false, 9},  {"", false, 9},    {"#", false, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        double value = 9;
        EXPECT_EQ(parseFiniteC(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
