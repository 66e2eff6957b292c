// CTransientTracker — attack detector with trigger, envelope, shaped-input and gate outputs.
#include "extra-modules/transient_tracker.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{
// Live-instance count: the constructor increments it, the destructor decrements it, and
// instanceCount reads it.
InstanceCounter sCptInstance;

// Every programme table has 11 entries, one per knob step of 0.1, and ParamVersTable interpolates
// between them.
constexpr int32_t kN = CTransientTracker::kTableSize;
// Programme tables read by knob value.
constexpr float sTableProgGainXl[kN] = {14, 13, 12, 11, 10, 9.2f, 9, 8.5f, 8, 7.7f, 5};
constexpr float sTableProgGainNiv[kN] = {0, -3, -6, -8.5f, -10, -11, -11.5f, -11.8f, -12, -12.5f, -15};
// With both followers live, the threshold ratio (F − S) / F stays below 1, so the last entry, 2,
// holds threshold detection at 0 when the knob is at 1.
constexpr float sTableProgThrehold[kN] = {0.45f, 0.47f, 0.5f,  0.55f, 0.6f, 0.65f,
                                          0.66f, 0.67f, 0.68f, 0.7f,  2};
// Slow-follower fall time in ms for impulse mode, read from the release knob; for example, knob
// 0.5 gives 51 ms.
constexpr float sTableProgReleaseLent[kN] = {3, 11, 20, 30, 40, 51, 67, 90, 120, 160, 210};
// Scales the dB read from sTableProgGainXl2 by the release knob before conversion to excessGain_.
// For example, release 0.5 reads 1.0, and gain 0 reads 35.1 dB, which is a factor of about 56.9.
constexpr float sTableCoeffGainXl[kN] = {1.1f,   1.08f,  1.06f,  1.04f, 1.02f, 1,
                                         0.978f, 0.954f, 0.924f, 0.89f, 0.85f};
constexpr float sTableProgGainXl2[kN] = {35.1f,   25.05f,  20.001f, 16.51f, 14.003f, 12.105f,
                                         11.056f, 10.012f, 9.214f,  7.753f, 5.002f};
// dB for levelGain_, the divisor scale in impulse detection; for example, gain knob 0.4 reads 0
// dB, a factor of 1.
constexpr float sTableProgGainNiv2[kN] = {40.023f, 30.015f,  20.023f,  10.052f,  0.0f,    -6.012f,
                                          -8.585f, -10.064f, -11.019f, -12.516f, -15.017f};

// Used by ChgtFreq to turn the block length into blockCoeff10ms_.
constexpr double kBlockTimeSeconds = 0.01; // output level and input amount follow in 10 ms per block
constexpr float kFollowerFloor = 1e-10f;   // followers below this count as silent
// For example, with threshold 0.5, a ratio of 0.505 gives detection 0.5 and a ratio of 0.51 gives
// 1.
constexpr float kThresholdSlope = 100.0f;  // threshold detection saturates 0.01 past the threshold
constexpr float kMinimumDb = -100.0f;      // gains at or below this are off
constexpr float kGateOnDetection = 0.25f;  // a detection above this opens the gate
// Each attack step moves gate_ by gateAttackCoeff_ · (1.2 − gate_), and the flag clears once gate_
// passes 0.99. A single detection therefore peaks just above 0.99, not at 1.2. Sustained detection
// sets the flag again each sample and keeps pushing toward 1.2.
constexpr float kGateCeiling = 1.2f;       // the gate attack aims above 1 ...
constexpr float kGateTurn = 0.99f;         // ... and turns to release past this
constexpr float kTriggerOn = 0.8f;         // the decaying peak fires the trigger above this
constexpr float kTriggerRearm = 0.1f;      // and must fall below this before it can fire again
// Floor for envelope fall and release times; gate attack has its own lower floor below.
constexpr float kMinimumFallMs = 1.0f;
constexpr float kMinimumAttackMs = 0.01f;
// Fast fall, fast rise and slow rise of both detection modes (ms).
constexpr float kMeasureFastFallMs = 5.0f;
// A 0 ms time makes coef return 1, so the fast follower jumps straight to any input at or above
// it.
constexpr float kMeasureFastRiseMs = 0.0f;
constexpr float kMeasureSlowRiseMs = 3.0f;
// In threshold mode the slow follower's fall time is fixed here, and the release knob is not read.
constexpr float kThresholdSlowFallMs = 30.0f;

