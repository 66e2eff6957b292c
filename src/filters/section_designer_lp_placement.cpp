// SectionDesigner::InitParamTableLp — places a cutoff and Q on the low-pass design grid and reads the
// generated design set there (kept apart so that the set's generator builds on the designs alone).
#include "filters/section_designer.h"

namespace velto
{

ParamSection SectionDesigner::InitParamTableLp(float frequence, float q, float gain) noexcept
{
    const ParamSection own{q, q, frequence, gain, kDesignLowPass};
    const float r = RapportFreqEch;
    if (frequence < sTableFreqLp[0] * r)
    {
        return own; // below the grid (only above 44.1 kHz): the plain low-pass
    }
    int32_t i = kLpFreqPoints - 1;
    while (i > 0 && !(frequence >= sTableFreqLp[i] * r))
    {
        --i;
    }
    IndexFreq = i;
    if (i < kLpFreqPoints - 1)
    {
        FracFreq = (sTableFreqLp[i] * r - frequence) / ((sTableFreqLp[i] - sTableFreqLp[i + 1]) * r);
    }
    int32_t j = kLpResPoints - 1;
    while (j > 0 && !(q >= sTableResLp[j]))
    {
        --j;
    }
    IndexRes = j;
    FracRes = (sTableResLp[j] - q) / (sTableResLp[j] - sTableResLp[j + 1]);
    return RechercheInterpolation2D(sTableTypeIIR_Lp, sTableFreqIIR_Lp, sTableGainIIR_Lp, sTableRes2IIR_Lp,
                                    sTableRes1IIR_Lp, kLpResPoints, kLpFreqPoints, own);
}

} // namespace velto
