// CLfo — the voice's low-frequency oscillator.
#include "modules/lfo.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace velto
{

namespace
{

// Live-instance count: the constructor raises it, the destructor lowers it and instanceCount reads
// it.
InstanceCounter sCptInstance;

// Every constructed LFO takes the next value of one shared logistic map, so the LFOs of different voices
// start at different points of their cycles.
SharedRandomState sValeurAleat(0.2);
constexpr float sParamAleat = 0.999f;
constexpr double kDrawZeroReplacement = 1e-6;    // a draw of exactly 0 ...
constexpr double kDrawOneReplacement = 0.999999; // ... or exactly 1 is moved inside the interval

// stepLogistic multiplies by 4 × this, just under 4, so with x(1 − x) at most 0.25 a step gives
// just under 1; kLogisticMin and kLogisticMax then keep the state off 0 and 1, since 1 maps to 0
// and 0 stays at 0.
constexpr double kLogisticParam = 0.999999999999999;
constexpr double kLogisticMin = 1e-16;
constexpr double kLogisticMax = 0.9999999999999999;

// Init sets FrequenceReglee to twice this because LfoFrequence stores the free rate as half the
// set value: a set 0.2 and a free 0.1 Hz are what LfoFrequence(0.2, ...) gives with FacteurReglage
// at 1.
constexpr float kInitialRateHz = 0.1f; // Hz, until the first rate setter
constexpr float kInitialWidth = 0.5f;
constexpr float kInitialTempo = 120.0f;
constexpr double kMinRateHz = 1e-5;          // Hz, floor of the free and the modulated rate
constexpr float kMaxModulatedRateHz = 50.0f; // Hz, ceiling of the modulated rate
constexpr float kSemitoneRatio = 1.0594631f; // semitone ratio of the rate modulation (single precision)
// Both ends keep Pente1 and Pente2 finite, as recomputeSlopes divides by 1 − Largeur and by
// Largeur; LfoWidth and the width modulation both clamp to this range.
constexpr double kMinWidth = 0.01;
constexpr double kMaxWidth = 0.99;
constexpr double kAmountFloor = 1e-10;
constexpr double kLevelFloor = 1e-37;
// LfoDelay raises shorter fades to this, so the fade coefficient's exponent never divides by a
// zero time.
constexpr double kMinFadeMs = 0.01;
// Time constants of the per-frame amount glide, of the per-sample glide of the sum output and of
// the per-sample variant's decay during the delay; setSmoothing turns them into coefficients.
constexpr double kAmountSmoothingMs = 8.0;
constexpr double kSumSmoothingMs = 8.0;
constexpr double kSlowDecayMs = 100.0;
constexpr double kMarkStep = 0.25; // the random refresh of version 1 comes every quarter of the phase fall
constexpr double kSecondsPerMinute = 60.0;
constexpr float kUnipolarTriangleOffset = 0.5f; // unipolar triangle of version 0
constexpr float kUnipolarTriangleScale = 0.8f;

// Ports in the order the stopped LFO clears them; the random outputs keep their last frame.
constexpr std::initializer_list<int32_t> kClearedOnStop = {5, 12, 6, 11, 10, 14, 8, 13, 9};

// Only element 0 of a source is read, so every input is sampled once per call whatever its rate;
// the entry's source must point at a readable buffer.
float firstValue(const stEntree& entry) noexcept
{
    return entry.source->signal[0];
}

// Sum of element 0 of every live entry, amounts not applied (trigger and gate ports).
float sumFirstValues(const InputPort<kLfoPortCapacity>& port) noexcept
{
    float sum = 0.0f;
    // Only the first count entries are live; the rest of the array is not read.
    for (int32_t i = 0; i < port.count; ++i)
        sum += firstValue(port.entries[static_cast<size_t>(i)]);
    return sum;
}

// Sum of u x amount over the live entries.
float sumScaled(const InputPort<kLfoPortCapacity>& port) noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < port.count; ++i)
    {
        const stEntree& e = port.entries[static_cast<size_t>(i)];
        sum += firstValue(e) * e.amount;
    }
    return sum;
}

