// CFiltrage12dB — the response lookups that place frequency, Q and gain on the design grids, the one-, two-
// and three-axis interpolation engines over the table sets, the bells' Air programme and the loudness
// shelves.
#include "filters/biquad_filter.h"

#include "filters/filter_tables.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{

// Compared for equality, so in a 3D set any gain entry of exactly 0 is read as the filter's own
// gain and never as a literal 0 dB.
constexpr float kMarqueurGain3D = 0.0f;    // a 3D set's gain entry that stands for the filter's gain
constexpr float kMarqueurGain2D = -400.0f; // the same in a 1D or 2D set (this value or below)
constexpr int32_t kTypeSansIIR = 1;        // design code: no IIR section at this point
constexpr int32_t kIndexSinCardAir = 12;   // 301 sinc taps
constexpr float kTauxFenetreAir = 0.8f;
constexpr int32_t kDesignCloche = 10; // the Air programme's reference section
constexpr int32_t kDesignClocheIIR = 12;
// Both limits are multiplied by RapportFreqEch before use, so at 88.2 kHz a bell under 40 Hz gets
// no correction and one over 40 kHz takes the Air programme.
constexpr float kFreqBellMin = 20.0f; // first and last bell grid frequencies at 44.1 kHz
constexpr float kFreqBellMax = 20000.0f;

// The enumerators are bit positions in a corner number: bit 0 picks the upper frequency point, bit
// 1 the upper Q point and bit 2 the upper gain point, so corner 5 is upper frequency, lower Q,
// upper gain.
enum Axis
{
    kAxisFreq = 0,
    kAxisRes = 1,
    kAxisGain = 2
};

// Half of 1e6 plus 16 still fits an int32_t, so the casts in placeGainShelf and placeGainBell stay
// defined before their clamp.
constexpr double kGainHorsAxe = 1.0e6; // dB: far beyond either gain axis, still an int position

/// A gain that can be turned into an axis index: a value beyond the axes is held far beyond them, and one
/// that is not a number lands on 0 dB.
double finiteGain(float gain) noexcept
{
    return std::isnan(gain) ? 0.0 : std::clamp(static_cast<double>(gain), -kGainHorsAxe, kGainHorsAxe);
}

/// One table set as the engines read it (null arrays are never read).
struct TableSet
{
    // Every array is indexed with Cell::index, so all share one flat layout: frequency outermost,
    // then Q, then gain.
    const int32_t* longCorr;
    const float* decal;
    const int32_t* longSin;
    const float* taux;
    const int32_t* type;
    const float* freq;
    const float* res1;
    const float* res2;
    const float* gain;
    // Read only by RechercheInterpolation3D for GainSortie; runEngine never touches it, and the 1D
    // and 2D sets leave it null.
    const float* vol;
};

} // namespace

namespace
{

/// The cell of an engine: the axes in use, their lower indices, fractions and sizes.
struct Cell
{
    // 1, 2 or 3: which of the filter's indices makeCell reads, and how runEngine picks the IIR
    // code and the axis that can switch the correction off.
    int32_t dims = 1;
    int32_t lo[3] = {};
    // Share of the upper point; read only on axes whose interp flag is set.
    float frac[3] = {};
    // Points per axis; an axis outside the set has size 1, which makes it drop out of index().
    int32_t size[3] = {1, 1, 1};
    // True only where lo has an upper neighbour; a flag can be set with a fraction of 0, and the
    // upper corners then still count in used().
    bool interp[3] = {};

