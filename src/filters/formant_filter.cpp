// CFiltreFormant — lifecycle, ports, the vowel computation, the peaking-section design and the frame run.
#include "filters/formant_filter.h"
#include "dsp/constants.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// Counts the live CFiltreFormant objects: the constructor increments it, the destructor decrements
// it, and instanceCount reads it.
InstanceCounter sCptInstance;

// Formant tables: one column per vowel.
constexpr float sFormantF1[kVowelCount] = {980, 410, 2430, 400, 150};
constexpr float sFormantF2[kVowelCount] = {100, 580, 500, 1500, 460};
constexpr float sFormantF3[kVowelCount] = {1500, 1200, 3700, 840, 1600};
constexpr float sFormantF4[kVowelCount] = {2500, 2180, 5000, 2600, 2050};
constexpr float sFormantG1[kVowelCount] = {18, 18, 15, 18, 18};
constexpr float sFormantG2[kVowelCount] = {-12, -6, -12, -9, -12};
constexpr float sFormantG3[kVowelCount] = {12, 11, 11, 11, 18};
constexpr float sFormantG4[kVowelCount] = {6, 5, 8, 8, 10};
constexpr float sFormantR1[kVowelCount] = {6, 9.4f, 12, 9.4f, 9};
constexpr float sFormantR2[kVowelCount] = {0.5f, 1.4f, 1.4f, 1.4f, 1.4f};
constexpr float sFormantR3[kVowelCount] = {40, 20, 20, 20, 20};
constexpr float sFormantR4[kVowelCount] = {16, 20, 20, 20, 16};
// Each row is one formant and each column is one vowel, so kFreqTables[i][e] is formant i for
// vowel e, which is how GestionVoyelle reads all three sets.
constexpr const float* kFreqTables[kFormantCount] = {sFormantF1, sFormantF2, sFormantF3, sFormantF4};
constexpr const float* kGainTables[kFormantCount] = {sFormantG1, sFormantG2, sFormantG3, sFormantG4};
constexpr const float* kResTables[kFormantCount] = {sFormantR1, sFormantR2, sFormantR3, sFormantR4};

// Output level in dB by articulation 0, 0.1, .. 1.0 (and a spare 0 for the top interpolation).
constexpr int32_t kLevelPoints = 12;
constexpr float sFormantLevelArticulation0[kLevelPoints] = {0,   -2,  -3,  -5,  -10, -17,
                                                            -24, -32, -40, -45, -50, 0};
// This table matches the one above up to articulation 0.7. It is 2 to 5 dB lower at 0.8, 0.9 and
// 1.0, for example -55 instead of -50 dB at 1.0.
constexpr float sFormantLevelArticulation4[kLevelPoints] = {0,   -2,  -3,  -5,  -10, -17,
                                                            -24, -32, -42, -47, -55, 0};
// Vowels 0 to 3 share one level table.
constexpr const float* kLevelTables[kVowelCount] = {sFormantLevelArticulation0, sFormantLevelArticulation0,
                                                    sFormantLevelArticulation0, sFormantLevelArticulation0,
                                                    sFormantLevelArticulation4};

constexpr float kVowelStep = 0.2f;     // width of one vowel on the position axis
constexpr float kLevelSteps = 10.0f;   // articulation points of the level tables
constexpr double kGainPerUnit = 4.0;   // formant gain (dB) = table x articulation x 4
constexpr double kParamSettled = 0.1;  // formant values stop gliding this close to their targets
constexpr double kPreFilterHz = 400.0; // pre-filter: k = rate / (2 pi x 400)
// Used as CoeffDC = 10^(-48 / rate). At 44.1 kHz that is about 0.9975, so the DC tracker's memory
// falls by 10^-48 over one second of samples.
constexpr double kDcBlockerDecades = -48.0;
constexpr double kSmoothing10Ms = 10.0;
constexpr double kSmoothing50Ms = 50.0;
// The guard in finishFrame acts on a nonzero first sample below this level once that has lasted
// for more than kDenormalGuardFrames frames in a row.
constexpr double kDenormalGuardLevel = 1e-20;
constexpr int32_t kDenormalGuardFrames = 20;

/// v limited to 0 .. 1; not a number reads as 0.
float unit(float v)
{
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
}

