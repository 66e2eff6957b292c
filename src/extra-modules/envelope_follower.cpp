// CEnvFollower — one-pole envelope follower.
#include "extra-modules/envelope_follower.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{
// Counts live instances; the constructor adds one and the destructor removes one, and
// instanceCount reads the total.
InstanceCounter sCptInstance;

constexpr float kDefaultFallingMs = 10.0f;
constexpr float kDefaultRisingMs = 50.0f;
constexpr float kZeroRiseCoefficient = 0.1f; // a rising time of 0 still glides by a tenth per sample
constexpr double kGainTimeSeconds = 0.01;    // the gain and the input amount follow in 10 ms
} // namespace

CEnvFollower::CEnvFollower()
{
    sCptInstance.increment();
}

CEnvFollower::~CEnvFollower()
{
    sCptInstance.decrement();
}

int64_t CEnvFollower::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CEnvFollower::Init(float sampleRate, int32_t blockLength)
{
    // A block length below 1 becomes 1, so every buffer holds at least one sample and
    // blockCoeff10ms_ gets a positive numerator; out_ is then empty only after Fin.
    blockLength_ = std::max(blockLength, 1);
    testValue_ = 0.0f;
    force_ = 0;
    fallingMs_ = kDefaultFallingMs;
    risingMs_ = kDefaultRisingMs;
    latched_ = 0.0f;
    latchRequest_ = 0;
    // Runs after the times are reset and blockLength_ is set, because computeCoefficients reads
    // the default times and blockCoeff10ms_ reads the block length.
    ChgtFreq(sampleRate);
    const auto n = static_cast<size_t>(blockLength_);
    out_.assign(n, 0.0f);
    initEchange(outRecord_, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, out_.data());
    work_.assign(n, 0.0f);
    state_ = 0.0f;
    gain_ = 1.0f;
    gainTarget_ = 1.0f;
    silentBuffer_.assign(n, 0.0f);
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    // Comes after silentBuffer_ is sized, so the silent record handed to the port already points
    // at live storage.
    input_.clear(&silent_);
    onOff_ = 0;
    output_.reset();
    return 0;
}

void CEnvFollower::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    samplePeriod_ = sampleRate > 0.0f ? 1.0f / sampleRate : 1.0f;
    // One step per block toward a 10 ms time constant: a 64-sample block at 48000 Hz gives 1 -
    // exp(-64 / 480), about 0.125.
    blockCoeff10ms_ =
        static_cast<float>(1.0 - std::exp(-static_cast<double>(blockLength_) /
                                          (kGainTimeSeconds * static_cast<double>(sampleRate))));
    computeCoefficients();
}

void CEnvFollower::computeCoefficients() noexcept
{
    // A falling time of 0 gives a coefficient of 1, so on a fall the state jumps straight to the
    // input.
    risingCoeff_ =
        risingMs_ == 0.0f ? kZeroRiseCoefficient : smoothingCoefficient(samplesPerMs_, risingMs_, 1);
    fallingCoeff_ = fallingMs_ == 0.0f ? 1.0f : smoothingCoefficient(samplesPerMs_, fallingMs_, 1);
}

void CEnvFollower::Fin() noexcept
{
    // After this, clampCount cuts every count to 0 and Traitement and TraitementBuffer return
    // early, so no call writes into freed storage.
    out_ = {};
    work_ = {};
    silentBuffer_ = {};
    outRecord_.signal = nullptr;
    silent_.signal = nullptr;
}

void CEnvFollower::SetEnvFollower(float fallingMs, float risingMs, float gain) noexcept
{
    fallingMs_ = fallingMs;
    risingMs_ = risingMs;
    computeCoefficients();
    // Only the target changes here; gain_ moves toward it once per block in runCore.
    gainTarget_ = gain;
}

float CEnvFollower::GetEnvelopeFollow() noexcept
{
    // The caller gets the value stored earlier; the request makes the next runCore store state_ at
    // the end of its block.
    latchRequest_ = 1;
    return latched_;
}

void CEnvFollower::ReStart() noexcept
{
    latched_ = 0.0f;
    latchRequest_ = 0;
}

