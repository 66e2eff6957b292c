// CPitchTracker — follows the pitch of a monophonic signal with three band-pass filters around the current
// estimate (moved down, refined by parabolic interpolation or moved up by their levels), corrects octave
// errors with a zero-crossing period and can snap the result to the nearest note. Output: semitones above a
// zero reference, divided by 48, one value per block.
//
// Threads: nothing holds this module in the instrument; run on its own, every call comes from the thread that
// renders audio. It takes no lock.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "filters/biquad_filter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CPitchTracker
{
public:
    static constexpr int32_t kPortAudio = 0;
    static constexpr int32_t kPortGate = 1;

    CPitchTracker();
    ~CPitchTracker();
    CPitchTracker(const CPitchTracker&) = delete;
    CPitchTracker& operator=(const CPitchTracker&) = delete;

    /// Lifecycle; Init always answers 0. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;

    /// Tracking range in Hz (its ends in either order) and whether the gate port can freeze the estimate.
    /// [control]
    void SetAlgo(float minHz, float maxHz, int32_t gateCheck) noexcept;
    /// Pitch smoothing time in ms (0 reads 0.1) and output level. [control]
    void SetQualite(float smoothingMs, float level) noexcept;
    /// Zero reference 261.62 Hz x factor, moved by octave code 0..7 (a reference that is not a positive
    /// frequency keeps the previous one); snapping on or off. [control]
    void SetZero(float factor, int32_t octave, int32_t snap) noexcept;
    void SetSnapOn(int32_t snap) noexcept { snap_ = snap; } // [control]
    void Actif(int32_t on) noexcept { onOff_ = on; }        // [control]
    int32_t OnOff() const noexcept { return inUse_; }       // [any]

    stEchangeAudio* GetStructureEchangeSortie() noexcept; // [control]
    void LibereStructureEchangeSortie() noexcept;         // [control]

    /// Patching: port 0 audio, port 1 gate; one connection each. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

    /// One block from the patched audio; skip 1 freezes the estimate for this block. [audio]
    void Traitement(int32_t skip) noexcept;
    /// One block from caller buffers (b may be null). [audio]
    void TraitementBuffer(const float* a, const float* b) noexcept;

    static int64_t instanceCount() noexcept;

private:
    void rateConstants(float sampleRate) noexcept;
    void bandCoefficients(int32_t holdDivisor) noexcept;
    void TraitementInterne() noexcept;
    float AnalyseNiveau(const float* x, float level, float coeff, int32_t* counter, int32_t holdCount,
                        bool crossings) noexcept;

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    InputPort<2> audio_;
    InputPort<2> gate_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
    float smoothingMs_ = 1.0f;
    float zeroReference_ = 1.0f;
    float blockCoeff10ms_ = 0.0f;
    float pitchCoeff_ = 0.0f;
    float periodCoeff_ = 0.0f;
    float level_ = 1.0f;
    float levelTarget_ = 1.0f;
    int32_t onOff_ = 0;
    int32_t inUse_ = 0;
    int32_t hasRun_ = 0;
    int32_t users_ = 0;
    stEchangeAudio outRecord_;
    std::vector<float> out_;
    std::vector<float> input_;
    std::array<std::vector<float>, 3> bands_;
    CFiltrage12dB highPass_;
    CFiltrage12dB lowPass_;
    std::array<CFiltrage12dB, 3> bandFilters_; // lower, centre, upper
    std::array<float, 3> levels_{};
    std::array<int32_t, 3> holdCounters_{};
    std::array<float, 3> levelCoeffs_{};
    std::array<int32_t, 3> holdCounts_{};
    std::array<float, 3> frequencies_{}; // lower band, estimate, upper band
    int32_t positiveRun_ = 0;
    int32_t negativeRun_ = 0;
    int32_t period_ = 0;
    float smoothedPeriod_ = 0.01f;
    int32_t positiveState_ = 0;
    double semitoneRatio_ = 1.059463094;
    float inverseSemitone_ = 0.0f;
    float semitonesPerLog_ = 17.31234f;
    float referenceC_ = 261.62f;
    int32_t noteIndex_ = 71;
    int32_t snap_ = 1;
    float twoSemitonesDown_ = 0.8908987f;
    float minHz_ = 50.0f;
    float maxHz_ = 1000.0f;
    float levelTimeFactor_ = 0.1f;
    float bandQ_ = 2.0f;
    int32_t gateCheck_ = 1;
    int32_t detectionValid_ = 0;
};

} // namespace velto
