// CSpringReverb — a spring-unit imitation: a short pre stage (a coloured recursive multi-tap network or plain
// in-line all-pass sections) feeding a long line with eight embedded all-pass sections, a filtered feedback
// loop and two output taps; three fixed topologies, a dry/wet mix and an output gain.
//
// Threads: nothing holds this module in the instrument; run on its own, every call comes from the thread that
// renders audio. It takes no lock.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CSpringReverb
{
public:
    static constexpr int32_t kPortModulation = 0;
    static constexpr int32_t kPortAudio = 1;
    static constexpr int32_t kTailleLigne = 65536;   // main line, samples (a power of two)
    static constexpr int32_t kTaillePreLigne = 4096; // pre line, samples (a power of two)
    static constexpr int32_t kMaxSections = 128;
    static constexpr int32_t kMaxSorties = 16;

    CSpringReverb() = default;
    CSpringReverb(const CSpringReverb&) = delete;
    CSpringReverb& operator=(const CSpringReverb&) = delete;

    /// Lifecycle; Init always answers 0. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Restart() noexcept; // [audio] clears lines and filter states; write positions stay
    void Fin() noexcept;

    /// Mix (0 dry .. 1 wet), output gain and reverb type 0..2; a new type restarts and rebuilds. [control]
    void SetGain(float mix, float outputGain, int32_t type) noexcept;

    /// One block; a null input is silence, a null modulation is 1.0 in every sample. [audio]
    void Traitement(const float* input, const float* modulation) noexcept;

    /// Patching: port 0 modulation, port 1 audio, 15 connections each. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie() noexcept; // [control]
    void LibereStructureEchangeSortie() noexcept;         // [control]

    /// Topology builders (times in ms, capped to the line). [control]
    void InitPasseTout(int32_t k, float gain, float t1Ms, float t2Ms) noexcept;
    void InitPrePasseTout(int32_t k, float gain, float t1Ms, float t2Ms) noexcept;
    void InitSortie(int32_t k, float gain, float tMs) noexcept;
    void InitPreSortie(int32_t k, float gain, float tMs) noexcept;
    void CalculFiltreRetour(float a, float feedback) noexcept;

private:
    struct Section
    {
        int32_t delay1 = 0;
        float delay1Ms = 0.0f;
        int32_t delay2 = 0;
        float delay2Ms = 0.0f;
        float gain = 0.0f;
    };
    struct Line
    {
        std::vector<float> buffer;
        int32_t size = 0;
        int32_t mask = 0;
        int32_t write = 0;
        float lengthMs = 0.0f;
        int32_t silence = 0;
    };

    void InitDefautDiffusion() noexcept;
    void TraitModulation() noexcept;
    void GestionDiffusion() noexcept;
    float OutPreDiffusion() noexcept;
    float OutPreDiffusionColore() noexcept;
    float OutDiffusion0() noexcept;
    void designColour(float frequency, float h, float levelDb) noexcept;
    void clearColour() noexcept;
    void clearFeedback() noexcept;
    int32_t toSamples(float ms) const noexcept;
    static void inlineAllPass(Line& line, const Section& s) noexcept;

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    OutputUsers output_; // everUsed is the output-has-run flag, cleared by the one-time clearing
    float k50Sample_ = 0.0f;
    float k50Block_ = 0.0f;
    float k30Block_ = 0.0f;
    InputPort<16> modulationPort_;
    InputPort<16> audioPort_;
    std::vector<float> input_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
    stEchangeAudio outRecord_;
    std::vector<float> out_;
    std::vector<float> modulation_;
    float blockGain_ = 0.0f;
    float mix_ = 0.5f;
    float mixTarget_ = 0.5f;
    float outputGain_ = 1.0f;
    float outputGainTarget_ = 1.0f;
    int32_t type_ = 0;
    float wetScale_ = 4.0f;
    Line main_;
    Line pre_;
    int32_t sectionCount_ = 0;
    std::array<Section, kMaxSections> sections_{};
    int32_t tapCount_ = 0;
    std::array<int32_t, kMaxSorties> tapDelays_{};
    std::array<float, kMaxSorties> tapGains_{};
    int32_t feedbackDelay_ = 0;
    int32_t feedbackOffset_ = 0;
    float feedbackValue_ = 0.0f;
    int32_t preSectionCount_ = 0;
    int32_t preTapCount_ = 0;
    std::array<Section, kMaxSections> preSections_{};
    std::array<int32_t, kMaxSorties> preTapDelays_{};
    std::array<float, kMaxSorties> preTapGains_{};
    int32_t coloured_ = 1;
    float fbTwoA_ = 0.0f;
    float fbASquared_ = 0.0f;
    float fbGain_ = 0.0f;
    float fbY1_ = 0.0f;
    float fbY2_ = 0.0f;
    float colY1_ = 0.0f;
    float colY2_ = 0.0f;
    float colX1_ = 0.0f;
    float colX2_ = 0.0f;
    float colB0_ = 0.0f;
    float colB1_ = 0.0f;
    float colB2_ = 0.0f;
    float colA0_ = 1.0f;
    float colA1_ = 0.0f;
    float colA2_ = 0.0f;
};

} // namespace velto
