// CEnveloppe — the voice's envelope generator.
#include "modules/envelope.h"

#include "dsp/shared_state.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

namespace velto
{

namespace
{

// Shared count of live envelopes. The constructor increments it, the destructor decrements it, and
// instanceCount reports it.
InstanceCounter sCptInstance;

constexpr double kSampleFlush = 1e-38; // per-sample one-sided flush of both smoothers
constexpr double kFrameFlush = 1e-20;  // end-of-frame flush, and the level below which a release starts at 0
constexpr float kMinAttackMs = 0.001f; // setter floors
constexpr float kMinDecayMs = 0.1f;
constexpr float kMinSlopMs = 1.0f;
constexpr float kMinReleaseMs = 10.0f;
constexpr float kMinModAttackMs = 0.1f; // floors of a modulated time
constexpr float kMinModDecayMs = 0.3f;
constexpr float kMaxModReleaseMs = 20000.0f; // cap of a modulated release, version 1
constexpr float kNoCeiling = std::numeric_limits<float>::infinity();
constexpr float kFastReleaseMs = 10.0f;
constexpr float kSustainGlideMs = 2.0f;
// Time modulation is exponential: a port sum of 0.5 gives 2^4, so a 16 times longer time, and a
// sum of -0.25 gives 2^-2, a quarter of the time.
constexpr float kOctavesPerUnit = 8.0f;    // a time-port sum of 1 stretches the time by 2^8
constexpr float kOnOffMsPerUnit = 1000.0f; // an on/off-port sum of 1 adds a second
constexpr float kSecondOrderRatio = 0.75f; // second smoother's rate relative to the first
constexpr float kMsPerMinute = 60000.0f;

// Sample counts from float products; values outside the int range saturate (their conversion is undefined),
// one above the smallest int so that a single count-down step stays defined.
int32_t truncSamples(float samples) noexcept
{
    // NaN counts as zero samples, so a NaN duration gives no delay, hold or pause rather than an
    // undefined conversion.
    if (std::isnan(samples))
        return 0;
    // 2147483648 is 2^31 and is exact in a float, so this catches every product too large for
    // int32. For example, 44.1 samples/ms times 1e8 ms saturates to the int maximum.
    if (samples >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (samples <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min() + 1;
    // Truncates toward zero: 44.1 samples/ms times 0.5 ms gives 22.05, which becomes 22 samples.
    return static_cast<int32_t>(samples);
}

// Reads only sample 0 of the source, so every modulation and trigger input is sampled once per
// frame. The caller must check readable first.
float firstValue(const stEntree& entry) noexcept
{
    return entry.source->signal[0];
}

bool readable(const stEntree& entry) noexcept
{
    return entry.source != nullptr && entry.source->signal != nullptr;
}

// Finished and off are both treated as stopped: gate logic, release entry and the frame path all
// use this test to skip the stage machine.
bool stopped(int32_t etat) noexcept
{
    return etat == CEnveloppe::kEtatFini || etat == CEnveloppe::kEtatOff;
}

} // namespace

// Hands each of the twelve input ports the neutral record through clear before any connection
// exists. Init repeats this so a re-initialised envelope starts with its ports as after
// construction.
CEnveloppe::CEnveloppe()
{
    sCptInstance.increment();
    for (Port* port : {&EntreeSustain, &EntreeTempsAttaque, &EntreeTempsDecay, &EntreeTempsRelease,
                       &EntreeTempsOn, &EntreeTempsOff, &EntreeNiveauAttaque, &EntreeNiveauSortie,
                       &EntreeTrigger, &EntreeReleaseRapide, &EntreeGate, &EntreeAux})
        port->clear(&SortieNeutre);
}

CEnveloppe::~CEnveloppe()
{
    sCptInstance.decrement();
}

int64_t CEnveloppe::instanceCount() noexcept
{
    return sCptInstance.value();
}

// Resets every setting to its default. A negative frame length becomes 0. Always returns 0.
int32_t CEnveloppe::Init(float sampleRate, int32_t frameLength)
{
    TailleTrame = std::max<int32_t>(frameLength, 0);
    Version = 0;
    FacteurReglage = 1.0f;
    Trigged = 0;
    // Seuil is 0.001. Each stage ends once the smoothed level comes within this distance of its
    // level, so no stage waits for an asymptote.
    Seuil = static_cast<float>(std::pow(10.0, -3.0));
    // The attack aims 1.4 times past the peak, the decay aims at 0.8 times the sustain, and the
    // release aims DecalageFin below the end level. Each target lies beyond its transition level,
    // so it is crossed in finite time.
    FacteurDepassement = 1.4f;
    FacteurSustain = 0.8f;
    FacteurSlop = 1.0f;
    DecalageFin = 0.2f;

    ModeMulti = 0;
    EtapeMulti = 0;
    NbrEtapesMulti = 1;
    NiveauMulti = 1.0f;
    ModeTempsOff = 0;
    Boucle = 0;
    Gate = 0;
    MaintienGate = 0;
    SortiesEcrites = 0;
    Lissage1 = 0.0;
    Lissage2 = 0.0;
    ReleaseRapideFaite = 0;
    // A coefficient of 1 makes a smoother jump to its target in one sample. These stay in effect
    // until the first runModulation.
    CoeffAttaqueModule = CoeffDecayModule = CoeffSlopModule = CoeffReleaseModule = 1.0f;
    CptDelay = CptOff = CptOn = 0;
    DureeOff = 1.0f;
    DureeOn = 0.0f;
    DureeDelay = 0.0f;
    SustainModule = 1.0f;
    FractionSlop = 1.0f;
    NiveauSortieRegle = NiveauSortieModule = 1.0f;
    NiveauFin = 0.0f;
    Crete = CreteModulee = NiveauSlopNote = 1.0f;
    SustainRegle = 0.0f;
    NiveauDebutRegle = 0.0f;
    CreteReglee = 1.0f;
    DureeAttaque = DureeDecay = DureeRelease = DureeSlop = 1.0f;

    // Must follow the Duree assignments above, because ChgtFreq derives every coefficient and
    // sample count from them.
    ChgtFreq(sampleRate);
    ReleaseActive = 1;

    // The buffers are sized and zeroed before initEchange, because the exchange records keep each
    // vector's data pointer. Reallocating afterwards would leave those pointers dangling.
    const auto frame = static_cast<size_t>(TailleTrame);
    for (std::vector<float>* buffer :
         {&BufferUnipolaire, &BufferUnipolaireNiveau, &BufferBipolaire, &BufferBipolaireNiveau, &SommeTrigger,
          &SommeReleaseRapide, &SommeGate, &BufferNeutre})
        buffer->assign(frame, 0.0f);
    initEchange(SortieUnipolaire, kTypeSortieSignal, kCadenceSample, kFormatUnipolar,
                BufferUnipolaire.data());
    initEchange(SortieUnipolaireNiveau, kTypeSortieSignal, kCadenceSample, kFormatUnipolar,
                BufferUnipolaireNiveau.data());
    initEchange(SortieBipolaire, kTypeSortieSignal, kCadenceSample, kFormatBipolar, BufferBipolaire.data());
    initEchange(SortieBipolaireNiveau, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                BufferBipolaireNiveau.data());
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    // With no users, TraitementEnveloppe computes none of the derived level and bipolar buffers
    // until an output is taken.
    NbrUtilisateursUnipolaire = NbrUtilisateursUnipolaireNiveau = 0;
    NbrUtilisateursBipolaire = NbrUtilisateursBipolaireNiveau = 0;

    Etat = kEtatOff;
    for (Port* port : {&EntreeSustain, &EntreeTempsAttaque, &EntreeTempsDecay, &EntreeTempsRelease,
                       &EntreeTempsOn, &EntreeTempsOff, &EntreeNiveauAttaque, &EntreeNiveauSortie,
                       &EntreeTrigger, &EntreeReleaseRapide, &EntreeGate, &EntreeAux})
        port->clear(&SortieNeutre);
    users_.reset();
    // Order 0 makes every stage a single smoother; only order 1 adds the second pole (see
    // secondRate).
    OrdreAttaque = OrdreDecay = OrdreRelease = 0;
    return 0;
}

// Frees every buffer and nulls the records' signal pointers. Afterwards the frame methods return
// early through hasBuffers until Init runs again.
void CEnveloppe::Fin()
{
    for (std::vector<float>* buffer :
         {&BufferUnipolaire, &BufferUnipolaireNiveau, &BufferBipolaire, &BufferBipolaireNiveau, &SommeTrigger,
          &SommeReleaseRapide, &SommeGate, &BufferNeutre})
        *buffer = {};
    for (stEchangeAudio* record : {&SortieUnipolaire, &SortieUnipolaireNiveau, &SortieBipolaire,
                                   &SortieBipolaireNiveau, &SortieNeutre})
        record->signal = nullptr;
}

// One-pole coefficient 1 - exp(-1 / samples). For 10 ms at 44.1 samples/ms there are 441 samples,
// giving about 0.002265. A step then covers about 63 % of the remaining distance over timeMs.
float CEnveloppe::timeCoefficient(float timeMs) const noexcept
{
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(EchParMs * timeMs)));
}

void CEnveloppe::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    // At 48000 Hz, FreqEchMs is 48. EchParMs also applies the tuning factor, so SetReglage
    // stretches every time.
    FreqEchMs = 0.001f * sampleRate;
    EchParMs = FreqEchMs * FacteurReglage;
    CoeffAttaque = timeCoefficient(DureeAttaque);
    // Intended: here the decay coefficient takes a single-precision exponential, unlike its setter; sounds
    // were tuned with this slightly different value after a rate change.
    CoeffDecay = 1.0f - std::exp(-1.0f / (EchParMs * DureeDecay));
    CoeffRelease = timeCoefficient(DureeRelease);
    CoeffSlop = timeCoefficient(DureeSlop);
    // Fixed rates: 10 ms for a fast release, or for the release when ReleaseActive is 0, and 2 ms
    // for the glide to a changing sustain level.
    Coeff10ms = timeCoefficient(kFastReleaseMs);
    Coeff2ms = timeCoefficient(kSustainGlideMs);
    // These counts are overwritten by each runModulation, so they matter only until a note is
    // modulated.
    EchOn = truncSamples(EchParMs * DureeOn);
    EchOff = truncSamples(EchParMs * DureeOff);
    EchDelay = truncSamples(EchParMs * DureeDelay);
}

