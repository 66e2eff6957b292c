// CChorus — the nine processing routines behind the twelve chorus types. Plain reads of the lines are
// sign-inverted (spline reads), so every tap is negated or taken with a negative gain.
#include "effects/chorus.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{

// Runs per-sample stereo chorus variants on shared CChorus state. Once per sample, each routine
// steps the smoothed depth and mix (and in some routines the centre and width), advances the LFOs,
// writes one sample into each of two delay lines and reads LFO-swept taps back, then blends the
// wet taps with the dry input. The biquad history slots, delay lines, LFOs and logistic-map
// generator all persist across calls, and each routine picks its own slots and taps. Each routine
// ends its block with endBlockPlain or endBlockWithWidth, which flushes the parameters it smoothed
// before the next block.
constexpr double kRandomLow = 1e-16;
// Bounds for the logistic map in advanceRandom. Exactly 0 would stay 0 for ever, and 1 maps to 0,
// so clamping into this open range keeps the sequence moving.
constexpr double kRandomHigh = 0.9999999999999999;
// Compander BBD chorus.
constexpr float kTapCentre1 = 5.95f;  // ms, main taps
constexpr float kTapCentre2 = 5.65f;  // ms, second taps
// With the current random value above 0.5 the main tap centre is 5.9503 ms, otherwise 5.9497 ms;
// the second taps use the previous random value the same way.
constexpr float kTapJitter = 0.0003f; // ms, random offset of the tap centres
constexpr float kMinTapMs = 0.01f;
// The input is divided by the compressor gain every sample, so the floor keeps that division
// finite on silence.
constexpr float kMinGain = 0.001f; // compressor gain floor
constexpr float kClipDrive = 0.4f; // soft clipper: 0.75 atan(0.4 z)
constexpr float kClipScale = 0.75f;
// Beyond |s| = 1 the clipper holds the polynomial's end values, which keeps the curve continuous:
// s = 1 gives 1 − 0.125 − 0.0556 = 0.8194.
constexpr float kClipTop = 0.8194444f;           // the polynomial's value at s = 1
constexpr float kClipBottom = -1.0694444f;       // ... at s = -1
constexpr double kLineGain = 3.3333333333333335; // y / 0.3 into the lines
constexpr double kHissGain = 0.005;
constexpr float kHissQuiet = 0.15f;     // models above 2 hiss less
constexpr double kSmallDelay = 0.00001; // centre floor of the multi-tap types

} // namespace

