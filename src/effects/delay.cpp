// CDelai — lifecycle, settings, modulation ports and the stereo and mono processing the engine runs.
#include "effects/delay.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{

// Runs a stereo feedback delay on two spline-read lines, plus a mono mode on the left line. Each
// line is fed its input and its own echo through a two-pole damping filter, and, after the
// damping, the other line's echo. Setters only store targets; each processing call first folds the
// modulation ports into per-sample buffers, then per sample derives goals, smooths gains and read
// times toward them, reads and writes the lines and mixes wet with dry. Init must run first, and
// clear_ records whether lines and filters are fresh so Restart can skip clearing them.
constexpr float kInitialTimeMs = 1000.0f;
constexpr double kLoopLimit = 0.99; // the two gains feeding one line add up to this at most
constexpr float kLoopLimitF = 0.99f;
constexpr double kFastMs = 30.0;                  // wet, gains and block-rate modulation
constexpr double kSlowMs = 100.0;                 // read times
constexpr double kBlockMs = 100.0;                // on/off crossfade, one step per block
// Example: damping 0.9 gives a pole of 0.8 + 0.1 × 0.8 = 0.88.
constexpr float kDampKnee = 0.8f;                 // damping above this rises at a fifth of the rate
constexpr double kStereoSemitonesPerUnit = -24.0; // a unit of time modulation: two octaves shorter
constexpr double kMonoSemitonesPerUnit = -48.0;   // ... four in mono
// An offset port value of 0.1 adds 300 ms to the offset; a positive total lengthens the right
// time, and a negative total shortens the left.
constexpr float kOffsetMsPerUnit = 3000.0f;
// At tempo 120, one beat is 60000 / 120 = 500 ms.
constexpr double kMsPerMinute = 60000.0;

float clampTime(float t) noexcept
{
    return t > CDelai::kMaxTimeMs ? CDelai::kMaxTimeMs : (t < CDelai::kMinTimeMs ? CDelai::kMinTimeMs : t);
}

float clamp01(float x) noexcept
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Input-gain law of one connection: a source between 0 and 1 moves the gain between 1 - |a| and 1.
float gainLaw(float a, float v) noexcept
{
    // Example: a = 0.5 gives 0.5 at v = 0 and 1 at v = 1; a = −0.5 gives 1 at v = 0 and 0.5 at v =
    // 1.
    return a > 0.0f ? 1.0f - a + a * v : 1.0f + a * v;
}

} // namespace

// Must run before any processing: it sizes the lines for kMaxTimeMs, each port buffer for one
// block, and the zero block that the null source points to.
int32_t CDelai::Init(float sampleRate, int32_t blockLength)
{
    blockLength_ = blockLength;
    sampleRate_ = sampleRate;
    // Needs sampleRate_ and blockLength_ already set, because the block-rate coefficient depends
    // on both.
    setCoefficients();
    wetTarget_ = 1.0f;
    wet_ = 1.0f;
    splitBalance_ = 0.5f;
    splitGain_ = 2.0f;
    for (CGestionFifo& line : lines_)
    {
        line.Init(sampleRate, kMaxTimeMs);
        line.SetTypeInterp(kInterpSpline);
        line.AllocationFifo();
    }
    fadeTarget_ = 1.0f;
    fadeGain_ = 1.0f;
    fading_ = 0;
    switchedOn_ = 0;
    // The start levels of 1.0 pass the same limit as SetLevel, so a delay switched on before its levels are
    // set cannot run away: each line is fed back at most 0.99.
    SetLevel(1.0f, 1.0f, 1.0f, 1.0f);
    // The gains start at the limited targets: LL = RR = 0.99, and each cross becomes 0.99 − 0.99 =
    // 0.
    gain_ = gainTarget_;
    readTime_.fill(kInitialTimeMs);
    timeTarget_.fill(kInitialTimeMs);
    baseTime_.fill(kInitialTimeMs);
    thirdTime_ = 0.0f;
    zeroBuffer_.assign(static_cast<size_t>(blockLength), 0.0f);
    // The zero block becomes nullSource_'s signal, and every port list is cleared to that source.
    initEchange(nullSource_, kTypeSortieSignal, kCadenceSample, kFormatNone, zeroBuffer_.data());
    for (Port& list : lists_)
    {
        list.clear(&nullSource_);
    }
    for (PortState& p : ports_)
    {
        p.buffer.assign(static_cast<size_t>(blockLength) + 1, 0.0f);
        p.last = 0.0f;
        p.active = 0;
    }
    // Damping starts as a pass-through: coefficients (1, 0, 0) give v = u.
    damp_ = {1.0f, 0.0f, 0.0f};
    dampState_.fill(0.0f);
    outputMode_ = 0;
    scratch_.assign(3 * static_cast<size_t>(blockLength), 0.0f);
    clear_ = true; // fresh lines, ports and damping: as a Restart leaves them
    return 0;
}

