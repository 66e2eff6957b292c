// Block-rate helpers of the chaotic modulation source and the rhythmic LFO.
#include "extra-modules/block_rate_helpers.h"

#include "dsp/constants.h"
#include "dsp/signal_utils.h"

#include <cmath>

namespace velto
{

// Comparing as double before the cast keeps the conversion in range: 7.9 gives 7, -7.9 gives -7,
// and 3e10 with the full int32 range gives INT32_MAX.
int32_t truncateClamped(double x, int32_t lo, int32_t hi) noexcept
{
    if (std::isnan(x))
    {
        x = 0.0;
    }
    if (x <= static_cast<double>(lo))
    {
        return lo;
    }
    if (x >= static_cast<double>(hi))
    {
        return hi;
    }
    return static_cast<int32_t>(x);
}

float chaoxLevelSum(const stEntree* list, int32_t count) noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        // Only the first value of each source buffer is read, so a sample-rate source contributes
        // its first sample of the block.
        const float s = list[i].source->signal[0];
        const float a = list[i].amount;
        if (list[i].bipolaire == kChaoxLevelModeUnipolar)
        {
            // Unipolar mode maps s from -1..1 onto 0..1, flipped for a negative amount: s = 0.5
            // with a = 0.8 adds 0.6, and with a = -0.8 adds 0.2.
            sum += a >= 0.0f ? 0.5f * (1.0f + s) * a : 0.5f * (1.0f - s) * -a;
        }
        else
        {
            sum += s * a;
        }
    }
    return sum;
}

float chaoxPlainSum(const stEntree* list, int32_t count) noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        sum += list[i].source->signal[0] * list[i].amount;
    }
    return sum;
}

float chaoxSmoothLevel(float smoothed, float sum, int32_t count, float coefficient) noexcept
{
    // With no level entry the level is full rather than zero, so an unpatched level port leaves
    // the output unscaled.
    if (count < 1)
    {
        return 1.0f;
    }
    // Example: coefficient 0.1, smoothed 1 and sum 0 give 0.9.
    smoothed -= coefficient * (smoothed - sum);
    FlushDenormalFloat(&smoothed);
    return smoothed < kChaoxLevelFloor ? 0.0f : smoothed;
}

double chaoxBaseRate(int32_t syncFlag, double tempo, double factor, double freeRate) noexcept
{
    if (syncFlag == 0)
    {
        return freeRate;
    }
    // At 120 BPM, factor 2 gives 4 Hz and factor -2 gives 1 Hz, so a negative factor divides the
    // beat rate.
    return factor >= 0.0 ? tempo * factor / 60.0 : -tempo / (60.0 * factor);
}

void ChaoxGateFade::reset() noexcept
{
    *this = ChaoxGateFade{};
}

void ChaoxGateFade::setDelay(float delay, float fadeTime, float samplesPerMs, int32_t blockLength) noexcept
{
    delayMs = delay;
    fadeTimeMs = fadeTime < kChaoxMinFadeMs ? kChaoxMinFadeMs : fadeTime;
    recompute(samplesPerMs, blockLength);
}

void ChaoxGateFade::recompute(float samplesPerMs, int32_t blockLength) noexcept
{
    const double block = static_cast<double>(blockLength);
    const double spms = static_cast<double>(samplesPerMs);
    fadeCoefficient =
        static_cast<float>(1.0 - std::exp(-1.0 / (spms * static_cast<double>(fadeTimeMs) / block)));
    // At 48 samples per ms, block 64 and fade 10 ms, the fade spans 7.5 blocks and the coefficient
    // is about 0.125; a 100 ms delay is 75 blocks.
    delayBlocks = truncateClamped(static_cast<double>(delayMs) * spms / block, INT32_MIN, INT32_MAX);
}

void ChaoxGateFade::update(const stEchangeAudio* gate) noexcept
{
    if (gate == nullptr)
    {
        gateBlocks = 0;
        gain = outputLevel;
        return;
    }
    const float r = gate->signal[0];
    // Between the off and on levels the gate keeps its state; only an off-to-on change restarts
    // the gain from 0.
    if (r > kGateOnLevel)
    {
        if (gateOn == 0)
        {
            gain = 0.0f;
        }
        gateOn = 1;
    }
    else if (r < kGateOffLevel)
    {
        gateOn = 0;
    }
    if (gateOn == 0)
    {
        gateBlocks = 0;
        return;
    }
    if (gateBlocks < INT32_MAX)
    {
        ++gateBlocks;
    }
    // The fade begins once gateBlocks exceeds delayBlocks; the counter stops at INT32_MAX instead
    // of wrapping.
    if (gateBlocks > delayBlocks)
    {
        gain += (outputLevel - gain) * fadeCoefficient;
        FlushDenormalFloat(&gain);
    }
}

} // namespace velto