// Direct-form-I biquad. The coefficient set supplies c[0..2] for the input taps and c[4], c[5] for
// the feedback taps (c[3] is not read), and the state index picks one history slot, so one set can
// filter several channels independently. With flush set, the output passes through
// FlushDenormalFloat before it is stored, so a decaying tail does not reach y1 and y2.
float CChorus::biquad(Filter set, int32_t state, float x, bool flush) noexcept
{
    const Coefficients& c = coeffs_[static_cast<size_t>(set)];
    BiquadState& s = states_[static_cast<size_t>(state)];
    float y = c[0] * x + c[1] * s.x1 + c[2] * s.x2 - c[4] * s.y1 - c[5] * s.y2;
    if (flush)
    {
        FlushDenormalFloat(&y);
    }
    // The history shifts only after y is computed, because y needs the old x1, x2, y1 and y2.
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// Reads a line at the given delay through SortieFifo and narrows the double result to float.
float CChorus::read(int32_t line, float delayMs) noexcept
{
    return static_cast<float>(lines_[static_cast<size_t>(line)].SortieFifo(delayMs));
}

// Steps the logistic map x → 4rx(1 − x) with r = randomParameter_ and keeps the old value in
// previousRandom_, so a caller gets two successive values per sample. With r = 1, x = 0.5 gives
// 1.0, clamped to 0.9999999999999999; the next step gives about 4.4e-16, still above the floor.
double CChorus::advanceRandom() noexcept
{
    previousRandom_ = random_;
    const double v = 4.0 * randomParameter_ * random_ * (1.0 - random_);
    random_ = v < kRandomLow ? kRandomLow : (v > kRandomHigh ? kRandomHigh : v);
    return random_;
}

// Flushes the smoothed depth and mix once per block; the routines that never touch width_ use this
// one.
void CChorus::endBlockPlain() noexcept
{
    FlushDenormalFloat(&depth_);
    FlushDenormalFloat(&mix_);
}

// Same as endBlockPlain plus width_, for the routines that smooth the stereo width.
void CChorus::endBlockWithWidth() noexcept
{
    FlushDenormalFloat(&depth_);
    FlushDenormalFloat(&mix_);
    FlushDenormalFloat(&width_);
}

// Feedback chorus: both lines are read before they are written, and each filtered tap goes back
// into its own line (0.5 on the left, 0.25 on the right), so the taps recirculate.
void CChorus::Traitement0(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        FlushDenormalFloat(&mix_);
        smooth(&centre_, centreTarget_);
        // Dry falls from 1 at mix 0 to 0 at mix 0.5 and stays 0 above that; band rises to 0.25 at
        // mix 0.5 and falls back. At mix 0.25: dry 0.5, band 0.125, wet 0.25.
        const float dry = std::max(0.0f, 2.0f * (0.5f - mix_));
        const float band = mix_ < 0.5f ? 0.5f * mix_ : 0.5f * (1.0f - mix_);
        const float m1 = lfos_[0].GestionLfo();
        const float m2 = lfos_[1].GestionLfo();
        // One combined sweep moves both tap delays together; at depth 0 both taps sit at the
        // centre, the right one 0.1 ms later.
        const float l = m1 - 0.1f * m2;
        const float r1 = read(0, centre_ - 2.0f * l * depth_);
        const float r2 = read(1, 0.1f + centre_ - 2.0f * l * depth_);
        const float q1 = biquad(kFilterA, 0, r1, true);
        const float q2 = biquad(kFilterA, 1, r2, true);
        const float xl = inL[i];
        const float xr = inR[i];
        lines_[0].EntreeFifo(static_cast<double>(xl + 0.5f * q1));
        lines_[1].EntreeFifo(static_cast<double>(xr + 0.25f * q2));
        // The kFilterB copies of the dry input form the band term, which is strongest around mix
        // 0.5.
        const float bl = biquad(kFilterB, 2, xl, true);
        const float br = biquad(kFilterB, 3, xr, true);
        // Depth squared scales an amplitude modulation with opposite signs on the two outputs, so
        // the taps sway between sides. At depth 0.5, q1 is weighted 1 ± 0.25·m2.
        const float d2 = depth_ * depth_;
        outL[i] = (q1 * (1.0f + m2 * d2) + q2 * (1.0f + m1 * d2)) * mix_ + bl * band + xl * dry;
        // Intended: the dry term of the right output is read after the left one is written, which in the
        // in-place mono call makes it the left result.
        outR[i] = (q1 * (1.0f - m2 * d2) + q2 * (1.0f - m1 * d2)) * mix_ + br * band + inR[i] * dry;
    }
    endBlockPlain();
}

