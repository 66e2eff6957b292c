// CClavier — the engine's keyboard: key table and hold pedal, voice assignment by play type, glide and
// performance controllers with the voices' pitch, velocity and aftertouch outputs, and the arpeggiator.
//
// Threads: every call runs under the engine's lock, frames on the audio thread and settings on whichever
// thread programs the engine; the keyboard itself holds no lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "engine/note.h"
#include "engine/voice_activity.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

// Declares the keyboard as one non-copyable class whose state sits almost entirely in fixed
// std::array tables: per-key tables of 128 entries, per-voice tables of kVoiceCount entries, and
// 31 output records addressed directly by the output-type numbers below. Init receives the
// managing CGestionClaviers, which is a friend and may reach the private state, two read-only
// VoiceActivity views, the sample rate and the frame length. Patching hands out stEchangeAudio
// records by output type and feeds per-voice InputPort slots. The inline getters index their
// arrays without checks, so callers must keep key, voice and type numbers in range.
class CGestionClaviers;

// Every per-key array below uses this size, so key numbers must lie in 0 to 127; heldKeys packs
// them into 128 / 32 = 4 words, key 70 being bit 6 of words[2].
inline constexpr int32_t kKeyCount = 128;           // MIDI keys
// Sizes listeRelaches, whose count nbRelaches must stay below this bound.
inline constexpr int32_t kHoldListSize = 128;       // released notes kept while the pedal holds (127 used)
// So at most 31 characters of sequence text fit in sequenceAccords.
inline constexpr int32_t kChordSequenceSize = 32;   // chord sequence text with its terminator
// Sizes tablePasA, tablePasB and tablePasSilence alike, so a step index used on any of them must
// be below 32.
inline constexpr int32_t kArpStepTableSize = 32;    // step-extension tables
// Sets the outer dimension of selectionSuivi and the length of plageSuivi and referenceSuivi,
// matching the four selections SetSelectPortamento takes.
inline constexpr int32_t kKeyFollowCount = 4;       // key-follow outputs per voice
// The highest output type, kSortiePasB = 30, is the last valid index; sorties_, utilisateurs_ and
// ecrit_ all share this size.
inline constexpr int32_t kKeyboardOutputSlots = 31; // keyboard output records, indexed by output type
// The range covers 36 + 15 = 51.
inline constexpr int32_t kDirectFirstKey = 36;      // direct key mode: keys 36 to 51 drive voices 0 to 15
inline constexpr int32_t kDroneNote = 60;           // the drone voice's note and velocity
inline constexpr int32_t kDroneVelocity = 60;

// Copy and assignment are deleted, so the keyboard is held by reference or pointer; buffers_ is
// its one std::vector, every other table has a size fixed by the constants above.
class CClavier
{
public:
    // Keyboard output types.
    static constexpr int32_t kSortiePression = 9;
    static constexpr int32_t kSortieMolette = 10;
    static constexpr int32_t kSortieMoletteBipolaire = 11;
    static constexpr int32_t kSortieBend = 12;
    static constexpr int32_t kSortieFootExp = 13;
    static constexpr int32_t kSortieModExp = 14;
    static constexpr int32_t kSortiePedale = 15;
    // The numbering skips 16 to 18, which are the input types, and 23 to 28; those slots exist in
    // sorties_ but no constant here names them.
    static constexpr int32_t kSortieTrigg = 19;
    static constexpr int32_t kSortieSuivi = 20;
    static constexpr int32_t kSortieVelocite = 21;
    static constexpr int32_t kSortieTouche = 22;
    // The last two output types are the top slots, 29 and 30, of the 31.
    static constexpr int32_t kSortiePasA = 29;
    static constexpr int32_t kSortiePasB = 30;
    // Keyboard input types.
    static constexpr int32_t kEntreeModulationHauteur = 16;
    // The named input numbers fall in the gap of the named output numbers, so no number below is
    // both an input and an output.
    static constexpr int32_t kEntreeGlide = 17;
    static constexpr int32_t kEntreeTempsGlide = 18;

    CClavier() = default;
    // Deleting the copy also keeps the stEchangeAudio records handed out by
    // GetStructureEchangeSortie tied to one object.
    CClavier(const CClavier&) = delete;
    CClavier& operator=(const CClavier&) = delete;