    // Flat table index of a corner: each set bit adds 1 to that axis's lower index. With sizes
    // {10, 4, 7}, lo {2, 1, 3} and corner 3 the point is {3, 2, 3}, giving (3 x 4 + 2) x 7 + 3 =
    // 101.
    int32_t index(int32_t corner) const noexcept
    {
        int32_t at[3];
        for (int32_t a = 0; a < 3; ++a)
        {
            at[a] = lo[a] + (((corner >> a) & 1) != 0 ? 1 : 0);
        }
        return (at[kAxisFreq] * size[kAxisRes] + at[kAxisRes]) * size[kAxisGain] + at[kAxisGain];
    }
    // A corner belongs to the cell only when every upper bit it sets lies on an interpolated axis,
    // so k interpolated axes give 2^k corners, and corner 0 always belongs.
    bool used(int32_t corner) const noexcept
    {
        for (int32_t a = 0; a < 3; ++a)
        {
            if (((corner >> a) & 1) != 0 && !interp[a])
            {
                return false;
            }
        }
        return true;
    }
    // Multilinear weight over the interpolated axes only; over the used corners the weights add up
    // to 1. With a frequency fraction of 0.25 and a Q fraction of 0.5, corners 0 and 2 weigh 0.375
    // and corners 1 and 3 weigh 0.125.
    double weight(int32_t corner) const noexcept
    {
        double w = 1.0;
        for (int32_t a = 0; a < 3; ++a)
        {
            if (interp[a])
            {
                const double f = static_cast<double>(frac[a]);
                w *= ((corner >> a) & 1) != 0 ? f : 1.0 - f;
            }
        }
        return w;
    }
    // Weighted sum over the used corners, accumulated in double; it serves the int length table as
    // well as the float ones.
    template <typename T> float blend(const T* table) const noexcept
    {
        double sum = 0.0;
        for (int32_t c = 0; c < 8; ++c)
        {
            if (used(c))
            {
                sum += weight(c) * static_cast<double>(table[index(c)]);
            }
        }
        return static_cast<float>(sum);
    }
    /// The axis whose lower points decide whether there is a correction.
    int32_t firstAxis() const noexcept
    {
        const int32_t count = (interp[0] ? 1 : 0) + (interp[1] ? 1 : 0) + (interp[2] ? 1 : 0);
        // Only reached with at least one interpolated axis. With two axes in a 2D set, or all
        // three, frequency decides.
        if (count == 1)
        {
            return interp[kAxisFreq] ? kAxisFreq : (interp[kAxisRes] ? kAxisRes : kAxisGain);
        }
        if (count == 3 || dims == 2)
        {
            return kAxisFreq;
        }
        return interp[kAxisRes] ? kAxisRes : kAxisGain; // Q with gain or with frequency: Q; else gain
    }
};

} // namespace

