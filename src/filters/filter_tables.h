// Design tables of CFiltrage12dB — the grids of the response lookups, the table sets that the interpolation
// engines read, the Air programme of the bells and the loudness shelves. Constant data shared by every
// filter. Frequencies of the grids are for 44.1 kHz and are scaled by the rate when compared. The 12 dB
// low-pass grids and the shaped arrays of its set live with the voice filter's designs
// (filters/section_designer.h).
#pragma once

#include "filters/section_designer.h"

#include <cstdint>

namespace velto
{

inline constexpr int32_t kTailleSinCardEntries = 20;
extern const int32_t sTableTailleSinCard[kTailleSinCardEntries];

inline constexpr int32_t kBellFreqPoints = 21;
inline constexpr int32_t kBellResPoints = 12;
inline constexpr int32_t kShelfFreqPoints = 21;
inline constexpr int32_t kShelfResPoints = 6;
inline constexpr int32_t kGainPoints = 31; // the gain axes of the bell and shelf sets
inline constexpr int32_t kLp6FreqPoints = 24;
inline constexpr int32_t kHp6FreqPoints = 16;
inline constexpr int32_t kBellEntries = kBellFreqPoints * kBellResPoints * kGainPoints;    // 7812
inline constexpr int32_t kShelfEntries = kShelfFreqPoints * kShelfResPoints * kGainPoints; // 3906

extern const float sTableFreqBell[kBellFreqPoints];
extern const float sTableFreqShelf[kShelfFreqPoints];
extern const float sTableResBell[kBellResPoints];
extern const float sTableResShelf[kShelfResPoints];
extern const float sTableFreqLp6[kLp6FreqPoints];
extern const float sTableFreqHp6[kHp6FreqPoints];

// Bell set: frequency 21 x Q 12 x gain 31, the gain index fastest.
extern const int32_t sTableLongCorr_Bell[kBellEntries];
extern const float sTableDecalSinCard_Bell[kBellEntries];
extern const float sTableTauxFenetre_Bell[kBellEntries];
extern const int32_t sTableLongSinCard_Bell[kBellEntries];
extern const int32_t sTableTypeIIR_Bell[kBellEntries];
extern const float sTableFreqIIR_Bell[kBellEntries];
extern const float sTableGainIIR_Bell[kBellEntries];
extern const float sTableResIIR_Bell[kBellEntries];
extern const float sTableVol_Bell[kBellEntries];

// Shelf set (the equaliser's): frequency 21 x Q 6 x gain 31.
extern const int32_t sTableLongCorr_Shelf[kShelfEntries];
extern const float sTableDecalSinCard_Shelf[kShelfEntries];
extern const float sTableTauxFenetre_Shelf[kShelfEntries];
extern const int32_t sTableLongSinCard_Shelf[kShelfEntries];
extern const int32_t sTableTypeIIR_Shelf[kShelfEntries];
extern const float sTableFreqIIR_Shelf[kShelfEntries];
extern const float sTableGainIIR_Shelf[kShelfEntries];
extern const float sTableResIIR_Shelf[kShelfEntries];
extern const float sTableVol_Shelf[kShelfEntries]; // zeros

// Second shelf set: corrected sections without FIR correction.
extern const int32_t sTableLongCorr_ShelfIIR[kShelfEntries]; // zeros
extern const float sTableDecalSinCard_ShelfIIR[kShelfEntries];
extern const float sTableTauxFenetre_ShelfIIR[kShelfEntries];   // zeros
extern const int32_t sTableLongSinCard_ShelfIIR[kShelfEntries]; // zeros
extern const int32_t sTableTypeIIR_ShelfIIR[kShelfEntries];
extern const float sTableFreqIIR_ShelfIIR[kShelfEntries];
extern const float sTableGainIIR_ShelfIIR[kShelfEntries];
extern const float sTableRes1IIR_ShelfIIR[kShelfEntries];
extern const float sTableRes2IIR_ShelfIIR[kShelfEntries];
extern const float sTableVol_ShelfIIR[kShelfEntries]; // zeros, never read

// The correction arrays of the 12 dB low-pass set (no correction there).
extern const int32_t sTableLongCorr_Lp[kLpEntries];    // zeros
extern const float sTableDecalSinCard_Lp[kLpEntries];  // 0.5
extern const float sTableTauxFenetre_Lp[kLpEntries];   // zeros
extern const int32_t sTableLongSinCard_Lp[kLpEntries]; // zeros

// 6 dB low-pass set.
extern const int32_t sTableLongCorr_Lp6[kLp6FreqPoints]; // zeros
extern const float sTableDecalSinCard_Lp6[kLp6FreqPoints];
extern const float sTableTauxFenetre_Lp6[kLp6FreqPoints];   // zeros
extern const int32_t sTableLongSinCard_Lp6[kLp6FreqPoints]; // zeros
extern const int32_t sTableTypeIIR_Lp6[kLp6FreqPoints];
extern const float sTableFreqIIR_Lp6[kLp6FreqPoints];
extern const float sTableGainIIR_Lp6[kLp6FreqPoints];
extern const float sTableRes1IIR_Lp6[kLp6FreqPoints];
extern const float sTableRes2IIR_Lp6[kLp6FreqPoints];

// 6 dB high-pass set.
extern const int32_t sTableLongCorr_Hp6[kHp6FreqPoints];
extern const float sTableDecalSinCard_Hp6[kHp6FreqPoints];
extern const float sTableTauxFenetre_Hp6[kHp6FreqPoints];
extern const int32_t sTableLongSinCard_Hp6[kHp6FreqPoints];
extern const int32_t sTableTypeIIR_Hp6[kHp6FreqPoints];
extern const float sTableFreqIIR_Hp6[kHp6FreqPoints]; // zeros
extern const float sTableGainIIR_Hp6[kHp6FreqPoints]; // zeros
extern const float sTableRes1IIR_Hp6[kHp6FreqPoints]; // zeros
extern const float sTableRes2IIR_Hp6[kHp6FreqPoints]; // zeros

// Air programme of the bells above the grid, indexed by the position on sTableGainProgAir.
inline constexpr int32_t kAirPoints = 10;
extern const float sTableGainProgAir[kAirPoints];
extern const float sTableFreqAir[kAirPoints];
extern const float sTableResAir[kAirPoints];
extern const float sTableGainAir[kAirPoints];
extern const float sTableDecalAir44[kAirPoints];
extern const float sTableDecalAir48[kAirPoints];
extern const float sTableDecalAir88[kAirPoints];
extern const float sTableDecalAir96[kAirPoints];
extern const int32_t sTableLongAir44[kAirPoints];
extern const int32_t sTableLongAir48[kAirPoints];
extern const int32_t sTableLongAir88[kAirPoints];
extern const int32_t sTableLongAir96[kAirPoints];
extern const float sTableVolAir44[kAirPoints];
extern const float sTableVolAir48[kAirPoints];
extern const float sTableVolAir88[kAirPoints];
extern const float sTableVolAir96[kAirPoints];

// Loudness shelves.
inline constexpr int32_t kLoudFreqPoints = 9;
inline constexpr int32_t kLoudGainPoints = 7;
extern const float sTableParamFreqLoud[kLoudFreqPoints];
extern const float sTablePondGainLoudHS[kLoudFreqPoints];
extern const float sTablePondGainLoudLS[kLoudFreqPoints];
extern const float sTableParamGainLoud[kLoudGainPoints];
extern const float sTableGainLoudLS[kLoudGainPoints];
extern const float sTableQ2Res1LoudLS[kLoudGainPoints];
extern const float sTableQ1Res2LoudLS[kLoudGainPoints];
extern const float sTableFreqLoudLS[kLoudGainPoints];
extern const float sTableGainLoudHS[kLoudGainPoints];
extern const float sTableQ2Res1LoudHS[kLoudGainPoints];
extern const float sTableQ1Res2LoudHS[kLoudGainPoints];
extern const float sTableFreqLoudHS[kLoudGainPoints];

} // namespace velto