// Frame counts from float products; values outside the int range saturate (their conversion is undefined).
int32_t truncFrames(float frames) noexcept
{
    // A NaN gives 0 frames. The bounds are compared as floats because 2147483647 is not
    // representable in float and rounds up to 2^31; e.g. 3e9 frames saturate to the int maximum.
    if (std::isnan(frames))
        return 0;
    if (frames >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (frames <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(frames);
}

constexpr double dbl(float x) noexcept
{
    return static_cast<double>(x);
}

// Keeps a step that lands on 0 or 1 through rounding from locking the state at 0 for good.
double clampLogistic(double x) noexcept
{
    return x < kLogisticMin ? kLogisticMin : (x > kLogisticMax ? kLogisticMax : x);
}

} // namespace

// Each instance advances the shared map once and keeps that draw in Aleatoire, which Init later
// uses for the starting sine and phase positions and SetReglage for its rate spread. The ports are
// cleared against SortieNeutre before its buffer exists; Init clears them again once it has one.
CLfo::CLfo()
{
    sCptInstance.increment();
    const double r = sValeurAleat.advance(
        [](double v)
        {
            // e.g. v = 0.2 gives 3.996 × 0.2 × 0.8 = 0.63936; an exact 0 or 1 would hold the map
            // at 0 from then on, so it is moved inside the interval.
            const double next = static_cast<double>(4.0f * sParamAleat) * v * (1.0 - v);
            return next == 0.0 ? kDrawZeroReplacement : (next == 1.0 ? kDrawOneReplacement : next);
        });
    Aleatoire = r;
    EtatLogistique = r;
    for (Port* port : {&EntreeAmount, &EntreeVitesse, &EntreeLargeur, &EntreeTrigger, &EntreeGate})
        port->clear(&SortieNeutre);
}

CLfo::~CLfo()
{
    sCptInstance.decrement();
}

int64_t CLfo::instanceCount() noexcept
{
    return sCptInstance.value();
}

// Init resets every setting and state to its start value, sizes every buffer to the frame and
// points each output record at its buffer; the processing calls do nothing until it has run. The
// sine table must be non-null, and a negative frame length becomes 0.
int32_t CLfo::Init(float sampleRate, const stTable* sinus, int32_t frameLength, int32_t versionTriangle,
                   int32_t versionSinus, int32_t versionAleatoire, int32_t versionLargeur)
{
    assert(sinus != nullptr && sinus->points != nullptr);
    TailleTrame = std::max<int32_t>(frameLength, 0);
    FreqEch = sampleRate;
    PeriodeEch = 1.0f / sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    FlagTrameComplete = 0;
    FacteurReglage = 1.0f;
    LargeurEnAttente = 0;
    BorneBasse = -1.0;
    ChangeVersion(versionTriangle, versionSinus, versionAleatoire, versionLargeur);
    TableSinus = sinus->points;
    NbrPointsSinus = sinus->nbrPoints;
    DernierIndexSinus = sinus->indexMax;
    // The sine starts at a per-instance point of its first quarter: e.g. Aleatoire 0.63936 with
    // 1024 points gives 163.67.
    PhaseSinus = static_cast<float>(Aleatoire * NbrPointsSinus * 0.25);
    // setSmoothing divides by FreqEchMs and TailleTrame, so both are set above first.
    setSmoothing();

    FrequenceReglee = 2.0f * kInitialRateHz;
    FrequenceLibre = Frequence = kInitialRateHz;
    AmountCourant = 0.0f;
    ModAmount = ModVitesse = ModLargeur = 0.0f;
    Largeur = LargeurReglee = kInitialWidth;
    Tempo = kInitialTempo;
    Synchro = 0;
    FacteurSynchro = 1.0;
    Recalcul = 0;
    rateModulated_ = widthModulated_ = false;
    // The phase engine also starts at the draw, inside (0, 1), with the version-1 random mark at
    // the same place.
    Phase = Aleatoire;
    Repere = static_cast<float>(Aleatoire);
    EtatLogistique = Aleatoire;
    PremierePartie = 0;
    Carre = 1.0f;
    Triangle = 0.0;
    EtatSomme = 0.0f;
    // The first frame's sum output starts at its waves instead of gliding up from 0.
    sumHasNoPast_ = 1;
    // The slopes of 0.1 Hz at width 0.5, as the first recompute would set them.
    Periode = 1.0f / Frequence;
    recomputeSlopes();
    RampeModulee = CarreModule = TriangleModule = SinusModule = AleatoireModule = 0.0f;
    SinusBrut = CarreBrut = RampeBrute = AleatoireBrut = AleatoireTenu = 0.0f;

    NbrUtilisateursSinus = NbrUtilisateursRampe = NbrUtilisateursTriangle = 0;
    NbrUtilisateursAleatoire = NbrUtilisateursCarre = NbrUtilisateursSomme = 0;
    OndeSinus = OndePhase = OndeCarre = OndeRampe = OndeTriangle = OndeAleatoire = 0;
    SensRampe = 1.0f;
    CptDelay = 0;
    NiveauSortie = NiveauSortie2 = 1.0f;
    Niveau = Niveau2 = 1.0f;
    DureeDelay = 0.0f;
    DureeFade = 1.0f;
    CoeffFade = 1.0f;
    TramesDelay = 0;
    GatePrecedent = Gate = UnCycle = 0;
    ParamLogistique = kLogisticParam;

    const auto frame = static_cast<size_t>(TailleTrame);
    // Each record holds its buffer's data pointer, so the record must be pointed again whenever
    // its buffer is reassigned, as Fin does.
    for (Output& s : Sorties)
    {
        s.buffer.assign(frame, 0.0f);
        initEchange(s.record, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, s.buffer.data());
    }
    for (std::vector<float>* buffer :
         {&BufferNeutre, &SommeTrigger, &SommeGate, &BufferRampe, &BufferCarre, &BufferTriangle, &BufferSinus,
          &BufferSinus2, &BufferAleatoireModule, &BufferAleatoireBrut})
        buffer->assign(frame, 0.0f);
    // SortieNeutre is a per-sample source of zeros; it is set up before the ports are cleared
    // against it below.
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    for (Port* port : {&EntreeAmount, &EntreeVitesse, &EntreeLargeur, &EntreeTrigger, &EntreeGate})
        port->clear(&SortieNeutre);
    users_.reset();
    return 0;
}

// Frees every buffer and nulls the pointers the records and SortieNeutre hold, so no holder reads
// the released memory through them.
void CLfo::Fin()
{
    for (Output& s : Sorties)
    {
        s.buffer = {};
        s.record.signal = nullptr;
    }
    for (std::vector<float>* buffer :
         {&BufferNeutre, &SommeTrigger, &SommeGate, &BufferRampe, &BufferCarre, &BufferTriangle, &BufferSinus,
          &BufferSinus2, &BufferAleatoireModule, &BufferAleatoireBrut})
        *buffer = {};
    SortieNeutre.signal = nullptr;
}

// Everything derived from samples per millisecond is computed again: the three glide coefficients
// and, through LfoDelay with the stored times, CoeffFade and TramesDelay. Pente1 and Pente2 work
// in seconds and need no change.
void CLfo::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    PeriodeEch = 1.0f / sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    setSmoothing();
    LfoDelay(DureeDelay, DureeFade);
}