// For example, −6 dB gives about 0.501, and anything at or below −100 dB gives exactly 0.
float dbToGain(float db) noexcept
{
    return db <= kMinimumDb ? 0.0f : static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
}
} // namespace

CTransientTracker::CTransientTracker()
{
    sCptInstance.increment();
}

CTransientTracker::~CTransientTracker()
{
    sCptInstance.decrement();
}

// Reads the counter shared by all instances, maintained by the constructor and destructor.
int64_t CTransientTracker::instanceCount() noexcept
{
    return sCptInstance.value();
}

// A zero time means an instant follower (coefficient 1). Any other time goes to
// smoothingCoefficient at the current samples-per-ms with a one-sample step, so the result depends
// on the sample rate.
float CTransientTracker::coef(float ms) const noexcept
{
    return ms == 0.0f ? 1.0f : smoothingCoefficient(samplesPerMs_, ms, 1);
}

// Rebuilds every per-sample coefficient from the stored ms values, which lets a sample-rate change
// keep all times. The envelope fall is floored first so a stored value under 1 ms cannot slip
// through.
void CTransientTracker::computeCoefficients() noexcept
{
    envelopeFallMs_ = std::max(envelopeFallMs_, kMinimumFallMs);
    envelopeFallCoeff_ = coef(envelopeFallMs_);
    peakDecayCoeff_ = coef(peakDecayMs_);
    releaseCoeff_ = coef(releaseMs_);
    gateAttackCoeff_ = coef(gateAttackMs_);
    slowRiseCoeff_ = coef(slowRiseMs_);
    slowFallCoeff_ = coef(slowFallMs_);
    fastRiseCoeff_ = coef(fastRiseMs_);
    fastFallCoeff_ = coef(fastFallMs_);
}

// Resets all times and states to defaults, then allocates one block per buffer. A block length
// under 1 is raised to 1.
int32_t CTransientTracker::Init(float sampleRate, int32_t blockLength)
{
    blockLength_ = std::max(blockLength, 1);
    testValue_ = 0.0f;
    fastFallMs_ = 10.0f;
    slowRiseMs_ = 5.0f;
    fastRiseMs_ = 5.0f;
    slowFallMs_ = 10.0f;
    envelopeFallMs_ = 10.0f;
    latched_ = 0.0f;
    latchRequest_ = 0;
    latchState_ = 0.0f;
    force_ = 0;
    peakDecayMs_ = 100.0f;
    releaseMs_ = 10.0f;
    gateAttackMs_ = 1.0f;
    // Must follow the blockLength_ assignment, because blockCoeff10ms_ is derived from the block
    // length.
    ChgtFreq(sampleRate);
    const auto n = static_cast<size_t>(blockLength_);
    // Each output gets a zeroed one-block buffer and a zero user count, so no per-output section
    // of runCore runs until GetStructureEchangeSortie is called.
    for (Output* o : {&shaped_, &gateOut_, &detection_, &trigger_})
    {
        o->buffer.assign(n, 0.0f);
        o->users = 0;
    }
    // Each record keeps the pointer from buffer.data(). Any later reallocation of that vector
    // would leave the record pointing at freed storage, so the buffers are sized here once.
    initEchange(shaped_.record, kTypeSortieSignal, kCadenceSample, kFormatBipolar, shaped_.buffer.data());
    initEchange(gateOut_.record, kTypeSortieSignal, kCadenceSample, kFormatUnipolar, gateOut_.buffer.data());
    initEchange(detection_.record, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                detection_.buffer.data());
    // The trigger has block cadence: runCore writes only element 0.
    initEchange(trigger_.record, kTypeSortieSignal, kCadenceTrame, kFormatNone, trigger_.buffer.data());
    inputBuffer_.assign(n, 0.0f);
    slow_.assign(n, 0.0f);
    fast_.assign(n, 0.0f);
    fastState_ = 0.0;
    slowState_ = 0.0;
    // Threshold mode with threshold 0 until SetTransientTracker is called.
    mode_ = kModeSeuil;
    levelGain_ = 1.0f;
    excessGain_ = 1.0f;
    threshold_ = 0.0f;
    gate_ = 0.0f;
    triggerPeak_ = 0.0f;
    envelope_ = 0.0f;
    gateFlag_ = 0;
    armed_ = 0;
    level_ = 1.0f;
    levelTarget_ = 1.0f;
    silentBuffer_.assign(n, 0.0f);
    // The silent record points at a zero block and is handed to the input port as its default
    // source.
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    input_.clear(&silent_);
    onOff_ = 0;
    inUse_ = 0;
    hasRun_ = 0;
    users_ = 0;
    return 0;
}

