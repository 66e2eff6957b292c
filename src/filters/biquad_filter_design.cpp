// CFiltrage12dB — the redesign step: sections per response type, the analogue prototypes with prewarping
// and bilinear transform, the two digital bells, the direct programming of sections and the magnitude curve.
#include "filters/biquad_filter.h"
#include "dsp/constants.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
constexpr float kQUnite = 1.0f;         // Q of the added sections
constexpr float kQButterworth = 0.707f; // second section of the 24 dB high-pass
constexpr float kSepareFreqMax = 20000.0f;
// In SetParamFiltreSepare, frequencies above kSepareFreqMax are replaced with this value, except
// in mode 2.
constexpr float kSepareFreqRemplacement = 2000.0f;
constexpr float kSurEchantillonnage = 4.0f;
// For example, at a 48000 Hz design rate, corners are held at or below 0.49·48000 = 23520 Hz.
constexpr float kLimitePrewarp = 0.49f; // share of the design rate a prewarped corner may reach // rate
                                        // factor of the correction's reference designs
constexpr int32_t kDesignPasseHaut6 = 2;
constexpr int32_t kDesignPasseBas6 = 4;
constexpr int32_t kDesignBellOrfanidis = 11;
constexpr int32_t kDesignBellOrfanidis2 = 12;

// Dividing by a0 leaves a0 = 1. filterFromRest, stepImpulse and the FIR inverse all rely on this,
// since they omit a0.
void normalise(Coefficients12dB* s) noexcept
{
    const double a0 = s->a0;
    s->a1 /= a0;
    s->a2 /= a0;
    s->b0 /= a0;
    s->b1 /= a0;
    s->b2 /= a0;
    s->a0 = 1.0;
}

double dbToGain(double db) noexcept
{
    // For example, 6 dB gives about 1.995 and −6 dB about 0.501.
    return std::pow(10.0, db / 20.0);
}

} // namespace

// The table member runs first, and the sections are then designed from ParamSurEch and ParamIIR as
// it left them. The order matters: IIROn is cleared before CalculCoefficientIIR, so a corner above
// half the base rate yields a default Section1. A nonzero codeSurEch replaces the table's type for
// the 4× reference.
void CFiltrage12dB::tableSection(void (CFiltrage12dB::*lookup)(int32_t), int32_t argument,
                                 int32_t codeSurEch) noexcept
{
    (this->*lookup)(argument);
    GainSortie = 1.0f;
    if (LongueurCorrection != 0)
    {
        const int32_t code = codeSurEch != 0 ? codeSurEch : ParamSurEch.Type;
        CalculCoefficientSurEch(ParamSurEch.Freq, ParamSurEch.Res1, ParamSurEch.Res2, ParamSurEch.Gain, code,
                                &SectionSurEch1);
        if (ParamIIR.Freq > FreqEch / 2.0f)
        {
            IIROn = 0;
        }
    }
    CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                         &Section1);
}

void CFiltrage12dB::sectionOrIdentity(float freq, float q, int32_t code, Coefficients12dB* section) noexcept
{
    // Both resonances take q and the gain is 0. While IIROn is 0 this yields a default section,
    // like every CalculCoefficientIIR call.
    CalculCoefficientIIR(freq, q, q, 0.0f, code, section);
}

