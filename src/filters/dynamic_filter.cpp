// CFiltreDynamique — host part: lifecycle, ports, smoothing, drift, input mix, DC blocker, dispatch and the
// denormal guard. The response models are in dynamic_filter_responses.cpp.
#include "filters/dynamic_filter.h"

#include "dsp/constants.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"
#include "filters/dynamic_filter_loop.h"
#include "filters/plain_sum_modulation.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace velto
{

namespace
{

InstanceCounter sCptInstance;

constexpr float kDefaultRate = 44100.0f;   // rate used until a valid one arrives
constexpr float kReferenceRate = 44100.0f; // rate the design tables are laid out for
constexpr float kDelayLineMs = 33.0f;      // comb line: one period down to 30 Hz
constexpr float kDefaultCutoff = 1000.0f;  // Hz after Init
constexpr float kDefaultResonance = 0.707f;
constexpr float kDefaultDrive = 0.1f;       // drive stage gain with the drive setting at 0
constexpr float kDriveRange = 8.9f;         // drive setting 1 gives 0.1 + 8.9 = 9
constexpr double kDcBlockerDecades = -16.0; // DC blocker: c = 10^(3 x -16 / rate)
constexpr double kDcBlockerPower = 3.0;
constexpr double kDriveBandAngular = 3166.7253948185116; // 2 pi x 504 Hz, the driven band's centre
constexpr double kDriveDampingTwice = 2.828427124;
constexpr double kDenormalGuardLevel = 1e-20; // first output sample below this counts toward the guard
constexpr int32_t kDenormalGuardFrames = 20;  // frames in a row before the guard flushes
constexpr double kDriftLow = 1e-16;           // the drift's logistic state stays inside (0, 1)
constexpr double kDriftHigh = 0.9999999999999999;
constexpr double kLogisticGain = 4.0;
constexpr double kSmoothing2Ms = 2.0;
constexpr double kSmoothing10Ms = 10.0;
constexpr double kSmoothing30Ms = 30.0;
constexpr float kMaxDesignHz = 20000.0f; // ceiling of the 12 dB path's design frequency at 44.1 kHz and up
constexpr float kInitDesignQ = 0.7f;     // the 12 dB path's resonance before the first design

} // namespace

CFiltreDynamique::CFiltreDynamique()
{
    sCptInstance.increment();
}

CFiltreDynamique::~CFiltreDynamique()
{
    sCptInstance.decrement();
}

int64_t CFiltreDynamique::instanceCount() noexcept
{
    return sCptInstance.value();
}

void CFiltreDynamique::setRate(float sampleRate) noexcept
{
    // Refused at the boundary: a rate of 0, below 0 or not a number never reaches the coefficient maths.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    {
        return;
    }
    // The input's DC blocker holds the mean of what came at the old rate. The oscillators' lines carry an
    // offset that follows their frequency over the rate, so at a new rate the blocker starts again from
    // silence rather than let the old mean out as a click over the next milliseconds.
    if (sampleRate != FreqEch)
    {
        EtatDC = 0.0f;
    }
    FreqEch = sampleRate;
    PeriodeEch = 1.0f / sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    RapportFreqEch = sampleRate / kReferenceRate;
    DemiPeriode = static_cast<double>(0.5f * PeriodeEch);
    DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    CoeffLissage2ms = smoothingCoefficient(FreqEchMs, kSmoothing2Ms, 1);
    CoeffLissage10ms = smoothingCoefficient(FreqEchMs, kSmoothing10Ms, 1);
    CoeffLissageTrame10ms = smoothingCoefficient(FreqEchMs, kSmoothing10Ms, TailleTrame);
    CoeffLissageTrame30ms = smoothingCoefficient(FreqEchMs, kSmoothing30Ms, TailleTrame);
    CoeffDC = static_cast<float>(
        std::pow(10.0, kDcBlockerPower * (kDcBlockerDecades / static_cast<double>(sampleRate))));
    CoeffDCComplement = 1.0f - CoeffDC;
    CalculCoeffFiltreDrive();
    Design.setRate(sampleRate);
    // Below 44.1 kHz a 20 kHz design would pass half the rate, where the section turns unstable; the
    // ceiling keeps its place relative to the rate there instead.
    designCeiling_ = kMaxDesignHz * std::min(1.0f, sampleRate / kReferenceRate);
    FifoComb.ChgtFreq(sampleRate);
}