void CLfo::setSmoothing() noexcept
{
    // Per-frame coefficient of the amount glide: e.g. 48 kHz and 64-sample frames give FreqEchMs
    // 48 and 1 − exp(−64 / 384) ≈ 0.154.
    CoeffAmount = 1.0f - std::exp(-static_cast<float>(TailleTrame) /
                                  (FreqEchMs * static_cast<float>(kAmountSmoothingMs)));
    // Per-frame coefficient for a 100 ms time: with the same numbers 1 − exp(−64 / 4800) ≈ 0.0132.
    Coeff100ms = static_cast<float>(
        1.0 - std::exp(-1.0 / (static_cast<double>(FreqEchMs) * kSlowDecayMs / TailleTrame)));
    CoeffSomme = smoothingCoefficient(FreqEchMs, kSumSmoothingMs, 1);
    // What the per-sample sum glide leaves of a distance after a whole frame; runAhead uses it to
    // move the sum's state by one frame at once. E.g. CoeffSomme 0.01 over 64 samples leaves
    // 0.99^64 ≈ 0.526.
    sumFrameDecay_ = static_cast<float>(std::pow(1.0 - static_cast<double>(CoeffSomme), TailleTrame));
}

// ---- settings ----

void CLfo::LfoFrequence(float frequency, double tempoFactor) noexcept
{
    // The free rate is half the set value times the per-instance factor, floored at kMinRateHz:
    // e.g. 2 Hz with factor 1 gives 1 Hz. The tempo factor is only read by baseFrequency when
    // Synchro is 1; Recalcul makes the next readControls take the new rate.
    FrequenceReglee = frequency;
    const double libre = 0.5 * static_cast<double>(frequency) * static_cast<double>(FacteurReglage);
    FrequenceLibre = static_cast<float>(libre < kMinRateHz ? kMinRateHz : libre);
    FacteurSynchro = tempoFactor;
    Recalcul = 1;
}

void CLfo::LfoFrequenceSynchro(int32_t synchro, float tempo) noexcept
{
    Synchro = synchro;
    Tempo = tempo;
    Recalcul = 1;
}

void CLfo::SetReglage(float variation) noexcept
{
    // Per-instance rate spread: e.g. Aleatoire 0.5 and variation 1 give 1 − 0.5 × 0.2 = 0.9, so
    // the free rate becomes 0.45 × the stored set rate, at once.
    FacteurReglage = static_cast<float>(1.0 - Aleatoire * static_cast<double>(variation) * 0.2);
    // Intended: unlike LfoFrequence, no floor here.
    FrequenceLibre =
        static_cast<float>(0.5 * static_cast<double>(FrequenceReglee) * static_cast<double>(FacteurReglage));
    Recalcul = 1;
}

// The slopes change at the next readControls through Recalcul, and LargeurEnAttente makes
// advancePhase compute them once more when the part with PremierePartie 0 next ends.
void CLfo::LfoWidth(float width) noexcept
{
    const double w = width;
    LargeurReglee = w < kMinWidth ? static_cast<float>(kMinWidth)
                                  : (w > kMaxWidth ? static_cast<float>(kMaxWidth) : width);
    Recalcul = 1;
    LargeurEnAttente = 1;
}

void CLfo::LfoDelay(float delayMs, float fadeMs) noexcept
{
    // Fade and delay become per-frame quantities: e.g. a 10 ms fade at 48 kHz with 64-sample
    // frames gives CoeffFade = 1 − exp(−64 / 480) ≈ 0.125, and a 100 ms delay gives 100 × 48 / 64
    // = 75 frames.
    const float fade = static_cast<double>(fadeMs) < kMinFadeMs ? static_cast<float>(kMinFadeMs) : fadeMs;
    DureeFade = fade;
    CoeffFade = static_cast<float>(
        1.0 - std::exp(-1.0 / (static_cast<double>(FreqEchMs) * static_cast<double>(fade) / TailleTrame)));
    DureeDelay = delayMs;
    TramesDelay = truncFrames(delayMs * FreqEchMs / static_cast<float>(TailleTrame));
}

void CLfo::LfoWave(int32_t sinus, int32_t triangle, int32_t scie, int32_t rampe, int32_t carre,
                   int32_t aleatoire) noexcept
{
    // Intended: these are counts that the hand-outs also raise and the releases lower; setting them here
    // overrides the hand-outs, so a later release of a per-wave output can switch its wave off.
    OndeSinus = sinus;
    // Saw and ramp share one wave and differ only in direction, +1 for scie and −1 for rampe; when
    // both are set the ramp, tested last, wins.
    OndeRampe = 0;
    if (scie != 0)
    {
        OndeRampe = 1;
        SensRampe = 1.0f;
    }
    if (rampe != 0)
    {
        OndeRampe = 1;
        SensRampe = -1.0f;
    }
    OndeTriangle = triangle;
    OndeCarre = carre;
    OndeAleatoire = aleatoire;
    // The sine runs on its own table phase, so only the other waves switch on the phase engine.
    OndePhase = (triangle != 0 || OndeRampe != 0 || carre != 0 || aleatoire != 0) ? 1 : 0;
}

void CLfo::ChangeVersion(int32_t versionTriangle, int32_t versionSinus, int32_t versionAleatoire,
                         int32_t versionLargeur) noexcept
{
    VersionTriangle = versionTriangle;
    VersionSinus = versionSinus;
    VersionAleatoire = versionAleatoire;
    VersionLargeur = versionLargeur;
}

// ---- patching ----

CLfo::Port* CLfo::modulationPort(int32_t port) noexcept
{
    // Unknown port numbers give null, which each caller turns into no action or a result of 0.
    switch (port)
    {
    case kPortVitesse:
        return &EntreeVitesse;
    case kPortAmount:
        return &EntreeAmount;
    case kPortLargeur:
        return &EntreeLargeur;
    default:
        return nullptr;
    }
}

CLfo::Port* CLfo::triggerPort(int32_t port) noexcept
{
    switch (port)
    {
    case kPortTrigger:
        return &EntreeTrigger;
    case kPortGate:
        return &EntreeGate;
    default:
        return nullptr;
    }
}

// A width connection flags a recompute; the result is the port's connect result, or 0 when the
// port is not one of the three modulation ports.
int32_t CLfo::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                               int32_t additif) noexcept
{
    Port* list = modulationPort(port);
    if (list == nullptr)
        return 0;
    if (port == kPortLargeur)
        Recalcul = 1;
    return list->connect(source, id, bipolaire, additif);
}

