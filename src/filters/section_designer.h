// SectionDesigner — the second-order section designs of the 12 dB voice filter: the table-corrected low-pass
// that places cutoff and Q on the low-pass design grid, and the analogue prototypes (high-pass, low-pass,
// shelf, band-pass) taken to one digital biquad by the bilinear transform. The generator of the low-pass
// design set (tools/lp-design-tables) fits its entries through these very designs.
#pragma once

#include <cstdint>

namespace velto
{

/// One second-order section, denominator first, run as y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 once
/// normalised to a0 = 1. Before the bilinear transform the same places hold an analogue prototype: D0, D1, D2
/// (coefficients of s^0, s^1, s^2) in a0, a1, a2 and N0, N1, N2 in b0, b1, b2.
struct Coefficients12dB
{
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
};

/// The values one design works from: two Q values, a frequency (Hz), a gain (dB) and the design code.
struct ParamSection
{
    float Res1 = 0.7f;
    float Res2 = 0.7f;
    float Freq = 1000.0f;
    float Gain = 1.0f;
    int32_t Type = 7;
};

// Design codes of CalculCoefficientIIR.
inline constexpr int32_t kDesignHighPass = 3;
inline constexpr int32_t kDesignLowPass = 5;
inline constexpr int32_t kDesignShelfFirst = 6;   // high shelf, corner raised by G^(1/4)
inline constexpr int32_t kDesignHighShelf = 7;    // high shelf: 1 at 0 Hz, G at high frequencies
inline constexpr int32_t kDesignShelfLowered = 8; // low shelf, corner lowered by G^(1/4)
inline constexpr int32_t kDesignShelfLast = 9;    // low shelf: G at 0 Hz, 1 at high frequencies
inline constexpr int32_t kDesignBandPass = 10;
inline constexpr int32_t kDesignBandPassFirst = 13;
inline constexpr int32_t kDesignBandPassLast = 15;

// The low-pass design grid (frequencies for 44.1 kHz).
inline constexpr int32_t kLpFreqPoints = 24;
inline constexpr int32_t kLpResPoints = 15;
inline constexpr int32_t kLpEntries = kLpFreqPoints * kLpResPoints;
extern const float sTableFreqLp[kLpFreqPoints];
extern const float sTableResLp[kLpResPoints + 1]; // the Q grid and one spare 0

// The low-pass design set (generated; entry kLpResPoints x frequency index + Q index). A frequency or Q entry
// of 0 or less stands for the filter's own value, a gain of -400 dB or less for its own gain.
extern const int32_t sTableTypeIIR_Lp[kLpEntries];
extern const float sTableFreqIIR_Lp[kLpEntries];
extern const float sTableGainIIR_Lp[kLpEntries];
extern const float sTableRes1IIR_Lp[kLpEntries];
extern const float sTableRes2IIR_Lp[kLpEntries];

class SectionDesigner
{
public:
    /// Takes a new sample rate (above 0; the caller refuses others). [control]
    void setRate(float sampleRate) noexcept;

    /// Places (frequency, q) on the low-pass grid and returns the interpolated shelf design that stands for a
    /// resonant 12 dB low-pass there; below the grid's first frequency, the plain low-pass. [audio]
    ParamSection InitParamTableLp(float frequence, float q, float gain) noexcept;

    /// Designs `section` from the five values by code: 3 high-pass, 5 low-pass, 6 to 9 shelves, 10 and 13 to
    /// 15 band-pass; any other code leaves the section unchanged. [audio]
    void CalculCoefficientIIR(float freq, float res1, float res2, float gain, int32_t type,
                              Coefficients12dB* section) noexcept;

    /// The corner f prewarped for the bilinear transform, in single precision. [audio]
    float TransformationFrequence(float freq) const noexcept;

    float FreqEch = 44100.0f;
    float PeriodeEch = 1.0f / 44100.0f;
    double DemiPeriode = 0.5 / 44100.0;
    double DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    float RapportFreqEch = 1.0f; // rate / 44100, the scale of the grid's frequencies

    // Last grid placement.
    int32_t IndexFreq = 0;
    int32_t IndexRes = 0;
    float FracFreq = 0.0f;
    float FracRes = 0.0f;
    ParamSection ParamCalcul; // the design in progress

private:
    ParamSection RechercheInterpolation2D(const int32_t* types, const float* frequencies, const float* gains,
                                          const float* res2, const float* res1, int32_t nRes, int32_t nFreq,
                                          const ParamSection& own) const noexcept;
    void PasseHaut(Coefficients12dB* section) const noexcept;
    void PasseBas(Coefficients12dB* section) const noexcept;
    void FiltrePlateau(Coefficients12dB* section) const noexcept;
    void PasseBande(Coefficients12dB* section) const noexcept;
    double prewarpedAngular() const noexcept;
};

/// Bilinear transform of the analogue prototype held in `section` with g = half the sample period. [any]
void TransformationBilineaire(Coefficients12dB* section, double g, double g2) noexcept;
/// Divides a1, a2, b0, b1, b2 by a0 and sets a0 = 1. [any]
void normaliseSection(Coefficients12dB* section) noexcept;

} // namespace velto
