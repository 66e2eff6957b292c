// CClavier: start-up, sample rate, the voice pool and its priority order, and the patching of the keyboard's
// own outputs and inputs.
#include "engine/keyboard.h"

#include "dsp/signal_utils.h"
#include "engine/keyboard_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velto
{

namespace
{
// kStartPitch is the pitch a voice holds before its first note and after LiberationSEM.
constexpr float kStartPitch = 60.0f;
constexpr int32_t kStartNote = -60;
constexpr float kDefaultFollowRange = 0.25f;
constexpr int32_t kDefaultFollowNote = 60;
constexpr float kDefaultGateMs = 100.0f;
constexpr double kSlowMs = 50.0; // pitch bend near its target
constexpr double kFastMs = 10.0; // pitch bend far from its target
constexpr double kControlMs = 30.0;
constexpr double kAftertouchMs = 30.0;
constexpr float kVariationStep = 0.1f; // variation factor value x 0.1 + 1
constexpr int32_t kStartLowKey = 10;   // key range until the engine programs it
constexpr int32_t kStartHighKey = 80;
constexpr int32_t kMaxOrderText = 16;
constexpr int32_t kMaxKey = kKeyCount - 1;

// Output types and their declared ranges; the others of the 31 slots stay unused.
struct OutputKind
{
    int32_t type;
    int32_t format;
};
// The position i in this table picks the frame at i × frameLength in buffers_, while type picks
// the record in sorties_.
constexpr OutputKind kOutputs[] = {
    {CClavier::kSortiePression, kFormatUnipolar},
    {CClavier::kSortieMolette, kFormatUnipolar},
    {CClavier::kSortieMoletteBipolaire, kFormatBipolar},
    {CClavier::kSortieBend, kFormatBipolar},
    {CClavier::kSortieFootExp, kFormatUnipolar},
    {CClavier::kSortieModExp, kFormatUnipolar},
    {CClavier::kSortiePedale, kFormatUnipolar},
    {CClavier::kSortieTrigg, kFormatNone},
    {CClavier::kSortieSuivi, kFormatBipolar},
    {CClavier::kSortieVelocite, kFormatUnipolar},
    {CClavier::kSortieTouche, kFormatNone},
    {CClavier::kSortiePasA, kFormatUnipolar},
    {CClavier::kSortiePasB, kFormatUnipolar},
};
constexpr int32_t kOutputCount = static_cast<int32_t>(std::size(kOutputs));

// Only these output types keep user counts; GetStructureEchangeSortie and
// LibereStructureEchangeSortie leave the others uncounted.
bool countsUsers(int32_t type) noexcept
{
    return (type >= CClavier::kSortiePression && type <= CClavier::kSortiePedale) ||
           type == CClavier::kSortiePasA || type == CClavier::kSortiePasB;
}
} // namespace

// ChgtFreq runs before the tables are reset and uses the tailleTrame and facteurVariation set just
// above. gateFramesFromMs runs again at the end because the gate lengths in ms are set only
// afterwards.
int32_t CClavier::Init(CGestionClaviers* owner, const VoiceActivity* voices, const VoiceActivity* voices2,
                       float sampleRate, int32_t frameLength, int32_t direct)
{
    gestionnaire = owner;
    voix = voices;
    voix2 = voices2;
    tailleTrame = frameLength;
    modeDirect = direct;
    facteurVariation = 1.0f;
    ChgtFreq(sampleRate);

    // Key table, voices, hold state and counters.
    ageTouche.fill(-1);
    velociteTouche.fill(-1);
    canalTouche.fill(-1);
    compteurAge = 0;
    nbTouchesEnfoncees = 0;
    nbListeTouches = 0;
    listeModifiee = 0;
    nbNotesJouees = 0;
    indexCourant = 0;
    debutGroupe = 0;
    maintienActif = 0;
    etatPedale = 0;
    nbRelaches = 0;
    relachesEnAttente = 0;
    pedaleConnectee = 1;
    listeRelaches.fill(stNote{-1, 0, 0, -1});
    noteVoix.fill(kStartNote);
    velociteVoix.fill(-1);
    hauteurCourante.fill(kStartPitch);
    hauteurRampe.fill(kStartPitch);
    typeAffectation = 0;
    nbVoixParNote = 1;
    legato = 0;
    modeTriphonique = 0;
    bourdon = 0;
    bourdonChange = 0;
    etatAleatoire = 0.1;
    gainAleatoire = 1.0f;
    noteReference = -1;
    suiviReference = 0.0f;

    // Pool and filter.
    canal = -1;
    toucheHaute = kStartHighKey;
    toucheBasse = kStartLowKey;
    ordreVoix.fill(0);
    nbVoix = 0;
    for (int32_t i = 0; i < kVoiceCount; ++i)
        prioriteVoix[static_cast<size_t>(i)] = i;
    triOrdre = 1;
    version = 0;
    toucheDirecte.fill(-1);
    velociteDirecte.fill(-1);
    canalDirecte.fill(-1);
    redeclenchementDirect.fill(-1);
    declenchementGlobal = 0;
    derniereToucheDirecte = -1;

    // Glide, controllers and outputs.
    tempsGlide.fill(1.0f);
    vitesseGlide.fill(1.0f);
    portamentoVoix.fill(0);
    glissandoVoix.fill(0);
    amountGlideActif.fill(0);
    amountGlide.fill(0.0f);
    portamentoLogarithme.fill(0);
    for (auto& s : selectionSuivi)
        s.fill(1);
    plageSuivi.fill(kDefaultFollowRange);
    referenceSuivi.fill(kDefaultFollowNote);
    suiviGlide = 1;
    bendCible = bendCourant = moletteCible = moletteCourante = 0.0f;
    footExpCible = footExpCourant = modExpCible = modExpCourant = 0.0f;
    pressionCible = pressionCourante = 0.0f;
    plageMolette = plageVelocite = plageAftertouch = 1.0f;
    bendVersHauteur = 0.0f;

    // Arpeggiator.
    arpDemande = 0;
    arpEnCours = 0;
    arpAutorise = 1;
    arpAutonome = 0;
    arpPoly = 0;
    arpMode = 0;
    arpOrdre = 0;
    nbOctaves = 1;
    nbRepetitions = 0;
    arpFenetre = 1;
    miseAJourListe = 5;
    sequenceAccords.fill('\0');
    longueurSequence = 4; // four entries that count as 0
    tempsAccumule = 0.0;
    dureePasCourt = 1.0;
    dureePasLong = 1.0;
    phaseSwing = 0;
    occupe = 0;
    dureeGateMs = kDefaultGateMs;
    dureeGateMsNote.fill(kDefaultGateMs);
    arpPosition = 0;
    octaveCourante = 0;
    compteurRepetitions = 1;
    directionDescendante = 0;
    compteurPas = 0;
    arpRedemarrage = 1;
    finDeCycle = 0;
    tailleFenetre = decalageFenetre = debutFenetre = finFenetre = 0;
    nbrPasMotif = 0;
    nbListeArp = 0;
    nbVoixParNoteArp = 1;
    noteArpMono = -1;
    decompteMono = 0;
    notesArpPoly.fill(-1);
    decomptePoly.fill(0);
    nbNotesArpPoly = 0;
    modePas = 0;
    nbrPasTable = -1;
    pasCourant = pasPrecedent = 0;
    nbPasActifs = 1;
    tablePasA.fill(0.0f);
    tablePasB.fill(0.0f);
    tablePasSilence.fill(0.0f);

    // Output buffers: thirteen outputs and the silent source of free input entries.
    const auto n = static_cast<size_t>(frameLength);
    // One vector holds the thirteen output frames followed by a silent frame. The records point
    // into it, so they are set up only after assign, which may move the storage.
    buffers_.assign(n * static_cast<size_t>(kOutputCount + 1), 0.0f);
    // Slots left out of the output table keep a default record; GetStructureEchangeSortie refuses
    // any slot whose signal is null.
    for (auto& record : sorties_)
        record = stEchangeAudio{};
    for (int32_t i = 0; i < kOutputCount; ++i)
    {
        const auto& kind = kOutputs[i];
        initEchange(sorties_[static_cast<size_t>(kind.type)], kTypeSortieSignal, kCadenceTrame, kind.format,
                    buffers_.data() + static_cast<size_t>(i) * n);
    }
    // The silent source is per-sample and starts zeroed; every pitch and glide-time input port is
    // cleared onto it.
    initEchange(silence_, kTypeSortieSignal, kCadenceSample, kFormatNone,
                buffers_.data() + static_cast<size_t>(kOutputCount) * n);
    for (auto& users : utilisateurs_)
        users.reset();
    // Nothing has been written yet, so clearOnceIfWritten has nothing to zero.
    ecrit_.fill(0);
    for (auto& port : entreeHauteur_)
        port.clear(&silence_);
    for (auto& port : entreeTempsGlide_)
        port.clear(&silence_);
    entreeGlide_ = nullptr;

    // The rates came first; the glide rates keep their start value until a glide time is set.
    gateFramesFromMs();
    return 0;
}

void CClavier::ChgtFreq(float sampleRate) noexcept
{
    // The arpeggio notes that sound keep the rest of their gate in time: their countdowns of frames follow
    // the new rate.
    if (frequence > 0.0f && sampleRate > 0.0f)
    {
        const double ratio = static_cast<double>(sampleRate) / static_cast<double>(frequence);
        // A countdown of n sounds n + 1 more frames.
        const auto rescale = [ratio](int32_t& countdown)
        {
            // A negative countdown means no note and is left alone. Doubling the rate turns 4 into
            // round(5 × 2) − 1 = 9. The result stays within 0 to kMaxGateFrames.
            if (countdown < 0)
                return;
            const double left = std::round(static_cast<double>(countdown + 1) * ratio);
            countdown =
                static_cast<int32_t>(std::clamp(left - 1.0, 0.0, static_cast<double>(kMaxGateFrames)));
        };
        rescale(decompteMono);
        for (int32_t& frames : decomptePoly)
            rescale(frames);
    }
    frequence = sampleRate;
    // At 48000 Hz this gives 48 samples per ms, and a 64-sample frame lasts 64 / 48 ≈ 1.33 ms.
    echantillonsParMs = sampleRate / 1000.0f;
    msParTrame = static_cast<double>(tailleTrame) / static_cast<double>(echantillonsParMs);
    coefLent = smoothingCoefficient(echantillonsParMs, kSlowMs, 1);
    coefRapide = smoothingCoefficient(echantillonsParMs, kFastMs, 1);
    coefControle = smoothingCoefficient(echantillonsParMs, kControlMs, 1);
    coefAftertouch = smoothingCoefficient(echantillonsParMs, kAftertouchMs, 1);
    gateFramesFromMs();
    // Intended: every voice takes the variation factor that was set last, whichever voice it was sent for.
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        echantillonsParMsVoix[static_cast<size_t>(v)] = echantillonsParMs * facteurVariation;
        // Glide rates are recomputed from the stored times so they follow the new rate.
        SetPortamentoTime(v, tempsGlide[static_cast<size_t>(v)]);
    }
}

