// CChorus — the chorus of the effect chain: two delay lines read by LFO-swept taps, in twelve types served by
// nine routines; the instrument sounds through types 3, 4 and 5 with model 3, a compander pair of BBD lines
// with two taps each. Two modulation ports: rate (semitones, per block) and mix.
//
// Threads: plain single-threaded DSP; the engine serialises setters, patching and processing.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/delay_line.h"
#include "dsp/fast_math.h"
#include "dsp/ports.h"
#include "effects/effect_lfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

class CChorus
{
public:
    static constexpr int32_t kPortRate = 0;
    static constexpr int32_t kPortMix = 1;
    static constexpr int32_t kTypeCount = 12;
    static constexpr int32_t kLfoCount = 6;
    // Biquad coefficient sets and their order in a set.
    enum Filter : int32_t
    {
        kFilterA = 0, // 4 kHz low-pass
        kFilterB,     // 5 kHz high-pass
        kFilterC,     // 15 kHz low-pass
        kFilterD,     // 50 Hz high-pass
        kFilterE,     // 50 Hz band-pass
        kFilterCount,
    };

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin() noexcept;
    void ChgtFreq(float sampleRate) noexcept;
    /// Silences the lines and the mix modulation; LFO phases, compander, filter states and settings stay.
    void Restart() noexcept;
    /// The gliding depth, centre, mix and width take their settings at once, and the compander and filters
    /// rest as on silence: for a chorus that starts to run again, so that it does not glide from stale
    /// values.
    void settle() noexcept;

    /// Settings. [control]
    void SetParamChorus(float centre, float depth, int32_t type, int32_t model, float stereo) noexcept;
    void SetFreqChorus(float rateHz) noexcept;
    void SetDryWet(float mix) noexcept { mixTarget_ = mix; }
    void SetQuality(int32_t quality) noexcept { quality_ = quality; }
    void SetChorusOn(int32_t on) noexcept;
    int32_t IsChorusOn(int32_t value) const noexcept { return value == chorusOn_ ? chorusOn_ : 1; }
    /// Both lines are allocated by Init; these allocate or release them again.
    void AllocationFifo();
    void LiberationFifo() noexcept;

    /// Patching, ports 0 and 1. [control, apart from a running block]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t mode,
                             int32_t spare) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t spare, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

    /// One block of the current type; in place when inputs and outputs are the same buffers; the extra
    /// outputs (wet only, types 10 and 11) may be null; n is limited to the frame length. [audio]
    void Traitement(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                    float* extraLeft, float* extraRight, int32_t n) noexcept;
    /// The same on one channel: the one input serves as both inputs, the one output as both outputs. [audio]
    void TraitementMono(const float* in, float* out, float* extra, int32_t n) noexcept;
    /// Traitement behind the on/off crossfade of SetChorusOn. [audio]
    void TraitementByPass(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          float* extraLeft, float* extraRight, int32_t n) noexcept;

    /// Designs the five filters and clears the six biquad states.
    void CalculCoeffFiltres() noexcept;
    static void FlushDenormalFloat(float* value) noexcept;

    // State, for the engine and tests.
    const CLfoSin& lfo(int32_t index) const noexcept { return lfos_[static_cast<std::size_t>(index)]; }
    int32_t type() const noexcept { return type_; }
    int32_t model() const noexcept { return model_; }
    int32_t subVariant() const noexcept { return subVariant_; }
    float depth() const noexcept { return depth_; }
    float depthTarget() const noexcept { return depthTarget_; }
    float mix() const noexcept { return mix_; }
    float width() const noexcept { return width_; }
    float centre() const noexcept { return centre_; }
    float centreTarget() const noexcept { return centreTarget_; }
    float attackTime() const noexcept { return attackTime_; }
    float effectiveRate() const noexcept { return effectiveRate_; }
    /// Coefficient `k` (b0, b1, b2, a0, a1, a2) of a filter set.
    float filterCoefficient(int32_t set, int32_t k) const noexcept
    {
        return coeffs_[static_cast<std::size_t>(set)][static_cast<std::size_t>(k)];
    }
    int32_t portCount(int32_t port) const noexcept;
    int32_t portId(int32_t port, int32_t slot) const noexcept;