// Non-feedback chorus: each input passes through kFilterE into its line, and one tap per side is
// read at 3.6 ± 1.2(m1 − m2) ms, so the two sides sweep in opposite directions.
void CChorus::Traitement1(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        FlushDenormalFloat(&mix_);
        // centre_ is smoothed even though no tap here reads it, so it keeps following
        // centreTarget_ for the other routines.
        smooth(&centre_, centreTarget_);
        const float m1 = lfos_[0].GestionLfo();
        const float m2 = lfos_[1].GestionLfo();
        const float l = m1 - m2;
        const float el = biquad(kFilterE, 0, inL[i]);
        const float er = biquad(kFilterE, 1, inR[i]);
        lines_[0].EntreeFifo(static_cast<double>(el));
        lines_[1].EntreeFifo(static_cast<double>(er));
        // depth_ does not scale the delay sweep here, only the output amplitude modulation; with
        // m1 = m2 both taps sit at 3.6 ms.
        const float yl = -read(0, 3.6f + 1.2f * l);
        const float yr = -read(1, 3.6f - 1.2f * l);
        const float dry = 1.0f - mix_;
        outL[i] = (yl * (1.0f + 0.8f * m2 * depth_) + yr * (1.0f + 0.8f * m1 * depth_)) * mix_ + inL[i] * dry;
        outR[i] = (yl * (1.0f - 0.8f * m2 * depth_) + yr * (1.0f - 0.8f * m1 * depth_)) * mix_ + inR[i] * dry;
    }
    endBlockPlain();
}

// Like Traitement1, but the LFOs are scaled by depth_, the input passes through kFilterA, and the
// two taps have different centres and sweep amounts.
void CChorus::Traitement2(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        FlushDenormalFloat(&mix_);
        smooth(&centre_, centreTarget_);
        const float a1 = lfos_[0].GestionLfo() * depth_;
        const float a2 = lfos_[1].GestionLfo() * depth_;
        // x is 2 when the scaled LFOs are equal: the left tap is then 2.52 + 0.78 = 3.30 ms and
        // the right 1.685 + 1.5151 = 3.20 ms. A change in a1 − a2 moves the right tap about twice
        // as far as the left.
        const float x = a1 - a2 + 2.0f;
        lines_[0].EntreeFifo(static_cast<double>(biquad(kFilterA, 0, inL[i])));
        lines_[1].EntreeFifo(static_cast<double>(biquad(kFilterA, 1, inR[i])));
        const float yl = -read(0, 2.52f + 0.39f * x);
        const float yr = -read(1, 1.685f + 0.75755f * x);
        const float dry = 1.0f - mix_;
        // Each tap is amplitude-modulated by the other side's LFO, with opposite signs in the two
        // outputs.
        outL[i] = (yl * (1.0f + 0.8f * a2) + yr * (1.0f + 0.8f * a1)) * mix_ + inL[i] * dry;
        outR[i] = (yl * (1.0f - 0.8f * a2) + yr * (1.0f - 0.8f * a1)) * mix_ + inR[i] * dry;
    }
    endBlockPlain();
}

// Same taps and mix as Traitement2, but GestionLfo is called twice on each of the two LFOs per
// sample. The second pair steers the right tap, while the amplitude swing uses the first pair.
void CChorus::Traitement6(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        FlushDenormalFloat(&mix_);
        smooth(&centre_, centreTarget_);
        const float a1 = lfos_[0].GestionLfo() * depth_;
        const float a2 = lfos_[1].GestionLfo() * depth_;
        const float a3 = lfos_[0].GestionLfo() * depth_;
        const float a4 = lfos_[1].GestionLfo() * depth_;
        const float x = a1 - a2 + 2.0f;
        const float x2 = a3 - a4 + 2.0f;
        lines_[0].EntreeFifo(static_cast<double>(biquad(kFilterA, 0, inL[i])));
        lines_[1].EntreeFifo(static_cast<double>(biquad(kFilterA, 1, inR[i])));
        const float yl = -read(0, 2.52f + 0.39f * x);
        const float yr = -read(1, 1.685f + 0.75755f * x2);
        const float dry = 1.0f - mix_;
        outL[i] = (yl * (1.0f + 0.8f * a2) + yr * (1.0f + 0.8f * a1)) * mix_ + inL[i] * dry;
        outR[i] = (yl * (1.0f - 0.8f * a2) + yr * (1.0f - 0.8f * a1)) * mix_ + inR[i] * dry;
    }
    endBlockPlain();
}