// Releases the lines and buffers; the null source's signal is reset because its zero block is
// freed here.
void CDelai::Fin() noexcept
{
    for (CGestionFifo& line : lines_)
    {
        line.Fin();
    }
    for (PortState& p : ports_)
    {
        p.buffer = {};
    }
    zeroBuffer_ = {};
    scratch_ = {};
    nullSource_.signal = nullptr;
}

// Derives the smoothing coefficients from their time constants; the block coefficient takes
// blockLength_ as its step because it is applied once per block.
void CDelai::setCoefficients() noexcept
{
    samplesPerMs_ = sampleRate_ / 1000.0f;
    blockSmoothing_ = smoothingCoefficient(samplesPerMs_, kBlockMs, blockLength_);
    fastSmoothing_ = smoothingCoefficient(samplesPerMs_, kFastMs, 1);
    slowSmoothing_ = smoothingCoefficient(samplesPerMs_, kSlowMs, 1);
}

void CDelai::ChgtFreq(float sampleRate) noexcept
{
    // Marks the state as used, so the next Restart clears the lines after the rate change.
    clear_ = false;
    sampleRate_ = sampleRate;
    setCoefficients();
    for (CGestionFifo& line : lines_)
    {
        line.ChgtFreq(sampleRate);
    }
}

// Clears the lines, port buffers and damping state unless nothing has run since the last clear;
// smoothed gains and read times are left as they are.
void CDelai::Restart() noexcept
{
    if (clear_)
    {
        return;
    }
    for (CGestionFifo& line : lines_)
    {
        line.ReInitFifo();
    }
    for (PortState& p : ports_)
    {
        std::fill(p.buffer.begin(), p.buffer.end(), 0.0f);
        p.last = 0.0f;
    }
    dampState_.fill(0.0f);
    clear_ = true;
}

// Jumps the smoothed wet, gains and read times to their targets. A positive third time lengthens
// the right side; any other value is added to the left, so third −50 ms with left 400 ms gives 350
// ms.
void CDelai::settle() noexcept
{
    wet_ = wetTarget_;
    gain_ = gainTarget_;
    float left = baseTime_[0];
    float right = baseTime_[1];
    (thirdTime_ > 0.0f ? right : left) += thirdTime_;
    readTime_ = {clampTime(left), clampTime(right)};
}

// Stores the raw times. With sync set and a nonzero tempo, left and right become beat multiples.
// The base times are capped at kMaxTimeMs here and floored only when goals are clamped.
void CDelai::SetTemps(float leftMs, float rightMs, float thirdMs, double leftFactor, double rightFactor,
                      double thirdFactor, double tempo, int32_t sync, int32_t thirdSync) noexcept
{
    baseTime_ = {leftMs, rightMs};
    thirdTime_ = thirdMs;
    // A positive factor multiplies the beat, and a negative one divides by its magnitude: at 500
    // ms a factor of 2 gives 1000 ms, and −4 gives 125 ms.
    const auto byFactor = [](float beat, double factor)
    {
        return factor < 0.0 ? static_cast<float>(-static_cast<double>(beat) / factor)
                            : static_cast<float>(static_cast<double>(beat) * factor);
    };
    if (sync != 0 && tempo != 0.0)
    {
        const auto beat = static_cast<float>(kMsPerMinute / tempo);
        baseTime_[0] = byFactor(beat, leftFactor);
        baseTime_[1] = byFactor(beat, rightFactor);
    }
    for (float& t : baseTime_)
    {
        t = std::min(t, kMaxTimeMs);
    }
    if (thirdSync != 0 && tempo != 0.0)
    {
        // The third time follows its own sync flag and is not capped here.
        thirdTime_ = byFactor(static_cast<float>(kMsPerMinute / tempo), thirdFactor);
    }
}

