// CLeMasque — lifecycle, patching, locators and the frame (the clock and tempo: mask_sequencer_clock.cpp).
#include "modules/mask_sequencer.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

InstanceCounter sCptInstance;

constexpr float kMinTimeMs = 0.1f;       // floor of every smoothing time, set or modulated
constexpr double kOctavesPerUnit = 8.0;  // a time-port sum of 1 stretches the time 2^8 times
constexpr float kDefaultAttackMs = 5.0f; // smoothing times after Init
constexpr float kDefaultReleaseMs = 10.0f;
constexpr float kDefaultNiveau1 = 0.75f; // locator levels after Init
constexpr float kDefaultNiveau2 = 0.25f;
constexpr double kUnsetFraction = -1.0; // a locator that was never set

bool readable(const stEntree& entry) noexcept
{
    return entry.source != nullptr && entry.source->signal != nullptr;
}

} // namespace

CLeMasque::CLeMasque()
{
    sCptInstance.increment();
    for (Port* port :
         {&EntreeTap, &EntreeStartStop, &EntreeAttaque1, &EntreeRelease1, &EntreeAttaque2, &EntreeRelease2})
        port->clear(&SortieNeutre);
}

CLeMasque::~CLeMasque()
{
    sCptInstance.decrement();
}

int64_t CLeMasque::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CLeMasque::Init(float sampleRate, int32_t frameLength)
{
    TailleTrame = std::max<int32_t>(frameLength, 0);

    TypeTempo = kTempoHote;
    IndexTap = IndexDetection = 0;
    IntervallesTap.fill(120.0);
    IntervallesDetection.fill(120.0);
    TempoValide = NbrTap = NbrDetection = ConfianceDetection = 0;
    PositionBoucle = HorlogeEch = DernierTap = 0.0;
    EchParTemps = 22050.0;
    LongueurBoucle = 1.0;
    PeriodeHorloge = 16.0 * LongueurBoucle;
    NbrTemps = 4;
    NbrMesures = 1;
    EtatStartStop = -1;
    TempoFixe = TempoDAW = TempoTap = TempoDetecte = Tempo = 120.0;
    FacteurPpq = 1.0;
    DemandeStart = DemandeStop = Marche = DemandeRedemarrage = 0;
    PositionRedemarrage = 0.0;

    DebutLocator.fill(kUnsetFraction);
    FinLocator.fill(kUnsetFraction);
    // A locator that was never set sits at its fraction -1 of the loop, so that the windows of mode 1, which
    // read the next locator's start whether it is enabled or not, end at a defined place.
    DebutLocatorEch.fill(kUnsetFraction * LongueurBoucle);
    FinLocatorEch.fill(kUnsetFraction * LongueurBoucle);
    Niveau1.fill(kDefaultNiveau1);
    Niveau2.fill(kDefaultNiveau2);
    LocatorOn.fill(0);
    DansLocator.fill(0);
    ModeMasque = 0;
    MasqueOn = 1;
    AttaqueMs1 = AttaqueMs2 = kDefaultAttackMs;
    ReleaseMs1 = ReleaseMs2 = kDefaultReleaseMs;
    NiveauLisse1 = kDefaultNiveau1;
    NiveauLisse2 = kDefaultNiveau2;
    setRate(sampleRate);
    CoeffAttaque1 = CoeffAttaqueBase1;
    CoeffRelease1 = CoeffReleaseBase1;
    CoeffAttaque2 = CoeffAttaqueBase2;
    CoeffRelease2 = CoeffReleaseBase2;

    const auto frame = static_cast<size_t>(TailleTrame);
    for (std::vector<float>* buffer : {&BufferNeutre, &BufferNiveau1, &BufferNiveauLisse1, &BufferNiveau2,
                                       &BufferNiveauLisse2, &BufferTrigger, &BufferBoucle, &BufferGate})
        buffer->assign(frame, 0.0f);
    // The pulses and the gate carry 0 or 1; the levels run from -1 to 1 as the plug-in sets them.
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    initEchange(SortieNiveau1, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, BufferNiveau1.data());
    initEchange(SortieNiveauLisse1, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                BufferNiveauLisse1.data());
    initEchange(SortieNiveau2, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, BufferNiveau2.data());
    initEchange(SortieNiveauLisse2, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                BufferNiveauLisse2.data());
    initEchange(SortieTrigger, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, BufferTrigger.data());
    initEchange(SortieBoucle, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, BufferBoucle.data());
    initEchange(SortieGate, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, BufferGate.data());
    NbrUtilisateurs = 0;

    for (Port* port :
         {&EntreeTap, &EntreeStartStop, &EntreeAttaque1, &EntreeRelease1, &EntreeAttaque2, &EntreeRelease2})
        port->clear(&SortieNeutre);
    return 0;
}