void CFiltrage12dB::designSections() noexcept
{
    // q1 is Q capped at 1 and is used for the band-pass high-pass sections.
    const float q1 = Q < 1.0f ? Q : 1.0f;
    // Each call sets DeuxiemePaireOn and Section2On and clears Section2SurEchOn.
    const auto pairFlags = [this](int32_t second, int32_t section2)
    {
        DeuxiemePaireOn = second;
        Section2On = section2;
        Section2SurEchOn = 0;
    };
    switch (TypeFiltre)
    {
    case kReponsePasseHaut6:
        ModePasseBande = 0;
        tableSection(&CFiltrage12dB::InitParamTableHp6, 0, 0);
        pairFlags(0, 0);
        break;
    case kReponsePasseHaut12:
    case kReponsePasseHaut24:
        // The 12 and 24 dB high-passes turn the correction off and force IIROn back on. IIROn must
        // be set before the CalculCoefficientIIR calls, which otherwise yield default sections.
        // The 24 dB case adds a second high-pass at Q 0.707.
        LongueurCorrection = 0;
        ModePasseBande = 0;
        GainSortie = 1.0f;
        IIROn = 1;
        CalculCoefficientIIR(Frequence, Q, Q, Gain, kDesignHighPass, &Section1);
        DeuxiemePaireOn = 0;
        Section2On = 0;
        if (TypeFiltre == kReponsePasseHaut24)
        {
            CalculCoefficientIIR(Frequence, kQButterworth, kQButterworth, Gain, kDesignHighPass, &Section2);
            Section2On = 1;
        }
        break;
    case kReponsePasseBas6:
        ModePasseBande = 0;
        tableSection(&CFiltrage12dB::InitParamTableLp6, 0, 0);
        pairFlags(0, 0);
        break;
    case kReponsePasseBas12:
        ModePasseBande = 0;
        tableSection(&CFiltrage12dB::InitParamTableLp, 0, 0);
        pairFlags(0, 0);
        break;
    case kReponsePasseBas18:
    case kReponsePasseBas24:
    {
        ModePasseBande = 0;
        tableSection(&CFiltrage12dB::InitParamTableLp, 0, 0);
        const float q = Q;
        // Q is held at kQUnite only while the second table lookup runs and its section is
        // designed. It is restored afterwards, so Section1 keeps the user's Q.
        Q = kQUnite;
        if (TypeFiltre == kReponsePasseBas18)
        {
            InitParamTableLp6(0);
        }
        else
        {
            InitParamTableLp(0);
        }
        ModePasseBande = 0;
        GainSortie = 1.0f;
        CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                             &Section2);
        Q = q;
        pairFlags(0, 1);
        break;
    }
    case kReponsePlateauHaut:
    case kReponsePlateauBas:
    case kReponsePlateauHaut2:
    case kReponsePlateauBas2:
        ModePasseBande = 0;
        // The shelf table receives TypeFiltre itself as its argument.
        tableSection(&CFiltrage12dB::InitParamTableShelf, TypeFiltre, 0);
        GainSortie = 1.0f;
        pairFlags(0, 0);
        break;
    case kReponseCloche:
    case kReponseDoubleCloche:
        // The bell skips tableSection because the double bell also needs SectionSurEch2. It
        // designs the same bell twice, so its two sections in series double the response in dB.
        InitParamTableBell(TypeFiltre);
        ModePasseBande = 0;
        if (LongueurCorrection != 0)
        {
            CalculCoefficientSurEch(ParamSurEch.Freq, ParamSurEch.Res1, ParamSurEch.Res2, ParamSurEch.Gain,
                                    ParamSurEch.Type, &SectionSurEch1);
            if (TypeFiltre == kReponseDoubleCloche)
            {
                CalculCoefficientSurEch(ParamSurEch.Freq, ParamSurEch.Res1, ParamSurEch.Res2,
                                        ParamSurEch.Gain, ParamSurEch.Type, &SectionSurEch2);
            }
            if (ParamIIR.Freq > FreqEch / 2.0f)
            {
                IIROn = 0;
            }
        }
        CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                             &Section1);
        if (TypeFiltre == kReponseDoubleCloche)
        {
            CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                                 &Section2);
            DeuxiemePaireOn = 0;
            Section2On = 1;
            Section2SurEchOn = 1;
        }
        else
        {
            pairFlags(0, 0);
        }
        break;
    case kReponsePasseBande6:
        ModePasseBande = 1;
        // The 4× reference is designed with kDesignBandPassLast instead of the table's type.
        // Section3, a 6 dB high-pass at unit Q, forms the lower side.
        tableSection(&CFiltrage12dB::InitParamTableLp6, 0, kDesignBandPassLast);
        sectionOrIdentity(Frequence, kQUnite, kDesignPasseHaut6, &Section3); // code 2: 6 dB high-pass
        pairFlags(1, 0);
        break;
    case kReponsePasseBande12:
        ModePasseBande = 1;
        tableSection(&CFiltrage12dB::InitParamTableLp, 0, kDesignBandPassLast);
        GainSortie = static_cast<float>(dbToGain(static_cast<double>(Gain)));
        sectionOrIdentity(Frequence, q1, kDesignHighPass, &Section3);
        pairFlags(1, 0);
        break;
    case kReponsePasseBande18:
        ModePasseBande = 1;
        tableSection(&CFiltrage12dB::InitParamTableLp, 0, 0);
        sectionOrIdentity(Frequence, q1, kDesignHighPass, &Section3);
        InitParamTableLp6(0);
        CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                             &Section2);
        sectionOrIdentity(Frequence, q1, kDesignPasseHaut6, &Section4);
        // 10^−0.6 ≈ 0.251, which is −12 dB.
        GainSortie = static_cast<float>(std::pow(10.0, -0.6));
        pairFlags(1, 1);
        break;
    case kReponsePasseBande24:
    {
        ModePasseBande = 1;
        tableSection(&CFiltrage12dB::InitParamTableLp, 0, 0);
        sectionOrIdentity(Frequence, q1, kDesignHighPass, &Section3);
        sectionOrIdentity(Frequence, q1, kDesignHighPass, &Section4);
        const float q = Q;
        Q = kQUnite;
        InitParamTableLp(0);
        GainSortie = 1.0f;
        CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                             &Section2);
        Q = q;
        pairFlags(1, 1);
        break;
    }
    case kReponseLoudness:
        ModePasseBande = 0;
        GainSortie = 1.0f;
        // Loudness table entry 0 designs Section1 and entry 1 designs Section2.
        InitParamTableLoud(0);
        CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                             &Section1);
        InitParamTableLoud(1);
        CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                             &Section2);
        pairFlags(0, 1);
        break;
    default:
        break; // no design: the records stay
    }
}