void CEnveloppe::SetReglage(float variation) noexcept
{
    // A variation of 1 gives a factor of 1.1: 10 % more samples per millisecond, so every time is
    // 10 % longer. A variation of -1 makes times 10 % shorter.
    FacteurReglage = 1.0f + 0.1f * variation;
    ChgtFreq(FreqEch);
}

// ---- setters ----

void CEnveloppe::TempsAttaque(float time) noexcept
{
    // Floor of 0.001 ms. For example, a time of 0 is stored as 0.001 ms, about 0.04 samples at
    // 44.1 kHz, which gives a coefficient close to 1 (a near instant attack).
    DureeAttaque = time < kMinAttackMs ? kMinAttackMs : time;
    CoeffAttaque = timeCoefficient(DureeAttaque);
}

void CEnveloppe::TempsDecay(float time) noexcept
{
    DureeDecay = time < kMinDecayMs ? kMinDecayMs : time;
    CoeffDecay = timeCoefficient(DureeDecay);
}

void CEnveloppe::TempsSlop(float time) noexcept
{
    DureeSlop = time < kMinSlopMs ? kMinSlopMs : time;
    CoeffSlop = timeCoefficient(DureeSlop);
}

void CEnveloppe::TempsRelease(float time) noexcept
{
    DureeRelease = time < kMinReleaseMs ? kMinReleaseMs : time;
    CoeffRelease = timeCoefficient(DureeRelease);
}

void CEnveloppe::TempsOn(float time) noexcept
{
    // No floor here: a zero or negative time makes EchOn non-positive, and advanceAttack then
    // skips the hold stage.
    DureeOn = time;
    EchOn = truncSamples(EchParMs * time);
}

void CEnveloppe::TempsOff(float time) noexcept
{
    DureeOff = time;
    EchOff = truncSamples(EchParMs * time);
}

void CEnveloppe::TempsDelay(float time, double tempoFactor, float tempo, int32_t sync) noexcept
{
    float delay = time;
    // With sync on and a non-zero tempo, the time is replaced by beat lengths. At tempo 120 the
    // beat is 500 ms. A factor of 2 gives 1000 ms, while a factor of -4 divides the beat: 500 / 4
    // = 125 ms.
    if (sync != 0 && tempo != 0.0f)
    {
        const float beat = kMsPerMinute / tempo;
        delay = tempoFactor < 0.0 ? static_cast<float>(-static_cast<double>(beat) / tempoFactor)
                                  : static_cast<float>(static_cast<double>(beat) * tempoFactor);
    }
    DureeDelay = delay;
    EchDelay = truncSamples(EchParMs * delay);
}

