// CRingMod — the ring modulator.
#include "extra-modules/ring_mod.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velto
{

namespace
{

// The first half of the linear-phase FIR; the second half mirrors it, c[65 - k] = c[k].
constexpr std::array<double, 33> kHalfCoefficients = {
    -0.000404385841527682, -0.000726230961160342, 4.83662115820775e-05, 0.00185822333490595,
    0.00247612221839208,   0.000295580321019466,  -0.0021763898660213,  -0.00086460752295453,
    0.00299427574780429,   0.00298724661574068,   -0.00242004509072902, -0.00513120670083245,
    0.000826966198767658,  0.00728081524803676,   0.00237858278217639,  -0.00844812024045896,
    -0.00701133049168691,  0.00780981077931836,   0.0126821654423405,   -0.00440606640828357,
    -0.0184736139604669,   -0.00255584166515306,  0.0230506029365308,   0.0137314876882914,
    -0.0245846448923371,   -0.0298017110595947,   0.0204749146196215,   0.0523946745359997,
    -0.00572614119920118,  -0.0882307071001242,   -0.0374637061816171,  0.185831745443371,
    0.404464895440028};

// Builds the full table at compile time: half value k goes to index k and to index size - 1 - k,
// so the result is symmetric.
constexpr std::array<double, CRingMod::kNbrCoefficients> mirrored() noexcept
{
    std::array<double, CRingMod::kNbrCoefficients> c{};
    for (size_t k = 0; k < kHalfCoefficients.size(); ++k)
    {
        c[k] = kHalfCoefficients[k];
        c[c.size() - 1 - k] = kHalfCoefficients[k];
    }
    return c;
}

constexpr double kLowPassOmega = 50265.48245743669; // 2 pi x 8000 rad/s
// A Q of 0.707 gives a maximally flat second-order low-pass, with its corner set by kLowPassOmega.
constexpr double kLowPassQ = 0.707;
constexpr double kSmoothingSeconds = 0.01; // gain and amounts: 10 ms, applied once per block
constexpr double kDcDecades = 16.0;        // DC coefficient 10^(-16 / fs x 3) = 10^(-48 / fs)
constexpr double kDcDecadesScale = 3.0;
constexpr int32_t kInterpTaps = 32; // products per interpolation phase
constexpr int64_t kInterpLag = 33;  // the interpolation window starts 33 values behind the write index

} // namespace

// Built once and shared by all instances, from the mirrored halves.
const std::array<double, CRingMod::kNbrCoefficients> CRingMod::sCoefficients = mirrored();

// For example, a 64-sample block at 48000 Hz gives k = 1 - exp(-64 / 480) ≈ 0.125, and CoeffDC =
// 10^(-48 / 48000) ≈ 0.9977.
void CRingMod::computeRateConstants(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    PeriodeEch = 1.0f / sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    // Half the sample period is the bilinear-transform constant that CalculCoeffCorrection reads,
    // so it and its square must be set before that call.
    DemiPeriode = static_cast<double>(0.5f * PeriodeEch);
    DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    CalculCoeffCorrection();
    const auto k = static_cast<float>(1.0 - std::exp(-static_cast<double>(TailleTrame) /
                                                     (kSmoothingSeconds * static_cast<double>(sampleRate))));
    CoeffGain = k;
    CoeffAmount = k;
    CoeffDC =
        static_cast<float>(std::pow(10.0, -kDcDecades / static_cast<double>(sampleRate) * kDcDecadesScale));
    CoeffDCComplement = 1.0f - CoeffDC;
}

int32_t CRingMod::Init(float sampleRate, int32_t blockLength, int32_t oversampling)
{
    FlagSurEch = oversampling;
    // A block length of 0 or less becomes 1, which keeps every buffer non-empty.
    TailleTrame = std::max<int32_t>(blockLength, 1);
    computeRateConstants(sampleRate);
    GainLisse = Gain = 1.0f;
    FlagDC = 0;
    FlagOnOff = 0;
    EtatDC0 = EtatDC1 = 0.0f;
    users_.reset();

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    Entree1.clear(&SortieNeutre);
    Entree0.clear(&SortieNeutre);
    BufferA.assign(frame, 0.0f);
    BufferB.assign(frame, 0.0f);
    BufferSortie.assign(frame, 0.0f);
    initEchange(Sortie, kTypeSortieSignal, kCadenceSample, kFormatBipolar, BufferSortie.data());

    // Both write indices start at the restart index and both mirrors start at 0, so each mirror
    // always trails its write index by that restart index.
    if (FlagSurEch != 0)
    {
        NbrCoefficients = kNbrCoefficients;
        FacteurSurEch = kFacteurSurEch;
        CoeffsParPhase = kCoeffsParPhase;
        TailleInterp = TailleDecim = kTailleHistorique;
        RedemarrageInterp = RedemarrageDecim = kIndexRedemarrage;
        EcritureInterp = EcritureDecim = kIndexRedemarrage;
        MiroirInterp = MiroirDecim = 0;
        // A failed allocation releases everything through Fin, including the output signal
        // pointer, and Init answers 1; otherwise Init answers 0.
        try
        {
            HistoriqueInterpA.assign(static_cast<size_t>(kTailleHistorique), 0.0f);
            HistoriqueInterpB.assign(static_cast<size_t>(kTailleHistorique), 0.0f);
            HistoriqueDecim.assign(static_cast<size_t>(kTailleHistorique), 0.0f);
        }
        catch (const std::bad_alloc&)
        {
            Fin();
            return 1;
        }
    }
    else
    {
        // Without oversampling every size and index is 0 and the histories are released.
        // TraitementSurEchExt then only silences.
        NbrCoefficients = FacteurSurEch = CoeffsParPhase = 0;
        TailleInterp = TailleDecim = RedemarrageInterp = RedemarrageDecim = 0;
        EcritureInterp = EcritureDecim = MiroirInterp = MiroirDecim = 0;
        HistoriqueInterpA = {};
        HistoriqueInterpB = {};
        HistoriqueDecim = {};
    }
    XA1 = XA2 = YA1 = YA2 = XB1 = XB2 = YB1 = YB2 = 0.0;
    return 0;
}

void CRingMod::Fin() noexcept
{
    BufferNeutre = {};
    BufferA = {};
    BufferB = {};
    BufferSortie = {};
    HistoriqueInterpA = {};
    HistoriqueInterpB = {};
    HistoriqueDecim = {};
    SortieNeutre.signal = nullptr;
    Sortie.signal = nullptr;
}

// The DC coefficient changes with the rate, so its states restart. The low-pass states are kept.
void CRingMod::ChgtFreq(float sampleRate) noexcept
{
    computeRateConstants(sampleRate);
    EtatDC0 = EtatDC1 = 0.0f;
}

// Clears the histories only in oversampled mode, because they are empty otherwise.
void CRingMod::Restart() noexcept
{
    if (FlagSurEch != 0)
    {
        std::fill(HistoriqueInterpA.begin(), HistoriqueInterpA.end(), 0.0f);
        std::fill(HistoriqueInterpB.begin(), HistoriqueInterpB.end(), 0.0f);
        std::fill(HistoriqueDecim.begin(), HistoriqueDecim.end(), 0.0f);
    }
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    XA1 = XA2 = YA1 = YA2 = XB1 = XB2 = YB1 = YB2 = 0.0;
}

// Values other than 0 and 1 are stored without running either branch.
void CRingMod::Actif(int32_t on) noexcept
{
    if (on == 1 && FlagOnOff == 0)
    {
        Entree0.snap();
        Entree1.snap();
        // Jumping the smoothed gain to its target skips the glide from a stale value.
        GainLisse = Gain;
        EtatDC0 = EtatDC1 = 0.0f;
    }
    else if (on == 0 && FlagOnOff == 1)
    {
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
        EtatDC0 = EtatDC1 = 0.0f;
    }
    FlagOnOff = on;
}

// Bilinear transform of 1 / (a2 s^2 + a1 s + 1) with s = (1 - z^-1) / (k (1 + z^-1)) and k = T/2,
// all divided by A0. The numerator sum and 1 + A1 + A2 both equal 4k2 / A0, so the gain at DC is
// 1.
void CRingMod::CalculCoeffCorrection() noexcept
{
    const double k = DemiPeriode;
    const double k2 = DemiPeriodeCarre;
    const double a2 = 1.0 / (kLowPassOmega * kLowPassOmega);
    const double a1 = 1.0 / (kLowPassQ * kLowPassOmega);
    A0 = a2 + a1 * k + k2;
    A1 = 2.0 * (k2 - a2) / A0;
    A2 = (a2 - a1 * k + k2) / A0;
    B0 = k2 / A0;
    B1 = 2.0 * k2 / A0;
    B2 = k2 / A0;
}

CRingMod::Port* CRingMod::port(int32_t number) noexcept
{
    // Only kPortA and kPortB are ports.
    return number == kPortA ? &Entree0 : (number == kPortB ? &Entree1 : nullptr);
}

int32_t CRingMod::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                   int32_t additif) noexcept
{
    Port* p = port(number);
    // Answers 0 for an unknown port number.
    return p == nullptr ? 0 : p->connect(source, id, bipolaire, additif);
}

