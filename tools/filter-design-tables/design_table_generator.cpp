// DesignTableGenerator — the rules behind the shelf, second-shelf and bell design sets.
//
// Each set is laid out frequency x Q x gain (gain fastest). The rules reproduce every row the sets are known
// by exactly and keep every entry inside the known ranges and marker conventions; between those rows they
// carry the rows' shapes across frequency and Q with power laws whose exponents are solved from the known
// extremes. Values are rounded as the known rows are written (Hz to 1, dB and Q to 0.01 or 0.001).
// The sinc centres of the equaliser's shelf set are fitted: at each point, the centre (on its side of 0.5)
// that brings the corrected filter closest to the analogue shelf, measured through the filter itself.
#include "design_table_generator.h"
#include "dsp/constants.h"

#include "filters/biquad_filter.h"
#include "filters/filter_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velto::tools
{
namespace
{

constexpr int32_t kFreqPoints = 21;
constexpr int32_t kGainPoints = 31;
constexpr int32_t kShelfRes = 6;
constexpr int32_t kBellRes = 12;
constexpr float kFreqGrid[kFreqPoints] = {20,    100,   200,   300,   500,   700,   1000,
                                          1400,  2000,  3000,  4000,  5000,  7000,  10000,
                                          12000, 14000, 16000, 17000, 18000, 19000, 20000};
constexpr float kShelfResGrid[kShelfRes] = {0.3f, 0.5f, 0.7f, 1, 1.4f, 2};
constexpr float kBellResGrid[kBellRes] = {0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1, 1.4f, 2, 3, 5, 7};

double roundTo(double v, double step)
{
    return std::round(v / step) * step;
}

/// Shelf gain point: 0..15 = -30..0 dB reached from below, 16..30 = 0..+28 dB.
double shelfGain(int32_t k)
{
    return k <= 15 ? 2.0 * (k - 15) : 2.0 * (k - 16);
}

size_t at(int32_t f, int32_t q, int32_t k, int32_t nRes)
{
    return static_cast<size_t>((f * nRes + q) * kGainPoints + k);
}

// ---- shelf set ----
// The known row: 10 kHz, Q 1, lengths 22 .. 10 .. 22, sinc centre 0.316 .. 0.5 .. 0.684.
constexpr double kShelfBaseLength = 10.0; // taps at 10 kHz, Q 1, near 0 dB
constexpr double kShelfLengthFreqExp = 0.6;
constexpr double kShelfLengthQExp = 0.5;
constexpr double kShelfMaxSteps = 12.0;  // 22 - 10 at 10 kHz, Q 1
constexpr double kShelfDecal10k = 0.184; // 0.5 - 0.316
constexpr double kShelfDecalMax = 0.332; // 0.5 - 0.168, at 20 kHz, Q 2, full gain
constexpr int32_t kShelfMinLength = 6;
// Corrected sections of the deep Q 2 cuts: the ranges they are fitted in.
constexpr double kSectionFreqMin = 3030.0, kSectionFreqMax = 12000.0;
constexpr double kSectionGainMin = -37.75, kSectionGainMax = -6.32;
constexpr double kSectionResMin = 1.88, kSectionResMax = 2.0;
constexpr int32_t kShelfMaxLength = 40;
constexpr double kCorrectionAloneSpan = 100000.0; // taps x Hz: 10 taps at 10 kHz, 20 at 5 kHz

} // namespace

namespace
{

constexpr double kFs = 44100.0;
constexpr int32_t kProbeBlocks = 12; // 528 samples of impulse response
constexpr double kProbeLow = 200.0;  // measured band, Hz
constexpr double kProbeHigh = 20000.0;
constexpr double kProbeStep = 1.1;

/// The analogue shelf the table corrects toward: high (code 6, corner x G^1/4) or low (code 8, corner /
/// G^1/4).
double analogueShelfDb(bool high, double f0, double db, double q, double f)
{
    const double g = std::pow(10.0, db / 20.0);
    const double corner = high ? f0 * std::pow(g, 0.25) : f0 / std::pow(g, 0.25);
    const double w = 2.0 * kPi * corner;
    const double o = 2.0 * kPi * f;
    const double re = w * w - o * o; // s^2 + w^2 at s = j o
    const double den = std::hypot(re, w / q * o);
    const double num = high ? std::hypot(w * w - g * o * o, w / q * std::sqrt(g) * o)
                            : std::hypot(g * w * w - o * o, w / q * std::sqrt(g) * o);
    return 20.0 * std::log10(num / den);
}

/// Largest dB distance between the corrected filter (one table entry, installed as the lookup would) and the
/// analogue shelf, over the measured band.
double shelfError(bool high, double f0, double entryGain, double q, const DesignSet& s, size_t i, float decal)
{
    CFiltrage12dB filter;
    if (filter.Init(static_cast<float>(kFs), 44) != 0)
    {
        return 1e9;
    }
    const float gain = static_cast<float>(high ? entryGain : -entryGain);
    const int32_t code = high ? 6 : 8;
    const float ff = static_cast<float>(f0);
    const float fq = static_cast<float>(q);
    filter.TableOn = 0;
    filter.CorrectionOn = 1;
    filter.IIROn = 1;
    filter.CalculCoefficientSurEch(ff, fq, fq, gain, code, &filter.SectionSurEch1);
    filter.IIROn = s.typeIIR[i] == 1 ? 0 : 1;
    const float fIIR = s.freqIIR[i] > 0.0f ? s.freqIIR[i] : ff;
    const float qIIR = s.res1IIR[i] > 0.0f ? s.res1IIR[i] : fq;
    const float gIIR = high && s.gainIIR[i] != 0.0f ? s.gainIIR[i] : gain;
    filter.CalculCoefficientIIR(fIIR, qIIR, qIIR, gIIR, code, &filter.Section1);
    filter.SectionImpulsion1 = filter.Section1;
    filter.LongueurCorrection = s.longCorr[i];
    filter.DecalSinCard = decal;
    filter.IndexTailleSinCard = s.longSinCard[i];
    filter.LongueurSinusCard = sTableTailleSinCard[s.longSinCard[i]];
    filter.TauxFenetre = s.tauxFenetre[i];
    filter.EtapeCalcul = kEtapeConception;
    filter.CalculFiltreDirecte();
    filter.TableOn = 0;
    filter.FonduCorrection = 1.0f;
    filter.ReStart();
    std::vector<float> h;
    std::vector<float> in(44, 0.0f), out(44);
    in[0] = 1.0f;
    for (int32_t b = 0; b < kProbeBlocks; ++b)
    {
        filter.Filtrage12dB(in.data(), out.data(), 44);
        h.insert(h.end(), out.begin(), out.end());
        in[0] = 0.0f;
    }
    double worst = 0.0;
    for (double f = kProbeLow; f < kProbeHigh; f *= kProbeStep)
    {
        const double step = -2.0 * kPi * f / kFs;
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < h.size(); ++n)
        {
            re += static_cast<double>(h[n]) * std::cos(step * static_cast<double>(n));
            im += static_cast<double>(h[n]) * std::sin(step * static_cast<double>(n));
        }
        const double db = 10.0 * std::log10(re * re + im * im + 1e-30);
        worst =
            std::max(worst, std::fabs(db - analogueShelfDb(high, f0, high ? entryGain : -entryGain, q, f)));
    }
    return worst;
}

/// The centre on [lo, hi] that minimises the worse of the high-shelf and low-shelf errors: a coarse pass in
/// steps of 0.02, then steps of 0.002 around the best.
float fitDecal(double f0, double entryGain, double q, const DesignSet& s, size_t i, double lo, double hi)
{
    const auto cost = [&](double d)
    {
        const float df = static_cast<float>(d);
        return std::max(shelfError(true, f0, entryGain, q, s, i, df),
                        shelfError(false, f0, entryGain, q, s, i, df));
    };
    double best = 0.5, bestCost = cost(0.5);
    for (double d = lo; d <= hi + 1e-9; d += 0.02)
    {
        const double c = cost(d);
        if (c < bestCost)
        {
            best = d;
            bestCost = c;
        }
    }
    const double centre = best;
    for (double d = std::max(lo, centre - 0.02); d <= std::min(hi, centre + 0.02) + 1e-9; d += 0.002)
    {
        const double c = cost(d);
        if (c < bestCost)
        {
            best = d;
            bestCost = c;
        }
    }
    return static_cast<float>(roundTo(best, 0.001));
}

/// Fits the corrected section (frequency, gain, Q) of one entry inside the known ranges by a coordinate
/// search with halving steps; the cost is the worse of the high- and low-shelf errors at the entry's centre.
void fitSection(double f0, double entryGain, double q, DesignSet& s, size_t i)
{
    const auto cost = [&]()
    {
        return std::max(shelfError(true, f0, entryGain, q, s, i, s.decalSinCard[i]),
                        shelfError(false, f0, entryGain, q, s, i, s.decalSinCard[i]));
    };
    double best = cost();
    double steps[3] = {0.02 * f0, 1.0, 0.04};
    const double lo[3] = {kSectionFreqMin, kSectionGainMin, kSectionResMin};
    const double hi[3] = {kSectionFreqMax, kSectionGainMax, kSectionResMax};
    float* values[3] = {&s.freqIIR[i], &s.gainIIR[i], &s.res1IIR[i]};
    const double rounding[3] = {1.0, 0.01, 0.001};
    for (int32_t round = 0; round < 6; ++round)
    {
        for (int32_t c = 0; c < 3; ++c)
        {
            for (const double sign : {1.0, -1.0})
            {
                const float old = *values[c];
                *values[c] = static_cast<float>(roundTo(
                    std::clamp(static_cast<double>(old) + sign * steps[c], lo[c], hi[c]), rounding[c]));
                const double now = cost();
                if (now < best)
                {
                    best = now;
                }
                else
                {
                    *values[c] = old;
                }
            }
            steps[c] *= 0.5;
        }
    }
}

} // namespace