void CLeMasque::Fin()
{
    for (std::vector<float>* buffer : {&BufferNeutre, &BufferNiveau1, &BufferNiveauLisse1, &BufferNiveau2,
                                       &BufferNiveauLisse2, &BufferTrigger, &BufferBoucle, &BufferGate})
        *buffer = {};
    for (stEchangeAudio* record : {&SortieNeutre, &SortieNiveau1, &SortieNiveauLisse1, &SortieNiveau2,
                                   &SortieNiveauLisse2, &SortieTrigger, &SortieBoucle, &SortieGate})
        record->signal = nullptr;
}

float CLeMasque::baseCoefficient(float timeMs) const noexcept
{
    return smoothingCoefficient(FreqEchMs, static_cast<double>(timeMs), 1);
}

void CLeMasque::ChgtFreq(float sampleRate) noexcept
{
    // A loop that runs keeps its place and its length in time: every count of samples follows the new rate,
    // and the loop is recomputed at once. Left for its next recomputation, a fixed-tempo loop would step at
    // the old rate's length for as long as its notes are held.
    const bool running = FreqEch > 0.0f && sampleRate > 0.0f && sampleRate != FreqEch;
    const double ratio = running ? static_cast<double>(sampleRate) / static_cast<double>(FreqEch) : 1.0;
    setRate(sampleRate);
    if (!running)
        return;
    for (double* count : {&PositionBoucle, &HorlogeEch, &DernierTap, &PositionRedemarrage})
        *count *= ratio;
    for (double& interval : IntervallesTap)
        interval *= ratio;
    for (double& interval : IntervallesDetection)
        interval *= ratio;
    recomputeLoop(true);
}

void CLeMasque::setRate(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    CoeffAttaqueBase1 = baseCoefficient(AttaqueMs1);
    CoeffReleaseBase1 = baseCoefficient(ReleaseMs1);
    CoeffAttaqueBase2 = baseCoefficient(AttaqueMs2);
    CoeffReleaseBase2 = baseCoefficient(ReleaseMs2);
}

// ---- settings ----

void CLeMasque::SetLocator(int32_t index, int32_t on, float start, float end, float level1,
                           float level2) noexcept
{
    // A negative index is refused like one of 16 or more: it would write outside the locator tables.
    if (index < 0 || index >= kNbrLocators)
        return;
    const auto j = static_cast<size_t>(index);
    DebutLocator[j] = static_cast<double>(start);
    FinLocator[j] = static_cast<double>(end);
    LocatorOn[j] = on;
    DebutLocatorEch[j] = static_cast<double>(start) * LongueurBoucle;
    FinLocatorEch[j] = static_cast<double>(end) * LongueurBoucle;
    Niveau1[j] = level1;
    Niveau2[j] = level2;
}

void CLeMasque::SetAttackReleaseLocator(float attack1, float release1, float attack2, float release2) noexcept
{
    AttaqueMs1 = std::max(attack1, kMinTimeMs);
    ReleaseMs1 = std::max(release1, kMinTimeMs);
    AttaqueMs2 = std::max(attack2, kMinTimeMs);
    ReleaseMs2 = std::max(release2, kMinTimeMs);
    CoeffAttaqueBase1 = baseCoefficient(AttaqueMs1);
    CoeffReleaseBase1 = baseCoefficient(ReleaseMs1);
    CoeffAttaqueBase2 = baseCoefficient(AttaqueMs2);
    CoeffReleaseBase2 = baseCoefficient(ReleaseMs2);
}

void CLeMasque::SetMask(int32_t mode, int32_t beats, int32_t bars) noexcept
{
    // A host's time signature can say 0: the loop keeps at least one beat of one bar, so it never turns at
    // every sample nor reads a position of 0 / 0.
    NbrTemps = std::max(beats, 1);
    NbrMesures = std::max(bars, 1);
    // Intended: the clock period keeps its old value until the next full recomputation of the loop.
    LongueurBoucle = EchParTemps * NbrTemps * NbrMesures;
    ModeMasque = mode;
    placeLocators();
}