// Own gains are capped at 0.99. Each cross gain is then cut so that it plus the own gain of the
// line it feeds stays at 0.99; the right-to-left cross feeds the left line. Example: LL 0.6 and RL
// 0.5 sum to 1.1, so RL becomes 0.39.
void CDelai::SetLevel(float leftFeedback, float rightFeedback, float leftCross, float rightCross) noexcept
{
    gainTarget_[kLL] = leftFeedback;
    gainTarget_[kRR] = rightFeedback;
    gainTarget_[kLR] = leftCross;
    gainTarget_[kRL] = rightCross;
    for (size_t own : {kLL, kRR})
    {
        if (static_cast<double>(gainTarget_[own]) > kLoopLimit)
        {
            gainTarget_[own] = kLoopLimitF;
        }
    }
    if (static_cast<double>(gainTarget_[kRL]) + static_cast<double>(gainTarget_[kLL]) > kLoopLimit)
    {
        gainTarget_[kRL] = kLoopLimitF - gainTarget_[kLL];
    }
    if (static_cast<double>(gainTarget_[kLR]) + static_cast<double>(gainTarget_[kRR]) > kLoopLimit)
    {
        gainTarget_[kLR] = kLoopLimitF - gainTarget_[kRR];
    }
}

// Two equal one-pole low-passes in series with pole y. The coefficients (1 − y)², 2y and y² keep
// the DC gain at 1. Damping 0.5 gives 0.25, 1 and 0.25, and damping 0 passes the signal unchanged.
void CDelai::SetDamp(float damping) noexcept
{
    const float y = damping < kDampKnee ? damping : kDampKnee + (damping - kDampKnee) * kDampKnee;
    damp_[1] = 2.0f * y;
    damp_[2] = y * y;
    damp_[0] = 1.0f - 2.0f * y + y * y;
}

void CDelai::SetSplitBalance(float balance) noexcept
{
    splitBalance_ = balance;
    // The gain peaks at 2 for balance 0.5 and falls to 1 at either end; balance 0.25 gives 1.5.
    splitGain_ = balance < 0.5f ? 1.0f + 2.0f * balance : 1.0f + 2.0f * (1.0f - balance);
}

// Ignores a request that matches the current state or arrives mid-fade. Otherwise it starts a fade
// from 1 toward −0.1 when switching off, or from 0 toward 1.1 when switching on.
void CDelai::SetDelaiOn(int32_t on) noexcept
{
    if (on == switchedOn_ || fading_ != 0)
    {
        return;
    }
    fadeTarget_ = on == 0 ? -0.1f : 1.1f;
    fadeGain_ = on == 0 ? 1.0f : 0.0f;
    fading_ = 1;
}

CDelai::Port* CDelai::port(int32_t number) noexcept
{
    // Out-of-range port numbers return null; the connection calls then do nothing, and
    // ConnectionEntree returns 0.
    return number >= 0 && number < kPortCount ? &lists_[static_cast<size_t>(number)] : nullptr;
}

int32_t CDelai::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t flagA,
                                 int32_t flagB) noexcept
{
    Port* p = port(number);
    if (p == nullptr)
    {
        return 0;
    }
    // The fourth argument goes to the second flag field, the fifth to the first; the delay reads neither.
    return p->connect(source, id, flagB, flagA);
}

void CDelai::AmountConnectionEntree(int32_t id, int32_t number, int32_t, float amount) noexcept
{
    if (Port* p = port(number))
    {
        p->setAmount(id, amount);
    }
}

void CDelai::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
    {
        p->disconnect(id);
    }
}

// A negative count becomes 0, so nothing is processed.
int32_t CDelai::limitN(long n) const noexcept
{
    // The port buffers hold one block: a longer call is cut to the block length.
    return static_cast<int32_t>(std::clamp<long>(n, 0, blockLength_));
}

// Copies a caller's per-sample time modulation into the port buffer and marks the port active; a
// null pointer zeroes the buffer and marks it inactive. processPort later adds the connected
// sources on top.
void CDelai::takeTimeModulation(int32_t number, const float* modulation, int32_t n) noexcept
{
    PortState& p = state(number);
    if (modulation != nullptr)
    {
        std::copy(modulation, modulation + n, p.buffer.begin());
        p.active = 1;
    }
    else
    {
        std::fill(p.buffer.begin(), p.buffer.end(), 0.0f);
        p.active = 0;
    }
}