void CClavier::Fin() noexcept
{
    // The records are nulled before the storage is freed, so GetStructureEchangeSortie refuses
    // every output after Fin.
    for (auto& record : sorties_)
        record.signal = nullptr;
    silence_.signal = nullptr;
    buffers_ = {};
}

void CClavier::SetReglage(int32_t voice, float value) noexcept
{
    // An out-of-range voice changes nothing, not even the shared factor. Value 0.9 gives 1.09, so
    // that voice counts 9 % more samples per ms.
    if (voice < 0 || voice >= kVoiceCount)
        return;
    facteurVariation = value * kVariationStep + 1.0f;
    echantillonsParMsVoix[static_cast<size_t>(voice)] = echantillonsParMs * facteurVariation;
}

void CClavier::ProgrammationClavier(int32_t low, int32_t high, int32_t channel) noexcept
{
    // The key table has 128 entries: the range is kept inside it.
    low = std::clamp(low, 0, kMaxKey);
    // Note-offs go out before the new bounds are stored, so each one passes through the old
    // filter. Moving from 10..80 to 5..90 sends note-offs for keys 80 to 89 and 5 to 9.
    high = std::clamp(high, 0, kMaxKey);
    // Keys leaving or joining the range at either end get a note-off through the old filter.
    for (int32_t key = toucheHaute; key < high; ++key)
        TraitementNote(stNote{key, 0, 0, -1});
    for (int32_t key = low; key < toucheBasse; ++key)
        TraitementNote(stNote{key, 0, 0, -1});
    canal = channel;
    toucheHaute = high;
    toucheBasse = low;
}