    // Lifecycle and pool. [control]
    int32_t Init(CGestionClaviers* gestionnaire, const VoiceActivity* voix, const VoiceActivity* voix2,
                 float sampleRate, int32_t frameLength, int32_t modeDirect);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    void ProgrammationClavier(int32_t low, int32_t high, int32_t channel) noexcept;
    void AffectationSEM(int32_t voice) noexcept;
    void LiberationSEM(int32_t voice) noexcept;
    int32_t IsAlreadyAffected(int32_t voice) const noexcept;
    bool IsInfOdreSEM(int32_t a, int32_t b) const noexcept;
    void SetOrdreSEM(const char* text) noexcept;
    // Sets indexCourant to -1, below its construction default of 0.
    void ReInitCircular() noexcept { indexCourant = -1; }
    void SetVersion(int32_t value) noexcept { version = value; }
    void SetReglage(int32_t voice, float value) noexcept;

    // Direct key mode (keys 36 to 51 drive voices 0 to 15; the engine leaves it off).
    void SetTypeTrigKeyAll(int32_t on) noexcept { declenchementGlobal = on; }
    /// The key's velocity while it is down, else 0; hands over and clears its struck-again mark.
    int32_t IsNoteSansSEMActive(int32_t key, int32_t* retrigger) noexcept;
    /// The per-frame pitch, velocity and aftertouch outputs of the voices whose key is down. [audio]
    void GestionSuiviTOD() noexcept;

    // Notes. [audio] for the per-frame calls, [control] for the settings.
    void TraitementNote(stNote note) noexcept;
    void TraitementNoteSimple(stNote note) noexcept;
    void GestionNoteOn(int32_t note, int32_t velocity, int32_t channel) noexcept;
    void GestionNoteOff(int32_t note, int32_t velocity) noexcept;
    void GestionNoteOffReelle(stNote note) noexcept;
    int32_t ReturnOlderNote() const noexcept;
    void TriggOnOff(int32_t voice, int32_t on) noexcept;
    void TriggAllOnOff(int32_t on) noexcept;
    void TypeAffectation(int32_t type, int32_t count, int32_t autorise) noexcept;
    int32_t getTypeAffectation() const noexcept { return typeAffectation; }
    void SetLegato(int32_t on) noexcept { legato = on; }
    void SetModeTriphonique(int32_t on) noexcept { modeTriphonique = on; }
    void SetFootSwitch(int32_t on, int32_t channel) noexcept;
    // pedaleConnectee starts at 1, so the hold pedal counts as connected until this is called with
    // 0.
    void ConnectFootSwitchHold(int32_t on) noexcept { pedaleConnectee = on; }
    // key must be a key number in 0 to 127.
    bool IsNoteMIDIActive(int32_t key) const noexcept;
    /// Bit k % 32 of words[k / 32]: key k is held (IsNoteMIDIActive of every key at once).
    void heldKeys(std::array<uint32_t, kKeyCount / 32>& words) const noexcept;
    int32_t NumNoteTrig(int32_t voice) const noexcept;
    // Returns suiviReference, which starts at 0 while its companion noteReference starts at -1.
    float GetModuleNoteBasse() const noexcept { return suiviReference; }
    void ReInitTrigg() noexcept;
    void GenereTriggClavier() noexcept;

    // Glide and controllers; a voice below 0 means all sixteen. [control]
    void SetPortamentoOnOff(int32_t voice, int32_t on) noexcept;
    void SetPortamentoTime(int32_t voice, float time) noexcept;
    void SetGlideAmount(int32_t voice, int32_t on, float amount) noexcept;
    void SetSelectPortamento(int32_t voice, int32_t s1, int32_t s2, int32_t s3, int32_t s4) noexcept;
    void SetNewPortamentoLogarithm(int32_t voice, int32_t on) noexcept;
    void SetPortamento(int32_t voice, float time, int32_t portamento, int32_t legatoOn, int32_t glissando,
                       int32_t drone) noexcept;
    // suiviGlide starts at 1, so this flag is on until cleared; the per-voice portamento settings
    // live apart in portamentoVoix.
    void EnablePortamento(int32_t on) noexcept { suiviGlide = on; }
    void SetAfterTouch(float value, int32_t key, int32_t channel) noexcept;
    void SetMolette(float value, int32_t channel) noexcept;
    void SetPitchBend(float value, int32_t channel) noexcept;
    void SetFootExp(float value, int32_t channel) noexcept;
    void SetModExp(float value, int32_t channel) noexcept;
    void SetPressure(float value, int32_t channel) noexcept;
    void SetControllerRange(float wheel, float velocity, float aftertouch, float k1, float k2, float k3,
                            float k4) noexcept;
    // Only stores the value; plageAftertouch starts at 1.0.
    void SetAfterTouchRange(float range) noexcept { plageAftertouch = range; }
    // Returns the current wheel value moletteCourante, not the target moletteCible.
    float GetMoletteCourante() const noexcept { return moletteCourante; }
    /// The pitch offset in semitones that the smoothed pitch bend adds to the key-follow outputs. [audio]
    float bendOffset() const noexcept { return bendVersHauteur * bendCourant; }