// Folds a port's connections into its buffer for one block. Sample-rate sources are combined
// sample by sample under the law. Block-rate sources contribute one value from their first sample,
// reached by a fast glide from the port's last value, so a block-rate change ramps rather than
// steps.
void CDelai::processPort(int32_t number, Law law) noexcept
{
    const Port& list = lists_[static_cast<size_t>(number)];
    PortState& p = state(number);
    float* b = p.buffer.data();
    const int32_t n = blockLength_;
    // Nothing external is copied into the offset buffer, so it is zeroed each block before the
    // additive law adds to it.
    if (number == kPortOffset)
    {
        std::fill(p.buffer.begin(), p.buffer.end(), 0.0f);
    }
    if (list.count == 0)
    {
        // The time ports keep the active flag that takeTimeModulation set; every other empty port
        // goes inactive.
        if (number != kPortTempsGauche && number != kPortTempsDroit)
        {
            p.active = 0;
        }
        // Keeps the buffer's last sample, so a later block-rate glide starts from it.
        p.last = b[n - 1];
        return;
    }
    p.active = 1;
    const bool multiplicative = law == Law::Multiplicative;
    // The block-rate accumulator starts at the law's identity: 1 for products, 0 for sums.
    // Example: two block-rate sources with a = 0.5 at values 0 and 1 give 1 × 0.5 × 1 = 0.5.
    float sum = multiplicative ? 1.0f : 0.0f;
    bool blockRate = false;
    bool bufferWritten = false;
    for (int32_t c = 0; c < list.count; ++c)
    {
        const stEntree& e = list.entries[static_cast<size_t>(c)];
        const float* v = e.source->signal;
        const float a = e.amount;
        if (e.source->cadence == kCadenceTrame)
        {
            blockRate = true;
            sum = multiplicative ? sum * gainLaw(a, v[0]) : sum + v[0] * a;
            continue;
        }
        for (int32_t j = 0; j < n; ++j)
        {
            if (law == Law::Additive)
            {
                b[j] += v[j] * a;
            }
            else if (law == Law::Replace)
            {
                // Replace overwrites the buffer with the first sample-rate source and adds the
                // rest; the multiplicative law does the same with products.
                b[j] = bufferWritten ? b[j] + v[j] * a : v[j] * a;
            }
            else
            {
                b[j] = bufferWritten ? b[j] * gainLaw(a, v[j]) : gainLaw(a, v[j]);
            }
        }
        bufferWritten = true;
    }
    // Without block-rate sources, last takes the identity value (0 or 1), and a later glide starts
    // from there.
    if (!blockRate)
    {
        p.last = sum;
        return;
    }
    // The glide from last toward sum steps at fastSmoothing_ per sample and is applied under the
    // same law as the sources.
    float s = flushTiny(p.last, kFlushFloatThreshold);
    for (int32_t j = 0; j < n; ++j)
    {
        s = s + fastSmoothing_ * (sum - s);
        if (law == Law::Additive)
        {
            b[j] += s;
        }
        else if (law == Law::Replace)
        {
            b[j] = bufferWritten ? b[j] + s : s;
        }
        else
        {
            b[j] = bufferWritten ? b[j] * s : s;
        }
    }
    p.last = flushTiny(s, kFlushFloatThreshold);
}

// One-pole steps toward the goals; the cross gains always track their unmodulated targets.
void CDelai::smoothGains(float wetGoal, float llGoal, float rrGoal) noexcept
{
    const float k = fastSmoothing_;
    wet_ -= k * (wet_ - wetGoal);
    gain_[kLL] -= k * (gain_[kLL] - llGoal);
    gain_[kRR] -= k * (gain_[kRR] - rrGoal);
    gain_[kRL] -= k * (gain_[kRL] - gainTarget_[kRL]);
    gain_[kLR] -= k * (gain_[kLR] - gainTarget_[kLR]);
}

// Scales a side's base time by math_.PowDouziemeDeux of the port value times the semitone factor.
float CDelai::timeGoal(int32_t side, float modulation, double semitonesPerUnit) const noexcept
{
    const float base = baseTime_[static_cast<size_t>(side)];
    return static_cast<float>(static_cast<double>(base) *
                              math_.PowDouziemeDeux(semitonesPerUnit * static_cast<double>(modulation)));
}

void CDelai::smoothTimes(float leftGoal, float rightGoal) noexcept
{
    readTime_[0] -= slowSmoothing_ * (readTime_[0] - leftGoal);
    readTime_[1] -= slowSmoothing_ * (readTime_[1] - rightGoal);
}