void DesignSet::resize(size_t n)
{
    for (auto* v : {&longCorr, &longSinCard, &typeIIR})
    {
        v->assign(n, 0);
    }
    for (auto* v : {&decalSinCard, &tauxFenetre, &freqIIR, &gainIIR, &res1IIR, &res2IIR, &vol})
    {
        v->assign(n, 0.0f);
    }
}

DesignSet shapeShelfSet()
{
    DesignSet s;
    s.resize(static_cast<size_t>(kFreqPoints * kShelfRes * kGainPoints));
    const double decalQExp = std::log2(kShelfDecalMax / (kShelfDecal10k * std::sqrt(2.0)));
    for (int32_t fi = 0; fi < kFreqPoints; ++fi)
    {
        const double f = kFreqGrid[fi];
        for (int32_t qi = 0; qi < kShelfRes; ++qi)
        {
            const double q = kShelfResGrid[qi];
            for (int32_t k = 0; k < kGainPoints; ++k)
            {
                const size_t i = at(fi, qi, k, kShelfRes);
                const double g = shelfGain(k);
                const bool correction = f > 2000.0 || (f == 2000.0 && q >= 1.0);
                s.typeIIR[i] = (f >= 14000.0 || (f >= 5000.0 && k >= 15 && q >= 0.7)) ? 1 : 6;
                s.decalSinCard[i] = 0.5f;
                if (correction)
                {
                    const double steps = std::min(kShelfMaxSteps, k <= 15 ? std::max(0.0, -g / 2.0 - 2.0)
                                                                          : std::max(0.0, g / 2.0 - 1.0));
                    const double base = kShelfBaseLength * std::pow(f / 10000.0, kShelfLengthFreqExp) *
                                        std::pow(q, kShelfLengthQExp);
                    int32_t length = static_cast<int32_t>(std::lround(base * (1.0 + steps / 10.0)));
                    if (s.typeIIR[i] == 1)
                    {
                        // The correction alone carries the shelf: it needs the shelf's ring, longer lower
                        // down.
                        length =
                            std::max(length, static_cast<int32_t>(std::lround(kCorrectionAloneSpan / f)));
                    }
                    s.longCorr[i] = std::clamp(length, kShelfMinLength, kShelfMaxLength);
                    s.longSinCard[i] = f < 4000.0 ? 10 : (f >= 16000.0 && q >= 1.4 ? 12 : 11);
                    s.tauxFenetre[i] = f == 2000.0 ? 0.5f : (f == 3000.0 ? 0.65f : 0.8f);
                    const double dev = kShelfDecal10k * std::sqrt(f / 10000.0) * std::pow(q / 1.0, decalQExp);
                    const double share = k <= 15 ? g / 30.0 : g / 28.0;
                    s.decalSinCard[i] = static_cast<float>(roundTo(0.5 + dev * share, 0.001));
                }
                // Corrected sections of the deep Q 2 cuts between 3 and 12 kHz.
                const int32_t lastCut = f == 10000.0 ? 5 : (f == 12000.0 ? 3 : 12);
                if (qi == kShelfRes - 1 && f >= 3000.0 && f <= 12000.0 && k <= lastCut)
                {
                    // Start values inside the known ranges; buildShelfSet fits them.
                    s.freqIIR[i] = static_cast<float>(
                        std::clamp(std::round(f * 1.01), kSectionFreqMin, kSectionFreqMax));
                    s.gainIIR[i] = static_cast<float>(std::clamp(g, kSectionGainMin, kSectionGainMax));
                    s.res1IIR[i] = static_cast<float>(kSectionResMax);
                }
            }
        }
    }
    s.res2IIR = s.res1IIR; // one Q array in this set
    return s;
}