void CFiltreDynamique::CalculCoeffFiltreDrive() noexcept
{
    const double k = DemiPeriode * kDriveBandAngular;
    const double k2 = k * k;
    const double d = 1.0 / (1.0 + kButterworthDamping * k + k2);
    CoeffDriveA1 = 2.0 * (k2 - 1.0) * d;
    CoeffDriveA2 = 1.0 - kDriveDampingTwice * k * d;
    CoeffDriveBP0 = kButterworthDamping * k * d;
    CoeffDriveBP2 = -CoeffDriveBP0;
    CoeffDriveBR0 = (1.0 + k2) * d;
    CoeffDriveBR2 = CoeffDriveBR0;
    CoeffDriveBR1 = 2.0 * (k2 - 1.0) * d;
}

int32_t CFiltreDynamique::Init(float sampleRate, int32_t frameLength, const stTable* saturation,
                               const stTable* exponential)
{
    assert(saturation != nullptr && exponential != nullptr);
    Qualite = 0;
    SurEch = 3;
    TailleTrame = std::max(frameLength, 1);
    capacity_ = TailleTrame;
    Tune = 1.0f;
    EtatDC = 0.0f;
    TableSaturation = *saturation;
    TableExpo = *exponential;
    // A refused rate keeps the previous one (the default before any).
    const float rate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : FreqEch;
    FifoComb.Init(rate, kDelayLineMs);
    FifoComb.SetTypeInterp(kInterpSpline);

    Res = kDefaultResonance;
    ResLissee = kDefaultResonance;
    Freq = kDefaultCutoff;
    FreqLissee = kDefaultCutoff;
    Niveau = 1.0f;
    NiveauLisse = 1.0f;
    FacteurNiveau = 1.0f;
    DriveCible = 0.0f;
    DriveLisse = 0.0f;
    DriveAvant = 1;
    Drive = kDefaultDrive;

    setRate(rate);

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferSortie.assign(frame, 0.0f);
    initEchange(SortieFiltre, kTypeSortieSignal, kCadenceSample, kFormatBipolar, BufferSortie.data());
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    EntreeAudio.clear(&SortieNeutre);
    EntreeFreq.clear(&SortieNeutre);
    EntreeRes.clear(&SortieNeutre);
    EntreeDrive.clear(&SortieNeutre);
    BufferModFreq.assign(frame + 1, 0.0f);
    BufferModRes.assign(frame + 1, 0.0f);
    BufferModDrive.assign(frame + 1, 0.0f);
    FlagModFreq = FlagModRes = FlagModDrive = 0;
    EtatModFreq = EtatModRes = EtatModDrive = 0.0f;

    TypeFiltre = kTypeLP12;
    CompteurDenormal = 0;
    clearModelStates();

    // The 12 dB path's design and then the comb's, which rewrites the shared target section.
    ModFreqParEchantillon = 0;
    FreqIIR = kDefaultCutoff;
    ResIIR = kInitDesignQ;
    GainIIR = 0.0f;
    ParamIIR = ParamSection{};
    CalculCoeffIIR(0);
    CoeffIIRLisse = CoeffIIR;
    CalculCoeffCombIIR(0);
    CoeffIIRLisse = CoeffIIR;
    NiveauBruit = 0.0;
    NiveauFuite = 0.0;
    EtatBruit = 0.1;
    ParamBruit = 0.999;

    CoeffDerive = 0.000002f;
    ProfondeurDerive = 1.0f;
    EtatLogistiqueDerive = 0.1;
    ParamLogistiqueDerive = 1.0;
    EtatDerive = 0.0f;

    FlagForce = 1;
    FlagActif = 0;
    users_.reset();
    return 0;
}

void CFiltreDynamique::ChgtFreq(float sampleRate) noexcept
{
    setRate(sampleRate);
}

void CFiltreDynamique::Fin() noexcept
{
    FifoComb.Fin();
    BufferSortie = {};
    BufferNeutre = {};
    BufferModFreq = {};
    BufferModRes = {};
    BufferModDrive = {};
    SortieFiltre.signal = nullptr;
    SortieNeutre.signal = nullptr;
    capacity_ = 0;
}

