// CDelai — the processing variants nothing in the instrument selects: mono into stereo, two stereo inputs
// sharing the lines, and the stereo delay behind its own on/off crossfade.
#include "effects/delay.h"

#include "dsp/signal_utils.h"

#include <algorithm>

namespace velto
{
namespace
{

// Passed to timeGoal as its semitones-per-unit factor for both time ports in TraitementMonoStereo.
constexpr double kMonoSemitonesPerUnit = -48.0;

// Keeps a read time within the line, e.g. 0.2 ms becomes 1 ms and 12000 ms becomes 10000 ms.
float clampTime(float t) noexcept
{
    return std::clamp(t, CDelai::kMinTimeMs, CDelai::kMaxTimeMs);
}

} // namespace

void CDelai::TraitementMonoStereo(const float* leftTimeMod, const float* rightTimeMod, const float* in,
                                  float* outLeft, float* outRight, long count, int32_t scale) noexcept
{
    // Processing writes into the lines, so a later Restart has to clear them again.
    clear_ = false;
    // Caps the count at the block length, so the loops never index past the port buffers or
    // scratch_.
    const int32_t n = limitN(count);
    // These run before processPort, whose Additive law adds the connections to what the buffer
    // already holds.
    takeTimeModulation(kPortTempsGauche, leftTimeMod, n);
    takeTimeModulation(kPortTempsDroit, rightTimeMod, n);
    processPort(kPortTempsGauche, Law::Additive);
    processPort(kPortTempsDroit, Law::Additive);
    // Intended: the mix and feedback ports are read but not applied in this variant.
    processPort(kPortMix, Law::Replace);
    processPort(kPortFeedback, Law::Replace);
    const PortState& left = state(kPortTempsGauche);
    const PortState& right = state(kPortTempsDroit);

    for (int32_t i = 0; i < n; ++i)
    {
        const auto j = static_cast<size_t>(i);
        smoothGains(wetTarget_, gainTarget_[kLL], gainTarget_[kRR]);
        // An idle time port follows the base time set by SetTemps; an active one turns its
        // per-sample value into a time that clampTime keeps inside the line.
        timeTarget_[0] =
            left.active != 0 ? clampTime(timeGoal(0, left.buffer[j], kMonoSemitonesPerUnit)) : baseTime_[0];
        timeTarget_[1] =
            right.active != 0 ? clampTime(timeGoal(1, right.buffer[j], kMonoSemitonesPerUnit)) : baseTime_[1];
        smoothTimes(timeTarget_[0], timeTarget_[1]);
        flushGains();

        const auto x = static_cast<double>(in[i]);
        double yl = lines_[0].SortieFifo(readTime_[0]);
        // Both lines are read before either is written, so each feedback sum uses this sample's
        // outputs of both lines.
        double yr = lines_[1].SortieFifo(readTime_[1]);
        // The mono input enters both lines. Example: yl 0.5, yr 0.2, LL 0.5, RL 0.25, x 1 gives ul
        // = 0.25 + 0.05 + 1 = 1.3.
        const double ul =
            flushTiny(yl * static_cast<double>(gain_[kLL]) + yr * static_cast<double>(gain_[kRL]) + x,
                      kFlushDoubleThreshold);
        const double ur =
            flushTiny(yr * static_cast<double>(gain_[kRR]) + yl * static_cast<double>(gain_[kLR]) + x,
                      kFlushDoubleThreshold);
        lines_[0].EntreeFifo(ul);
        lines_[1].EntreeFifo(ur);
        // With scale set, each side's output is weighted by that side's own feedback gain before
        // the wet gain.
        if (scale != 0)
        {
            yl *= static_cast<double>(gain_[kLL]);
            yr *= static_cast<double>(gain_[kRR]);
        }
        const auto w = static_cast<double>(wet_);
        // Example in mode 0 with wet 0.3: out = 0.3 y + 0.7 x. Mode 1 drops the dry part.
        const double dry = outputMode_ == 0 ? static_cast<double>(1.0f - wet_) * x : 0.0;
        outLeft[i] = static_cast<float>(yl * w + dry);
        outRight[i] = static_cast<float>(yr * w + dry);
    }
}

void CDelai::TraitementStereoSplit(const float* aLeft, const float* aRight, const float* bLeft,
                                   const float* bRight, float* outLeft, float* outRight, int32_t count,
                                   int32_t scale) noexcept
{
    clear_ = false;
    const int32_t n = limitN(count);
    takeTimeModulation(kPortTempsGauche, nullptr, n);
    takeTimeModulation(kPortTempsDroit, nullptr, n);
    processPort(kPortTempsGauche, Law::Additive);
    processPort(kPortTempsDroit, Law::Additive);
    processPort(kPortMix, Law::Replace);
    processPort(kPortFeedback, Law::Replace);
    processPort(kPortOffset, Law::Additive);
    // Balance weights only the dry inputs. With the defaults (0.5, 2) sa = sb = 1. A balance of
    // 0.75 gives sa 1.5 and sb 0.5.
    const double sa = static_cast<double>(splitBalance_ * splitGain_);
    const double sb = static_cast<double>((1.0f - splitBalance_) * splitGain_);

    for (int32_t i = 0; i < n; ++i)
    {
        float leftGoal = 0.0f;
        float rightGoal = 0.0f;
        stereoGoals(i, &leftGoal, &rightGoal);
        smoothTimes(leftGoal, rightGoal);
        flushGains();

        const auto al = static_cast<double>(aLeft[i]);
        const auto ar = static_cast<double>(aRight[i]);
        const auto bl = static_cast<double>(bLeft[i]);
        const auto br = static_cast<double>(bRight[i]);
        double yl = lines_[0].SortieFifo(readTime_[0]);
        double yr = lines_[1].SortieFifo(readTime_[1]);
        // Each input pair gets its own damping states: pair 0 uses dampState_[0..3] and pair 4
        // uses [4..7], with left s1, s2 before right s1, s2. yl and yr are read once, so both
        // pairs see the same line outputs.
        const auto feed = [&](double xl, double xr, size_t pair)
        {
            const double ul = flushTiny(yl * static_cast<double>(gain_[kLL]) + xl, kFlushDoubleThreshold);
            const double ur = flushTiny(yr * static_cast<double>(gain_[kRR]) + xr, kFlushDoubleThreshold);
            const double vl = damp(ul, &dampState_[pair], &dampState_[pair + 1]);
            const double vr = damp(ur, &dampState_[pair + 2], &dampState_[pair + 3]);
            // The cross feedback is added after the damping, so it does not pass through the
            // low-pass.
            lines_[0].EntreeFifo(vl + yr * static_cast<double>(gain_[kRL]));
            lines_[1].EntreeFifo(vr + yl * static_cast<double>(gain_[kLR]));
        };
        feed(al, ar, 0);
        feed(bl, br, 4);
        if (scale != 0)
        {
            yl *= static_cast<double>(gain_[kLL]);
            yr *= static_cast<double>(gain_[kRR]);
        }
        const auto w = static_cast<double>(wet_);
        const double dry = outputMode_ == 0 ? static_cast<double>(1.0f - wet_) : 0.0;
        outLeft[i] = static_cast<float>(yl * w + dry * (al * sa + bl * sb));
        outRight[i] = static_cast<float>(yr * w + dry * (ar * sa + br * sb));
    }
}

void CDelai::TraitementStereoByPass(const float* leftTimeMod, const float* rightTimeMod, const float* inLeft,
                                    const float* inRight, float* outLeft, float* outRight, float* wetLeft,
                                    float* wetRight, int32_t count, int32_t scale) noexcept
{
    clear_ = false;
    const int32_t n = limitN(count);
    // A right output is optional here; without one the right channel is rendered into scratch.
    float* dryLeft = scratch_.data();
    float* dryRight = dryLeft + blockLength_;
    float* right = outRight != nullptr ? outRight : dryRight + blockLength_;
    if (fading_ == 0)
    {
        if (switchedOn_ != 0)
        {
            TraitementStereo(leftTimeMod, rightTimeMod, inLeft, inRight, outLeft, right, wetLeft, wetRight, n,
                             scale);
            return;
        }
        // Switched off and not fading, the input passes straight through and the lines are left
        // untouched.
        std::copy(inLeft, inLeft + n, outLeft);
        if (outRight != nullptr)
        {
            std::copy(inRight, inRight + n, outRight);
        }
        return;
    }
    // The crossfade mixes the delayed output with the input as it was, so keep the input of an in-place call.
    std::copy(inLeft, inLeft + n, dryLeft);
    std::copy(inRight, inRight + n, dryRight);
    TraitementStereo(leftTimeMod, rightTimeMod, inLeft, inRight, outLeft, right, wetLeft, wetRight, n, scale);
    // Read once, so the whole block mixes with one gain; the gain moves only once per block,
    // below.
    const float g = fadeGain_;
    for (int32_t i = 0; i < n; ++i)
    {
        outLeft[i] = outLeft[i] * g + dryLeft[i] * (1.0f - g);
        if (outRight != nullptr)
        {
            outRight[i] = outRight[i] * g + dryRight[i] * (1.0f - g);
        }
    }
    // The fade ends only when fadeGain_ leaves [0, 1]. A one-pole step never passes its target, so
    // this needs a target outside that range. Example: gain 0.95, target 1.5, smoothing 0.2 gives
    // 0.95 + 0.2 × 0.55 = 1.06, and the delay switches on.
    fadeGain_ += blockSmoothing_ * (fadeTarget_ - fadeGain_);
    if (fadeGain_ < 0.0f)
    {
        fading_ = 0;
        switchedOn_ = 0;
        for (CGestionFifo& line : lines_)
        {
            // Emptied on switch-off, so a later switch-on starts from silent lines.
            line.ReInitFifo();
        }
    }
    else if (fadeGain_ > 1.0f)
    {
        fading_ = 0;
        switchedOn_ = 1;
    }
}

} // namespace velto