int32_t CClavier::priorityRank(int32_t voice) const noexcept
{
    // A linear search: the first place that holds the voice gives its rank.
    for (int32_t i = 0; i < kVoiceCount; ++i)
        if (prioriteVoix[static_cast<size_t>(i)] == voice)
            return i;
    return kVoiceCount; // a voice the priority list leaves out ranks after every listed one
}

bool CClavier::IsInfOdreSEM(int32_t a, int32_t b) const noexcept
{
    // A strict comparison: two voices of equal rank never compare lower, so the sort leaves them
    // where they are.
    return priorityRank(a) < priorityRank(b);
}

// An exchange sort over the pool: after pass i, place i holds the highest-priority voice among the
// remaining ones. With triOrdre at 0 the pool keeps the order in which voices were added.
void CClavier::sortOrder() noexcept
{
    if (!triOrdre)
        return;
    for (int32_t i = 0; i < nbVoix; ++i)
        for (int32_t j = i; j < nbVoix; ++j)
            if (IsInfOdreSEM(ordreVoix[static_cast<size_t>(j)], ordreVoix[static_cast<size_t>(i)]))
                std::swap(ordreVoix[static_cast<size_t>(i)], ordreVoix[static_cast<size_t>(j)]);
}

void CClavier::AffectationSEM(int32_t voice) noexcept
{
    // The voice is appended and the pool resorted. Whether the voice is already in the pool is not
    // checked here; IsAlreadyAffected answers that.
    if (voice < 0 || voice >= kVoiceCount || nbVoix >= kVoiceCount)
        return;
    ordreVoix[static_cast<size_t>(nbVoix)] = voice;
    ++nbVoix;
    sortOrder();
}