DesignSet buildShelfSet()
{
    DesignSet s = shapeShelfSet();
    for (int32_t fi = 0; fi < kFreqPoints; ++fi)
    {
        for (int32_t qi = 0; qi < kShelfRes; ++qi)
        {
            if (kFreqGrid[fi] == 10000.0f && kShelfResGrid[qi] == 1.0f)
            {
                continue; // the known row stays as it is
            }
            for (int32_t k = 0; k < kGainPoints; ++k)
            {
                const size_t i = at(fi, qi, k, kShelfRes);
                const double g = shelfGain(k);
                if (s.freqIIR[i] > 0.0f)
                {
                    fitSection(kFreqGrid[fi], g, kShelfResGrid[qi], s, i);
                }
                if (s.longCorr[i] <= 0 || g == 0.0)
                {
                    continue;
                }
                const double lo = g < 0.0 ? 0.5 - kShelfDecalMax : 0.5;
                const double hi = g < 0.0 ? 0.5 : 0.5 + kShelfDecalMax;
                s.decalSinCard[i] = fitDecal(kFreqGrid[fi], g, kShelfResGrid[qi], s, i, lo, hi);
            }
        }
    }
    s.res2IIR = s.res1IIR;
    return s;
}

namespace
{

// The known row of the second shelf set: 18 kHz, Q 1.
constexpr float kRow18Freq[kGainPoints] = {10486, 11006, 11252, 11490, 11719, 11940, 12360, 12560,
                                           12752, 13117, 13117, 13291, 13459, 13459, 13621, 13621,
                                           13621, 13621, 13459, 13459, 13291, 13117, 12752, 12560,
                                           12154, 11940, 11719, 11490, 11006, 10751, 10751};
constexpr float kRow18Gain[kGainPoints] = {
    -18,  -17,  -16,  -15,  -14,  -13,  -12,  -10.6f, -9.6f, -8.6f, -7.6f, -6.4f, -4.8f, -3.3f, -1.7f, 0,
    1.7f, 3.3f, 4.6f, 6.2f, 7.4f, 8.6f, 9.6f, 10.6f,  11.4f, 12.6f, 13.6f, 14.6f, 15.6f, 16.6f, 18};
constexpr double kShelfIIRFreqMin = 2859.0;  // at 3 kHz
constexpr double kShelfIIRFreqMax = 14357.0; // at 20 kHz
constexpr double kShelfIIRGainMin = -31.1;
constexpr double kShelfIIRGainMax = 31.3;

double piecewiseQ(double q, double at07, double at2)
{
    return q <= 1.0 ? at07 + (1.0 - at07) * (q - 0.7) / 0.3 : 1.0 + (at2 - 1.0) * (q - 1.0);
}

} // namespace