private:
    using Port = InputPort<kPortCapacity>;
    static constexpr float kLevelOffset = 0.5f; // compander level = |x| + 0.5, the level of silence
    struct BiquadState
    {
        float y1 = 0.0f;
        float y2 = 0.0f;
        float x1 = 0.0f;
        float x2 = 0.0f;
    };
    using Coefficients = std::array<float, 6>; // b0, b1, b2, a0, a1, a2

    Port* port(int32_t number) noexcept;
    void TraitModulationMix() noexcept;
    void TraitModulationRate() noexcept;
    void prepareBlock() noexcept;
    /// Types 0 to 6 set their own centre in place of the one given.
    void takeTypeCentre() noexcept;
    void setLfoRates(float rate) noexcept;
    void dispatch(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  float* extraLeft, float* extraRight, int32_t n) noexcept;
    float biquad(Filter set, int32_t state, float x, bool flush = false) noexcept;
    /// One smoothing step towards target. A step too small to move the value any more lands on the target:
    /// otherwise the glide stalls short of it (the width stops 1e-4 above one half, so a dry chorus would
    /// tilt its channels).
    void smooth(float* value, float target) const noexcept
    {
        const float next = *value - smoothing_ * (*value - target);
        *value = next == *value ? target : next;
    }
    void smoothWidth() noexcept { smooth(&width_, 0.5f * stereoTarget_); }
    void endBlockWithWidth() noexcept;
    void endBlockPlain() noexcept;
    double advanceRandom() noexcept;
    float read(int32_t line, float delayMs) noexcept;

    // The routines; each takes (in left, in right, out left, out right, n).
    void Traitement0(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement1(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement2(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement6(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement3synthex(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement4synthex(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement4synthexLowQ(const float* inL, const float* inR, float* outL, float* outR,
                                int32_t n) noexcept;
    void Traitement7(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement8(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void Traitement9(const float* inL, const float* inR, float* outL, float* outR, float* extraL,
                     float* extraR, int32_t n) noexcept;
    void sweptTapsStart(int32_t i, const float* inL, const float* inR, std::array<float, 6>* s) noexcept;

    float sampleRate_ = 0.0f;
    float samplesPerMs_ = 0.0f;
    float samplePeriod_ = 1.0f;
    int32_t frameLength_ = 0;
    int32_t quality_ = 0;
    float smoothing_ = 0.0f;
    float crossfadeCoefficient_ = 0.0f;
    std::array<CGestionFifo, 4> lines_{}; // lines 3 and 4 are never initialised
    std::array<CLfoSin, kLfoCount> lfos_{};
    float depth_ = 1.0f;
    float depthTarget_ = 1.0f;
    float centreTarget_ = 50.0f;
    float centre_ = 5.0f;
    float baseRate_ = 0.0f;
    float mixTarget_ = 1.0f;
    float mix_ = 1.0f;
    float stereoTarget_ = 1.0f;
    float width_ = 1.0f;
    int32_t type_ = 0;
    float crossfadeTarget_ = 1.0f;
    float crossfadePosition_ = 1.0f;
    int32_t crossfading_ = 0;
    int32_t chorusOn_ = 0;
    std::array<float, 2> level_{};
    std::array<float, 2> compressorGain_{1.0f, 1.0f};
    std::array<float, 2> expanderLevel_{1.0f, 1.0f};
    float attackCoefficient_ = 0.0f;
    float releaseCoefficient_ = 0.0f;
    float attackTime_ = 1.0f;
    float releaseTime_ = 62.0f;
    float expanderCoefficient_ = 0.0f;
    float expanderTime_ = 28.5f;
    std::array<BiquadState, 6> states_{};
    std::array<Coefficients, kFilterCount> coeffs_{};
    double random_ = 0.1;
    double previousRandom_ = 0.1;
    double randomParameter_ = 0.999999999999999;
    Port ratePort_;
    Port mixPort_;
    stEchangeAudio silentSource_{};
    std::vector<float> silentBuffer_;
    int32_t rateModulated_ = 0;
    float rateModulation_ = 0.0f;
    float effectiveRate_ = 0.0f;
    float heldMixModulation_ = 0.0f;
    int32_t mixModulated_ = 0;
    std::vector<float> mixModulation_; // frameLength + 1 values
    int32_t model_ = 0;
    int32_t subVariant_ = 0;
    int32_t rateDirty_ = 0;
    COptimFunction math_;
    std::vector<float> scratch_; // 3 frames: the crossfade's dry copies and spare right output
};

} // namespace velto