int32_t CLfo::ConnectionTrigg(int32_t port, stEchangeAudio* source, int32_t id) noexcept
{
    // Trigger and gate entries are neither bipolar nor additive; only their element 0 is summed,
    // without amounts.
    Port* list = triggerPort(port);
    return list != nullptr ? list->connect(source, id, 0, 0) : 0;
}

void CLfo::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    Port* list = modulationPort(port);
    if (list == nullptr)
        return;
    // Any modulation disconnection flags a recompute, so the slopes follow the rate and width the
    // remaining entries give.
    list->disconnect(id);
    Recalcul = 1;
}

// The gate is left as it stands; once the gate port has no entries, runLevel takes its no-gate
// path at the next frame.
void CLfo::DeconnectionTrigg(int32_t port, int32_t id) noexcept
{
    if (Port* list = triggerPort(port))
        list->disconnect(id);
}

// The third argument is ignored; only the three modulation ports take an amount.
void CLfo::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (Port* list = modulationPort(port))
        list->setAmount(id, amount);
}

// Each hand-out raises the holder count of its wave group and that wave's on count; the
// phase-driven waves also raise OndePhase. The modulated and raw outputs of a wave share one
// holder count. The sum output only counts holders and adds whatever waves are on. Unknown ports
// return null without taking a holder.
stEchangeAudio* CLfo::GetStructureEchangeSortie(int32_t port) noexcept
{
    switch (port)
    {
    case kSortieSomme:
        ++NbrUtilisateursSomme;
        break;
    case kSortieSinus:
    case kSortieSinusBrut:
    case kSortieInutilisee:
        ++NbrUtilisateursSinus;
        ++OndeSinus;
        break;
    case kSortieAleatoire:
    case kSortieAleatoireBrute:
        ++NbrUtilisateursAleatoire;
        ++OndeAleatoire;
        ++OndePhase;
        break;
    case kSortieCarre:
    case kSortieCarreBrut:
        ++NbrUtilisateursCarre;
        ++OndeCarre;
        ++OndePhase;
        break;
    case kSortieTriangle:
        ++NbrUtilisateursTriangle;
        ++OndeTriangle;
        ++OndePhase;
        break;
    case kSortieRampe:
    case kSortieRampeBrute:
        ++NbrUtilisateursRampe;
        ++OndeRampe;
        ++OndePhase;
        break;
    default:
        return nullptr;
    }
    users_.take();
    return &output(port).record;
}

void CLfo::LibereStructureEchangeSortie(int32_t port) noexcept
{
    // Counts stop at 0, so a release without a matching hand-out cannot take them below it.
    auto takeOne = [](int32_t& count) { count = count > 0 ? count - 1 : 0; };
    switch (port)
    {
    case kSortieSomme:
        takeOne(NbrUtilisateursSomme);
        break;
    case kSortieSinus:
    case kSortieSinusBrut:
        takeOne(NbrUtilisateursSinus);
        takeOne(OndeSinus);
        break;
    case kSortieInutilisee:
        // Intended: this output raises the sine count when handed out but does not lower it when released.
        takeOne(NbrUtilisateursSinus);
        break;
    case kSortieAleatoire:
    case kSortieAleatoireBrute:
        takeOne(NbrUtilisateursAleatoire);
        takeOne(OndeAleatoire);
        takeOne(OndePhase);
        break;
    case kSortieCarre:
    case kSortieCarreBrut:
        takeOne(NbrUtilisateursCarre);
        takeOne(OndeCarre);
        takeOne(OndePhase);
        break;
    case kSortieTriangle:
        takeOne(NbrUtilisateursTriangle);
        takeOne(OndeTriangle);
        takeOne(OndePhase);
        break;
    case kSortieRampe:
    case kSortieRampeBrute:
        takeOne(NbrUtilisateursRampe);
        takeOne(OndeRampe);
        takeOne(OndePhase);
        break;
    default:
        break;
    }
    // Intended: every release, whatever its port number, counts one holder off.
    users_.release();
}

// ---- one frame ----

void CLfo::Traitement() noexcept
{
    if (!hasBuffers())
        return;
    // While an output is held, the inputs are read and one frame runs, in the per-sample variant
    // when FlagTrameComplete is 1. After the holders leave, the listed outputs are zeroed once,
    // until everUsed is set again, and the sum will restart at its waves.
    if (users_.inUse == 1)
    {
        TraitementEntreeLfo(TailleTrame);
        if (FlagTrameComplete == 1)
            TraitementTrameLfo(TailleTrame);
        else
            TraitementLfo();
    }
    else if (users_.everUsed == 1)
    {
        users_.everUsed = 0;
        clearOutputs(kClearedOnStop);
        sumHasNoPast_ = 1;
    }
}

void CLfo::TraitementTrame(int32_t count) noexcept
{
    if (!hasBuffers())
        return;
    // Unlike Traitement, this always runs the per-sample variant, on at most one frame of samples.
    const int32_t n = std::clamp<int32_t>(count, 0, TailleTrame);
    if (users_.inUse == 1)
    {
        TraitementEntreeLfo(n);
        TraitementTrameLfo(n);
    }
    else if (users_.everUsed == 1)
    {
        users_.everUsed = 0;
        clearOutputs({5, 12, 6, 10, 14, 11, 13, 8, 9});
    }
}

void CLfo::clearOutputs(std::initializer_list<int32_t> ports) noexcept
{
    for (int32_t port : ports)
    {
        std::vector<float>& b = output(port).buffer;
        std::fill(b.begin(), b.end(), 0.0f);
    }
}

// Fills the half-open range [from, to) of an output; callers keep 0 ≤ from ≤ to ≤ TailleTrame.
void CLfo::fill(int32_t port, float value, int32_t from, int32_t to) noexcept
{
    std::vector<float>& b = output(port).buffer;
    std::fill(b.begin() + from, b.begin() + to, value);
}