    /// The keyboard's per-frame pass: arpeggiator, controller outputs, then the glide. [audio]
    void LissageControles(int32_t horlogeExterne, int32_t fermerSorties) noexcept;
    void GestionPortamento() noexcept;
    /// Writes the key-follow outputs of `voice` for a pitch and its target. [audio]
    void MajSuiviClavier(float pitch, float target, int32_t voice) noexcept;

    // Patching. [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t type) noexcept;
    void LibereStructureEchangeSortie(int32_t type, int32_t unused) noexcept;
    int32_t ConnectionEntree(int32_t type, stEchangeAudio* source, int32_t sourceId, int32_t voice,
                             int32_t bipolaire, int32_t additif) noexcept;
    void DeconnectionEntree(int32_t type, int32_t sourceId, int32_t voice) noexcept;
    void AmountConnectionEntree(int32_t sourceId, int32_t type, int32_t unused, float amount,
                                int32_t voice) noexcept;

    // Arpeggiator. [control] settings, [audio] steps.
    void SetArpeggiator(int32_t on, int32_t poly, int32_t ordre, int32_t fenetre, int32_t mode,
                        int32_t octaves, int32_t repetitions, int32_t miseAJour) noexcept;
    void SetArpeggiatorRate(double rate, double factor, double tempo, int32_t sync, float swing,
                            float gate) noexcept;
    void SetArpeggiatorChordSequence(const char* text) noexcept;
    void SetArpegiatorAutonome(int32_t on) noexcept { arpAutonome = on; }
    // arpAutorise starts at 1, so the arpeggiator is allowed until this clears it.
    void SetArpActif(int32_t on) noexcept { arpAutorise = on; }
    void SetArpeggiatorNbrStep(int32_t n) noexcept { nbrPasMotif = n; }
    void GestionArpMono(int32_t silence) noexcept;
    void GestionArpPoly(int32_t silence) noexcept;
    void SetStepArp(const float* values, int32_t count, int32_t table) noexcept;
    void SetNbrStepArp(int32_t n) noexcept;
    // Returns pasPrecedent rather than pasCourant.
    int32_t GetStepArpCurrent() const noexcept { return pasPrecedent; }
    // A step-table length above 0 wins; otherwise, including the default -1 and an explicit 0, the
    // count is the arpeggio list length. Example: nbrPasTable 8 gives 8; nbrPasTable -1 with 5
    // listed notes gives 5.
    int32_t GetNbrStepArpActif() const noexcept { return nbrPasTable > 0 ? nbrPasTable : nbListeArp; }
    // True whenever the held list has entries, read from nbListeTouches, not from arpEnCours or
    // the arpeggiator settings.
    bool IsArpegiatorRunning() const noexcept { return nbListeTouches > 0; }