/// The vowel at position v (0 .. 1): no blend between vowels, each fifth of the axis is one vowel.
int32_t vowelAt(float v)
{
    for (int32_t i = 1; i < kVowelCount; ++i)
    {
        // Example: v = 0.45 fails at i = 1 (0.2) and i = 2 (0.4), then passes at i = 3 (0.6), so
        // vowel 2 is chosen. Any v of 0.8 or more falls through to the last vowel.
        if (v < kVowelStep * static_cast<float>(i))
        {
            return i - 1;
        }
    }
    return kVowelCount - 1;
}

// Filters buffer in place through one biquad whose coefficients follow target one sample at a
// time. The coefficients are ordered a1, a2, b0, b1, b2, and the state holds x[n-1], x[n-2],
// y[n-1], y[n-2].
void runSection(std::array<double, 5>& c, const std::array<double, 5>& target, std::array<double, 4>& s,
                double k, float* buffer, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < c.size(); ++j)
        {
            // Every coefficient moves by the fraction k toward its target before each sample, so a
            // redesigned section changes smoothly instead of in one step.
            c[j] += k * (target[j] - c[j]);
        }
        const auto x = static_cast<double>(buffer[i]);
        const double y = c[2] * x + c[3] * s[0] + c[4] * s[1] - c[0] * s[2] - c[1] * s[3];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        buffer[i] = static_cast<float>(y);
    }
}

} // namespace

CFiltreFormant::CFiltreFormant()
{
    sCptInstance.increment();
}

CFiltreFormant::~CFiltreFormant()
{
    sCptInstance.decrement();
}

int64_t CFiltreFormant::instanceCount() noexcept
{
    return sCptInstance.value();
}

// Stores every value derived from the rate that the section design, the smoothing and the DC
// blocker read. The pre-filter coefficients set in Init are not touched here.
void CFiltreFormant::setRate(float sampleRate) noexcept
{
    // Refused at the boundary: a rate of 0, below 0 or not a number never reaches the coefficient maths.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    {
        return;
    }
    PeriodeEch = 1.0f / sampleRate;
    FreqEch = sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    // This is T/2, the factor of the bilinear transform in CalculCoefficient. It is computed in
    // float and then widened to double.
    DemiPeriode = static_cast<double>(0.5f * PeriodeEch);
    DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    // The per-sample coefficient drives runSection and the output level. The frame coefficients
    // drive glideFormants, glideAhead and the smoothing of the audio amounts.
    CoeffLissage50ms = smoothingCoefficient(FreqEchMs, kSmoothing50Ms, 1);
    CoeffLissageTrame50ms = smoothingCoefficient(FreqEchMs, kSmoothing50Ms, TailleTrame);
    CoeffLissageTrame10ms = smoothingCoefficient(FreqEchMs, kSmoothing10Ms, TailleTrame);
    CoeffDC = static_cast<float>(std::pow(10.0, kDcBlockerDecades / static_cast<double>(sampleRate)));
    CoeffDCComplement = 1.0f - CoeffDC;
}

int32_t CFiltreFormant::Init(float sampleRate, int32_t frameLength)
{
    // A frame length of 0 or less becomes 1. capacity_ records the allocated size, which
    // TraitementBuffer never exceeds.
    TailleTrame = std::max(frameLength, 1);
    capacity_ = TailleTrame;
    Tune = 1.0f;
    EtatDC = 0.0;
    Voyelle = 0.0f;
    Articulation = 1.0f;
    Variation = 1.0f;
    Niveau = NiveauSortie = NiveauTrame = 1.0;
    // Set so that the first running frame glides the formants and designs the sections.
    ParamChange = 1;
    // A refused rate keeps the previous one (the default before any).
    const float rate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : FreqEch;
    setRate(rate);

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferSortie.assign(frame, 0.0f);
    initEchange(StructureEchangeSortie, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                BufferSortie.data());
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    BufferModVoyelle.assign(frame + 1, 0.0f);
    BufferModArticulation.assign(frame + 1, 0.0f);
    // BufferNeutre stays zero-filled and is published through SortieNeutre, which is handed to the
    // clear of each input port.
    EntreeAudio.clear(&SortieNeutre);
    EntreeVoyelle.clear(&SortieNeutre);
    EntreeArticulation.clear(&SortieNeutre);
    FlagModVoyelle = FlagModArticulation = 0;
    ModVoyelle = ModArticulation = 0.0f;
    CompteurDenormal = 0;
    // Init computes only the targets. Section coefficients are first designed when Actif switches
    // on or when a frame glides.
    Formants = {};
    FreqCourante = GainCourant = ResCourante = {};

    // Intended: the pre-filter is designed for the rate of Init and keeps it across later rate changes.
    const double k = static_cast<double>(rate) / (2.0 * kPi * kPreFilterHz);
    // A one-pole low-pass with unity gain at DC, since 2 b0 / (1 + a1) = 1. At 44.1 kHz, k is
    // about 17.55, b0 about 0.054 and a1 about -0.892.
    PreB0 = PreB1 = 1.0 / (1.0 + k);
    PreA1 = (1.0 - k) / (1.0 + k);

    GestionVoyelle();
    // Restart must follow GestionVoyelle. It copies each section's target coefficients into its
    // current ones and clears the filter states and the output.
    Restart();
    // The filter stays idle until Actif(1) is called and a user has taken the output through
    // GetStructureEchangeSortie.
    FlagActif = 0;
    users_.reset();
    return 0;
}