// One tap per side, or two when subVariant_ is nonzero, taken from the unfiltered input and
// followed by a width matrix.
void CChorus::Traitement3synthex(const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t n) noexcept
{
    // Intended: this routine holds the centre at 1.5 ms; a later type's smoothing starts from there.
    centre_ = 1.5f;
    for (int32_t i = 0; i < n; ++i)
    {
        smoothWidth();
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        const float s1 = lfos_[0].GestionLfo();
        const float s2 = lfos_[1].GestionLfo();
        const float s3 = lfos_[2].GestionLfo();
        const float s4 = lfos_[3].GestionLfo();
        const float xl = inL[i];
        const float xr = inR[i];
        lines_[0].EntreeFifo(static_cast<double>(xl));
        lines_[1].EntreeFifo(static_cast<double>(xr));
        // At centre 1.5 ms the tap is 1.5 × (2 + s·depth) ms: 3 ms at s = 0, and a swing of s = ±1
        // at depth 1 spans 1.5 to 4.5 ms.
        float wl = -read(0, centre_ * (2.0f + s1 * depth_));
        float wr = -read(1, centre_ * (2.0f + s3 * depth_));
        if (subVariant_ != 0)
        {
            // The second tap uses the other LFO of the pair at 1.6 times the delay, which is 4.8
            // ms at rest.
            wl -= read(0, centre_ * 1.6f * (2.0f + s2 * depth_));
            wr -= read(1, centre_ * 1.6f * (2.0f + s4 * depth_));
        }
        const float l = wl * mix_ + xl * (1.0f - mix_);
        const float r = wr * mix_ + xr * (1.0f - mix_);
        // Width matrix: width 0.5 passes l and r unchanged, 0 gives 0.5(l + r) on both sides, and
        // −0.5 swaps them.
        outL[i] = l * (0.5f + width_) + r * (0.5f - width_);
        outR[i] = r * (0.5f + width_) + l * (0.5f - width_);
    }
    endBlockWithWidth();
}

// Mono variant: the left input feeds both channels of the compander routine, and the right input
// is ignored.
void CChorus::Traitement4synthexLowQ(const float* inL, const float*, float* outL, float* outR,
                                     int32_t n) noexcept
{
    Traitement4synthex(inL, inL, outL, outR, n);
}

