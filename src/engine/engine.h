// CAlgoVarn — the synthesis engine: sixteen voices under the keyboard manager, the stereo field, effects and
// equaliser, with its note ring, patch bay and parameter interface; it renders frames of 44 samples and
// serves them to the plug-in one sub-block at a time. The frame's stages live in engine_placement.cpp, the
// patch bay in engine_patch_bay.cpp, the setters in engine_parameters.cpp, engine_routing.cpp and
// engine_forwarders.cpp.
//
// Threads: the engine is the one boundary between the audio thread and the control threads, and the audio
// thread never waits at it: it holds the engine through an AudioSession taken without waiting, and control
// threads' setters queue while it processes. The whole scheme and the lock order: doc/threads.md.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "engine/engine_commands.h"
#include "engine/frame_fifo.h"
#include "engine/note.h"
#include "engine/output_stage.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace velto
{

// The note ring holds every event a host can hand over before the next frame renders: at most one frame of
// one-sample blocks, each bringing a full MIDI queue, plus the on-screen keyboard's notes.
inline constexpr int32_t kMidiEventsPerBlock = 128; // the plug-in's MIDI queue
// A control thread that finds the call queue full looks for room this often, and applies the queue itself
// once it has not drained for this long: longer than a host leaves between two processing calls while it
// plays.
inline constexpr std::chrono::microseconds kDrainPoll{100};
inline constexpr std::chrono::milliseconds kDrainPatience{200};
inline constexpr int32_t kMidiNoteCount = 128;
inline constexpr int32_t kNoteRingSize = 8192;
// Slots kept for events that end notes: note-ons are refused once only these are free.
inline constexpr int32_t kNoteEndReserve = 2 * kMidiEventsPerBlock;
static_assert(kNoteRingSize - 1 - kNoteEndReserve >=
              kFrameLength * kMidiEventsPerBlock + kMidiEventsPerBlock);

class CSem;
struct EngineParts;

class CAlgoVarn
{
public:
    CAlgoVarn();
    ~CAlgoVarn();
    CAlgoVarn(const CAlgoVarn&) = delete;
    CAlgoVarn& operator=(const CAlgoVarn&) = delete;

    class EngineHold;
    /// The audio thread's hold on the engine for one processing call, taken without waiting: false when
    /// another thread holds the engine (the call then renders nothing). Applies the queued calls first and
    /// makes the engine count as processing. A thread that may wait for the engine makes a session again
    /// until one holds it. [audio]
    class AudioSession
    {
    public:
        explicit AudioSession(CAlgoVarn& engine) noexcept;
        ~AudioSession();
        AudioSession(const AudioSession&) = delete;
        AudioSession& operator=(const AudioSession&) = delete;
        explicit operator bool() const noexcept { return held_; }

    private:
        CAlgoVarn& engine_;
        bool held_ = false;
    };
    /// Processing is about to start (a host's resume): from here on control calls are queued, so that none
    /// holds the engine when a processing call comes, the first one included. [control]
    void StartProcessing();
    /// Applies the queued calls; control calls run at once again until the next StartProcessing or session
    /// (a host's suspend). [control]
    void EndProcessing();
    /// true while the calling thread holds the engine. [any]
    bool heldHere() const noexcept
    {
        return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    /// Control calls waiting in the queue. [any]
    uint32_t queuedCalls() const noexcept { return commands_.size(); }
    /// While processing calls come, waits until the queue has room for calls more calls (the processing
    /// thread drains it at its next sub-block), so that a caller about to take a lock that the processing
    /// thread tries (the plug-in's store) and post does not wait for room while it holds that lock. Returns
    /// at once on a thread that holds the engine, and on the thread of the latest session, whose calls never
    /// queue. [any]
    void awaitRoom(uint32_t calls) const;
    /// Processing runs and a processing call has come within kDrainPatience: the next drains the queue. [any]
    bool processingCallsCome() const noexcept;
    // The engine lock and the queue's producer lock, for tests that hold them. [control]
    std::recursive_mutex& engineLock() noexcept { return engineLock_; }
    std::mutex& queueLock() noexcept { return postLock_; }

    /// Allocates and clears everything for sample rate fs; ready afterwards. [control]
    void Init(float fs);
    /// Not ready, buffers freed; safe twice. [control]
    void Fin();
    /// Follows a new sample rate; states are kept. [control]
    void ChgtFreq(float fs);

    /// Writes one note event into the ring; on exactly 1 is a note on, note -1 means every note. A ring that
    /// is nearly full refuses note ons first; when it is full an ending event turns the newest pending event
    /// into an every-note off, so no note is left hanging. A control thread's call (every note off at a
    /// program load or state restore) is queued like a setter's while processing runs. [any]
    void TraitementNoteMidi(int32_t note, int32_t on, int32_t velocity, int32_t channel) noexcept;

    /// Renders min(n, frame length) samples into outL (and outR when nOut is 2) and returns that count;
    /// silence for n samples while not ready. Inputs are only read in bypass. [audio]
    int32_t Replace(const float* inL, const float* inR, float* outL, float* outR, int32_t n, int32_t nIn,
                    int32_t nOut) noexcept;

    int32_t RetourneLongueurTrame() const noexcept { return longueurTrame; } // [any]
    /// Processing latency in milliseconds: one frame. [control]
    float GetDelay() const;
    /// Target of the smoothed output gain; the other two arguments are not used. [control]
    void SetGainOut(float gain, float, float);
    /// 1 copies the inputs to the outputs instead of synthesising. [control]
    void SetByPass(int32_t on);
    /// Asks for a restart at the start of the next frame. [control]
    void DemandeRestart();
    /// Clears the rendering states now; patch and setter states stay, the output gain stands at its target,
    /// and the oscillators' shared start-phase map starts again. A voice kept active whose formant filter
    /// follows a modulation has its LFOs and formant glides run ahead (see warmUpKeptVoices). [control]
    void Restart();
    /// The engine's share of the editor idle: nothing to do. [control]
    void IdleFonction() {}
    /// 1 when a note event reached the keyboards since the last call; clears it. [any]
    int32_t IsGUIClavierChanged() noexcept;

    // Patch bay: engine ids are resolved here, every other id by the voice addressed. [control]
    stEchangeAudio* RechercheStructureEchange(int32_t source, int32_t voice, int32_t spare);
    void InitStructureEchange(int32_t destination, int32_t connectionId, stEchangeAudio* record,
                              int32_t voice, int32_t spare, int32_t bipolaire, int32_t additif);
    void InitAmountStructureEchange(int32_t destination, int32_t source, int32_t code, float amount, int32_t,
                                    int32_t, int32_t voice, int32_t spare);
    void LibereStructureEchangeEntree(int32_t destination, int32_t connectionId, int32_t voice,
                                      int32_t spare);
    void LibereStructureEchangeSortie(int32_t source, int32_t voice, int32_t spare);
    int32_t ConnectionModule(int32_t destination, int32_t source, int32_t code, int32_t voice, int32_t,
                             int32_t spare, int32_t bipolaire, int32_t additif);
    void DeconnectionModule(int32_t destination, int32_t source, int32_t code, int32_t voice, int32_t,
                            int32_t spare);
    /// action 0 disconnects, 1 connects, 2 sets the amount; voice -1 is every voice, -n the first n.
    /// [control]
    void GestionConnection(int32_t action, int32_t source, int32_t destination, float amount, int32_t code,
                           int32_t spare, int32_t voice, int32_t bipolaire, int32_t additif);
    /// Slot 0..18 of the modulation matrix of one voice, by menu entries. [control]
    void SetModulationMenu(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry, float amount,
                           int32_t on);
    void SetModulationMenu2(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry, float amount,
                            int32_t on);
    void SetModulationAmount(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry,
                             float amount);
    /// Full-scale amount of a destination menu entry. [any]
    static float GetModulationFacteurAmount(int32_t destEntry) noexcept;

    // Engine outputs of the performance stick (sources 161..164). [control]
    stEchangeAudio* GetStructureSortie(int32_t output, int32_t);
    void LibereStructureSortie(int32_t output, int32_t);

    // Parameter interface. [control]
    void SetNbrPolyphonie(int32_t n);
    void SelectModeJeux(int32_t type, int32_t keyboard, int32_t count);
    void ActivationVoie(int32_t voice, int32_t on);
    void SetLfoMono(int32_t lfo, int32_t on);
    void SetPanSynthese(int32_t mode, float pan, int32_t voice);
    void SetStickVert(float value);
    void SetStick(int32_t, float h, float, float v);
    void SetOverDrive(int32_t on);
    void SetEQ(int32_t on);
    void SetFiltre(int32_t which, float p, float q, float r, int32_t on);
    void SetPhaser(int32_t on, float dryWet, float p1, float p2, float p3, float p4, float p5);
    void SetDryWetDelai(float mix, int32_t on);
    void SetChorus(float rate, float a, float b, float mix, float c, int32_t i1, int32_t i2, int32_t on);
    void SetEnveloppeAttaque(int32_t voice, int32_t env, float value);
    void SetEnveloppeDecay(int32_t voice, int32_t env, float value);
    void SetEnveloppeSustain(int32_t voice, int32_t env, float value);
    void SetEnveloppeRelease(int32_t voice, int32_t env, float value);
    void SetOscillateurRange(int32_t voice, int32_t osc, int32_t range);
    void SetOscillateurCoarseTune(int32_t voice, int32_t osc, float coarse);
    void SetOscillateurWave(int32_t voice, int32_t osc, int32_t w1, int32_t w2, int32_t w3, int32_t w4);
    void SetFootSwitch(int32_t a, int32_t b, int32_t c);

    // Routing setters: each compares with its stored flag and only then connects or disconnects. [control]
    void SetFiltreDynamique(int32_t voice, int32_t type, float freq, float res, float envAmount,
                            float kbdAmount, float drive, int32_t driveOn);
    void SetFiltreDynamique12(int32_t voice, float freq, float res);
    void SetEnveloppe2ToFilter2(int32_t voice, int32_t on, float amount);
    void SetTypeNoise(int32_t voice, int32_t which, int32_t type);
    void SetOscillateurPwm(int32_t voice, int32_t osc, int32_t on);
    void SetOscillateurRingMod(int32_t voice, int32_t osc, int32_t on);
    void SetKeybOscillateur1(int32_t voice, int32_t on);
    void SetKeybOscillateur2(int32_t voice, int32_t on);
    void SetTriggLFO(int32_t voice, int32_t lfo, int32_t on);
    void SetTriggRythmLfo(int32_t voice, int32_t, int32_t on);
    void SetMaskTrigEnvelope(int32_t which, int32_t on);
    void SetMasqueStartNote(int32_t on);
    void SetLfoMonoToOscFilt(int32_t mode, int32_t voice, float amount);
    /// Chip filter alone (type 0), or chained with the 12 dB filter (types 1-3) or the formant filter (4).
    void SetDestinationMixer(int32_t voice, int32_t type, int32_t order, int32_t mute, float amount);
    void SetGeneralTune(float tune);
    void SetDetune(float value);
    /// Spreads the voices' tuning (and filter depths) by a draw of the shared generator per voice.
    void VariationReglage(float amount);
    float voiceFactor(int32_t voice) const;

    // Forwarders to a voice, the keyboard manager, the mask sequencer, the delay and the stereo field.
    // [control]
    void SetEnveloppeDelay(int32_t voice, int32_t env, float time, double tempo, float factor, int32_t sync);
    void SetEnveloppeLoop(int32_t voice, int32_t env, int32_t loop);
    void SetEnveloppeLevel(int32_t voice, int32_t env, float value);
    void SetEnveloppeType(int32_t voice, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
    void SetOscillateurTest(int32_t voice, int32_t a, int32_t b);
    void SetOscillateurWidth(int32_t voice, int32_t osc, float width, int32_t a, int32_t b);
    void SetOscillateurFineTune(int32_t voice, int32_t osc, float fine);
    void SetOscillateurLevel(int32_t voice, int32_t mixer, int32_t which, float level);
    void SetLevelNoise(int32_t voice, int32_t mixer, float level);
    void SetVolumeLayer(int32_t voice, float level);
    void SetTuneLayer(int32_t voice, float tune);
    void SetModeOscillateurSynthex(int32_t voice, int32_t osc, int32_t on);
    void SetSynchroOscillateur2(int32_t voice, int32_t on);
    void SetFiltreFormant(int32_t voice, float a, float b);
    void SetLfoFreq(int32_t voice, int32_t lfo, float rate, double tempo, float factor, int32_t sync);
    void SetLfoDelay(int32_t voice, int32_t lfo, float a, float b);
    void SetLfoWave(int32_t voice, int32_t lfo, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t i5,
                    int32_t i6, float r1, float r2, float r3, float r4);
    void VariationDrift(int32_t voice, float amount);
    void SetTempsGlide(int32_t kbd, float time, float amount, int32_t x);
    void SetSelectPortamento(int32_t kbd, int32_t a, int32_t b, int32_t c);
    void SetPortamentoOn(int32_t kbd, int32_t a, int32_t b);
    void SetAfterTouch(float value, int32_t a, int32_t b);
    void SetMolette(float value, int32_t kbd);
    void SetPitchBend(float value, int32_t kbd);
    void SetControllerRange(float a, float b, float c, float d, float e);
    void SetAfterTouchRange(float value);
    void SetLegato(int32_t on);
    void KeybHold(int32_t on, int32_t kbd);
    void SetArpeggiator(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g);
    void SetArpeggiatorRate(int32_t kbd, float rate, double tempo, float factor, int32_t sync, float x,
                            float y);
    void SetArpeggiatorChordSequence(int32_t kbd, const char* text);
    void SetVoicesOrderTab(int32_t kbd, const char* text);
    void SetProgClavier(int32_t a, int32_t b, int32_t c, int32_t d);
    void ReInitCircular();
    void GenereTriggClavier();
    void ManualStartStop(int32_t a, double b, int32_t c);
    void StartStop(int32_t run, double position);
    void TapTempo();
    void SetMaskOnOff(int32_t on);
    void SetTypeTempo(int32_t type);
    void SetTempoFix(float bpm);
    void SetMasqueRate(float rate, double factor, float tempo, int32_t sync);
    void SetMask(int32_t a, int32_t b, int32_t c);
    void SetLocator(int32_t a, int32_t b, float c, float d, float e, float f);
    void SetAttackReleaseLocator(float a, float b, float c, float d);
    void SetTempo(double bpm, double b);
    void SetTempsDelai(float a, float b, double c, double d, float e, int32_t f);
    void SetLevelDelai(float a, float b, float c, float d);
    void SetDampDelai(float value);
    void SetSourceStereoSim(float a, float b, int32_t voice);
    void SetMicroStereoSim(float a, float b, float c, float d, float e);
    void SetRoomStereoSim(float a, int32_t i, float c);
    void SetByPassStereoSim(int32_t on);
    void SetSourcePolaireStereoSim(int32_t mode, float pan, float radius, float angle, int32_t voice);
    // The chaotic and rhythmic modulation sources every voice holds but never runs. [control]
    void SetChaoxFreq(int32_t voice, int32_t index, float rate, double syncFactor, float tempo, int32_t sync);
    void SetChaoxDelay(int32_t voice, int32_t index, float delayMs, float fadeMs);
    void SetChaox(int32_t voice, int32_t index, int32_t type, float shape, float smoothingMs, float level);
    /// The chaotic source's two state values.
    void GetChaox(int32_t voice, int32_t index, float* u, float* v);
    void SetRythmLfoFreq(int32_t voice, int32_t index, float phase, float rate, double syncFactor,
                         float tempo, int32_t sync);
    void SetRythmLfoDelay(int32_t voice, int32_t index, float delayMs, float fadeMs);
    void SetRythmLfo(int32_t voice, int32_t index, float a, float b);

    // Intended: these belong to the interface and do nothing; they touch no engine state, so they take no
    // lock. [any]
    void SetMonoStereo(int32_t) noexcept {}
    void SetModeSynthex(int32_t) noexcept {}
    void SetLfoMonoFreq(int32_t, float) noexcept {}
    /// Intended: stored and never read; every frame sets the keyboard's own flag itself. [control]
    void SetArpeggiatorAutonome(int32_t on);
    /// Intended: clears an engine word that nothing reads. [control]
    void RunFine();
    /// Copies n floats from src to dst. [any]
    static void Mixage(float* dst, const float* src, int32_t n) noexcept;

    /// The mask sequencer's time as the last hold of the engine left it. [any]
    float GetTempsCourant() const noexcept;
    float GetCurrentTempo();
    /// 1 while the keyboard's gate of the voice is up.
    int32_t IsSEMTrigg(int32_t voice);
    /// 1 when the voice is assigned to the keyboard, or bound to the second note controller by channel or
    /// as a signal-driven voice.
    int32_t IsSEMAffected(int32_t voice);
    /// 1 when the note is held on the keyboard, as the last hold of the engine left it. [any]
    int32_t IsNoteActive(int32_t note) const noexcept;
    /// Some voice's first envelope was alive in the last frame (a note held or releasing), heard or not: a
    /// gate or a filter may keep it quiet for now, but it may still sound. [audio] (the caller holds the
    /// engine)
    bool voicesAlive() const noexcept;

    // Read access for tests. [control]
    int32_t polyphony() const;
    int32_t voiceEnabled(int32_t voice) const;
    int32_t activeVoices() const;
    float driveTarget() const;
    float makeupTarget() const;
    float panCurrent(int32_t voice) const;
    const float* stickOutput(int32_t output) const;
    int32_t matrixConnected(int32_t voice, int32_t slot) const;
    /// Live entries of a voice's pan list, and the amount of entry `id` there (0 when absent).
    int32_t panConnections(int32_t voice) const;
    float panAmount(int32_t voice, int32_t id) const;
    /// Runs f with the voice under the engine lock (tests inspect the patch through it).
    template <typename F> void withVoice(int32_t voice, F&& f);
    // The setter states the plug-in's programming leaves, and the engine's parts under the engine lock
    // (a test that uses withParts includes engine/engine_parts.h).
    int32_t playType() const { return typeJeux; }
    int32_t notesPerKey() const { return nbrJeux; }
    int32_t pwmSwitch(int32_t voice, int32_t osc) const { return pwmOsc[voice][osc]; }
    int32_t noiseSource(int32_t voice, int32_t which) const { return sourceBruit[voice][which]; }
    int32_t lfoMonoSwitch(int32_t lfo) const { return lfoMono[lfo]; }
    int32_t maskStartNote() const { return masqueStartNote; }
    float panTarget(int32_t voice) const { return panCible[voice]; }
    /// The chorus, phaser, delay, equaliser and overdrive switches and the bypass, in this order.
    std::array<int32_t, 6> outputSwitches() const
    {
        return {chorusOn, phaserOn, delaiOn, eqOn, overDriveOn, byPass};
    }
    template <typename Parts = EngineParts, typename F> void withParts(F&& f);

    /// The ring code of a note event: on exactly 1 stores the note clamped to 0..127, otherwise -note, with
    /// -1 kept as -1 (every note). [any]
    static int32_t codeNote(int32_t note, int32_t on) noexcept;
    /// The event a ring code stands for: above 0 a note on, -1 every note off, anything else note off of
    /// -code (so a note on of note 0 arrives as a note off of note 0). [any]
    static stNote decodeNote(int32_t code, int32_t velocity, int32_t channel) noexcept;

    /// True once a frame came out not finite, or louder than any sound of the instrument: from that frame
    /// on the engine renders silence, and whatever state poisoned it stays unheard until the next Init
    /// rebuilds everything. [any]
    bool hasRunAway() const noexcept { return runaway_.load(std::memory_order_acquire); }

    // Read access for the plug-in and tests. [control]
    bool isReady() const;
    int32_t pendingNotes() const;
    float sampleRate() const;
    float outputGain() const;

private:
    /// Queues the call when the engine is processing and the calling thread neither holds it nor made the
    /// latest session; false when the caller should run it itself. [any]
    template <typename... P> bool defer(void (CAlgoVarn::*setter)(P...), std::type_identity_t<P>... args)
    {
        return deferCall<P...>(setter, args...);
    }
    template <typename... P>
    bool defer(void (CAlgoVarn::*setter)(P...) noexcept, std::type_identity_t<P>... args) noexcept
    {
        return deferCall<P...>(setter, args...);
    }
    template <typename... P, typename Setter> bool deferCall(Setter setter, std::type_identity_t<P>... args);
    /// The calling thread made the latest audio session: between its processing calls, nothing drains the
    /// queue before its own next call. [any]
    bool processesHere() const noexcept
    {
        return sessionThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // The first hold of the holding thread applies the queued calls; its end publishes the reads.
    void enterHold() noexcept;
    void leaveHold() noexcept;
    /// Runs the queued calls; the caller holds the engine. [any]
    void applyCommands() noexcept;
    /// Publishes what the editor reads without a lock; the caller holds the engine. [any]
    void publishReads() noexcept;

    void initLocked(float fs);
    void finLocked();
    void chgtFreqLocked(float fs);
    void restartLocked() noexcept;
    /// One frame into L and R (R null for mono). [audio]
    void Synthese(float* L, float* R) noexcept;
    /// Silences a frame that ran away and stops the engine there (see hasRunAway). [audio]
    void checkRunaway(float* L, float* R) noexcept;
    void Traitement(float* outL, float* outR, int32_t m) noexcept;
    static void renderFrame(void* self, float* L, float* R) noexcept;
    CSem& voiceAt(int32_t voice) noexcept;

    // Frame stages.
    void drainNotes() noexcept;
    void runVoices() noexcept;
    /// Copies LFO k of voice 0 into the other voices for every LFO the program shares.
    void copySharedLfos() noexcept;
    /// After a restart, runs the modulation of the voices that need it ahead without sound (see
    /// CSem::warmsUp).
    void warmUpKeptVoices() noexcept;
    void activityStep(int32_t v) noexcept;
    void runEqualiser(float* L, float* R) noexcept;
    /// The effects switched on since the last frame take their settings at once.
    void settleStartingEffects() noexcept;
    void LissageStick() noexcept;
    void TraitementBalance() noexcept;
    void placeVoice(int32_t mode, float pan, int32_t v) noexcept;
    void driveTargets(int32_t active) noexcept;
    void CalculCoeffFiltreDrive() noexcept;
    void OverDrive(float* buffer, int32_t voice, int32_t n) noexcept;

    // Patch bay internals.
    void defaultPatch(int32_t v);
    void connectOne(int32_t destination, int32_t connectionId, stEchangeAudio* record, int32_t voice,
                    int32_t bipolaire, int32_t additif) noexcept;
    void amountOne(int32_t destination, int32_t source, int32_t code, float amount, int32_t voice) noexcept;
    stEchangeAudio* findSource(int32_t source, int32_t voice) noexcept;
    void releaseSource(int32_t source, int32_t voice) noexcept;
    void connectDest(int32_t destination, int32_t connectionId, stEchangeAudio* record, int32_t voice,
                     int32_t bipolaire, int32_t additif) noexcept;
    void amountDest(int32_t destination, int32_t source, int32_t code, float amount, int32_t voice) noexcept;
    void disconnectDest(int32_t destination, int32_t connectionId, int32_t voice) noexcept;
    stEchangeAudio* takeStick(int32_t output) noexcept;
    void releaseStick(int32_t output) noexcept;
    void disconnectOne(int32_t destination, int32_t connectionId, int32_t voice) noexcept;
    void connectLocked(int32_t destination, int32_t source, int32_t code, int32_t voice, int32_t bipolaire,
                       int32_t additif) noexcept;
    void disconnectLocked(int32_t destination, int32_t source, int32_t code, int32_t voice) noexcept;
    void gestionLocked(int32_t action, int32_t source, int32_t destination, float amount, int32_t code,
                       int32_t voice, int32_t bipolaire, int32_t additif) noexcept;
    void modulationMenuLocked(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry,
                              float amount, int32_t on, bool amountOnly) noexcept;
    void allNotesOff() noexcept;
    struct Link
    {
        int32_t source;
        int32_t destination;
        float amount; // negative: the connection takes no amount
    };
    /// Stores `on` in `flag` and connects or disconnects the links when it changes.
    void switchLink(int32_t& flag, int32_t on, int32_t v, std::initializer_list<Link> links) noexcept;
    void resetVoiceSetterStates() noexcept;
    void progNbrPolyphonie() noexcept;

    mutable std::recursive_mutex engineLock_;
    std::mutex postLock_; // serialises the producers of the queue; never taken by the audio thread
    std::atomic<int64_t> lastSession_{0}; // steady-clock nanoseconds when the latest processing call began
    // The thread of the latest audio session: between its processing calls its setters run at once.
    std::atomic<std::thread::id> sessionThread_{};
    EngineCommandQueue<CAlgoVarn> commands_;
    std::atomic<bool> processing_{false};
    int32_t holdDepth_ = 0; // nested holds of the thread that holds the engine
    // The thread that holds the engine; only that thread writes it, so only it can find its own id there.
    // (No thread_local: in a module a host loads, its first use on a thread may allocate.)
    std::atomic<std::thread::id> holder_{};
    std::array<std::atomic<uint32_t>, kMidiNoteCount / 32> notesHeld_{};
    std::atomic<float> tempsCourant_{0.0f};
    std::atomic<bool> runaway_{false}; // set [audio] by a frame that ran away, cleared by Init [control]

    // Note ring: channel, signed note code and velocity of each pending event.
    int32_t canalNote[kNoteRingSize] = {};
    int32_t numeroNote[kNoteRingSize] = {};
    int32_t velociteNote[kNoteRingSize] = {};
    int32_t indexEcritureNote = 0;
    int32_t indexLectureNote = 0;
    std::atomic<int32_t> clavierGUIChange{0};

    float frequenceEchantillonnage = 44100.0f;
    float frequenceMs = 44.1f;
    float periode = 1.0f / 44100.0f;
    double demiPeriode = 0.0;
    double demiPeriodeCarre = 0.0;
    int32_t byPass = 0;
    int32_t longueurTrame = kFrameLength;
    int32_t pret = 0;
    int32_t demandeRestart = 0;

    // Per-frame and per-sample coefficients that the control smoothing, the stick and the overdrive use.
    float coeffDrive = 0.0f;
    float coeffBalance = 0.0f;
    float coeffStickLent = 0.0f;
    float coeffStickRapide = 0.0f;

    FrameFifo fifo_;
    OutputStage sortie_;

    std::unique_ptr<EngineParts> parts_;

    static constexpr int32_t kSlots = 19; // modulation-matrix slots per voice

    std::array<int32_t, kVoiceCount> actifVoie{};
    std::array<int32_t, 3> lfoMono{};
    std::array<float*, kVoiceCount> sortieVoie{};
    std::array<std::array<float*, 3>, kVoiceCount> sortieLfo{}; // each voice's LFO output buffers
    std::array<float, kVoiceCount> facteurVoie{};
    std::array<std::array<int32_t, 2>, kVoiceCount> clavierOsc{};
    std::array<int32_t, kVoiceCount> env2VersFiltre2{};
    std::array<std::array<int32_t, 2>, kVoiceCount> sourceBruit{};
    std::array<std::array<int32_t, 2>, kVoiceCount> pwmOsc{};
    std::array<std::array<int32_t, 2>, kVoiceCount> ringModOsc{};
    std::array<std::array<int32_t, 3>, kVoiceCount> triggLfo{};
    std::array<int32_t, kVoiceCount> triggRythmLfo{};
    std::array<std::array<int32_t, 4>, kVoiceCount> liensMixer{}; // SetDestinationMixer's links, -1 = none
    std::array<int32_t, 2> masqueVersEnveloppe{};
    int32_t masqueStartNote = -1;
    float freqFiltre12 = 1000.0f;
    float resoFiltre12 = 0.707f;
    int32_t modeFiltre12 = 4;
    int32_t polyphonie = 0;
    int32_t polyphonieDemandee = 0;
    int32_t typeJeux = 4;
    int32_t clavierJeux = -1;
    int32_t nbrJeux = 1;
    int32_t actifsTrame = 0;
    int32_t arpeggiateurAutonome = 0; // SetArpeggiatorAutonome's value
    int32_t motFin = 1;               // RunFine's word

    // Output equaliser and effect switches.
    int32_t eqOn = 0;
    std::array<int32_t, 2> etageOn{};
    std::array<int32_t, 2> etageFiltre{};
    int32_t phaserOn = 0;
    int32_t delaiOn = 0;
    int32_t chorusOn = 0;
    // Effects switched on since the last frame. Each takes its settings when it first runs, so that the
    // values that arrive together with the switch count whatever their order.
    struct EffectsStarting
    {
        bool delay = false;
        bool chorus = false;
        bool phaser = false;
    } effectsStarting_;

    // Stick.
    float stickCibleVert = 0.5f;
    float stickVert = 0.5f;
    float stickCibleHor = 0.5f;
    float stickHor = 0.5f;
    std::vector<float> bufferStick_;
    std::array<stEchangeAudio, 4> sortieStick{};
    int32_t stickVertUtilise = 0;
    int32_t stickVertEnCours = 0;
    int32_t nbrUtilisateursVert = 0;
    int32_t stickHorUtilise = 0;
    int32_t stickHorEnCours = 0;
    int32_t nbrUtilisateursHor = 0;

    // Voice placement.
    static constexpr int32_t kPanEntries = 8;
    std::array<float, kVoiceCount> panCible{};
    std::array<float, kVoiceCount> panCourant{};
    std::array<int32_t, kVoiceCount> modePan{};
    std::array<int32_t, kVoiceCount> modePanActif{};
    std::array<std::array<stEntree, kPanEntries>, kVoiceCount> entreesPan{};
    std::array<int32_t, kVoiceCount> nbrEntreesPan{};
    stEchangeAudio silence_{};
    std::array<float, kFrameLength> silenceBuffer_{};

    // Drive.
    int32_t overDriveOn = 0;
    float driveCible = 0.001f;
    float drive = 0.001f;
    float makeupCible = 1.0f;
    float makeup = 1.0f;
    double A1 = 0.0, A2 = 0.0, B0p = 0.0, B1p = 0.0, B0q = 0.0, B1q = 0.0, B2q = 0.0;
    std::array<double, kVoiceCount> x1{}, x2{}, p1{}, p2{}, q1{}, q2{};

    // Modulation matrix.
    std::array<std::array<float, kSlots>, kVoiceCount> amountMatrice{};
    std::array<std::array<int32_t, kSlots>, kVoiceCount> matriceDemandee{};
    std::array<std::array<int32_t, kSlots>, kVoiceCount> matriceConnectee{};
};

/// A thread's hold on the engine for one call: takes the engine lock unless the thread holds the engine
/// already; the outermost hold of a thread applies the queued calls on entry and publishes the editor's
/// reads on exit. [any]
class CAlgoVarn::EngineHold
{
public:
    explicit EngineHold(CAlgoVarn& engine) : engine_(engine), lock_(engine.engineLock_, std::defer_lock)
    {
        if (!engine.heldHere())
            lock_.lock();
        engine_.enterHold();
    }
    ~EngineHold() { engine_.leaveHold(); }
    EngineHold(const EngineHold&) = delete;
    EngineHold& operator=(const EngineHold&) = delete;

private:
    CAlgoVarn& engine_;
    std::unique_lock<std::recursive_mutex> lock_;
};

// The members that take a hold are defined once the hold is a complete type.

template <typename F> void CAlgoVarn::withVoice(int32_t voice, F&& f)
{
    const EngineHold hold(*this);
    f(voiceAt(voice));
}

template <typename Parts, typename F> void CAlgoVarn::withParts(F&& f)
{
    const EngineHold hold(*this);
    f(static_cast<Parts&>(*parts_));
}

template <typename... P, typename Setter>
bool CAlgoVarn::deferCall(Setter setter, std::type_identity_t<P>... args)
{
    // The thread that processes runs its calls at once between its processing calls too, where a queued call
    // could wait for room that only its own next processing call makes; its hold applies what is queued
    // first, so the order stays. A control thread that holds the engine meanwhile (a start-up, a rate change,
    // a shutdown, a drain, a read) holds it for that call alone and waits for nothing of this thread's: the
    // hold waits that long at most.
    if (!processing_.load(std::memory_order_acquire) || heldHere() || processesHere())
        return false;
    const std::lock_guard<std::mutex> producer(postLock_);
    // The queue is full: the processing thread applies it at its next sub-block, so the caller waits for room
    // rather than take the engine, which would keep the processing call from the engine (and from a store
    // that the caller may hold) until its end. A queue that no processing call comes to drain (the host
    // stopped processing without a suspend) is applied here.
    while (!commands_.template post<P...>(setter, args...))
    {
        if (processingCallsCome())
            std::this_thread::sleep_for(kDrainPoll);
        else
            const EngineHold drain(*this);
    }
    return true;
}

} // namespace velto
