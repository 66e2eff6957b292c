// CFiltreDynamique — the chip responses: one resonant loop of two identical low-pass sections whose second
// output is fed back through the saturation, run per sub-sample at the oversampled rate; the responses differ
// only in where the output is taken (and the 6 dB band-pass in its damping). Here: the saturation, the
// frame's resonance, the designs on the correction grids and the upsampler; the loop itself is in
// dynamic_filter_lanes.cpp.
#include "filters/cem3320_grids.h"
#include "filters/dynamic_filter.h"
#include "filters/dynamic_filter_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace velto
{

using namespace cem3320;

namespace
{

constexpr float kBoostStart = 3.99f;  // resonances from here to 4 are stretched ...
constexpr float kBoostFactor = 15.0f; // ... to 3.99 .. 4.14, past the edge of oscillation
constexpr float kResonanceMax = 4.0f;
constexpr float kLeakPerResonance = 0.00125f;   // cutoff feedthrough per unit of resonance
constexpr float kNoisePerResonance4 = 0.00005f; // model noise per resonance^4
constexpr double kFeedbackPerResonance = 0.5;
constexpr float kModResonanceScale = 4.0f;
constexpr double kDividedMin = 1.0; // divided cutoff limits, Hz
constexpr double kDividedMax = 2500.0;
constexpr double kUntabledBelow = 50.0;           // divided cutoffs below this skip the grids
constexpr double kBandPass6FullResonance = 0.707; // from here the 6 dB band-pass damping is sqrt 2
constexpr double kBandPass6MinResonance = 0.1;
constexpr double kBandPass6MaxDamping = 10.0;
constexpr double kBlockCutoffMin = 4.0; // block-rate form cutoff limits, Hz
constexpr double kBlockCutoffMax = 10000.0;

int oversamplingFactor(int32_t code) noexcept
{
    switch (code)
    {
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return 16;
    default:
        return 1;
    }
}

// Decimation: the sum of the sub-sample results times this factor.
double decimationGain(int factor) noexcept
{
    switch (factor)
    {
    case 2:
        return 1.0; // twice the mean
    // Intended: the plain sum of the four results (four times their mean); stored sounds were voiced with it.
    case 4:
        return 1.0;
    case 8:
        return 0.25;
    case 16:
        return 0.125; // twice the mean, as the others
    default:
        return 2.0; // one sub-sample: twice its value, as the others
    }
}

float gridValue(const Grid& g, int i, int j, float t, float m) noexcept
{
    const auto r0 = g[static_cast<size_t>(i)];
    const auto r1 = g[static_cast<size_t>(i + 1)];
    const auto a = static_cast<size_t>(j);
    return (1.0f - t) * ((1.0f - m) * r0[a] + m * r0[a + 1]) + t * ((1.0f - m) * r1[a] + m * r1[a + 1]);
}

} // namespace

double CFiltreDynamique::sat(double x) const noexcept
{
    if (x > kSatLimit)
    {
        return 1.0;
    }
    if (!(x >= -kSatLimit)) // also a value that is not a number: never an index
    {
        return -1.0;
    }
    const double p = kSatIndexScale * x + kSatCentre;
    const int i = static_cast<int>(p);
    const double f = p - i;
    const double* t = TableSaturation.points;
    return (1.0 - f) * t[i] + f * t[i + 1];
}

double CFiltreDynamique::frameResonance() noexcept
{
    float r = BufferModRes[0] != 0.0f ? ResLissee + kModResonanceScale * BufferModRes[0] : ResLissee;
    if (r >= kBoostStart)
    {
        r = std::min(r, kResonanceMax);
        r = kBoostStart + (r - kBoostStart) * kBoostFactor;
    }
    else if (r <= 0.0f)
    {
        NiveauFuite = 0.0;
        NiveauBruit = 0.0;
        return 0.0;
    }
    NiveauFuite = static_cast<double>(kLeakPerResonance * r);
    NiveauBruit = static_cast<double>(kNoisePerResonance4 * r * r * r * r);
    return static_cast<double>(r);
}

void CFiltreDynamique::placeOnGrids(double dividedHz, double res, double& angular, double& inputGain,
                                    double& cFactor) const noexcept
{
    int j = 0;
    while (j < kGridSize - 2 && static_cast<double>(sTableListeFreq[static_cast<size_t>(j + 1)]) <= dividedHz)
    {
        ++j;
    }
    const auto m =
        static_cast<float>((static_cast<double>(sTableListeFreq[static_cast<size_t>(j)]) - dividedHz) /
                           static_cast<double>(sTableListeFreqDiff[static_cast<size_t>(j)]));
    int i = 0;
    while (i < kGridSize - 2 && static_cast<double>(sTableListeRes[static_cast<size_t>(i + 1)]) <= res)
    {
        ++i;
    }
    // Resonances boosted past 4 stay on the row of 4.
    const auto t =
        std::min(static_cast<float>((static_cast<double>(sTableListeRes[static_cast<size_t>(i)]) - res) /
                                    static_cast<double>(sTableListeResDiff[static_cast<size_t>(i)])),
                 1.0f);
    angular = kTwoPi * static_cast<double>(gridValue(sTableFreqSeparation, i, j, t, m));
    inputGain = static_cast<double>(gridValue(sTable_L_Separation, i, j, t, m));
    cFactor = static_cast<double>(gridValue(sTable_C_Separation, i, j, t, m));
}

void CFiltreDynamique::CalculParametreLP24(double mod, float cutoff, double res, LoopParams& p) const noexcept
{
    const double fm = static_cast<double>(cutoff) * COptimFunction::PowDouziemeDeux(mod);
    const double fd = std::clamp(fm / oversamplingFactor(SurEch), kDividedMin, kDividedMax);
    double angular = kTwoPi * fd;
    double c = 1.0;
    p.L = 1.0;
    if (fd >= kUntabledBelow)
    {
        placeOnGrids(fd, res, angular, p.L, c);
    }
    p.k = kFeedbackPerResonance * res * c;
    double d = 0.0;
    p.loop = designLoopSection(DemiPeriode * angular, kButterworthDamping, &d);
    p.c0 = d; // the high-pass tap on the loop's poles
    p.c1 = -2.0 * d;
    p.c2 = d;
}

void CFiltreDynamique::CalculParametreBP6(double mod, float cutoff, double res, LoopParams& p) const noexcept
{
    const double fm = static_cast<double>(cutoff) * COptimFunction::PowDouziemeDeux(mod);
    const double fd = std::clamp(fm / oversamplingFactor(SurEch), kDividedMin, kDividedMax);
    double angular = kTwoPi * fd;
    double c = 1.0;
    p.L = 1.0;
    if (fd >= kUntabledBelow)
    {
        placeOnGrids(fd, res, angular, p.L, c);
    }
    double damping = kButterworthDamping;
    if (res < kBandPass6FullResonance && res > kBandPass6MinResonance)
    {
        damping = 1.0 / res;
    }
    else if (res <= kBandPass6MinResonance)
    {
        res = kBandPass6MinResonance;
        damping = kBandPass6MaxDamping;
    }
    p.k = kFeedbackPerResonance * res * c;
    const double w = DemiPeriode * angular;
    p.loop = designLoopSection(w, damping);
    // Intended: the band-pass numerator is not normalised, so its peak gain is 1 + d w + w^2, not 1.
    p.c0 = damping * w;
    p.c1 = 0.0;
    p.c2 = -damping * w;
}

void CFiltreDynamique::calculParametreLowQ(float cutoff, double res, bool bandPass6,
                                           LoopParams& p) const noexcept
{
    // The grids are measured for the oversampled loop, so the block-rate form designs at the plain cutoff.
    const double mod = static_cast<double>(BufferModFreq[0]);
    const double fc = std::clamp(static_cast<double>(cutoff) * COptimFunction::PowDouziemeDeux(mod),
                                 kBlockCutoffMin, kBlockCutoffMax);
    const double w = DemiPeriode * kTwoPi * fc;
    p.L = 1.0;
    double damping = kButterworthDamping;
    if (bandPass6)
    {
        if (res < kBandPass6FullResonance && res > kBandPass6MinResonance)
        {
            damping = 1.0 / res;
        }
        else if (res <= kBandPass6MinResonance)
        {
            res = kBandPass6MinResonance;
            damping = kBandPass6MaxDamping;
        }
    }
    p.k = kFeedbackPerResonance * res;
    double d = 0.0;
    p.loop = designLoopSection(w, damping, &d);
    if (bandPass6)
    {
        p.c0 = damping * w;
        p.c1 = 0.0;
        p.c2 = -damping * w;
    }
    else
    {
        p.c0 = d;
        p.c1 = -2.0 * d;
        p.c2 = d;
    }
}

CFiltreDynamique::Upsampler::Upsampler(int32_t code) noexcept
    : factor(oversamplingFactor(code)), gain(decimationGain(factor))
{
    // Three-point upsampler weights for sub-sample u = j / N: x, previous input, the one before.
    for (int j = 0; j < factor; ++j)
    {
        const double u = static_cast<double>(j) / factor;
        w0[static_cast<size_t>(j)] = (1.0 + u) * (1.0 + u) / 2.0;
        w1[static_cast<size_t>(j)] = 0.5 - u - u * u;
        w2[static_cast<size_t>(j)] = u * u / 2.0;
    }
}

} // namespace velto