void CFiltrage12dB::CalculCoefficientIIR(float freq, float res1, float res2, float gain, int32_t type,
                                         Coefficients12dB* section) noexcept
{
    // A disabled IIR yields a default section, and ParamCalcul is left as it was.
    if (IIROn == 0)
    {
        *section = Coefficients12dB{};
        return;
    }
    // The prototypes read the parameters and rate only from these shared fields, so the fields
    // must be filled before runPrototype.
    ParamCalcul = ParamSection{res1, res2, freq, gain, type};
    FreqEchCalcul = FreqEch;
    PeriodeEchCalcul = 1.0f / FreqEchCalcul;
    runPrototype(type, section);
}

void CFiltrage12dB::CalculCoefficientSurEch(float freq, float res1, float res2, float gain, int32_t type,
                                            Coefficients12dB* section) noexcept
{
    ParamCalcul = ParamSection{res1, res2, freq, gain, type};
    // The same design runs at four times the rate for the correction's reference. Here IIROn is
    // not checked.
    FreqEchCalcul = kSurEchantillonnage * FreqEch;
    PeriodeEchCalcul = 1.0f / FreqEchCalcul;
    runPrototype(type, section);
}

void CFiltrage12dB::runPrototype(int32_t type, Coefficients12dB* section) noexcept
{
    switch (type)
    {
    case kDesignPasseHaut6:
        PasseHaut6(section);
        break;
    case kDesignHighPass:
        PasseHaut(section);
        break;
    case kDesignPasseBas6:
        PasseBas6(section);
        break;
    case kDesignLowPass:
        PasseBas(section);
        break;
    // Codes 6 to 9 are shelves. Code 14 reaches PasseBande, which returns a default section for
    // it.
    case 6:
    case 7:
    case 8:
    case 9:
        FiltrePlateau(section);
        break;
    case kDesignBandPass:
    case 13:
    case 14:
    case 15:
        PasseBande(section);
        break;
    case kDesignBellOrfanidis:
        BellOrfanidis(section);
        break;
    case kDesignBellOrfanidis2:
        BellOrfanidis2(section);
        break;
    default:
        break; // no prototype: the section stays
    }
}