void CDelai::flushGains() noexcept
{
    for (size_t g : {kLR, kRL, kRR, kLL})
    {
        FlushDenormalFloat(&gain_[g]);
    }
    FlushDenormalFloat(&wet_);
}

// Builds one sample's goals from the port buffers: wet from the mix port, own gains from the
// feedback port, and read times from the time and offset ports. It then smooths the gains.
void CDelai::stereoGoals(int32_t i, float* leftGoal, float* rightGoal) noexcept
{
    const PortState& mix = state(kPortMix);
    const PortState& feedback = state(kPortFeedback);
    const PortState& left = state(kPortTempsGauche);
    const PortState& right = state(kPortTempsDroit);
    const PortState& offset = state(kPortOffset);
    const auto j = static_cast<size_t>(i);

    const float wetGoal = mix.active != 0 ? clamp01(wetTarget_ + mix.buffer[j]) : wetTarget_;
    float llGoal = gainTarget_[kLL];
    float rrGoal = gainTarget_[kRR];
    if (feedback.active != 0)
    {
        // The feedback port may raise the own gains; each line's loop stays within the 0.99 limit that
        // SetLevel keeps, so a modulated loop can never grow without bound.
        llGoal =
            std::min(clamp01(llGoal + feedback.buffer[j]), std::max(0.0f, kLoopLimitF - gainTarget_[kRL]));
        // Example: LL 0.5, RL 0.3 and a port value of 0.4 give min(0.9, 0.99 − 0.3) = 0.69.
        rrGoal =
            std::min(clamp01(rrGoal + feedback.buffer[j]), std::max(0.0f, kLoopLimitF - gainTarget_[kLR]));
    }
    smoothGains(wetGoal, llGoal, rrGoal);

    float l = left.active != 0 ? timeGoal(0, left.buffer[j], kStereoSemitonesPerUnit) : baseTime_[0];
    float r = right.active != 0 ? timeGoal(1, right.buffer[j], kStereoSemitonesPerUnit) : baseTime_[1];
    // The third time plus the offset port acts as in settle: a positive total lengthens the right
    // time, and a negative total shortens the left.
    float o = thirdTime_;
    if (offset.active != 0)
    {
        o += kOffsetMsPerUnit * offset.buffer[j];
    }
    if (o > 0.0f)
    {
        r += o;
    }
    else if (o < 0.0f)
    {
        l += o;
    }
    *rightGoal = clampTime(r);
    *leftGoal = clampTime(l);
}

// One step of the damping filter, computed in double on float state; s1 and s2 are one line's
// history pair.
double CDelai::damp(double u, float* s1, float* s2) const noexcept
{
    const double v = static_cast<double>(damp_[0]) * u +
                     static_cast<double>(damp_[1]) * static_cast<double>(*s1) -
                     static_cast<double>(damp_[2]) * static_cast<double>(*s2);
    *s2 = *s1;
    *s1 = static_cast<float>(v);
    return v;
}