    // Read access for the engine and tests. [any]
    int32_t voiceCount() const noexcept { return nbVoix; }
    // No bounds check here or in the getters below: position must be below kVoiceCount, and a
    // negative int cast to size_t becomes a huge index.
    int32_t voiceAt(int32_t position) const noexcept { return ordreVoix[static_cast<size_t>(position)]; }
    int32_t priorityAt(int32_t place) const noexcept { return prioriteVoix[static_cast<size_t>(place)]; }
    // voice is an index into the per-voice tables, 0 to kVoiceCount - 1.
    int32_t noteOf(int32_t voice) const noexcept { return noteVoix[static_cast<size_t>(voice)]; }
    int32_t velocityOf(int32_t voice) const noexcept { return velociteVoix[static_cast<size_t>(voice)]; }
    float pitchOf(int32_t voice) const noexcept { return hauteurCourante[static_cast<size_t>(voice)]; }
    float glideRateOf(int32_t voice) const noexcept { return vitesseGlide[static_cast<size_t>(voice)]; }
    int32_t notesSounding() const noexcept { return nbNotesJouees; }
    int32_t keysDown() const noexcept { return nbTouchesEnfoncees; }
    int32_t ageCounter() const noexcept { return compteurAge; }
    int32_t referenceNote() const noexcept { return noteReference; }
    int32_t arpRunning() const noexcept { return arpEnCours; }
    double stepShortMs() const noexcept { return dureePasCourt; }
    double stepLongMs() const noexcept { return dureePasLong; }
    // The gate is kept twice: dureeGateTrames starts at 0 while dureeGateMs starts at 100.
    int32_t gateFrames() const noexcept { return dureeGateTrames; }
    float gateMs() const noexcept { return dureeGateMs; }
    int32_t chordSequenceLength() const noexcept { return longueurSequence; }
    // type must be an output-type index below kKeyboardOutputSlots.
    const float* output(int32_t type) const noexcept;

private:
    // The manager can read and change every private field directly, outside the public calls.
    friend class CGestionClaviers;

    // Shared helpers of the note code.
    bool voiceFree(int32_t voice) const noexcept;
    void assign(int32_t voice, int32_t note, int32_t velocity) noexcept;
    void release(int32_t voice) noexcept;
    void releaseEveryVoice() noexcept;
    void clearKey(int32_t key) noexcept;
    void rebuildHeldList() noexcept;
    void updateReference() noexcept;
    int32_t probeCircular() noexcept;
    int32_t probeWindow() noexcept;
    int32_t nextRandom() noexcept;
    double drawRandom() noexcept;
    void steal(int32_t note, int32_t velocity) noexcept;
    void noteOnPoly(int32_t note, int32_t velocity) noexcept;
    void noteOnMono(int32_t note, int32_t velocity) noexcept;
    int32_t replacementKey() const noexcept;
    void sortOrder() noexcept;
    int32_t priorityRank(int32_t voice) const noexcept;
    void noteOnDirect(int32_t note, int32_t velocity, int32_t channel) noexcept;
    void noteOffDirect(int32_t note) noexcept;
    void writeVelocity(int32_t voice) noexcept;
    void smoothControllers() noexcept;
    void smoothAftertouch() noexcept;
    void smoothAftertouchVoice(int32_t voice) noexcept;
    // A negative canal takes every channel: with canal -1, the default, channel 3 passes; with
    // canal 2 only channel 2 does.
    bool acceptsChannel(int32_t channel) const noexcept { return canal < 0 || canal == channel; }
    // Returns the signal of the output record at index type with no range check, so type must be 0
    // to 30.
    float* out(int32_t type) noexcept { return sorties_[static_cast<size_t>(type)].signal; }
    void clearOutput(int32_t type) noexcept;
    void clearOnceIfWritten(int32_t type) noexcept;
    void gateFramesFromMs() noexcept;
    void arpSwitching() noexcept;
    void arpRefresh() noexcept;
    void arpRestartClock() noexcept;
    void arpEndNotes() noexcept;
    void arpFrame(int32_t horlogeExterne, int32_t fermerSorties) noexcept;
    void arpStep() noexcept;
    int32_t chordOffset(int32_t position) const noexcept;
    void octaveUp() noexcept;
    void octaveDown() noexcept;
    bool windowAdvance() noexcept;
    void randomOctave(double r) noexcept;

    // Starts null.
    CGestionClaviers* gestionnaire = nullptr;
    // Both views are const: the keyboard reads voice activity through them but cannot change it.
    const VoiceActivity* voix = nullptr;
    const VoiceActivity* voix2 = nullptr;

    // Key table and held list.
    std::array<int32_t, kKeyCount> ageTouche{};
    std::array<int32_t, kKeyCount> velociteTouche{};
    std::array<int32_t, kKeyCount> canalTouche{};
    int32_t compteurAge = 0;
    int32_t nbTouchesEnfoncees = 0;
    // Four parallel arrays of one held list: entry i in each describes the same key, and
    // nbListeTouches is their count.
    std::array<int32_t, kKeyCount> listeToucheNote{};
    std::array<int32_t, kKeyCount> listeToucheAge{};
    std::array<int32_t, kKeyCount> listeToucheVelocite{};
    std::array<int32_t, kKeyCount> listeToucheCanal{};
    int32_t nbListeTouches = 0;
    int32_t listeModifiee = 0;