float CFiltrage12dB::TransformationFrequence(float freq) const noexcept
{
    // At or above half the design rate the tangent turns negative or infinite and the prototype becomes
    // unstable; such a corner is held just below half the rate (tables hold frequencies in Hz whatever the
    // rate).
    const float limited = std::min(freq, kLimitePrewarp * FreqEchCalcul);
    // Prewarping gives f' = fs·tan(π·f/fs)/π. At fs = 48000, 1000 Hz becomes 48000·0.065543/π ≈
    // 1001.4 Hz.
    return FreqEchCalcul * std::tan(kPiF * limited * PeriodeEchCalcul) / kPiF;
}

void CFiltrage12dB::TransformationBilineaire(Coefficients12dB* s) const noexcept
{
    // Index k holds the coefficient of s^k. Substituting s = (1/g)·(1 − z⁻¹)/(1 + z⁻¹), with g =
    // T/2, and multiplying through by g²·(1 + z⁻¹)² gives these sums.
    const double g = 0.5 * static_cast<double>(PeriodeEchCalcul);
    const double g2 = g * g;
    const double d0 = s->a0, d1 = s->a1, d2 = s->a2;
    const double n0 = s->b0, n1 = s->b1, n2 = s->b2;
    s->b0 = n2 + n1 * g + n0 * g2;
    s->b1 = 2.0 * (n0 * g2 - n2);
    s->b2 = n2 - n1 * g + n0 * g2;
    s->a0 = d2 + d1 * g + d0 * g2;
    s->a1 = 2.0 * (d0 * g2 - d2);
    s->a2 = d2 - d1 * g + d0 * g2;
}

void CFiltrage12dB::PasseBas(Coefficients12dB* s) noexcept
{
    const double w = 2.0 * kPi * static_cast<double>(TransformationFrequence(ParamCalcul.Freq));
    const double r1 = static_cast<double>(ParamCalcul.Res1);
    // In band-pass mode the denominator is scaled by Res1 and the numerator is not. The poles stay
    // the same, but the pass-band gain becomes 1/Res1; for example, Res1 = 2 gives 0.5.
    if (ModePasseBande != 0)
    {
        *s = Coefficients12dB{r1, 1.0 / w, r1 / (w * w), 1.0, 0.0, 0.0};
    }
    else
    {
        *s = Coefficients12dB{1.0, 1.0 / (r1 * w), 1.0 / (w * w), 1.0, 0.0, 0.0};
    }
    TransformationBilineaire(s);
    normalise(s);
}

void CFiltrage12dB::PasseHaut(Coefficients12dB* s) noexcept
{
    const double w = 2.0 * kPi * static_cast<double>(TransformationFrequence(ParamCalcul.Freq));
    const double r1 = static_cast<double>(ParamCalcul.Res1);
    // Here the Res1 scaling falls on both the s² numerator and the denominator. Dividing through
    // by r1 gives the same high-pass as the other branch.
    if (ModePasseBande != 0)
    {
        *s = Coefficients12dB{r1, 1.0 / w, r1 / (w * w), 0.0, 0.0, r1 / (w * w)};
    }
    else
    {
        *s = Coefficients12dB{1.0, 1.0 / (r1 * w), 1.0 / (w * w), 0.0, 0.0, 1.0 / (w * w)};
    }
    TransformationBilineaire(s);
    normalise(s);
}

void CFiltrage12dB::PasseBas6(Coefficients12dB* s) noexcept
{
    // This is a digital one-pole with a1 = (1 − k)/(1 + k) and b0 = b1 = 1/(1 + k). The DC gain is
    // 1 and the gain at Nyquist is 0. For example, fs = 48000 and f = 1000 give k ≈ 15.28, c ≈
    // 0.0614 and a1 ≈ −0.877.
    const double k = static_cast<double>(FreqEchCalcul) / (kPi * static_cast<double>(ParamCalcul.Freq));
    const double c = 1.0 / (1.0 + k);
    double b = c;
    if (ModePasseBande != 0)
    {
        b *= static_cast<double>(Gain3dB * Gain1dB5);
    }
    *s = Coefficients12dB{1.0, (1.0 - k) * c, 0.0, b, b, 0.0};
}

