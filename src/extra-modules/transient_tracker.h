// CTransientTracker — detects attacks by comparing a fast and a slow peak follower of the rectified input,
// and derives a trigger, a detection envelope, the input shaped by that envelope and a gate envelope from
// them.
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

class CTransientTracker
{
public:
    static constexpr int32_t kPortEntree = 0;
    // Outputs.
    static constexpr int32_t kSortieTrigger = 1;   // one value per block: 1 in the block of a new transient
    static constexpr int32_t kSortieDetection = 2; // smoothed detection envelope
    static constexpr int32_t kSortieEntreeFormee = 3; // the input shaped by the detection envelope
    static constexpr int32_t kSortieGate = 4;         // gate envelope rising toward 1.2 on each transient
    // Detection modes.
    static constexpr int32_t kModeImpulsion = 0;
    static constexpr int32_t kModeSeuil = 1;
    static constexpr int32_t kTableSize = 11; // programme tables: knob 0, 0.1, ..., 1

    CTransientTracker();
    ~CTransientTracker();
    CTransientTracker(const CTransientTracker&) = delete;
    CTransientTracker& operator=(const CTransientTracker&) = delete;

    /// Lifecycle; Init always answers 0. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;

    /// Mode 1 threshold detection, any other impulse detection, from two knobs (0..1); then the output level
    /// and the envelope fall time (at least 1 ms). [control]
    void SetTransientTracker(int32_t mode, float releaseKnob, float gainKnob, float envelopeFallMs,
                             float level) noexcept;
    void CalculParamImpulse(float releaseKnob, float gainKnob) noexcept; // [control]
    void SetCoeffMesure(float fastFallMs, float fastRiseMs, float slowFallMs,
                        float slowRiseMs) noexcept;                // [control]
    void SetTimeImpulse(float attackMs, float releaseMs) noexcept; // [control]
    /// Linear reading of a table of n values spread over x = 0..1; ends outside. [any]
    static float ParamVersTable(float x, const float* table, int32_t n) noexcept;

    void Actif(int32_t on) noexcept { onOff_ = on; }               // [control]
    void ForceActif(int32_t on) noexcept { force_ = on; }          // [control]
    int32_t OnOff() const noexcept { return inUse_; }              // [any]
    void SetKnobTest(float value) noexcept { testValue_ = value; } // [control]
    void ReStart() noexcept {}                                     // [audio] nothing to clear
    void ReInitTrigg() noexcept;                                   // [audio]
    /// The detection value latched since the previous call; asks for a new latch. [audio]
    float GetEnvelopeTracker() noexcept;

    stEchangeAudio* GetStructureEchangeSortie(int32_t output) noexcept; // [control] outputs 1..4, else null
    void LibereStructureEchangeSortie(int32_t output) noexcept;         // [control]

    /// One block from the patched input. [audio]
    void Traitement() noexcept;
    void TraitementMonoSampleSize(const float* in, int32_t n) noexcept;                         // [audio]
    void TraitementStereoSampleSize(const float* left, const float* right, int32_t n) noexcept; // [audio]
    void TraitementBuffer(const float* a, const float* b) noexcept;                             // [audio]

    /// Patching, port 0 only; the port counts one connection. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

    static int64_t instanceCount() noexcept;

private:
    struct Output
    {
        stEchangeAudio record;
        std::vector<float> buffer;
        int32_t users = 0;
    };
    Output* output(int32_t number) noexcept;
    float coef(float ms) const noexcept;
    void computeCoefficients() noexcept;
    void runCore(int32_t n) noexcept;
    void followers(int32_t n) noexcept;
    int32_t clampCount(int32_t n) const noexcept;
    bool listening() const noexcept { return force_ != 0 || inUse_ != 0; }

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    float testValue_ = 0.0f;
    InputPort<2> input_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
    float blockCoeff10ms_ = 0.0f;
    float levelGain_ = 1.0f;
    float excessGain_ = 1.0f;
    float threshold_ = 0.0f;
    double fastState_ = 0.0;
    double slowState_ = 0.0;
    int32_t mode_ = kModeSeuil;
    float level_ = 1.0f;
    float levelTarget_ = 1.0f;
    float gate_ = 0.0f;
    float triggerPeak_ = 0.0f;
    float envelope_ = 0.0f;
    float envelopeFallMs_ = 10.0f;
    float envelopeFallCoeff_ = 0.0f;
    float latched_ = 0.0f;
    float latchState_ = 0.0f;
    int32_t latchRequest_ = 0;
    float peakDecayMs_ = 100.0f;
    float releaseMs_ = 10.0f;
    float gateAttackMs_ = 1.0f;
    float peakDecayCoeff_ = 0.0f;
    float releaseCoeff_ = 0.0f;
    float gateAttackCoeff_ = 0.0f;
    int32_t gateFlag_ = 0;
    int32_t armed_ = 0;
    int32_t onOff_ = 0;
    int32_t force_ = 0;
    int32_t inUse_ = 0;
    int32_t hasRun_ = 0;
    int32_t users_ = 0;
    Output shaped_;    // output 3
    Output gateOut_;   // output 4
    Output detection_; // output 2
    Output trigger_;   // output 1
    std::vector<float> inputBuffer_;
    std::vector<float> slow_;
    std::vector<float> fast_;
    float fastFallMs_ = 10.0f;
    float slowRiseMs_ = 5.0f;
    float fastRiseMs_ = 5.0f;
    float slowFallMs_ = 10.0f;
    float slowRiseCoeff_ = 1.0f;
    float slowFallCoeff_ = 1.0f;
    float fastRiseCoeff_ = 1.0f;
    float fastFallCoeff_ = 1.0f;
};

} // namespace velto
