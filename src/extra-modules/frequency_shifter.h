// CFrequencyShift — single-sideband frequency shifter: an elliptic band limit, a 90-degree all-pass splitter
// and a table quadrature oscillator give an upper and a lower sideband, mixed with the dry input, mono or
// stereo. A buffer-in, buffer-out processor with one modulation port (semitones) and no output record.
//
// Threads: nothing holds this module in the instrument; run on its own, every call comes from the thread that
// renders audio. It takes no lock.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "dsp/static_tables.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CFrequencyShift
{
public:
    static constexpr int32_t kPortModulation = 0;
    static constexpr int32_t kSectionsDephasage = 5; // all-pass sections per chain
    static constexpr int32_t kOrdreEllipt = 8;       // order of the input low-pass

    CFrequencyShift() = default;
    CFrequencyShift(const CFrequencyShift&) = delete;
    CFrequencyShift& operator=(const CFrequencyShift&) = delete;

    /// Lifecycle; the table holds one sine period of S points and a guard point. Always answers 0. [control]
    int32_t Init(float sampleRate, const stTable* sineTable, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;

    /// n samples of caller buffers; a null inR takes inL for both sides, a null outR runs mono. [audio]
    void Replace(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;

    /// Targets only; a mono instance uses the left values. [control]
    void SetOnOff(int32_t on) noexcept { onOff_ = on; }
    void SetFrequence(float hz) noexcept { shiftFrequency_ = hz; }
    void SetGainUp(float left, float right) noexcept;
    void SetGainDown(float left, float right) noexcept;
    void SetDryWet(float left, float right) noexcept;

    /// Patching, modulation port 0 only; the port counts at most 4 connections. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

private:
    struct Gain
    {
        float current = 0.0f;
        float target = 0.0f;
    };
    enum GainIndex
    {
        kUpL,
        kDownL,
        kDryL,
        kUpR,
        kDownR,
        kDryR,
        kGainCount
    };

    void TraitModulation() noexcept;
    void TraitementMono(const float* in, float* out, int32_t n) noexcept;
    void TraitementStereo(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;
    void InitFiltre() noexcept;
    /// Frequency smoothing and the phase increment; whether the used gains ramp this block.
    bool blockStart(int32_t firstGain, int32_t gainCount) noexcept;
    void stepGains(int32_t firstGain, int32_t gainCount) noexcept;
    double Filtrage_Entree(double u) noexcept;
    void Dephasage(double v, double* q, double* p) noexcept;
    float MultiplicationCosinus(double x) noexcept;
    float MultiplicationSinus(double x) noexcept;
    float readTable(float* phase) noexcept;
    double gainOf(int32_t g) const noexcept
    {
        return static_cast<double>(gains_[static_cast<size_t>(g)].current);
    }

    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 0;
    int32_t running_ = 0;
    InputPort<5> modulation_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
    int32_t onOff_ = 0;
    float sampleCoeff_ = 0.0f; // 10 ms per sample
    float blockCoeff_ = 0.0f;  // 10 ms per block
    float pitchModulation_ = 0.0f;
    std::array<double, kOrdreEllipt> ellX_{};
    std::array<double, kOrdreEllipt> ellY_{};
    std::array<double, kSectionsDephasage> chain1X_{};
    std::array<double, kSectionsDephasage> chain1Y_{};
    std::array<double, kSectionsDephasage> chain2X_{};
    std::array<double, kSectionsDephasage> chain2Y_{};
    int32_t tablePoints_ = 0;
    int32_t tableLastIndex_ = 0;
    const double* tablePointsData_ = nullptr;
    float cosPhase_ = 0.0f;
    float sinPhase_ = 0.0f;
    float phaseIncrement_ = 0.0f;
    float shiftFrequency_ = 100.0f;
    float currentFrequency_ = 0.0f;
    float targetFrequency_ = 0.0f;
    std::array<Gain, kGainCount> gains_{};
};

} // namespace velto
