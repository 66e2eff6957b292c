// CSeqEms256 — a block-rate step sequencer of three layers of 128 steps (two control values and a gate each),
// clocked internally (free rate or tempo) or by clock, start, stop, reset and step inputs, with recording
// into the current layer. Each layer publishes two smoothed values, a trigger and a gate of settable length.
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

class CSeqEms256
{
public:
    static constexpr int32_t kNbrPas = 128; // steps per layer
    static constexpr int32_t kNbrLayers = 3;
    // Input ports.
    static constexpr int32_t kPortRecord = 0; // record value and record gate
    static constexpr int32_t kPortControleA = 1;
    static constexpr int32_t kPortControleB = 2;
    static constexpr int32_t kPortVitesse = 3; // clock rate modulation, semitones
    static constexpr int32_t kPortPlay = 16;
    static constexpr int32_t kPortRun = 17;
    static constexpr int32_t kPortReset = 18;
    static constexpr int32_t kPortHorloge = 19;
    // Outputs: 4..9 control values A0, B0, A1, B1, A2, B2; 10..12 triggers; 13..15 gates (layers 0..2).
    static constexpr int32_t kSortieControle = 4;
    static constexpr int32_t kSortieTrigger = 10;
    static constexpr int32_t kSortieGate = 13;
    // Directions.
    static constexpr int32_t kAvant = 0;
    static constexpr int32_t kArriere = 1;
    static constexpr int32_t kAvantUneFois = 2;

    CSeqEms256();
    ~CSeqEms256();
    CSeqEms256(const CSeqEms256&) = delete;
    CSeqEms256& operator=(const CSeqEms256&) = delete;

    /// Lifecycle; Init always answers 0. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    int32_t OnOff() const noexcept { return on_; } // [any]

    /// One block while an output is used. [audio]
    void Traitement() noexcept;

    /// Settings. [control]
    void SetFreqClck(float rate, int32_t stepCount, int32_t clockMode, int32_t sync, double syncFactor,
                     float tempo) noexcept;
    void InitSustainTime(float fraction, int32_t layer) noexcept;
    void SetSustainTime(int32_t layer, float fraction) noexcept;
    void SetOutLevel(int32_t layer, float levelA, float levelB, float glideMs) noexcept;
    void SetLayerCourant(int32_t layer) noexcept;
    void SetHorloge(int32_t on) noexcept;
    void SetReverse(int32_t direction) noexcept { direction_ = direction; }
    void SetKeybConnecte(int32_t mode) noexcept { keyboardMode_ = mode; }
    void SetReset() noexcept { resetRequest_ = 1; }
    void NextStep(int32_t back) noexcept;
    int32_t GetCompteur(int32_t which) const noexcept { return which != 0 ? stepCount_ : stepIndex_; }
    void SetCompteur(int32_t step) noexcept;
    float GetValeur(int32_t k) const noexcept;
    void SetValeur(int32_t k, float value) noexcept;
    void GetData(int32_t k, float* data) const noexcept;
    void SetData(int32_t k, const float* data) noexcept;
    void SetEraseAll(int32_t currentOnly) noexcept;
    int32_t IsTrigg(int32_t k) noexcept;
    void ReInitTrigg(int32_t keep) noexcept;

    /// Patching: inputs 0..3 and 16..19, outputs 4..15. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie(int32_t port) noexcept;
    void LibereStructureEchangeSortie(int32_t port) noexcept;

    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<16>;
    struct Layer
    {
        float targetA = 0.5f;
        float targetB = 0.5f;
        int32_t gateFlag = 0;
        int32_t gateLeft = 0;
        int32_t trigger = 0;
        float sustainSeconds = 0.0f;
        int32_t sustainSamples = 0;
        float sustainFraction = 0.99f;
        float glideCoeff = 0.0f;
        float glideMs = 0.3f;
    };
    struct Output
    {
        stEchangeAudio record;
        std::vector<float> buffer;
    };

    Port* port(int32_t number) noexcept;
    void TraitementModulation() noexcept;
    void GestionSequenceur() noexcept;
    void stepChange() noexcept;
    bool onStep() const noexcept
    {
        return stepIndex_ >= 0 && stepIndex_ < stepCount_ && stepIndex_ < kNbrPas;
    }
    float& data(int32_t layer, int32_t field, int32_t step) noexcept
    {
        return steps_[static_cast<size_t>(3 * layer + field)][static_cast<size_t>(step)];
    }

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    int32_t stepIndex_ = 0;
    float controlB_ = 0.0f;
    float controlA_ = 0.0f;
    float clockRate_ = 1.0f;
    float baseClockRate_ = 1.0f;
    int32_t halfStep_ = 0;
    double phase_ = 0.0;
    int32_t currentLayer_ = 0;
    int32_t stepCount_ = 8;
    int32_t run_ = 0;
    int32_t startRequest_ = 0;
    int32_t resetRequest_ = 0;
    int32_t direction_ = kAvant;
    int32_t clockMode_ = 0;
    int32_t advance_ = 0;
    int32_t stepHappened_ = 0;
    float lastClock_ = 0.0f;
    int32_t nextRequest_ = 0;
    int32_t previousRequest_ = 0;
    float outputEnable_ = 0.0f;
    int32_t keyboardMode_ = 0;
    std::array<Layer, kNbrLayers> layers_{};
    int32_t stepChange_ = 0;
    std::array<std::array<float, kNbrPas>, 3 * kNbrLayers> steps_{};
    std::array<float, 2 * kNbrLayers> smoothed_{};
    float valueBCoeff_ = 0.0f;
    std::array<float, 2 * kNbrLayers> levels_{};
    int32_t on_ = 0;
    int32_t wasOn_ = 0;
    int32_t users_ = 0;
    std::array<Output, 2 * kNbrLayers> controls_{};
    std::array<Output, kNbrLayers> triggers_{};
    std::array<Output, kNbrLayers> gates_{};
    Port vitessePort_;
    Port controlAPort_;
    Port controlBPort_;
    std::vector<float> recordBuffer_;
    Port recordPort_;
    Port playPort_;
    Port runPort_;
    Port resetPort_;
    Port clockPort_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
};

} // namespace velto
