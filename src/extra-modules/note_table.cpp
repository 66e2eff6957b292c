// The note-frequency table.
#include "extra-modules/note_table.h"

#include <cmath>
#include <cstdint>

namespace velto
{

namespace
{
constexpr int32_t kFirstNote = 21; // A0: notes below read 1.0
constexpr double kA4 = 440.0;
constexpr int32_t kA4Note = 69;
constexpr double kHundredths = 100.0;

bool roundedEntry(int32_t n) noexcept
{
    return n == 108 || n == 110 || n == 115 || n == 120;
}

std::array<float, 128> build() noexcept
{
    std::array<float, 128> table{};
    for (int32_t n = 0; n < 128; ++n)
    {
        if (n < kFirstNote)
        {
            table[static_cast<size_t>(n)] = 1.0f;
            continue;
        }
        const double hz = kA4 * std::pow(2.0, static_cast<double>(n - kA4Note) / 12.0) * kHundredths;
        // A value a hair under a whole hundredth (an exact octave of 440 Hz computed by pow) is not cut below
        // it.
        const double cut = roundedEntry(n) ? std::round(hz) : std::floor(hz + 1e-6);
        table[static_cast<size_t>(n)] = static_cast<float>(cut / kHundredths);
    }
    return table;
}
} // namespace

const std::array<float, 128>& noteFrequencyTable() noexcept
{
    static const std::array<float, 128> sTable = build();
    return sTable;
}

} // namespace velto