// Only the rate-derived values change here. The pre-filter keeps the coefficients it got in Init.
void CFiltreFormant::ChgtFreq(float sampleRate) noexcept
{
    setRate(sampleRate);
}

void CFiltreFormant::Fin() noexcept
{
    // Releasing the buffers makes runsOrClears return false, so later frames do nothing until Init
    // runs again.
    BufferSortie = {};
    BufferModVoyelle = {};
    BufferModArticulation = {};
    BufferNeutre = {};
    StructureEchangeSortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
    capacity_ = 0;
}

void CFiltreFormant::SetFormant(float voyelle, float articulation) noexcept
{
    Voyelle = voyelle;
    Articulation = articulation;
    // Only the targets and ParamChange change here. The sections reach the new vowel over the
    // following frames.
    GestionVoyelle();
}

// ---- vowel and sections ---------------------------------------------------------------------------------

void CFiltreFormant::GestionVoyelle() noexcept
{
    // Modulation is added before the clamp. The vowel then comes from a hard choice, not a blend.
    const int32_t e = vowelAt(unit(Voyelle + ModVoyelle));
    const float a = unit(Articulation + ModArticulation);
    const auto ad = static_cast<double>(a);
    for (int32_t i = 0; i < kFormantCount; ++i)
    {
        const auto f = static_cast<size_t>(i);
        FreqCible[f] = static_cast<double>(kFreqTables[i][e]) * static_cast<double>(Variation);
        // Example: vowel 0 at articulation 0.5 gives formant 1 a gain of 18 x 0.5 x 4 = 36 dB and
        // formant 2 a gain of -12 x 0.5 x 4 = -24 dB, which is a cut.
        GainCible[f] = static_cast<double>(kGainTables[i][e]) * ad * kGainPerUnit;
        // Articulation scales the resonance from x1 to x2. Vowel 0, formant 1 at articulation 0.5
        // gets 6 x 1.5 = 9.
        ResCible[f] = static_cast<double>(kResTables[i][e]) * (1.0 + ad);
        FormantActif[f] = 1;
    }
    const float p = kLevelSteps * a;
    const auto k = static_cast<int32_t>(p);
    const float w = p - static_cast<float>(k);
    const float* table = kLevelTables[e];
    // Example: a = 0.35 gives p = 3.5, k = 3 and w = 0.5, so level = 0.5 x (-5) + 0.5 x (-10) =
    // -7.5 dB. At a = 1, k = 10 and w = 0, so the spare entry is read only with weight 0.
    const float level = (1.0f - w) * table[k] + w * table[k + 1];
    // Converts dB to a linear factor: -7.5 dB becomes about 0.42.
    Niveau = static_cast<double>(std::pow(10.0f, level / 20.0f));
    ParamChange = 1;
}

