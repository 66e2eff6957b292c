// CFiltreDynamique — the table-corrected 12 dB low-pass path: one second-order section designed from the
// low-pass design set, its coefficients gliding toward each new design sample by sample.
#include "filters/dynamic_filter.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr float kMinDesignHz = 20.0f;
constexpr float kMinDesignQ = 0.5f;
constexpr float kMaxDesignQ = 40.0f;
constexpr float kQPerUnit = 40.0f;  // resonance modulation: Q added per unit of port 3
constexpr double kLevelSnap = 1e-4; // the level glides only while further than this from its target
constexpr double kPathOutputLimit = 1.5;

} // namespace

int32_t CFiltreDynamique::CalculCoeffIIR(int32_t n) noexcept
{
    const auto i = static_cast<size_t>(n);
    FreqIIR = std::clamp(static_cast<float>(static_cast<double>(FreqLissee) *
                                            lookup_table(static_cast<double>(BufferModFreq[i]))),
                         kMinDesignHz, designCeiling_);
    ResIIR = std::clamp(ResLissee + kQPerUnit * BufferModRes[i], kMinDesignQ, kMaxDesignQ);
    ParamIIR = Design.InitParamTableLp(FreqIIR, ResIIR, GainIIR);
    // The set's corners are laid out in Hz for 44.1 kHz; at lower rates they stay below the ceiling.
    ParamIIR.Freq = std::min(ParamIIR.Freq, designCeiling_);
    Design.CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                                &CoeffIIR);
    return ModFreqParEchantillon;
}

void CFiltreDynamique::Filtre12Db() noexcept
{
    if (BufferSortie.empty())
    {
        return;
    }
    CalculCoeffIIR(0);
    const float level = Niveau * FacteurNiveau;
    const bool levelGlides =
        std::fabs(static_cast<double>(level) - static_cast<double>(NiveauLisse)) > kLevelSnap;
    if (!levelGlides)
    {
        NiveauLisse = level;
    }
    Coefficients12dB& c = CoeffIIRLisse;
    for (double* v : {&c.a1, &c.a2, &c.b0, &c.b1, &c.b2})
    {
        FlushDenormalDouble(v);
    }
    const auto k = static_cast<double>(CoeffLissage2ms);
    double& x1 = EtatIIR[0];
    double& x2 = EtatIIR[1];
    double& y1 = EtatIIR[2];
    double& y2 = EtatIIR[3];
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        if (levelGlides)
        {
            NiveauLisse += CoeffLissage10ms * (level - NiveauLisse);
        }
        c.a1 -= k * (c.a1 - CoeffIIR.a1);
        c.a2 -= k * (c.a2 - CoeffIIR.a2);
        c.b0 -= k * (c.b0 - CoeffIIR.b0);
        c.b1 -= k * (c.b1 - CoeffIIR.b1);
        c.b2 -= k * (c.b2 - CoeffIIR.b2);
        float& sample = BufferSortie[static_cast<size_t>(i)];
        const auto x = static_cast<double>(sample);
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        sample = static_cast<float>(
            std::clamp(y * static_cast<double>(NiveauLisse), -kPathOutputLimit, kPathOutputLimit));
        if (ModFreqParEchantillon == 1 && i + 1 < TailleTrame)
        {
            CalculCoeffIIR(i + 1);
        }
    }
    for (double* v : {&c.a1, &c.a2, &c.b0, &c.b1, &c.b2})
    {
        FlushDenormalDouble(v);
    }
}

} // namespace velto
