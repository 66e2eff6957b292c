// CFiltreDynamique12db — lifecycle, ports, drift and smoothing, the section run and its per-sample designs.
#include "filters/dynamic_filter_12db.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"
#include "filters/plain_sum_modulation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace velto
{

namespace
{

InstanceCounter sCptInstance;

constexpr float kDefaultCutoff = 1000.0f; // Hz after Init
constexpr float kDefaultResonance = 0.707f;
constexpr float kMinCutoff = 20.0f; // every design stays inside these bounds
constexpr float kMaxCutoff = 20000.0f;
constexpr float kReferenceRate = 44100.0f; // rate at which the ceiling sits at kMaxCutoff
constexpr float kMinQ = 0.5f;
constexpr float kMaxQ = 40.0f;
constexpr float kQPerUnit = 40.0f;            // resonance modulation: Q added per unit of port 3
constexpr double kDcBlockerDecades = -48.0;   // DC blocker: c = 10^(-48 / rate)
constexpr double kLevelSnap = 1e-4;           // the level glides only while further than this from its target
constexpr double kDenormalGuardLevel = 1e-20; // first output sample below this counts toward the guard
constexpr int32_t kDenormalGuardFrames = 20;  // frames in a row before the guard flushes
constexpr double kDriftLow = 1e-16;           // the drift's logistic state stays inside (0, 1)
constexpr double kDriftHigh = 0.9999999999999999;
constexpr double kLogisticGain = 4.0;
constexpr double kSmoothing2Ms = 2.0;
constexpr double kSmoothing10Ms = 10.0;
constexpr double kSmoothing30Ms = 30.0;
const ParamSection kInitialDesign{0.7f, 0.7f, 1000.0f, 1.0f, kDesignHighShelf};

} // namespace

CFiltreDynamique12db::CFiltreDynamique12db()
{
    sCptInstance.increment();
}

CFiltreDynamique12db::~CFiltreDynamique12db()
{
    sCptInstance.decrement();
}

int64_t CFiltreDynamique12db::instanceCount() noexcept
{
    return sCptInstance.value();
}

void CFiltreDynamique12db::setRate(float sampleRate) noexcept
{
    // Refused at the boundary: a rate of 0, below 0 or not a number never reaches the coefficient maths.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    {
        return;
    }
    // The input's DC blocker starts again from silence at a new rate (see CFiltreDynamique::setRate).
    if (sampleRate != FreqEch)
    {
        EtatDC = 0.0f;
    }
    FreqEch = sampleRate;
    PeriodeEch = 1.0f / sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    Design.setRate(sampleRate);
    CoeffLissage2ms = smoothingCoefficient(FreqEchMs, kSmoothing2Ms, 1);
    CoeffLissage10ms = smoothingCoefficient(FreqEchMs, kSmoothing10Ms, 1);
    CoeffLissageTrame10ms = smoothingCoefficient(FreqEchMs, kSmoothing10Ms, TailleTrame);
    CoeffLissageTrame30ms = smoothingCoefficient(FreqEchMs, kSmoothing30Ms, TailleTrame);
    CoeffDC = static_cast<float>(std::pow(10.0, kDcBlockerDecades / static_cast<double>(sampleRate)));
    CoeffDCComplement = 1.0f - CoeffDC;
    // Below 44.1 kHz the 20 kHz ceiling would pass half the rate, where the designs turn unstable; the
    // ceiling keeps its place relative to the rate there instead.
    frequenceMax_ = kMaxCutoff * std::min(1.0f, sampleRate / kReferenceRate);
}