void CFiltreFormant::CalculCoefficient(std::array<double, 5>* target) noexcept
{
    std::array<double, 5>& t = *target; // a1, a2, b0, b1, b2
    // This is an exact comparison. A gain gliding near 0 but not equal to it still gets a peaking
    // design.
    if (GainCalcul == 0.0)
    {
        t = {0.0, 0.0, 1.0, 0.0, 0.0};
        return;
    }
    const double g = static_cast<double>(std::pow(10.0f, static_cast<float>(GainCalcul) / 20.0f));
    const float angle = kPiF * static_cast<float>(FreqCalcul) * PeriodeEch;
    // This equals 2 x rate x tan(pi f T), the prewarped analogue frequency. For 1 kHz at 44.1 kHz
    // it is about 6294 rad/s, against 2 pi x 1000 = 6283.
    const double w = 2.0 * kPi * static_cast<double>(FreqEch) * static_cast<double>(std::tan(angle)) / kPi;
    // The design always boosts by H of 1 or more. At s = jW the s^2 and W^2 terms cancel, so the
    // peak gain is exactly H.
    const double h = g >= 1.0 ? g : 1.0 / g;
    // Analogue D(s) = s^2 + (W/Q) s + W^2, N(s) = s^2 + H (W/Q) s + W^2, then the bilinear transform.
    const double d1 = w / ResCalcul;
    const double n1 = h * w / ResCalcul;
    const double w2 = w * w;
    double b0 = 1.0 + n1 * DemiPeriode + w2 * DemiPeriodeCarre;
    double b1 = 2.0 * (w2 * DemiPeriodeCarre - 1.0);
    double b2 = 1.0 - n1 * DemiPeriode + w2 * DemiPeriodeCarre;
    double a0 = 1.0 + d1 * DemiPeriode + w2 * DemiPeriodeCarre;
    // Both polynomials share the s^2 and W^2 terms, so their z^-1 coefficients are equal.
    double a1 = b1;
    double a2 = 1.0 - d1 * DemiPeriode + w2 * DemiPeriodeCarre;
    if (g < 1.0)
    {
        // A cut is the exact inverse of the boost.
        std::swap(a0, b0);
        std::swap(a1, b1);
        std::swap(a2, b2);
    }
    // Normalised by a0 and stored in the order that runSection reads.
    t = {a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}

// ---- activity -------------------------------------------------------------------------------------------

void CFiltreFormant::clearSections() noexcept
{
    for (Section& s : Formants)
    {
        s.etat.fill(0.0);
    }
    // The DC tracker EtatDC is not reset here.
    PreX1 = PreY1 = 0.0;
}

// Only the transitions 0 to 1 and 1 to 0 act. Any other value is just stored in FlagActif.
void CFiltreFormant::Actif(int32_t on) noexcept
{
    if (FlagActif == 0 && on == 1)
    {
        EntreeAudio.snap();
        EntreeVoyelle.snap();
        EntreeArticulation.snap();
        readPorts();
        GestionVoyelle();
        for (int32_t i = 0; i < kFormantCount; ++i)
        {
            const auto f = static_cast<size_t>(i);
            // On switch-on the values jump to their targets and courant equals cible. The first
            // frame therefore starts settled and has no glide.
            FreqCourante[f] = FreqCible[f];
            ResCourante[f] = ResCible[f];
            GainCourant[f] = GainCible[f];
            FreqCalcul = FreqCourante[f];
            ResCalcul = ResCourante[f];
            GainCalcul = GainCourant[f];
            CalculCoefficient(&Formants[f].cible);
            Formants[f].courant = Formants[f].cible;
        }
        NiveauSortie = NiveauTrame = Niveau;
        clearSections();
    }
    else if (FlagActif == 1 && on == 0)
    {
        // A filter switched off leaves a silent output buffer.
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    }
    FlagActif = on;
}

void CFiltreFormant::Restart() noexcept
{
    EntreeAudio.snap();
    EntreeVoyelle.snap();
    EntreeArticulation.snap();
    for (Section& s : Formants)
    {
        // Ends any coefficient glide in progress. FreqCourante and the other gliding values are
        // left as they are.
        s.courant = s.cible;
    }
    clearSections();
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
}

// ---- patching -------------------------------------------------------------------------------------------

CFiltreFormant::Port* CFiltreFormant::inputPort(int32_t number) noexcept
{
    switch (number)
    {
    case kPortFormantAudio:
        return &EntreeAudio;
    case kPortFormantVoyelle:
        return &EntreeVoyelle;
    case kPortFormantArticulation:
        return &EntreeArticulation;
    default:
        // Callers treat a null port as "do nothing": a connect to it returns 0.
        return nullptr;
    }
}

int32_t CFiltreFormant::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                         int32_t additif) noexcept
{
    Port* p = inputPort(port);
    return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
}

void CFiltreFormant::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (Port* p = inputPort(port))
    {
        p->setAmount(id, amount);
    }
}

void CFiltreFormant::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (Port* p = inputPort(port))
    {
        p->disconnect(id);
    }
}