// Compander bucket-brigade model. Each channel is divided by a tracked gain, filtered and
// soft-clipped, then written to its line. It is read through two BBD taps with random jitter and
// triangle sweeps, mixed with level-scaled hiss, filtered again and multiplied by the expander
// level.
void CChorus::Traitement4synthex(const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t n) noexcept
{
    // subVariant_ 0 selects the smaller tap gains (−2.2 and −1.14); any other value selects −3.1
    // and −2.7.
    const bool small = subVariant_ == 0;
    const double g1 = small ? -2.2 : -3.1;
    const double g2 = small ? -1.14 : -2.7;
    const float hissScale = model_ > 2 ? kHissQuiet : 1.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        smoothWidth();
        const double v = advanceRandom();
        const double previous = previousRandom_;
        const float c1 = v > 0.5 ? kTapCentre1 + kTapJitter : kTapCentre1 - kTapJitter;
        const float c2 = previous > 0.5 ? kTapCentre2 + kTapJitter : kTapCentre2 - kTapJitter;

        // Triangle sweep in ms: at depth 1 and an LFO value of 0.5, h = 0.5 × 4.24 = 2.12 ms,
        // which puts the main left tap near 8.07 ms.
        const auto swing = [this](size_t lfo, double scale)
        { return static_cast<float>(static_cast<double>(lfos_[lfo].GestionLfoTriangle() * depth_) * scale); };
        const float h = swing(0, 2.12 * 2.0);
        const float f = swing(2, 2.121 * 2.0);
        const float g = swing(1, 0.811 * 2.0);
        const float e = swing(3, 0.81 * 2.0);

        const float inLeft = inL[i];
        const float inRight = inR[i];
        const std::array<float, 2> in{inLeft, inRight};
        std::array<float, 2> y{};
        for (size_t ch = 0; ch < 2; ++ch)
        {
            compressorGain_[ch] = std::max(compressorGain_[ch], kMinGain);
            const float x = in[ch] / compressorGain_[ch];
            // The level is the size of the gain-normalised signal plus kLevelOffset. The gain
            // moves toward it at attackCoefficient_ while the level is above the gain, and at
            // releaseCoefficient_ otherwise.
            level_[ch] = std::fabs(x) + kLevelOffset;
            const float k = level_[ch] > compressorGain_[ch] ? attackCoefficient_ : releaseCoefficient_;
            compressorGain_[ch] -= k * (compressorGain_[ch] - level_[ch]);
            // The expander level follows the same level with its own coefficient, and later
            // rescales both the wet path and the hiss.
            expanderLevel_[ch] -= expanderCoefficient_ * (expanderLevel_[ch] - level_[ch]);
            const auto state = static_cast<int32_t>(ch);
            // The input path uses kFilterC slots 2 and 3, then kFilterD slots 4 and 5; the output
            // path below uses kFilterC slots 0 and 1, so the shared coefficient set keeps four
            // separate histories.
            const float z = biquad(kFilterD, 4 + state, biquad(kFilterC, 2 + state, x));
            // Example: z = 1 gives s = 0.75·atan(0.4) ≈ 0.285, and the polynomial turns that into
            // about 0.274. |s| can reach about 1.18, hence the clamps.
            const float s = kClipScale * std::atan(kClipDrive * z);
            if (s > 1.0f)
            {
                y[ch] = kClipTop;
            }
            else if (s < -1.0f)
            {
                y[ch] = kClipBottom;
            }
            else
            {
                y[ch] = static_cast<float>(static_cast<double>(s) - 0.125 * static_cast<double>(s * s) -
                                           0.05555555555555555 * static_cast<double>(s * s * s));
            }
        }
        lines_[0].EntreeFifo(static_cast<double>(y[0]) * kLineGain);
        lines_[1].EntreeFifo(static_cast<double>(y[1]) * kLineGain);

        // Each tap is floored at kMinTapMs, so a large negative sweep cannot request a zero or
        // negative delay.
        const double al = lines_[0].SortieFifoBBD1(std::max(c1 + h, kMinTapMs));
        const double ar = lines_[1].SortieFifoBBD1(std::max(c1 + f, kMinTapMs));
        const double bl = lines_[0].SortieFifoBBD2(std::max(c2 + g, kMinTapMs));
        const double br = lines_[1].SortieFifoBBD2(std::max(c2 + e, kMinTapMs));
        // Hiss scales with the expander level above its offset, so it is zero while the level
        // rests at kLevelOffset.
        const auto hiss = [hissScale](float level)
        { return static_cast<double>(std::max(level - kLevelOffset, 0.0f) * hissScale); };
        // The random values, mapped from (0, 1) to (−1, 1), are the hiss signal: the previous
        // value on the left, the current value on the right.
        const double wl = g1 * al + (g2 * bl + (2.0 * previous - 1.0) * hiss(expanderLevel_[0]) * kHissGain);
        const double wr = g1 * ar + (g2 * br + (2.0 * v - 1.0) * hiss(expanderLevel_[1]) * kHissGain);
        const float ql = biquad(kFilterC, 0, static_cast<float>(wl));
        const float qr = biquad(kFilterC, 1, static_cast<float>(wr));
        // The filtered wet signal is scaled by the channel's expander level, then crossfaded with
        // the raw input.
        const float pl = expanderLevel_[0] * ql * mix_ + inLeft * (1.0f - mix_);
        const float pr = expanderLevel_[1] * qr * mix_ + inRight * (1.0f - mix_);
        const auto w = static_cast<double>(width_);
        outL[i] =
            static_cast<float>(static_cast<double>(pl) * (0.5 + w) + static_cast<double>(pr) * (0.5 - w));
        outR[i] =
            static_cast<float>(static_cast<double>(pr) * (0.5 + w) + static_cast<double>(pl) * (0.5 - w));
    }
    endBlockWithWidth();
    // Every biquad history is flushed once per block, because the biquad calls in this routine
    // omit the flush argument.
    for (BiquadState& s : states_)
    {
        FlushDenormalFloat(&s.y1);
        FlushDenormalFloat(&s.y2);
    }
    for (size_t ch = 0; ch < 2; ++ch)
    {
        FlushDenormalFloat(&compressorGain_[ch]);
        FlushDenormalFloat(&expanderLevel_[ch]);
    }
}