float CLfo::baseFrequency() const noexcept
{
    // Synced rate: a factor of 0 or more multiplies the beat rate, a negative one divides it: at
    // 120 bpm a factor 1 gives 2 Hz and a factor −4 gives 120 / (60 × 4) = 0.5 Hz.
    if (Synchro != 1)
        return FrequenceLibre;
    const double tempo = Tempo;
    return static_cast<float>(FacteurSynchro >= 0.0 ? tempo * FacteurSynchro / kSecondsPerMinute
                                                    : -tempo / (kSecondsPerMinute * FacteurSynchro));
}

void CLfo::recomputeSlopes() noexcept
{
    // With Periode at 1 / f: the part with PremierePartie 0 falls from 1 to BorneBasse, a distance
    // of 2, at Pente1 = 2f / (1 − w), so it lasts (1 − w) / f; the other falls 1 − PointBascule =
    // 2w / (1 − w) at the same rate, lasting w / f, while Triangle rises 2 at Pente2 = 2f / w. One
    // cycle takes 1 / f.
    Pente1 = 2.0 * static_cast<double>(Frequence) / (1.0 - static_cast<double>(Largeur));
    Pente2 = 2.0 * static_cast<double>(Frequence) / static_cast<double>(Largeur);
    BorneBasse = -1.0;
    // Pente1 is rounded to float here, as it is multiplied by the float Periode and Largeur.
    PointBascule = 1.0 - static_cast<double>(static_cast<float>(Pente1) * Periode * Largeur);
}

// A trigger sum above kGateOnLevel restarts both phases and the square and raises Gate; it acts on
// every frame the sum stays high, not only on its rise.
void CLfo::TraitementEntreeLfo(int32_t count) noexcept
{
    if (!hasBuffers())
        return;
    SommeTrigger[0] = sumFirstValues(EntreeTrigger);
    if (SommeTrigger[0] > kGateOnLevel)
    {
        PhaseSinus = 0.0f;
        Phase = 1.0;
        PremierePartie = 0;
        Carre = 1.0f;
        Gate = 1;
    }
    SommeGate[0] = sumFirstValues(EntreeGate);
    readControls(count);
}

// Order: the modulation sums, then the amount glide that uses them, then rate and width, and last
// one slope recompute for all the frame's changes.
void CLfo::readControls(int32_t count) noexcept
{
    TraitementModulation(count);
    glideAmount();

    const float base = baseFrequency();
    if (ModVitesse != 0.0f)
    {
        // e.g. base 1 Hz and ModVitesse 12 give 1.0594631^12 ≈ 2 Hz; the result stays within 1e-5
        // to 50 Hz.
        Frequence = std::clamp(base * std::pow(kSemitoneRatio, ModVitesse), static_cast<float>(kMinRateHz),
                               kMaxModulatedRateHz);
        Periode = 1.0f / Frequence;
        Recalcul = 1;
        rateModulated_ = true;
    }
    else if (Recalcul == 1 || rateModulated_)
    {
        // A modulation sum back at exactly 0 returns to the set rate; without the check the last modulated
        // rate would stay in use until the next setter.
        Frequence = base;
        Periode = 1.0f / Frequence;
        Recalcul = 1;
        rateModulated_ = false;
    }

    if (ModLargeur != 0.0f)
    {
        // e.g. set width 0.5 and ModLargeur 0.2 give 0.7 in version 1, where it is added, and 0.6
        // otherwise, where it scales, then clamped.
        const float w =
            VersionLargeur == 1 ? LargeurReglee + ModLargeur : LargeurReglee * (1.0f + ModLargeur);
        Largeur = std::clamp(w, static_cast<float>(kMinWidth), static_cast<float>(kMaxWidth));
        Recalcul = 1;
        widthModulated_ = true;
    }
    else
    {
        Largeur = LargeurReglee;
        // As for the rate: the slopes follow the width back to its set value.
        if (widthModulated_)
            Recalcul = 1;
        widthModulated_ = false;
    }

    if (Recalcul == 1)
    {
        recomputeSlopes();
        Recalcul = 0;
    }
}

void CLfo::glideAmount() noexcept
{
    // With amount entries the amount glides each call toward their sum by CoeffAmount, e.g. from 0
    // toward 1 it reaches 0.154 after one frame; without any entry it is 1 at once, so an LFO with
    // no amount patched plays at full amount.
    if (EntreeAmount.count > 0)
    {
        AmountCourant -= CoeffAmount * (AmountCourant - ModAmount);
        // Intended: the amount in use never goes below 0.
        if (static_cast<double>(AmountCourant) < kAmountFloor)
            AmountCourant = 0.0f;
    }
    else
    {
        AmountCourant = 1.0f;
    }
}

void CLfo::TraitementModulation(int32_t) noexcept
{
    float amount = 0.0f;
    for (int32_t i = 0; i < EntreeAmount.count; ++i)
    {
        const stEntree& e = EntreeAmount.entries[static_cast<size_t>(i)];
        const double u = firstValue(e);
        const double a = e.amount;
        // A bipolaire value of 2 maps u from −1..1 onto 0..1 before scaling, the direction
        // following the amount's sign: a = 0.5 gives 0 at u = −1 and 0.5 at u = 1, a = −0.5 gives
        // 0.5 at u = −1 and 0 at u = 1.
        if (e.bipolaire == 2)
            amount += static_cast<float>(a >= 0.0 ? (1.0 + u) * 0.5 * a : (1.0 - u) * -0.5 * a);
        else
            amount += firstValue(e) * e.amount;
    }
    ModAmount = amount;
    ModVitesse = sumScaled(EntreeVitesse);
    ModLargeur = sumScaled(EntreeLargeur);
}