    // Voices.
    std::array<int32_t, kVoiceCount> noteVoix{};
    std::array<int32_t, kVoiceCount> velociteVoix{};
    std::array<float, kVoiceCount> hauteurCourante{};
    std::array<float, kVoiceCount> hauteurRampe{};
    int32_t indexCourant = 0;
    int32_t debutGroupe = 0;
    int32_t nbNotesJouees = 0;

    // Pool.
    std::array<int32_t, kVoiceCount> ordreVoix{};
    int32_t nbVoix = 0;
    std::array<int32_t, kVoiceCount> prioriteVoix{};
    int32_t triOrdre = 1;

    // Settings.
    int32_t canal = -1;
    // Construction defaults for the key range: 10 to 80.
    int32_t toucheBasse = 10;
    int32_t toucheHaute = 80;
    int32_t typeAffectation = 0;
    int32_t nbVoixParNote = 1;
    int32_t legato = 0;
    int32_t modeTriphonique = 0;
    int32_t arpEnCours = 0;
    int32_t bourdon = 0;
    int32_t bourdonChange = 0;
    double etatAleatoire = 0.1;
    float gainAleatoire = 1.0f;
    int32_t version = 0;

    // Hold pedal.
    int32_t pedaleConnectee = 1;
    int32_t etatPedale = 0;
    int32_t maintienActif = 0;
    // Released notes are kept as whole stNote records; nbRelaches counts the ones in use.
    std::array<stNote, kHoldListSize> listeRelaches{};
    int32_t nbRelaches = 0;
    int32_t relachesEnAttente = 0;

    // Key-follow reference.
    int32_t noteReference = -1;
    float suiviReference = 0.0f;

    // Rates.
    float frequence = 44100.0f;
    // The defaults agree: 44100 Hz gives 44100 / 1000 = 44.1 samples per millisecond.
    float echantillonsParMs = 44.1f;
    // Starts at kFrameLength.
    int32_t tailleTrame = kFrameLength;
    double msParTrame = 1.0;
    float facteurVariation = 1.0f;
    // A samples-per-millisecond value for each voice, next to the global echantillonsParMs.
    std::array<float, kVoiceCount> echantillonsParMsVoix{};

    // Direct key mode.
    int32_t modeDirect = 0;
    // The direct-mode tables are indexed by key, not by voice, though a key in 36 to 51 stands for
    // one voice.
    std::array<int32_t, kKeyCount> toucheDirecte{};
    std::array<int32_t, kKeyCount> velociteDirecte{};
    std::array<int32_t, kKeyCount> canalDirecte{};
    std::array<int32_t, kKeyCount> redeclenchementDirect{};
    int32_t declenchementGlobal = 0;
    // -1 lies outside the key range.
    int32_t derniereToucheDirecte = -1;

    // Glide.
    std::array<float, kVoiceCount> tempsGlide{};
    std::array<float, kVoiceCount> vitesseGlide{};
    std::array<int32_t, kVoiceCount> portamentoVoix{};
    std::array<int32_t, kVoiceCount> glissandoVoix{};
    std::array<int32_t, kVoiceCount> amountGlideActif{};
    std::array<float, kVoiceCount> amountGlide{};
    std::array<int32_t, kVoiceCount> portamentoLogarithme{};
    // Indexed [follow output][voice]: selectionSuivi[k][v] is the choice for key-follow output k
    // of voice v, with k below 4.
    std::array<std::array<int32_t, kVoiceCount>, kKeyFollowCount> selectionSuivi{};
    std::array<float, kKeyFollowCount> plageSuivi{};
    std::array<int32_t, kKeyFollowCount> referenceSuivi{};
    int32_t suiviGlide = 1;

    // Controllers.
    float bendCible = 0.0f, bendCourant = 0.0f;
    float moletteCible = 0.0f, moletteCourante = 0.0f;
    float footExpCible = 0.0f, footExpCourant = 0.0f;
    float modExpCible = 0.0f, modExpCourant = 0.0f;
    float pressionCible = 0.0f, pressionCourante = 0.0f;
    // The three ranges start at 1.0.
    float plageMolette = 1.0f;
    float plageVelocite = 1.0f;
    float plageAftertouch = 1.0f;
    // Starts at 0, so bendOffset gives 0 semitones until set; with 2.0 and a current bend of 0.5
    // it gives 2.0 × 0.5 = 1 semitone.
    float bendVersHauteur = 0.0f;
    float coefLent = 0.0f;
    float coefRapide = 0.0f;
    float coefControle = 0.0f;
    float coefAftertouch = 0.0f;