void CEnveloppe::SetOutLevel(float level) noexcept
{
    NiveauSortieRegle = level;
    // Marks the outputs dirty so the next stopped frame rewrites the end values with the new level
    // (writeEndValues reads NiveauSortieRegle).
    SortiesEcrites = 1;
}

void CEnveloppe::SetOrdre(int32_t attack, int32_t decay, int32_t release, int32_t offTimeMode,
                          int32_t loop) noexcept
{
    // Order 1 turns the attack, decay/slope or release into two cascaded smoothers; any other
    // value leaves it first order.
    OrdreAttaque = attack;
    OrdreDecay = decay;
    OrdreRelease = release;
    ModeTempsOff = offTimeMode;
    Boucle = loop;
}

void CEnveloppe::TypeMulti(int32_t type, int32_t steps) noexcept
{
    ModeMulti = type;
    // Stores steps + 1 stages, so 3 extra steps give 4 stages, numbered 0 to 3. INT_MAX is kept as
    // is so the increment cannot overflow.
    NbrEtapesMulti = steps == std::numeric_limits<int32_t>::max() ? steps : steps + 1;
}

// ---- patching ----

CEnveloppe::Port* CEnveloppe::modulationPort(int32_t port) noexcept
{
    // Only the eight modulation ids map to a list. Trigger ids and unknown ids give null, so
    // connecting returns 0 and disconnect or amount changes do nothing.
    switch (port)
    {
    case kPortSustain:
        return &EntreeSustain;
    case kPortTempsAttaque:
        return &EntreeTempsAttaque;
    case kPortTempsDecay:
        return &EntreeTempsDecay;
    case kPortTempsRelease:
        return &EntreeTempsRelease;
    case kPortNiveauAttaque:
        return &EntreeNiveauAttaque;
    case kPortTempsOn:
        return &EntreeTempsOn;
    case kPortTempsOff:
        return &EntreeTempsOff;
    case kPortNiveauSortie:
        return &EntreeNiveauSortie;
    default:
        return nullptr;
    }
}

CEnveloppe::Port* CEnveloppe::triggerPort(int32_t port) noexcept
{
    switch (port)
    {
    case kPortTrigger:
        return &EntreeTrigger;
    case kPortGate:
        return &EntreeGate;
    case kPortAux:
        return &EntreeAux;
    case kPortReleaseRapide:
        return &EntreeReleaseRapide;
    default:
        return nullptr;
    }
}

int32_t CEnveloppe::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                     int32_t additif) noexcept
{
    Port* list = modulationPort(port);
    return list != nullptr ? list->connect(source, id, bipolaire, additif) : 0;
}

int32_t CEnveloppe::ConnectionTrigg(int32_t port, stEchangeAudio* source, int32_t id) noexcept
{
    Port* list = triggerPort(port);
    // Trigger entries are always connected as unipolar and non-additive.
    return list != nullptr ? list->connect(source, id, 0, 0) : 0;
}

void CEnveloppe::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (Port* list = modulationPort(port))
        list->disconnect(id);
}

void CEnveloppe::DeconnectionTrigg(int32_t port, int32_t id) noexcept
{
    if (Port* list = triggerPort(port))
        list->disconnect(id);
    // Removing any trigger-side connection ends the note, even for an id that matched no port.
    NoteOff();
}

void CEnveloppe::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/, float amount) noexcept
{
    if (Port* list = modulationPort(port))
        list->setAmount(id, amount);
}

stEchangeAudio* CEnveloppe::GetStructureEchangeSortie(int32_t port) noexcept
{
    // users_.take runs for every call, including an unknown port that returns null. The per-output
    // counts decide which derived buffers TraitementEnveloppe computes.
    users_.take();
    switch (port)
    {
    case kSortieUnipolaire:
        ++NbrUtilisateursUnipolaire;
        return &SortieUnipolaire;
    case kSortieUnipolaireNiveau:
        ++NbrUtilisateursUnipolaireNiveau;
        return &SortieUnipolaireNiveau;
    case kSortieBipolaire:
        ++NbrUtilisateursBipolaire;
        return &SortieBipolaire;
    case kSortieBipolaireNiveau:
        ++NbrUtilisateursBipolaireNiveau;
        return &SortieBipolaireNiveau;
    default:
        return nullptr;
    }
}

void CEnveloppe::LibereStructureEchangeSortie(int32_t port) noexcept
{
    // A count never drops below zero, even on a release without a matching take.
    auto releaseOne = [](int32_t& users) { users = users > 0 ? users - 1 : 0; };
    switch (port)
    {
    case kSortieUnipolaire:
        releaseOne(NbrUtilisateursUnipolaire);
        break;
    case kSortieUnipolaireNiveau:
        releaseOne(NbrUtilisateursUnipolaireNiveau);
        break;
    case kSortieBipolaire:
        releaseOne(NbrUtilisateursBipolaire);
        break;
    case kSortieBipolaireNiveau:
        releaseOne(NbrUtilisateursBipolaireNiveau);
        break;
    default:
        break;
    }
    users_.release();
}

// ---- notes ----

float CEnveloppe::CalculNiveauAttackMulti(int32_t k) const noexcept
{
    // A single step (or none) has no rising ramp to divide: it plays at the full peak.
    if (NbrEtapesMulti <= 1)
        return 1.0f;
    // Stage k rises linearly from SustainModule at k = 0 to 1 at the last stage. With 4 stages and
    // sustain 0.4, stage 1 gets 1 - 0.6 × (2/3) = 0.6, and stage 3 gets 1.
    const float fraction = static_cast<float>(k) / static_cast<float>(NbrEtapesMulti - 1);
    return static_cast<float>(1.0 - (1.0 - static_cast<double>(SustainModule)) *
                                        (1.0 - static_cast<double>(fraction)));
}

