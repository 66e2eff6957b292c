// CLfoSin — the effects' low-frequency oscillator: a table sine with linear interpolation, three outputs
// shifted in phase from it, and a triangle whose rate wanders randomly around the set rate. The chorus holds
// six (the first builds the sine table, the others borrow it), the phaser one on the engine's sine table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

class CLfoSin
{
public:
    static constexpr int32_t kDefaultTableSize = 8192; // points of an own table when none is asked for
    static constexpr float kMinRate = 0.000001f;       // Hz; lower rates are raised to it

    /// Builds its own sine table when `table` is null (size `tableSize`, or 8192 for 0), else borrows
    /// `table`, which must hold tableSize + 1 points. Returns 0, or 1 when the own table cannot be allocated.
    int32_t Init(float sampleRate, int32_t callLength, const double* table, int32_t tableSize, float seed);
    /// Releases an own table; a borrowed one is left to its owner.
    void Fin() noexcept;
    void ChgtFreq(float sampleRate) noexcept;

    void SetFrequence(float hz) noexcept;
    /// Offsets of the shifted outputs; 1.0 is half a cycle.
    void SetDephasage(float offset) noexcept { setOffset(0, offset); }
    void SetDephasage2(float offset) noexcept { setOffset(1, offset); }
    void SetDephasage3(float offset) noexcept { setOffset(2, offset); }

    /// Advances the phase by one call and returns the sine.
    float GestionLfo() noexcept;
    /// The sine at the current phase minus offset 1, 2 or 3; the phase does not move.
    float SortieLFODephasee() const noexcept { return shifted(0); }
    float SortieLFODephasee2() const noexcept { return shifted(1); }
    float SortieLFODephasee3() const noexcept { return shifted(2); }
    /// Advances the wandering triangle by one call and returns it.
    float GestionLfoTriangle() noexcept;

    int32_t GetTailleTableSinus() const noexcept { return tableSize_; }
    const double* GetAdrTableSinus() const noexcept { return table_; }

    // State, for owners and tests.
    float rate() const noexcept { return rate_; }
    float phase() const noexcept { return phase_; }
    int32_t phaseOffset(int32_t k) const noexcept { return offsets_[static_cast<std::size_t>(k)]; }
    bool ownsTable() const noexcept { return ownsTable_ != 0; }

private:
    void setOffset(int32_t k, float offset) noexcept;
    float shifted(int32_t k) const noexcept;
    float interpolate(float position) const noexcept;
    void setRate(float sampleRate) noexcept;

    float sampleRate_ = 0.0f;
    float samplesPerMs_ = 0.0f;
    float samplePeriod_ = 0.0f;
    float stepTime_ = 0.0f; // seconds covered by one call
    float phase_ = 0.0f;    // table points
    int32_t tableSize_ = 0;
    int32_t lastPoint_ = -1;
    const double* table_ = nullptr;
    std::vector<double> ownTable_;
    int32_t ownsTable_ = 0;
    float rate_ = 0.1f;
    float period_ = 10.0f;
    int32_t callLength_ = 1;
    float sineOut_ = 0.0f;
    std::array<int32_t, 3> offsets_{};
    // Triangle with a randomly wandering rate.
    double triangleOut_ = 0.0;
    double triangleTimer_ = 0.0;
    double fallingSlope_ = 0.0;
    double risingSlope_ = 0.0;
    int32_t rising_ = 0;
    double risingEnd_ = -1.0;
    double fallingEnd_ = -1.0;
    float symmetry_ = 0.5f;
    double randomState_ = 0.0;
    double randomParameter_ = 0.0;
    double randomSmoothing_ = 0.0;
    float smoothedRandom_ = 0.0f;
};

} // namespace velto