// blockCoeff10ms_ = 1 − exp(−blockLength / (0.01 · rate)). For example, 441 samples at 44100 Hz
// gives 1 − e⁻¹ ≈ 0.632 per block.
void CTransientTracker::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    // A non-positive rate leaves the period at 1 so no division by zero occurs here.
    samplePeriod_ = sampleRate > 0.0f ? 1.0f / sampleRate : 1.0f;
    blockCoeff10ms_ =
        static_cast<float>(1.0 - std::exp(-static_cast<double>(blockLength_) /
                                          (kBlockTimeSeconds * static_cast<double>(sampleRate))));
    computeCoefficients();
}

// Frees every buffer and nulls the record pointers. Traitement then returns at its empty-buffer
// check until Init runs again.
void CTransientTracker::Fin() noexcept
{
    for (Output* o : {&shaped_, &gateOut_, &detection_, &trigger_})
    {
        o->buffer = {};
        o->record.signal = nullptr;
    }
    inputBuffer_ = {};
    slow_ = {};
    fast_ = {};
    silentBuffer_ = {};
    silent_.signal = nullptr;
}

// Example: x = 0.25 with n = 11 gives p = 2.5, i = 2, f = 0.5, the mean of entries 2 and 3; for
// the threshold table that is 0.525. Because x ≥ 1 returns early, i + 1 never reaches n.
float CTransientTracker::ParamVersTable(float x, const float* table, int32_t n) noexcept
{
    if (x >= 1.0f)
        return table[n - 1];
    if (!(x > 0.0f)) // also a NaN knob reads the first value
        return table[0];
    const double p = static_cast<double>(x) * (n - 1);
    const auto i = static_cast<int32_t>(p);
    const double f = p - i;
    return static_cast<float>((1.0 - f) * static_cast<double>(table[i]) +
                              f * static_cast<double>(table[i + 1]));
}

// Sets only the four measurement followers. The ms values are stored so ChgtFreq can rebuild the
// coefficients at a new rate.
void CTransientTracker::SetCoeffMesure(float fastFallMs, float fastRiseMs, float slowFallMs,
                                       float slowRiseMs) noexcept
{
    fastFallMs_ = fastFallMs;
    fastRiseMs_ = fastRiseMs;
    slowFallMs_ = slowFallMs;
    slowRiseMs_ = slowRiseMs;
    slowRiseCoeff_ = coef(slowRiseMs_);
    slowFallCoeff_ = coef(slowFallMs_);
    fastRiseCoeff_ = coef(fastRiseMs_);
    fastFallCoeff_ = coef(fastFallMs_);
}

// Example: release 0.5 and gain 0.4 give excess 1.0 · 14.003 dB ≈ 5.01 and level gain 0 dB = 1. An
// attack then needs the fast follower above about five times the slow one before detection leaves
// 0.
void CTransientTracker::CalculParamImpulse(float releaseKnob, float gainKnob) noexcept
{
    const float excessDb =
        ParamVersTable(releaseKnob, sTableCoeffGainXl, kN) * ParamVersTable(gainKnob, sTableProgGainXl2, kN);
    excessGain_ = dbToGain(excessDb);
    levelGain_ = dbToGain(ParamVersTable(gainKnob, sTableProgGainNiv2, kN));
    mode_ = kModeImpulsion;
    SetCoeffMesure(kMeasureFastFallMs, kMeasureFastRiseMs,
                   ParamVersTable(releaseKnob, sTableProgReleaseLent, kN), kMeasureSlowRiseMs);
}