int32_t CFiltreDynamique12db::Init(float sampleRate, int32_t frameLength, const stTable*,
                                   const stTable* semitones)
{
    assert(semitones != nullptr);
    TablePow = *semitones;
    TailleTrame = std::max(frameLength, 1);
    capacity_ = TailleTrame;
    Tune = 1.0f;
    CompatibiliteV111 = 0;
    EtatDC = 0.0f;
    Res = ResLissee = kDefaultResonance;
    Freq = FreqLissee = kDefaultCutoff;
    Niveau = NiveauLisse = 1.0f;
    Q = 0.7f;
    Frequence = 1000.0f;
    Gain = 0.0f;
    ParamIIR = kInitialDesign;
    // A refused rate keeps the previous one (the default before any).
    setRate(sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : FreqEch);

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferSortie.assign(frame, 0.0f);
    initEchange(StructureEchangeSortie, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                BufferSortie.data());
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    EntreeAudio.clear(&SortieNeutre);
    EntreeFreq.clear(&SortieNeutre);
    EntreeRes.clear(&SortieNeutre);
    BufferModFreq.assign(frame + 1, 0.0f);
    BufferModRes.assign(frame + 1, 0.0f);
    FlagModFreq = FlagModRes = 0;
    EtatModFreq = EtatModRes = 0.0f;
    ModFreqParEchantillon = 0;

    TypeFiltre = kMode12dbLowPass;
    CompteurDenormal = 0;
    CoeffCible = Coefficients12dB{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    CalculCoeffIIR(0);
    snapSection();
    EtatBiquad.fill(0.0);

    CoeffDerive = 0.000002f;
    ProfondeurDerive = 1.0f;
    EtatChaos = 0.1;
    ParamChaos = 1.0;
    EtatDerive = 0.0f;

    FlagActif = 0;
    users_.reset();
    return 0;
}

void CFiltreDynamique12db::ChgtFreq(float sampleRate) noexcept
{
    setRate(sampleRate);
}

void CFiltreDynamique12db::Fin() noexcept
{
    BufferSortie = {};
    BufferModFreq = {};
    BufferModRes = {};
    BufferNeutre = {};
    StructureEchangeSortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
    capacity_ = 0;
}

void CFiltreDynamique12db::SetFiltre(float freq, float res, float, int32_t mode) noexcept
{
    Freq = freq;
    Res = res;
    Niveau = 1.0f;
    TypeFiltre = mode;
}

// ---- activity -------------------------------------------------------------------------------------------

void CFiltreDynamique12db::snapSection() noexcept
{
    CoeffCourant = {CoeffCible.a1, CoeffCible.a2, CoeffCible.b0, CoeffCible.b1, CoeffCible.b2};
}

void CFiltreDynamique12db::Actif(int32_t on) noexcept
{
    if (FlagActif == 0 && on == 1)
    {
        EntreeAudio.snap();
        EntreeFreq.snap();
        EntreeRes.snap();
        ResLissee = Res;
        // Intended: the snap takes the cutoff without tune and drift; both glide in over the next frames.
        FreqLissee = Freq;
        NiveauLisse = Niveau;
        CalculCoeffIIR(0); // with the modulation the last frame left
        snapSection();
        EtatBiquad.fill(0.0);
    }
    else if (FlagActif == 1 && on == 0)
    {
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    }
    FlagActif = on;
}

void CFiltreDynamique12db::Restart() noexcept
{
    EntreeAudio.snap();
    EntreeFreq.snap();
    EntreeRes.snap();
    // Intended: designed from the smoothed values before they snap to their targets; the 2 ms glide of the
    // coefficients takes the section the rest of the way. The drift and the DC blocker keep running.
    CalculCoeffIIR(0);
    snapSection();
    EtatBiquad.fill(0.0);
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    ResLissee = Res;
    FreqLissee = Freq;
    NiveauLisse = Niveau;
}

// ---- patching -------------------------------------------------------------------------------------------

CFiltreDynamique12db::Port* CFiltreDynamique12db::inputPort(int32_t number) noexcept
{
    switch (number)
    {
    case kPort12dbAudio:
        return &EntreeAudio;
    case kPort12dbFreq:
        return &EntreeFreq;
    case kPort12dbRes:
        return &EntreeRes;
    default:
        return nullptr;
    }
}

int32_t CFiltreDynamique12db::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id,
                                               int32_t bipolaire, int32_t additif) noexcept
{
    Port* p = inputPort(port);
    return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
}

void CFiltreDynamique12db::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (Port* p = inputPort(port))
    {
        p->setAmount(id, amount);
    }
}

void CFiltreDynamique12db::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (Port* p = inputPort(port))
    {
        p->disconnect(id);
    }
}

stEchangeAudio* CFiltreDynamique12db::GetStructureEchangeSortie() noexcept
{
    users_.take();
    return &StructureEchangeSortie;
}

