// CFiltrage12dB — the windowed-sinc FIR correction: the reference response at four times the rate, the
// base-rate impulse response, the taper, the cross-fade between corrections and their application.
#include "filters/biquad_filter.h"
#include "dsp/constants.h"

#include "dsp/signal_utils.h"
#include "filters/filter_tables.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
// ApplicationCorrection keeps blending the two corrections while the fade weight is below this
// value. stepImpulse goes straight to building a new correction only once the weight is above it;
// otherwise it waits for the fade to finish.
constexpr float kFonduFini = 0.99f;      // cross-fade weight at which the previous correction is gone
// Tap j of a base-rate correction reads reference sample centre + 4·j. For example, tap 3 reads
// the sample 12 past the sinc centre.
constexpr int32_t kPasSurEch = 4;        // reference samples per base-rate sample
// The test period is 44 + 130·x·44 samples. x = 0 gives 44, and x = 1 gives 44 + 5720 = 5764.
constexpr int32_t kPeriodeTestBase = 44; // test mode: base period and step, in samples
constexpr float kPeriodeTestPas = 130.0f;

/// Runs one section from zero state over `in` into `out` (they may be the same), flushing every output.
void filterFromRest(const Coefficients12dB& s, const float* in, float* out, int32_t count) noexcept
{
    // The history lives in locals, and each in[i] is read before out[i] is written, so running in
    // place over one buffer is sound. The loop has no a0 term, so it relies on sections normalised
    // to a0 = 1.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        const double x = static_cast<double>(in[i]);
        double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        // Flushing each output keeps a decaying tail out of the denormal range.
        FlushDenormalDouble(&y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = static_cast<float>(y);
    }
}

} // namespace

