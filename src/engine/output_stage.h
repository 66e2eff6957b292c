// OutputStage — what the engine does to its output after the frame FIFO: a DC blocker on each channel and
// the smoothed output gain.
#pragma once

#include <cstdint>

namespace velto
{

class OutputStage
{
public:
    inline static constexpr float kTempsGain = 70.0f; // output-gain time constant, ms

    /// Coefficients for a sample rate (fs at least 1). States are kept. [control]
    void ChgtFreq(float fs) noexcept;
    /// DC-blocker states to 0. [control]
    void clearDc() noexcept;

    /// In place: s := a s + (1 - a) x, y := x - s; channel 0 left, 1 right. A state that is no longer a
    /// number after the block is cleared. [audio]
    void blockDc(float* samples, int32_t n, int32_t channel) noexcept;
    /// Per sample g := g - k (g - target), then left (and right when not null) times g. A target that is no
    /// number counts as 0, and so does a gain that is no longer a number. [audio]
    void applyGain(float* left, float* right, int32_t n) noexcept;

    float etatDC[2] = {0.0f, 0.0f};
    float coeffDC = 0.0f;        // a = 10^(-48 / fs)
    float unMoinsCoeffDC = 1.0f; // 1 - a
    float gainCourant = 0.0f;
    float gainCible = 0.0f;
    float coeffGain = 0.0f; // 1 - exp(-1 / (fs/1000 x 70))
    float tempsGain = kTempsGain;
};

} // namespace velto