// Linear interpolation between entries i and i + 1; as PhaseSinus stays below the point count, the
// table must hold an entry at index NbrPointsSinus.
float CLfo::readSine() const noexcept
{
    const auto i = static_cast<int32_t>(PhaseSinus);
    const double f = static_cast<double>(PhaseSinus) - i;
    return static_cast<float>(TableSinus[i] * (1.0 - f) + TableSinus[i + 1] * f);
}

void CLfo::advanceSinus(float increment) noexcept
{
    // e.g. with 1024 points, a phase of 1000 plus 100 wraps to 76.
    const auto n = static_cast<float>(NbrPointsSinus);
    PhaseSinus += increment;
    PhaseSinus -= n * std::trunc(PhaseSinus / n);
    // A zero, negative or non-finite rate (a synced rate from a tempo of 0 or less) must not read outside
    // the table: the phase is folded back into it, or restarted when it is not a number.
    if (PhaseSinus < 0.0f)
        PhaseSinus += n;
    if (!(PhaseSinus >= 0.0f && PhaseSinus < n))
        PhaseSinus = 0.0f;
}

void CLfo::advancePhase(double step, double triangleStep, FrameEvents& events) noexcept
{
    Phase -= step;
    // Version 1 refreshes the random value each time Phase passes the mark, then lowers the mark
    // by 0.25; version 0 refreshes once per cycle, when the part with PremierePartie 0 ends.
    if (VersionAleatoire == 1 && Phase < static_cast<double>(Repere))
    {
        events.randomDue = true;
        Repere = static_cast<float>(static_cast<double>(Repere) - kMarkStep);
    }
    if (PremierePartie == 0)
    {
        Triangle = Phase;
        if (Phase < BorneBasse)
        {
            events.secondPartEnded = true;
            if (VersionAleatoire == 0)
                events.randomDue = true;
            PremierePartie = 1;
            Carre = 0.0f;
            // Adding 2 takes the phase from below −1 back near 1 and keeps the overshoot; the mark
            // restarts there.
            Phase += 2.0;
            Repere = static_cast<float>(Phase);
            if (LargeurEnAttente == 1)
            {
                recomputeSlopes();
                LargeurEnAttente = 0;
            }
        }
    }
    else
    {
        Triangle += triangleStep;
        if (Phase < PointBascule)
        {
            events.firstPartEnded = true;
            Carre = 1.0f;
            PremierePartie = 0;
            // Carries the overshoot into the next part: e.g. PointBascule −1 and Phase −1.02 give
            // 0.98.
            Phase = 1.0 - PointBascule + Phase;
            Repere = static_cast<float>(Phase);
        }
    }
}

void CLfo::stepLogistic() noexcept
{
    EtatLogistique = clampLogistic(4.0 * ParamLogistique * EtatLogistique * (1.0 - EtatLogistique));
}

// The waves use the level of the previous frame, then runLevel moves it; runOneShot comes last so
// a finished cycle's zero level wins over the same frame's fade.
void CLfo::TraitementLfo() noexcept
{
    if (!hasBuffers())
        return;
    const FrameEvents events = runWaves();
    runLevel();
    runOneShot(events);
}

// Runs up to a frame's count of frames in one call, writing one sample per frame; runLevel and
// runOneShot are not run, so Niveau stays where it was for the whole call.
void CLfo::runAhead(int32_t frames) noexcept
{
    const int32_t n = std::min(frames, TailleTrame);
    if (!hasBuffers() || users_.inUse != 1 || n < 1)
        return;
    // The inputs stand still over the call, so they are read once; the amount's glide moves on each frame.
    readControls(TailleTrame);
    float* sum = output(kSortieSomme).buffer.data();
    const bool waveHeld = NbrUtilisateursSinus > 0 || NbrUtilisateursRampe > 0 || NbrUtilisateursCarre > 0 ||
                          NbrUtilisateursAleatoire > 0 || NbrUtilisateursTriangle > 0;
    for (int32_t f = 0; f < n; ++f)
    {
        if (f > 0)
            glideAmount();
        moveWaves();
        // Sample f holds what frame f starts with.
        if (waveHeld)
            writeWaves(f, f + 1);
        if (NbrUtilisateursSomme > 0)
        {
            // The sum's first sample as the frame plays it; then the rest of its glide toward the frame's
            // value in one step, by what the per-sample glide leaves of the distance over a frame.
            const float b = waveSum();
            startSum(b);
            // e.g. CoeffSomme 0.01, state 0 and b = 1 give sum[f] = 0.01, and the state moves to 1
            // − 0.526 = 0.474.
            sum[f] = EtatSomme + CoeffSomme * (b - EtatSomme);
            EtatSomme = b + sumFrameDecay_ * (EtatSomme - b);
            FlushDenormalFloat(&EtatSomme);
        }
    }
    // The last frame's values fill the rest.
    writeWaves(n, TailleTrame);
    if (NbrUtilisateursSomme > 0)
        std::fill(sum + n, sum + TailleTrame, sum[n - 1]);
}

CLfo::FrameEvents CLfo::runWaves() noexcept
{
    const FrameEvents events = moveWaves();
    writeWaves(0, TailleTrame);
    if (NbrUtilisateursSomme > 0)
        glideSum(waveSum());
    return events;
}

