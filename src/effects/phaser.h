// CPhaser — the phaser of the effect chain: per channel a cascade of six first-order all-pass sections swept
// by an effect LFO (the right channel follows the LFO's shifted output), a feedback path through five
// one-pole low-passes, an arctangent saturation and a DC-blocking high-pass, a dry/wet mix and a stereo
// cross-mix. Three modulation ports: rate (semitones), centre (semitones) and mix.
//
// Threads: plain single-threaded DSP; the engine serialises setters, patching and processing.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/fast_math.h"
#include "dsp/ports.h"
#include "dsp/static_tables.h"
#include "effects/effect_lfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

class CPhaser
{
public:
    static constexpr int32_t kPortRate = 0;
    static constexpr int32_t kPortCentre = 1;
    static constexpr int32_t kPortMix = 2;
    static constexpr int32_t kPortCount = 3;
    static constexpr int32_t kStages = 6;          // all-pass sections per channel
    static constexpr int32_t kFeedbackPoles = 5;   // one-pole low-passes in the feedback path
    static constexpr int32_t kHighPassPoints = 11; // points of the input high-pass frequency table

    /// The input high-pass frequency (Hz) for feedback 0 .. 1, read with ParamVersTable.
    static const float sTableHighPassFreq[kHighPassPoints + 1];

    /// Lifecycle; `table` is the engine's sine table for the LFO (null: the LFO builds its own). [control]
    int32_t Init(float sampleRate, const stTable* table, int32_t blockLength, int32_t outputMode);
    void Fin() noexcept;
    void ChgtFreq(float sampleRate) noexcept;
    /// Silences the cascades and feedback path; the smoothed settings, jitter and LFO phase stay.
    void Restart() noexcept;
    /// The gliding wet, feedback, depth, centre and width take their settings at once (the centre port's
    /// modulation aside): for a phaser that starts to run again, so that it does not glide from stale values.
    void settle() noexcept;

    /// Settings. [control]
    void setParametre(float centreHz, float depth, float feedback, float rateHz, float phase) noexcept;
    void SetDryWet(float wet) noexcept { wetTarget_ = wet; }
    void SetModeRes(int32_t mode) noexcept;
    void SetModeDryWet(int32_t mode) noexcept { outputMixMode_ = mode; }
    void SetPhaserOn(int32_t on) noexcept;
    int32_t IsPhaserOn(int32_t value) const noexcept { return value == switchedOn_ ? switchedOn_ : 1; }

    /// Patching, ports 0 .. 2. [control, apart from a running block]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t, int32_t) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

    /// One block; outputs may be the inputs; a null right input reads the left one, a null right output is
    /// not written; n is limited to the block length. [audio]
    void TraitementStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          int32_t n) noexcept;
    /// The variant with high-passed cascade inputs and separate wet outputs. [audio]
    void TraitementStereoWithWet(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                 float* wetLeft, float* wetRight, int32_t n) noexcept;
    /// TraitementStereo behind the on/off crossfade of SetPhaserOn. [audio]
    void TraitementStereoByPass(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int32_t n) noexcept;

    /// One sample of a channel's cascade with its feedback path. [audio]
    float Filtrage6_L(float sweptHz, float feedback, float input) noexcept
    {
        return cascade(0, sweptHz, feedback, input);
    }
    float Filtrage6_R(float sweptHz, float feedback, float input) noexcept
    {
        return cascade(1, sweptHz, feedback, input);
    }

    /// Piecewise-linear reading of `count` points spread evenly over 0 .. 1. [any]
    static float ParamVersTable(float x, const float* table, int32_t count) noexcept;

    // State, for tests.
    const CLfoSin& lfo() const noexcept { return lfo_; }
    float wet() const noexcept { return wet_; }
    float width() const noexcept { return width_; }
    float centre() const noexcept { return centre_; }
    float currentRate() const noexcept { return currentRate_; }
    float highPassFrequency() const noexcept { return highPassFreq_; }
    float sweptFrequency(int32_t channel) const noexcept { return swept_[static_cast<std::size_t>(channel)]; }
    /// The sweep of one channel for a centre, depth and LFO value: two octaves either way at full depth,
    /// folded below 1000 Hz and above 15000 Hz, kept within 20 .. 22000 Hz. [any]
    static float sweep(float centreHz, float depth, float lfoValue) noexcept;

private:
    using Port = InputPort<kPortCapacity>;
    struct Channel
    {
        std::array<double, kStages> apIn{};
        std::array<double, kStages> apOut{};
        std::array<double, kFeedbackPoles> lpIn{};
        std::array<double, kFeedbackPoles> lpOut{};
        float highPass = 0.0f; // feedback DC tracker
        double inPrev = 0.0;   // input high-pass of the wet-output variant
        double outPrev = 0.0;
    };

    Port* port(int32_t number) noexcept;
    float cascade(int32_t channel, float sweptHz, float feedback, float input) noexcept;
    void prepareBlock() noexcept;
    void stepSample(int32_t i) noexcept;
    void setRateDependents() noexcept;
    void highPassInputs(const float* inLeft, const float* inRight, int32_t n) noexcept;

    float sampleRate_ = 0.0f;
    float samplePeriod_ = 0.0f;
    float samplesPerMs_ = 0.0f;
    int32_t blockLength_ = 0;
    float fastSmoothing_ = 0.0f;
    float blockSmoothing_ = 0.0f;
    float wetTarget_ = 1.0f;
    float wet_ = 1.0f;
    float fadeTarget_ = 1.0f;
    float fadeGain_ = 1.0f;
    int32_t fading_ = 0;
    int32_t switchedOn_ = 0;
    CLfoSin lfo_;
    float depth_ = 0.5f;
    float depthTarget_ = 0.5f;
    float centreTarget_ = 500.0f;
    float centre_ = 500.0f;
    double centreGoal_ = 500.0;
    std::array<float, 2> swept_{};
    float feedback_ = 0.5f;
    float feedbackTarget_ = 0.5f;
    int32_t outputMode_ = 0;
    float phaseParameter_ = 0.5f;
    float width_ = 0.5f;
    double jitter_ = 0.1;
    double jitterParameter_ = 0.9999999;
    int32_t resonanceMode_ = 0;
    int32_t highPassRecompute_ = 1;
    float highPassFreq_ = 80.0f;
    std::array<float, 3> highPassCoeff_{1.0f, 0.0f, 0.0f};
    float feedbackA_ = 0.0f; // feedback high-pass: h = a h + (1 - a) v
    float feedbackOneMinusA_ = 0.0f;
    double angularStep_ = 0.0;
    double lowPassScale_ = 0.0;
    std::array<Channel, 2> channels_{};
    std::array<Port, kPortCount> lists_{};
    stEchangeAudio nullSource_{};
    std::vector<float> zeroBuffer_;
    int32_t rateActive_ = 0;
    float rateSum_ = 0.0f;
    float currentRate_ = 1.0f;
    float baseRate_ = 1.0f;
    float mixLast_ = 0.0f;
    int32_t mixActive_ = 0;
    std::vector<float> mixBuffer_; // blockLength + 1 values
    int32_t centreActive_ = 0;
    float centreSum_ = 0.0f;
    std::vector<float> inputBuffer_; // the high-passed inputs of the wet-output variant, left then right
    COptimFunction math_;
    int32_t outputMixMode_ = 0; // 0: dry 1 - 0.75 wet, 1: no dry signal
    // Per-sample values of the block being processed.
    float dry_ = 0.0f;
    float wetGain_ = 0.0f;
    std::vector<float> scratch_; // 3 blocks: the crossfade's dry copies and spare right output
};

} // namespace velto
