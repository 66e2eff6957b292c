// ProgramFade — the program-change fade: the output falls to silence, stays silent until the engine has been
// reprogrammed from the new program, then rises back.
//
// Threads: start comes from a control thread (the host's program number, a pick or a step in the editor, A or
// B, a restored state) or from the audio thread (a MIDI program change), apply from the audio thread, and the
// end of the wait (FonduTermine := 0) from whichever thread reprograms the engine, the audio thread at the
// end of a fade-out. start never writes the running ramp: it publishes a new generation with its length and
// step, and the audio thread takes it at the start of its next sub-block. So a start that arrives while the
// audio thread is inside a ramp is never overwritten by that ramp's stale step, and the end of a fade-in
// never clears a fade started meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

namespace velto
{

class ProgramFade
{
public:
    inline static constexpr float kFadeSeconds = 0.0625f; // each ramp lasts one sixteenth of a second
    // The longest ramp, reached from about 1.7e10 Hz on, so that no sample rate overflows the sample count.
    inline static constexpr int32_t kMaxFadeLength = 1 << 30;

    /// A new fade from full gain: length fadeLength(fs), step 1 / length. FonduTermine is left alone. [any]
    void start(float sampleRate) noexcept;
    /// The samples of each ramp: (int)(0.0625 x fs), at most kMaxFadeLength; 0 below 16 Hz and for a rate
    /// that is not a number. [any]
    static int32_t fadeLength(float sampleRate) noexcept;

    /// After the engine has written a sub-block: fade out, hold silence while the fade-out has ended and the
    /// engine waits for its reprogramming, or fade in. right may be null. Nothing while no fade runs.
    /// When notes wait for the new program and nothing can sound before it (cutWhenSilent), a fade-out ends
    /// at the first sub-block that is already silent (nothing is left to soften), and when the output stays
    /// silent until the reprogramming, no fade-in follows: the engine starts afresh from silence, and the
    /// notes keep their attack. true when the fade-out ended here. [audio]
    bool apply(float* left, float* right, int32_t n, bool cutWhenSilent = false) noexcept
    {
        return apply(left, right, n, cutWhenSilent, nullptr, nullptr);
    }
    /// apply, calling beforePublish(context) once the sub-block is scaled and before the ramp's new state is
    /// published, so that tests can place a start exactly there. [audio]
    bool apply(float* left, float* right, int32_t n, bool cutWhenSilent, void (*beforePublish)(void*),
               void* context) noexcept;

    /// A fade started since the last sub-block, or the running one still fades out: the audio must play on
    /// for it to end. [audio]
    bool fadingOut() const noexcept
    {
        return FonduEnCours.load(std::memory_order_acquire) != 0 &&
               (requested_.load(std::memory_order_acquire) != taken_ || out_ > 0.0f);
    }

    /// The fades started so far. [any]
    uint32_t generation() const noexcept { return requested_.load(std::memory_order_acquire); }
    /// No fade runs, or the latest one has faded out: a reprogramming now is heard after it. [control]
    bool fadedOut() const noexcept
    {
        return FonduEnCours.load(std::memory_order_acquire) == 0 ||
               fadedOut_.load(std::memory_order_acquire) == requested_.load(std::memory_order_acquire);
    }

    std::atomic<int32_t> FonduEnCours{1};
    std::atomic<int32_t> FonduTermine{1}; // the fade-out has ended and the engine awaits its reprogramming
    std::atomic<int32_t> LongueurFondu{0};
    // The gains after the last sub-block (or the start values of a fade just started), for readers.
    std::atomic<float> GainFonduSortie{1.0f};
    std::atomic<float> GainFonduEntree{0.0f};
    std::atomic<float> PasFondu{0.0f};

    // Below this a sample counts as silence (-120 dBFS): cutting there is never heard.
    inline static constexpr float kSilentLevel = 1.0e-6f;

private:
    std::atomic<uint32_t> requested_{0}; // generation of the latest start
    std::atomic<uint32_t> fadedOut_{0};  // generation of the latest fade whose fade-out has ended

    // The running ramp, the audio thread's alone.
    uint32_t taken_ = 0; // generation of the ramp below
    int32_t length_ = 0;
    float step_ = 0.0f;
    int32_t steps_ = 0; // samples of the running ramp
    float out_ = 1.0f;
    float in_ = 0.0f;
    bool quiet_ = false; // the output has been silent since the fade-out ended
};

} // namespace velto