void CClavier::LiberationSEM(int32_t voice) noexcept
{
    if (voice < 0 || voice >= kVoiceCount)
        return;
    for (int32_t p = 0; p < nbVoix; ++p)
    {
        if (ordreVoix[static_cast<size_t>(p)] != voice)
            continue;
        for (int32_t i = p; i + 1 < nbVoix; ++i)
            ordreVoix[static_cast<size_t>(i)] = ordreVoix[static_cast<size_t>(i + 1)];
        TriggOnOff(voice, 0);
        nbVoix = std::max(0, nbVoix - 1);
        // Cursors past the removed place shift down with the list so they keep pointing at the
        // same voice. Pool 3, 5, 7 with indexCourant 2 on voice 7, after removing 5, gives pool 3,
        // 7 with indexCourant 1.
        if (indexCourant > p)
            indexCourant = std::max(0, indexCourant - 1);
        if (debutGroupe > p)
            debutGroupe = std::max(0, debutGroupe - 1);
        break;
    }
    const auto v = static_cast<size_t>(voice);
    // The pitch reset runs even when the voice was not in the pool.
    hauteurCourante[v] = kStartPitch;
    hauteurRampe[v] = kStartPitch;
    noteVoix[v] = static_cast<int32_t>(kStartPitch);
    MajSuiviClavier(kStartPitch, kStartPitch, voice);
}

int32_t CClavier::IsAlreadyAffected(int32_t voice) const noexcept
{
    for (int32_t p = 0; p < nbVoix; ++p)
        if (ordreVoix[static_cast<size_t>(p)] == voice)
            return 1;
    return 0;
}

void CClavier::SetOrdreSEM(const char* text) noexcept
{
    if (!text)
        return;
    // The bound of 17 stops the read at 17 characters even on an unterminated text. A text longer
    // than 16 characters is rejected whole and the order is left unchanged.
    const size_t length = strnlen(text, kMaxOrderText + 1);
    if (length > static_cast<size_t>(kMaxOrderText))
        return;
    prioriteVoix.fill(-1);
    int32_t place = 0;
    for (; place < static_cast<int32_t>(length); ++place)
    {
        const char c = text[place];
        int32_t voice = -1;
        // '1' to '9' name voices 0 to 8 and 'a' to 'g' voices 9 to 15. Any other character holds a
        // place with -1, which ranks no voice. "21" ranks voice 1, then voice 0, then voices 2
        // onward.
        if (c >= '1' && c <= '9')
            voice = c - '1';
        else if (c >= 'a' && c <= 'g')
            voice = c - 'a' + 9;
        prioriteVoix[static_cast<size_t>(place)] = voice;
    }
    // Intended: voices the text leaves out follow in increasing order; past the last place each one
    // overwrites it, so a text that repeats a voice leaves another out of the list.
    const int32_t named = place;
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        bool listed = false;
        for (int32_t i = 0; i < named; ++i)
            listed = listed || prioriteVoix[static_cast<size_t>(i)] == v;
        if (listed)
            continue;
        prioriteVoix[static_cast<size_t>(std::min(place, kVoiceCount - 1))] = v;
        ++place;
    }
    sortOrder();
}