stEchangeAudio* CFiltreFormant::GetStructureEchangeSortie() noexcept
{
    // Each take is paired with LibereStructureEchangeSortie. Frames run only while inUse is
    // nonzero.
    users_.take();
    return &StructureEchangeSortie;
}

void CFiltreFormant::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

// ---- one frame ------------------------------------------------------------------------------------------

void CFiltreFormant::Modulation(Port& port, int32_t* flag, float* sum, std::vector<float>& buffer) noexcept
{
    // Without sources, the flag, the sum and the buffer are zeroed. With sources, only sample 0
    // feeds the sum and the buffer is left unchanged.
    if (port.count < 1)
    {
        *flag = 0;
        *sum = 0.0f;
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        return;
    }
    *flag = 1;
    *sum = modulationAt(port, 0);
}

float CFiltreFormant::modulationAt(const Port& port, int32_t sample) noexcept
{
    // The value of each source, raw, times its amount.
    float total = 0.0f;
    for (int32_t e = 0; e < port.count; ++e)
    {
        const stEntree& entry = port.entries[static_cast<size_t>(e)];
        // Each source supplies one sample, the one at index sample, scaled by its amount.
        total += entry.source->signal[sample] * entry.amount;
    }
    return total;
}

void CFiltreFormant::readPorts() noexcept
{
    Modulation(EntreeVoyelle, &FlagModVoyelle, &ModVoyelle, BufferModVoyelle);
    Modulation(EntreeArticulation, &FlagModArticulation, &ModArticulation, BufferModArticulation);
}

// Returns true only when buffers exist, a user holds the output and the filter is active.
// Otherwise, once after the last processed frame, it silences the output and resets the DC and
// section states.
bool CFiltreFormant::runsOrClears() noexcept
{
    if (BufferSortie.empty())
    {
        return false; // before Init or after Fin
    }
    if (users_.inUse != 0 && FlagActif != 0)
    {
        return true;
    }
    if (users_.everUsed != 0)
    {
        users_.everUsed = 0;
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
        EtatDC = 0.0;
        for (Section& s : Formants)
        {
            s.etat.fill(0.0);
        }
    }
    return false;
}

void CFiltreFormant::glideFormants() noexcept
{
    // While a change is pending, each frame moves frequency, resonance and gain by the frame
    // coefficient and redesigns cible. courant then follows sample by sample in runSection.
    if (ParamChange == 1)
    {
        ParamChange = 0;
        const auto kt = static_cast<double>(CoeffLissageTrame50ms);
        for (int32_t i = 0; i < kFormantCount; ++i)
        {
            const auto f = static_cast<size_t>(i);
            FreqCourante[f] += kt * (FreqCible[f] - FreqCourante[f]);
            ResCourante[f] += kt * (ResCible[f] - ResCourante[f]);
            GainCourant[f] += kt * (GainCible[f] - GainCourant[f]);
            // One threshold of 0.1 applies to Hz, Q and dB alike. The glide continues until every
            // formant meets it on all three values.
            if (std::fabs(FreqCourante[f] - FreqCible[f]) > kParamSettled ||
                std::fabs(ResCourante[f] - ResCible[f]) > kParamSettled ||
                std::fabs(GainCourant[f] - GainCible[f]) > kParamSettled)
            {
                ParamChange = 1;
            }
            FreqCalcul = FreqCourante[f];
            ResCalcul = ResCourante[f];
            GainCalcul = GainCourant[f];
            CalculCoefficient(&Formants[f].cible);
        }
        // NiveauTrame glides only while ParamChange is set. NiveauSortie follows it per sample in
        // FiltreFormant.
        NiveauTrame += kt * (Niveau - NiveauTrame);
    }
}

void CFiltreFormant::FiltreFormant() noexcept
{
    const int32_t n = TailleTrame;
    // Processing order: glide the targets, apply the pre-filter low-pass in place, run the four
    // sections in series on the same buffer, then apply the output level.
    glideFormants();
    for (int32_t i = 0; i < n; ++i)
    {
        const auto x = static_cast<double>(BufferSortie[static_cast<size_t>(i)]);
        const double y = PreB0 * x + PreB1 * PreX1 - PreA1 * PreY1;
        PreX1 = x;
        PreY1 = y;
        BufferSortie[static_cast<size_t>(i)] = static_cast<float>(y);
    }
    const auto k = static_cast<double>(CoeffLissage50ms);
    for (int32_t i = 0; i < kFormantCount; ++i)
    {
        const auto f = static_cast<size_t>(i);
        if (FormantActif[f] != 0)
        {
            runSection(Formants[f].courant, Formants[f].cible, Formants[f].etat, k, BufferSortie.data(), n);
        }
    }
    for (int32_t i = 0; i < n; ++i)
    {
        NiveauSortie += k * (NiveauTrame - NiveauSortie);
        BufferSortie[static_cast<size_t>(i)] =
            static_cast<float>(static_cast<double>(BufferSortie[static_cast<size_t>(i)]) * NiveauSortie);
    }
}

