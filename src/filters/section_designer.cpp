// SectionDesigner — grid placement, interpolation and the bilinear section designs.
#include "filters/section_designer.h"
#include "dsp/constants.h"

#include <cmath>

namespace velto
{

namespace
{

// Turns a frequency, Q values and a gain into one normalised biquad. CalculCoefficientIIR stores
// the values in ParamCalcul and dispatches on the design code to one of four analogue prototypes.
// Each prototype writes D0..D2 and N0..N2 into a Coefficients12dB, then runs
// TransformationBilineaire and normaliseSection. setRate must come first, because the half period
// and the prewarping depend on it. RechercheInterpolation2D blends the generated low-pass tables
// at the grid placement that InitParamTableLp leaves in IndexFreq, IndexRes, FracFreq and FracRes.
// Where an entry is a marker, it uses the caller's own value.
constexpr float kReferenceRate = 44100.0f; // rate the grid's frequencies are laid out for
constexpr double kGainMarker = -400.0;     // a gain entry at or below this stands for the filter's own gain

/// Entry [i][j] of a grid-ordered table with the filter's own value in place of a marker.
struct GridReader
{
    const float* table;
    int32_t nRes;
    float own;
    bool gainMarker;

    double at(int32_t i, int32_t j) const noexcept
    {
        // The tables are laid out with nRes entries per frequency row. For example, with nRes 15,
        // entry (2, 3) is at index 33.
        const float v = table[nRes * i + j];
        // A frequency or Q entry counts as a marker at 0 or below. A gain entry needs the -400
        // threshold instead, because 0 dB and negative gains are real values.
        const bool marker = gainMarker ? static_cast<double>(v) <= kGainMarker : v <= 0.0f;
        return marker ? static_cast<double>(own) : static_cast<double>(v);
    }
};

} // namespace

const float sTableFreqLp[kLpFreqPoints] = {20.0f,    100.0f,   200.0f,   500.0f,   1000.0f,  2000.0f,
                                           3000.0f,  4000.0f,  5000.0f,  6000.0f,  7000.0f,  8000.0f,
                                           9000.0f,  10000.0f, 11000.0f, 12000.0f, 13000.0f, 14000.0f,
                                           15000.0f, 16000.0f, 17000.0f, 18000.0f, 19000.0f, 20000.0f};
// There are 15 Q points and a trailing 0, so InitParamTableLp can read index j + 1 when j is the
// last Q index, 14.
const float sTableResLp[kLpResPoints + 1] = {0.01f, 0.05f, 0.1f, 0.3f,  0.5f,  0.7f,  1.0f,  2.0f,
                                             4.0f,  6.0f,  9.0f, 12.0f, 20.0f, 30.0f, 40.0f, 0.0f};

void SectionDesigner::setRate(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    // DemiPeriode is derived from the single-precision period, so it equals the half period that
    // FiltrePlateau computes for itself.
    PeriodeEch = 1.0f / sampleRate;
    // For example, at 48000 Hz the ratio is about 1.088, and every grid frequency is scaled by it.
    RapportFreqEch = sampleRate / kReferenceRate;
    DemiPeriode = static_cast<double>(0.5f * PeriodeEch);
    DemiPeriodeCarre = DemiPeriode * DemiPeriode;
}

ParamSection SectionDesigner::RechercheInterpolation2D(const int32_t* types, const float* frequencies,
                                                       const float* gains, const float* res2,
                                                       const float* res1, int32_t nRes, int32_t nFreq,
                                                       const ParamSection& own) const noexcept
{
    const int32_t i = IndexFreq;
    const int32_t j = IndexRes;
    const double a = static_cast<double>(FracFreq);
    const double b = static_cast<double>(FracRes);
    // At the last frequency or Q index there is no i + 1 or j + 1 neighbour. The lambda then
    // interpolates along the other axis only, or returns the bare entry.
    const bool lastFreq = i >= nFreq - 1;
    const bool lastRes = j >= nRes - 1;
    const auto interpolate = [&](const GridReader& t)
    {
        if (!lastFreq && !lastRes)
        {
            // `a` weights the next frequency index and `b` the next Q index. For example, a = 0.25
            // and b = 0.5 give corner weights 0.375, 0.125, 0.375 and 0.125.
            return (t.at(i, j) * (1.0 - a) + t.at(i + 1, j) * a) * (1.0 - b) +
                   (t.at(i, j + 1) * (1.0 - a) + t.at(i + 1, j + 1) * a) * b;
        }
        if (!lastRes)
        {
            return t.at(i, j) * (1.0 - b) + t.at(i, j + 1) * b;
        }
        if (!lastFreq)
        {
            return t.at(i, j) * (1.0 - a) + t.at(i + 1, j) * a;
        }
        return t.at(i, j);
    };

    ParamSection p = own;
    // The design code comes only from the lower grid cell and is never interpolated. A 0 there
    // keeps own.Type.
    const int32_t type = types[nRes * i + j];
    if (type != 0)
    {
        p.Type = type;
    }
    p.Freq = static_cast<float>(interpolate(GridReader{frequencies, nRes, own.Freq, false}));
    p.Res1 = static_cast<float>(interpolate(GridReader{res1, nRes, own.Res1, false}));
    p.Res2 = static_cast<float>(interpolate(GridReader{res2, nRes, own.Res2, false}));
    p.Gain = static_cast<float>(interpolate(GridReader{gains, nRes, own.Gain, true}));
    return p;
}

void SectionDesigner::CalculCoefficientIIR(float freq, float res1, float res2, float gain, int32_t type,
                                           Coefficients12dB* section) noexcept
{
    // The prototype functions read ParamCalcul, so it must be filled before the dispatch. It is
    // filled even for codes that design nothing.
    ParamCalcul = ParamSection{res1, res2, freq, gain, type};
    switch (type)
    {
    case kDesignHighPass:
        PasseHaut(section);
        break;
    case kDesignLowPass:
        PasseBas(section);
        break;
    case kDesignShelfFirst:
    case kDesignHighShelf:
    case kDesignShelfLowered:
    case kDesignShelfLast:
        FiltrePlateau(section);
        break;
    case kDesignBandPass:
    case kDesignBandPassFirst:
    case kDesignBandPassFirst + 1:
    case kDesignBandPassLast:
        PasseBande(section);
        break;
    default:
        break;
    }
}

float SectionDesigner::TransformationFrequence(float freq) const noexcept
{
    // Computes fs·tan(pi·f/fs)/pi. For example, at 44100 Hz a corner of 11025 Hz gives tan(pi/4) =
    // 1, so about 14037.5 Hz.
    return FreqEch * std::tan(kPiF * freq * PeriodeEch) / kPiF;
}

double SectionDesigner::prewarpedAngular() const noexcept
{
    // 2 pi times the prewarped corner, in double, so the digital corner lands on ParamCalcul.Freq.
    return 2.0 * kPi * static_cast<double>(FreqEch) *
           std::tan(kPi * static_cast<double>(ParamCalcul.Freq) * static_cast<double>(PeriodeEch)) / kPi;
}

void SectionDesigner::PasseHaut(Coefficients12dB* s) const noexcept
{
    const double w = prewarpedAngular();
    const double q = static_cast<double>(ParamCalcul.Res1);
    *s = Coefficients12dB{1.0, 1.0 / (w * q), 1.0 / (w * w), 0.0, 0.0, 1.0 / (w * w)};
    TransformationBilineaire(s, DemiPeriode, DemiPeriodeCarre);
    normaliseSection(s);
}

void SectionDesigner::PasseBas(Coefficients12dB* s) const noexcept
{
    const double w = prewarpedAngular();
    const double q = static_cast<double>(ParamCalcul.Res1);
    *s = Coefficients12dB{1.0, 1.0 / (w * q), 1.0 / (w * w), 1.0, 0.0, 0.0};
    TransformationBilineaire(s, DemiPeriode, DemiPeriodeCarre);
    normaliseSection(s);
}

void SectionDesigner::PasseBande(Coefficients12dB* s) const noexcept
{
    // Unity gain at the centre frequency, none at 0 Hz and at half the rate.
    const double w = prewarpedAngular();
    const double q = static_cast<double>(ParamCalcul.Res1);
    *s = Coefficients12dB{w * w, w / q, 1.0, 0.0, w / q, 0.0};
    TransformationBilineaire(s, DemiPeriode, DemiPeriodeCarre);
    normaliseSection(s);
}

void SectionDesigner::FiltrePlateau(Coefficients12dB* s) const noexcept
{
    // A gain of 0 dB yields the default section (a0 = b0 = 1, all else 0), which passes the input
    // unchanged. This also skips pow and sqrt.
    if (ParamCalcul.Gain == 0.0f)
    {
        *s = Coefficients12dB{};
        return;
    }
    const double g = std::pow(10.0, static_cast<double>(ParamCalcul.Gain) / 20.0);
    const double q1 = static_cast<double>(ParamCalcul.Res1);
    // A Res2 of 0 falls back to Res1.
    const double q2 = ParamCalcul.Res2 == 0.0f ? q1 : static_cast<double>(ParamCalcul.Res2);
    const auto k = static_cast<double>(static_cast<float>(std::sqrt(g)));
    double fp = static_cast<double>(TransformationFrequence(ParamCalcul.Freq));
    if (ParamCalcul.Type == kDesignShelfFirst)
    {
        // For example, at 12 dB g is about 3.98 and g^0.25 about 1.41, so a prewarped 1 kHz corner
        // moves to about 1.41 kHz.
        fp *= std::pow(g, 0.25);
    }
    else if (ParamCalcul.Type == kDesignShelfLowered)
    {
        fp *= std::pow(g, -0.25);
    }
    const double w = 2.0 * kPi * fp;
    const bool highShelf = ParamCalcul.Type == kDesignShelfFirst || ParamCalcul.Type == kDesignHighShelf;
    s->a0 = w * w;
    s->a1 = w / q1;
    s->a2 = 1.0;
    // The numerator is b0 + b1 s + b2 s². The high shelf gives 1 at 0 Hz and g at high
    // frequencies; the low shelf gives g at 0 Hz and 1 at high frequencies.
    s->b0 = highShelf ? w * w : g * w * w;
    s->b1 = w * k / q2;
    s->b2 = highShelf ? g : 1.0;
    const auto half = static_cast<double>(0.5f * PeriodeEch);
    TransformationBilineaire(s, half, half * half);
    normaliseSection(s);
}

void TransformationBilineaire(Coefficients12dB* s, double g, double g2) noexcept
{
    const double n0 = s->b0, n1 = s->b1, n2 = s->b2;
    const double d0 = s->a0, d1 = s->a1, d2 = s->a2;
    // Substitutes s = (1 − z^-1) / (g(1 + z^-1)) and multiplies through by g²(1 + z^-1)². Each
    // line collects the coefficient of one power of z^-1.
    s->b0 = n2 + n1 * g + n0 * g2;
    s->b1 = 2.0 * (n0 * g2 - n2);
    s->b2 = n2 - n1 * g + n0 * g2;
    s->a0 = d2 + d1 * g + d0 * g2;
    s->a1 = 2.0 * (d0 * g2 - d2);
    s->a2 = d2 - d1 * g + d0 * g2;
}

void normaliseSection(Coefficients12dB* s) noexcept
{
    // The run form y = b0 x + … − a1 y1 − a2 y2 assumes a0 = 1, so every other coefficient is
    // divided by it.
    const double inv = 1.0 / s->a0;
    s->a1 *= inv;
    s->a2 *= inv;
    s->b0 *= inv;
    s->b1 *= inv;
    s->b2 *= inv;
    s->a0 = 1.0;
}

} // namespace velto
