// CPhaser — the processing variants nothing in the instrument selects: separate wet outputs with high-passed
// cascade inputs, and the phaser behind its own on/off crossfade.
#include "effects/phaser.h"
#include "dsp/constants.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
// Threshold handed to flushTiny for the high-pass output samples and, at the end of each block,
// for the smoothed parameters and each channel's highPass state.
constexpr double kTiny = 1e-20;

} // namespace

// First-order high-pass of each present input into its own half of inputBuffer_, so the cascade
// sees a filtered copy while the dry terms keep the raw input; each channel's inPrev/outPrev carry
// the filter state across blocks, and a null input leaves its half of inputBuffer_ as it was.
void CPhaser::highPassInputs(const float* inLeft, const float* inRight, int32_t n) noexcept
{
    if (highPassRecompute_ != 0)
    {
        highPassRecompute_ = 0;
        // Coefficients are rebuilt only when highPassRecompute_ is set; with
        // highPassFreq_·samplePeriod_ = 0.01, t = 0.0314 − 1 = −0.9686, e = 0.9382 and g =
        // 1/1.0618 ≈ 0.9418.
        const double t = kPi * static_cast<double>(highPassFreq_) * static_cast<double>(samplePeriod_) - 1.0;
        const double e = t * t;
        const double g = 1.0 / (2.0 - e);
        // The signs make the loop below compute y = g·(x − xPrev) + e·yPrev, so a constant input
        // decays to zero at rate e.
        highPassCoeff_ = {static_cast<float>(g), static_cast<float>(-g), static_cast<float>(-e)};
    }
    const std::array<const float*, 2> inputs{inLeft, inRight};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        if (inputs[ch] == nullptr)
        {
            continue;
        }
        Channel& c = channels_[ch];
        // The left channel fills the first blockLength_ floats and the right channel the next
        // blockLength_.
        float* out = inputBuffer_.data() + ch * static_cast<size_t>(blockLength_);
        for (int32_t i = 0; i < n; ++i)
        {
            const auto x = static_cast<double>(inputs[ch][i]);
            const double y = flushTiny(static_cast<double>(highPassCoeff_[0]) * x +
                                           static_cast<double>(highPassCoeff_[1]) * c.inPrev -
                                           static_cast<double>(highPassCoeff_[2]) * c.outPrev,
                                       kTiny);
            c.inPrev = x;
            c.outPrev = y;
            out[i] = static_cast<float>(y);
        }
    }
}