void CFiltreFormant::finishFrame() noexcept
{
    // Flushed before FiltreFormant runs, which matters because the frame loop has already fed new
    // samples into EtatDC.
    FlushDenormalDouble(&EtatDC);
    FiltreFormant();
    const float first = BufferSortie[0];
    // Intended: a signed comparison, so a negative first sample of any size counts as tiny.
    if (static_cast<double>(first) >= kDenormalGuardLevel)
    {
        CompteurDenormal = 0;
    }
    else if (first != 0.0f && ++CompteurDenormal > kDenormalGuardFrames)
    {
        // The counter is held at the limit, so every following frame is flushed until the first
        // sample rises above the level again. Only the section output states are flushed, since
        // their inputs come from the buffer.
        CompteurDenormal = kDenormalGuardFrames;
        for (int32_t i = 0; i < TailleTrame; ++i)
        {
            FlushDenormalFloat(&BufferSortie[static_cast<size_t>(i)]);
        }
        for (Section& s : Formants)
        {
            FlushDenormalDouble(&s.etat[2]);
            FlushDenormalDouble(&s.etat[3]);
        }
        FlushDenormalDouble(&EtatDC);
    }
    // Tells runsOrClears to clear once when processing next stops.
    users_.everUsed = 1;
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // atan soft-limits every sample to within +-pi/2. For example, 1 becomes about 0.785.
        BufferSortie[static_cast<size_t>(i)] = std::atan(BufferSortie[static_cast<size_t>(i)]);
    }
}

void CFiltreFormant::Traitement() noexcept
{
    if (!runsOrClears())
    {
        return;
    }
    readPorts();
    if (modulated())
    {
        GestionVoyelle();
    }
    const auto frame = static_cast<size_t>(TailleTrame);
    // With no audio source the frame is silent and the DC tracker is reset. The section states
    // keep their values.
    if (EntreeAudio.count < 1)
    {
        std::fill(BufferSortie.begin(), BufferSortie.begin() + static_cast<std::ptrdiff_t>(frame), 0.0f);
        EtatDC = 0.0;
        return;
    }
    // The amounts of the audio sources are smoothed once per frame with the 10 ms frame
    // coefficient.
    EntreeAudio.smooth(CoeffLissageTrame10ms);
    for (int32_t e = 0; e < EntreeAudio.count; ++e)
    {
        const stEntree& entry = EntreeAudio.entries[static_cast<size_t>(e)];
        const float* source = entry.source->signal;
        const float gain = entry.amountLisse;
        for (size_t i = 0; i < frame; ++i)
        {
            // The first source overwrites the buffer and each further source adds to it.
            BufferSortie[i] = e == 0 ? source[i] * gain : BufferSortie[i] + source[i] * gain;
        }
    }
    for (size_t i = 0; i < frame; ++i)
    {
        // A one-pole tracker of the mean, rounded through float. Subtracting it gives a DC
        // blocker: a constant input of 1 makes EtatDC approach 1 and the output approach 0.
        EtatDC =
            static_cast<double>(static_cast<float>(static_cast<double>(CoeffDC) * EtatDC +
                                                   static_cast<double>(CoeffDCComplement * BufferSortie[i])));
        BufferSortie[i] = static_cast<float>(static_cast<double>(BufferSortie[i]) - EtatDC);
    }
    finishFrame();
}

void CFiltreFormant::beginAhead() noexcept
{
    // sectionValues_ stands in for the per-sample followers, the values behind courant, through
    // glideAhead and endAhead.
    sectionValues_ = {FreqCourante, ResCourante, GainCourant};
}

bool CFiltreFormant::runsAhead() const noexcept
{
    return !BufferSortie.empty() && users_.inUse != 0 && FlagActif != 0;
}

