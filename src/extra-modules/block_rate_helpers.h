// ChaoxGateFade and the block-rate helpers shared by the chaotic modulation source and the rhythmic LFO: the
// five-slot level input with its unipolar mode, the tempo or free base rate, and the gate that restarts a
// delayed fade-in of the output level. Allocation-free; touches only its arguments.
#pragma once

#include "dsp/exchange.h"

#include <cstdint>

namespace velto
{

// Intended: rate inputs transpose by this seven-digit ratio, not by the ten-digit one of the voice modules.
inline constexpr double kChaoxSemitoneRatio = 1.0594631;
inline constexpr int32_t kChaoxLevelModeUnipolar = 2; // a level entry's bipolaire field selecting 0.5 (1 ± s)
inline constexpr float kChaoxLevelSmoothingMs = 8.0f;
inline constexpr float kChaoxLevelFloor = 1e-20f; // a smoothed level below this (negatives included) is 0
inline constexpr float kChaoxMinFadeMs = 0.01f;

/// x truncated toward zero, limited to lo..hi first so that no float-to-int conversion overflows; NaN counts
/// as 0.
int32_t truncateClamped(double x, int32_t lo, int32_t hi) noexcept;

/// Sum of the level port: an entry in mode 2 adds 0.5 (1 + s) a for a >= 0 and 0.5 (1 - s) (-a) for a < 0,
/// any other entry s a, with s the first value of its source.
float chaoxLevelSum(const stEntree* list, int32_t count) noexcept;

/// Sum of s a over the live entries, s the first value of each source.
float chaoxPlainSum(const stEntree* list, int32_t count) noexcept;

/// One block of the level smoother: 1 without a level entry, else a one-pole step towards `sum` whose result
/// below 1e-20 (negatives included) is 0.
float chaoxSmoothLevel(float smoothed, float sum, int32_t count, float coefficient) noexcept;

/// The unmodulated rate in Hz: tempo / 60 x factor, or tempo / (60 |factor|) for a negative factor, when the
/// sync flag is set; otherwise the free rate.
double chaoxBaseRate(int32_t syncFlag, double tempo, double factor, double freeRate) noexcept;

/// Delay, fade-in and the gate that restarts it.
struct ChaoxGateFade
{
    float delayMs = 0.0f;
    float fadeTimeMs = 1.0f;
    float fadeCoefficient = 1.0f;
    int32_t delayBlocks = 0;
    float gain = 1.0f;
    float outputLevel = 1.0f;
    int32_t gateOn = 0;
    int32_t gateBlocks = 0;

    /// The state after Init: no delay, fade time 1 ms with coefficient 1, gain and level 1, gate off.
    void reset() noexcept;
    /// Stores the delay and the fade time (at least 0.01 ms) and recomputes what depends on them.
    void setDelay(float delay, float fadeTime, float samplesPerMs, int32_t blockLength) noexcept;
    /// Fade coefficient 1 - exp(-1 / (samples per ms x fade time / block)) and the delay in whole blocks.
    void recompute(float samplesPerMs, int32_t blockLength) noexcept;
    /// One block: without a gate the gain is the output level; with one, a rise above 0.4 restarts the gain
    /// from 0, and while the gate is on the gain fades towards the output level once the delay has passed.
    void update(const stEchangeAudio* gate) noexcept;
};

} // namespace velto