void CEnveloppe::NoteOn(int32_t offset) noexcept
{
    Trigged = 1;
    if (Etat == kEtatOff)
    {
        // From off, the note waits in kEtatNoteOnOff. TraitementEnveloppe then holds the first
        // frame and starts the full delay, so the offset is not applied on this path.
        Etat = kEtatNoteOnOff;
    }
    else
    {
        Etat = kEtatDelay;
        // Summed in 64 bits so EchDelay plus a large offset cannot overflow, then clamped to int32
        // with the same min + 1 floor as truncSamples.
        const int64_t start = static_cast<int64_t>(EchDelay) + offset;
        CptDelay = static_cast<int32_t>(std::clamp<int64_t>(start, std::numeric_limits<int32_t>::min() + 1,
                                                            std::numeric_limits<int32_t>::max()));
    }
    // Reads the ports first, so the peak and sustain copied below come from this frame's
    // modulation.
    runModulation(TailleTrame);
    EtapeMulti = 0;
    if (ModeMulti == 1)
        NiveauMulti = NbrEtapesMulti > 1 ? CalculNiveauAttackMulti(0) : 1.0f;
    Crete = CreteModulee;
    // The slope ends at FractionSlop times the peak: with a peak of 1 and a fraction of 0.7, the
    // decay starts once the level falls below 0.701.
    NiveauSlopNote = FractionSlop * Crete;
    Gate = 1;
    ReleaseRapideFaite = 0;
}

void CEnveloppe::NoteOff() noexcept
{
    // In multi mode the state is left as it is and the stages run to their own release. Only a
    // stopped envelope is reset.
    if (ModeMulti == 1)
    {
        // The running steps go on to their own release.
        if (stopped(Etat))
            TraitementSortieFinRelease(TailleTrame);
        Gate = 0;
        MaintienGate = 0;
        return;
    }
    // A stopped envelope gets its end values written immediately; any running stage, attack
    // included, switches straight to release.
    if (stopped(Etat))
        TraitementSortieFinRelease(TailleTrame);
    else
        Etat = kEtatRelease;
    Gate = 0;
    // Intended: a looping envelope keeps cycling after the note ends, until the voice switches it off.
    MaintienGate = Boucle;
}

void CEnveloppe::ForceOff() noexcept
{
    // Jumps to the end level at once and moves to the last multi stage, so a later decay cannot
    // start another stage.
    TraitementSortieFinRelease(TailleTrame);
    ReleaseRapideFaite = 0;
    Gate = 0;
    MaintienGate = 0;
    EtapeMulti = NbrEtapesMulti - 1;
}

void CEnveloppe::SetInActif(int32_t flag) noexcept
{
    // Zero leaves the state unchanged; only a non-zero flag switches the envelope off.
    if (flag != 0)
        Etat = kEtatOff;
}

int32_t CEnveloppe::GetTrigged() noexcept
{
    // Read-and-clear: each NoteOn is reported once.
    const int32_t trigged = Trigged;
    Trigged = 0;
    return trigged;
}

void CEnveloppe::Restart() noexcept
{
    // Clears the trigger sums and the level output but not the other outputs. SortiesEcrites = 1
    // makes the next stopped frame write every end value.
    std::fill(SommeTrigger.begin(), SommeTrigger.end(), 0.0f);
    std::fill(SommeReleaseRapide.begin(), SommeReleaseRapide.end(), 0.0f);
    std::fill(SommeGate.begin(), SommeGate.end(), 0.0f);
    std::fill(BufferUnipolaireNiveau.begin(), BufferUnipolaireNiveau.end(), 0.0f);
    Etat = kEtatOff;
    Gate = 0;
    MaintienGate = 0;
    ReleaseRapideFaite = 0;
    // Clearing everUsed keeps TraitementTrame from running its one-time shutdown frame after a
    // restart.
    users_.everUsed = 0;
    SortiesEcrites = 1;
    // Silence the smoothers too, so that a note in the very next frame starts from 0 as on a fresh envelope.
    Lissage1 = 0.0;
    Lissage2 = 0.0;
}

// ---- frame ----

int32_t CEnveloppe::Traitement() noexcept
{
    return TraitementTrame(TailleTrame);
}

int32_t CEnveloppe::TraitementTrame(int32_t count) noexcept
{
    // An envelope that never reached Init (or was freed) has no buffers to write.
    if (!hasBuffers())
        return Etat;
    // Runs the envelope while some consumer holds an output. The first frame after the last
    // consumer lets go writes the end values once and switches off, and clearing everUsed stops
    // that from repeating.
    if (users_.inUse == 1)
    {
        TraitementEnveloppe(count);
    }
    else if (users_.everUsed == 1)
    {
        users_.everUsed = 0;
        TraitementSortieFinRelease(TailleTrame);
        SortiesEcrites = 0;
        Etat = kEtatOff;
    }
    return Etat;
}

void CEnveloppe::sumTriggers() noexcept
{
    // Only element 0 of each sum buffer is written; the frame logic reads nothing else. Unreadable
    // entries add nothing, so an empty port sums to 0.
    auto sum = [](const Port& port, std::vector<float>& total)
    {
        float value = 0.0f;
        for (int32_t i = 0; i < port.count; ++i)
            if (readable(port.entries[static_cast<size_t>(i)]))
                value += firstValue(port.entries[static_cast<size_t>(i)]);
        total[0] = value;
    };
    sum(EntreeTrigger, SommeTrigger);
    sum(EntreeReleaseRapide, SommeReleaseRapide);
    sum(EntreeGate, SommeGate);
}

// A trigger port takes precedence over the gate port. A gate port alone is only followed when
// off-time mode is 0.
void CEnveloppe::runGateLogic() noexcept
{
    const float gate = SommeGate[0];
    if (ModeTempsOff == 0)
        CptOff = 0;
    if (EntreeTrigger.count >= 1)
    {
        if (SommeTrigger[0] > kGateOnLevel)
        {
            // Intended: a trigger that stays high starts the note again in every frame.
            NoteOn(0);
            MaintienGate = 1;
            // The gate level read in the same frame decides whether the note is held.
            if (gate > kGateOnLevel)
            {
                Gate = 1;
            }
            else
            {
                // A trigger without a held gate plays attack and decay and leaves the sustain at once.
                MaintienGate = 0;
                Gate = 0;
            }
        }
        // The gate falling below the off level ends a held note. In off-time mode only Gate is
        // cleared, and the pause logic decides whether the cycle restarts.
        if (MaintienGate == 1 && Gate == 1 && gate < kGateOffLevel)
        {
            if (ModeTempsOff == 0)
                NoteOff();
            else
                Gate = 0;
        }
    }
    else if (EntreeGate.count >= 1 && ModeTempsOff == 0)
    {
        MaintienGate = 1;
        if (Gate == 0 && gate > kGateOnLevel)
            NoteOn(0);
        if (Gate == 1 && gate < kGateOffLevel)
            NoteOff();
    }
    // A fast release fires at most once per note: ReleaseRapideFaite is cleared only by NoteOn,
    // Restart, ForceOff and the end-of-release reset.
    if (ModeTempsOff == 0 && EntreeReleaseRapide.count >= 1 && SommeReleaseRapide[0] > kGateOnLevel &&
        ReleaseRapideFaite == 0)
    {
        ReleaseRapideFaite = 1;
        if (!stopped(Etat))
            Etat = kEtatReleaseRapide;
    }
}

