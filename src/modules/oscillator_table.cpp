// COscillateur — the wavetable mode (one row of single-cycle waves read at the oscillator's frequency into
// the mix output) and the random amplitude modulation of the line values.
#include "modules/oscillator.h"
#include "dsp/constants.h"

#include "dsp/fast_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velto
{

namespace
{

constexpr int32_t kPoints = COscillateur::kTablePoints;
constexpr int32_t kPointMask = kPoints - 1;
constexpr int32_t kHalfPoints = kPoints / 2;
constexpr float kPointsF = static_cast<float>(kPoints);

// Reading: linear interpolation up to this increment (points per sample), then a quadratic B-spline over
// points 1, 2 or 4 apart.
constexpr float kLinearBelow = 258.0f;
constexpr float kStride1Below = 344.0f;
constexpr float kStride2Below = 688.0f;

// Rows with a shape of their own; every other row r is a pulse high for r of the 128 points.
constexpr int32_t kRowCosine = 0;
constexpr int32_t kRowSaw = 1;
constexpr int32_t kRowSquare = 2;
constexpr int32_t kRowImpulse = 13;

using Wavetable = std::array<float, static_cast<size_t>(COscillateur::kTableRows* kPoints)>;

Wavetable buildWavetable()
{
    Wavetable t{};
    for (int32_t r = 0; r < COscillateur::kTableRows; ++r)
    {
        for (int32_t i = 0; i < kPoints; ++i)
        {
            float v;
            switch (r)
            {
            case kRowCosine:
                v = static_cast<float>(std::cos(kTwoPi * i / kPoints));
                break;
            case kRowSaw: // from 0 up to just below 1, -1 at the middle, back up to just below 0
                v = i < kHalfPoints ? static_cast<float>(i) / kHalfPoints
                                    : -1.0f + static_cast<float>(i - kHalfPoints) / kHalfPoints;
                break;
            case kRowSquare:
                v = i < kHalfPoints ? 1.0f : -1.0f;
                break;
            case kRowImpulse: // two points up at the start, two down at the middle
                v = i < 2 ? 1.0f : (i == kHalfPoints || i == kHalfPoints + 1 ? -1.0f : 0.0f);
                break;
            default:
                v = i < r ? 1.0f : -1.0f;
                break;
            }
            t[static_cast<size_t>(r * kPoints + i)] = v;
        }
    }
    return t;
}

const Wavetable sTableOscillateurVS = buildWavetable();

// Amplitude dips of the random modulation, picked by the modulation's indices.
constexpr std::array<double, 8> TableAleatScie{0.01, 0.005, 0.004, 0.001, 0.0005, 0.0001, 0.0, 0.0};
constexpr std::array<double, 8> TableAleatCarre{0.01, 0.004, 0.003, 0.0005, 0.0001, 0.00005, 0.0, 0.0};
constexpr double kMapLow = 1e-16;
constexpr double kMapHigh = 0.9999999999999999;

} // namespace

void COscillateur::SyntheseEchTable() noexcept
{
    TraitementModulation();
    const double target = PitchLisse == 0.0f
                              ? static_cast<double>(Frequence)
                              : static_cast<double>(Frequence) *
                                    COptimFunction::PowDouziemeDeuxPure(static_cast<double>(PitchLisse));
    FrequenceCible -= static_cast<double>(CoeffLissageTrame5ms) * (FrequenceCible - target);
    IncrementTable = static_cast<float>(static_cast<double>(kPointsF * PeriodeEch) * FrequenceCible);

    const float* row = &sTableOscillateurVS[static_cast<size_t>(LigneTable * kPoints)];
    int32_t stride = 4;
    if (IncrementTable < kStride1Below)
        stride = 1;
    else if (IncrementTable < kStride2Below)
        stride = 2;
    // Only the mix carries the table: held line outputs and the sync marks hold silence, not a stale frame.
    for (Output* s :
         {&SortieSinus, &SortieCarre, &SortieCarreFixe, &SortieScie, &SortieMorphe, &SortieTriangle})
        if (s->users > 0)
            std::fill(s->buffer.begin(), s->buffer.end(), 0.0f);
    if (NbrUtilisateursTop > 0)
        std::fill(BufferTop.begin(), BufferTop.end(), -1);

    float* out = SortieMix.buffer.data();
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // Intended: the table is read backwards (the phase falls), as the automaton's phase does.
        PhaseTable -= IncrementTable;
        if (!(PhaseTable >= 0.0f && PhaseTable < kPointsF))
        {
            // Whole periods only; a phase that is not a number restarts at 0.
            PhaseTable = std::fmod(PhaseTable, kPointsF);
            if (PhaseTable < 0.0f)
                PhaseTable += kPointsF;
            if (!(PhaseTable >= 0.0f && PhaseTable < kPointsF))
                PhaseTable = 0.0f;
        }
        if (IncrementTable < kLinearBelow)
        {
            const auto k = static_cast<int32_t>(PhaseTable);
            const float t = PhaseTable - static_cast<float>(k);
            out[i] = (1.0f - t) * row[k] + t * row[(k + 1) & kPointMask];
        }
        else
        {
            const float scaled = PhaseTable / static_cast<float>(stride);
            const auto k = static_cast<int32_t>(scaled);
            const float t = scaled - static_cast<float>(k);
            const int32_t i0 = (k * stride) & kPointMask;
            out[i] = 0.5f * (1.0f - t) * (1.0f - t) * row[i0] +
                     (0.5f + t - t * t) * row[(i0 + stride) & kPointMask] +
                     0.5f * t * t * row[(i0 + 2 * stride) & kPointMask];
        }
    }
}

void COscillateur::AleatoireImpulsion(float* pulse, double* saw) noexcept
{
    const double e = EtatAleatImpulsion;
    const auto k = static_cast<double>(InterpAleat);
    const auto a = static_cast<size_t>(IndexAleatA);
    const auto b = static_cast<size_t>(IndexAleatB);
    *saw *= 1.0 - e * (TableAleatScie[a] * (1.0 - k) + TableAleatScie[b] * k);
    *pulse = static_cast<float>(static_cast<double>(*pulse) *
                                (1.0 - e * (TableAleatCarre[a] * (1.0 - k) + TableAleatCarre[b] * k)));
    EtatAleatImpulsion =
        std::clamp(static_cast<double>(4.0f * ParamAleatImpulsion) * e * (1.0 - e), kMapLow, kMapHigh);
}

} // namespace velto