void CFiltreDynamique::SetFiltre(float freq, float res, float, int32_t type, float level, float drive,
                                 int32_t driveAvant) noexcept
{
    Freq = freq;
    Res = res;
    Niveau = level;
    TypeFiltre = type;
    Drive = kDefaultDrive + kDriveRange * drive;
    DriveAvant = driveAvant;
}

void CFiltreDynamique::clearModelStates() noexcept
{
    EtatSection1X1 = EtatSection1X2 = EtatSection1Y1 = EtatSection1Y2 = 0.0;
    EtatSection2X1 = EtatSection2X2 = EtatSection2Y1 = EtatSection2Y2 = 0.0;
    EtatSortieX1 = EtatSortieX2 = EtatSortieY1 = EtatSortieY2 = 0.0;
    EntreePrec1 = EntreePrec2 = 0.0;
    EtatDrive.fill(0.0);
    EtatIIR.fill(0.0);
}

void CFiltreDynamique::resetSectionPath() noexcept
{
    CoeffIIRLisse = CoeffIIR;
    EtatIIR.fill(0.0);
}

// ---- activity -------------------------------------------------------------------------------------------

void CFiltreDynamique::Actif(int32_t value) noexcept
{
    InitActifOnOf(FlagActif, value);
    FlagActif = value;
}

void CFiltreDynamique::ForceOnOf(int32_t value) noexcept
{
    InitActifOnOf(FlagForce, value);
    FlagForce = value;
}

void CFiltreDynamique::InitActifOnOf(int32_t oldValue, int32_t newValue) noexcept
{
    if (oldValue == 0 && newValue == 1)
    {
        EntreeAudio.snap();
        EntreeFreq.snap();
        EntreeRes.snap();
        EntreeDrive.snap();
        ResLissee = Res;
        // Intended: the snap takes the cutoff without drift; the drift moves it again from the next frame.
        FreqLissee = Freq * Tune;
        FacteurNiveau = 1.0f;
        NiveauLisse = Niveau * FacteurNiveau;
        // The target as the next frame sets it: the one the last frame left is stale in a filter that has
        // never run, or whose drive was set since.
        DriveCible = driveTarget();
        DriveLisse = DriveCible;
        EtatDC = 0.0f;
        resetSectionPath();
    }
    else if (oldValue == 1 && newValue == 0)
    {
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    }
}

void CFiltreDynamique::Restart() noexcept
{
    EntreeAudio.snap();
    EntreeFreq.snap();
    EntreeRes.snap();
    EntreeDrive.snap();
    resetSectionPath();
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    ResLissee = Res;
    FreqLissee = Freq * Tune;
    NiveauLisse = Niveau * FacteurNiveau;
    // Intended: the loop, drive and DC states stay, so a resonating filter keeps ringing after a restart.
    FifoComb.ReInitFifo();
}

float CFiltreDynamique::driveTarget() const noexcept
{
    const float modDrive = BufferModDrive.empty() ? 0.0f : BufferModDrive[0];
    return modDrive != 0.0f ? std::clamp(Drive + static_cast<float>(cem3320::kModDriveScale) * modDrive,
                                         cem3320::kDriveMin, cem3320::kDriveMax)
                            : Drive;
}

// ---- patching -------------------------------------------------------------------------------------------

CFiltreDynamique::Port* CFiltreDynamique::inputPort(int32_t number) noexcept
{
    switch (number)
    {
    case kPortAudio:
        return &EntreeAudio;
    case kPortFreq:
        return &EntreeFreq;
    case kPortRes:
        return &EntreeRes;
    case kPortDrive:
        return &EntreeDrive;
    default:
        return nullptr;
    }
}

int32_t CFiltreDynamique::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id,
                                           int32_t bipolaire, int32_t additif) noexcept
{
    Port* p = inputPort(port);
    return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
}

void CFiltreDynamique::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (Port* p = inputPort(port))
    {
        p->setAmount(id, amount);
    }
}

void CFiltreDynamique::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (Port* p = inputPort(port))
    {
        p->disconnect(id);
    }
}

stEchangeAudio* CFiltreDynamique::GetStructureEchangeSortie() noexcept
{
    users_.take();
    return &SortieFiltre;
}

void CFiltreDynamique::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

// ---- one frame ------------------------------------------------------------------------------------------

