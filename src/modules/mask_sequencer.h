// CLeMasque — the engine's rhythmic mask sequencer: a loop clock that follows a tempo (fixed, host, tapped or
// detected) and the host transport, and sixteen locators whose windows on that loop become triggers, gates
// and levels for the voices.
//
// Threads: Traitement, ReInitTrigg and the transport calls (StartStop, ManualStartStop, SetTempoDAW) run on
// the audio thread; setters and patching come from the engine's programming, and GetTempsCourant from the
// plug-in's idle timer. The module takes no lock: the engine keeps every call apart from a running frame, so
// GetTempsCourant always reads a position and a loop length of the same frame.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CLeMasque
{
public:
    static constexpr int32_t kNbrLocators = 16;

    // Input ports.
    static constexpr int32_t kPortTap = 0;       // tempo detection (tempo type 16)
    static constexpr int32_t kPortStartStop = 8; // runs the loop while above the gate level
    static constexpr int32_t kPortAttaque1 = 9;  // time modulation: a sum of s scales the time by 2^(8 s)
    static constexpr int32_t kPortRelease1 = 10;
    static constexpr int32_t kPortAttaque2 = 11;
    static constexpr int32_t kPortRelease2 = 12;

    // Outputs.
    static constexpr int32_t kSortieTrigger = 1;      // 1 in the frame a window is entered
    static constexpr int32_t kSortieGate = 2;         // 1 while a window holds the position
    static constexpr int32_t kSortieBoucle = 3;       // 1 in the frame the loop turns
    static constexpr int32_t kSortieNiveau1 = 4;      // level 1 of the window
    static constexpr int32_t kSortieNiveauLisse1 = 5; // level 1 smoothed (per sample)
    static constexpr int32_t kSortieNiveau2 = 6;      // level 2 of the window
    static constexpr int32_t kSortieNiveauLisse2 = 7; // level 2 smoothed (per sample)

    // Tempo sources.
    static constexpr int32_t kTempoHote = 13;
    static constexpr int32_t kTempoFixe = 14;
    static constexpr int32_t kTempoTap = 15;
    static constexpr int32_t kTempoDetecte = 16;

    // ManualStartStop actions.
    static constexpr int32_t kManualStart = 0;
    static constexpr int32_t kManualStop = 1;

    CLeMasque();
    ~CLeMasque();
    CLeMasque(const CLeMasque&) = delete;
    CLeMasque& operator=(const CLeMasque&) = delete;

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin();
    /// New sample rate: the smoothing coefficients, and the loop, its position and its clock rescaled so
    /// that they keep their length and place in time. [control]
    void ChgtFreq(float sampleRate) noexcept;
    /// Re-arms the transport: the next StartStop takes effect whatever its run state. [audio or control]
    void Restart() noexcept { EtatStartStop = -1; }

    /// One frame of the clock and the locators. [audio]
    void Traitement() noexcept { TraitementTrame(TailleTrame); }
    /// As Traitement over `count` samples (at most the frame length). [audio]
    void TraitementTrame(int32_t count) noexcept;
    /// Clears the trigger and loop-pulse outputs once the voices have read them. [audio]
    void ReInitTrigg() noexcept;

    /// Tempo. [control, or audio for SetTempoDAW]
    /// Fixed tempo from a rate in Hz, or with `sync` and a host tempo, the host tempo times `factor` (a
    /// negative factor divides).
    void SetRate(float rate, double factor, float hostTempo, int32_t sync) noexcept;
    void SetTempoInterne(double tempo) noexcept;
    void SetTypeTempo(int32_t type) noexcept;
    void SetTempoFix(float tempo) noexcept;
    void SetTempoDAW(double tempo, double position, double factor) noexcept;

    /// Transport. [audio]
    /// Host transport: a change of run state; a start after a stop restarts the loop `position` beats in.
    void StartStop(int32_t run, double position) noexcept;
    /// The plug-in's own start (at `beats` x samples per beat + `samples`) and stop, taken at the next frame.
    void ManualStartStop(int32_t action, double beats, int32_t samples) noexcept;

    /// Tempo learning: tapped (type 15) and detected from port 0 (type 16). [audio or control]
    void TapTempo() noexcept;
    void DetectTempo() noexcept;
    void TraitTriggTap() noexcept;

    /// Locators and mask. [control]
    /// Start and end are fractions of the loop; an index outside 0 to 15 is ignored.
    void SetLocator(int32_t index, int32_t on, float start, float end, float level1, float level2) noexcept;
    /// Smoothing times in ms, each at least 0.1 ms.
    void SetAttackReleaseLocator(float attack1, float release1, float attack2, float release2) noexcept;
    /// Mode 0: a window runs from its locator's start to its end; 1: from its end to the next start.
    void SetMask(int32_t mode, int32_t beats, int32_t bars) noexcept;
    void MaskOnOff(int32_t on) noexcept { MasqueOn = on; }

    /// Position as a fraction of the loop, at most 1. [control, under the engine's serialisation]
    float GetTempsCourant() const noexcept;
    /// The tempo in use in BPM, or -1 when a learned tempo is not valid yet. [any]
    float GetCurrentTempo() const noexcept;

    /// Patching: outputs 1 to 7; input ports 0 and 8 to 12, amounts on 9 to 12. [control, apart from a frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t output) noexcept;
    void LibereStructureEchangeSortie(int32_t output) noexcept;
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;

    /// Live objects of this class. [any]
    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;

    // Start of a frame.
    void LectureTrigStartStop() noexcept;
    void TraitementModulation() noexcept;
    void TraitementManualStartStop() noexcept;
    void TraitementRedemarrageHorloge() noexcept;

    /// Samples per beat, loop length and clock period from the tempo; the locators' sample positions too
    /// when `withLocators`.
    void recomputeLoop(bool withLocators) noexcept;
    void placeLocators() noexcept;
    /// The rate and the smoothing coefficients that follow it.
    void setRate(float sampleRate) noexcept;
    float baseCoefficient(float timeMs) const noexcept;
    float modulatedCoefficient(const Port& port, float timeMs, float baseCoeff) const noexcept;
    Port* inputPort(int32_t port) noexcept;
    Port* amountPort(int32_t port) noexcept;
    bool hasBuffers() const noexcept { return !BufferTrigger.empty(); }

    // Clock and tempo.
    float FreqEch = 0.0f;
    float FreqEchMs = 0.0f;
    int32_t TailleTrame = 0;
    int32_t TypeTempo = kTempoHote;
    int32_t IndexTap = 0;
    int32_t IndexDetection = 0;
    std::array<double, 4> IntervallesTap{};
    std::array<double, 4> IntervallesDetection{};
    int32_t TempoValide = 0;
    int32_t NbrTap = 0;
    int32_t NbrDetection = 0;
    int32_t ConfianceDetection = 0;
    double PositionBoucle = 0.0;
    double HorlogeEch = 0.0;
    double PeriodeHorloge = 0.0;
    double DernierTap = 0.0;
    double EchParTemps = 0.0;
    double LongueurBoucle = 1.0;
    int32_t NbrTemps = 4;
    int32_t NbrMesures = 1;
    int32_t EtatStartStop = -1;
    double TempoFixe = 120.0;
    double TempoDAW = 120.0;
    double TempoTap = 120.0;
    double TempoDetecte = 120.0;
    double Tempo = 120.0;
    double FacteurPpq = 1.0;
    int32_t DemandeStart = 0;
    int32_t DemandeStop = 0;
    int32_t Marche = 0;
    int32_t DemandeRedemarrage = 0;
    double PositionRedemarrage = 0.0;
    Port EntreeTap;
    Port EntreeStartStop;

    // Locators and outputs.
    std::array<double, kNbrLocators> DebutLocator{};
    std::array<double, kNbrLocators> FinLocator{};
    std::array<double, kNbrLocators> DebutLocatorEch{};
    std::array<double, kNbrLocators> FinLocatorEch{};
    std::array<float, kNbrLocators> Niveau1{};
    std::array<float, kNbrLocators> Niveau2{};
    int32_t ModeMasque = 0;
    int32_t MasqueOn = 1;
    float AttaqueMs1 = 5.0f;
    float ReleaseMs1 = 10.0f;
    float CoeffAttaqueBase1 = 0.0f;
    float CoeffReleaseBase1 = 0.0f;
    float CoeffAttaque1 = 0.0f;
    float CoeffRelease1 = 0.0f;
    float AttaqueMs2 = 5.0f;
    float ReleaseMs2 = 10.0f;
    float CoeffAttaqueBase2 = 0.0f;
    float CoeffReleaseBase2 = 0.0f;
    float CoeffAttaque2 = 0.0f;
    float CoeffRelease2 = 0.0f;
    float NiveauLisse1 = 0.75f;
    float NiveauLisse2 = 0.25f;
    std::array<int32_t, kNbrLocators> LocatorOn{};
    std::array<int32_t, kNbrLocators> DansLocator{};
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    stEchangeAudio SortieNiveau1;
    std::vector<float> BufferNiveau1;
    stEchangeAudio SortieNiveauLisse1;
    std::vector<float> BufferNiveauLisse1;
    stEchangeAudio SortieNiveau2;
    std::vector<float> BufferNiveau2;
    stEchangeAudio SortieNiveauLisse2;
    std::vector<float> BufferNiveauLisse2;
    stEchangeAudio SortieTrigger;
    std::vector<float> BufferTrigger;
    stEchangeAudio SortieBoucle;
    std::vector<float> BufferBoucle;
    stEchangeAudio SortieGate;
    std::vector<float> BufferGate;
    int32_t NbrUtilisateurs = 0;
    Port EntreeAttaque1;
    Port EntreeRelease1;
    Port EntreeAttaque2;
    Port EntreeRelease2;
};

} // namespace velto