namespace
{

// Writes the correction settings and the IIR switch, code and parameters from the cell's corners.
// Fields it does not reach keep what the caller stored before, such as the IIR parameters when the
// section ends up off.
void runEngine(CFiltrage12dB& f, const Cell& cell, const TableSet& set) noexcept
{
    // Correction settings.
    f.DecalSinCard = cell.blend(set.decal);
    f.TauxFenetre = cell.blend(set.taux);
    // The sinc size index is the largest over the used corners, not a blend, so a corner at
    // fraction 0 still counts; the clamp keeps it a valid index into sTableTailleSinCard.
    int32_t longSin = 0;
    for (int32_t c = 0; c < 8; ++c)
    {
        if (cell.used(c))
        {
            longSin = std::max(longSin, set.longSin[cell.index(c)]);
        }
    }
    f.IndexTailleSinCard = std::clamp(longSin, 0, kTailleSinCardEntries - 1);
    const bool any = cell.interp[0] || cell.interp[1] || cell.interp[2];
    int32_t longueur = 0;
    // With no interpolated axis, the single point's length is used as it stands, with a negative
    // length taken as 0.
    if (!any)
    {
        longueur = std::max(set.longCorr[cell.index(0)], 0);
    }
    else
    {
        // Any lower point on the first axis with a length of 0 or less turns the correction off,
        // while upper points at 0 only pull the blend down. In 1D, lengths 40 and 0 at fraction
        // 0.25 give 0.75 x 40 = 30, and the + 0.5 rounds this to 30; lengths 0 and 40 give 0.
        const int32_t first = cell.firstAxis();
        bool off = false;
        for (int32_t c = 0; c < 8; ++c)
        {
            if (cell.used(c) && ((c >> first) & 1) == 0 && set.longCorr[cell.index(c)] <= 0)
            {
                off = true;
            }
        }
        longueur = off ? 0 : static_cast<int32_t>(cell.blend(set.longCorr) + 0.5f);
    }
    // A length outside what the correction buffers hold is limited to them.
    f.LongueurCorrection = std::clamp(longueur, 0, kLongueurCorrectionMax);

    // IIR section on or off and its design code.
    const int32_t baseType = set.type[cell.index(0)];
    // In 3D the section is on unless a used corner has the no-IIR code. Corner 0's code is taken
    // only when all the used corners agree, or, with no interpolated axis, only when the section
    // stays on; otherwise ParamIIR.Type keeps the caller's code.
    if (cell.dims == 3)
    {
        f.IIROn = 1;
        bool same = true;
        for (int32_t c = 0; c < 8; ++c)
        {
            if (cell.used(c))
            {
                const int32_t t = set.type[cell.index(c)];
                if (t == kTypeSansIIR)
                {
                    f.IIROn = 0;
                }
                same = same && t == baseType;
            }
        }
        if (any ? same : f.IIROn == 1)
        {
            f.ParamIIR.Type = baseType;
        }
    }
    else
    {
        // Intended: a one-axis set ignores the upper point's code; a two-axis set asks the far corner only.
        f.IIROn = 0;
        f.ParamIIR.Type = baseType;
        if (baseType != kTypeSansIIR)
        {
            f.IIROn = 1;
        }
        if (cell.dims == 2 && cell.interp[kAxisFreq] && cell.interp[kAxisRes])
        {
            if (set.type[cell.index(3)] != kTypeSansIIR)
            {
                f.IIROn = 1;
            }
        }
        else if (cell.dims == 2 && any)
        {
            // With one interpolated axis in a 2D set, corner 1 is the upper frequency point and
            // corner 2 the upper Q point.
            const int32_t other = cell.interp[kAxisFreq] ? 1 : 2;
            if (set.type[cell.index(other)] != kTypeSansIIR)
            {
                f.IIROn = 1;
            }
        }
    }
    // With the section off, ParamIIR's Res1, Res2, Freq and Gain keep the caller's values.
    if (f.IIROn != 1)
    {
        return;
    }
    // IIR parameters, markers standing for the filter's own values.
    double res1 = 0.0, res2 = 0.0, freq = 0.0, gain = 0.0;
    for (int32_t c = 0; c < 8; ++c)
    {
        if (!cell.used(c))
        {
            continue;
        }
        const int32_t i = cell.index(c);
        const double w = cell.weight(c);
        // A frequency or Q entry of 0 or below stands for the filter's own Frequence or Q, so the
        // blend mixes table values with live ones: entries 0 and 2000 at weight 0.5 each, with
        // Frequence 1000, give 1500.
        const float fr = set.freq[i] <= 0.0f ? f.Frequence : set.freq[i];
        const float r1 = set.res1[i] <= 0.0f ? f.Q : set.res1[i];
        const float r2 = set.res2[i] <= 0.0f ? f.Q : set.res2[i];
        const bool marker = cell.dims == 3 ? set.gain[i] == kMarqueurGain3D : set.gain[i] <= kMarqueurGain2D;
        const float g = marker ? f.Gain : set.gain[i];
        res1 += w * static_cast<double>(r1);
        res2 += w * static_cast<double>(r2);
        freq += w * static_cast<double>(fr);
        gain += w * static_cast<double>(g);
    }
    f.ParamIIR.Res1 = static_cast<float>(res1);
    f.ParamIIR.Res2 = static_cast<float>(res2);
    f.ParamIIR.Freq = static_cast<float>(freq);
    f.ParamIIR.Gain = static_cast<float>(gain);
}

// Builds the cell from the indices and fractions the place methods stored. Axes beyond dims get
// size 1 and index 0, so they neither interpolate nor move index().
Cell makeCell(const CFiltrage12dB& f, int32_t dims, int32_t nFreq, int32_t nRes, int32_t nGain) noexcept
{
    Cell cell;
    cell.dims = dims;
    cell.size[kAxisFreq] = nFreq;
    cell.size[kAxisRes] = dims >= 2 ? nRes : 1;
    cell.size[kAxisGain] = dims == 3 ? nGain : 1;
    const int32_t idx[3] = {f.IndexFreq, dims >= 2 ? f.IndexRes : 0, dims == 3 ? f.IndexGain : 0};
    const float fr[3] = {f.FracFreq, f.FracRes, f.FracGain};
    for (int32_t a = 0; a < 3; ++a)
    {
        // A lower index on the last point, or clamped there, has no upper neighbour, so that axis
        // does not interpolate; its fraction is copied but never weighed.
        cell.lo[a] = std::clamp(idx[a], 0, cell.size[a] - 1);
        cell.frac[a] = fr[a];
        cell.interp[a] = cell.lo[a] < cell.size[a] - 1;
    }
    return cell;
}

} // namespace