DesignSet buildShelfIIRSet()
{
    DesignSet s;
    s.resize(static_cast<size_t>(kFreqPoints * kShelfRes * kGainPoints));
    // The corner sits below the nominal frequency by a share that grows with frequency (power p) and with Q
    // above 1 (power e); both are solved from the extreme frequencies.
    double dMin = 1.0, dMax = 0.0;
    for (float v : kRow18Freq)
    {
        dMin = std::min(dMin, 1.0 - v / 18000.0);
        dMax = std::max(dMax, 1.0 - v / 18000.0);
    }
    const double p = std::log((1.0 - kShelfIIRFreqMax / 20000.0) / dMin) / std::log(20000.0 / 18000.0);
    const double e = std::log2((1.0 - kShelfIIRFreqMin / 3000.0) / (dMax * std::pow(3000.0 / 18000.0, p)));
    // The section gain leaves the nominal gain toward the known row as frequency rises; the low-frequency
    // excess is solved from the extreme gains at 3 kHz.
    const double w3 = 3000.0 / 18000.0;
    const double cutExcess = ((kShelfIIRGainMin - (kRow18Gain[0] + 30.0) * w3) / -30.0 - 1.0) / (1.0 - w3);
    const double boostExcess = ((kShelfIIRGainMax - (kRow18Gain[30] - 28.0) * w3) / 28.0 - 1.0) / (1.0 - w3);
    for (int32_t fi = 0; fi < kFreqPoints; ++fi)
    {
        const double f = kFreqGrid[fi];
        for (int32_t qi = 0; qi < kShelfRes; ++qi)
        {
            const double q = kShelfResGrid[qi];
            for (int32_t k = 0; k < kGainPoints; ++k)
            {
                const size_t i = at(fi, qi, k, kShelfRes);
                s.typeIIR[i] = 6;
                s.decalSinCard[i] = 0.5f;
                if (f < 3000.0 || q < 0.7)
                {
                    continue; // markers: the filter's own values
                }
                const double g = shelfGain(k);
                const double d = 1.0 - kRow18Freq[k] / 18000.0;
                const double qShare = std::max(1.0, std::pow(q, e));
                s.freqIIR[i] =
                    static_cast<float>(std::round(f * (1.0 - d * std::pow(f / 18000.0, p) * qShare)));
                const double w = f / 18000.0;
                const double excess = g < 0.0 ? cutExcess : boostExcess;
                const double gain = g * (1.0 + excess * (1.0 - w)) + (kRow18Gain[k] - g) * w;
                s.gainIIR[i] = static_cast<float>(roundTo(gain, 0.01));
                const double r1 = 0.86 - 0.43 * k / 30.0;
                const double r2 = 0.43 + 0.41 * k / 30.0;
                s.res1IIR[i] =
                    static_cast<float>(roundTo(r1 * piecewiseQ(q, 0.29 / 0.43, 1.3 / 0.86), 0.001));
                s.res2IIR[i] =
                    static_cast<float>(roundTo(r2 * piecewiseQ(q, 0.29 / 0.43, 1.4 / 0.84), 0.001));
            }
        }
    }
    return s;
}