bool CFiltreDynamique::runsOrClears() noexcept
{
    if (BufferSortie.empty())
    {
        return false;
    }
    if (users_.inUse != 0 && FlagActif != 0 && FlagForce != 0)
    {
        return true;
    }
    if (users_.everUsed != 0)
    {
        users_.everUsed = 0;
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
        EtatDC = 0.0f;
        clearModelStates();
    }
    return false;
}

void CFiltreDynamique::prepareFrame() noexcept
{
    // Cutoff drift: a logistic map in its chaotic range, followed very slowly.
    EtatLogistiqueDerive =
        kLogisticGain * ParamLogistiqueDerive * EtatLogistiqueDerive * (1.0 - EtatLogistiqueDerive);
    EtatLogistiqueDerive = std::clamp(EtatLogistiqueDerive, kDriftLow, kDriftHigh);
    EtatDerive += CoeffDerive * (static_cast<float>(1.0 - 2.0 * EtatLogistiqueDerive) - EtatDerive);
    FlushDenormalFloat(&EtatDerive);

    const float target = Freq * Tune * (1.0f + EtatDerive * ProfondeurDerive);
    ResLissee += CoeffLissageTrame30ms * (Res - ResLissee);
    FreqLissee += CoeffLissageTrame30ms * (target - FreqLissee);
    FlushDenormalFloat(&ResLissee);

    TraitementModulation();
}

bool CFiltreDynamique::prepareTraitement() noexcept
{
    if (!runsOrClears())
    {
        return false;
    }
    prepareFrame();

    const auto frame = static_cast<size_t>(TailleTrame);
    if (EntreeAudio.count < 1)
    {
        std::fill(BufferSortie.begin(), BufferSortie.begin() + static_cast<std::ptrdiff_t>(frame), 0.0f);
        EtatDC = 0.0f;
    }
    else
    {
        EntreeAudio.smooth(CoeffLissageTrame10ms);
        for (int32_t e = 0; e < EntreeAudio.count; ++e)
        {
            const stEntree& entry = EntreeAudio.entries[static_cast<size_t>(e)];
            const float* source = entry.source->signal;
            const float gain = entry.amountLisse;
            for (size_t n = 0; n < frame; ++n)
            {
                BufferSortie[n] = e == 0 ? source[n] * gain : BufferSortie[n] + source[n] * gain;
            }
        }
        // The oversampled loop blocks DC itself as it reads its input, where the blockers of a group run side
        // by side.
        if (!groupable())
        {
            for (size_t n = 0; n < frame; ++n)
            {
                BufferSortie[n] = dcBlock(BufferSortie[n]);
            }
        }
    }
    return true;
}

void CFiltreDynamique::Traitement() noexcept
{
    if (prepareTraitement())
    {
        TraitementFiltre();
    }
}

bool CFiltreDynamique::groupable() const noexcept
{
    return Qualite == 0 && TypeFiltre >= kTypeLP24 && TypeFiltre <= kTypeBP6;
}

void CFiltreDynamique::TraitementGroupe(CFiltreDynamique* const* filters, int32_t count,
                                        VectorPath path) noexcept
{
    // In chunks, so that the marks stay on the stack whatever the count.
    constexpr int32_t kChunk = 64;
    for (int32_t base = 0; base < count; base += kChunk)
    {
        const int32_t size = std::min(count - base, kChunk);
        CFiltreDynamique* const* chunk = filters + base;
        std::array<bool, kChunk> grouped{};
        for (int32_t i = 0; i < size; ++i)
        {
            CFiltreDynamique* f = chunk[i];
            if (f == nullptr || !f->prepareTraitement())
            {
                continue;
            }
            grouped[static_cast<size_t>(i)] = f->groupable();
            if (!grouped[static_cast<size_t>(i)])
            {
                f->TraitementFiltre();
            }
        }
        // Lanes of one response, rate code, frame length and drive position run together.
        std::array<bool, kChunk> done{};
        for (int32_t i = 0; i < size; ++i)
        {
            if (!grouped[static_cast<size_t>(i)] || done[static_cast<size_t>(i)])
            {
                continue;
            }
            const CFiltreDynamique& first = *chunk[i];
            std::array<CFiltreDynamique*, kMaxGroupLanes> lanes{};
            int32_t lanesUsed = 0;
            for (int32_t k = i; k < size && lanesUsed < kMaxGroupLanes; ++k)
            {
                CFiltreDynamique* f = chunk[k];
                if (grouped[static_cast<size_t>(k)] && !done[static_cast<size_t>(k)] && f->sameLoop(first))
                {
                    lanes[static_cast<size_t>(lanesUsed++)] = f;
                    done[static_cast<size_t>(k)] = true;
                }
            }
            runLaneGroup(lanes.data(), lanesUsed, path);
            for (int32_t l = 0; l < lanesUsed; ++l)
            {
                lanes[static_cast<size_t>(l)]->FacteurNiveau = 1.0f;
                lanes[static_cast<size_t>(l)]->finishFrame();
            }
        }
    }
}