CLfo::FrameEvents CLfo::moveWaves() noexcept
{
    // Frame length in seconds: 64 samples at 48 kHz give about 1.33 ms.
    const float a = static_cast<float>(TailleTrame) * PeriodeEch;
    const float scale = Niveau * AmountCourant;
    FrameEvents events;

    if (OndeSinus > 0)
    {
        // Table points per frame: 1024 points at 1 Hz give about 1.37, doubled in version 0.
        float inc = a * static_cast<float>(NbrPointsSinus) * Frequence;
        if (VersionSinus == 0)
            inc *= 2.0f;
        advanceSinus(inc);
        // After the wrap, a phase smaller than the increment means the table end was crossed this
        // frame; this holds while the increment is under the table size.
        events.sineWrapped = inc > PhaseSinus;
        const float s = readSine();
        SinusModule = scale * s;
        SinusBrut = s;
    }

    if (OndePhase > 0)
        advancePhase(Pente1 * dbl(a), Pente2 * dbl(a), events);

    // The waves read the engine's state even when it stands still.
    if (OndeRampe > 0)
    {
        RampeModulee = static_cast<float>(dbl(scale) * Phase * dbl(SensRampe));
        RampeBrute = static_cast<float>(Phase * dbl(SensRampe));
    }
    if (OndeCarre > 0)
    {
        CarreModule = scale * (Carre - 0.5f) * 2.0f;
        CarreBrut = (Carre - 0.5f) * 2.0f;
    }
    if (OndeAleatoire > 0)
    {
        // The map steps on every frame the random wave is on, refresh due or not, so the drawn
        // values depend on how many frames passed.
        stepLogistic();
        if (VersionAleatoire == 0)
        {
            if (events.randomDue)
            {
                AleatoireBrut = static_cast<float>(2.0 * EtatLogistique - 1.0);
                // Intended: held at the scale of the refresh frame until the next refresh.
                AleatoireModule = AleatoireBrut * scale;
            }
        }
        else
        {
            if (events.randomDue)
                AleatoireTenu = static_cast<float>(2.0 * EtatLogistique - 1.0);
        }
    }
    if (OndeTriangle > 0)
    {
        TriangleModule = VersionTriangle == 1
                             ? static_cast<float>(dbl(scale) * Triangle)
                             : (kUnipolarTriangleOffset + static_cast<float>(dbl(scale) * Triangle)) *
                                   kUnipolarTriangleScale;
    }
    return events;
}

void CLfo::writeWaves(int32_t from, int32_t to) noexcept
{
    // Outputs are written only when their wave is on and someone holds them; in a random version
    // other than 0 the random staging buffers are refilled from the held value times the current
    // level and amount.
    if (OndeSinus > 0 && NbrUtilisateursSinus > 0)
    {
        fill(kSortieSinus, SinusModule, from, to);
        fill(kSortieSinusBrut, SinusBrut, from, to);
    }
    if (OndeRampe > 0 && NbrUtilisateursRampe > 0)
    {
        fill(kSortieRampe, RampeModulee, from, to);
        fill(kSortieRampeBrute, RampeBrute, from, to);
    }
    if (OndeCarre > 0 && NbrUtilisateursCarre > 0)
    {
        fill(kSortieCarre, CarreModule, from, to);
        fill(kSortieCarreBrut, CarreBrut, from, to);
    }
    if (OndeAleatoire > 0)
    {
        if (VersionAleatoire != 0)
        {
            std::fill(BufferAleatoireBrut.begin() + from, BufferAleatoireBrut.begin() + to, AleatoireTenu);
            std::fill(BufferAleatoireModule.begin() + from, BufferAleatoireModule.begin() + to,
                      AleatoireTenu * (Niveau * AmountCourant));
        }
        if (NbrUtilisateursAleatoire > 0)
        {
            std::copy(BufferAleatoireModule.begin() + from, BufferAleatoireModule.begin() + to,
                      output(kSortieAleatoire).buffer.begin() + from);
            std::copy(BufferAleatoireBrut.begin() + from, BufferAleatoireBrut.begin() + to,
                      output(kSortieAleatoireBrute).buffer.begin() + from);
        }
    }
    if (OndeTriangle > 0 && NbrUtilisateursTriangle > 0)
        fill(kSortieTriangle, TriangleModule, from, to);
}

// Adds the modulated value of each wave that is on, whether or not its own output is held.
float CLfo::waveSum() const noexcept
{
    float b = 0.0f;
    if (OndeSinus > 0)
        b += SinusModule;
    if (OndeRampe > 0)
        b += RampeModulee;
    if (OndeCarre > 0)
        b += CarreModule;
    if (OndeTriangle > 0)
        b += TriangleModule;
    if (OndeAleatoire > 0)
        b += AleatoireModule;
    return b;
}

// With Gate at 1 the state is set to the target on every frame, so the sum glides only while Gate
// is 0.
void CLfo::startSum(float b) noexcept
{
    FlushDenormalFloat(&EtatSomme);
    // The sum glides from what it last gave, and starts where its waves are: after Init, or after a stop
    // that cleared the outputs, it would otherwise rise from 0 under what it modulates.
    if (Gate == 1 || sumHasNoPast_ != 0)
        EtatSomme = b;
    sumHasNoPast_ = 0;
}

void CLfo::glideSum(float b) noexcept
{
    const int32_t n = TailleTrame;
    startSum(b);
    float* out = output(kSortieSomme).buffer.data();
    // When glideSettled reports the state at its target, the frame is filled flat.
    if (glideSettled(EtatSomme, CoeffSomme, b))
    {
        std::fill_n(out, n, EtatSomme);
    }
    else
    {
        // The state in a local: a store into the output would otherwise have to be read back in each step.
        float sum = EtatSomme;
        const float k = CoeffSomme;
        for (int32_t j = 0; j < n; ++j)
        {
            // One-pole step per sample toward b.
            sum += k * (b - sum);
            out[j] = sum;
        }
        EtatSomme = sum;
    }
    FlushDenormalFloat(&EtatSomme);
}

void CLfo::runOneShot(const FrameEvents& events) noexcept
{
    if (UnCycle != 1)
        return;
    // With a sine, square or triangle on, the one-shot ends at a sine wrap or when the part with
    // PremierePartie 1 ends; with only ramp or random, when the other part ends. Ending zeroes
    // both levels and drops the gate, so the waves go silent from the next frame.
    const bool fin = (OndeSinus > 0 || OndeCarre > 0 || OndeTriangle > 0)
                         ? (events.sineWrapped || events.firstPartEnded)
                         : events.secondPartEnded;
    if (fin)
    {
        CptDelay = 0;
        Niveau = Niveau2 = 0.0f;
        Gate = 0;
    }
}

