// CEnveloppe — the voice's envelope generator: a delay, attack, hold, slope, decay, sustain and release stage
// machine on two cascaded one-pole smoothers, with loop, off-time, multi-trigger and fast-release paths.
//
// Threads: Traitement and the note calls it makes run on the audio thread; setters and patching arrive from
// the engine's programming, which the engine keeps apart from a running frame. The module itself takes no
// lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CEnveloppe
{
public:
    // Stage codes returned by Traitement.
    static constexpr int32_t kEtatAttaque = 0;
    static constexpr int32_t kEtatDecay = 1;
    static constexpr int32_t kEtatSlop = 2;
    static constexpr int32_t kEtatSustain = 3;
    static constexpr int32_t kEtatRelease = 4;
    static constexpr int32_t kEtatFini = 5;
    static constexpr int32_t kEtatOff = 6;
    static constexpr int32_t kEtatNoteOnOff = 7; // note-on while off, delay starts next frame
    static constexpr int32_t kEtatPauseOff = 8;
    static constexpr int32_t kEtatMaintien = 9; // hold at the peak
    static constexpr int32_t kEtatDelay = 10;
    static constexpr int32_t kEtatReleaseRapide = 11;

    // Input ports.
    static constexpr int32_t kPortSustain = 12;
    static constexpr int32_t kPortTempsAttaque = 13;
    static constexpr int32_t kPortTempsDecay = 14;
    static constexpr int32_t kPortTempsRelease = 15;
    static constexpr int32_t kPortNiveauAttaque = 16;
    static constexpr int32_t kPortTempsOn = 17;
    static constexpr int32_t kPortTempsOff = 18;
    static constexpr int32_t kPortNiveauSortie = 19;
    static constexpr int32_t kPortTrigger = 20;
    static constexpr int32_t kPortGate = 21;
    static constexpr int32_t kPortAux = 22;
    static constexpr int32_t kPortReleaseRapide = 23;

    // Outputs.
    static constexpr int32_t kSortieUnipolaire = 24;       // p
    static constexpr int32_t kSortieUnipolaireNiveau = 25; // p x output level
    static constexpr int32_t kSortieBipolaire = 26;        // 2p - 1
    static constexpr int32_t kSortieBipolaireNiveau = 27;  // (2p - 1) x output level

    CEnveloppe();
    ~CEnveloppe();
    CEnveloppe(const CEnveloppe&) = delete;
    CEnveloppe& operator=(const CEnveloppe&) = delete;

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin();
    void ChgtFreq(float sampleRate) noexcept;
    /// Silences the envelope: state off, end values written at the next frame. [audio or under the engine
    /// lock]
    void Restart() noexcept;

    /// One frame; returns the stage code. [audio]
    int32_t Traitement() noexcept;
    /// As Traitement with `count` samples (at most the frame length). [audio]
    int32_t TraitementTrame(int32_t count) noexcept;
    void TraitementEnveloppe(int32_t count) noexcept;          // [audio]
    void TraitementSortieEnveloppe(int32_t count) noexcept;    // [audio]
    void TraitementSortieFinRelease(int32_t count) noexcept;   // [audio]
    void TraitementModulationVersion0(int32_t count) noexcept; // [audio]
    void TraitementModulationVersion1(int32_t count) noexcept; // [audio]

    /// Note calls, made by the gate logic or by the voice. [audio or under the engine lock]
    void NoteOn(int32_t offset) noexcept;
    void NoteOff() noexcept;
    void ForceOff() noexcept;
    void SetInActif(int32_t flag) noexcept;
    /// Level factor of multi-trigger step k: from the sustain level at step 0 up to the full peak.
    float CalculNiveauAttackMulti(int32_t k) const noexcept;

    int32_t GetEtat() const noexcept { return Etat; }                                     // [any]
    int32_t SortieEtatInterne() const noexcept { return users_.inUse ? Etat : kEtatOff; } // [any]
    int32_t OnOff() const noexcept { return users_.inUse; }                               // [any]
    /// 1 once a note started since the last call. [audio]
    int32_t GetTrigged() noexcept;

    /// Patching. [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t port) noexcept;
    void LibereStructureEchangeSortie(int32_t port) noexcept;
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    int32_t ConnectionTrigg(int32_t port, stEchangeAudio* source, int32_t id) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    /// Removes the id from a trigger port, then always ends the note.
    void DeconnectionTrigg(int32_t port, int32_t id) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;

    /// Setters; times in milliseconds. [control]
    void TempsAttaque(float time) noexcept;
    void TempsDecay(float time) noexcept;
    void TempsSlop(float time) noexcept;
    void TempsRelease(float time) noexcept;
    void TempsOn(float time) noexcept;
    void TempsOff(float time) noexcept;
    /// Delay in ms, or with sync on and a tempo, a number of beats (negative: a division of the beat).
    void TempsDelay(float time, double tempoFactor, float tempo, int32_t sync) noexcept;
    void NiveauAttaque(float level) noexcept { CreteReglee = level; }
    void NiveauSlop(float fraction) noexcept { FractionSlop = fraction; }
    void NiveauSustain(float level) noexcept { SustainRegle = level; }
    void NiveauDebut(float level) noexcept { NiveauDebutRegle = level; }
    void SetOutLevel(float level) noexcept;
    void SetOrdre(int32_t attack, int32_t decay, int32_t release, int32_t offTimeMode, int32_t loop) noexcept;
    void SetLoop(int32_t loop) noexcept { Boucle = loop; }
    void TypeMulti(int32_t type, int32_t steps) noexcept;
    void ReleaseOn(int32_t on) noexcept { ReleaseActive = on; }
    void SetVersion(int32_t version) noexcept { Version = version; }
    /// Stretches every time by 1 + 0.1 x variation.
    void SetReglage(float variation) noexcept;

    /// Live objects of this class. [any]
    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;

    // One stage's target, test level and the rates of the two smoothers.
    struct Stage
    {
        double target = 0.0;
        float level = 0.0f;
        double rate1 = 1.0;
        double rate2 = 1.0;
    };

    Stage stageFor(int32_t etat, float multi, bool multiTargets) const noexcept;
    float secondRate(int32_t order, float rate1) const noexcept;
    void advance(Stage& stage, double& g, double& h) noexcept;
    bool sustainEnds() const noexcept; // the sustain gives way to the release at the next sample
    // One function per state: advance() runs the one of the current state after each sample.
    void goTo(Stage& stage, int32_t etat, float multi, bool multiTargets) noexcept;
    bool below(double h, float level) const noexcept;
    void advanceDelay(Stage& stage, double& g, double& h) noexcept;
    void advanceAttack(Stage& stage, double& g, double& h) noexcept;
    void advanceHold(Stage& stage, double& g, double& h) noexcept;
    void advanceSlope(Stage& stage, double& g, double& h) noexcept;
    void advanceDecay(Stage& stage, double& g, double& h) noexcept;
    void advanceSustain(Stage& stage, double& g, double& h) noexcept;
    void advanceRelease(Stage& stage, double& g, double& h) noexcept;
    void advanceFastRelease(Stage& stage, double& g, double& h) noexcept;
    void advanceOffPause(Stage& stage, double& g, double& h) noexcept;
    void advanceStopped(Stage& stage, double& g, double& h) noexcept;
    float timeCoefficient(float timeMs) const noexcept;
    float modulatedCoefficient(const Port& port, float time, float floorMs, float setCoefficient,
                               float ceilingMs) const noexcept;
    int32_t modulatedSamples(const Port& port, float time) const noexcept;
    void runModulation(int32_t count) noexcept;
    void writeEndValues() noexcept;
    void sumTriggers() noexcept;
    void runGateLogic() noexcept;
    Port* modulationPort(int32_t port) noexcept;
    Port* triggerPort(int32_t port) noexcept;
    bool hasBuffers() const noexcept { return !BufferUnipolaire.empty(); }

    float EchParMs = 0.0f;
    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    int32_t TailleTrame = 0;
    int32_t Version = 0;
    float FacteurReglage = 1.0f;
    int32_t Trigged = 0;
    Port EntreeSustain;
    Port EntreeTempsAttaque;
    Port EntreeTempsDecay;
    Port EntreeTempsRelease;
    Port EntreeTempsOn;
    Port EntreeTempsOff;
    Port EntreeNiveauAttaque;
    Port EntreeNiveauSortie;
    int32_t ModeMulti = 0;
    int32_t EtapeMulti = 0;
    int32_t NbrEtapesMulti = 1;
    float NiveauMulti = 1.0f;
    int32_t ModeTempsOff = 0;
    int32_t Boucle = 0;
    int32_t Etat = kEtatOff;
    int32_t Gate = 0;
    int32_t MaintienGate = 0;
    int32_t SortiesEcrites = 0;
    double Lissage1 = 0.0;
    double Lissage2 = 0.0;
    int32_t ReleaseRapideFaite = 0;
    float CoeffAttaqueModule = 1.0f;
    float CoeffDecayModule = 1.0f;
    float CoeffSlopModule = 1.0f;
    float CoeffReleaseModule = 1.0f;
    float Coeff2ms = 0.0f;
    int32_t CptDelay = 0;
    int32_t CptOff = 0;
    int32_t CptOn = 0;
    int32_t EchOff = 0;
    int32_t EchOn = 0;
    int32_t EchDelay = 0;
    float DureeOff = 1.0f;
    float DureeOn = 0.0f;
    float DureeDelay = 0.0f;
    float SustainModule = 1.0f;
    float FractionSlop = 1.0f;
    float NiveauSortieRegle = 1.0f;
    float NiveauSortieModule = 1.0f;
    float NiveauFin = 0.0f;
    float Crete = 1.0f;
    float CreteModulee = 1.0f;
    float NiveauSlopNote = 1.0f;
    float SustainRegle = 0.0f;
    float NiveauDebutRegle = 0.0f;
    float CreteReglee = 1.0f;
    float DureeAttaque = 1.0f;
    float DureeDecay = 1.0f;
    float DureeRelease = 1.0f;
    float DureeSlop = 1.0f;
    float CoeffAttaque = 0.0f;
    float CoeffDecay = 0.0f;
    float CoeffSlop = 0.0f;
    float CoeffRelease = 0.0f;
    float Coeff10ms = 0.0f;
    float Seuil = 0.001f;
    float FacteurDepassement = 1.4f;
    float FacteurSustain = 0.8f;
    float FacteurSlop = 1.0f;
    float DecalageFin = 0.2f;
    int32_t ReleaseActive = 1;
    int32_t OrdreAttaque = 0;
    int32_t OrdreDecay = 0;
    int32_t OrdreRelease = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    stEchangeAudio SortieUnipolaire;
    std::vector<float> BufferUnipolaire;
    int32_t NbrUtilisateursUnipolaire = 0;
    stEchangeAudio SortieUnipolaireNiveau;
    std::vector<float> BufferUnipolaireNiveau;
    int32_t NbrUtilisateursUnipolaireNiveau = 0;
    stEchangeAudio SortieBipolaire;
    std::vector<float> BufferBipolaire;
    int32_t NbrUtilisateursBipolaire = 0;
    stEchangeAudio SortieBipolaireNiveau;
    std::vector<float> BufferBipolaireNiveau;
    int32_t NbrUtilisateursBipolaireNiveau = 0;
    std::vector<float> SommeTrigger;
    Port EntreeTrigger;
    std::vector<float> SommeReleaseRapide;
    Port EntreeReleaseRapide;
    std::vector<float> SommeGate;
    Port EntreeGate;
    Port EntreeAux;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
};

} // namespace velto