void CLeMasque::placeLocators() noexcept
{
    // Disabled locators too: a window of mode 1 ends at the next locator's start, enabled or not, so that
    // start follows the loop length like every other; left where an earlier tempo or loop length placed it,
    // the window would end off its step. A locator never set keeps the place Init gave it.
    for (size_t j = 0; j < kNbrLocators; ++j)
    {
        if (LocatorOn[j] == 0 && DebutLocator[j] == kUnsetFraction && FinLocator[j] == kUnsetFraction)
            continue;
        DebutLocatorEch[j] = DebutLocator[j] * LongueurBoucle;
        FinLocatorEch[j] = FinLocator[j] * LongueurBoucle;
    }
}

// ---- patching ----

CLeMasque::Port* CLeMasque::inputPort(int32_t port) noexcept
{
    switch (port)
    {
    case kPortTap:
        return &EntreeTap;
    case kPortStartStop:
        return &EntreeStartStop;
    default:
        return amountPort(port);
    }
}

CLeMasque::Port* CLeMasque::amountPort(int32_t port) noexcept
{
    switch (port)
    {
    case kPortAttaque1:
        return &EntreeAttaque1;
    case kPortRelease1:
        return &EntreeRelease1;
    case kPortAttaque2:
        return &EntreeAttaque2;
    case kPortRelease2:
        return &EntreeRelease2;
    default:
        return nullptr;
    }
}

int32_t CLeMasque::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                    int32_t additif) noexcept
{
    Port* list = inputPort(port);
    return list != nullptr ? list->connect(source, id, bipolaire, additif) : 0;
}

void CLeMasque::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (Port* list = inputPort(port))
        list->disconnect(id);
}

void CLeMasque::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/, float amount) noexcept
{
    // The tap and start/stop inputs sum their sources without amounts.
    if (Port* list = amountPort(port))
        list->setAmount(id, amount);
}

stEchangeAudio* CLeMasque::GetStructureEchangeSortie(int32_t output) noexcept
{
    stEchangeAudio* record = nullptr;
    switch (output)
    {
    case kSortieTrigger:
        record = &SortieTrigger;
        break;
    case kSortieGate:
        record = &SortieGate;
        break;
    case kSortieBoucle:
        record = &SortieBoucle;
        break;
    case kSortieNiveau1:
        record = &SortieNiveau1;
        break;
    case kSortieNiveauLisse1:
        record = &SortieNiveauLisse1;
        break;
    case kSortieNiveau2:
        record = &SortieNiveau2;
        break;
    case kSortieNiveauLisse2:
        record = &SortieNiveauLisse2;
        break;
    default:
        return nullptr;
    }
    ++NbrUtilisateurs;
    return record;
}

void CLeMasque::LibereStructureEchangeSortie(int32_t /*output*/) noexcept
{
    // The sequencer runs every frame whoever holds it: the count only records the holders.
    NbrUtilisateurs = NbrUtilisateurs > 0 ? NbrUtilisateurs - 1 : 0;
}

// ---- the frame ----

float CLeMasque::modulatedCoefficient(const Port& port, float timeMs, float baseCoeff) const noexcept
{
    if (port.count < 1)
        return baseCoeff;
    float sum = 0.0f;
    for (int32_t k = 0; k < port.count; ++k)
    {
        const stEntree& entry = port.entries[static_cast<size_t>(k)];
        if (readable(entry))
            sum += entry.source->signal[0] * entry.amount;
    }
    if (sum == 0.0f)
        return baseCoeff;
    const auto time = static_cast<float>(static_cast<double>(timeMs) *
                                         std::pow(2.0, kOctavesPerUnit * static_cast<double>(sum)));
    return baseCoefficient(std::max(time, kMinTimeMs));
}

void CLeMasque::TraitementModulation() noexcept
{
    CoeffAttaque1 = modulatedCoefficient(EntreeAttaque1, AttaqueMs1, CoeffAttaqueBase1);
    CoeffAttaque2 = modulatedCoefficient(EntreeAttaque2, AttaqueMs2, CoeffAttaqueBase2);
    CoeffRelease1 = modulatedCoefficient(EntreeRelease1, ReleaseMs1, CoeffReleaseBase1);
    CoeffRelease2 = modulatedCoefficient(EntreeRelease2, ReleaseMs2, CoeffReleaseBase2);
}