void CLfo::runLevel() noexcept
{
    // Without gate entries the levels follow the output levels at once and the delay count stays
    // at 0.
    if (EntreeGate.count < 1)
    {
        CptDelay = 0;
        Niveau = NiveauSortie;
        Niveau2 = NiveauSortie2;
        return;
    }
    const float g = SommeGate[0];
    // Above kGateOnLevel the gate opens, below kGateOffLevel it closes, in between it keeps
    // GatePrecedent. An opening from a closed gate zeroes both levels so the fade starts from
    // silence.
    if (g > kGateOnLevel)
    {
        Gate = 1;
        if (GatePrecedent == 0)
            Niveau = Niveau2 = 0.0f;
    }
    else if (g < kGateOffLevel)
    {
        Gate = 0;
    }
    else
    {
        Gate = GatePrecedent;
    }
    GatePrecedent = Gate;
    // A closed gate leaves the levels where they are and only resets the delay count.
    if (Gate != 1)
    {
        CptDelay = 0;
        return;
    }
    ++CptDelay;
    // The fade begins after TramesDelay open frames, with 75 on the 76th; each frame then moves
    // the levels by CoeffFade toward the output levels.
    if (CptDelay > TramesDelay)
    {
        Niveau += CoeffFade * (NiveauSortie - Niveau);
        Niveau2 += CoeffFade * (NiveauSortie2 - Niveau2);
        // Intended: a level below the threshold, negative ones included, becomes 0.
        if (static_cast<double>(Niveau) < kLevelFloor)
            Niveau = 0.0f;
        if (static_cast<double>(Niveau2) < kLevelFloor)
            Niveau2 = 0.0f;
    }
}

// ---- the per-sample variant ----

void CLfo::TraitementTrameLfo(int32_t count) noexcept
{
    if (!hasBuffers())
        return;
    const int32_t n = std::clamp<int32_t>(count, 0, TailleTrame);
    // One sample period per step; scale and scale2 stay fixed over the call, from the levels
    // before this call's level update.
    const double a = PeriodeEch;
    const float scale = Niveau * AmountCourant;
    const float scale2 = Niveau2 * AmountCourant;
    float* somme = output(kSortieSomme).buffer.data();

    for (int32_t j = 0; j < n; ++j)
    {
        FrameEvents events;
        float b = 0.0f;
        if (OndeSinus > 0)
        {
            float inc = static_cast<float>(a) * static_cast<float>(NbrPointsSinus) * Frequence;
            if (VersionSinus == 0)
                inc *= 2.0f;
            advanceSinus(inc);
            const float s = readSine();
            BufferSinus[static_cast<size_t>(j)] = scale * s;
            BufferSinus2[static_cast<size_t>(j)] = scale2 * s;
            b += BufferSinus[static_cast<size_t>(j)];
        }
        if (OndePhase > 0)
            advancePhase(Pente1 * a, Pente2 * a, events);
        if (OndeRampe > 0)
        {
            BufferRampe[static_cast<size_t>(j)] = static_cast<float>(dbl(scale) * Phase * dbl(SensRampe));
            b += BufferRampe[static_cast<size_t>(j)];
        }
        if (OndeCarre > 0)
        {
            BufferCarre[static_cast<size_t>(j)] = scale * (Carre - 0.5f) * 2.0f;
            b += BufferCarre[static_cast<size_t>(j)];
        }
        if (OndeAleatoire > 0)
        {
            stepLogistic();
            if (events.randomDue)
                AleatoireTenu = static_cast<float>(2.0 * EtatLogistique - 1.0);
            BufferAleatoireBrut[static_cast<size_t>(j)] = AleatoireTenu;
            BufferAleatoireModule[static_cast<size_t>(j)] = AleatoireTenu * scale;
            b += BufferAleatoireModule[static_cast<size_t>(j)];
        }
        if (OndeTriangle > 0)
        {
            BufferTriangle[static_cast<size_t>(j)] =
                VersionTriangle == 1 ? static_cast<float>(dbl(scale) * Triangle)
                                     : (kUnipolarTriangleOffset + static_cast<float>(dbl(scale) * Triangle)) *
                                           kUnipolarTriangleScale;
            b += BufferTriangle[static_cast<size_t>(j)];
        }
        // The sum output here is the plain wave sum, unsmoothed, written whatever its holder
        // count.
        somme[j] = b;
    }

    // Only the modulated outputs are copied, each when its wave is on; the raw outputs and
    // BufferSinus2 are not.
    const auto copyWave = [&](int32_t onde, int32_t port, const std::vector<float>& from)
    {
        if (onde > 0)
            std::copy_n(from.begin(), n, output(port).buffer.begin());
    };
    copyWave(OndeSinus, kSortieSinus, BufferSinus);
    copyWave(OndeRampe, kSortieRampe, BufferRampe);
    copyWave(OndeTriangle, kSortieTriangle, BufferTriangle);
    copyWave(OndeAleatoire, kSortieAleatoire, BufferAleatoireModule);
    copyWave(OndeCarre, kSortieCarre, BufferCarre);

    // The level of this variant: a gate rise keeps the level, the delay lets it decay (100 ms), then it
    // fades in; the second level is left alone and there is no one-shot.
    if (EntreeGate.count < 1)
    {
        CptDelay = 0;
        Niveau = NiveauSortie;
        return;
    }
    const float g = SommeGate[0];
    Gate = g > kGateOnLevel ? 1 : (g < kGateOffLevel ? 0 : GatePrecedent);
    GatePrecedent = Gate;
    if (Gate != 1)
    {
        CptDelay = 0;
        return;
    }
    ++CptDelay;
    // During the delay, with Coeff100ms 0.0132, the level keeps about 98.7% of itself per frame.
    if (CptDelay > TramesDelay)
        Niveau += CoeffFade * (NiveauSortie - Niveau);
    else
        Niveau *= 1.0f - Coeff100ms;
    if (static_cast<double>(Niveau) < kLevelFloor)
        Niveau = 0.0f;
}

} // namespace velto
