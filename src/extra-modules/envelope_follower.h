// CEnvFollower — a one-pole envelope follower with separate rising and falling times and a smoothed output
// gain; it takes one patched input or caller buffers, does not rectify, and can latch its state for a poller.
//
// Threads: nothing holds this module in the instrument; run on its own, every call comes from the thread that
// renders audio. It takes no lock.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CEnvFollower
{
public:
    static constexpr int32_t kPortEntree = 0;

    CEnvFollower();
    ~CEnvFollower();
    CEnvFollower(const CEnvFollower&) = delete;
    CEnvFollower& operator=(const CEnvFollower&) = delete;

    /// Lifecycle; Init always answers 0. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;

    /// Falling and rising times in ms (0 falls at once, 0 rises by a tenth per sample) and the gain.
    /// [control]
    void SetEnvFollower(float fallingMs, float risingMs, float gain) noexcept;
    void Actif(int32_t on) noexcept { onOff_ = on; }               // [control]
    void ForceActif(int32_t on) noexcept { force_ = on; }          // [control]
    int32_t OnOff() const noexcept { return output_.inUse; }       // [any]
    void SetKnobTest(float value) noexcept { testValue_ = value; } // [control]
    /// The value latched at the end of the block that followed the previous call; asks for a new latch.
    /// [audio]
    float GetEnvelopeFollow() noexcept;
    /// Clears the latch; the follower keeps its state. [audio]
    void ReStart() noexcept;

    /// One block from the patched input. [audio]
    void Traitement() noexcept;
    /// n samples (at most the block length) of one buffer. [audio]
    void TraitementMonoSampleSize(const float* in, int32_t n) noexcept;
    /// The mean of two buffers, or the left one alone when right is null. [audio]
    void TraitementStereoSampleSize(const float* left, const float* right, int32_t n) noexcept;
    /// The sum of two whole blocks (b may be null). [audio]
    void TraitementBuffer(const float* a, const float* b) noexcept;

    /// Patching, port 0 only; the port counts one connection. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie() noexcept; // [control]
    void LibereStructureEchangeSortie() noexcept;         // [control]

    static int64_t instanceCount() noexcept;

private:
    void computeCoefficients() noexcept;
    void runCore(int32_t n) noexcept;
    int32_t clampCount(int32_t n) const noexcept;
    bool listening() const noexcept { return force_ != 0 || output_.inUse != 0; }

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    float testValue_ = 0.0f;
    InputPort<2> input_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
    float blockCoeff10ms_ = 0.0f;
    float gain_ = 1.0f;
    float gainTarget_ = 1.0f;
    float state_ = 0.0f;
    int32_t onOff_ = 0;
    int32_t force_ = 0;
    OutputUsers output_; // everUsed is the output-has-run flag, cleared by the one-time clearing
    float latched_ = 0.0f;
    int32_t latchRequest_ = 0;
    stEchangeAudio outRecord_;
    std::vector<float> out_;
    std::vector<float> work_;
    float fallingMs_ = 10.0f;
    float risingMs_ = 50.0f;
    float fallingCoeff_ = 1.0f;
    float risingCoeff_ = 0.1f;
};

} // namespace velto