namespace
{

// Known bell rows (21 gain points from -20 to +20 dB, i.e. points 5 to 25).
constexpr float kBellShape[11] = {1.73f,  1.55f,  1.415f, 1.325f, 1.25f, 1.195f,
                                  1.152f, 1.117f, 1.097f, 1.075f, 1.055f};
constexpr float kBell10kGain[6] = {-19.32f, -17.52f, -15.59f, -13.65f, -11.7f, -9.79f};
constexpr float kBell10kRes[6] = {1.365f, 1.4f, 1.42f, 1.44f, 1.47f, 1.51f};
constexpr double kBellGainLimit = 29.82;
constexpr double kBellResMin = 0.245;
constexpr double kBellResMax = 13.98;

struct LongEntry
{
    float f;
    float q;
    int32_t length;
};
// The longest corrections, at +10 dB (beyond the 50 taps the filter holds; the lookup limits them).
constexpr LongEntry kLongEntries[] = {{10000, 0.3f, 53}, {12000, 0.3f, 55}, {14000, 0.3f, 57},
                                      {16000, 0.3f, 59}, {10000, 0.1f, 54}, {12000, 0.1f, 56},
                                      {14000, 0.1f, 58}};

} // namespace

DesignSet buildBellSet()
{
    DesignSet s;
    s.resize(static_cast<size_t>(kFreqPoints * kBellRes * kGainPoints));
    const double lengthMaxExp = std::log10(2.6);        // 10 taps at 1 kHz, 26 at 10 kHz (Q 1)
    const double lengthMinExp = std::log10(26.0 / 3.0); // 3 taps at 1 kHz, 26 at 10 kHz
    for (int32_t fi = 0; fi < kFreqPoints; ++fi)
    {
        const double f = kFreqGrid[fi];
        for (int32_t qi = 0; qi < kBellRes; ++qi)
        {
            const double q = kBellResGrid[qi];
            for (int32_t k = 0; k < kGainPoints; ++k)
            {
                const size_t i = at(fi, qi, k, kBellRes);
                const double g = 2.0 * (k - 15);
                const int32_t d = std::abs(k - 15);
                const bool inner = d <= 10;
                int32_t length = 0;
                if (f > 20.0 && qi > 0 && inner)
                {
                    const bool highBand = f == 16000.0 || f == 18000.0 || f == 19000.0 || f == 20000.0;
                    if (qi == 1 && (highBand || (f >= 100.0 && f <= 4000.0 && d == 10)))
                    {
                        length = -1;
                    }
                    else
                    {
                        const double lMax = 10.0 * std::pow(f / 1000.0, lengthMaxExp);
                        const double lMin = 3.0 * std::pow(f / 1000.0, lengthMinExp);
                        const double l = std::min(lMax, lMin + d) * std::pow(q, 0.3);
                        length = std::clamp(static_cast<int32_t>(std::lround(l)), 1, 50);
                    }
                }
                for (const LongEntry& e : kLongEntries)
                {
                    if (f == e.f && static_cast<float>(q) == e.q && k == 20)
                    {
                        length = e.length;
                    }
                }
                s.longCorr[i] = length;
                const bool correction = length > 0;
                s.typeIIR[i] = !inner ? 10 : ((f >= 10000.0 && q >= 0.3 && g >= -8.0) ? 1 : 11);
                s.decalSinCard[i] = 0.5f;
                if (correction)
                {
                    s.longSinCard[i] = f <= 4000.0    ? 11
                                       : f <= 5000.0  ? 10
                                       : f <= 7000.0  ? 9
                                       : f <= 12000.0 ? 8
                                       : f <= 17000.0 ? 7
                                                      : 6;
                    s.tauxFenetre[i] = f <= 2000.0    ? 0.5f
                                       : f <= 5000.0  ? 0.6f
                                       : f <= 7000.0  ? 0.65f
                                       : f <= 14000.0 ? 0.7f
                                                      : 0.8f;
                    if (g != 0.0)
                    {
                        const double reach = std::sqrt(f / 20000.0) * std::fabs(g) / 20.0;
                        const double decal = g < 0.0 ? 0.5 + 0.202 * reach : 0.5 - 0.125 * reach;
                        s.decalSinCard[i] = static_cast<float>(roundTo(decal, 0.001));
                    }
                }
                // Section frequency raised to 20 kHz for the wide bells high up.
                const bool wideHigh =
                    f >= 14000.0 && f <= 19000.0 && inner &&
                    (qi <= 1 || (qi == 2 && ((f == 18000.0 && k <= 18) || (f == 19000.0 && k <= 17))));
                if (wideHigh)
                {
                    s.freqIIR[i] = 20000.0f;
                }
                // Section gain corrected for the narrower bells from 7 kHz up.
                const bool gainHigh = f >= 10000.0 && f <= 17000.0 && q >= 0.3 && s.typeIIR[i] == 11;
                const bool gain7k = f == 7000.0 && inner && (q >= 5.0 || (q == 3.0 && d >= 9));
                if (gainHigh || gain7k)
                {
                    const double factor = 0.975 * std::pow(f / 10000.0, 0.4) * std::pow(q, 0.11);
                    s.gainIIR[i] = static_cast<float>(
                        roundTo(std::clamp(g * factor, -kBellGainLimit, kBellGainLimit), 0.01));
                }
                if (s.typeIIR[i] == 11 && correction)
                {
                    const double r = q * kBellShape[d] * std::pow(f / 1000.0, 0.107);
                    s.res1IIR[i] =
                        static_cast<float>(roundTo(std::clamp(r, kBellResMin, kBellResMax), 0.001));
                }
                s.vol[i] = 1.0f;
                if (f == 19000.0 && q >= 1.0 && q <= 5.0 && d <= 3)
                {
                    s.vol[i] = static_cast<float>(roundTo(0.99 + 0.003 * d, 0.001));
                }
            }
        }
    }
    // The known rows at 1 kHz and 10 kHz, Q 1.
    for (int32_t j = 0; j < 6; ++j)
    {
        const size_t i = at(13, 6, 5 + j, kBellRes);
        s.gainIIR[i] = kBell10kGain[j];
        s.res1IIR[i] = kBell10kRes[j];
    }
    for (int32_t k = 5; k <= 25; ++k)
    {
        s.res1IIR[at(6, 6, k, kBellRes)] = kBellShape[std::abs(k - 15)];
    }
    s.res2IIR = s.res1IIR; // one Q array in this set
    return s;
}

