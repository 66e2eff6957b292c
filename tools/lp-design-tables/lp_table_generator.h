// LpTableGenerator — fits the low-pass design set of the 12 dB voice filter: at every point of the cutoff x Q
// grid, the high-shelf section (code 7) whose response at 44.1 kHz comes closest, in dB, to the analogue
// resonant 12 dB low-pass at that cutoff and Q, with the reference entries held as they stand.
#pragma once

#include "filters/section_designer.h"

#include <array>
#include <string>

namespace velto::lpgen
{

struct LpSet
{
    std::array<int32_t, kLpEntries> type{};
    std::array<float, kLpEntries> freq{};
    std::array<float, kLpEntries> gain{};
    std::array<float, kLpEntries> res1{};
    std::array<float, kLpEntries> res2{};
    std::array<double, kLpEntries> errorDb{}; // rms fit error of each point over the audible band
};

/// The Q index from which the frequency entry is the marker (the filter's own cutoff), per cutoff row.
int32_t freqMarkerFrom(int32_t row) noexcept;

/// Magnitude in dB of the analogue low-pass 1 / (s^2/w^2 + s/(wQ) + 1) at `hz`.
double analogueLowPassDb(double hz, double cutoff, double q) noexcept;

/// Magnitude in dB of the digital section that the filter designs from a set entry (markers resolved) at
/// 44.1 kHz.
double sectionDb(const ParamSection& p, double hz) noexcept;
double sectionDb(const Coefficients12dB& c, double hz) noexcept;

/// The section the filter designs from `p` at 44.1 kHz.
Coefficients12dB designAt44k(const ParamSection& p) noexcept;

/// Fits the whole set (deterministic).
LpSet generate();
/// Fits one cutoff row of the set (rows are fitted independently of each other).
void generateRow(int32_t row, LpSet* set);

/// The C++ source of src/filters/section_designer_lp_tables.cpp for `set`.
std::string tableSource(const LpSet& set);

} // namespace velto::lpgen