void CFiltreDynamique12db::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

// ---- one frame ------------------------------------------------------------------------------------------

bool CFiltreDynamique12db::runsOrClears() noexcept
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
        EtatDC = 0.0f;
        EtatBiquad.fill(0.0);
    }
    return false;
}

void CFiltreDynamique12db::prepareFrame() noexcept
{
    EtatChaos = kLogisticGain * ParamChaos * EtatChaos * (1.0 - EtatChaos);
    EtatChaos = std::clamp(EtatChaos, kDriftLow, kDriftHigh);
    EtatDerive = static_cast<float>(static_cast<double>(EtatDerive) -
                                    static_cast<double>(CoeffDerive) *
                                        (static_cast<double>(EtatDerive) - (1.0 - 2.0 * EtatChaos)));
    FlushDenormalFloat(&EtatDerive);

    const float target = Freq * Tune * (1.0f + EtatDerive * ProfondeurDerive);
    ResLissee += CoeffLissageTrame30ms * (Res - ResLissee);
    FreqLissee += CoeffLissageTrame30ms * (target - FreqLissee);
    FlushDenormalFloat(&ResLissee);
    FlushDenormalFloat(&FreqLissee);

    ModFreqParEchantillon = Modulation(EntreeFreq, &FlagModFreq, &EtatModFreq, BufferModFreq.data());
    Modulation(EntreeRes, &FlagModRes, &EtatModRes, BufferModRes.data());
}

int32_t CFiltreDynamique12db::Modulation(Port& port, int32_t* flag, float* state, float* buffer) noexcept
{
    return readPlainSumModulation(port.entries.data(), port.count, TailleTrame, capacity_, CoeffLissage2ms,
                                  flag, state, buffer);
}

double CFiltreDynamique12db::facteurDemiTon(float semitones) const noexcept
{
    const double m = static_cast<double>(semitones);
    // Not a number reads as below the range, so it never becomes a table index.
    if (!(m >= -TablePow.borne))
    {
        return TablePow.valeurMin;
    }
    if (m > TablePow.borne)
    {
        return TablePow.valeurMax;
    }
    const double p = (m + TablePow.borne) * TablePow.echelle * static_cast<double>(TablePow.indexMax);
    const auto k = static_cast<int32_t>(p);
    if (k >= TablePow.indexMax)
    {
        return TablePow.points[TablePow.indexMax];
    }
    const auto w = static_cast<double>(static_cast<float>(p - static_cast<double>(k)));
    return (1.0 - w) * TablePow.points[k] + w * TablePow.points[k + 1];
}

int32_t CFiltreDynamique12db::CalculCoeffIIR(int32_t index) noexcept
{
    const auto i = static_cast<size_t>(index);
    Frequence = static_cast<float>(static_cast<double>(FreqLissee) * facteurDemiTon(BufferModFreq[i]));
    Frequence = std::clamp(Frequence, kMinCutoff, frequenceMax_);
    Q = std::clamp(ResLissee + kQPerUnit * BufferModRes[i], kMinQ, kMaxQ);
    switch (TypeFiltre)
    {
    case kMode12dbLowPass:
        ParamIIR = Design.InitParamTableLp(Frequence, Q, Gain);
        // The set's corners are laid out in Hz for 44.1 kHz; at lower rates they are held below the ceiling.
        ParamIIR.Freq = std::min(ParamIIR.Freq, frequenceMax_);
        Design.CalculCoefficientIIR(ParamIIR.Freq, ParamIIR.Res1, ParamIIR.Res2, ParamIIR.Gain, ParamIIR.Type,
                                    &CoeffCible);
        break;
    case kMode12dbHighPass:
        Design.CalculCoefficientIIR(Frequence, Q, Q, Gain, kDesignHighPass, &CoeffCible);
        break;
    case kMode12dbBandPass:
        Design.CalculCoefficientIIR(Frequence, Q, Q, Gain, kDesignBandPassLast, &CoeffCible);
        break;
    default:
        break; // any other mode keeps the previous section
    }
    return ModFreqParEchantillon;
}

