// CFiltreDynamique — the two comb responses: a feedback and a feed-forward comb on the delay line, whose
// delay is one period of the cutoff and whose feedback follows the resonance.
#include "filters/dynamic_filter.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr float kCombMinHz = 30.0f; // comb frequency limits; 30 Hz is a delay of 33.3 ms
constexpr float kCombMaxHz = 10000.0f;
constexpr float kCombResonanceScale = 0.25f; // resonance 4 gives the full feedback 1
constexpr float kCombMinFeedback = 0.01f;
constexpr float kCombMaxFeedback = 1.0f;
constexpr float kMsPerSecond = 1000.0f;
constexpr double kCombOutputLimit = 1.5;

} // namespace

double CFiltreDynamique::lookup_table(double semitones) const noexcept
{
    const stTable& t = TableExpo;
    // Not a number reads as below the range, so it never becomes a table index.
    if (!(semitones >= -t.borne))
    {
        return t.valeurMin;
    }
    if (semitones > t.borne)
    {
        return t.valeurMax;
    }
    const double p = (semitones + t.borne) * t.echelle * static_cast<double>(t.indexMax);
    const auto k = static_cast<int32_t>(p);
    if (k >= t.indexMax)
    {
        return t.points[t.indexMax];
    }
    const auto w = static_cast<double>(static_cast<float>(p - static_cast<double>(k)));
    return (1.0 - w) * t.points[k] + w * t.points[k + 1];
}

int32_t CFiltreDynamique::CalculCoeffCombIIR(int32_t n) noexcept
{
    const auto i = static_cast<size_t>(n);
    FreqIIR = std::clamp(static_cast<float>(static_cast<double>(FreqLissee) *
                                            lookup_table(static_cast<double>(BufferModFreq[i]))),
                         kCombMinHz, kCombMaxHz);
    // Intended: the resonance modulation is added raw here, not times 4 as in the chip responses.
    ResIIR =
        std::clamp((ResLissee + BufferModRes[i]) * kCombResonanceScale, kCombMinFeedback, kCombMaxFeedback);
    CoeffIIR = Coefficients12dB{1.0, static_cast<double>(ResIIR), 0.0, 1.0, 0.0, 0.0};
    DelaiComb = kMsPerSecond / FreqIIR;
    return ModFreqParEchantillon;
}

void CFiltreDynamique::FiltreCombIIR() noexcept
{
    runComb<true>();
}

void CFiltreDynamique::FiltreCombFIR() noexcept
{
    runComb<false>();
}

template <bool Feedback> void CFiltreDynamique::runComb() noexcept
{
    int32_t perSample = CalculCoeffCombIIR(0);
    double& g = CoeffIIRLisse.a1; // the running feedback
    FlushDenormalDouble(&g);
    FlushDenormalFloat(&NiveauLisse);
    const float level = Niveau * FacteurNiveau;
    const auto k = static_cast<double>(CoeffLissage2ms);
    for (int32_t n = 0; n < TailleTrame; ++n)
    {
        NiveauLisse += CoeffLissage10ms * (level - NiveauLisse);
        float& sample = BufferSortie[static_cast<size_t>(n)];
        const auto x = static_cast<double>(sample);
        double out;
        if constexpr (Feedback)
        {
            const double d = FifoComb.SortieFifo(DelaiComb);
            g -= k * (g - CoeffIIR.a1);
            const double v = sat(x - g * d);
            FifoComb.EntreeFifo(v);
            out = v * static_cast<double>(NiveauLisse);
        }
        else
        {
            FifoComb.EntreeFifo(x);
            const double d = FifoComb.SortieFifo(DelaiComb);
            g -= k * (g - CoeffIIR.a1);
            out = (x + g * d) * static_cast<double>(NiveauLisse);
        }
        sample = static_cast<float>(std::clamp(out, -kCombOutputLimit, kCombOutputLimit));
        // A per-sample cutoff source moves delay and feedback sample by sample.
        if (perSample == 1 && n + 1 < TailleTrame)
        {
            perSample = CalculCoeffCombIIR(n + 1);
        }
    }
    FlushDenormalDouble(&g);
    FlushDenormalFloat(&NiveauLisse);
}

} // namespace velto