// The tables arrive in the order Gain, Res2, Res1 and are put back in TableSet order; the set has
// no volume table, so GainSortie is not touched here.
void CFiltrage12dB::RechercheInterpolation1D(const int32_t* LongCorr, const float* decalSinCard,
                                             const int32_t* LongSinCard, const float* tauxFenetre,
                                             const int32_t* TypeIIR, const float* FreqIIR,
                                             const float* GainIIR, const float* Res2IIR, const float* Res1IIR,
                                             int32_t nFreq) noexcept
{
    const TableSet set{LongCorr, decalSinCard, LongSinCard, tauxFenetre, TypeIIR,
                       FreqIIR,  Res1IIR,      Res2IIR,     GainIIR,     nullptr};
    runEngine(*this, makeCell(*this, 1, nFreq, 1, 1), set);
}

// The tables are laid out frequency-major, with nRes Q points per frequency, the same way
// InitParamTableLp indexes them.
void CFiltrage12dB::RechercheInterpolation2D(const int32_t* LongCorr, const float* decalSinCard,
                                             const int32_t* LongSinCard, const float* tauxFenetre,
                                             const int32_t* TypeIIR, const float* FreqIIR,
                                             const float* GainIIR, const float* Res2IIR, const float* Res1IIR,
                                             int32_t nRes, int32_t nFreq) noexcept
{
    const TableSet set{LongCorr, decalSinCard, LongSinCard, tauxFenetre, TypeIIR,
                       FreqIIR,  Res1IIR,      Res2IIR,     GainIIR,     nullptr};
    runEngine(*this, makeCell(*this, 2, nFreq, nRes, 1), set);
}

void CFiltrage12dB::RechercheInterpolation3D(const int32_t* LongCorr, const float* decalSinCard,
                                             const int32_t* LongSinCard, const float* tauxFenetre,
                                             const int32_t* TypeIIR, const float* FreqIIR,
                                             const float* Res1IIR, const float* Res2IIR, const float* GainIIR,
                                             const float* Vol, int32_t nGain, int32_t nRes,
                                             int32_t nFreq) noexcept
{
    const TableSet set{LongCorr, decalSinCard, LongSinCard, tauxFenetre, TypeIIR,
                       FreqIIR,  Res1IIR,      Res2IIR,     GainIIR,     Vol};
    const Cell cell = makeCell(*this, 3, nFreq, nRes, nGain);
    // Blended over the same corners before runEngine, so GainSortie is set even when the IIR
    // section ends up off.
    GainSortie = cell.blend(Vol);
    runEngine(*this, cell, set);
}

// The grid is given at 44.1 kHz and scaled by RapportFreqEch. The search steps down from `from` to
// the first point at or below Frequence: with grid 100, 200 and ratio 1, Frequence 150 gives index
// 0 and fraction (100 - 150) / (100 - 200) = 0.5. At the last point the fraction is 0.
void CFiltrage12dB::placeFrequency(const float* grid, int32_t n, int32_t from) noexcept
{
    const float r = RapportFreqEch;
    int32_t i = std::min(from, n - 1);
    while (i > 0 && !(Frequence >= grid[i] * r))
    {
        --i;
    }
    IndexFreq = i;
    FracFreq = i < n - 1 ? (grid[i] * r - Frequence) / (grid[i] * r - grid[i + 1] * r) : 0.0f;
}

void CFiltrage12dB::placeRes(const float* grid, int32_t from) noexcept
{
    int32_t i = from;
    while (i > 0 && !(Q >= grid[i]))
    {
        --i;
    }
    IndexRes = i;
    // The last index has no next value; its fraction is never read.
    FracRes = i < from ? (grid[i] - Q) / (grid[i] - grid[i + 1]) : 0.0f;
}

// The grid runs in 2 dB steps and has two 0 dB points: positive gains count up from index 16 and
// negative ones down from 15, with 14 at -2 dB. +5 dB gives index 18 and fraction 0.5; -5 dB gives
// int(-2.499) = -2, so index 12 and fraction -2.5 - 12 + 15 = 0.5.
void CFiltrage12dB::placeGainShelf(float gain) noexcept
{
    const double g = finiteGain(gain);
    if (g >= 0.0)
    {
        // The + 0.001 lets a gain that lands a hair under a multiple of 2 dB after float rounding
        // take that point rather than the one below.
        IndexGain = static_cast<int32_t>(g * 0.5 + 0.001) + 16;
        FracGain = static_cast<float>(0.5 * g - IndexGain + 16);
    }
    else
    {
        IndexGain = static_cast<int32_t>(g * 0.5 + 0.001) + 14;
        FracGain = static_cast<float>(0.5 * g - IndexGain + 15);
    }
    // Past either end of the axis the point is held at that end with no fraction, so the gain
    // response stops at the table's edge.
    if (IndexGain < 0 || IndexGain > kGainPoints - 1)
    {
        IndexGain = std::clamp(IndexGain, 0, kGainPoints - 1);
        FracGain = 0.0f;
    }
}