// Threshold mode updates only threshold_ and leaves excessGain_ and levelGain_ as they were; any
// mode other than 1 takes the impulse path. The level is only a target: level_ reaches it
// gradually in runCore.
void CTransientTracker::SetTransientTracker(int32_t mode, float releaseKnob, float gainKnob,
                                            float envelopeFallMs, float level) noexcept
{
    if (mode == kModeSeuil)
    {
        mode_ = kModeSeuil;
        threshold_ = ParamVersTable(gainKnob, sTableProgThrehold, kN);
        SetCoeffMesure(kMeasureFastFallMs, kMeasureFastRiseMs, kThresholdSlowFallMs, kMeasureSlowRiseMs);
    }
    else
    {
        CalculParamImpulse(releaseKnob, gainKnob);
    }
    levelTarget_ = level;
    envelopeFallMs_ = std::max(envelopeFallMs, kMinimumFallMs);
    envelopeFallCoeff_ = coef(envelopeFallMs_);
}

// The release time feeds both releaseCoeff_ (latch and gate fall) and the envelope fall, so this
// overrides the fall time set by SetTransientTracker. Whichever of the two runs last wins.
void CTransientTracker::SetTimeImpulse(float attackMs, float releaseMs) noexcept
{
    releaseMs_ = std::max(releaseMs, kMinimumFallMs);
    envelopeFallMs_ = std::max(releaseMs, kMinimumFallMs);
    gateAttackMs_ = std::max(attackMs, kMinimumAttackMs);
    releaseCoeff_ = coef(releaseMs_);
    envelopeFallCoeff_ = coef(envelopeFallMs_);
    gateAttackCoeff_ = coef(gateAttackMs_);
}

// The emptiness check covers calls before Init or after Fin.
void CTransientTracker::ReInitTrigg() noexcept
{
    if (!trigger_.buffer.empty())
        trigger_.buffer[0] = 0.0f;
}

// Answers what the previous runCore latched, then sets a request. The next runCore latches the
// first detection sample at or above its held peak, or the held peak at block end if none arrives.
float CTransientTracker::GetEnvelopeTracker() noexcept
{
    latchRequest_ = 1;
    return latched_;
}

CTransientTracker::Output* CTransientTracker::output(int32_t number) noexcept
{
    switch (number)
    {
    case kSortieTrigger:
        return &trigger_;
    case kSortieDetection:
        return &detection_;
    case kSortieEntreeFormee:
        return &shaped_;
    case kSortieGate:
        return &gateOut_;
    default:
        return nullptr;
    }
}

// Setting hasRun_ makes the first idle Traitement zero all outputs once. Setting inUse_ makes
// listening() true, so processing runs.
stEchangeAudio* CTransientTracker::GetStructureEchangeSortie(int32_t number) noexcept
{
    // No output exists outside 1..4: such a call answers null and counts nothing.
    Output* o = output(number);
    if (o == nullptr)
        return nullptr;
    ++o->users;
    inUse_ = 1;
    hasRun_ = 1;
    ++users_;
    return &o->record;
}

// Per-output and total counts are floored at 0. When the total reaches 0, inUse_ clears and
// processing stops unless ForceActif is set.
void CTransientTracker::LibereStructureEchangeSortie(int32_t number) noexcept
{
    Output* o = output(number);
    if (o == nullptr)
        return;
    o->users = std::max(o->users - 1, 0);
    if (--users_ <= 0)
    {
        users_ = 0;
        inUse_ = 0;
    }
}

int32_t CTransientTracker::clampCount(int32_t n) const noexcept
{
    // The work buffers hold one block: a longer request is cut to it rather than written past its end.
    return std::clamp(n, 0, static_cast<int32_t>(inputBuffer_.size()));
}