void CFiltrage12dB::PasseHaut6(Coefficients12dB* s) noexcept
{
    const double f = static_cast<double>(ParamCalcul.Freq);
    double p = 0.0;
    double c = 0.0;
    if (ParamCalcul.Freq < FreqEchCalcul / 2.0f)
    {
        // Trace at fs = 48000 and f = 1000: u ≈ −0.9346, so p ≈ 0.873 and c ≈ 0.888. The DC gain
        // is 0, and the Nyquist gain is 2c/(1 + p) ≈ 0.948.
        const double u = kPi * f * static_cast<double>(PeriodeEchCalcul) - 1.0;
        p = u * u;
        c = 1.0 / (2.0 - p);
    }
    else
    {
        // Intended: at or above half the design rate the pole is fixed and the gain falls with frequency.
        const double u = kPi / 2.0 - 1.0;
        p = u * u;
        c = dbToGain(24.0 - 24.0 * f / 20000.0) / (2.0 - p);
    }
    if (ModePasseBande != 0)
    {
        c *= static_cast<double>(Gain3dB * Gain1dB5);
    }
    *s = Coefficients12dB{1.0, -p, 0.0, c, -c, 0.0};
}

void CFiltrage12dB::FiltrePlateau(Coefficients12dB* s) noexcept
{
    // A gain of 0 dB returns a default section.
    if (ParamCalcul.Gain == 0.0f)
    {
        *s = Coefficients12dB{};
        return;
    }
    double g = dbToGain(static_cast<double>(ParamCalcul.Gain));
    bool invert = false;
    // A cut is designed as the boost 1/g, and numerator and denominator are then exchanged. The
    // cut is thus the exact inverse of that boost.
    if (InversionAutorisee != 0 && g < 1.0)
    {
        g = 1.0 / g;
        invert = true;
    }
    const double r1 = static_cast<double>(ParamCalcul.Res1);
    const double r2 = ParamCalcul.Res2 != 0.0f ? static_cast<double>(ParamCalcul.Res2) : r1;
    const double sq = static_cast<double>(static_cast<float>(std::sqrt(g)));
    double corner = static_cast<double>(TransformationFrequence(ParamCalcul.Freq));
    const int32_t code = ParamCalcul.Type;
    // Code 6 raises the corner by g^¼ and code 8 lowers it. For example, 12.04 dB gives g = 4 and
    // a factor of 1.414.
    if (code == 6)
    {
        corner *= std::pow(g, 0.25);
    }
    else if (code == 8)
    {
        corner /= std::pow(g, 0.25);
    }
    const double w = 2.0 * kPi * corner;
    if (ModePasseBande != 0)
    {
        s->a0 = r1 * w * w;
        s->a1 = w;
        s->a2 = r1;
    }
    else
    {
        s->a0 = w * w;
        s->a1 = w / r1;
        s->a2 = 1.0;
    }
    // For codes 6 and 7, the s² term carries g, giving unit gain at DC and g at high frequencies.
    // Codes 8 and 9 put g on the constant term, giving g at DC and unit gain at high frequencies.
    // In both cases the middle term uses √g/Res2.
    if (code == 6 || code == 7)
    {
        s->b0 = w * w;
        s->b1 = (w / r2) * sq;
        s->b2 = g;
    }
    else
    {
        s->b0 = g * w * w;
        s->b1 = (w / r2) * sq;
        s->b2 = 1.0;
    }
    TransformationBilineaire(s);
    if (invert)
    {
        std::swap(s->a0, s->b0);
        std::swap(s->a1, s->b1);
        std::swap(s->a2, s->b2);
    }
    normalise(s);
}