// A single run of 2 dB steps with 0 dB at index 15: -3 dB gives int(13.5001) = 13 and fraction
// -1.5 - 13 + 15 = 0.5, halfway between -4 and -2 dB.
void CFiltrage12dB::placeGainBell(float gain) noexcept
{
    const double g = finiteGain(gain);
    IndexGain = static_cast<int32_t>(g * 0.5 + 0.0001 + 15.0);
    FracGain = static_cast<float>(0.5 * g - IndexGain + 15);
    if (IndexGain < 0 || IndexGain > kGainPoints - 1)
    {
        IndexGain = std::clamp(IndexGain, 0, kGainPoints - 1);
        FracGain = 0.0f;
    }
}

// Stores the uncorrected section in both records, with Q as both resonances; these stay in force
// when the lookup is skipped, and runEngine overwrites ParamIIR only as far as it reaches.
void CFiltrage12dB::commonRecords(int32_t code) noexcept
{
    ParamSurEch = ParamSection{Q, Q, Frequence, Gain, code};
    ParamIIR = ParamSurEch;
    IIROn = 1;
}

// A 1D lookup over frequency. A zero length at the lower grid point returns before the
// interpolation, so the IIR section keeps what commonRecords set.
void CFiltrage12dB::InitParamTableHp6(int32_t) noexcept
{
    commonRecords(2);
    // Below the first grid frequency, scaled to the current rate, there is no correction.
    if (CorrectionOn == 0 || Frequence < sTableFreqHp6[0] * RapportFreqEch)
    {
        LongueurCorrection = 0;
        return;
    }
    placeFrequency(sTableFreqHp6, kHp6FreqPoints, kHp6FreqPoints - 1);
    LongueurCorrection = sTableLongCorr_Hp6[IndexFreq];
    if (LongueurCorrection == 0)
    {
        return;
    }
    RechercheInterpolation1D(sTableLongCorr_Hp6, sTableDecalSinCard_Hp6, sTableLongSinCard_Hp6,
                             sTableTauxFenetre_Hp6, sTableTypeIIR_Hp6, sTableFreqIIR_Hp6, sTableGainIIR_Hp6,
                             sTableRes2IIR_Hp6, sTableRes1IIR_Hp6, kHp6FreqPoints);
    // Read with the index runEngine stored, which it has already clamped to this table.
    LongueurSinusCard = sTableTailleSinCard[IndexTailleSinCard];
}

// Unlike the 6 dB high-pass, the lookup runs even when the lower point's length is zero; runEngine
// then settles the length and the IIR settings.
void CFiltrage12dB::InitParamTableLp6(int32_t) noexcept
{
    commonRecords(4);
    if (CorrectionOn == 0 || Frequence < sTableFreqLp6[0] * RapportFreqEch)
    {
        LongueurCorrection = 0;
        return;
    }
    placeFrequency(sTableFreqLp6, kLp6FreqPoints, kLp6FreqPoints - 1);
    LongueurCorrection = sTableLongCorr_Lp6[IndexFreq];
    RechercheInterpolation1D(sTableLongCorr_Lp6, sTableDecalSinCard_Lp6, sTableLongSinCard_Lp6,
                             sTableTauxFenetre_Lp6, sTableTypeIIR_Lp6, sTableFreqIIR_Lp6, sTableGainIIR_Lp6,
                             sTableRes2IIR_Lp6, sTableRes1IIR_Lp6, kLp6FreqPoints);
    LongueurSinusCard = sTableTailleSinCard[IndexTailleSinCard];
}