// Processes one stereo block: ports first, then per sample the goals and smoothing, the line
// reads, the writes of input plus damped feedback plus cross feedback, and the wet/dry mix.
void CDelai::TraitementStereo(const float* leftTimeMod, const float* rightTimeMod, const float* inLeft,
                              const float* inRight, float* outLeft, float* outRight, float* wetLeft,
                              float* wetRight, int32_t n, int32_t scale) noexcept
{
    // Marks the state as used, so a later Restart clears it.
    clear_ = false;
    n = limitN(n);
    takeTimeModulation(kPortTempsGauche, leftTimeMod, n);
    takeTimeModulation(kPortTempsDroit, rightTimeMod, n);
    // The time ports add their connections on top of the external modulation copied just above, so
    // those copies must come first.
    processPort(kPortTempsGauche, Law::Additive);
    processPort(kPortTempsDroit, Law::Additive);
    processPort(kPortMix, Law::Replace);
    processPort(kPortFeedback, Law::Replace);
    processPort(kPortGain, Law::Multiplicative);
    processPort(kPortOffset, Law::Additive);
    const PortState& inputGain = state(kPortGain);

    for (int32_t i = 0; i < n; ++i)
    {
        float leftGoal = 0.0f;
        float rightGoal = 0.0f;
        stereoGoals(i, &leftGoal, &rightGoal);
        smoothTimes(leftGoal, rightGoal);
        flushGains();

        const float xl = inLeft[i];
        const float xr = inRight[i];
        // Both lines are read before either is written, so each cross term uses the other line's
        // output from this sample.
        double yl = lines_[0].SortieFifo(readTime_[0]);
        double yr = lines_[1].SortieFifo(readTime_[1]);
        float gl = xl;
        float gr = xr;
        // The input-gain port scales only what enters the lines; the dry output uses the raw
        // input.
        if (inputGain.active != 0)
        {
            gl *= inputGain.buffer[static_cast<size_t>(i)];
            gr *= inputGain.buffer[static_cast<size_t>(i)];
        }
        const double ul =
            flushTiny(yl * static_cast<double>(gain_[kLL]) + static_cast<double>(gl), kFlushDoubleThreshold);
        const double ur =
            flushTiny(yr * static_cast<double>(gain_[kRR]) + static_cast<double>(gr), kFlushDoubleThreshold);
        const double vl = damp(ul, &dampState_[0], &dampState_[1]);
        const double vr = damp(ur, &dampState_[2], &dampState_[3]);
        // The cross-feedback enters behind the damping.
        lines_[0].EntreeFifo(vl + yr * static_cast<double>(gain_[kRL]));
        lines_[1].EntreeFifo(vr + yl * static_cast<double>(gain_[kLR]));
        // With scale set, the outputs are taken at their own feedback gain, so the first audible
        // echo is already at that level.
        if (scale != 0)
        {
            yl *= static_cast<double>(gain_[kLL]);
            yr *= static_cast<double>(gain_[kRR]);
        }
        const auto w = static_cast<double>(wet_);
        // outputMode_ 0 mixes dry with wet and may copy the wet part out; any other mode outputs
        // wet only and leaves the wet buffers untouched.
        if (outputMode_ == 0)
        {
            const double dry = static_cast<double>(1.0f - wet_);
            const double wl = yl * w;
            const double wr = yr * w;
            if (wetLeft != nullptr)
            {
                wetLeft[i] = static_cast<float>(wl);
            }
            if (wetRight != nullptr)
            {
                wetRight[i] = static_cast<float>(wr);
            }
            outLeft[i] = static_cast<float>(wl + dry * static_cast<double>(xl));
            outRight[i] = static_cast<float>(wr + dry * static_cast<double>(xr));
        }
        else
        {
            outLeft[i] = static_cast<float>(yl * w);
            outRight[i] = static_cast<float>(yr * w);
        }
    }
}

void CDelai::TraitementMono(const float* timeMod, const float* in, float* out, long count,
                            int32_t scale) noexcept
{
    clear_ = false;
    const int32_t n = limitN(count);
    takeTimeModulation(kPortTempsGauche, timeMod, n);
    // In mono the time port counts as active only through its connections.
    state(kPortTempsGauche).active = 0;
    processPort(kPortTempsGauche, Law::Additive);
    const PortState& left = state(kPortTempsGauche);

    for (int32_t i = 0; i < n; ++i)
    {
        const float k = fastSmoothing_;
        wet_ -= k * (wet_ - wetTarget_);
        gain_[kLL] -= k * (gain_[kLL] - gainTarget_[kLL]);
        gain_[kRL] -= k * (gain_[kRL] - gainTarget_[kRL]);
        // Intended: without an active time port the base time is used as it stands (SetTemps keeps it at
        // 10000 ms at most; the line clamps what it reads).
        timeTarget_[0] =
            left.active != 0
                ? clampTime(timeGoal(0, left.buffer[static_cast<size_t>(i)], kMonoSemitonesPerUnit))
                : baseTime_[0];
        readTime_[0] -= slowSmoothing_ * (readTime_[0] - timeTarget_[0]);
        FlushDenormalFloat(&gain_[kLL]);

        const float x = in[i];
        double y = lines_[0].SortieFifo(readTime_[0]);
        const double u =
            flushTiny(y * static_cast<double>(gain_[kLL]) + static_cast<double>(x), kFlushDoubleThreshold);
        lines_[0].EntreeFifo(u);
        if (scale != 0)
        {
            y *= static_cast<double>(gain_[kLL]);
        }
        const auto w = static_cast<double>(wet_);
        out[i] = outputMode_ == 0
                     ? static_cast<float>(y * w + static_cast<double>(1.0f - wet_) * static_cast<double>(x))
                     : static_cast<float>(y * w);
    }
    FlushDenormalFloat(&wet_);
    FlushDenormalFloat(&gain_[kRL]);
}

} // namespace velto