void CRingMod::AmountConnectionEntree(int32_t id, int32_t number, int32_t, float amount) noexcept
{
    if (Port* p = port(number))
    {
        p->setAmount(id, amount);
    }
}

void CRingMod::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
    {
        p->disconnect(id);
    }
}

// There is one shared output. Each call adds a holder, and each LibereStructureEchangeSortie
// removes one.
stEchangeAudio* CRingMod::GetStructureEchangeSortie() noexcept
{
    users_.take();
    return &Sortie;
}

void CRingMod::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

// Clears once per stop. Setting GainLisse to 0 makes the next processed block fade the gain in
// through smoothGain.
void CRingMod::silence() noexcept
{
    if (users_.everUsed != 0)
    {
        users_.everUsed = 0;
        GainLisse = 0.0f;
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    }
}

// Adds into the buffer, so callers zero it or preload it first.
void CRingMod::sumPort(Port& p, float* buffer) noexcept
{
    // The bipolaire and additif flags are stored but not read: every entry adds source x smoothed amount.
    p.smooth(CoeffAmount);
    for (int32_t e = 0; e < p.count; ++e)
    {
        const stEntree& entry = p.entries[static_cast<size_t>(e)];
        const float* source = entry.source->signal;
        for (int32_t j = 0; j < TailleTrame; ++j)
        {
            buffer[j] += source[j] * entry.amountLisse;
        }
    }
}