// The stopped output values: unipolar 0, bipolar -1 (2 × 0 - 1), and the levelled bipolar output
// at -NiveauSortieRegle. TraitementSortieFinRelease runs first for its resets; its unipolar fill
// is then overwritten with 0.
void CEnveloppe::writeEndValues() noexcept
{
    TraitementSortieFinRelease(TailleTrame);
    std::fill(BufferUnipolaireNiveau.begin(), BufferUnipolaireNiveau.end(), 0.0f);
    std::fill(BufferUnipolaire.begin(), BufferUnipolaire.end(), 0.0f);
    std::fill(BufferBipolaire.begin(), BufferBipolaire.end(), -1.0f);
    // Intended: the level as set, not the modulated one.
    std::fill(BufferBipolaireNiveau.begin(), BufferBipolaireNiveau.end(), -NiveauSortieRegle);
}

void CEnveloppe::TraitementEnveloppe(int32_t count) noexcept
{
    if (!hasBuffers())
        return;
    // The order matters: the trigger sums feed the gate logic, which can start or end a note
    // before the stopped test. A stopped envelope writes its end values once, since SortiesEcrites
    // guards the rewrite.
    count = std::clamp(count, 0, TailleTrame);
    sumTriggers();
    runGateLogic();

    if (stopped(Etat))
    {
        if (SortiesEcrites == 1)
            writeEndValues();
        SortiesEcrites = 0;
        return;
    }

    runModulation(count);
    if (Etat == kEtatNoteOnOff)
    {
        // The note's first frame keeps the previous level. The delay then starts from the next
        // frame with the full EchDelay.
        std::fill_n(BufferUnipolaire.begin(), count, static_cast<float>(Lissage1));
        Etat = kEtatDelay;
        CptDelay = EchDelay;
    }
    else
    {
        TraitementSortieEnveloppe(count);
    }

    const float* p = BufferUnipolaire.data();
    const float level = NiveauSortieModule;
    // Derived outputs are computed only when they have users. For a sample of 0.5 at level 0.8,
    // the levelled unipolar value is 0.4, the bipolar value 0 and the levelled bipolar value 0.
    if (NbrUtilisateursUnipolaireNiveau > 0)
        for (int32_t i = 0; i < count; ++i)
            BufferUnipolaireNiveau[static_cast<size_t>(i)] = p[i] * level;
    if (NbrUtilisateursBipolaire > 0)
        for (int32_t i = 0; i < count; ++i)
            BufferBipolaire[static_cast<size_t>(i)] = 2.0f * p[i] - 1.0f;
    if (NbrUtilisateursBipolaireNiveau > 0)
        for (int32_t i = 0; i < count; ++i)
            BufferBipolaireNiveau[static_cast<size_t>(i)] = (2.0f * p[i] - 1.0f) * level;
    SortiesEcrites = 1;
}

void CEnveloppe::TraitementSortieFinRelease(int32_t count) noexcept
{
    count = std::clamp(count, 0, static_cast<int32_t>(BufferUnipolaire.size()));
    // End levels below 1e-20, negative ones included, become exactly 0. Both smoothers restart
    // from that value, so the next note rises from it.
    const float end = static_cast<double>(NiveauFin) < kFrameFlush ? 0.0f : NiveauFin;
    std::fill_n(BufferUnipolaire.begin(), count, end);
    Gate = 0;
    MaintienGate = 0;
    CptOff = 0;
    ReleaseRapideFaite = 0;
    Lissage1 = end;
    Lissage2 = end;
    if (Etat != kEtatOff)
        Etat = kEtatFini;
}

// ---- stage machine ----

float CEnveloppe::secondRate(int32_t order, float rate1) const noexcept
{
    // A rate of 1 makes the second smoother copy the first every sample, so the stage is first
    // order. Order 1 instead runs it at 0.75 times the first rate.
    return order == 1 ? kSecondOrderRatio * rate1 : 1.0f;
}

CEnveloppe::Stage CEnveloppe::stageFor(int32_t etat, float multi, bool multiTargets) const noexcept
{
    Stage stage;
    // With an end level of 0, the release aims at -0.2. The per-sample flush holds both smoothers
    // at 0 once they cross it, so h ends below 0 + Seuil and the stage ends.
    const float endTarget = NiveauFin - DecalageFin;
    switch (etat)
    {
    case kEtatDelay:
        stage.target = Lissage2;
        break;
    case kEtatAttaque:
        // With a peak of 1, the target is 1.4 and the attack ends when h exceeds 0.999. Without
        // order 1, rate1 of 1 puts g at 1.4 immediately and only h moves, at the attack rate.
        stage.target = Crete * FacteurDepassement * multi;
        stage.level = Crete * multi;
        stage.rate1 = OrdreAttaque == 1 ? CoeffAttaqueModule : 1.0f;
        stage.rate2 = OrdreAttaque == 1 ? kSecondOrderRatio * CoeffAttaqueModule : CoeffAttaqueModule;
        break;
    case kEtatMaintien:
        stage.target = Crete;
        break;
    case kEtatSlop:
        stage.target = NiveauSlopNote * FacteurSlop;
        stage.level = NiveauSlopNote;
        stage.rate1 = CoeffSlopModule;
        stage.rate2 = secondRate(OrdreDecay, CoeffSlopModule);
        break;
    case kEtatDecay:
        // In multi mode each stage decays to the end level before the next stage's attack.
        // Otherwise, with sustain 0.5, the decay aims at 0.4 and ends below 0.501.
        stage.target = multiTargets ? endTarget : SustainModule * FacteurSustain;
        stage.level = multiTargets ? NiveauFin : SustainModule;
        stage.rate1 = CoeffDecayModule;
        stage.rate2 = secondRate(OrdreDecay, CoeffDecayModule);
        break;
    case kEtatSustain:
        stage.target = SustainModule;
        // The sustain glides over 2 ms toward the modulated sustain, so sustain modulation moves
        // the level without steps.
        stage.rate1 = Coeff2ms;
        break;
    case kEtatRelease:
        stage.target = endTarget;
        stage.level = NiveauFin;
        stage.rate1 = CoeffReleaseModule;
        stage.rate2 = secondRate(OrdreRelease, CoeffReleaseModule);
        break;
    case kEtatReleaseRapide:
        stage.target = endTarget;
        stage.level = NiveauFin;
        stage.rate1 = Coeff10ms;
        stage.rate2 = secondRate(OrdreRelease, Coeff10ms);
        break;
    default: // finished, off, off-time pause
        stage.target = NiveauFin;
        break;
    }
    return stage;
}