    // Outputs (indexed by type), their users and inputs.
    std::array<stEchangeAudio, kKeyboardOutputSlots> sorties_{};
    std::array<OutputUsers, kKeyboardOutputSlots> utilisateurs_{};
    std::array<int32_t, kKeyboardOutputSlots> ecrit_{};
    stEchangeAudio silence_{};
    std::vector<float> buffers_;
    // One port per voice for the pitch input and one for the glide-time input, each sized by
    // kKeyboardPortCapacity.
    std::array<InputPort<kKeyboardPortCapacity>, kVoiceCount> entreeHauteur_{};
    std::array<InputPort<kKeyboardPortCapacity>, kVoiceCount> entreeTempsGlide_{};
    // A single record for all voices, unlike the per-voice ports above; it starts null.
    stEchangeAudio* entreeGlide_ = nullptr;

    // Arpeggiator.
    int32_t arpDemande = 0;
    int32_t arpAutorise = 1;
    int32_t arpAutonome = 0;
    int32_t arpPoly = 0;
    int32_t arpMode = 0;
    int32_t arpOrdre = 0;
    int32_t nbOctaves = 1;
    int32_t nbRepetitions = 0;
    int32_t arpFenetre = 1;
    int32_t miseAJourListe = 5;
    int32_t longueurSequence = 4;
    std::array<char, kChordSequenceSize> sequenceAccords{};
    double tempsAccumule = 0.0;
    double dureePasCourt = 1.0;
    double dureePasLong = 1.0;
    int32_t phaseSwing = 0;
    int32_t occupe = 0;
    // 2^30 = 1,073,741,824, below the int32 limit of 2,147,483,647.
    static constexpr int32_t kMaxGateFrames = 1 << 30; // far beyond any real note, and inside int
    float dureeGateMs = 100.0f;
    int32_t dureeGateTrames = 0;
    // Gate length per key, in milliseconds and in frames, beside the global dureeGateMs and
    // dureeGateTrames.
    std::array<float, kKeyCount> dureeGateMsNote{};
    std::array<int32_t, kKeyCount> dureeGateTramesNote{};
    int32_t arpPosition = 0;
    int32_t octaveCourante = 0;
    int32_t compteurRepetitions = 1;
    int32_t directionDescendante = 0;
    int32_t compteurPas = 0;
    int32_t arpRedemarrage = 1;
    int32_t finDeCycle = 0;
    int32_t tailleFenetre = 0;
    int32_t decalageFenetre = 0;
    int32_t debutFenetre = 0;
    int32_t finFenetre = 0;
    int32_t nbrPasMotif = 0;
    // Parallel arrays indexed by list position, counted by nbListeArp.
    std::array<int32_t, kKeyCount> listeArpHauteur{};
    std::array<int32_t, kKeyCount> listeArpJeu{};
    std::array<int32_t, kKeyCount> listeArpVelocite{};
    std::array<int32_t, kKeyCount> listeArpCanal{};
    std::array<int32_t, kKeyCount> listeArpJeuVelocite{};
    std::array<int32_t, kKeyCount> listeArpJeuCanal{};
    int32_t nbListeArp = 0;
    int32_t nbVoixParNoteArp = 1;
    // -1 lies outside the key range.
    int32_t noteArpMono = -1;
    int32_t decompteMono = 0;
    // notesArpPoly and decomptePoly pair up by position; nbNotesArpPoly counts the entries in use.
    std::array<int32_t, kKeyCount> notesArpPoly{};
    std::array<int32_t, kKeyCount> decomptePoly{};
    int32_t nbNotesArpPoly = 0;
    int32_t modePas = 0;
    // The default -1 makes GetNbrStepArpActif fall back to the arpeggio list length.
    int32_t nbrPasTable = -1;
    int32_t pasCourant = 0;
    int32_t pasPrecedent = 0;
    int32_t nbPasActifs = 1;
    // Three tables of 32 floats filled through SetStepArp.
    std::array<float, kArpStepTableSize> tablePasA{};
    std::array<float, kArpStepTableSize> tablePasB{};
    std::array<float, kArpStepTableSize> tablePasSilence{};
};

} // namespace velto
