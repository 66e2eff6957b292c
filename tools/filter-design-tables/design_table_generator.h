// DesignTableGenerator — builds the shelf, second-shelf and bell design sets of the biquad filter from the
// rows and ranges that fix them, and writes them as C++ source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto::tools
{

/// One 3D design set in the filters' layout: frequency slowest, gain fastest.
struct DesignSet
{
    std::vector<int32_t> longCorr, longSinCard, typeIIR;
    std::vector<float> decalSinCard, tauxFenetre, freqIIR, gainIIR, res1IIR, res2IIR, vol;
    void resize(size_t n);
};

/// The shelf set by its rules alone (sinc centres by the known row's law), and with fitted centres.
DesignSet shapeShelfSet();
DesignSet buildShelfSet();
DesignSet buildShelfIIRSet();
DesignSet buildBellSet();

/// The source file of the two shelf sets, and the one of the bell set.
std::string shelfSource();
std::string bellSource();

} // namespace velto::tools