void CFiltrage12dB::InitParamTableLp(int32_t) noexcept
{
    commonRecords(kDesignLowPass);
    if (CorrectionOn == 0 || Frequence < sTableFreqLp[0] * RapportFreqEch)
    {
        LongueurCorrection = 0;
        return;
    }
    placeFrequency(sTableFreqLp, kLpFreqPoints, kLpFreqPoints - 1);
    placeRes(sTableResLp, kLpResPoints - 1);
    // Frequency-major flat index with kLpResPoints Q points per frequency; runEngine replaces this
    // length with its own.
    LongueurCorrection = sTableLongCorr_Lp[IndexFreq * kLpResPoints + IndexRes];
    RechercheInterpolation2D(sTableLongCorr_Lp, sTableDecalSinCard_Lp, sTableLongSinCard_Lp,
                             sTableTauxFenetre_Lp, sTableTypeIIR_Lp, sTableFreqIIR_Lp, sTableGainIIR_Lp,
                             sTableRes2IIR_Lp, sTableRes1IIR_Lp, kLpResPoints, kLpFreqPoints);
    LongueurSinusCard = sTableTailleSinCard[IndexTailleSinCard];
}

// Both variants share the frequency, Q and gain grids and the volume table. The second variant's
// set has separate Res1 and Res2 tables; the first passes one resonance table for both.
void CFiltrage12dB::InitParamTableShelf(int32_t type) noexcept
{
    const bool bas = type == kReponsePlateauBas || type == kReponsePlateauBas2;
    const bool second = type == kReponsePlateauHaut2 || type == kReponsePlateauBas2;
    commonRecords(bas ? kDesignShelfLowered : kDesignShelfFirst);
    if (CorrectionOn == 0)
    {
        LongueurCorrection = 0;
        return;
    }
    // A low shelf is looked up as the high shelf of the opposite gain.
    if (bas)
    {
        Gain = -Gain;
    }
    if (Frequence < sTableFreqShelf[0] * RapportFreqEch)
    {
        // Every return after the flip restores the gain, so the caller's Gain is unchanged.
        if (bas)
        {
            Gain = -Gain;
        }
        LongueurCorrection = 0;
        return;
    }
    placeFrequency(sTableFreqShelf, kShelfFreqPoints, kShelfFreqPoints - 1);
    placeRes(sTableResShelf, kShelfResPoints - 1);
    // Placed with the flipped gain, so a -6 dB low shelf reads the +6 dB entries.
    placeGainShelf(Gain);
    if (second)
    {
        RechercheInterpolation3D(sTableLongCorr_ShelfIIR, sTableDecalSinCard_ShelfIIR,
                                 sTableLongSinCard_ShelfIIR, sTableTauxFenetre_ShelfIIR,
                                 sTableTypeIIR_ShelfIIR, sTableFreqIIR_ShelfIIR, sTableRes1IIR_ShelfIIR,
                                 sTableRes2IIR_ShelfIIR, sTableGainIIR_ShelfIIR, sTableVol_Shelf, kGainPoints,
                                 kShelfResPoints, kShelfFreqPoints);
    }
    else
    {
        RechercheInterpolation3D(sTableLongCorr_Shelf, sTableDecalSinCard_Shelf, sTableLongSinCard_Shelf,
                                 sTableTauxFenetre_Shelf, sTableTypeIIR_Shelf, sTableFreqIIR_Shelf,
                                 sTableResIIR_Shelf, sTableResIIR_Shelf, sTableGainIIR_Shelf, sTableVol_Shelf,
                                 kGainPoints, kShelfResPoints, kShelfFreqPoints);
    }
    LongueurSinusCard = sTableTailleSinCard[IndexTailleSinCard];
    if (ParamIIR.Res2 == 0.0f)
    {
        ParamIIR.Res2 = ParamIIR.Res1;
    }
    // For the low shelf the code becomes the lowered-shelf design unless the lookup left the
    // no-IIR code. The section's gain is then set back to the filter's own gain, not the blended
    // table value.
    if (bas)
    {
        if (ParamIIR.Type != kTypeSansIIR)
        {
            ParamIIR.Type = kDesignShelfLowered;
        }
        Gain = -Gain;
        ParamIIR.Gain = Gain;
    }
}

