#include "engine/output_stage.h"

#include "dsp/signal_utils.h"

#include <cmath>

namespace velto
{

namespace
{
constexpr double kDcDecadesPerSecond = 3.0 * 16.0; // the blocker's state falls 48 decades per second
}

void OutputStage::ChgtFreq(float fs) noexcept
{
    coeffDC = static_cast<float>(std::pow(10.0, -kDcDecadesPerSecond / static_cast<double>(fs)));
    unMoinsCoeffDC = 1.0f - coeffDC;
    coeffGain = smoothingCoefficient(fs * 0.001f, static_cast<double>(tempsGain), 1);
}

void OutputStage::clearDc() noexcept
{
    etatDC[0] = 0.0f;
    etatDC[1] = 0.0f;
}

void OutputStage::blockDc(float* samples, int32_t n, int32_t channel) noexcept
{
    float s = etatDC[channel];
    FlushDenormalFloat(&s);
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = samples[i];
        s = coeffDC * s + unMoinsCoeffDC * x;
        samples[i] = x - s;
    }
    FlushDenormalFloat(&s);
    // A sample that is no number would hold the blocker for ever: it starts again from silence.
    if (!std::isfinite(s))
        s = 0.0f;
    etatDC[channel] = s;
}

void OutputStage::applyGain(float* left, float* right, int32_t n) noexcept
{
    // A target that is no number is silence, and a gain it spoiled starts again from silence.
    const float target = std::isfinite(gainCible) ? gainCible : 0.0f;
    float g = std::isfinite(gainCourant) ? gainCourant : 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        g -= coeffGain * (g - target);
        left[i] *= g;
        if (right)
            right[i] *= g;
    }
    gainCourant = g;
}

} // namespace velto