void CEnveloppe::TraitementSortieEnveloppe(int32_t count) noexcept
{
    if (!hasBuffers())
        return;
    count = std::clamp(count, 0, TailleTrame);
    const bool multi = ModeMulti == 1;
    // In multi mode the attack level comes from the current stage at each frame start. If h
    // already exceeds that peak minus Seuil, the stage goes straight to decay. For example, a peak
    // of 0.6 with h at 0.65 skips the attack.
    if (multi && Etat == kEtatAttaque)
        NiveauMulti = NbrEtapesMulti > 1 ? CalculNiveauAttackMulti(EtapeMulti) : 1.0f;
    Stage stage = stageFor(Etat, multi ? NiveauMulti : 1.0f, multi);
    if (multi && Etat == kEtatAttaque && Lissage2 > static_cast<double>(Crete * NiveauMulti - Seuil))
    {
        Etat = kEtatDecay;
        stage = stageFor(kEtatDecay, 1.0f, true);
    }
    // In release, pause or stopped states, a level below 1e-20 is zeroed so no denormal tail
    // carries into the next frame.
    if ((Etat == kEtatRelease || Etat == kEtatReleaseRapide || stopped(Etat) || Etat == kEtatPauseOff) &&
        Lissage2 < kFrameFlush)
    {
        Lissage1 = 0.0;
        Lissage2 = 0.0;
    }

    double g = Lissage1;
    double h = Lissage2;
    // For a first-order stage, g starts from the output smoother so the stage continues from the
    // sound actually produced, without a jump.
    if (stage.rate2 == 1.0)
        g = Lissage2;

    // Both values are flushed to 0 below 1e-38, negative values included, so no smoother goes
    // below 0 even when its target does.
    const auto smooth = [&stage](double& a, double& b)
    {
        a = a + stage.rate1 * (stage.target - a);
        b = b + stage.rate2 * (a - b);
        if (b < kSampleFlush)
            b = 0.0;
        if (a < kSampleFlush)
            a = 0.0;
    };
    float* out = BufferUnipolaire.data();
    // Fast path: if one step leaves both smoothers bit-identical, the sustain has converged and
    // the whole frame gets that value. This is only used when the sustain cannot end within the
    // frame.
    if (Etat == kEtatSustain && !sustainEnds())
    {
        // A held sustain whose smoothers a step no longer moves gives the same sample all frame long.
        double a = g;
        double b = h;
        smooth(a, b);
        if (std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(g) &&
            std::bit_cast<uint64_t>(b) == std::bit_cast<uint64_t>(h))
        {
            std::fill_n(out, count, static_cast<float>(h));
            count = 0;
        }
    }
    // Each sample steps both smoothers, then advance may change the stage. The output is h after
    // advance, so a snap such as g = h = Crete already shows in this sample.
    for (int32_t i = 0; i < count; ++i)
    {
        smooth(g, h);
        advance(stage, g, h);
        out[i] = static_cast<float>(h);
    }
    // Denormal flush at the end of the frame; the stored state is restored from these values by
    // the next frame.
    if (h < kFrameFlush)
        h = 0.0;
    if (g < kFrameFlush)
        g = 0.0;
    Lissage2 = h;
    Lissage1 = g;
}

void CEnveloppe::advance(Stage& stage, double& g, double& h) noexcept
{
    switch (Etat)
    {
    case kEtatDelay:
        advanceDelay(stage, g, h);
        break;
    case kEtatAttaque:
        advanceAttack(stage, g, h);
        break;
    case kEtatMaintien:
        advanceHold(stage, g, h);
        break;
    case kEtatSlop:
        advanceSlope(stage, g, h);
        break;
    case kEtatDecay:
        advanceDecay(stage, g, h);
        break;
    case kEtatSustain:
        advanceSustain(stage, g, h);
        break;
    case kEtatRelease:
        advanceRelease(stage, g, h);
        break;
    case kEtatReleaseRapide:
        advanceFastRelease(stage, g, h);
        break;
    case kEtatPauseOff:
        advanceOffPause(stage, g, h);
        break;
    default: // finished or off
        advanceStopped(stage, g, h);
        break;
    }
}

void CEnveloppe::goTo(Stage& stage, int32_t etat, float multi, bool multiTargets) noexcept
{
    // Changes both the state and the stage used for the rest of the frame, so the next sample
    // already uses the new target and rates.
    Etat = etat;
    stage = stageFor(etat, multi, multiTargets);
}

bool CEnveloppe::below(double h, float level) const noexcept
{
    // For level 0.5, true when h < 0.501: a falling stage ends within Seuil of its level.
    return h < static_cast<double>(level + Seuil);
}

void CEnveloppe::advanceDelay(Stage& stage, double&, double&) noexcept
{
    // The counter is checked after decrementing: EchDelay 3 reaches 2, 1, 0, -1, so the attack
    // starts on the fourth sample, and EchDelay 0 starts it on the first.
    CptDelay -= 1;
    if (CptDelay < 0)
    {
        CptDelay = 0;
        // Intended: an attack entered from the delay inside a frame aims at the full peak; a
        // multi-trigger step's level applies from the next frame on.
        goTo(stage, kEtatAttaque, 1.0f, false);
    }
}