// Two one-pole followers on |x|, kept in double: each uses its rise coefficient while the input is
// at or above its state, else its fall coefficient. With a 0 ms fast rise and a 3 ms slow rise, an
// attack puts F well above S for a few ms.
void CTransientTracker::followers(int32_t n) noexcept
{
    FlushDenormalDouble(&fastState_);
    for (int32_t i = 0; i < n; ++i)
    {
        const double x = std::fabs(static_cast<double>(inputBuffer_[static_cast<size_t>(i)]));
        const double k = x >= fastState_ ? fastRiseCoeff_ : fastFallCoeff_;
        fastState_ -= k * (fastState_ - x);
        fast_[static_cast<size_t>(i)] = static_cast<float>(fastState_);
    }
    FlushDenormalDouble(&fastState_);
    for (int32_t i = 0; i < n; ++i)
    {
        const double x = std::fabs(static_cast<double>(inputBuffer_[static_cast<size_t>(i)]));
        const double k = x >= slowState_ ? slowRiseCoeff_ : slowFallCoeff_;
        slowState_ -= k * (slowState_ - x);
        slow_[static_cast<size_t>(i)] = static_cast<float>(slowState_);
    }
    FlushDenormalDouble(&slowState_);
}

// Order matters: the latch, trigger and gate read the raw detection in d. Only the last section
// may overwrite d with the envelope.
void CTransientTracker::runCore(int32_t n) noexcept
{
    followers(n);
    float* d = detection_.buffer.data();
    for (int32_t i = 0; i < n; ++i)
    {
        const float F = fast_[static_cast<size_t>(i)];
        const float S = slow_[static_cast<size_t>(i)];
        // Both followers must be above the floor, so near-silence gives 0 instead of dividing by a
        // tiny value.
        const bool live = F > kFollowerFloor && S > kFollowerFloor;
        if (mode_ == kModeSeuil)
        {
            // Example: F = 1, S = 0.4, threshold 0.5 gives ratio 0.6, then (0.6 − 0.5) · 100 = 10,
            // clamped to 1.
            const float r = std::max(live ? (F - S) / F : 0.0f, 0.0f);
            d[i] = std::clamp((r - threshold_) * kThresholdSlope, 0.0f, 1.0f);
        }
        else
        {
            // Example: F = 1, S = 0.1, excess 5.01, level 1 gives (1 − 0.501) / 0.1 ≈ 4.99,
            // clamped to 1. F must exceed S · excessGain_ for any detection.
            const float r = live && levelGain_ > 0.0f ? (F - S * excessGain_) / (S * levelGain_) : 0.0f;
            d[i] = std::clamp(r, 0.0f, 1.0f);
        }
    }

    // Level moves toward its target once per block: about 63 % per 10 ms.
    level_ += blockCoeff10ms_ * (levelTarget_ - level_);
    FlushDenormalFloat(&level_);

    for (int32_t i = 0; i < n; ++i)
    {
        // latchState_ is a peak hold. It falls at the release rate and jumps to any detection at
        // or above it.
        if (latchState_ > d[i])
        {
            latchState_ += releaseCoeff_ * (d[i] - latchState_);
        }
        else
        {
            latchState_ = d[i];
            if (latchRequest_ != 0)
            {
                latched_ = d[i];
                latchRequest_ = 0;
            }
        }
    }
    // No sample reached the held peak this block, so the request is answered with the decayed
    // hold.
    if (latchRequest_ != 0)
    {
        latched_ = latchState_;
        latchRequest_ = 0;
    }

    // triggerPeak_ and armed_ stay frozen while nobody holds output 1.
    if (trigger_.users > 0)
    {
        float t = 0.0f;
        for (int32_t i = 0; i < n; ++i)
        {
            // Max then decay: a lone detection of 1 leaves 1 − peakDecayCoeff_. This must still
            // exceed 0.8 to fire.
            triggerPeak_ = std::max(triggerPeak_, d[i]);
            triggerPeak_ -= peakDecayCoeff_ * triggerPeak_;
            if (triggerPeak_ > kTriggerOn && armed_ == 0)
            {
                armed_ = 1;
                t = 1.0f;
            }
            if (triggerPeak_ < kTriggerRearm)
                armed_ = 0;
        }
        FlushDenormalFloat(&triggerPeak_);
        // 1 if at least one firing happened in this block, else 0.
        trigger_.buffer[0] = t;
    }

    // A detection above 0.25 starts an attack toward 1.2. After 0.99 the gate falls at
    // releaseCoeff_. The output is scaled by level_.
    if (gateOut_.users > 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            if (d[i] > kGateOnDetection)
                gateFlag_ = 1;
            if (gateFlag_ != 0)
            {
                gate_ += gateAttackCoeff_ * (kGateCeiling - gate_);
                if (gate_ > kGateTurn)
                    gateFlag_ = 0;
            }
            else
            {
                gate_ -= releaseCoeff_ * gate_;
            }
            gateOut_.buffer[static_cast<size_t>(i)] = gate_ * level_;
        }
        FlushDenormalFloat(&gate_);
    }

    // Intended: outputs 3 and 2 share one envelope state, so with both in use it passes over the block twice.
    auto follow = [this](float target) noexcept
    {
        // Rises instantly to the detection and falls at envelopeFallCoeff_. Outputs 3 and 2 update
        // the same state.
        const float k = envelope_ > target ? envelopeFallCoeff_ : 1.0f;
        envelope_ += k * (target - envelope_);
    };
    if (shaped_.users > 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            follow(d[i]);
            shaped_.buffer[static_cast<size_t>(i)] =
                inputBuffer_[static_cast<size_t>(i)] * envelope_ * level_;
        }
        FlushDenormalFloat(&envelope_);
    }
    // Overwrites d in place. With output 2 unused, its buffer keeps the raw detection from this
    // block.
    if (detection_.users > 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            follow(d[i]);
            d[i] = envelope_ * level_;
        }
        FlushDenormalFloat(&envelope_);
    }
}