// The double bell designs its section with a quarter of Q and half the gain: Q 2 at 12 dB gives
// 0.5 and 6 dB. GainSortie starts at 1, and the 3D lookup replaces it from the volume table.
void CFiltrage12dB::InitParamTableBell(int32_t type) noexcept
{
    const bool double_ = type == kReponseDoubleCloche;
    const float res = double_ ? Q * 0.25f : Q;
    const float gain = double_ ? Gain * 0.5f : Gain;
    ParamSurEch.Res1 = res;
    ParamSurEch.Freq = Frequence;
    ParamSurEch.Gain = gain;
    ParamSurEch.Type = kDesignCloche;
    ParamIIR.Res1 = res;
    ParamIIR.Freq = Frequence;
    ParamIIR.Gain = gain;
    ParamIIR.Type = kDesignClocheIIR;
    GainSortie = 1.0f;
    IIROn = 1;
    if (CorrectionOn == 0 || Frequence < kFreqBellMin * RapportFreqEch)
    {
        LongueurCorrection = 0;
        return;
    }
    // Above the scaled top of the grid, the Air programme sets its own correction and section.
    if (Frequence > kFreqBellMax * RapportFreqEch)
    {
        programmeAir();
        return;
    }
    placeFrequency(sTableFreqBell, kBellFreqPoints, kBellFreqPoints - 1);
    placeRes(sTableResBell, kBellResPoints - 1);
    // The gain grid is placed with the full Gain, while the records hold the halved one for a
    // double bell.
    placeGainBell(Gain);
    RechercheInterpolation3D(sTableLongCorr_Bell, sTableDecalSinCard_Bell, sTableLongSinCard_Bell,
                             sTableTauxFenetre_Bell, sTableTypeIIR_Bell, sTableFreqIIR_Bell,
                             sTableResIIR_Bell, sTableResIIR_Bell, sTableGainIIR_Bell, sTableVol_Bell,
                             kGainPoints, kBellResPoints, kBellFreqPoints);
    LongueurSinusCard = sTableTailleSinCard[IndexTailleSinCard];
}

// A gain-driven programme with a fixed sinc size and window. The shift, correction length, output
// volume and section records are interpolated along sTableGainProgAir; it ends with the IIR
// section off and ParamIIR copying the oversampled record.
void CFiltrage12dB::programmeAir() noexcept
{
    IndexTailleSinCard = kIndexSinCardAir;
    LongueurSinusCard = sTableTailleSinCard[kIndexSinCardAir];
    TauxFenetre = kTauxFenetreAir;
    const float* decal = sTableDecalAir96;
    const int32_t* longueur = sTableLongAir96;
    const float* vol = sTableVolAir96;
    // Tables are chosen by exact rate: 44.1, 48 and 88.2 kHz have their own, and any other rate
    // uses the 96 set.
    if (FreqEch == 44100.0f)
    {
        decal = sTableDecalAir44;
        longueur = sTableLongAir44;
        vol = sTableVolAir44;
    }
    else if (FreqEch == 48000.0f)
    {
        decal = sTableDecalAir48;
        longueur = sTableLongAir48;
        vol = sTableVolAir48;
    }
    else if (FreqEch == 88200.0f)
    {
        decal = sTableDecalAir88;
        longueur = sTableLongAir88;
        vol = sTableVolAir88;
    }
    const float* p = sTableGainProgAir;
    const int32_t last = kAirPoints - 1;
    if (Gain >= p[last])
    {
        IndexGain = last;
        DecalSinCard = decal[last];
        LongueurCorrection = longueur[last];
        GainSortie = vol[last];
        ParamSurEch.Freq = sTableFreqAir[last];
        ParamSurEch.Res1 = sTableResAir[last];
        ParamSurEch.Gain = sTableGainAir[last];
    }
    else
    {
        // Gain lies below the last point here, so with two or more points the search always leaves
        // it and i + 1 stays on the grid.
        int32_t i = last;
        while (i > 0 && !(Gain >= p[i]))
        {
            --i;
        }
        IndexGain = i;
        FracGain = (p[i] - Gain) / (p[i] - p[i + 1]);
        const float f = FracGain;
        const auto lerp = [f, i](const float* t) { return (1.0f - f) * t[i] + f * t[i + 1]; };
        DecalSinCard = lerp(decal);
        // The length is blended as a float and held between -1 and 1000 so that the cast to int is
        // defined. It is then limited to the correction buffers; truncation turns a blend of 37.9
        // into 37.
        const float l =
            (1.0f - f) * static_cast<float>(longueur[i]) + f * static_cast<float>(longueur[i + 1]);
        LongueurCorrection =
            std::clamp(static_cast<int32_t>(std::clamp(l, -1.0f, 1000.0f)), 0, kLongueurCorrectionMax);
        GainSortie = lerp(vol);
        ParamSurEch.Freq = lerp(sTableFreqAir);
        ParamSurEch.Res1 = lerp(sTableResAir);
        ParamSurEch.Gain = lerp(sTableGainAir);
    }
    ParamSurEch.Type = kDesignCloche;
    ParamIIR.Type = kDesignCloche;
    ParamIIR.Res1 = ParamSurEch.Res1;
    ParamIIR.Freq = ParamSurEch.Freq;
    ParamIIR.Gain = ParamSurEch.Gain;
    IIROn = 0;
}

