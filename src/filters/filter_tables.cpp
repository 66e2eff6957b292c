// Design tables of CFiltrage12dB given value by value: sinc lengths, grids, the 6 dB sets, the Air programme
// and the loudness shelves, and the constant arrays of the sets without correction. The shelf and bell sets
// are generated (filter_tables_shelf.cpp, filter_tables_bell.cpp).
#include "filters/filter_tables.h"

namespace velto
{

// clang-format off
const int32_t sTableTailleSinCard[kTailleSinCardEntries] = {
    5, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 201, 301, 401, 0, 0, 0, 0, 0, 0};

// The 21 bell frequencies rise from 20 to 20000 Hz. The shelf axis below holds the same values in
// its own array, so editing one axis leaves the other unchanged.
const float sTableFreqBell[kBellFreqPoints] = {
    20, 100, 200, 300, 500, 700, 1000, 1400, 2000, 3000, 4000, 5000, 7000, 10000, 12000, 14000, 16000, 17000,
    18000, 19000, 20000};
const float sTableFreqShelf[kShelfFreqPoints] = {
    20, 100, 200, 300, 500, 700, 1000, 1400, 2000, 3000, 4000, 5000, 7000, 10000, 12000, 14000, 16000, 17000,
    18000, 19000, 20000};
// The bell resonance axis has 12 ascending points, from 0.05 to 7. The shelf axis below is
// narrower: 6 points, from 0.3 to 2.
const float sTableResBell[kBellResPoints] = {0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1, 1.4f, 2, 3, 5, 7};
const float sTableResShelf[kShelfResPoints] = {0.3f, 0.5f, 0.7f, 1, 1.4f, 2};
// The 24 points are coarse below 1000 Hz (20, 100, 200, 500) and then step by 1000 Hz up to 20000
// Hz. The 24-entry arrays of the 6 dB low-pass set follow this order.
const float sTableFreqLp6[kLp6FreqPoints] = {
    20, 100, 200, 500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000, 14000,
    15000, 16000, 17000, 18000, 19000, 20000};
// The steps roughly double up to 160 Hz, then run in 1000 Hz steps from 1000 to 10000 Hz, giving
// 16 points.
const float sTableFreqHp6[kHp6FreqPoints] = {
    20, 40, 80, 160, 300, 500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};

// 12 dB low-pass set: no correction anywhere.
const int32_t sTableLongCorr_Lp[kLpEntries] = {};
// The empty braces zero every entry of this table and the next one.
const float sTableTauxFenetre_Lp[kLpEntries] = {};
const int32_t sTableLongSinCard_Lp[kLpEntries] = {};
// Each HALF60 expands to 60 copies of 0.5, so the six of them give 360 initialisers. This compiles
// only while kLpEntries is at least 360, and any entries past 360 are zero.
const float sTableDecalSinCard_Lp[kLpEntries] = {
#define VELTO_HALF5 0.5f, 0.5f, 0.5f, 0.5f, 0.5f
#define VELTO_HALF15 VELTO_HALF5, VELTO_HALF5, VELTO_HALF5
#define VELTO_HALF60 VELTO_HALF15, VELTO_HALF15, VELTO_HALF15, VELTO_HALF15
    VELTO_HALF60, VELTO_HALF60, VELTO_HALF60, VELTO_HALF60, VELTO_HALF60, VELTO_HALF60};

// 6 dB low-pass set.
const int32_t sTableLongCorr_Lp6[kLp6FreqPoints] = {};
const float sTableDecalSinCard_Lp6[kLp6FreqPoints] = {
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
const float sTableTauxFenetre_Lp6[kLp6FreqPoints] = {};
const int32_t sTableLongSinCard_Lp6[kLp6FreqPoints] = {};
// Every one of the 24 points carries the same code.
const int32_t sTableTypeIIR_Lp6[kLp6FreqPoints] = {
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
// The frequency rises with the axis, then holds at 15000 from the 12000 Hz point onward.
const float sTableFreqIIR_Lp6[kLp6FreqPoints] = {
    200, 1000, 3000, 3500, 5000, 10000, 11000, 12000, 13000, 13000, 13500, 13500, 13500, 14000, 14000,
    15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000, 15000};
// The gain climbs steadily from -60 at the 20 Hz point to -3.2 at 20000 Hz.
const float sTableGainIIR_Lp6[kLp6FreqPoints] = {
    -60, -47, -41, -33, -27, -21, -17.5f, -15.3f, -13.5f, -12, -10.3f, -9.4f, -8.6f, -7.8f, -7.2f, -6.5f,
    -5.9f, -5.6f, -5.1f, -4.8f, -4.3f, -3.9f, -3.8f, -3.2f};
const float sTableRes1IIR_Lp6[kLp6FreqPoints] = {
    0.1f, 0.1f, 0.07f, 0.14f, 0.18f, 0.16f, 0.2f, 0.23f, 0.25f, 0.28f, 0.3f, 0.32f, 0.34f, 0.34f, 0.36f,
    0.34f, 0.35f, 0.37f, 0.38f, 0.39f, 0.39f, 0.39f, 0.4f, 0.4f};
const float sTableRes2IIR_Lp6[kLp6FreqPoints] = {
    0.3f, 0.45f, 0.45f, 0.45f, 0.43f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f,
    0.4f, 0.41f, 0.41f, 0.41f, 0.41f, 0.41f, 0.41f};

// 6 dB high-pass set: the filter's own frequency and Q everywhere.
const int32_t sTableLongCorr_Hp6[kHp6FreqPoints] = {0, 0, 0, 0, 0, 0, 2, 5, 5, 10, 10, 10, 10, 10, 10, 10};
// For the first five points the offset stays 0.5. From the 500 Hz point it moves away from 0.5,
// which is also where the sinc length below becomes 8.
const float sTableDecalSinCard_Hp6[kHp6FreqPoints] = {
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.452f, 0.474f, 0.483f, 0.491f, 0.516f, 0.525f, 0.532f, 0.539f, 0.544f,
    0.55f, 0.556f};
// The window rate is 0 up to the 2000 Hz point, 0.25 at 3000 Hz and 0.5 from 4000 Hz onward.
const float sTableTauxFenetre_Hp6[kHp6FreqPoints] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
const int32_t sTableLongSinCard_Hp6[kHp6FreqPoints] = {0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// The code is 2 through the 5000 Hz point and 1 from 6000 Hz.
const int32_t sTableTypeIIR_Hp6[kHp6FreqPoints] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1};
// This table and the three after it are all zero.
const float sTableFreqIIR_Hp6[kHp6FreqPoints] = {};
const float sTableGainIIR_Hp6[kHp6FreqPoints] = {};
const float sTableRes1IIR_Hp6[kHp6FreqPoints] = {};
const float sTableRes2IIR_Hp6[kHp6FreqPoints] = {};

// Air programme.
const float sTableGainProgAir[kAirPoints] = {-15, -10, -5, -2, -0.01f, 0, 2, 5, 10, 15};
// Between the -0.01 and 0 programme points the frequency jumps from 30000 to 50000 and the
// resonance from 10 to 0.35, while the gain stays 0.
const float sTableFreqAir[kAirPoints] = {25000, 30000, 30000, 25000, 30000, 50000, 50000, 45000, 40000, 30000};
const float sTableResAir[kAirPoints] = {5, 8, 10, 12, 10, 0.35f, 0.35f, 0.35f, 0.38f, 0.875f};
const float sTableGainAir[kAirPoints] = {-40, -38, -31, -23, 0, 0, 10, 15, 20, 30};
// The three macros feed all four rate tables of their kind, so the 44, 48, 88 and 96 tables hold
// identical values. Editing a macro changes all four at once.
#define VELTO_DECAL_AIR 0.4442f, 0.3862f, 0.395f, 0.44695f, 0.499995f, 0.5f, 0.55115f, 0.5572f, 0.55545f, 0.5551f
// The length is 44 for the five cut points and 24 for the five boost points.
#define VELTO_LONG_AIR 44, 44, 44, 44, 44, 24, 24, 24, 24, 24
// The volume is slightly above 1 only for the four negative programme points.
#define VELTO_VOL_AIR 1.003275f, 1.0088578f, 1.01697f, 1.017677f, 1, 1, 1, 1, 1, 1
const float sTableDecalAir44[kAirPoints] = {VELTO_DECAL_AIR};
const float sTableDecalAir48[kAirPoints] = {VELTO_DECAL_AIR};
const float sTableDecalAir88[kAirPoints] = {VELTO_DECAL_AIR};
const float sTableDecalAir96[kAirPoints] = {VELTO_DECAL_AIR};
const int32_t sTableLongAir44[kAirPoints] = {VELTO_LONG_AIR};
const int32_t sTableLongAir48[kAirPoints] = {VELTO_LONG_AIR};
const int32_t sTableLongAir88[kAirPoints] = {VELTO_LONG_AIR};
const int32_t sTableLongAir96[kAirPoints] = {VELTO_LONG_AIR};
const float sTableVolAir44[kAirPoints] = {VELTO_VOL_AIR};
const float sTableVolAir48[kAirPoints] = {VELTO_VOL_AIR};
const float sTableVolAir88[kAirPoints] = {VELTO_VOL_AIR};
const float sTableVolAir96[kAirPoints] = {VELTO_VOL_AIR};

// Loudness shelves.
const float sTableParamFreqLoud[kLoudFreqPoints] = {20, 80, 200, 500, 1000, 3000, 7000, 12000, 20000};
// The low-shelf weights below are these weights in reverse order.
const float sTablePondGainLoudHS[kLoudFreqPoints] = {0, 0.18f, 0.35f, 0.49f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
const float sTablePondGainLoudLS[kLoudFreqPoints] = {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.49f, 0.35f, 0.18f, 0};
// The gain axis runs from -18 to 18 in steps of 6, with 0 at the centre entry.
const float sTableParamGainLoud[kLoudGainPoints] = {-18, -12, -6, 0, 6, 12, 18};
// This gain is 0 at the centre and holds at ±8 for every other point.
const float sTableGainLoudLS[kLoudGainPoints] = {-8, -8, -8, 0, 8, 8, 8};
// Each Q table here, and each frequency table below, is symmetric about the centre entry.
const float sTableQ2Res1LoudLS[kLoudGainPoints] = {1.4f, 0.7f, 0.5f, 0.4f, 0.5f, 0.7f, 1.4f};
const float sTableQ1Res2LoudLS[kLoudGainPoints] = {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f, 0.1f};
// The low-shelf frequency is 80 at the centre and falls to 30 at both ends. The high-shelf
// frequency below goes from 14000 at the centre to 7000 at both ends.
const float sTableFreqLoudLS[kLoudGainPoints] = {30, 40, 60, 80, 60, 40, 30};
const float sTableGainLoudHS[kLoudGainPoints] = {-29, -18, -12, 0, 12, 18, 29};
const float sTableQ2Res1LoudHS[kLoudGainPoints] = {0.26f, 0.38f, 0.45f, 0.5f, 0.45f, 0.38f, 0.26f};
const float sTableQ1Res2LoudHS[kLoudGainPoints] = {0.45f, 0.43f, 0.42f, 0.41f, 0.42f, 0.43f, 0.45f};
const float sTableFreqLoudHS[kLoudGainPoints] = {7000, 10000, 12000, 14000, 12000, 10000, 7000};
#undef VELTO_HALF5
#undef VELTO_HALF15
#undef VELTO_HALF60
#undef VELTO_DECAL_AIR
#undef VELTO_LONG_AIR
#undef VELTO_VOL_AIR
// clang-format on

} // namespace velto