void CEnveloppe::advanceAttack(Stage& stage, double& g, double& h) noexcept
{
    // Every exit from the attack puts g and h exactly at the peak, dropping the first smoother's
    // overshoot target so the next stage starts from the peak.
    if (h > static_cast<double>(stage.level - Seuil))
    {
        if (EchOn > 0)
        {
            CptOn = EchOn;
            g = h = Crete;
            goTo(stage, kEtatMaintien, 1.0f, false);
            // Zero rates hold both smoothers at the peak for the whole hold.
            stage.rate1 = 0.0;
            stage.rate2 = 0.0;
        }
        else if (FractionSlop == 1.0f)
        {
            if (ModeMulti == 1)
            {
                // The last step ends in the release (also when a single step, or none, was asked for). It
                // starts from the step's level like every other peak transition: a first smoother still
                // aiming above the peak would otherwise jump the output past it.
                if (EtapeMulti >= NbrEtapesMulti - 1)
                {
                    goTo(stage, kEtatRelease, 1.0f, false);
                    g = h = Crete * NiveauMulti;
                }
                else
                {
                    goTo(stage, kEtatDecay, 1.0f, true);
                    g = h = Crete * NiveauMulti;
                }
            }
            else
            {
                goTo(stage, kEtatDecay, 1.0f, false);
                g = h = Crete;
            }
        }
        else
        {
            goTo(stage, kEtatSlop, 1.0f, false);
            g = h = Crete;
        }
    }
}

void CEnveloppe::advanceHold(Stage& stage, double& g, double& h) noexcept
{
    // CptOn counts down from EchOn: 441 samples, which is 10 ms at 44.1 kHz, keep the peak before
    // the decay or slope.
    CptOn -= 1;
    if (CptOn <= 0)
    {
        goTo(stage, FractionSlop == 1.0f ? kEtatDecay : kEtatSlop, 1.0f, false);
        g = h = Crete;
    }
}

void CEnveloppe::advanceSlope(Stage& stage, double&, double& h) noexcept
{
    // The slope runs until h falls below its level plus Seuil, then continues as an ordinary
    // decay.
    if (below(h, stage.level))
        goTo(stage, kEtatDecay, 1.0f, false);
}

void CEnveloppe::advanceDecay(Stage& stage, double& g, double& h) noexcept
{
    if (below(h, stage.level))
    {
        if (ModeMulti == 1)
        {
            // Once the last step has played (through the hold), the steps end in the release instead of
            // climbing past the peak for ever.
            if (EtapeMulti >= NbrEtapesMulti - 1)
            {
                goTo(stage, kEtatRelease, 1.0f, false);
            }
            else
            {
                // The next stage's attack uses its own, higher level from CalculNiveauAttackMulti,
                // with multi targets so its decay returns to the end level.
                EtapeMulti += 1;
                NiveauMulti = CalculNiveauAttackMulti(EtapeMulti);
                goTo(stage, kEtatAttaque, NiveauMulti, true);
            }
        }
        else
        {
            goTo(stage, kEtatSustain, 1.0f, false);
            g = h = SustainModule;
        }
    }
}

bool CEnveloppe::sustainEnds() const noexcept
{
    // Sustain is passed straight through in off-time mode, in loop mode, or when no gate holds it.
    return ModeTempsOff == 1 || Boucle == 1 || MaintienGate == 0;
}

void CEnveloppe::advanceSustain(Stage& stage, double&, double&) noexcept
{
    if (sustainEnds())
        goTo(stage, kEtatRelease, 1.0f, false);
}

void CEnveloppe::advanceRelease(Stage& stage, double& g, double& h) noexcept
{
    if (below(h, stage.level))
    {
        // Zero rates freeze both smoothers at the end level whatever the next state.
        stage.rate1 = 0.0;
        stage.rate2 = 0.0;
        if (ModeTempsOff == 1)
        {
            // In off-time mode the envelope pauses for EchOff samples at the end level. A loop
            // with a held gate restarts at the delay; anything else finishes.
            CptOff = EchOff;
            Etat = kEtatPauseOff;
            stage.target = NiveauFin;
        }
        else if (Boucle == 1 && MaintienGate == 1)
        {
            Etat = kEtatDelay;
            CptDelay = EchDelay;
        }
        else
        {
            CptOff = 0;
            Etat = kEtatFini;
        }
        g = h = NiveauFin;
    }
}

// The fast release always finishes; it never pauses or loops.
void CEnveloppe::advanceFastRelease(Stage& stage, double& g, double& h) noexcept
{
    if (below(h, stage.level))
    {
        stage.rate1 = 0.0;
        stage.rate2 = 0.0;
        CptOff = 0;
        Etat = kEtatFini;
        g = h = NiveauFin;
    }
}

void CEnveloppe::advanceOffPause(Stage&, double& g, double& h) noexcept
{
    g = h = NiveauFin;
    // Without loop the pause ends at once. With loop it counts EchOff samples, then restarts
    // unless a held gate has been released (MaintienGate 1 with Gate 0).
    if (Boucle == 0)
    {
        CptOff = 0;
        Etat = kEtatFini;
    }
    else
    {
        CptOff -= 1;
        if (CptOff < 0)
        {
            CptOff = 0;
            if ((MaintienGate == 1 && Gate == 1) || MaintienGate == 0)
            {
                Etat = kEtatDelay;
                CptDelay = EchDelay;
            }
            else
            {
                Etat = kEtatFini;
            }
        }
    }
}

// Stopped states hold the end level and clear the gate flags. Off stays off; any other state
// becomes finished.
void CEnveloppe::advanceStopped(Stage& stage, double& g, double& h) noexcept
{
    g = h = NiveauFin;
    stage.rate1 = 0.0;
    stage.rate2 = 0.0;
    Gate = 0;
    MaintienGate = 0;
    if (Etat != kEtatOff)
        Etat = kEtatFini;
}

// ---- modulation ----

float CEnveloppe::modulatedCoefficient(const Port& port, float time, float floorMs, float setCoefficient,
                                       float ceilingMs) const noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < port.count; ++i)
    {
        const stEntree& entry = port.entries[static_cast<size_t>(i)];
        if (readable(entry))
            sum += firstValue(entry) * entry.amount;
    }
    // No entries, or a sum of exactly 0, keeps the coefficient the setters computed. Otherwise,
    // with 100 ms and a sum of 0.125, the time doubles to 200 ms; a sum of -1 gives about 0.39 ms,
    // which stays above the 0.3 ms decay floor.
    if (port.count < 1 || sum == 0.0f)
        return setCoefficient;
    float t = static_cast<float>(static_cast<double>(time) *
                                 std::pow(2.0, static_cast<double>(kOctavesPerUnit * sum)));
    if (t < floorMs)
        t = floorMs;
    if (t > ceilingMs)
        t = ceilingMs;
    return timeCoefficient(t);
}