void CRingMod::smoothGain() noexcept
{
    // One one-pole step per block. With CoeffGain 0.125, a jump from 0 to 1 reaches 0.125 after
    // one block and about 0.74 after ten.
    GainLisse += CoeffGain * (Gain - GainLisse);
    FlushDenormalFloat(&GainLisse);
}

void CRingMod::removeDC(bool clampInputs) noexcept
{
    if (FlagDC == 0)
    {
        return;
    }
    FlushDenormalFloat(&EtatDC0);
    FlushDenormalFloat(&EtatDC1);
    const auto step = [this, clampInputs](float& state, float& sample)
    {
        // Intended: only the oversampled path clamps its inputs to ±2 here.
        const float x = clampInputs ? std::clamp(sample, -kLimiteEntreeDC, kLimiteEntreeDC) : sample;
        // The state follows the slow average of the input, and subtracting it leaves a high-passed
        // sample.
        state = CoeffDC * state + CoeffDCComplement * x;
        sample = x - state;
    };
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        const auto j = static_cast<size_t>(i);
        step(EtatDC1, BufferB[j]);
        step(EtatDC0, BufferA[j]);
    }
    FlushDenormalFloat(&EtatDC0);
    FlushDenormalFloat(&EtatDC1);
}

void CRingMod::TraitementPoly() noexcept
{
    // Both ports need at least one connection; otherwise the output is cleared once and left as it
    // is.
    if (users_.inUse == 0 || FlagOnOff == 0 || Entree0.count < 1 || Entree1.count < 1)
    {
        silence();
        return;
    }
    std::fill(BufferA.begin(), BufferA.end(), 0.0f);
    std::fill(BufferB.begin(), BufferB.end(), 0.0f);
    sumPort(Entree0, BufferA.data());
    sumPort(Entree1, BufferB.data());
    users_.everUsed = 1;
    smoothGain();
    // DC is removed before the product because an offset on one input would pass the other input
    // straight through: (a + d) x b = a x b + d x b.
    removeDC(false);

    const auto lowPass = [this](double x, double& x1, double& x2, double& y1, double& y2)
    {
        const double y = B0 * x + B1 * x1 + B2 * x2 - A1 * y1 - A2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return static_cast<float>(y);
    };
    // A product of two signals contains the sums of their frequencies, so limiting each input to
    // about 8 kHz keeps most of the product below 16 kHz.
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        const auto j = static_cast<size_t>(i);
        const float ya = lowPass(static_cast<double>(BufferA[j]), XA1, XA2, YA1, YA2);
        const float yb = lowPass(static_cast<double>(BufferB[j]), XB1, XB2, YB1, YB2);
        BufferSortie[j] = ya * yb * GainLisse;
    }
}

