// CVelto — the plug-in object a host creates: start-up and readiness, the host dispatcher and its private
// requests, processing in sub-blocks with the program-change fade, the state chunk, and the timer work.
//
// Threads: host requests, the timer and the editor run under the control lock; processing runs on the audio
// thread without it and never waits for another thread. How the parameter store, the MIDI mailboxes, the
// tempo replay and the editor's changes keep that, and the lock order: doc/threads.md.
#pragma once

#include "controls/fonctions_vst.h"
#include "editor/velto_edit.h"
#include "engine/engine.h"
#include "params/default_programs.h"
#include "params/options_file.h"
#include "params/param_context.h"
#include "params/program_record.h"
#include "platform/system/background_work.h"
#include "platform/system/claimable_mutex.h"
#include "platform/system/spsc_queue.h"
#include "platform/system/timer.h"
#include "platform/vst2/audio_effect_x.h"
#include "plugin/locators.h"
#include "plugin/midi_event_queue.h"
#include "plugin/param_conversions.h"
#include "plugin/param_text_source.h"
#include "plugin/program_description.h"
#include "plugin/program_fade.h"
#include "plugin/state_chunk.h"
#include "plugin/waiting_events.h"
#include "presets/library_rescan.h"
#include "presets/preset_callback.h"
#include "presets/preset_libraries.h"
#include "presets/preset_requests.h"
#include "presets/program_memory.h"
#include "presets/shared_program_memory.h"
#include "presets/user_default_file.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velto
{

inline constexpr int32_t kEditLayerCount = 8;
inline constexpr int32_t kTimerTicksPerPoll = 10; // the change file is read every tenth tick (2 s)
inline constexpr double kTimerIntervalSeconds = 0.2;
inline constexpr std::size_t kTexteParametreSize = 256; // the shared text of names, units and display texts
inline constexpr std::size_t kIdentifierLength = 31;    // identifiers are preset keys cut to 31 characters
/// A note or pedal event of the editor on its way to the audio thread.
struct EditorEvent
{
    int32_t note = 0;
    int32_t velocity = 0;
    int32_t channel = 0;
    int32_t pedal = 0;
    int32_t spare = 0;
};
inline constexpr std::size_t kEditorEventSlots = 256; // far more than the mouse makes between two blocks
inline constexpr int32_t kPerformanceSlots = 4;     // parameters 78, 79, 80 and the sustain value, from MIDI
inline constexpr int32_t kMatrixSlotCount = 6;      // modulation-matrix slots of a layer
inline constexpr int32_t kControllerRouteCount = 8; // wheel, velocity, expression (two each), bend down, up
inline constexpr int32_t kLfoRouteCount = 5;        // tremolo, auto-wah, vibrato, two pulse-width routes
inline constexpr float kNoLfoChoice = -1.0f;        // the record of an LFO route not connected yet

/// Set to 1 whenever a plug-in object ends its construction without becoming ready.
extern "C" __attribute__((visibility("default"))) unsigned char oome;

class CVelto : public vst2::AudioEffectX,
               public CVeltoFonctions,
               public CClassePresetCallback,
               private ParamTextSource
{
public:
    explicit CVelto(vst2::HostCallback audioMaster);
    ~CVelto() override;

    // Host requests (effect base). [control] unless tagged.
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override; // [any]
    void resume() override;
    /// Processing stops: the engine calls still queued reach the engine, and later ones go to it at once.
    void suspend() override;
    void setSampleRate(float fs) override;
    void setBlockSize(int32_t n) override;
    void processReplacing(float** inputs, float** outputs, int32_t n) override; // [audio]
    int32_t processEvents(vst2::EventList* events) override;                    // [audio]
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    bool getParameterProperties(int32_t index, vst2::ParameterProperties* properties) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool getOutputProperties(int32_t index, vst2::PinProperties* properties) override;
    bool setBypass(bool on) override;

    // The parameter store.
    /// Stores one change, programs the engine and marks the editor. An editor change only on the thread
    /// that holds the editor's mark (SetProgramEnCours(0)): a host's call from another thread meanwhile
    /// stays a host change. [any]
    void setParameter(int32_t index, float value) override;
    /// The editor's way in: the change as an editor change; the host is not told. [control]
    void setParameterAutomated(int32_t index, float value) override;
    /// The stored value of index (0 for an index without storage). [any]
    float getParameter(int32_t index) override;
    /// The store alone: the value goes to the field of index under the store rules. [any]
    void MemorisationParametre(int32_t index, float value);
    /// 0 for a voice parameter (kVoiceEditRanges) while the shown layer is not edited, else 1. [any]
    int32_t TestCurrentVoiceEdit(int32_t index);
    /// A bipolar amount of a 12- or 48-semitone range snapped to whole semitones while alt or command is
    /// held without a right click (or when force is set); other ranges unchanged. [any]
    float ParamVersTuneModulation(float value, float range, int32_t force) const;
    /// ProgramEnCours := value; 0 (the editor, before edits of its own) also makes the calling thread the
    /// one whose setParameter calls are editor changes. [any]
    void SetProgramEnCours(int32_t value) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(char* text) override;
    int32_t getPlugCategory() override { return vst2::kCategorySynth; }
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // The plug-in's own operations.
    float getVu() { return 0.5f; } // nothing calls it
    bool copyProgram(int32_t) { return true; }
    bool isRunningRTAS();
    bool isRunningFL4();
    bool isRunningLogic();
    int32_t GetNbrVoiesEntreeSortie(int32_t output) const; // [any]
    float GetDelay() const { return Algo.GetDelay(); }
    /// The preset key of a parameter index, cut to 31 characters; empty for an index without one. The text
    /// lives in TexteParametre until the next text query. [control]
    const char* GetParamIdent(int32_t index);
    /// The editor's name of a parameter index; empty for an index without one. The second argument plays
    /// no part. The text lives in TexteParametre until the next text query. [control]
    const char* ParamName(int32_t index, int32_t second = 0) override;
    /// The unit of a parameter index, in TexteParametre. [control]
    const char* ParamToUnit(int32_t index) override;
    /// The display text of the stored value of an index, in TexteParametre. [control]
    const char* ParamToValue(int32_t index) override;
    /// The display text of value for an index, in TexteParametre. [control]
    const char* ConvertParamToValue(int32_t index, float value);
    /// The host's eight-character name of an index ("none" for an index without one). [control]
    void getParameterName(int32_t index, char* text) override;
    /// Rebuilds the description lines of the editor from program. [control]
    void CreationCommentaireLigne(const ParamProgramme_2_0* program);

    /// The editor's event (a note, or the sustain pedal): queued for the audio thread, which plays it at the
    /// start of its next block, before that block's MIDI events; 0. Dropped when the queue is full. [control]
    int32_t TraitEvenement(int32_t note, int32_t velocity, int32_t channel, int32_t pedal,
                           int32_t spare) noexcept override;
    /// One event to the engine: the sustain pedal, or a note (note -1 ends every note); 0. [audio]
    int32_t playEvent(int32_t note, int32_t velocity, int32_t channel, int32_t pedal, int32_t spare) noexcept;
    /// One event of the audio thread that falls due now: played now, unless it is a program change (then
    /// offerProgramChange), or a program change before it is still under way, or earlier events wait (then it
    /// waits behind them). [audio]
    void handOver(const WaitingEvent& event) noexcept;
    /// One note event to the engine. [any]
    void NoteOnOff(int32_t note, int32_t on, int32_t velocity, int32_t channel, int32_t spare) noexcept;
    /// Bank select from controllers 0 and 32; no other controller has an effect. [audio]
    void ProgrammationControler(int32_t controller, int32_t value, int32_t channel) noexcept;
    /// The host's tempo, signature and transport of one block of n samples (as readHostTime found them), into
    /// the engine; manual start and stop requests of the mask sequencer when they fall due. [audio]
    void TraitementTimeInfo(int32_t offset, int32_t n) noexcept;
    /// Asks the host for the transport of the block about to be processed, before the block takes any lock:
    /// a host may take a lock of its own to answer, one that its other threads hold while they call us.
    /// [audio]
    void readHostTime() noexcept;
    // Smoothing hooks once per sub-block and per editor idle; MIDI controllers need none. [audio], [control]
    void LissageControlMIDI() noexcept {}
    void LissageControlMIDI_GUI() {}
    // MIDI learn: no controller is ever assigned to a parameter. [control]
    void SetControlMidi(int32_t, int32_t, int32_t) override {}
    int32_t GetControlMidi(int32_t, int32_t) override { return 0; }
    void ApprentissageControlMIDI(int32_t, int32_t) override {}
    void ArretApprentissageControlMIDI() override {}
    void setMIDI_Index(int32_t index) override { IndexApprentissageMidi = index; }
    float EnregistrementMidi(int32_t, float value) { return value; }
    void LiberationControlMidi(int32_t, int32_t) {}
    void DeAllocationControlMIDI() {}

    /// Loads preset number of group (group7 at level 7, group8 at level 8) of the program library. [control]
    void ChangeGroupePreset(int32_t group7, int32_t group8, int32_t number) override;
    /// The engine takes the current program; ends the wait of a program-change fade. The description lines
    /// and the editor's pattern menu follow that program. [control] (the audio thread reprograms through
    /// reprogramWhenDue)
    void ReprogrammationSynchrone();
    /// One matrix amount (slot 1 to 6) of layer to voice, spread evenly over groups of count + 1 voices
    /// by spread; other slots do nothing. [control]
    void ProgLibModulation(int32_t voice, int32_t layer, int32_t slot, float amount, float spread,
                           int32_t count);
    /// The voice switch that no control reaches: voiceNumber 1 to 16 switches that voice on once (state 4
    /// with mode, else 3) and keeps it in *current; 0 switches off the voice *current names. [control]
    void GestionConnectionVoie(float voiceNumber, float* current, int32_t mode);
    /// Sets the grouping criterion of a level (7 or 8) of library kind 1 (programs) or 24 (patterns).
    /// [control]
    void ChangementTriGroupe(int32_t kind, int32_t level, int32_t choice);

    // The editor's and the controls' interface (velto_functions.cpp). [control]
    int32_t GetTypeRaccourcis() override { return 0; }
    float GetValeurDefaut(int32_t index) override;
    void SetValeurDefaut(int32_t index, float value) override;
    float RetourneIncrementMolette() override;
    void IndiqueBoutons(int32_t buttons, int32_t index) override;
    void controlBeginEditVST(int32_t index) override;
    void controlEndEditVST(int32_t index) override;
    int32_t RetourneModeDualKnob() override { return 1; }
    int32_t RetourneIndexEnCours() override { return IndexEnCours; }
    float GetEtatLed(int32_t) override { return 0.0f; }
    void SetEtatLed(int32_t, float) override {}
    int32_t GetNbrVoiesEntreeSortie(int32_t output) override;
    void MiseAJourTableValeurDefaut(int32_t write) override;
    int32_t GetTypeComposantGraphique(int32_t index) override;
    // The matrix requests store and fill nothing in this instrument.
    void SetMatriceFloatFromGUI(int32_t, float*, int32_t) override {}
    void GetMatriceFloat(int32_t, float*, int32_t) override {}
    void SetMatriceElementFromGUI(int32_t, float, int32_t, int32_t, int32_t) override {}
    /// The editor's idle work: the full refresh after an open, the redraw of marked controls, the pitch
    /// stick's spring-back, the keyboard lights and the tempo grid. [control]
    void IdleFunction() override;
    /// After the editor's window has closed: a stick still held, or springing back, is centred at once, as
    /// no idle of that window will bring it back. [control]
    void centreStickLeftByTheEditor();
    /// Shows index's value on its editor controls and on the controls that depend on it. [control]
    void MajGUIParametre(int32_t index, float value);
    /// Shows every parameter on the editor once. [control]
    void ReprogrammationGUI();
    /// Editor idles between two tempo-grid refreshes, from the GUI update option (10, 5 or 2). [control]
    int32_t RetourneRaffraichissementVumetre();
    /// The plug-in's editor (null only for an object that ran out of memory). [control]
    VeltoEdit* editor() const { return Editeur; }
    /// Shows the editor's preset-folder notice while its window is open; nothing calls it yet. [control]
    void ErreurFolder()
    {
        if (Editeur)
            Editeur->OuvrirErreurFolder();
    }
    int RetourneUseFactory(int type, int which) override;
    int ChangementUsine(int type, int which) override;
    int RetourneTriCourant(int type, int level) override;
    int RetourneGroupeCourant(int type, int level) override;
    int RetourneUsineCourant(int type) override;
    int RetournePresetCourant(int type) override;
    int RetourneNombreGroupe(int type, int level, int group) override;
    int RetourneNombreSousGroupe(int type, int level, int group) override;
    int RetourneNombrePreset(int type, int level, int group7, int group8) override;
    int RetourneNomPreset(int type, char* text7, char* text8, char* name, int group7, int group8,
                          int preset) override;
    int RetourneNomGroupe(int type, char* text7, char* text8, int group7, int group8) override;
    const char* RetourneNomPresetListSelect(int a, int b) override;
    int RetourneNumPresetListSelect(int a, int b) override;
    int* getListChampEnable(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h) override;
    int EffaceChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text, int i) override;
    int ChangeNomChamp(int a, char* b, char* c, char* d, char* e, char* f, char* g, char* h, int i,
                       int j) override;
    int RenameChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text1, char* text2,
                    int i) override;
    int RetourneIndexChampCourant(int a, int b, int c) override;
    int RetourneNbrListePresetSelect(int a, int* b, int* c, int* d, int* e, int* f, int* g) override;
    int ExportSelectedItem(int a, char* path, char* name, int b, int* c, int* d, int* e, int* f, int* g,
                           int* h, int* i, int j) override;
    int DuplicatePreset(int type, int number) override;
    int PlaySample(int number) override;
    int RetourneNbrListeChamp(int type, int field) override;
    int RetourneNomListeChamp(int type, int field, char* text, int n) override;
    int NouveauPreset(int type, int flag) override;
    int EffacePreset(int type, int group7, int group8, int preset) override;
    int EffaceBanque(int level, int group) override;
    int ChangeAllNomGroupe(int level, char* name) override;
    int ChangeNomPreset(int type, char* name) override;
    int LecturePresetMaj(int type, int number) override;
    int ChangePreset(int preset) override;
    int ImportBanque(char* path) override;
    int ExportBanque(char* path, char* name) override;
    int ExportPreset(char* path, char* name) override;
    int InitImageDisqueRecherchePreset() override;
    int ChangeNomBanque(int type, char* text) override;
    int ChangeNomAuteur(int type, char* text) override;
    int ChangeNomProjet(int type, char* text) override;
    int ChangeNomGenre(int type, char* text) override;
    int ChangeNomType(int type, char* text) override;
    int ChangeNomFeeling(int type, char* text) override;
    // MIDI learning is not offered: no parameter qualifies and the panel assigns nothing.
    int32_t TestParametreMidifiable(int32_t) override { return 0; }
    int32_t EcritureOptions() override;
    /// Reads the options file again: 1 when the read was complete, 0 without a user folder or when it was
    /// incomplete (the timer then reads again).
    int32_t LectureOptions() override;
    void setParameterAutomatedTexte(int32_t index, char* text) override;
    /// Reads the defaults file again (UserDefaultFile); an incomplete read is read again by the timer.
    int32_t LectureFichierDefaut() override;
    void EcritureFichierDefaut() override;
    int ChangeGroupePresetSequencer(int group, int spare, int pattern) override;
    int ExportSequencer(char* path, char* name) override;
    int ImportSequencer(char* path) override;
    int32_t RetournememoInterdite() override { return 0; }
    const char* GetPtInstall() override { return RepertoireInstall.c_str(); }
    int32_t editsInProgress() const { return EditionsEnCours; }
    int32_t midiLearnIndex() const { return IndexApprentissageMidi; }
    bool stickHeld() const { return StickTenu != 0; }

    // Timer work, each tick under the control lock. [control]
    void IdleFunctionNonGUI();
    static void TimerProc(void* userData);

    // Preset-library callbacks. [control]; the information and identifier ones [any]: a rescan reads on the
    // background thread through them, and they touch nothing of the plug-in.
    int EcritureParametres(FILE* file) override;
    int LectureParametre(FILE* file) override;
    int CreateIdent() override;
    int InitLectureInfo() override { return 0; }
    int FinLectureInfo(InfoPreset*) override { return 0; }
    int LectureParametresInformation(FILE* file, InfoPreset* info) override;
    int EcritureParametresInformationSpecial(FILE*, InfoPreset*) override { return 0; }
    // The bank export and import hooks have no effect in this instrument.
    int AnalyseBufferExport(int, char*, int) override { return 0; }
    int DebutExport(int) override { return 0; }
    int FinExport(int) override { return 0; }
    int ExportOtherTypeGestion(int, FILE*, char*) override { return 0; }
    int ImportOtherTypeGestion(int, int, char*, char*, char*, FILE*) override { return 0; }

    // Read access for tests and the later subsystems. [control]
    bool isReady() const { return Pret.load(std::memory_order_acquire) != 0; }
    int32_t instanceNumber() const { return NumInstance; }
    const ZoneChunk_2_0& zone() const { return *ZoneChunk; }
    ZoneChunk_2_0& zone() { return *ZoneChunk; }
    PresetLibraries& libraries() { return *libraries_; }
    /// The editor's preset requests; the editor's bridge forwards them here.
    PresetRequests& presetRequests() { return *presetRequests_; }
    /// The rescans the timer makes when another instance changed the library. [control]
    LibraryRescan& libraryRescan() { return *libraryRescan_; }
    const ProgramFade& fade() const { return Fondu; }
    const CAlgoVarn& engine() const { return Algo; }
    int32_t bankLsb() const { return BanqueMidiLSB; }
    int32_t bankMsb() const { return BanqueMidiMSB; }
    /// Events that wait for a MIDI program change under way, the changes among them. [audio] (tests read it
    /// between calls)
    int32_t waitingEvents() const { return waitingEvents_.size(); }
    /// MIDI program changes received, and those heard: the engine plays their program (a change that others
    /// joined is heard with them), or they changed nothing. [audio] (tests read them between calls)
    uint32_t programChangesReceived() const { return changesReceived_; }
    uint32_t programChangesHeard() const { return changesHeard_; }
    /// The programs of the library as a MIDI program change takes them. [control]
    const ProgramMemory* programMemory() const { return programMemory_.get(); }
    /// At the end of a fade-out the audio thread reprograms the engine a step a sub-block, while the fade
    /// holds the output silent: a whole reprogramming (every stored value replayed into sixteen voices) can
    /// take longer than a 64-frame block lasts. Two layers a step, the keyboards with the first, the globals
    /// and the restart with the last.
    static constexpr int32_t kReprogramSteps = 4;
    int32_t timerCount() const { return CompteurTimer; }
    bool redrawMarked(int32_t index) const;
    /// Clears every redraw mark, as the editor's idle does once it has redrawn the marked controls.
    void clearRedrawMarks();
    int32_t redrawPending() const { return MajGUIEnAttente.load(); }
    int32_t setParameterDepth() const { return CompteurSetParameter.load(); }
    int32_t engineProgramming() const { return ProgrammationMoteur.load(); }
    int32_t editorDirtyRequest() const { return DemandeEditeurSale.load(); }
    int32_t controllerRefresh() const { return RafraichissementControleurs.load(); }
    int32_t aftertouchKey() const { return ToucheAftertouch.load(); }
    bool manualStartRequested() const { return DemandeStartManuel.load() != 0; }
    bool manualStopRequested() const { return DemandeStopManuel.load() != 0; }
    float previousMeasure() const { return MesurePrecedente; }
    // Host time as the last processing call read it. [audio] (tests read it between calls)
    double hostTempo() const { return TempoHote.load(); }
    int32_t currentMeasure() const { return MesureCourante.load(); }
    double measureFraction() const { return FractionMesure.load(); }
    int32_t measureDenominator() const { return DenominateurMesure.load(); }
    bool transportPlaying() const { return TransportEnLecture != 0; }
    /// The engine, for the read access its own calls give (held notes, tempo in use). [control]
    CAlgoVarn& engine() { return Algo; }
    /// The events waiting for the next processing call. [audio] (tests read it between calls)
    const MidiEventQueue& midiQueue() const { return FileEvenementsMidi; }
    /// Engine programming from the audio thread that waits for the store (MIDI values, the tempo replay).
    bool engineProgrammingWaits() const
    {
        return (parkedMask_.load() >> kPerformanceSlots) != 0 || tempoReplayPending_.load() != 0;
    }
    const LocatorState& locators() const { return Locators; }
    /// The store lock, for tests that hold it while MIDI arrives. [control]
    platform::ClaimableMutex& storeLock() { return storeLock_; }
    /// The option mirrors (editor size and knobs, rates as BPM, what follows a preset). [control]
    const ParamContext& context() const { return Contexte; }
    int32_t editionLayer(int32_t layer) const { return isValidLayer(layer) ? EditionLayer[layer] : 0; }
    int32_t voiceConnection(int32_t voice) const
    {
        return voice >= 0 && voice < kVoiceCount ? EtatVoie[voice] : 0;
    }
    int32_t startMode() const { return ModeDemarrage.load(); }

    // Edit-layer and modifier state, which the layer-by-layer reprogramming and the editor's button
    // handling set. [control]
    void setEditionLayer(int32_t layer, int32_t on);
    void setLayerCourant(int32_t layer);
    void setEtatAltCommande(int32_t state) { EtatAltCommande = state; }
    void setEtatClicDroit(int32_t state) { EtatClicDroit = state; }