// Runs the phaser with the cascade fed from the high-passed copy, writes the wet-scaled filter
// outputs to wetLeft/wetRight before any width mixing, and mixes the dry input into the main
// outputs.
void CPhaser::TraitementStereoWithWet(const float* inLeft, const float* inRight, float* outLeft,
                                      float* outRight, float* wetLeft, float* wetRight,
                                      int32_t count) noexcept
{
    // inputBuffer_ holds blockLength_ samples per channel, so a count of 600 with blockLength_ 512
    // processes 512 samples and leaves the rest of the outputs untouched.
    const int32_t n = std::clamp(count, 0, blockLength_);
    highPassInputs(inLeft, inRight, n);
    const float* cascadeLeft = inputBuffer_.data();
    // highPassInputs skipped the right half for a null right input, so the right cascade then
    // reads the left half instead.
    const float* cascadeRight = inRight != nullptr ? cascadeLeft + blockLength_ : cascadeLeft;
    if (inRight == nullptr)
    {
        // The right dry term then reads the left input too.
        inRight = inLeft;
    }
    // prepareBlock runs once per block; stepSample(i) then runs for each sample before the
    // cascades read swept_ and feedback_.
    prepareBlock();
    for (int32_t i = 0; i < n; ++i)
    {
        stepSample(i);
        // outputMixMode_ 0 gives the dry signal 1 − wet_; any other value drops the dry signal, so
        // the outputs hold only the wet part.
        const float dry = outputMixMode_ == 0 ? 1.0f - wet_ : 0.0f;
        const float wetGain = wet_;
        const float xl = inLeft[i];
        const float xr = inRight[i];
        const float yl = Filtrage6_L(swept_[0], feedback_, cascadeLeft[i]);
        const float yr = Filtrage6_R(swept_[1], feedback_, cascadeRight[i]);
        const float wl = yl * wetGain;
        const float wr = yr * wetGain;
        if (wetLeft != nullptr)
        {
            wetLeft[i] = wl;
        }
        if (wetRight != nullptr)
        {
            wetRight[i] = wr;
        }
        const float w = width_;
        // Mode 0 applies width after mixing dry and wet: with w = 0 both outputs are 0.5·(a + b),
        // and with w = 0.5 the left output gets the whole right mix b and the right output gets a.
        if (outputMode_ == 0)
        {
            const float a = xl * dry + wl;
            const float b = xr * dry + wr;
            outLeft[i] = b * (0.5f + w) + (0.5f - w) * a;
            if (outRight != nullptr)
            {
                outRight[i] = a * (0.5f + w) + (0.5f - w) * b;
            }
        }
        else
        {
            // Other modes apply width to the filter outputs alone and keep the dry signal on its
            // own side; here w = 0.5 leaves yl on the left and yr on the right.
            outLeft[i] = xl * dry + (yl * (0.5f + w) + (0.5f - w) * yr) * wetGain;
            if (outRight != nullptr)
            {
                outRight[i] = xr * dry + (yr * (0.5f + w) + (0.5f - w) * yl) * wetGain;
            }
        }
    }
    // Flushed once per block, after the sample loop.
    wet_ = flushTiny(wet_, kTiny);
    feedback_ = flushTiny(feedback_, kTiny);
    depth_ = flushTiny(depth_, kTiny);
    width_ = flushTiny(width_, kTiny);
    for (Channel& c : channels_)
    {
        c.highPass = flushTiny(c.highPass, kTiny);
    }
}

// Plays the phaser behind an on/off crossfade: without a fade it either runs the phaser or copies
// the input, and during a fade it blends the phaser output with the saved input, moving fadeGain_
// one step per block toward fadeTarget_.
void CPhaser::TraitementStereoByPass(const float* inLeft, const float* inRight, float* outLeft,
                                     float* outRight, int32_t count) noexcept
{
    // The clamp keeps both dry copies inside the two blockLength_-long halves of scratch_.
    const int32_t n = std::clamp(count, 0, blockLength_);
    const float* right = inRight != nullptr ? inRight : inLeft;
    if (fading_ == 0)
    {
        if (switchedOn_ != 0)
        {
            TraitementStereo(inLeft, inRight, outLeft, outRight, n);
            return;
        }
        // Switched off and not fading: the input passes through, the right output taking the left
        // input when inRight is null.
        std::copy(inLeft, inLeft + n, outLeft);
        if (outRight != nullptr)
        {
            std::copy(right, right + n, outRight);
        }
        return;
    }
    // Keep the input of an in-place call for the crossfade.
    float* dryLeft = scratch_.data();
    float* dryRight = dryLeft + blockLength_;
    std::copy(inLeft, inLeft + n, dryLeft);
    std::copy(right, right + n, dryRight);
    TraitementStereo(inLeft, inRight, outLeft, outRight, n);
    const float g = fadeGain_;
    for (int32_t i = 0; i < n; ++i)
    {
        // The blend weights the phaser output by the gain that held before this block's step.
        outLeft[i] = outLeft[i] * g + dryLeft[i] * (1.0f - g);
        if (outRight != nullptr)
        {
            outRight[i] = outRight[i] * g + dryRight[i] * (1.0f - g);
        }
    }
    // With blockSmoothing_ 0.1, a gain of 0.95 and a target of 1.1, the gain becomes 0.95 +
    // 0.1·0.15 = 0.965; the fade stops only once the gain leaves the range 0 to 1, so it needs a
    // target beyond that range.
    fadeGain_ += blockSmoothing_ * (fadeTarget_ - fadeGain_);
    if (fadeGain_ < 0.0f)
    {
        fading_ = 0;
        switchedOn_ = 0;
        // Restart runs only when the fade has reached the off side.
        Restart();
    }
    else if (fadeGain_ > 1.0f)
    {
        fading_ = 0;
        switchedOn_ = 1;
    }
}

} // namespace velto