void CFiltreDynamique12db::Filtre12Db() noexcept
{
    const int32_t n = TailleTrame;
    CalculCoeffIIR(0);
    const bool levelGlides =
        std::fabs(static_cast<double>(Niveau) - static_cast<double>(NiveauLisse)) > kLevelSnap;
    if (!levelGlides)
    {
        NiveauLisse = Niveau;
    }
    for (double& c : CoeffCourant)
    {
        FlushDenormalDouble(&c);
    }
    const auto k = static_cast<double>(CoeffLissage2ms);
    double& a1 = CoeffCourant[0];
    double& a2 = CoeffCourant[1];
    double& b0 = CoeffCourant[2];
    double& b1 = CoeffCourant[3];
    double& b2 = CoeffCourant[4];
    double& x1 = EtatBiquad[0];
    double& x2 = EtatBiquad[1];
    double& y1 = EtatBiquad[2];
    double& y2 = EtatBiquad[3];
    for (int32_t i = 0; i < n; ++i)
    {
        if (levelGlides)
        {
            NiveauLisse += CoeffLissage10ms * (Niveau - NiveauLisse);
        }
        a1 -= k * (a1 - CoeffCible.a1);
        a2 -= k * (a2 - CoeffCible.a2);
        b0 -= k * (b0 - CoeffCible.b0);
        b1 -= k * (b1 - CoeffCible.b1);
        b2 -= k * (b2 - CoeffCible.b2);
        const auto x = static_cast<double>(BufferSortie[static_cast<size_t>(i)]);
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        BufferSortie[static_cast<size_t>(i)] = static_cast<float>(std::atan(y)) * NiveauLisse;
        if (ModFreqParEchantillon == 1)
        {
            CalculCoeffIIR(i + 1);
        }
    }
    for (double& c : CoeffCourant)
    {
        FlushDenormalDouble(&c);
    }
}

void CFiltreDynamique12db::TraitementFiltre() noexcept
{
    Filtre12Db();
    const float first = BufferSortie[0];
    // Intended: a signed comparison, so a negative first sample of any size counts as tiny.
    if (static_cast<double>(first) >= kDenormalGuardLevel)
    {
        CompteurDenormal = 0;
    }
    else if (first != 0.0f && ++CompteurDenormal > kDenormalGuardFrames)
    {
        CompteurDenormal = kDenormalGuardFrames;
        for (int32_t i = 0; i < TailleTrame; ++i)
        {
            FlushDenormalFloat(&BufferSortie[static_cast<size_t>(i)]);
        }
        FlushDenormalDouble(&EtatBiquad[2]);
        FlushDenormalDouble(&EtatBiquad[3]);
        FlushDenormalFloat(&EtatDC);
    }
    users_.everUsed = 1;
}

void CFiltreDynamique12db::Traitement() noexcept
{
    if (!runsOrClears())
    {
        return;
    }
    prepareFrame();
    const auto frame = static_cast<size_t>(TailleTrame);
    if (EntreeAudio.count < 1)
    {
        std::fill(BufferSortie.begin(), BufferSortie.begin() + static_cast<std::ptrdiff_t>(frame), 0.0f);
        EtatDC = 0.0f;
        return;
    }
    EntreeAudio.smooth(CoeffLissageTrame10ms);
    for (int32_t e = 0; e < EntreeAudio.count; ++e)
    {
        const stEntree& entry = EntreeAudio.entries[static_cast<size_t>(e)];
        const float* source = entry.source->signal;
        const float gain = entry.amountLisse;
        for (size_t i = 0; i < frame; ++i)
        {
            BufferSortie[i] = e == 0 ? source[i] * gain : BufferSortie[i] + source[i] * gain;
        }
    }
    for (size_t i = 0; i < frame; ++i)
    {
        EtatDC = CoeffDC * EtatDC + CoeffDCComplement * BufferSortie[i];
        FlushDenormalFloat(&EtatDC);
        BufferSortie[i] -= EtatDC;
    }
    TraitementFiltre();
}

void CFiltreDynamique12db::TraitementBuffer(const float* input, int32_t count) noexcept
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
    prepareFrame();
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        EtatDC = CoeffDC * EtatDC + CoeffDCComplement * input[i];
        FlushDenormalFloat(&EtatDC);
        BufferSortie[static_cast<size_t>(i)] = input[i] - EtatDC;
    }
    TraitementFiltre();
}

} // namespace velto