void CRingMod::SurEchantillonnage2(float xa, float xb, float* outA, float* outB) noexcept
{
    // Each value is written at the write index and at its mirror, so the window read below is one
    // contiguous run with no wrap.
    const auto w0 = static_cast<size_t>(EcritureInterp);
    const auto m0 = static_cast<size_t>(MiroirInterp);
    HistoriqueInterpA[w0] = HistoriqueInterpA[m0] = xa;
    HistoriqueInterpB[w0] = HistoriqueInterpB[m0] = xb;
    ++EcritureInterp;
    ++MiroirInterp;
    if (EcritureInterp >= TailleInterp)
    {
        EcritureInterp = RedemarrageInterp;
        MiroirInterp = 0;
    }
    // Intended: each phase sums 32 products and skips the newest value, so the interpolator runs one input
    // sample behind; c[0] and c[65] are never used here.
    const int64_t start = EcritureInterp - kInterpLag;
    for (int64_t p = 0; p < FacteurSurEch; ++p)
    {
        double sumA = 0.0;
        double sumB = 0.0;
        for (int32_t k = 0; k < kInterpTaps; ++k)
        {
            // For p = 0 the taps are c[63], c[61] … c[1], and for p = 1 they are c[64], c[62] …
            // c[2]. The oldest history value meets the largest index.
            const double c = sCoefficients[static_cast<size_t>(kNbrCoefficients - 3 + p - 2 * k)];
            const auto h = static_cast<size_t>(start + k);
            sumA += c * static_cast<double>(HistoriqueInterpA[h]);
            sumB += c * static_cast<double>(HistoriqueInterpB[h]);
        }
        // Doubling restores the level, since each phase uses only half of the taps.
        outA[p] = 2.0f * static_cast<float>(sumA);
        outB[p] = 2.0f * static_cast<float>(sumB);
    }
}

float CRingMod::SousEchantillonnage2(float y0, float y1) noexcept
{
    // Two input values go in for each value returned, which decimates by two.
    for (const float y : {y0, y1})
    {
        HistoriqueDecim[static_cast<size_t>(EcritureDecim)] = y;
        HistoriqueDecim[static_cast<size_t>(MiroirDecim)] = y;
        ++EcritureDecim;
        ++MiroirDecim;
        if (EcritureDecim >= TailleDecim)
        {
            EcritureDecim = RedemarrageDecim;
            MiroirDecim = 0;
        }
    }
    double sum = 0.0;
    // The window ends at the newest value and stays in range only because the write index never
    // falls below RedemarrageDecim.
    const int64_t start = EcritureDecim - kNbrCoefficients;
    for (int32_t j = 0; j < kNbrCoefficients; ++j)
    {
        sum += sCoefficients[static_cast<size_t>(kNbrCoefficients - 1 - j)] *
               static_cast<double>(HistoriqueDecim[static_cast<size_t>(start + j)]);
    }
    return static_cast<float>(sum);
}

void CRingMod::TraitementSurEchExt(const float* a, const float* b) noexcept
{
    // Processing needs a holder, oversampling and allocated histories.
    if (users_.inUse == 0 || FlagSurEch == 0 || HistoriqueDecim.empty())
    {
        silence();
        return;
    }
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        const auto j = static_cast<size_t>(i);
        // A null external pointer reads as silence, and the port sums are then added on top.
        BufferA[j] = a != nullptr ? a[i] : 0.0f;
        BufferB[j] = b != nullptr ? b[i] : 0.0f;
    }
    sumPort(Entree0, BufferA.data());
    sumPort(Entree1, BufferB.data());
    users_.everUsed = 1;
    smoothGain();
    removeDC(true);

    // This path has no 8 kHz low-pass; the FIR interpolation and decimation limit the band
    // instead.
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        const auto j = static_cast<size_t>(i);
        float pa[kFacteurSurEch];
        float pb[kFacteurSurEch];
        SurEchantillonnage2(BufferA[j], BufferB[j], pa, pb);
        // The product is formed at twice the rate, where its wider band has room, then filtered
        // back down to one sample.
        const float y = SousEchantillonnage2(pa[0] * pb[0], pa[1] * pb[1]);
        BufferSortie[j] = std::clamp(y * GainLisse, -kLimiteSortie, kLimiteSortie);
    }
}

} // namespace velto