void CFiltrage12dB::PasseBande(Coefficients12dB* s) noexcept
{
    const int32_t code = ParamCalcul.Type;
    if (code != 10 && code != 13 && code != 15)
    {
        *s = Coefficients12dB{};
        return;
    }
    if (code == 10 && ParamCalcul.Gain == 0.0f)
    {
        *s = Coefficients12dB{};
        return;
    }
    // The denominator is s² + (w/Q)·s + w², and the numerator starts at zero until a branch fills
    // it.
    const double w = 2.0 * kPi * static_cast<double>(TransformationFrequence(ParamCalcul.Freq));
    const double b = w / static_cast<double>(ParamCalcul.Res1);
    *s = Coefficients12dB{w * w, b, 1.0, 0.0, 0.0, 0.0};
    bool invert = false;
    if (code == 10)
    {
        // Code 10 boosts by max(g, 1/g) at w and inverts for a cut, leaving gain g at the centre.
        // Code 13 gives s² + w², a notch at w. Code 15 gives (w/Q)·s, a band-pass with unit gain
        // at w.
        const double g = dbToGain(static_cast<double>(ParamCalcul.Gain));
        s->b0 = w * w;
        s->b1 = std::max(g, 1.0 / g) * b;
        s->b2 = 1.0;
        invert = g < 1.0;
    }
    else if (code == 13)
    {
        s->b0 = w * w;
        s->b2 = 1.0;
    }
    else
    {
        s->b1 = b;
    }
    TransformationBilineaire(s);
    if (invert)
    {
        std::swap(s->a0, s->b0);
        std::swap(s->a1, s->b1);
        std::swap(s->a2, s->b2);
    }
    normalise(s);
}

namespace
{

/// The digital peaking section with a prescribed gain at Nyquist (reference gain 1).
void orfanidis(double w0, double g, double gb, double dw, Coefficients12dB* s) noexcept
{
    const double pi2 = kPi * kPi;
    // f and f00 are divisors: gb must differ from both g and 1, or the sums below divide by zero.
    const double f = std::fabs(g * g - gb * gb);
    const double g00 = std::fabs(g * g - 1.0);
    const double f00 = std::fabs(gb * gb - 1.0);
    const double d = (w0 * w0 - pi2) * (w0 * w0 - pi2);
    // g1 is the gain at Nyquist, derived from the distance between w0 and π and from the
    // bandwidth. When w0 lies far below π, d dominates and g1 tends to 1.
    const double g1 = std::sqrt((d + g * g * f00 * pi2 * dw * dw / f) / (d + f00 * pi2 * dw * dw / f));
    const double g01 = std::fabs(g * g - g1);
    const double g11 = std::fabs(g * g - g1 * g1);
    const double f01 = std::fabs(gb * gb - g1);
    const double f11 = std::fabs(gb * gb - g1 * g1);
    const double t = std::tan(w0 / 2.0);
    const double w2 = std::sqrt(g11 / g00) * t * t;
    const double dwt = (1.0 + std::sqrt(f00 / f11) * w2) * std::tan(dw / 2.0);
    const double c = f11 * dwt * dwt - 2.0 * w2 * (f01 - std::sqrt(f00 * f11));
    const double dd = 2.0 * w2 * (g01 - std::sqrt(g00 * g11));
    const double a = std::sqrt((c + dd) / f);
    const double b = std::sqrt((g * g * c + gb * gb * dd) / f);
    const double v = 1.0 / (1.0 + w2 + a);
    s->b0 = (g1 + w2 + b) * v;
    s->b1 = -2.0 * (g1 - w2) * v;
    s->b2 = (g1 - b + w2) * v;
    s->a0 = 1.0;
    s->a1 = -2.0 * (1.0 - w2) * v;
    s->a2 = (1.0 + w2 - a) * v;
}

} // namespace