namespace
{

std::string number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    std::string out = text;
    if (out.find_first_of(".e") != std::string::npos)
    {
        out += 'f';
    }
    return out;
}

std::string number(int32_t v)
{
    return std::to_string(v);
}

template <typename T>
void array(std::string& out, const char* type, const char* name, const char* size, const std::vector<T>& v,
           int32_t nRes, const float* resGrid)
{
    out += "const ";
    out += type;
    out += ' ';
    out += name;
    out += '[';
    out += size;
    out += "] = {\n";
    for (int32_t f = 0; f < kFreqPoints; ++f)
    {
        for (int32_t q = 0; q < nRes; ++q)
        {
            out += "    ";
            for (int32_t k = 0; k < kGainPoints; ++k)
            {
                out += number(v[at(f, q, k, nRes)]);
                out += ", ";
            }
            char comment[64];
            std::snprintf(comment, sizeof comment, "// %g Hz, Q %g\n", static_cast<double>(kFreqGrid[f]),
                          static_cast<double>(resGrid[q]));
            out += comment;
        }
    }
    out += "};\n\n";
}

void zeros(std::string& out, const char* type, const char* name, const char* size)
{
    out += "const ";
    out += type;
    out += ' ';
    out += name;
    out += '[';
    out += size;
    out += "] = {};\n";
}