int32_t CEnveloppe::modulatedSamples(const Port& port, float time) const noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < port.count; ++i)
    {
        const stEntree& entry = port.entries[static_cast<size_t>(i)];
        if (readable(entry))
            sum += firstValue(entry) * entry.amount;
    }
    if (port.count < 1 || sum == 0.0f)
        return truncSamples(EchParMs * time);
    // On and off times are modulated linearly, at 1000 ms per unit. For example, 50 ms with a sum
    // of 0.1 gives 150 ms, or 6615 samples at 44.1 kHz; a negative result counts as 0.
    const float modulated = time + kOnOffMsPerUnit * sum;
    return truncSamples(EchParMs * (modulated < 0.0f ? 0.0f : modulated));
}

void CEnveloppe::runModulation(int32_t count) noexcept
{
    // Version 0 is the one Init selects; any other value runs version 1.
    if (Version == 0)
        TraitementModulationVersion0(count);
    else
        TraitementModulationVersion1(count);
}

void CEnveloppe::TraitementModulationVersion0(int32_t /*count*/) noexcept
{
    CoeffAttaqueModule =
        modulatedCoefficient(EntreeTempsAttaque, DureeAttaque, kMinModAttackMs, CoeffAttaque, kNoCeiling);
    CoeffDecayModule =
        modulatedCoefficient(EntreeTempsDecay, DureeDecay, kMinModDecayMs, CoeffDecay, kNoCeiling);
    // With ReleaseActive at 0 the release always runs at the fixed 10 ms rate, whatever the
    // release port carries.
    CoeffReleaseModule = ReleaseActive != 0 ? modulatedCoefficient(EntreeTempsRelease, DureeRelease,
                                                                   kMinModDecayMs, CoeffRelease, kNoCeiling)
                                            : Coeff10ms;
    EchOn = modulatedSamples(EntreeTempsOn, DureeOn);
    EchOff = modulatedSamples(EntreeTempsOff, DureeOff);
    CoeffSlopModule = CoeffSlop;

    auto product = [](const Port& port)
    {
        float m = 1.0f;
        for (int32_t i = 0; i < port.count; ++i)
        {
            const stEntree& entry = port.entries[static_cast<size_t>(i)];
            if (readable(entry))
                m *= firstValue(entry) * entry.amount;
        }
        return m;
    };
    // Entries apply in port order: bipolar entries add, the others multiply. A unipolar 0.5 then a
    // bipolar 0.2, both with amount 1, give 1 × 0.5 + 0.2 = 0.7; the reverse order gives (1 + 0.2)
    // × 0.5 = 0.6.
    float outLevel = 1.0f;
    for (int32_t i = 0; i < EntreeNiveauSortie.count; ++i)
    {
        const stEntree& entry = EntreeNiveauSortie.entries[static_cast<size_t>(i)];
        if (!readable(entry))
            continue;
        if (entry.bipolaire == 1)
            outLevel += firstValue(entry) * entry.amount;
        else
            outLevel *= firstValue(entry) * entry.amount;
    }
    NiveauSortieModule = NiveauSortieRegle * std::max(0.0f, outLevel);
    // The peak and sustain multiply their readable entries' value times amount, starting from 1,
    // so an unpatched port leaves the set value. A negative product is clamped to 0.
    CreteModulee = CreteReglee * std::max(0.0f, product(EntreeNiveauAttaque));
    SustainModule = SustainRegle * std::max(0.0f, product(EntreeSustain));
}

void CEnveloppe::TraitementModulationVersion1(int32_t /*count*/) noexcept
{
    CoeffAttaqueModule =
        modulatedCoefficient(EntreeTempsAttaque, DureeAttaque, kMinModAttackMs, CoeffAttaque, kNoCeiling);
    CoeffDecayModule =
        modulatedCoefficient(EntreeTempsDecay, DureeDecay, kMinModDecayMs, CoeffDecay, kNoCeiling);
    // Unlike version 0, the modulated release time is capped at 20 s.
    CoeffReleaseModule = ReleaseActive != 0
                             ? modulatedCoefficient(EntreeTempsRelease, DureeRelease, kMinModDecayMs,
                                                    CoeffRelease, kMaxModReleaseMs)
                             : Coeff10ms;
    EchOn = modulatedSamples(EntreeTempsOn, DureeOn);
    EchOff = modulatedSamples(EntreeTempsOff, DureeOff);
    CoeffSlopModule = CoeffSlop;

    // Starts from 1 and adds each entry: a unipolar 0.5 with amount 0.4 gives 1.2, and a bipolar
    // entry adds 2ua - 1.
    auto offsetSum = [](const Port& port)
    {
        float m = 1.0f;
        for (int32_t i = 0; i < port.count; ++i)
        {
            const stEntree& entry = port.entries[static_cast<size_t>(i)];
            if (!readable(entry))
                continue;
            const float u = firstValue(entry);
            if (entry.bipolaire == 1)
                m += 2.0f * u * entry.amount - 1.0f;
            else
                m += u * entry.amount;
        }
        return m;
    };

    if (EntreeNiveauSortie.count < 1)
    {
        // Without entries, the set output level is used unchanged.
        NiveauSortieModule = NiveauSortieRegle;
    }
    else
    {
        float sum = 0.0f;
        float lastAmount = 0.0f;
        for (int32_t i = 0; i < EntreeNiveauSortie.count; ++i)
        {
            const stEntree& entry = EntreeNiveauSortie.entries[static_cast<size_t>(i)];
            if (!readable(entry))
                continue;
            const float u = firstValue(entry);
            // Intended: a bipolar entry adds 2u - 1 without its amount; the last amount read then scales the
            // whole sum.
            sum += entry.bipolaire == 1 ? 2.0f * u - 1.0f : u * entry.amount;
            lastAmount = entry.amount;
        }
        // Example: one bipolar entry with u = 0.2 and amount 0.5 gives a sum of -0.6, and 1 - 0.6
        // × 0.5 = 0.7 times the set level. The result is always clamped to the range 0 to 1.
        NiveauSortieModule = NiveauSortieRegle * std::clamp(1.0f + sum * lastAmount, 0.0f, 1.0f);
    }
    CreteModulee = CreteReglee * std::max(0.0f, offsetSum(EntreeNiveauAttaque));
    SustainModule = SustainRegle * std::max(0.0f, offsetSum(EntreeSustain));
}

} // namespace velto