void CFiltrage12dB::BellOrfanidis(Coefficients12dB* s) noexcept
{
    if (ParamCalcul.Gain == 0.0f || ParamCalcul.Res1 == 0.0f)
    {
        *s = Coefficients12dB{};
        return;
    }
    const double db = static_cast<double>(ParamCalcul.Gain);
    // w0 is in radians per sample. For example, 1000 Hz at 48000 Hz gives about 0.1309. The
    // bandwidth is w0/Res1.
    const double w0 =
        2.0 * kPi * static_cast<double>(ParamCalcul.Freq) * static_cast<double>(PeriodeEchCalcul);
    const double g = dbToGain(db);
    // Intended: the bandwidth gain is G x 10^(gain/40), as the stored sounds were voiced with it.
    const double gb = g * std::pow(10.0, db / 40.0);
    orfanidis(w0, g, gb, w0 / static_cast<double>(ParamCalcul.Res1), s);
}

void CFiltrage12dB::BellOrfanidis2(Coefficients12dB* s) noexcept
{
    if (ParamCalcul.Gain == 0.0f || ParamCalcul.Res1 == 0.0f)
    {
        *s = Coefficients12dB{};
        return;
    }
    const double w0 =
        2.0 * kPi * static_cast<double>(ParamCalcul.Freq) * static_cast<double>(PeriodeEchCalcul);
    const double g = dbToGain(static_cast<double>(ParamCalcul.Gain));
    const double gp = std::max(g, 1.0 / g);
    // Placing the edge gain just below the peak keeps |g² − gb²| nonzero for the divisions in
    // orfanidis.
    const double gb = 0.99999999 * gp;
    const double dw = (w0 / static_cast<double>(ParamCalcul.Res1)) *
                      std::sqrt(std::fabs(gp * gp - gb * gb) / std::fabs(gb * gb - 1.0));
    orfanidis(w0, gp, gb, dw, s);
    // A cut is the boost 1/g inverted. Numerator and denominator are exchanged and divided by the
    // old b0, so a0 stays 1.
    if (g < 1.0)
    {
        const Coefficients12dB o = *s;
        *s = Coefficients12dB{1.0, o.b1 / o.b0, o.b2 / o.b0, 1.0 / o.b0, o.a1 / o.b0, o.a2 / o.b0};
    }
}

