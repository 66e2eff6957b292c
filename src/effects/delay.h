// CDelai — the stereo delay of the effect chain: two lines of up to 10 s with their own times, own and cross
// feedback, a two-pole damping low-pass inside the loop and a dry/wet mix; times in ms or following the host
// tempo; every control value glides per sample. Six modulation ports (left time, right time, mix, feedback,
// offset, input gain), of which the engine connects the first three.
//
// Threads: plain single-threaded DSP; the engine serialises setters, patching and processing.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/delay_line.h"
#include "dsp/fast_math.h"
#include "dsp/ports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

class CDelai
{
public:
    // Modulation ports.
    static constexpr int32_t kPortTempsGauche = 0;
    static constexpr int32_t kPortTempsDroit = 1;
    static constexpr int32_t kPortMix = 2;
    static constexpr int32_t kPortFeedback = 3;
    static constexpr int32_t kPortOffset = 4;
    static constexpr int32_t kPortGain = 5;
    static constexpr int32_t kPortCount = 6;

    static constexpr float kMaxTimeMs = 10000.0f; // line length and longest time
    static constexpr float kMinTimeMs = 1.0f;     // shortest read time while processing

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void Fin() noexcept;
    void ChgtFreq(float sampleRate) noexcept;
    /// Empties the lines, the port buffers and the damping; the smoothed gains, times and wet stay.
    void Restart() noexcept;
    /// The gliding wet, feedback gains and read times take their settings at once (the time ports' modulation
    /// aside): for a delay that starts to run again, so that it does not glide from stale values.
    void settle() noexcept;

    /// Settings. [control]
    void SetTemps(float leftMs, float rightMs, float thirdMs, double leftFactor, double rightFactor,
                  double thirdFactor, double tempo, int32_t sync, int32_t thirdSync) noexcept;
    void SetLevel(float leftFeedback, float rightFeedback, float leftCross, float rightCross) noexcept;
    void SetDamp(float damping) noexcept;
    void SetDryWet(float wet) noexcept { wetTarget_ = wet; }
    void SetModeDryWet(int32_t mode) noexcept { outputMode_ = mode; }
    void SetSplitBalance(float balance) noexcept;
    void SetDelaiOn(int32_t on) noexcept;
    int32_t IsDelayOn(int32_t value) const noexcept { return value == switchedOn_ ? switchedOn_ : 1; }
    /// The lines are allocated by Init and released by Fin; these two do nothing.
    void AllocationFifo() noexcept {}
    void LiberationFifo() noexcept {}

    /// Patching. [control, apart from a running block]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t flagA,
                             int32_t flagB) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

    /// One block of stereo delay; outputs may be the inputs; modulation and wet buffers may be null;
    /// n is limited to the block length. [audio]
    void TraitementStereo(const float* leftTimeMod, const float* rightTimeMod, const float* inLeft,
                          const float* inRight, float* outLeft, float* outRight, float* wetLeft,
                          float* wetRight, int32_t n, int32_t scale) noexcept;
    /// One block of mono delay on the left line. [audio]
    void TraitementMono(const float* timeMod, const float* in, float* out, long n, int32_t scale) noexcept;
    /// A mono input feeding both lines. [audio]
    void TraitementMonoStereo(const float* leftTimeMod, const float* rightTimeMod, const float* in,
                              float* outLeft, float* outRight, long n, int32_t scale) noexcept;
    /// Two stereo inputs sharing the lines. [audio]
    void TraitementStereoSplit(const float* aLeft, const float* aRight, const float* bLeft,
                               const float* bRight, float* outLeft, float* outRight, int32_t n,
                               int32_t scale) noexcept;
    /// TraitementStereo behind the on/off crossfade of SetDelaiOn. [audio]
    void TraitementStereoByPass(const float* leftTimeMod, const float* rightTimeMod, const float* inLeft,
                                const float* inRight, float* outLeft, float* outRight, float* wetLeft,
                                float* wetRight, int32_t n, int32_t scale) noexcept;

    // State, for the engine and tests.
    float wet() const noexcept { return wet_; }
    float readTime(int32_t side) const noexcept { return readTime_[static_cast<std::size_t>(side)]; }
    float baseTime(int32_t side) const noexcept { return baseTime_[static_cast<std::size_t>(side)]; }
    float thirdTime() const noexcept { return thirdTime_; }
    /// Gain targets: 0 left into left, 1 right into right, 2 right into left, 3 left into right.
    float gainTarget(int32_t which) const noexcept { return gainTarget_[static_cast<std::size_t>(which)]; }
    float gain(int32_t which) const noexcept { return gain_[static_cast<std::size_t>(which)]; }
    /// Damping coefficients c0, c1, c2.
    float dampCoefficient(int32_t which) const noexcept { return damp_[static_cast<std::size_t>(which)]; }
    int32_t switchedOn() const noexcept { return switchedOn_; }
    int32_t fading() const noexcept { return fading_; }