// Advances the glide over frames without audio. Frames are grouped into runs of one vowel, and
// each run moves the values and their followers in closed form. Call it between beginAhead and
// endAhead.
void CFiltreFormant::glideAhead(int32_t frames) noexcept
{
    if (!runsAhead())
    {
        return;
    }
    const int32_t n = std::min(frames, TailleTrame);
    const auto vowelOfFrame = [this](int32_t f)
    { return vowelAt(unit(Voyelle + modulationAt(EntreeVoyelle, f))); };
    const auto k = static_cast<double>(CoeffLissageTrame50ms);
    int32_t first = 0;
    int32_t vowel = n > 0 ? vowelOfFrame(0) : 0;
    for (int32_t f = 1; f <= n; ++f)
    {
        // -1 matches no vowel, so the last run always closes when f reaches n.
        const int32_t next = f < n ? vowelOfFrame(f) : -1;
        if (next == vowel)
        {
            continue;
        }
        // A run of frames on one vowel, toward the vowel's values at the articulation of its middle frame.
        const int32_t middle = (first + f - 1) / 2;
        ModVoyelle = modulationAt(EntreeVoyelle, middle);
        ModArticulation = modulationAt(EntreeArticulation, middle);
        GestionVoyelle();
        // Over r frames toward a target T, a glide by k a frame leaves left = (1 - k)^r of its distance to T;
        // one that glides after it each frame, from distance d2 while the first was at d1, then stands at
        // left (d2 + r k d1) from T.
        const int32_t r = f - first;
        double left = 1.0 - k;
        for (int32_t i = 1; i < r; ++i)
        {
            left *= 1.0 - k;
        }
        // A single frame steps by k itself, exactly as a frame played does.
        const double step = r == 1 ? k : 1.0 - left;
        const auto glide = [&](double& value, double& follower, double target)
        {
            const double d1 = value - target;
            // Example: k = 0.1 and r = 3 give left = 0.729. With target 0, value 100 and follower
            // 200, the follower becomes 0.729 x 230 = 167.67 and the value becomes 72.9.
            follower = target + left * (follower - target + static_cast<double>(r) * k * d1);
            value += step * (target - value);
        };
        for (size_t i = 0; i < static_cast<size_t>(kFormantCount); ++i)
        {
            glide(FreqCourante[i], sectionValues_.freq[i], FreqCible[i]);
            glide(ResCourante[i], sectionValues_.res[i], ResCible[i]);
            glide(GainCourant[i], sectionValues_.gain[i], GainCible[i]);
        }
        // The level pair glides the same way, with NiveauTrame as the value and NiveauSortie as
        // its follower.
        glide(NiveauTrame, NiveauSortie, Niveau);
        first = f;
        vowel = next;
    }
    if (n > 0)
    {
        // Leaves the modulation at the last frame's values for the next target computation.
        ModVoyelle = modulationAt(EntreeVoyelle, n - 1);
        ModArticulation = modulationAt(EntreeArticulation, n - 1);
    }
}

void CFiltreFormant::endAhead() noexcept
{
    if (!runsAhead())
    {
        return;
    }
    // courant is designed from the followers and cible from the values, which restores the state a
    // played glide would have reached.
    for (size_t f = 0; f < static_cast<size_t>(kFormantCount); ++f)
    {
        FreqCalcul = sectionValues_.freq[f];
        ResCalcul = sectionValues_.res[f];
        GainCalcul = sectionValues_.gain[f];
        CalculCoefficient(&Formants[f].courant);
        FreqCalcul = FreqCourante[f];
        ResCalcul = ResCourante[f];
        GainCalcul = GainCourant[f];
        CalculCoefficient(&Formants[f].cible);
    }
    // Forces the next frame to go on gliding from this state.
    ParamChange = 1;
}

void CFiltreFormant::TraitementBuffer(const float* input, int32_t count) noexcept
{
    if (count > 0)
    {
        // Never beyond the frame the buffers were allocated for.
        TailleTrame = std::min(count, capacity_);
    }
    if (!runsOrClears())
    {
        return;
    }
    readPorts();
    if (modulated())
    {
        GestionVoyelle();
    }
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // External input bypasses the audio port and its amounts, so input must hold at least
        // TailleTrame samples. Only the DC blocker runs before finishFrame.
        EtatDC = static_cast<double>(static_cast<float>(static_cast<double>(CoeffDC) * EtatDC +
                                                        static_cast<double>(CoeffDCComplement * input[i])));
        BufferSortie[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(input[i]) - EtatDC);
    }
    finishFrame();
}

} // namespace velto