// No FIR correction, only an IIR high or low shelf. The frequency picks a weight for the filter's
// gain, the weighted gain is placed on its own grid, and that position reads the section's gain,
// resonances and frequency through ParamVersTable. Unlike the other lookups, this frequency grid
// is not scaled by the rate.
void CFiltrage12dB::InitParamTableLoud(int32_t haut) noexcept
{
    IIROn = 1;
    LongueurCorrection = 0;
    const float* pf = sTableParamFreqLoud;
    int32_t i = kLoudFreqPoints - 1;
    while (i > 0 && !(Frequence >= pf[i]))
    {
        --i;
    }
    IndexFreq = i;
    // Past the last grid point there is no next value: the position holds at the last point.
    FracFreq = i < kLoudFreqPoints - 1 ? (pf[i] - Frequence) / (pf[i] - pf[i + 1]) : 0.0f;
    // The grid position is scaled by 1/8 into ParamVersTable's 0 to 1 range, which scales it back
    // by n - 1. With a rising grid, a frequency below the first point gives a negative fraction,
    // and ParamVersTable then reads the first entry.
    const float xF = (static_cast<float>(IndexFreq) + FracFreq) * 0.125f;
    const float wHaut = ParamVersTable(xF, sTablePondGainLoudHS, kLoudFreqPoints);
    const float wBas = ParamVersTable(xF, sTablePondGainLoudLS, kLoudFreqPoints);
    // The high-shelf or low-shelf weight scales the filter's gain before it is placed on the gain
    // grid.
    const float g = Gain * (haut != 0 ? wHaut : wBas);
    const float* pg = sTableParamGainLoud;
    int32_t j = kLoudGainPoints - 1;
    while (j > 0 && !(g >= pg[j]))
    {
        --j;
    }
    IndexGain = j;
    FracGain = j < kLoudGainPoints - 1 ? (pg[j] - g) / (pg[j] - pg[j + 1]) : 0.0f;
    // The gain position is scaled by 1/6 in the same way.
    const float xG = (static_cast<float>(IndexGain) + FracGain) * 0.16666667f;
    if (haut != 0)
    {
        ParamIIR.Gain = ParamVersTable(xG, sTableGainLoudHS, kLoudGainPoints);
        ParamIIR.Res1 = ParamVersTable(xG, sTableQ2Res1LoudHS, kLoudGainPoints);
        ParamIIR.Res2 = ParamVersTable(xG, sTableQ1Res2LoudHS, kLoudGainPoints);
        ParamIIR.Freq = ParamVersTable(xG, sTableFreqLoudHS, kLoudGainPoints);
        ParamIIR.Type = kDesignHighShelf;
    }
    else
    {
        ParamIIR.Gain = ParamVersTable(xG, sTableGainLoudLS, kLoudGainPoints);
        ParamIIR.Res1 = ParamVersTable(xG, sTableQ2Res1LoudLS, kLoudGainPoints);
        ParamIIR.Res2 = ParamVersTable(xG, sTableQ1Res2LoudLS, kLoudGainPoints);
        ParamIIR.Freq = ParamVersTable(xG, sTableFreqLoudLS, kLoudGainPoints);
        ParamIIR.Type = kDesignShelfLast;
    }
}

// A linear read at a position x from 0 to 1 across n entries: n = 9 and x = 0.3 give p = 2.4, so
// 0.6 x table[2] + 0.4 x table[3]. Positions at or past either end return that end's entry, so i +
// 1 never passes n - 1.
float CFiltrage12dB::ParamVersTable(float x, const float* table, int32_t n) noexcept
{
    if (x >= 1.0f)
    {
        return table[n - 1];
    }
    if (!(x > 0.0f))
    {
        return table[0]; // also a position that is not a number
    }
    const double p = static_cast<double>(x) * static_cast<double>(n - 1);
    const int32_t i = static_cast<int32_t>(p);
    const double f = p - i;
    return static_cast<float>((1.0 - f) * static_cast<double>(table[i]) +
                              f * static_cast<double>(table[i + 1]));
}

} // namespace velto