// Steps shared by the multi-tap types 7, 8, 10 and 11: settings, the six sines, the line writes. Fills s with
// s1, s2, s3, s4, s5, s6 (LFOs 1 to 6).
void CChorus::sweptTapsStart(int32_t i, const float* inL, const float* inR, std::array<float, 6>* s) noexcept
{
    // With mix modulation on, mix_ jumps each sample to the target plus the modulation value at
    // index i, clamped to [0, 1], instead of being smoothed.
    if (mixModulated_ != 0)
    {
        mix_ = std::clamp(mixTarget_ + mixModulation_[static_cast<size_t>(i)], 0.0f, 1.0f);
    }
    else
    {
        smooth(&mix_, mixTarget_);
    }
    smoothWidth();
    smooth(&depth_, depthTarget_);
    // A centre target below 1e-5 snaps centre_ straight to that floor instead of gliding to it.
    if (static_cast<double>(centreTarget_) < kSmallDelay)
    {
        centre_ = static_cast<float>(kSmallDelay);
    }
    else
    {
        smooth(&centre_, centreTarget_);
    }
    // Each LFO's value goes to the slot of its own index; only the stepping order differs from 0
    // to 5.
    for (size_t k : {0u, 1u, 4u, 2u, 3u, 5u})
    {
        (*s)[k] = lfos_[k].GestionLfo();
    }
    // The lines are written here, before the calling routine reads its taps.
    lines_[0].EntreeFifo(static_cast<double>(inL[i]));
    lines_[1].EntreeFifo(static_cast<double>(inR[i]));
}