void CFiltrage12dB::SetLongueurCorrection(int32_t longueur, int32_t, float taux) noexcept
{
    // The length is capped at the tap arrays' size. The second argument is ignored, and the new
    // settings take effect only through the redesign step requested here.
    LongueurCorrection = std::min(longueur, kLongueurCorrectionMax);
    TauxFenetre = taux;
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::SetCalageCorrection(float decal, int32_t longueur) noexcept
{
    // The loop picks the first table entry strictly greater than longueur. If longueur equals an
    // entry, the next one up is taken, and if none is larger, the last entry is kept.
    DecalSinCard = std::clamp(decal, 0.0f, 1.0f);
    IndexTailleSinCard = kTailleSinCardEntries - 1;
    for (int32_t i = 0; i < kTailleSinCardEntries; ++i)
    {
        if (longueur < sTableTailleSinCard[i])
        {
            IndexTailleSinCard = i;
            break;
        }
    }
    LongueurSinusCard = sTableTailleSinCard[IndexTailleSinCard];
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::SetSortieSinusCard(float x, int32_t on, int32_t x4) noexcept
{
    SortieSinusCard = on;
    SortieSinusCardX4 = x4;
    PeriodeSortieSinusCard = static_cast<int32_t>(static_cast<float>(kPeriodeTestBase) +
                                                  kPeriodeTestPas * x * static_cast<float>(kPeriodeTestBase));
}

// u = (i − centre)·π/4, so the sinc crosses zero every fourth sample, matching the four reference
// samples per base-rate sample. The window is a Blackman window (0.42, 0.5, 0.08). Trace: s = 63
// and x = 0.5 give centre = (63 − 7 + 8)/2 = 32.
void CFiltrage12dB::CalculSinusCadinal(float* buffer, float x, int32_t longueur) const noexcept
{
    const int32_t s = std::clamp(longueur, 0, kLongueurSinusCardMax);
    const double centre = (static_cast<double>(s) - 7.0 + 16.0 * static_cast<double>(x)) / 2.0;
    const double span = static_cast<double>(s - 1);
    for (int32_t i = 0; i < s; ++i)
    {
        double sinc = 1.0;
        // When centre falls on an integer index, u would be 0 and sin(u)/u would be 0/0, so the
        // limit value 1 is kept.
        if (static_cast<double>(i) != centre)
        {
            const double u = (static_cast<double>(i) - centre) * kPi * 0.25;
            sinc = std::sin(u) / u;
        }
        // Intended: the window is placed at i - x, a fraction of a sample away from the sinc's centre.
        const double t = static_cast<double>(static_cast<float>(i) - x);
        const double window =
            0.42 - 0.5 * std::cos(2.0 * kPi * t / span) + 0.08 * std::cos(4.0 * kPi * t / span);
        buffer[i] = static_cast<float>(sinc * window);
    }
}

void CFiltrage12dB::stepImpulse() noexcept
{
    // The impulse is found by running the section's recurrence on a unit impulse. This gives h0 =
    // b0, h1 = b1 − a1·h0 and h2 = b2 − a1·h1 − a2·h0, and after that only the feedback terms
    // remain. This assumes a0 = 1, which normalise provides.
    const int32_t l = std::clamp(LongueurCorrection, 0, kLongueurCorrectionMax);
    const Coefficients12dB& s = SectionImpulsion1;
    double h[kLongueurCorrectionMax] = {};
    h[0] = s.b0;
    FlushDenormalDouble(&h[0]);
    h[1] = s.b1 - s.a1 * h[0];
    FlushDenormalDouble(&h[1]);
    h[2] = s.b2 - s.a1 * h[1] - s.a2 * h[0];
    FlushDenormalDouble(&h[2]);
    for (int32_t i = 3; i < l; ++i)
    {
        h[i] = -s.a1 * h[i - 1] - s.a2 * h[i - 2];
        FlushDenormalDouble(&h[i]);
    }
    // At least three values are copied even when the length is below 3, so Impulsion must hold
    // three floats in every case.
    for (int32_t i = 0; i < std::max(l, 3); ++i)
    {
        Impulsion[i] = static_cast<float>(h[i]);
    }
    if (Section2ImpulsionOn != 0 && l > 0)
    {
        // The optional second section is cascaded in place over the base-rate response already
        // held in Impulsion.
        filterFromRest(SectionImpulsion2, Impulsion, Impulsion, l);
    }
    InitFiltreSinCard();
    // The reference must be rebuilt first, because stepCorrection reads SinusCard.
    EtapeCalcul = FonduCorrection > kFonduFini ? kEtapeCorrection : kEtapeAttenteFondu;
}

void CFiltrage12dB::InitFiltreSinCard() noexcept
{
    const int32_t s = std::clamp(LongueurSinusCard, 0, kLongueurSinusCardMax);
    // The reference must reach centre + 4·(l − 1) for the last tap, hence twice
    // 4·LongueurCorrection. For example, a length of 32 gives 256 samples before the cap.
    const int32_t ring = std::clamp(kPasSurEch * 2 * LongueurCorrection, 0, kLongueurSinusCardMax);
    const int32_t n = std::max(s, ring);
    // Section 1 runs over the sinc and then rings out on zeros.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    const Coefficients12dB& c = SectionSurEch1;
    for (int32_t i = 0; i < ring || i < s; ++i)
    {
        const double x = i < s ? static_cast<double>(SinusCardCalcul[i]) : 0.0;
        double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        FlushDenormalDouble(&y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        SinusCard[i] = static_cast<float>(y);
    }
    // Section 4 runs only when both the high-pass pair and section 2 are on. This is the pairing
    // that SetParamFiltreSepare mode 2 designs.
    if (Section2SurEchOn != 0)
    {
        filterFromRest(SectionSurEch2, SinusCard, SinusCard, n);
    }
    if (DeuxiemePaireSurEchOn != 0)
    {
        filterFromRest(SectionSurEch3, SinusCard, SinusCard, n);
        if (Section2SurEchOn != 0)
        {
            filterFromRest(SectionSurEch4, SinusCard, SinusCard, n);
        }
    }
}

void CFiltrage12dB::CalculPonderationCorrection(float taux) noexcept
{
    const int32_t l = std::clamp(LongueurCorrection, 0, kLongueurCorrectionMax);
    const float t = std::clamp(taux, 0.0f, 1.0f);
    // The first m = ⌊l·t⌋ taps keep weight 1. The remaining w taps follow the falling half of a
    // Blackman window, from 1 down toward 0.
    const int32_t m = static_cast<int32_t>(static_cast<float>(l) * t);
    const int32_t w = l - m;
    for (int32_t j = 0; j < l; ++j)
    {
        if (j < m)
        {
            Ponderation[j] = 1.0f;
            continue;
        }
        // Trace for l = 8 and t = 0.5, which give m = 4 and w = 4. At j = 4, c = 2 and the
        // argument is π, so the weight is 0.42 + 0.5 + 0.08 = 1. At j = 7, c = 3.5 and the weight
        // is 0.42 − 0.5·0.7071 ≈ 0.066. With t = 1, m equals l and this branch is never reached.
        const double c = static_cast<double>(j - m) * 0.5 + static_cast<double>(w) * 0.5;
        const double span = static_cast<double>(w);
        Ponderation[j] = static_cast<float>(0.42 - 0.5 * std::cos(2.0 * kPi * c / span) +
                                            0.08 * std::cos(4.0 * kPi * c / span));
    }
}

void CFiltrage12dB::stepCorrection() noexcept
{
    const int32_t l = std::clamp(LongueurCorrection, 0, kLongueurCorrectionMax);
    CalculPonderationCorrection(TauxFenetre);
    // Decimating the reference from its centre with stride 4 gives a base-rate target. The
    // residual (reference − Impulsion), once tapered, is what the FIR adds to the IIR output.
    const int32_t centre = (LongueurSinusCard - 1) / 2;
    float* target = SelectionCorrection == 1 ? CorrectionA : CorrectionB;
    for (int32_t j = 0; j < l; ++j)
    {
        const int32_t at = centre + kPasSurEch * j;
        const float reference = at >= 0 && at < kLongueurSinusCardMax ? SinusCard[at] : 0.0f;
        target[j] = (reference - Impulsion[j]) * Ponderation[j];
    }
    // Taps past the new length are cleared, so that this correction read with a longer length while it
    // fades out adds nothing it does not hold.
    std::fill(target + l, target + kLongueurCorrectionMax, 0.0f);
    longueurPrecedente_ = LongueurCorrectionBloc;
    // The buffer just written becomes CorrectionCourante, and the selector flips so the next build
    // writes the other buffer. For example, a selector of 1 writes CorrectionA, makes A current
    // and B previous, and leaves the selector at 0.
    if (SelectionCorrection == 1)
    {
        SelectionCorrection = 0;
        CorrectionCourante = CorrectionA;
        CorrectionPrecedente = CorrectionB;
    }
    else
    {
        SelectionCorrection = 1;
        CorrectionCourante = CorrectionB;
        CorrectionPrecedente = CorrectionA;
    }
    if (FIRSurIIR != 0)
    {
        // Series correction: the correction is divided by the section it follows, and its first tap
        // carries the section's own output.
        const Coefficients12dB& s = SectionImpulsion1;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (int32_t j = 0; j < l; ++j)
        {
            const double x = static_cast<double>(target[j]);
            // This runs the section's inverse, with numerator and denominator exchanged and scaled
            // by 1/b0, so b0 must be nonzero.
            double y = (x + s.a1 * x1 + s.a2 * x2 - s.b1 * y1 - s.b2 * y2) / s.b0;
            FlushDenormalDouble(&y);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            target[j] = static_cast<float>(y);
        }
        if (l > 0)
        {
            // Adding 1 to tap 0 adds a direct pass-through term.
            target[0] += 1.0f;
        }
    }
    installation();
}

void CFiltrage12dB::ApplicationCorrection(float* sortie, int32_t n) noexcept
{
    const int32_t k = std::min(LongueurCorrectionBloc, kLongueurCorrectionMax);
    if (k <= 0)
    {
        // With no taps to apply, the fade is marked finished, so the next stepImpulse moves
        // straight to building a correction.
        FonduCorrection = 1.0f;
        return;
    }
    const auto dot = [this, n](const float* taps, int32_t count, int32_t i)
    {
        // h points at the input sample aligned with sortie[i], and h[−j] reaches j samples back.
        // TamponEntree must therefore hold at least count − 1 samples before FinTampon − n.
        const float* h = TamponEntree + (FinTampon - n + i);
        double sum = 0.0;
        for (int32_t j = 0; j < count; ++j)
        {
            sum += static_cast<double>(taps[j] * h[-j]);
        }
        return static_cast<float>(sum);
    };
    if (FonduCorrection < kFonduFini)
    {
        // The previous correction fades out over its own taps (its tail past them is cleared).
        const int32_t kPrev = std::clamp(std::max(k, longueurPrecedente_), 0, kLongueurCorrectionMax);
        for (int32_t i = 0; i < n; ++i)
        {
            // A one-pole glide toward 1: with CoeffLissage = 0.01 and a start of 0, the weight
            // goes 0.01, then 0.0199, and so on. The update runs only inside this branch, so once
            // the weight passes kFonduFini it stays put.
            FonduCorrection = FonduCorrection * (1.0f - CoeffLissage) + CoeffLissage;
            sortie[i] += dot(CorrectionCourante, k, i) * FonduCorrection;
            sortie[i] += dot(CorrectionPrecedente, kPrev, i) * (1.0f - FonduCorrection);
        }
    }
    else
    {
        for (int32_t i = 0; i < n; ++i)
        {
            sortie[i] += dot(CorrectionCourante, k, i);
        }
    }
    denormalGuard(&CompteurDenormalCorrection, sortie, n, -1, false);
}

} // namespace velto