// Needs the module on, listening, and at least one connection. Only the first connection is read.
void CTransientTracker::Traitement() noexcept
{
    if (inputBuffer_.empty())
        return;
    if (onOff_ != 0 && listening() && input_.count > 0)
    {
        stEntree& entry = input_.entries[0];
        // The connection amount is smoothed once per block, about 10 ms, to avoid steps.
        entry.amountLisse += blockCoeff10ms_ * (entry.amount - entry.amountLisse);
        FlushDenormalFloat(&entry.amountLisse);
        const float* source = entry.source->signal;
        for (int32_t i = 0; i < blockLength_; ++i)
            inputBuffer_[static_cast<size_t>(i)] = source[i] * entry.amountLisse;
        runCore(blockLength_);
        return;
    }
    // After processing stops, outputs are zeroed once and the level snaps to its target, so the
    // next run starts without a ramp.
    if (hasRun_ != 0)
    {
        level_ = levelTarget_;
        hasRun_ = 0;
        for (Output* o : {&detection_, &gateOut_, &shaped_})
            std::fill(o->buffer.begin(), o->buffer.end(), 0.0f);
        trigger_.buffer[0] = 0.0f;
    }
}

// n is cut to one block. Output samples past n keep their earlier values.
void CTransientTracker::TraitementMonoSampleSize(const float* in, int32_t n) noexcept
{
    if (onOff_ == 0 || !listening() || in == nullptr)
        return;
    n = clampCount(n);
    std::copy(in, in + n, inputBuffer_.begin());
    runCore(n);
}

// Averages two channels; with a null right channel, left is used alone.
void CTransientTracker::TraitementStereoSampleSize(const float* left, const float* right, int32_t n) noexcept
{
    if (onOff_ == 0 || !listening() || left == nullptr)
        return;
    n = clampCount(n);
    for (int32_t i = 0; i < n; ++i)
        inputBuffer_[static_cast<size_t>(i)] = right != nullptr ? 0.5f * (left[i] + right[i]) : left[i];
    runCore(n);
}

// Ignores onOff_, unlike the other entry points, and adds the two inputs instead of averaging
// them.
void CTransientTracker::TraitementBuffer(const float* a, const float* b) noexcept
{
    if (!listening() || a == nullptr || inputBuffer_.empty())
        return;
    for (int32_t i = 0; i < blockLength_; ++i)
        inputBuffer_[static_cast<size_t>(i)] = b != nullptr ? a[i] + b[i] : a[i];
    runCore(blockLength_);
}

// Any port but 0 is refused with 0.
int32_t CTransientTracker::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id,
                                            int32_t bipolaire, int32_t additif) noexcept
{
    return port == kPortEntree ? input_.connect(source, id, bipolaire, additif) : 0;
}

void CTransientTracker::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/,
                                               float amount) noexcept
{
    if (port == kPortEntree)
        input_.setAmount(id, amount);
}

void CTransientTracker::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortEntree)
        input_.disconnect(id);
}

} // namespace velto