// Two taps per side, or three when type_ is 8. The tap sum is crossfaded with the dry input and
// then passed through the width matrix.
void CChorus::Traitement7(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept
{
    std::array<float, 6> s{};
    for (int32_t i = 0; i < n; ++i)
    {
        const float xl = inL[i];
        const float xr = inR[i];
        sweptTapsStart(i, inL, inR, &s);
        const float d = depth_;
        // The second and third taps lengthen with centre_. At centre 0.5, e = 4.8, so the second
        // tap rests at 9.6 ms, and f = 7.125 puts the third at 14.25 ms; the first tap stays at 3
        // ms.
        const float e = 2.4f * (1.0f + 2.0f * centre_);
        float l = -read(0, 1.5f * (2.0f + s[0] * d)) - read(0, e * (2.0f + s[1] * d));
        float r = -read(1, 1.5f * (2.0f + s[2] * d)) - read(1, e * (2.0f + s[3] * d));
        if (type_ == 8)
        {
            const float f = 2.85f * (1.0f + 3.0f * centre_);
            l -= read(0, f * (2.0f + s[4] * d));
            r -= read(1, f * (2.0f + s[5] * d));
        }
        l = l * mix_ + xl * (1.0f - mix_);
        r = r * mix_ + xr * (1.0f - mix_);
        outL[i] = l * (0.5f + width_) + r * (0.5f - width_);
        outR[i] = r * (0.5f + width_) + l * (0.5f - width_);
    }
    endBlockWithWidth();
}

// Same taps as Traitement7 (three when type_ is 11), but the sum is scaled by 0.5 or 0.33, and
// only the wet part passes through the width matrix, so it can be returned alone in extraL and
// extraR.
void CChorus::Traitement9(const float* inL, const float* inR, float* outL, float* outR, float* extraL,
                          float* extraR, int32_t n) noexcept
{
    std::array<float, 6> s{};
    for (int32_t i = 0; i < n; ++i)
    {
        const float xl = inL[i];
        const float xr = inR[i];
        sweptTapsStart(i, inL, inR, &s);
        const float d = depth_;
        const float e = 2.4f * (1.0f + 2.0f * centre_);
        float h = -read(0, 1.5f * (2.0f + s[0] * d)) - read(0, e * (2.0f + s[1] * d));
        float v = -read(1, 1.5f * (2.0f + s[2] * d)) - read(1, e * (2.0f + s[3] * d));
        if (type_ == 11)
        {
            const float f = 2.85f * (1.0f + 3.0f * centre_);
            h = (h - read(0, f * (2.0f + s[4] * d))) * 0.33f;
            v = (v - read(1, f * (2.0f + s[5] * d))) * 0.33f;
        }
        else
        {
            h *= 0.5f;
            v *= 0.5f;
        }
        const float wetL = (h * (0.5f + width_) + v * (0.5f - width_)) * mix_;
        const float wetR = (v * (0.5f + width_) + h * (0.5f - width_)) * mix_;
        // Either extra buffer may be null; the wet part is stored before the dry input is added.
        if (extraL != nullptr)
        {
            extraL[i] = wetL;
        }
        if (extraR != nullptr)
        {
            extraR[i] = wetR;
        }
        outL[i] = wetL + xl * (1.0f - mix_);
        outR[i] = wetR + xr * (1.0f - mix_);
    }
    endBlockWithWidth();
}

void CChorus::Traitement8(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
    {
        smoothWidth();
        smooth(&depth_, depthTarget_);
        smooth(&mix_, mixTarget_);
        smooth(&centre_, centreTarget_);
        const float a = centre_;
        const float d = depth_;
        // Each LFO is stepped once, then its two dephased outputs are taken, so every tap mixes
        // sweeps from two LFOs.
        lfos_[0].GestionLfo();
        const float u1 = lfos_[0].SortieLFODephasee();
        const float u2 = lfos_[0].SortieLFODephasee2();
        lfos_[1].GestionLfo();
        const float e1 = lfos_[1].SortieLFODephasee();
        const float e2 = lfos_[1].SortieLFODephasee2();
        lfos_[2].GestionLfo();
        const float w1 = lfos_[2].SortieLFODephasee();
        const float w2 = lfos_[2].SortieLFODephasee2();
        const float xl = inL[i];
        const float xr = inR[i];
        lines_[0].EntreeFifo(static_cast<double>(xl + xr));
        // Intended: the three taps share the first BBD read, whose clock therefore advances three times per
        // sample.
        const auto t1 =
            static_cast<float>(lines_[0].SortieFifoBBD1(4.5f * (2.0f + 0.25f * u2 * d + 0.25f * w1 * d)));
        // With a = 1 ms and no sweep, the three taps rest at 9, 11 and 13 ms; the sweep terms grow
        // with depth_.
        const auto t2 = static_cast<float>(
            lines_[0].SortieFifoBBD1((4.5f + a) * (2.0f + 0.25f * u1 * d + 0.1875f * e2 * d)));
        const auto t3 = static_cast<float>(
            lines_[0].SortieFifoBBD1((4.5f + 2.0f * a) * (2.0f + 0.1875f * e1 * d + 0.25f * w2 * d)));
        // The middle tap enters both sides at half level, which places it in the centre.
        const float half = 0.5f * -t2;
        const float l = (-t1 + half) * mix_ + xl * (1.0f - mix_);
        const float r = (-t3 + half) * mix_ + xr * (1.0f - mix_);
        outL[i] = l * (0.5f + width_) + r * (0.5f - width_);
        outR[i] = r * (0.5f + width_) + l * (0.5f - width_);
    }
    endBlockWithWidth();
}

} // namespace velto