void CLeMasque::ReInitTrigg() noexcept
{
    std::fill(BufferTrigger.begin(), BufferTrigger.end(), 0.0f);
    std::fill(BufferBoucle.begin(), BufferBoucle.end(), 0.0f);
}

void CLeMasque::TraitementTrame(int32_t count) noexcept
{
    if (!hasBuffers())
        return;
    count = std::clamp<int32_t>(count, 0, TailleTrame);

    // The manual requests come before the start/stop input: a program load leaves a stop request for its
    // first frame, and a note struck in that frame starts the loop through the input; taken after the input,
    // the stop kept the loop standing for as long as the note was held.
    TraitementManualStartStop();
    LectureTrigStartStop();
    TraitementModulation();
    TraitementRedemarrageHorloge();
    if (TypeTempo == kTempoDetecte)
        TraitTriggTap();

    float* trigger = BufferTrigger.data();
    float* gate = BufferGate.data();
    float* boucle = BufferBoucle.data();
    float* niveau1 = BufferNiveau1.data();
    float* niveau2 = BufferNiveau2.data();
    float* lisse1 = BufferNiveauLisse1.data();
    float* lisse2 = BufferNiveauLisse2.data();
    const bool on = MasqueOn != 0;

    for (int32_t s = 0; s < count; ++s)
    {
        const auto i = static_cast<size_t>(s);

        // The clock: position, free-running tap clock, loop turn.
        if (Marche == 1)
            PositionBoucle += 1.0;
        HorlogeEch += 1.0;
        if (HorlogeEch > PeriodeHorloge)
        {
            HorlogeEch -= PeriodeHorloge;
            DernierTap -= PeriodeHorloge;
        }
        // Intended: one loop length per sample, so a restart far beyond the loop pulses once per sample until
        // the position lies within it.
        if (PositionBoucle >= LongueurBoucle)
        {
            PositionBoucle -= LongueurBoucle;
            boucle[i] = 1.0f;
            boucle[0] = 1.0f;
        }

        // The windows, in index order: each one that holds the position takes one attack step, and the last
        // of them writes the outputs.
        const double p = PositionBoucle;
        bool held = false;
        for (size_t j = 0; j < kNbrLocators; ++j)
        {
            if (LocatorOn[j] == 0)
                continue;
            double ws = DebutLocatorEch[j];
            double we = FinLocatorEch[j];
            if (ModeMasque == 1)
            {
                ws = FinLocatorEch[j];
                we = DebutLocatorEch[(j + 1) % kNbrLocators];
                // The window crosses the loop point. Intended: at its very start the position is taken as
                // lying before the loop point, so such a window opens one sample late.
                if (ws > we)
                {
                    if (p > ws)
                        we += LongueurBoucle;
                    else
                        ws -= LongueurBoucle;
                }
            }
            if (!(ws <= p && p < we))
            {
                DansLocator[j] = 0;
                continue;
            }
            held = true;
            if (DansLocator[j] == 0)
            {
                DansLocator[j] = 1;
                if (on)
                {
                    trigger[i] = 1.0f;
                    trigger[0] = 1.0f;
                }
            }
            NiveauLisse1 -= CoeffAttaque1 * (NiveauLisse1 - Niveau1[j]);
            NiveauLisse2 -= CoeffAttaque2 * (NiveauLisse2 - Niveau2[j]);
            if (on)
            {
                gate[i] = 1.0f;
                gate[0] = 1.0f;
                niveau1[i] = Niveau1[j];
                niveau2[i] = Niveau2[j];
                lisse1[i] = NiveauLisse1;
                lisse2[i] = NiveauLisse2;
            }
            else
            {
                trigger[i] = gate[i] = niveau1[i] = niveau2[i] = lisse1[i] = lisse2[i] = 0.0f;
            }
        }

        if (!held)
        {
            NiveauLisse1 -= CoeffRelease1 * NiveauLisse1;
            NiveauLisse2 -= CoeffRelease2 * NiveauLisse2;
            lisse1[i] = on ? NiveauLisse1 : 0.0f;
            lisse2[i] = on ? NiveauLisse2 : 0.0f;
            niveau1[i] = niveau2[i] = 0.0f;
            gate[i] = 0.0f;
            gate[0] = 0.0f;
        }
    }
    FlushDenormalFloat(&NiveauLisse1);
    FlushDenormalFloat(&NiveauLisse2);
}

} // namespace velto
