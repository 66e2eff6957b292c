// GridGenerator — measures the chip-modelled filter's resonant loop over the 20 x 20 grid of cutoff and
// resonance and derives the correction grids that place it where it is asked to be (see grid_generator.cpp
// for the rule). Used by velto_filter_grids, which writes src/filters/cem3320_grids.cpp, and by the test that
// checks the checked-in grids are its exact output.
#pragma once

#include "filters/cem3320_grids.h"

#include <array>
#include <string>

namespace velto::gridgen
{

enum GridKind
{
    kCutoffGrid = 0,
    kCGrid = 1,
    kLGrid = 2
};

using Values = std::array<std::array<double, kGridSize>, kGridSize>;

/// Largest deviation of the measurement from the reference values: cutoff relative, C and L absolute.
struct Deviation
{
    double cutoff = 0.0;
    double c = 0.0;
    double l = 0.0;
};

struct Result
{
    std::array<Values, 3> measured{}; // the loop's own corrections, faded into the identity at 50 Hz
    std::array<Values, 3> grids{};    // the grids: measured, with the reference values kept as they stand
    Deviation allReferenceRows;
    Deviation resonantReferenceRows; // resonance 3 and 3.98 only
};

Result generate();

/// The source text of one cell as the grid file spells it (a reference value as printed, else 7 digits).
std::string cellText(const Result& result, GridKind kind, int row, int column);

/// The whole grid source file.
std::string gridSource(const Result& result);

/// One line per reference value: measured against reference.
std::string referenceReport(const Result& result);

} // namespace velto::gridgen
