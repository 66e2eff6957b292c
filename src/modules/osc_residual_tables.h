// Oscillator residual tables — band-limited unit steps and ramps, oversampled, one set per sample-rate class.
#pragma once

namespace velto
{

// Geometry of one set. A table holds FacteurSurEch points per output sample; point OrigineTable is the
// instant of the event, point OrigineTable + t x FacteurSurEch lies t samples after it.
struct ResidualSetGeometry
{
    int FacteurSurEch;       // points per output sample
    int LongueurTablePoints; // points per table
    int OrigineTable;        // point of the event
    int RetardPoints;        // insertion delay in points (divided by FacteurSurEch gives samples)
};

// Sets: at most 44.1 kHz, at most 44.1 kHz low quality, at most 48 kHz, above 48 kHz.
inline constexpr ResidualSetGeometry kResidualSet44{512, 22028, 8192, 5644};
inline constexpr ResidualSetGeometry kResidualSet44LowQ{512, 9740, 2048, 5644};
inline constexpr ResidualSetGeometry kResidualSet48{1024, 45056, 16384, 12288};
inline constexpr ResidualSetGeometry kResidualSet96{2048, 81920, 16384, 49152};

// Step tables: 0 before the event, 1 after it (settling slightly away from 1 at the last point).
extern const float sImpulsionScie44[kResidualSet44.LongueurTablePoints];
extern const float sImpulsionScie44LowQ[kResidualSet44LowQ.LongueurTablePoints];
extern const float sImpulsionScie48[kResidualSet48.LongueurTablePoints];
extern const float sImpulsionScie96[kResidualSet96.LongueurTablePoints];

// Ramp tables: 0 before the corner, rising to exactly 1 at the last point (a unit slope over the tail).
extern const float sImpulsionRampe44[kResidualSet44.LongueurTablePoints];
extern const float sImpulsionRampe44LowQ[kResidualSet44LowQ.LongueurTablePoints];
extern const float sImpulsionRampe48[kResidualSet48.LongueurTablePoints];
extern const float sImpulsionRampe96[kResidualSet96.LongueurTablePoints];

} // namespace velto