void CFiltrage12dB::SetParamFiltreSepare(int32_t mode, float freq, float gain, float res1, float res2,
                                         int32_t type, float gainSortieDb, int32_t passeHaut, int32_t pente18,
                                         int32_t pente24) noexcept
{
    ModePasseBande = 0;
    if (mode != 2 && freq > kSepareFreqMax)
    {
        freq = kSepareFreqRemplacement; // Intended: 2000 Hz, not 20000.
    }
    // Mode 0 designs the base-rate sections and output gain (gainSortieDb·0.05 is dB/20). Mode 1
    // designs the sections stepImpulse reads. Mode 2 designs the 4× reference sections
    // InitFiltreSinCard reads.
    if (mode == 0)
    {
        GainSortie = static_cast<float>(std::pow(10.0, static_cast<double>(gainSortieDb) * 0.05));
        CalculCoefficientIIR(freq, res1, res2, gain, type, &Section1);
        DeuxiemePaireOn = 0;
        Section2On = 0;
        if (passeHaut != 0)
        {
            DeuxiemePaireOn = 1;
            CalculCoefficientIIR(freq, kQUnite, kQUnite, gain, kDesignHighPass, &Section3);
        }
        if (pente18 != 0)
        {
            if (type == kDesignLowPass)
            {
                Section2On = 1;
                CalculCoefficientIIR(freq, kQUnite, kQUnite, gain, kDesignPasseBas6, &Section2);
            }
            if (passeHaut != 0)
            {
                CalculCoefficientIIR(freq, kQUnite, kQUnite, gain, kDesignPasseHaut6, &Section4);
            }
        }
        // The 24 dB block runs after the 18 dB block, so when both flags are set its designs
        // overwrite Section2 and Section4.
        if (pente24 != 0)
        {
            if (type == kDesignLowPass)
            {
                Section2On = 1;
                CalculCoefficientIIR(freq, kQUnite, kQUnite, gain, kDesignLowPass, &Section2);
            }
            if (passeHaut != 0)
            {
                CalculCoefficientIIR(freq, kQUnite, kQUnite, gain, kDesignHighPass, &Section4);
            }
        }
    }
    else if (mode == 1)
    {
        CalculCoefficientIIR(freq, res1, res2, gain, type, &SectionImpulsion1);
        Section2ImpulsionOn = 0;
        if (type == kDesignLowPass && (pente18 != 0 || pente24 != 0))
        {
            Section2ImpulsionOn = 1;
            // pente24 takes priority over pente18 for the second impulse section.
            CalculCoefficientIIR(freq, kQUnite, kQUnite, gain,
                                 pente24 != 0 ? kDesignLowPass : kDesignPasseBas6, &SectionImpulsion2);
        }
    }
    else if (mode == 2)
    {
        CalculCoefficientSurEch(freq, res1, res2, gain, type, &SectionSurEch1);
        DeuxiemePaireSurEchOn = 0;
        Section2SurEchOn = 0;
        if (passeHaut != 0)
        {
            DeuxiemePaireSurEchOn = 1;
            CalculCoefficientSurEch(freq, kQUnite, kQUnite, gain, kDesignHighPass, &SectionSurEch3);
        }
        if (pente18 != 0)
        {
            if (type == kDesignLowPass)
            {
                Section2SurEchOn = 1;
                CalculCoefficientSurEch(freq, kQUnite, kQUnite, gain, kDesignPasseBas6, &SectionSurEch2);
            }
            if (passeHaut != 0)
            {
                CalculCoefficientSurEch(freq, kQUnite, kQUnite, gain, kDesignPasseHaut6, &SectionSurEch4);
            }
        }
        if (pente24 != 0)
        {
            if (type == kDesignLowPass)
            {
                Section2SurEchOn = 1;
                CalculCoefficientSurEch(freq, kQUnite, kQUnite, gain, kDesignLowPass, &SectionSurEch2);
            }
            if (passeHaut != 0)
            {
                CalculCoefficientSurEch(freq, kQUnite, kQUnite, gain, kDesignHighPass, &SectionSurEch4);
            }
        }
    }
    // Every mode requests the redesign step.
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::InitCurveCalculation(int32_t, float* c1, float* c2, float* s1, float* s2,
                                         int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        // θ = i/n covers a full turn, so index n/2 corresponds to Nyquist. The first argument is
        // ignored.
        const float theta = static_cast<float>(i) / static_cast<float>(n);
        c1[i] = std::cos(2.0f * kPiF * theta);
        c2[i] = std::cos(4.0f * kPiF * theta);
        s1[i] = std::sin(2.0f * kPiF * theta);
        s2[i] = std::sin(4.0f * kPiF * theta);
    }
}

void CFiltrage12dB::CurveCalculation(const Coefficients12dB* s, float* courbe, const float* c1,
                                     const float* c2, const float* s1, const float* s2, int32_t n,
                                     int32_t multiplier) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        const double nr = s->b0 + s->b1 * static_cast<double>(c1[i]) + s->b2 * static_cast<double>(c2[i]);
        const double ni = s->b1 * static_cast<double>(s1[i]) + s->b2 * static_cast<double>(s2[i]);
        const double dr = s->a0 + s->a1 * static_cast<double>(c1[i]) + s->a2 * static_cast<double>(c2[i]);
        const double di = s->a1 * static_cast<double>(s1[i]) + s->a2 * static_cast<double>(s2[i]);
        // The +sin terms evaluate the response at e^{+jω}. For real coefficients this gives the
        // same magnitude, |B|/|A|. For example, b0 = a0 = 1 with all other coefficients 0 gives 1.
        const float m = static_cast<float>(std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
        // A nonzero multiplier multiplies into the existing curve, so a cascade's sections
        // accumulate into one magnitude.
        courbe[i] = multiplier != 0 ? courbe[i] * m : m;
    }
}

} // namespace velto
