#include "plugin/program_fade.h"

#include <algorithm>
#include <limits>

namespace velto
{

void ProgramFade::start(float sampleRate) noexcept
{
    const int32_t length = static_cast<int32_t>(kFadeSeconds * sampleRate);
    LongueurFondu.store(length, std::memory_order_relaxed);
    // Below 16 Hz the length is 0: the step is infinite and each ramp ends on its first sample.
    PasFondu.store(length > 0 ? 1.0f / static_cast<float>(length) : std::numeric_limits<float>::infinity(),
                   std::memory_order_relaxed);
    GainFonduSortie.store(1.0f, std::memory_order_relaxed);
    GainFonduEntree.store(0.0f, std::memory_order_relaxed);
    stepsTaken_.store(0, std::memory_order_relaxed);
    FonduEnCours.store(1, std::memory_order_release);
}

void ProgramFade::apply(float* left, float* right, int32_t n) noexcept
{
    if (!FonduEnCours.load(std::memory_order_acquire))
        return;
    const int32_t length = LongueurFondu.load(std::memory_order_relaxed);
    const float step = PasFondu.load(std::memory_order_relaxed);
    int32_t steps = stepsTaken_.load(std::memory_order_relaxed);

    // The gain of the k-th ramp sample is k steps from where the ramp started, and exactly its end value from
    // the length-th sample on: summing the step sample by sample drifts by a sample at some rates (48 kHz).
    if (const float out = GainFonduSortie.load(std::memory_order_relaxed); out > 0.0f)
    {
        float g = out;
        for (int32_t i = 0; i < n; ++i)
        {
            ++steps;
            g = steps >= length ? 0.0f : std::max(1.0f - static_cast<float>(steps) * step, 0.0f);
            left[i] *= g;
            if (right)
                right[i] *= g;
        }
        GainFonduSortie.store(g, std::memory_order_relaxed);
        if (g <= 0.0f)
        {
            steps = 0;
            FonduTermine.store(1, std::memory_order_release);
        }
    }
    else if (FonduTermine.load(std::memory_order_acquire) > 0)
    {
        std::fill_n(left, n, 0.0f);
        if (right)
            std::fill_n(right, n, 0.0f);
    }
    else if (const float in = GainFonduEntree.load(std::memory_order_relaxed); in < 1.0f)
    {
        float h = in;
        for (int32_t i = 0; i < n; ++i)
        {
            ++steps;
            h = steps >= length ? 1.0f : std::min(static_cast<float>(steps) * step, 1.0f);
            left[i] *= h;
            if (right)
                right[i] *= h;
        }
        GainFonduEntree.store(h, std::memory_order_relaxed);
        if (h >= 1.0f)
            FonduEnCours.store(0, std::memory_order_release);
    }
    stepsTaken_.store(steps, std::memory_order_relaxed);
}

} // namespace velto