// ---- Patching -------------------------------------------------------------------------------------------

const float* CClavier::output(int32_t type) const noexcept
{
    // Returns the raw frame without counting a user, unlike GetStructureEchangeSortie.
    if (type < 0 || type >= kKeyboardOutputSlots)
        return nullptr;
    return sorties_[static_cast<size_t>(type)].signal;
}

stEchangeAudio* CClavier::GetStructureEchangeSortie(int32_t type) noexcept
{
    if (type < 0 || type >= kKeyboardOutputSlots || sorties_[static_cast<size_t>(type)].signal == nullptr)
        return nullptr;
    if (countsUsers(type))
    {
        // Taking the bipolar wheel also takes the wheel, because the bipolar output is computed
        // from it; LibereStructureEchangeSortie releases both.
        utilisateurs_[static_cast<size_t>(type)].take();
        // The bipolar wheel output is computed from the wheel output.
        if (type == kSortieMoletteBipolaire)
            utilisateurs_[static_cast<size_t>(kSortieMolette)].take();
    }
    return &sorties_[static_cast<size_t>(type)];
}

void CClavier::LibereStructureEchangeSortie(int32_t type, int32_t) noexcept
{
    if (type < 0 || type >= kKeyboardOutputSlots || !countsUsers(type))
        return;
    utilisateurs_[static_cast<size_t>(type)].release();
    if (type == kSortieMoletteBipolaire)
        utilisateurs_[static_cast<size_t>(kSortieMolette)].release();
}

int32_t CClavier::ConnectionEntree(int32_t type, stEchangeAudio* source, int32_t sourceId, int32_t voice,
                                   int32_t bipolaire, int32_t additif) noexcept
{
    // The glide input is one pointer shared by all voices. Voice and source are not checked, a new
    // connection replaces the old one, and a null source clears it.
    if (type == kEntreeGlide)
    {
        entreeGlide_ = source;
        return 0;
    }
    if (voice < 0 || voice >= kVoiceCount || !source)
        return 0;
    if (type == kEntreeModulationHauteur)
        return entreeHauteur_[static_cast<size_t>(voice)].connect(source, sourceId, bipolaire, additif);
    if (type == kEntreeTempsGlide)
        return entreeTempsGlide_[static_cast<size_t>(voice)].connect(source, sourceId, bipolaire, additif);
    return 0;
}

void CClavier::DeconnectionEntree(int32_t type, int32_t sourceId, int32_t voice) noexcept
{
    if (type == kEntreeGlide)
    {
        entreeGlide_ = nullptr;
        return;
    }
    if (voice < 0 || voice >= kVoiceCount)
        return;
    if (type == kEntreeModulationHauteur)
        entreeHauteur_[static_cast<size_t>(voice)].disconnect(sourceId);
    else if (type == kEntreeTempsGlide)
        entreeTempsGlide_[static_cast<size_t>(voice)].disconnect(sourceId);
}

// Takes the source id before the type, the reverse of ConnectionEntree's order; the glide input
// has no amount.
void CClavier::AmountConnectionEntree(int32_t sourceId, int32_t type, int32_t, float amount,
                                      int32_t voice) noexcept
{
    if (voice < 0 || voice >= kVoiceCount)
        return;
    if (type == kEntreeModulationHauteur)
        entreeHauteur_[static_cast<size_t>(voice)].setAmount(sourceId, amount);
    else if (type == kEntreeTempsGlide)
        entreeTempsGlide_[static_cast<size_t>(voice)].setAmount(sourceId, amount);
}

void CClavier::clearOutput(int32_t type) noexcept
{
    std::fill_n(out(type), tailleTrame, 0.0f);
}

void CClavier::clearOnceIfWritten(int32_t type) noexcept
{
    // The written flag limits zeroing to the first frame after an output was written, so an idle
    // output is not cleared again every frame.
    if (ecrit_[static_cast<size_t>(type)])
    {
        clearOutput(type);
        ecrit_[static_cast<size_t>(type)] = 0;
    }
}

} // namespace velto