private:
    using Port = InputPort<kPortCapacity>;
    enum class Law
    {
        Additive,       // time and offset ports: connections add to what the buffer holds
        Replace,        // mix and feedback ports: the first per-sample connection writes the buffer
        Multiplicative, // input gain port
    };
    struct PortState
    {
        float last = 0.0f; // smoothing state of the block-rate connections
        int32_t active = 0;
        std::vector<float> buffer; // blockLength + 1 values
    };
    enum Gain : size_t
    {
        kLL = 0,
        kRR = 1,
        kRL = 2,
        kLR = 3,
    };

    Port* port(int32_t number) noexcept;
    PortState& state(int32_t number) noexcept { return ports_[static_cast<std::size_t>(number)]; }
    void processPort(int32_t number, Law law) noexcept;
    void takeTimeModulation(int32_t number, const float* modulation, int32_t n) noexcept;
    void smoothGains(float wetGoal, float llGoal, float rrGoal) noexcept;
    float timeGoal(int32_t side, float modulation, double semitonesPerUnit) const noexcept;
    void smoothTimes(float leftGoal, float rightGoal) noexcept;
    void stereoGoals(int32_t i, float* leftGoal, float* rightGoal) noexcept;
    void flushGains() noexcept;
    double damp(double u, float* s1, float* s2) const noexcept;
    void setCoefficients() noexcept;
    int32_t limitN(long n) const noexcept;

    float sampleRate_ = 0.0f;
    float samplesPerMs_ = 0.0f;
    int32_t blockLength_ = 0;
    float blockSmoothing_ = 0.0f;
    float fastSmoothing_ = 0.0f;
    float slowSmoothing_ = 0.0f;
    float wetTarget_ = 1.0f;
    float wet_ = 1.0f;
    float splitBalance_ = 0.5f;
    float splitGain_ = 2.0f;
    std::array<CGestionFifo, 2> lines_{};
    float fadeTarget_ = 1.0f;
    float fadeGain_ = 1.0f;
    int32_t fading_ = 0;
    int32_t switchedOn_ = 0;
    std::array<float, 4> gain_{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> gainTarget_{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 2> readTime_{1000.0f, 1000.0f};
    std::array<float, 2> timeTarget_{1000.0f, 1000.0f};
    std::array<float, 2> baseTime_{1000.0f, 1000.0f};
    float thirdTime_ = 0.0f;
    std::array<Port, kPortCount> lists_{}; // indexed by port number
    stEchangeAudio nullSource_{};
    std::vector<float> zeroBuffer_;
    std::array<PortState, kPortCount> ports_{}; // indexed by port number
    COptimFunction math_;
    std::array<float, 3> damp_{1.0f, 0.0f, 0.0f}; // c0, c1, c2
    // Damping states s1, s2: left, right, and the second pair of the split mode.
    std::array<float, 8> dampState_{};
    // True from a Restart until the next processing or rate change: the lines, ports and damping are clear
    // then, and another Restart (the engine sends one with every reprogramming of a switched-off delay) would
    // only clear megabytes of zeros again.
    bool clear_ = false;
    int32_t outputMode_ = 0;     // 0 dry/wet mix, 1 wet only
    std::vector<float> scratch_; // 3 blocks: the crossfade's dry copies and spare right output
};

} // namespace velto