const char* kHeader =
    "// Regenerate: cmake --build BUILD --target velto_filter_design_tables &&\n"
    "//   BUILD/tools/filter-design-tables/velto_filter_design_tables\n"
    "//       src/filters/filter_tables_shelf.cpp src/filters/filter_tables_bell.cpp\n"
    "// Generated by tools/filter-design-tables; do not edit. Layout: frequency x Q x gain, gain fastest.\n";

} // namespace

std::string shelfSource()
{
    const DesignSet a = buildShelfSet();
    const DesignSet b = buildShelfIIRSet();
    std::string out =
        "// Shelf design sets of CFiltrage12dB: the equaliser's set (FIR correction from 2 kHz up) and the\n"
        "// second set of corrected sections.\n";
    out += kHeader;
    out += "#include \"filters/filter_tables.h\"\n\nnamespace velto\n{\n\n// clang-format off\n";
    const char* n = "kShelfEntries";
    array(out, "int32_t", "sTableLongCorr_Shelf", n, a.longCorr, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableDecalSinCard_Shelf", n, a.decalSinCard, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableTauxFenetre_Shelf", n, a.tauxFenetre, kShelfRes, kShelfResGrid);
    array(out, "int32_t", "sTableLongSinCard_Shelf", n, a.longSinCard, kShelfRes, kShelfResGrid);
    array(out, "int32_t", "sTableTypeIIR_Shelf", n, a.typeIIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableFreqIIR_Shelf", n, a.freqIIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableGainIIR_Shelf", n, a.gainIIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableResIIR_Shelf", n, a.res1IIR, kShelfRes, kShelfResGrid);
    zeros(out, "float", "sTableVol_Shelf", n);
    out += "\n";
    zeros(out, "int32_t", "sTableLongCorr_ShelfIIR", n);
    zeros(out, "float", "sTableTauxFenetre_ShelfIIR", n);
    zeros(out, "int32_t", "sTableLongSinCard_ShelfIIR", n);
    zeros(out, "float", "sTableVol_ShelfIIR", n);
    out += "\n";
    array(out, "float", "sTableDecalSinCard_ShelfIIR", n, b.decalSinCard, kShelfRes, kShelfResGrid);
    array(out, "int32_t", "sTableTypeIIR_ShelfIIR", n, b.typeIIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableFreqIIR_ShelfIIR", n, b.freqIIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableGainIIR_ShelfIIR", n, b.gainIIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableRes1IIR_ShelfIIR", n, b.res1IIR, kShelfRes, kShelfResGrid);
    array(out, "float", "sTableRes2IIR_ShelfIIR", n, b.res2IIR, kShelfRes, kShelfResGrid);
    out += "// clang-format on\n\n} // namespace velto\n";
    return out;
}

std::string bellSource()
{
    const DesignSet a = buildBellSet();
    std::string out = "// Bell design set of CFiltrage12dB.\n";
    out += kHeader;
    out += "#include \"filters/filter_tables.h\"\n\nnamespace velto\n{\n\n// clang-format off\n";
    const char* n = "kBellEntries";
    array(out, "int32_t", "sTableLongCorr_Bell", n, a.longCorr, kBellRes, kBellResGrid);
    array(out, "float", "sTableDecalSinCard_Bell", n, a.decalSinCard, kBellRes, kBellResGrid);
    array(out, "float", "sTableTauxFenetre_Bell", n, a.tauxFenetre, kBellRes, kBellResGrid);
    array(out, "int32_t", "sTableLongSinCard_Bell", n, a.longSinCard, kBellRes, kBellResGrid);
    array(out, "int32_t", "sTableTypeIIR_Bell", n, a.typeIIR, kBellRes, kBellResGrid);
    array(out, "float", "sTableFreqIIR_Bell", n, a.freqIIR, kBellRes, kBellResGrid);
    array(out, "float", "sTableGainIIR_Bell", n, a.gainIIR, kBellRes, kBellResGrid);
    array(out, "float", "sTableResIIR_Bell", n, a.res1IIR, kBellRes, kBellResGrid);
    array(out, "float", "sTableVol_Bell", n, a.vol, kBellRes, kBellResGrid);
    out += "// clang-format on\n\n} // namespace velto\n";
    return out;
}

} // namespace velto::tools