void CFiltreDynamique::TraitementBuffer(const float* buffer, float gain, int32_t count) noexcept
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
    const bool loopBlocksDc = groupable();
    for (int32_t n = 0; n < TailleTrame; ++n)
    {
        const float x = buffer[n] * gain;
        BufferSortie[static_cast<size_t>(n)] = loopBlocksDc ? x : dcBlock(x);
    }
    TraitementFiltre();
    if (gain != 1.0f)
    {
        for (int32_t n = 0; n < TailleTrame; ++n)
        {
            BufferSortie[static_cast<size_t>(n)] /= gain;
        }
    }
}

float CFiltreDynamique::dcBlock(float x) noexcept
{
    EtatDC = CoeffDC * EtatDC + CoeffDCComplement * x;
    FlushDenormalFloat(&EtatDC);
    return x - EtatDC;
}

void CFiltreDynamique::TraitementModulation() noexcept
{
    ModFreqParEchantillon = Modulation(EntreeFreq, &FlagModFreq, &EtatModFreq, BufferModFreq.data());
    Modulation(EntreeRes, &FlagModRes, &EtatModRes, BufferModRes.data());
    Modulation(EntreeDrive, &FlagModDrive, &EtatModDrive, BufferModDrive.data());
}

int32_t CFiltreDynamique::Modulation(Port& port, int32_t* flag, float* state, float* buffer) noexcept
{
    return readPlainSumModulation(port.entries.data(), port.count, TailleTrame, capacity_, CoeffLissage2ms,
                                  flag, state, buffer);
}

void CFiltreDynamique::TraitementFiltre() noexcept
{
    FacteurNiveau = 1.0f;
    switch (TypeFiltre)
    {
    case kTypeLP24:
        CalculFiltreCEM3320_LP24();
        break;
    case kTypeLP12:
        CalculFiltreCEM3320_LP12();
        break;
    case kTypeHP12:
        CalculFiltreCEM3320_HP12();
        break;
    case kTypeBP12:
        CalculFiltreCEM3320_BP12();
        break;
    case kTypeBP6:
        CalculFiltreCEM3320_BP6();
        break;
    case kTypeCombIIR:
        FiltreCombIIR();
        break;
    case kTypeCombFIR:
        FiltreCombFIR();
        break;
    // Any other type passes the DC-blocked input mix.
    default:
        break;
    }

    finishFrame();
}

void CFiltreDynamique::finishFrame() noexcept
{
    const float first = BufferSortie[0];
    // Intended: a signed comparison, so a negative first sample of any size counts as tiny.
    if (static_cast<double>(first) >= kDenormalGuardLevel)
    {
        CompteurDenormal = 0;
    }
    else if (first != 0.0f && ++CompteurDenormal > kDenormalGuardFrames)
    {
        CompteurDenormal = kDenormalGuardFrames;
        for (int32_t n = 0; n < TailleTrame; ++n)
        {
            FlushDenormalFloat(&BufferSortie[static_cast<size_t>(n)]);
        }
        for (double* s : {&EtatSection1X1, &EtatSection1X2, &EtatSection1Y1, &EtatSection1Y2, &EtatSection2X1,
                          &EtatSection2X2, &EtatSection2Y1, &EtatSection2Y2, &EtatSortieX1, &EtatSortieX2,
                          &EtatSortieY1, &EtatSortieY2})
        {
            FlushDenormalDouble(s);
        }
        FlushDenormalDouble(&EtatIIR[2]);
        FlushDenormalDouble(&EtatIIR[3]);
        FlushDenormalFloat(&EtatDC);
    }
    users_.everUsed = 1;
}

} // namespace velto