// With a 64-sample work buffer, a request for 100 becomes 64 and a negative count becomes 0.
int32_t CEnvFollower::clampCount(int32_t n) const noexcept
{
    // The work buffer holds one block: a longer request is cut to it rather than written past its end.
    return std::clamp(n, 0, static_cast<int32_t>(work_.size()));
}

void CEnvFollower::runCore(int32_t n) noexcept
{
    // The gain steps once per call, whatever n is, so it moves at the same pace whether blocks are
    // whole or partial.
    gain_ += blockCoeff10ms_ * (gainTarget_ - gain_);
    FlushDenormalFloat(&gain_);
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = work_[static_cast<size_t>(i)];
        // A fall uses the falling coefficient: with the state at 0.5, an input of 0.2 and a
        // falling coefficient of 1, the state becomes 0.2.
        const float k = state_ > x ? fallingCoeff_ : risingCoeff_;
        state_ += k * (x - state_);
        // Only the output is scaled, so a gain change never disturbs the follower's state.
        out_[static_cast<size_t>(i)] = state_ * gain_;
    }
    if (latchRequest_ != 0)
    {
        latched_ = state_;
        latchRequest_ = 0;
    }
}

void CEnvFollower::Traitement() noexcept
{
    if (out_.empty())
        return;
    // Needs a listener (forced, or an output in use), the module switched on and at least one
    // connection; only the first entry is read.
    if (listening() && onOff_ != 0 && input_.count > 0)
    {
        stEntree& entry = input_.entries[0];
        // The input amount is smoothed once per block, like the gain.
        entry.amountLisse += blockCoeff10ms_ * (entry.amount - entry.amountLisse);
        FlushDenormalFloat(&entry.amountLisse);
        const float* source = entry.source->signal;
        for (int32_t i = 0; i < blockLength_; ++i)
            work_[static_cast<size_t>(i)] = source[i] * entry.amountLisse;
        runCore(blockLength_);
        return;
    }
    // Once the output has run and processing stops, out_ is zeroed a single time so readers see
    // silence, and the gain snaps so the next start does not ramp.
    if (output_.everUsed != 0)
    {
        gain_ = gainTarget_;
        output_.everUsed = 0;
        std::fill(out_.begin(), out_.end(), 0.0f);
    }
}

void CEnvFollower::TraitementMonoSampleSize(const float* in, int32_t n) noexcept
{
    if (!listening() || in == nullptr)
        return;
    n = clampCount(n);
    std::copy(in, in + n, work_.begin());
    runCore(n);
}

void CEnvFollower::TraitementStereoSampleSize(const float* left, const float* right, int32_t n) noexcept
{
    if (!listening() || left == nullptr)
        return;
    n = clampCount(n);
    for (int32_t i = 0; i < n; ++i)
        work_[static_cast<size_t>(i)] = right != nullptr ? 0.5f * (left[i] + right[i]) : left[i];
    runCore(n);
}

void CEnvFollower::TraitementBuffer(const float* a, const float* b) noexcept
{
    if (!listening() || a == nullptr || work_.empty())
        return;
    // Intended: the two buffers are summed, not averaged as the stereo call does.
    for (int32_t i = 0; i < blockLength_; ++i)
        work_[static_cast<size_t>(i)] = b != nullptr ? a[i] + b[i] : a[i];
    runCore(blockLength_);
}

int32_t CEnvFollower::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                       int32_t additif) noexcept
{
    // Other ports are refused with 0; port 0 answers whatever the port's connect returns.
    return port == kPortEntree ? input_.connect(source, id, bipolaire, additif) : 0;
}

void CEnvFollower::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/, float amount) noexcept
{
    if (port == kPortEntree)
        input_.setAmount(id, amount);
}

void CEnvFollower::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortEntree)
        input_.disconnect(id);
}

stEchangeAudio* CEnvFollower::GetStructureEchangeSortie() noexcept
{
    // take and release bracket one user; listening() and OnOff read the port's inUse count that
    // they keep.
    output_.take();
    return &outRecord_;
}

void CEnvFollower::LibereStructureEchangeSortie() noexcept
{
    output_.release();
}

} // namespace velto
