// CFiltreDynamique — the chip responses: one resonant loop of two identical low-pass sections whose second
// output is fed back through the saturation, run per sub-sample at the oversampled rate; the responses differ
// only in where the output is taken (and the 6 dB band-pass in its damping).
#include "filters/cem3320_grids.h"
#include "filters/dynamic_filter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace velto
{

namespace
{

constexpr double kSatLimit = 13.99;                  // beyond this the saturation is flat at ±1
constexpr double kSatIndexScale = 585.1428571428571; // 8192 / 14: table points per unit
constexpr double kSatCentre = 8192.0;
constexpr double kOutputDrive = 0.1;  // the output saturation's input scale
constexpr float kBoostStart = 3.99f;  // resonances from here to 4 are stretched ...
constexpr float kBoostFactor = 15.0f; // ... to 3.99 .. 4.14, past the edge of oscillation
constexpr float kResonanceMax = 4.0f;
constexpr float kLeakPerResonance = 0.00125f;   // cutoff feedthrough per unit of resonance
constexpr float kNoisePerResonance4 = 0.00005f; // model noise per resonance^4
constexpr double kHighPassNoise = 0.01;         // the high-pass hears a hundredth of the model noise
constexpr double kBandPass12Gain = 1.25;
constexpr double kFeedbackPerResonance = 0.5;
constexpr double kModDriveScale = 10.0;
constexpr float kModResonanceScale = 4.0f;
constexpr float kDriveMin = 0.1f;
constexpr float kDriveMax = 10.0f;
constexpr double kDividedMin = 1.0; // divided cutoff limits, Hz
constexpr double kDividedMax = 2500.0;
constexpr double kUntabledBelow = 50.0; // divided cutoffs below this skip the grids
constexpr double kStateLimit = 20.0;    // loop output states at a frame boundary
constexpr double kNoiseLow = 1e-16;
constexpr double kNoiseHigh = 0.9999999999999999;
constexpr double kLogisticGain = 4.0;
constexpr double kBandPass6FullResonance = 0.707; // from here the 6 dB band-pass damping is sqrt 2
constexpr double kBandPass6MinResonance = 0.1;
constexpr double kBandPass6MaxDamping = 10.0;
constexpr double kBlockCutoffMin = 4.0; // block-rate form cutoff limits, Hz
constexpr double kBlockCutoffMax = 10000.0;
constexpr double kBlockLP24MaxResonance = 2.0;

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

double CFiltreDynamique::driveStage(double v, double driveNorm, double outNorm) noexcept
{
    double* s = EtatDrive.data();
    const double p = CoeffDriveBP0 * v + CoeffDriveBP2 * s[1] - CoeffDriveA1 * s[2] - CoeffDriveA2 * s[3];
    s[1] = s[0];
    s[0] = v;
    s[3] = s[2];
    s[2] = p;
    const double q = CoeffDriveBR0 * v + CoeffDriveBR1 * s[4] + CoeffDriveBR2 * s[5] - CoeffDriveA1 * s[6] -
                     CoeffDriveA2 * s[7];
    s[5] = s[4];
    s[4] = v;
    s[7] = s[6];
    s[6] = q;
    return sat(static_cast<double>(DriveLisse) * p) * driveNorm + sat(kOutputDrive * q) * outNorm;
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

CFiltreDynamique::LoopState CFiltreDynamique::loadLoop() const noexcept
{
    return {EtatSection1X1, EtatSection1X2, EtatSection1Y1, EtatSection1Y2, EtatSection2X1, EtatSection2X2,
            EtatSection2Y1, EtatSection2Y2, EtatSortieX1,   EtatSortieX2,   EtatSortieY1,   EtatSortieY2};
}

void CFiltreDynamique::storeLoop(const LoopState& st) noexcept
{
    EtatSection1X1 = st.s1x1;
    EtatSection1X2 = st.s1x2;
    EtatSection1Y1 = st.s1y1;
    EtatSection1Y2 = st.s1y2;
    EtatSection2X1 = st.s2x1;
    EtatSection2X2 = st.s2x2;
    EtatSection2Y1 = st.s2y1;
    EtatSection2Y2 = st.s2y2;
    EtatSortieX1 = st.ox1;
    EtatSortieX2 = st.ox2;
    EtatSortieY1 = st.oy1;
    EtatSortieY2 = st.oy2;
}

// One pass through the two loop sections with the response's output tap; e is the loop input.
template <CFiltreDynamique::Tap T>
double CFiltreDynamique::stepSections(const LoopParams& p, LoopState& st, double e) noexcept
{
    // The loop is bound by the latency of its feedback chain (e, then y, then z, then the next e): the terms
    // of the past are summed first, so that each section adds one multiply and one add to the chain.
    const LoopSection& s = p.loop;
    const double y = (s.b1 * st.s1x1 + s.b2 * st.s1x2 - s.a1 * st.s1y1 - s.a2 * st.s1y2) + s.b0 * e;
    st.s1x2 = st.s1x1;
    st.s1x1 = e;
    st.s1y2 = st.s1y1;
    st.s1y1 = y;
    double out = y;
    if constexpr (T == Tap::HighPass || T == Tap::BandPass12 || T == Tap::BandPass6)
    {
        const double in = T == Tap::BandPass12 ? y : e;
        out = p.c0 * in + p.c1 * st.ox1 + p.c2 * st.ox2 - s.a1 * st.oy1 - s.a2 * st.oy2;
        st.oy2 = st.oy1;
        st.oy1 = out;
        st.ox2 = st.ox1;
        st.ox1 = in;
    }
    const double z = (s.b1 * st.s2x1 + s.b2 * st.s2x2 - s.a1 * st.s2y1 - s.a2 * st.s2y2) + s.b0 * y;
    st.s2x2 = st.s2x1;
    st.s2x1 = y;
    st.s2y2 = st.s2y1;
    st.s2y1 = z;
    if constexpr (T == Tap::Section2)
    {
        out = z;
    }
    return out;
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

template <CFiltreDynamique::Tap T> void CFiltreDynamique::beginFull(FullFrame& f) noexcept
{
    const float modDrive = BufferModDrive[0];
    DriveCible = modDrive != 0.0f
                     ? std::clamp(Drive + static_cast<float>(kModDriveScale) * modDrive, kDriveMin, kDriveMax)
                     : Drive;
    f.r = frameResonance();
    if constexpr (T == Tap::HighPass)
    {
        NiveauBruit *= kHighPassNoise;
    }
    DriveLisse += CoeffLissageTrame10ms * (DriveCible - DriveLisse);
    f.driveNorm = 1.0 / sat(static_cast<double>(DriveLisse));
    f.outNorm = 1.0 / sat(kOutputDrive);
    f.designed = false;
    f.loop = loadLoop();
}

template <CFiltreDynamique::Tap T>
void CFiltreDynamique::inputSample(FullFrame& f, const Upsampler& up, int32_t n) noexcept
{
    EtatBruit = kLogisticGain * ParamBruit * EtatBruit * (1.0 - EtatBruit);
    double x = static_cast<double>(BufferSortie[static_cast<size_t>(n)]);
    // The cutoff and resonance hold still for the frame, so the loop is designed again only when the cutoff
    // modulation moves; a steady input keeps the last design, the very values a new one would give.
    const double mod = static_cast<double>(BufferModFreq[static_cast<size_t>(n)]);
    if (!f.designed || std::bit_cast<uint64_t>(mod) != std::bit_cast<uint64_t>(f.designedMod))
    {
        if constexpr (T == Tap::BandPass6)
        {
            CalculParametreBP6(mod, FreqLissee, f.r, f.p);
        }
        else
        {
            CalculParametreLP24(mod, FreqLissee, f.r, f.p);
        }
        f.designedMod = mod;
        f.designed = true;
    }
    // Model noise and cutoff feedthrough (the low-pass taps hear none without resonance).
    if (T == Tap::BandPass6 || f.r != 0.0)
    {
        x += NiveauBruit * (2.0 * EtatBruit - 1.0) + NiveauFuite * std::clamp(mod, -1.0, 1.0);
    }
    NiveauLisse += CoeffLissage10ms * (Niveau - NiveauLisse);
    if (DriveAvant != 0)
    {
        x = driveStage(x, f.driveNorm, f.outNorm);
    }
    f.x = x;
    f.sum = 0.0;
    for (size_t j = 0; j < static_cast<size_t>(up.factor); ++j)
    {
        f.u[j] = up.w0[j] * x + up.w1[j] * EntreePrec1 + up.w2[j] * EntreePrec2;
    }
}

template <CFiltreDynamique::Tap T> void CFiltreDynamique::subSample(FullFrame& f, int j) noexcept
{
    const double e = f.p.L * f.u[static_cast<size_t>(j)] - f.p.k * sat(f.loop.s2y1);
    f.sum += sat(kOutputDrive * stepSections<T>(f.p, f.loop, e)) * f.outNorm;
}

template <CFiltreDynamique::Tap T>
void CFiltreDynamique::outputSample(const FullFrame& f, const Upsampler& up, int32_t n) noexcept
{
    EntreePrec2 = EntreePrec1;
    EntreePrec1 = f.x;

    float& o = BufferSortie[static_cast<size_t>(n)];
    o = static_cast<float>(static_cast<double>(NiveauLisse) * up.gain * f.sum);
    if (DriveAvant == 0)
    {
        o = static_cast<float>(driveStage(static_cast<double>(o), f.driveNorm, f.outNorm));
    }
    if constexpr (T == Tap::BandPass12)
    {
        o = static_cast<float>(static_cast<double>(o) * kBandPass12Gain);
    }
}

void CFiltreDynamique::endFull(const FullFrame& f) noexcept
{
    storeLoop(f.loop);
    EtatBruit = std::clamp(EtatBruit, kNoiseLow, kNoiseHigh);
    for (double* state : {&EtatSection1Y1, &EtatSection1Y2, &EtatSection2Y1, &EtatSection2Y2})
    {
        *state = std::clamp(*state, -kStateLimit, kStateLimit);
    }
}

// The loop of one filter is bound by the latency of its feedback chain; N filters stepped side by side fill
// that wait with each other's work. Each filter's own arithmetic is exactly that of running it alone.
template <CFiltreDynamique::Tap T, int N>
void CFiltreDynamique::runLanes(CFiltreDynamique* const* lanes, const Upsampler& up, int32_t frame) noexcept
{
    std::array<FullFrame, N> f;
    for (int l = 0; l < N; ++l)
    {
        lanes[l]->beginFull<T>(f[static_cast<size_t>(l)]);
    }
    for (int32_t n = 0; n < frame; ++n)
    {
        for (int l = 0; l < N; ++l)
        {
            lanes[l]->inputSample<T>(f[static_cast<size_t>(l)], up, n);
        }
        for (int j = 0; j < up.factor; ++j)
        {
            for (int l = 0; l < N; ++l)
            {
                lanes[l]->subSample<T>(f[static_cast<size_t>(l)], j);
            }
        }
        for (int l = 0; l < N; ++l)
        {
            lanes[l]->outputSample<T>(f[static_cast<size_t>(l)], up, n);
        }
    }
    for (int l = 0; l < N; ++l)
    {
        lanes[l]->endFull(f[static_cast<size_t>(l)]);
    }
}

template <CFiltreDynamique::Tap T>
void CFiltreDynamique::runFullGroup(CFiltreDynamique* const* lanes, int32_t count) noexcept
{
    const Upsampler up(lanes[0]->SurEch);
    const int32_t frame = lanes[0]->TailleTrame;
    switch (count)
    {
    case 1:
        runLanes<T, 1>(lanes, up, frame);
        break;
    case 2:
        runLanes<T, 2>(lanes, up, frame);
        break;
    case 3:
        runLanes<T, 3>(lanes, up, frame);
        break;
    default:
        runLanes<T, kGroupLanes>(lanes, up, frame);
        break;
    }
}

template <CFiltreDynamique::Tap T> void CFiltreDynamique::runFull() noexcept
{
    CFiltreDynamique* self = this;
    runFullGroup<T>(&self, 1);
}

template <CFiltreDynamique::Tap T> void CFiltreDynamique::runLowQ() noexcept
{
    double r = frameResonance();
    if constexpr (T == Tap::Section2)
    {
        r = std::min(r, kBlockLP24MaxResonance);
    }
    if constexpr (T == Tap::HighPass)
    {
        NiveauBruit *= kHighPassNoise;
    }
    LoopParams p;
    calculParametreLowQ(FreqLissee, r, T == Tap::BandPass6, p);
    LoopState st = loadLoop();
    for (int32_t n = 0; n < TailleTrame; ++n)
    {
        const double x = static_cast<double>(BufferSortie[static_cast<size_t>(n)]);
        // Without oversampling the feedback reads section 2's output two samples back.
        const double e = p.L * x - p.k * st.s2y2;
        double out = stepSections<T>(p, st, e);
        if constexpr (T == Tap::BandPass12)
        {
            out *= kBandPass12Gain;
        }
        BufferSortie[static_cast<size_t>(n)] = static_cast<float>(out);
    }
    storeLoop(st);
    for (double* state : {&EtatSection1Y1, &EtatSection1Y2, &EtatSection2Y1, &EtatSection2Y2})
    {
        *state = std::clamp(*state, -kStateLimit, kStateLimit);
    }
}

void CFiltreDynamique::runFullGroupOfType(CFiltreDynamique* const* lanes, int32_t count) noexcept
{
    switch (lanes[0]->TypeFiltre)
    {
    case kTypeLP24:
        runFullGroup<Tap::Section2>(lanes, count);
        break;
    case kTypeLP12:
        runFullGroup<Tap::Section1>(lanes, count);
        break;
    case kTypeHP12:
        runFullGroup<Tap::HighPass>(lanes, count);
        break;
    case kTypeBP12:
        runFullGroup<Tap::BandPass12>(lanes, count);
        break;
    case kTypeBP6:
        runFullGroup<Tap::BandPass6>(lanes, count);
        break;
    default:
        break;
    }
}

void CFiltreDynamique::CalculFiltreCEM3320_LP24() noexcept
{
    Qualite != 0 ? runLowQ<Tap::Section2>() : runFull<Tap::Section2>();
}

void CFiltreDynamique::CalculFiltreCEM3320_LP12() noexcept
{
    Qualite != 0 ? runLowQ<Tap::Section1>() : runFull<Tap::Section1>();
}

void CFiltreDynamique::CalculFiltreCEM3320_HP12() noexcept
{
    Qualite != 0 ? runLowQ<Tap::HighPass>() : runFull<Tap::HighPass>();
}

void CFiltreDynamique::CalculFiltreCEM3320_BP12() noexcept
{
    Qualite != 0 ? runLowQ<Tap::BandPass12>() : runFull<Tap::BandPass12>();
}

void CFiltreDynamique::CalculFiltreCEM3320_BP6() noexcept
{
    Qualite != 0 ? runLowQ<Tap::BandPass6>() : runFull<Tap::BandPass6>();
}

} // namespace velto