private:
    /// Stores one change and programs the engine; an editor change (fromEditor) also runs its editor-side
    /// action and updates the editor at once, any other marks the editor for its next idle. [any]
    void changeParameter(int32_t index, float value, bool fromEditor);
    /// The editor's mark is up and belongs to the calling thread. [any]
    bool editorMarkHere() const;
    void initProcess();
    /// Starts the engine again from scratch and programs it from the current program, as construction does:
    /// the timer's answer to an engine that has run away. [control] under the control lock
    void recoverEngine();
    /// The engine takes the current program: every stored value replayed, the engine restarted, the fade's
    /// wait ended. [any] under the store (on the audio thread, only with its session and a successful try)
    void reprogramEngine() noexcept;
    /// One step of reprogramEngine (0 to kReprogramSteps - 1, in order): the keyboards, the layers a few at a
    /// time, then the globals and the restart. Each leaves the store's edit state as it found it, so that the
    /// store may be let go between two steps. [any] under the store
    void reprogramStep(int32_t step) noexcept;
    /// On the audio thread, at a sub-block: when a fade-out has ended (or a restored state asks for it) and
    /// the store is free at once, the next step of the reprogramming runs; whether the engine has now taken
    /// the program (its last step ran). [audio]
    bool reprogramWhenDue() noexcept;
    /// A MIDI program change that falls due, taken from the program memory: the preset that its bank and
    /// number select is loaded into both programs as a pick loads it, every note ends and the fade starts; a
    /// preset the memory does not hold changes nothing. False while a control thread holds the store: the
    /// next sub-block tries again. [audio]
    bool startProgramChange(const WaitingEvent& change) noexcept;
    /// A MIDI program change that falls due: it joins the change that waits or is under way when it falls
    /// due within that change's fade-out and steps of it, or else waits for its turn. [audio]
    void offerProgramChange(const WaitingEvent& change) noexcept;
    /// The change that joined the one under way while the store was taken, when the store is free. [audio]
    void takeJoiningChange() noexcept;
    /// A program change of a control thread (a pick, A or B, the host's program number, a restored state)
    /// started a fade since the last look: the notes after it wait for its program, as after a MIDI change
    /// falling due at now. [audio]
    void noteRequestedChange(int64_t now) noexcept;
    /// The change under way is heard: its fade has faded out and the engine has taken the program since.
    /// [audio]
    void noteProgramChangeHeard() noexcept;
    /// At start-up, once the folders, the options and the default program are known: the background thread
    /// begins to read the shared program memory when no instance of the process has read it. [control]
    void startProgramMemory();
    /// The shared program memory of the library and the load inputs as they stand, read now (or the reading
    /// begun waited for) when no instance of the process has read it yet, and taken. At the end of start-up,
    /// holding no lock. [control]
    void attachProgramMemory();
    /// Keeps the program memory as current as the files and the load inputs: moves to the shared memory of
    /// new load inputs, asks for a look at the files when the library has moved and once a poll period
    /// (SharedProgramMemory::kPollPeriod on the clock; every change-file poll when the host drives the
    /// timer, which then waits for what it asked), and takes the latest memory. The files are read on the
    /// background thread. [control] under the control lock
    void refreshProgramMemory();
    /// Moves to the shared memory of the load inputs of source, unless the memory in use has them; its
    /// reading is asked of the background thread. [control] under the control lock
    void followLoadInputs(const ProgramMemory::Source& source);
    /// The program memory that the audio thread reads becomes the shared one's latest, under a short hold of
    /// the store; the one replaced goes after it. [control]
    void takeSharedMemory();
    /// What a load reads besides the preset's files, as they stand. [control] under the store, or at start-up
    ProgramMemory::Source programSource() const;
    /// After the audio thread took a program change whose program or pattern the library holds no preset of:
    /// the library's match, which stores it as a new one (a file), as a pick does. The timer's. [control]
    void storeOwedPreset();
    /// After a reprogramming on the audio thread: the description lines compose the program in use, when the
    /// editor idles or a text asks for them (never the timer: its ticks would take the store that the audio
    /// thread tries at a program change). [control]
    void describeOwedProgram();
    /// The description lines describe the program in use, and the editor shows them at its next idle.
    /// [control] under the store
    void describeProgram();
    /// The editor shows the preset just loaded (its name, factory look and menus) and, when the pedal held
    /// the load, its pedal switch. [any]
    void showLoadedProgram(bool pedalHeld) noexcept;
    /// Merges the options, defaults and marks that any instance left waiting for the user folder's lock,
    /// when it is free at once. [control]
    void mergeWaitingChanges();
    /// Reads the options and the defaults again where their last read was incomplete (merges of other
    /// instances kept overtaking it while another holder had the user folder's lock), and asks for a rescan
    /// that reads the marks again. [control]
    void readIncompleteFilesAgain();
    /// The editor idle's keyboard lights, performance pushes, redraw of marked controls and tempo grid.
    void editorIdleWork();
    /// Hands the preset libraries' reports to the editor's preset menus. [control] editor idle
    void deliverPresetReports();
    void setTimerIdle();
    void removeTimerIdle();
    /// One tick's work: pending option and default writes, an engine that ran away started again, what
    /// follows the program changes that the audio thread took, the program memory, the marks, every tenth
    /// tick the change file, and the rescans it asks for (read off the locks, taken at a later tick, or at
    /// this one when the host drives the timer). [control]
    void timerWork();
    intptr_t privateRequest(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void writeSilence(float** outputs, int32_t n) noexcept;
    ConversionState conversionState() const;
    /// The noRounding argument of the LFO, chorus and phaser rates, which snap a stored rate to a whole BPM:
    /// the full reprogramming hands the stored rates to the engine as they are, so that a reload or a
    /// program change keeps the rates that were saved. [control]
    int32_t rateNoRounding() const { return ReprogrammationEnCours.load() != 0 ? 1 : 0; }

    // The store, under storeLock_. [any]
    void storeLocked(int32_t index, float value);
    void storeLayerField(ParamProgramme_2_0& program, int32_t field, float value);
    void storeLevelLinks(ParamProgramme_2_0& program, int32_t index, float d);
    float modulationFactor(const ParamProgramme_2_0& program, int32_t index) const;
    float readLocked(int32_t index);
    /// The position of the program's text in a field list (the list choices, 383 to 388 and 396 to 401),
    /// found by a search of the sorted list. [any] under the store
    float listPosition(int32_t index);
    /// What getParameter gives for index, read under the store. [any] under the store
    float valueForReaders(int32_t index);
    /// The store's release hook: every value as getParameter gives it, for the threads that read without the
    /// store. [any] at the end of a hold of the store
    static void publishValues(void* plugin) noexcept;
    /// The editor-side action of an editor change. [control]
    void ActionParticuliereGUIParametre(int32_t index, float value);
    void rescaleLocators();
    void stepPreset(int32_t direction);
    /// Engine programming of one stored index: reads the stored fields under the store lock and calls the
    /// engine's setters. An editor change (fromEditor) snaps rates and tunings by the modifier keys and
    /// first takes the editor's texts. [control] (the audio thread calls it only once its try_lock of the
    /// store succeeded, never as an editor change)
    void ProgLibrairieParametre(int32_t index, float value, bool fromEditor);
    // The programming groups (velto_programming_*.cpp), under the store lock: each programs index from the
    // current program and answers whether index belongs to it.
    bool programOscillators(int32_t index, ParamProgramme_2_0& program, bool fromEditor);
    bool programFilters(int32_t index, ParamProgramme_2_0& program);
    bool programEnvelopes(int32_t index, ParamProgramme_2_0& program);
    bool programModulation(int32_t index, ParamProgramme_2_0& program);
    bool programKeyboard(int32_t index, float value, ParamProgramme_2_0& program, bool fromEditor);
    bool programEffects(int32_t index, ParamProgramme_2_0& program, bool fromEditor);
    void programStartMode(float mode);
    /// The engine and the editor's grid take the mask-sequencer pattern of the program in use, after a
    /// pattern was read into it on its own. [control]
    void replayPattern();
    /// Reprograms the engine from the stored values of index, which it leaves as they are (host tempo
    /// changes). [control], or [audio] with the store lock already held, so that it never waits.
    void ReProgramationParameter(int32_t index);
    // The performance values stored from MIDI: parameters 78, 79 and 80, then the sustain value.
    static constexpr int32_t kStickVerticalSlot = 0;
    static constexpr int32_t kStickMinusSlot = 1;
    static constexpr int32_t kStickPlusSlot = 2;
    static constexpr int32_t kSustainSlot = 3;
    /// A MIDI performance value stored from the audio thread without waiting (see the header). [audio]
    void storePerformance(int32_t slot, float value) noexcept;
    void storeParkedPerformance() noexcept;
    /// The sustain pedal (0 up, 1 down as sent) with the inverted-pedal option applied. [any]
    bool pedalCountsAsDown(int32_t pedal) noexcept;
    /// The current program's sustain value while the player's pedal is down, else null: the pedal is the
    /// player's, not the program's. [control, under storeLock_]
    float* pedalHoldEntry() noexcept;
    /// Runs save() on the current program as it is with the pedal up, then gives the pedal back: a program
    /// saved (a state, a preset, the user's default) never keeps the player's pedal, which would hold every
    /// note until a pedal came up once it is loaded again. Under storeLock_. [control]
    template <typename Save> auto withPedalUp(Save&& save)
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        float* const hold = pedalHoldEntry();
        const float held = hold ? std::exchange(*hold, 0.0f) : 0.0f;
        struct GiveBack
        {
            float* hold;
            float held;
            ~GiveBack()
            {
                if (hold)
                    *hold = held;
            }
        } giveBack{hold, held};
        return save();
    }
    /// A new host tempo to the engine, then the replay of the tempo-synchronised parameters. [audio]
    void followHostTempo(const vst2::TimeInfo& info, int32_t n) noexcept;
    /// The pending tempo replay, when the store is free at once (see the header). [audio]
    void replayTempoParameters() noexcept;

    // What the names, units and display texts read of the plug-in. [control]
    float storedValue(int32_t index) override;
    float firstLayerValue(int32_t index) override;
    const char* chordSequence() override;
    const char* voicesOrder() override;
    bool programModified() override;
    float modulationFullScale(int32_t destinationEntry) override;
    const char* descriptionLine(int32_t line) override;
    void libraryGroupName(char* text, int32_t level) override;
    void libraryPresetName(char* text, std::size_t size) override;
    void libraryFieldName(char* text, int32_t field) override;
    const char* libraryCurrentText(int32_t field) override;
    void libraryModificationDate(char* text) override;
    void libraryCreationDate(char* text) override;
    void libraryFileIdentifier(char* text) override;

    std::atomic<int32_t> Pret{0};
    CAlgoVarn Algo;
    std::unique_ptr<ZoneChunk_2_0> ZoneChunk;
    DefaultPrograms ValeursDefaut;
    ParamContext Contexte;
    std::unique_ptr<PresetLibraries> libraries_; // the program and the sequencer-pattern libraries
    std::unique_ptr<PresetView> presetView_;     // what the preset requests redraw
    std::unique_ptr<PresetRequests> presetRequests_;
    std::unique_ptr<LibraryRescan> libraryRescan_; // the timer's rescans, read off the locks

    std::atomic<int32_t> ProgramEnCours{1};
    std::atomic<std::thread::id> editorMarkThread_{}; // the thread that last set ProgramEnCours to 0
    ProgramFade Fondu;
    std::unique_ptr<std::array<std::atomic<int32_t>, kGuiParameterCount>> TableMajGUIParametre;
    std::atomic<int32_t> MajGUIEnAttente{0};
    std::atomic<int32_t> CompteurSetParameter{0};
    MidiEventQueue FileEvenementsMidi;
    SpscQueue<EditorEvent, kEditorEventSlots> editorEvents_; // editor thread -> audio thread

    std::atomic<float> FrequenceEchantillonnage{44100.0f};
    std::atomic<float> PeriodeEchantillonnage{1.0f / 44100.0f};
    int32_t TailleBloc = 0;
    std::atomic<int32_t> ChangementFrequence{0};
    int32_t NumInstance = 0;
    std::atomic<int32_t> NbrVoiesSortie{2};
    std::atomic<int32_t> NbrVoiesEntree{2};
    int32_t PopUpActive = 1;
    int32_t PopUpSwitchActive = 1;
    int32_t NomPopUpActive = 1;
    std::atomic<int32_t> ReprogrammationEnCours{0};
    std::atomic<int32_t> DemandeEditeurSale{0};
    // The preset libraries' reports waiting for the editor's idle: 0 none, 1 an update at once, 2 a
    // rebuild (programs, patterns).
    std::array<std::atomic<int32_t>, 2> presetReports_{};
    // The preset browser's table rebuilds waiting for the editor's idle: bit 0 programs, bit 1 patterns.
    std::atomic<int32_t> tableReports_{0};
    std::string RepertoireUtilisateur; // ends with "/"; empty without a user folder
    OptionsWriter optionsWriter_;      // option changes on their way into the options file
    UserDefaultWriter defaultsWriter_; // stored defaults on their way into the user default-program file
    // The last read of the options or of the defaults was incomplete: the timer reads again.
    std::atomic<bool> optionsReadAgain_{false};
    std::atomic<bool> defaultsReadAgain_{false};
    std::string RepertoireInstall; // the factory folder
    std::unique_ptr<platform::PeriodicTimer> TimerIdle;
    // MIDI program changes and the events after them (doc/threads.md): the audio thread takes each where it
    // falls due, from the program memory, and keeps the events that follow it in waitingEvents_ until the
    // engine plays its program, at the end of its fade-out.
    platform::BackgroundWork::User backgroundUser_;      // while it exists, the memory's reads can run
    std::shared_ptr<SharedProgramMemory> programShare_;  // [control] the memory of this library and inputs
    std::shared_ptr<const ProgramMemory> programMemory_; // under storeLock_; written [control]
    uint32_t memoryRevision_ = 0;  // [control] the library's revision when the memory was last asked to look
    uint32_t changesReceived_ = 0; // [audio] MIDI program changes received so far
    uint32_t changesHeard_ = 0;    // [audio] of those, the ones heard or that changed nothing
    // [audio] A change started a fade that is not heard yet, and the changes it stands for (those that joined
    // it). A change that falls due by joinsUntil_ (the first change's time and its fade-out and steps) joins
    // it; a later one waits for its own turn. joinWindow_: that span, in samples, at the block's rate.
    bool changeUnderWay_ = false;
    uint32_t changesUnderWay_ = 0;
    int64_t joinsUntil_ = 0;
    int64_t joinWindow_ = 0;
    // [audio] A change that joined the one under way while the store was taken, taken before the
    // reprogramming goes on.
    WaitingEvent joiningChange_{};
    bool joining_ = false;
    uint32_t reprogramsAtChange_ = 0; // [audio] reprogramsEnded_ when that change started
    uint32_t fadesSeen_ = 0;          // [audio] the program-change fades started that this thread has seen
    // [audio] The reprogramming under way, a step a sub-block: the next step (0: none begun), and the fade
    // that the steps done follow (a newer one, or a restored state, starts them again).
    int32_t reprogramStep_ = 0;
    uint32_t reprogramFade_ = 0;
    int64_t processedSamples_ = 0; // [audio] the time of the events
    WaitingEvents waitingEvents_;  // [audio]
    // Full reprogrammings ended, whoever ran them: the change under way is heard once one has ended after
    // its fade-out.
    std::atomic<uint32_t> reprogramsEnded_{0};
    // What the timer owes after the audio thread took a program change or reprogrammed the engine: the
    // library's match that may store a new preset, and the description lines.
    std::atomic<bool> libraryMatchOwed_{false};
    std::atomic<bool> descriptionOwed_{false};
    // The options or the default program may have changed: the timer compares them with what the program
    // memory was read with. Otherwise it looks at the library's revision alone, taking no lock, so that its
    // ticks never hold the store that the audio thread tries at a program change.
    std::atomic<bool> loadInputsChanged_{false};
    vst2::TimeInfo hostTime_{}; // [audio] the host's transport for the block, read before any lock
    bool hostTimeKnown_ = false;
    std::atomic<int32_t> BanqueMidiLSB{0};
    std::atomic<int32_t> BanqueMidiMSB{0};
    std::atomic<int32_t> RafraichissementControleurs{0};
    // Set by the first setParameter; from then on MIDI controllers also program the engine.
    std::atomic<int32_t> ProgrammationMoteur{0};
    std::atomic<int32_t> ToucheAftertouch{-1};
    int32_t EditionLayer[kEditLayerCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t EditionLayerSauvee[kEditLayerCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t IndexClavier = 0;
    int32_t LayerCourant = 0; // the layer that per-layer reads come from
    std::atomic<int32_t> IndexEnCours{-1};
    std::atomic<int32_t> IndexApprentissageMidi{-1};
    double RapportDemiTon = 0.0;
    int32_t CompteurTimer = 0;
    VeltoEdit* Editeur = nullptr;                    // owned by the effect base
    int32_t CompteurRafraichissement = 0;            // editor idles since the last tempo-grid refresh
    int32_t CompteurIdleMoteur = 0;                  // editor idles since the last engine idle
    int32_t DecompteClavierGUI = 0;                  // keyboard-display refreshes still to come
    std::atomic<int32_t> RafraichissementClavier{0}; // a read of 317 asks for the whole keyboard
    char TexteParametre[kTexteParametreSize] = {};
    ProgramDescription Commentaire; // the description lines the editor shows (LignesCommentaire)

    // Editor mouse state, cleared by initProcess: written by the editor's thread, read by the store and
    // the conversions on whatever thread a change arrives.
    std::atomic<int32_t> EtatClicDroit{0};
    std::atomic<int32_t> BoutonSourisEnfonce{0};
    std::atomic<int32_t> EtatAltCommande{0};
    std::atomic<int32_t> ClicAltCommande{0};
    std::atomic<int32_t> EtatShift{0};
    std::atomic<int32_t> EtatControle{0};
    std::atomic<int32_t> StickTenu{0}; // the stick control was clicked; idles bring it back to the centre
    std::atomic<int32_t> EditionsEnCours{0}; // the editor's edits in progress

    std::vector<unsigned char> chunk_; // the last image handed to the host; lives until the next getChunk

    // The parameter store and the locators.
    // Control threads take it; the audio thread only tries it, and where it must have it soon (a program
    // change, a reprogramming step) claims its next turn (doc/threads.md, "The store's turns").
    mutable platform::ClaimableMutex storeLock_;
    // What getParameter gives each index, as the last hold of the store left the values: threads that do not
    // hold the store read these, and never take it to read.
    std::array<std::atomic<float>, kLastParameterIndex + 1> publishedValues_{};
    std::array<std::atomic<float>, kPerformanceSlots> parkedPerformance_{};
    // Bit s: slot s waits in parkedPerformance_ for the store; bit 4 + s: parameter 78 + s waits for its
    // engine programming.
    std::atomic<uint32_t> parkedMask_{0};
    std::atomic<bool> pedalInverted_{false}; // the inverted-pedal option as last read
    // The sustain pedal as last played (MIDI or the editor's keyboard) counts as down: a load keeps it held.
    std::atomic<bool> pedalDown_{false};
    LocatorState Locators;
    float MesurePrecedente = -1.0f;   // the measure choice before its latest store
    int32_t VerrouCopieProgramme = 0; // the copy button has copied during this press
    // Manual start and stop requests of the mask sequencer, with the host position they were made at.
    std::atomic<int32_t> DemandeStartManuel{0};
    std::atomic<int32_t> DemandeStopManuel{0};
    std::atomic<int32_t> MesureCourante{-1};
    std::atomic<double> FractionMesure{-1.0};
    // The bar and fraction a manual request was made at, written before its flag and read after it.
    std::atomic<int32_t> MesureDemande{-1};
    std::atomic<float> FractionDemande{-1.0f};

    // Host time, written by the audio thread once per block and read by the engine programming.
    std::atomic<double> TempoHote{120.0};       // beats per minute, 1 to 350
    std::atomic<int32_t> DenominateurMesure{4}; // time-signature denominator
    double PositionHote = 0.0;                  // [audio] host sample position at the last block
    double PositionPpqReference = 0.0;          // [audio] host ppq position when the sample position moved
    int32_t TransportEnLecture = 0;             // [audio] the transport played at the last block
    // How the mask sequencer follows the transport (0, 1 or 2), set by the start-mode programming.
    std::atomic<int32_t> ModeDemarrage{0};
    std::atomic<uint32_t> tempoReplayPending_{0}; // bit i: the i-th tempo-synchronised parameter to replay
    // The quantisation choice of manual requests as the audio thread last read it, or as a reprogramming left
    // it with the start or stop it asks for.
    std::atomic<float> quantisation_{-1.0f};
    // Connection state of the voice switch that no control reaches; reset by every full reprogramming.
    int32_t EtatVoie[kVoiceCount] = {};
    // What the routes of voices i and i + 8 are connected to, per layer i, so that a change disconnects
    // exactly the route that was made: matrix sources and destinations (menu entries), the controller
    // destinations, and the stored LFO choice of the LFO routes (-1 before the first connection).
    int32_t SourceModulation[kMatrixSlotCount][kLayerCount] = {};
    int32_t DestinationModulation[kMatrixSlotCount][kLayerCount] = {};
    int32_t DestinationPerformance[kControllerRouteCount][kLayerCount] = {};
    float SourcePerformance[kLfoRouteCount][kLayerCount] = {{-1, -1, -1, -1, -1, -1, -1, -1},
                                                            {-1, -1, -1, -1, -1, -1, -1, -1},
                                                            {-1, -1, -1, -1, -1, -1, -1, -1},
                                                            {-1, -1, -1, -1, -1, -1, -1, -1},
                                                            {-1, -1, -1, -1, -1, -1, -1, -1}};
};

} // namespace velto
