// ProgramFade — the program-change fade: the output falls to silence, stays silent until the engine has been
// reprogrammed from the new program, then rises back. The members are shared by the host thread (start),
// the audio thread (apply) and the timer (the end of the wait), so each is an atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace velto
{

class ProgramFade
{
public:
    inline static constexpr float kFadeSeconds = 0.0625f; // each ramp lasts one sixteenth of a second

    /// A new fade from full gain: length (int)(0.0625 x fs), step 1 / length. FonduTermine is left alone.
    /// [control]
    void start(float sampleRate) noexcept;

    /// After the engine has written a sub-block: fade out, hold silence while the fade-out has ended and the
    /// engine waits for its reprogramming, or fade in. right may be null. Nothing while no fade runs. [audio]
    void apply(float* left, float* right, int32_t n) noexcept;

    std::atomic<int32_t> FonduEnCours{1};
    std::atomic<int32_t> FonduTermine{1}; // the fade-out has ended and the engine awaits its reprogramming
    std::atomic<int32_t> LongueurFondu{0};
    std::atomic<float> GainFonduSortie{1.0f};
    std::atomic<float> GainFonduEntree{0.0f};
    std::atomic<float> PasFondu{0.0f};

private:
    std::atomic<int32_t> stepsTaken_{0}; // samples of the running ramp
};

} // namespace velto
