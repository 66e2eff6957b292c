#include "plugin/program_fade.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto
{

namespace
{

bool isSilent(const float* left, const float* right, int32_t n) noexcept
{
    const auto quiet = [n](const float* x)
    { return std::all_of(x, x + n, [](float v) { return std::fabs(v) < ProgramFade::kSilentLevel; }); };
    return quiet(left) && (!right || quiet(right));
}

void silence(float* left, float* right, int32_t n) noexcept
{
    std::fill_n(left, n, 0.0f);
    if (right)
        std::fill_n(right, n, 0.0f);
}

} // namespace

int32_t ProgramFade::fadeLength(float sampleRate) noexcept
{
    // Multiplied in float and truncated; the bound keeps huge rates from overflowing the count.
    const float samples = kFadeSeconds * sampleRate;
    return samples >= 1.0f ? static_cast<int32_t>(std::min(samples, static_cast<float>(kMaxFadeLength))) : 0;
}

void ProgramFade::start(float sampleRate) noexcept
{
    const int32_t length = fadeLength(sampleRate);
    LongueurFondu.store(length, std::memory_order_relaxed);
    // Below 16 Hz the length is 0: the step is infinite and each ramp ends on its first sample.
    PasFondu.store(length > 0 ? 1.0f / static_cast<float>(length) : std::numeric_limits<float>::infinity(),
                   std::memory_order_relaxed);
    GainFonduSortie.store(1.0f, std::memory_order_relaxed);
    GainFonduEntree.store(0.0f, std::memory_order_relaxed);
    // The generation comes after its length and step, and before the running flag that the audio thread
    // tests first.
    requested_.fetch_add(1, std::memory_order_seq_cst);
    FonduEnCours.store(1, std::memory_order_seq_cst);
}

bool ProgramFade::apply(float* left, float* right, int32_t n, bool cutWhenSilent,
                        void (*beforePublish)(void*), void* context) noexcept
{
    if (!FonduEnCours.load(std::memory_order_acquire))
        return false;
    const uint32_t requested = requested_.load(std::memory_order_acquire);
    if (requested != taken_)
    {
        // A fade started since the last sub-block: it begins here, from full gain.
        taken_ = requested;
        length_ = LongueurFondu.load(std::memory_order_relaxed);
        step_ = PasFondu.load(std::memory_order_relaxed);
        steps_ = 0;
        out_ = 1.0f;
        in_ = 0.0f;
        quiet_ = false;
    }

    // The gain of the k-th ramp sample is k steps from where the ramp started, and exactly its end value from
    // the length-th sample on: summing the step sample by sample drifts by a sample at some rates (48 kHz).
    bool fadeOutEnded = false;
    bool fadeInEnded = false;
    if (out_ > 0.0f && cutWhenSilent && isSilent(left, right, n))
    {
        // Nothing sounds that the ramp could soften, and notes wait for the program: the fade-out ends here.
        out_ = 0.0f;
        steps_ = 0;
        quiet_ = true;
        fadeOutEnded = true;
        silence(left, right, n);
    }
    else if (out_ > 0.0f)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            ++steps_;
            out_ = steps_ >= length_ ? 0.0f : std::max(1.0f - static_cast<float>(steps_) * step_, 0.0f);
            left[i] *= out_;
            if (right)
                right[i] *= out_;
        }
        if (out_ <= 0.0f)
        {
            steps_ = 0;
            fadeOutEnded = true;
        }
    }
    else if (FonduTermine.load(std::memory_order_acquire) > 0)
    {
        quiet_ = quiet_ && isSilent(left, right, n);
        silence(left, right, n);
    }
    else if (in_ < 1.0f && !quiet_)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            ++steps_;
            in_ = steps_ >= length_ ? 1.0f : std::min(static_cast<float>(steps_) * step_, 1.0f);
            left[i] *= in_;
            if (right)
                right[i] *= in_;
        }
        fadeInEnded = in_ >= 1.0f;
    }
    else
    {
        // Silent from the fade-out to the reprogramming: the engine starts afresh from silence, and nothing
        // needs bringing back.
        in_ = 1.0f;
        fadeInEnded = true;
    }

    if (beforePublish)
        beforePublish(context);
    // A fade started during this sub-block owns the state from here: nothing of this ramp is published.
    if (requested_.load(std::memory_order_seq_cst) != taken_)
        return false;
    GainFonduSortie.store(out_, std::memory_order_relaxed);
    GainFonduEntree.store(in_, std::memory_order_relaxed);
    if (fadeOutEnded)
    {
        // The reprogramming is owed before the fade counts as faded out: a tick that sees it faded out then
        // sees the reprogramming owed too, and frees no note that the reprogramming would end.
        FonduTermine.store(1, std::memory_order_release);
        fadedOut_.store(taken_, std::memory_order_release);
    }
    if (fadeInEnded)
    {
        // A start between the test above and this store set the flag first: it is set again, so that fade
        // is not lost.
        FonduEnCours.store(0, std::memory_order_seq_cst);
        if (requested_.load(std::memory_order_seq_cst) != taken_)
            FonduEnCours.store(1, std::memory_order_seq_cst);
    }
    return fadeOutEnded;
}

} // namespace velto
