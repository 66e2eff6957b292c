// CLecteur — the sample-table player: plays a mono or stereo table of float samples at a pitch-controlled
// rate, forward or reversed, once per trigger or looped, into two audio outputs. Tables are copied into one
// of three rotating slots.
//
// Threads: single-threaded on the voice's processing thread. SetTableSample allocates and must run between
// frames, never during Traitement.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "extra-modules/semitone_port.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CLecteur
{
public:
    // Outputs.
    static constexpr int32_t kSortieGauche = 0; // left channel (voice source 36)
    static constexpr int32_t kSortieDroite = 1; // right channel (voice source 37)
    // Inputs.
    static constexpr int32_t kPortSynchro = 3; // an oscillator's sync output, kept but not played from
    static constexpr int32_t kPortTrigger = 4; // voice destination 49
    static constexpr int32_t kPortPitch = 5;   // semitones, voice destination 48
    static constexpr int32_t kSlotCount = 3;

    CLecteur();
    ~CLecteur();
    CLecteur(const CLecteur&) = delete;
    CLecteur& operator=(const CLecteur&) = delete;

    /// Lifecycle: 0 on success, 1 when a buffer cannot be allocated. [control]
    int32_t Init(float sampleRate, int32_t index);
    void ChgtFreq(float sampleRate) noexcept;
    void Traitement() noexcept; // [audio]
    void Fin();

    /// Patching. [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t out) noexcept;
    void LibereStructureEchangeSortie(int32_t out) noexcept;
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t unused1,
                             int32_t unused2) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; }
    int32_t GetNbrEchTraitement() const noexcept { return kFrameLength; }
    void Actif(int32_t on) noexcept;

    /// Loads a table of `count` samples (interleaved left, right when `stereo`); a count below 1 unloads.
    /// Allocates when the table goes to a new slot. [control]
    void SetTableSample(const float* source, int32_t count, int32_t stereo, float sampleRate,
                        float rootFrequency, int32_t oneShot, int32_t state);
    void SetFrequence(float hz) noexcept { FrequenceProgrammee = hz; }
    void SetPosRevers(float start, int32_t reverse) noexcept;
    void SetLevel(float level) noexcept { NiveauCible = level; }
    void SetSynchro(int32_t on) noexcept { FlagSynchro = on; }
    void DeTuneFreq(float depth, float rate) noexcept
    {
        ProfondeurDerive = depth;
        VitesseDerive = rate;
    }
    void TrigPlaySample() noexcept { DemarragePending = 1; }
    /// Renders `count` samples into the caller's buffers (right may be null: it then receives the left
    /// channel too); returns the playing flag. [audio]
    int32_t PlaySample(float* left, float* right, int32_t count) noexcept;
    int32_t GetTableStatut() const noexcept;
    float GetTableFrequence() const noexcept;
    int32_t GetIndent() const noexcept { return Slots[static_cast<size_t>(SlotCourant)].etat; }

    /// Read-back for tests and callers. [any]
    int32_t currentSlot() const noexcept { return SlotCourant; }
    float position() const noexcept { return Position; }
    float step() const noexcept { return Pas; }
    float level() const noexcept { return Niveau; }
    int32_t playing() const noexcept { return EnLecture; }
    static int64_t instanceCount() noexcept;

private:
    struct Slot
    {
        float frequenceEch = -1.0f;
        int32_t etat = -1;
        int32_t nbrEchantillons = 0;
        int32_t nbrFrames = 0;
        int32_t indexDernier = -1;
        int32_t stereo = 0;
        std::vector<float> gauche;
        std::vector<float> droite;
    };

    void ReInitialisation() noexcept;
    void TraitementModulation() noexcept;
    void TraitementParametre(int32_t sample) noexcept;
    void TraitementEchantillons(float* left, float* right, int32_t count) noexcept;
    static void fillSlot(Slot& slot, const float* source, int32_t count, int32_t stereo) noexcept;

    int32_t FlagInit = 0;
    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    float PeriodeEch = 0.0f;
    int32_t TailleTrame = kFrameLength;
    int32_t IndexInstance = -1;
    float FrequenceProgrammee = 261.0f;
    double FrequenceTravail = 1.0;
    double InverseFrequenceTravail = 1.0;
    float FacteurAccord = 1.0f;
    float CoeffPitchEch = 0.0f;
    float CoeffPitchTrame = 0.0f;
    float CoeffNiveau = 0.0f;
    InputPort<kPortCapacity> EntreePitch;
    std::vector<float> ValeurTrigger;
    InputPort<kPortCapacity> EntreeTrigger;
    int32_t DemarragePending = 0;
    stEchangeAudio* SourceSynchro = nullptr;
    std::array<stEchangeAudio, 2> Sorties{};
    std::array<std::vector<float>, 2> BufferSorties;
    std::array<int32_t, 2> UtilisateursSortie{};
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    std::array<Slot, kSlotCount> Slots;
    int32_t SlotCourant = 0;
    int32_t PremierChargement = 1;
    float Position = 0.0f;
    float Pas = 0.0f;
    int32_t TableChargee = 0;
    int32_t RenduExterne = 0;
    int32_t NbrRendu = kFrameLength;
    int32_t OneShot = 1;
    int32_t EnLecture = 0;
    float FrequenceRacine = 261.0f;
    std::vector<float> BufferPitch;
    SemitonePort Pitch;
    int32_t EchantillonCourant = 0;
    int32_t Inactif = 1;
    int32_t FlagActif = 0;
    int32_t FlagSynchro = 0;
    int32_t Reverse = 0;
    float PositionDepart = 0.0f;
    OutputUsers users_; // holders of the outputs together (FlagOn, NbrUtilisateurs)
    int32_t ReInitPending = 0;
    float Niveau = 0.0f;
    float NiveauCible = 0.0f;
    float ProfondeurDerive = 0.0f; // stored by DeTuneFreq; the playback has no drift
    float VitesseDerive = 0.0f;
};

} // namespace velto
