#include "plugin/velto.h"

#include "dsp/denormal_scope.h"
#include "params/options_file.h"
#include "params/param_keys.h"
#include "params/text_field.h"
#include "platform/system/number_text.h"
#include "platform/vst2/text_copy.h"
#include "controls/parameter_indices.h"
#include "plugin/processing_driver.h"
#include "presets/ident_generator.h"
#include "presets/info_key_reader.h"
#include "presets/user_default_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

extern "C"
{
    __attribute__((visibility("default"))) unsigned char oome = 0;
}

namespace velto
{

namespace
{

constexpr int32_t kUniqueId = vst2::fourCC("Vlto");
constexpr int32_t kWheelVendor = vst2::fourCC("stCA");
constexpr int32_t kWheelMessage = vst2::fourCC("Whee");
constexpr const char* kEffectName = "Velto";
constexpr const char* kVendorName = "Dorn-lab";
constexpr const char* kCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent", "2in2out", "1in1out",
                                         "1in2out"};

/// A host's float argument as a whole number: truncated, held inside an int's range, 0 when it is no number.
int32_t wholeArgument(float v) noexcept
{
    constexpr float kLowest = -2147483648.0f; // -2^31
    constexpr float kHighest = 2147483520.0f; // the largest float below 2^31
    return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, kLowest, kHighest));
}

/// The preset requests' reports to the editor. A request may run on any control thread (the timer's
/// program changes among them), so each report waits for the editor's idle; a rebuild covers an update.
class EditorPresetView final : public PresetView
{
public:
    EditorPresetView(std::atomic<int32_t>& dirty, std::array<std::atomic<int32_t>, 2>& reports,
                     std::atomic<int32_t>& tables)
        : dirty_(dirty), reports_(reports), tables_(tables)
    {
    }
    void MiseAJourAffichePreset(int differe) override { report(0, differe); }
    void MiseAJourAffichePresetSequencer(int differe) override { report(1, differe); }
    void MiseAjourMenuPresetSequencer(int differe) override { report(1, differe); }
    /// One bit per library: the browser's table of that library is rebuilt at the editor's idle.
    void MiseAjourTableViewPreset(int type) override
    {
        if (type == 1)
            tables_.fetch_or(1);
        else if (type == 24)
            tables_.fetch_or(2);
    }

private:
    void report(std::size_t library, int differe)
    {
        const int32_t wanted = differe != 0 ? 2 : 1;
        int32_t now = reports_[library].load();
        while (now < wanted && !reports_[library].compare_exchange_weak(now, wanted))
        {
        }
        dirty_.store(1);
    }

    std::atomic<int32_t>& dirty_;
    std::array<std::atomic<int32_t>, 2>& reports_;
    std::atomic<int32_t>& tables_;
};

constexpr int32_t kGroupLevelLow = 7;  // BanqueMidiLSB: the library's level-7 group
constexpr int32_t kGroupLevelHigh = 8; // BanqueMidiMSB: the level-8 group
// The lowest rate the engine runs at, the lowest audio hardware plays at. Below it the modules' smoothing
// times, DC blockers and filter designs leave the range they are made for: a held note came back from a
// detour to 1 kHz or less with clicks.
constexpr float kLowestRate = 8000.0f;

constexpr int kCcBankMsb = 0;
constexpr int kCcBankLsb = 32;
constexpr float kSwitchOn = 0.5f;
constexpr std::size_t kSustainControl = 173; // the editor's sustain-pedal switch
constexpr std::size_t kPresetNameControl = 375;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and destruction

CVelto::CVelto(vst2::HostCallback audioMaster) : vst2::AudioEffectX(audioMaster, 1, 0)
{
    Pret.store(0);
    // The process locale is the host's and is never changed: every number in a file or a text goes through
    // the C-locale helpers instead.

    // The zone's storage comes first because the libraries keep a reference to it; it is filled below.
    try
    {
        ZoneChunk = std::make_unique<ZoneChunk_2_0>();
        libraries_ = std::make_unique<PresetLibraries>(static_cast<CClassePresetCallback*>(this), *ZoneChunk,
                                                       ValeursDefaut, Contexte);
        presetView_ = std::make_unique<EditorPresetView>(DemandeEditeurSale, presetReports_, tableReports_);
        presetRequests_ =
            std::make_unique<PresetRequests>(*libraries_, *ZoneChunk, storeLock_, presetView_.get());
        libraryRescan_ = std::make_unique<LibraryRescan>(*libraries_, storeLock_);
    }
    catch (const std::bad_alloc&)
    {
        oome = 1; // never ready: every entry stays inert
        return;
    }
    storeLock_.setReleaseHook(&CVelto::publishValues, this);
    libraries_->onProgramLoaded = [this]
    {
        NoteOnOff(-1, 0, 0, -1, 0);
        // A pedal held down keeps holding the notes played after the load until it comes up, so the program
        // loaded (under the store lock) takes it as its sustain value, which the reprogramming then gives the
        // engine. A pedal that is up leaves the stored value.
        float* const hold = pedalHoldEntry();
        const bool pedalHeld = hold != nullptr;
        if (pedalHeld)
            *hold = 1.0f;
        curProgram = -1;
        setProgram(0);
        showLoadedProgram(pedalHeld);
    };

    libraries_->LectureRepertoireInstall();
    RepertoireUtilisateur = libraries_->RepertoireUser;
    RepertoireInstall = libraries_->RepertoireFactory;

    TableMajGUIParametre = std::make_unique<std::array<std::atomic<int32_t>, kGuiParameterCount>>();
    for (std::atomic<int32_t>& mark : *TableMajGUIParametre)
        mark.store(0, std::memory_order_relaxed);

    NumInstance = libraries_->GetNumInstance();
    Contexte.NumInstance = NumInstance;

    InitZoneOptions(*ZoneChunk);
    curProgram = 0;
    if (!RepertoireUtilisateur.empty()) // without a user folder there is no options file, not one in the cwd
        optionsReadAgain_.store(!velto::LectureOptions(*ZoneChunk, Contexte, RepertoireUtilisateur));

    libraries_->SetPtrZoneChunk(0.0f);
    ValeursDefaut.InitTotalePresetDefault(*ZoneChunk, 1, Contexte);
    libraries_->SetPtrZoneChunk(0.0f);
    UserDefaultFile::LectureFichierDefaut(RepertoireUtilisateur, ValeursDefaut, Contexte);
    libraries_->SetPtrZoneChunk(1.0f);
    bool defaultsComplete = true;
    const int userDefaults = UserDefaultFile::LectureFichierDefaut(RepertoireUtilisateur, ValeursDefaut,
                                                                   Contexte, &defaultsComplete);
    defaultsReadAgain_.store(!defaultsComplete);
    // What the program memory reads is known: the first instance of the process has it read meanwhile.
    startProgramMemory();

    // The editor's skin and knob set are those of the options file at creation.
    auto editor = std::make_unique<VeltoEdit>(this, this, Contexte.ChoixTailleGui, Contexte.ChoixKnobGui);
    Editeur = editor.get();
    setEditor(std::move(editor));
    Editeur->setKnobMode(2);
    NbrVoiesSortie.store(2);
    NbrVoiesEntree.store(2);

    if (audioMaster)
    {
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        setNumInputs(0);
        isSynth();
        setUniqueID(kUniqueId);
    }

    initProcess();
    suspend();

    libraries_->SetPtrZoneChunk(0.0f);
    if (userDefaults != 0)
    {
        ValeursDefaut.PresetDefault(*ZoneChunk, Contexte);
        ZoneChunk->programs[kProgramA].modified = 1;
    }

    setTimerIdle();

    libraries_->InitImageDisquePresets(static_cast<int>(ZoneChunk->choixGroupe1),
                                       static_cast<int>(ZoneChunk->choixGroupe2), 0, 0);
    if (libraries_->GestionPresetProgramme.RetourneNombrePresetTotal() == 0)
    {
        oome = 1;
        return;
    }

    libraries_->SetPtrZoneChunk(0.0f);
    libraries_->GestionPresetProgramme.MiseAJourIndexCourant(0);
    libraries_->LecturePreset(0);
    Locators.rebuildMirrors(currentProgram(*ZoneChunk));

    // Nothing has sounded yet, so the first program needs no fade: the engine takes it at once. Waiting for
    // the timer instead would restart the engine a quarter of a second later and cut the notes a host plays
    // right after loading (an offline render loses its first notes).
    curProgram = 0;
    ProgramEnCours.store(1);
    ReprogrammationSynchrone();
    Fondu.FonduEnCours.store(0);
    fadesSeen_ = Fondu.generation();

    BanqueMidiLSB.store(libraries_->GestionPresetProgramme.RetourneGroupeCourant(kGroupLevelLow));
    BanqueMidiMSB.store(libraries_->GestionPresetProgramme.RetourneGroupeCourant(kGroupLevelHigh));
    updateDisplay();
    // Read with no lock held: the first instance of the process reads the library's files here.
    attachProgramMemory();
    {
        // The reads above took the changes that earlier instances left waiting; the files take them now,
        // under the control lock that the timer's merges take too.
        const std::lock_guard<platform::ControlLock> control(controlLock());
        mergeWaitingChanges();
    }
    {
        // The end of this hold publishes the values that readers without the store see from now on.
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    }
    Pret.store(1, std::memory_order_release);
}

CVelto::~CVelto()
{
    removeTimerIdle();
    // A rescan's read under way reads through this object's callbacks: it stops at its next file.
    libraryRescan_.reset();
    // Nothing here waits for another process: every option, default and mark stored is in its file or in a
    // waiting file of its own, which whoever holds the folder's lock next merges. When the lock is free,
    // this instance's are merged now (the libraries' marks as they go).
    optionsWriter_.Flush(RepertoireUtilisateur);
    defaultsWriter_.Flush(RepertoireUtilisateur, ValeursDefaut);
    // The editor talks to the plug-in until it goes.
    Editeur = nullptr;
    setEditor(nullptr);
    ZoneChunk.reset();
    libraries_.reset();
    Algo.Fin();
    TableMajGUIParametre.reset();
}

void CVelto::setTimerIdle()
{
    TimerIdle = std::make_unique<platform::PeriodicTimer>();
    // Attached before it starts, so that a host of our own can drive it and no tick ever depends on the
    // clock.
    attachTimer(TimerIdle.get());
    TimerIdle->start(0.0, kTimerIntervalSeconds, &CVelto::TimerProc, this, &controlLock());
}

void CVelto::removeTimerIdle()
{
    if (TimerIdle)
        TimerIdle->stop();
    attachTimer(nullptr);
}

void CVelto::TimerProc(void* userData)
{
    if (userData)
        static_cast<CVelto*>(userData)->IdleFunctionNonGUI();
}

void CVelto::initProcess()
{
    FrequenceEchantillonnage.store(44100.0f);
    PeriodeEchantillonnage.store(1.0f / 44100.0f);
    Algo.Init(44100.0f);
    EtatClicDroit = 0;
    BoutonSourisEnfonce = 0;
    EtatAltCommande = 0;
    ClicAltCommande = 0;
    IndexEnCours = -1;
    PopUpActive = 1;
    PopUpSwitchActive = 1;
    ProgramEnCours.store(1);
    ChangementFrequence.store(0);
    FileEvenementsMidi.clear();
    IndexApprentissageMidi = -1;
    RapportDemiTon = std::pow(2.0, 1.0 / 12.0);
}

// ---------------------------------------------------------------------------------------------------------
// Dispatcher

intptr_t CVelto::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (!Pret.load(std::memory_order_acquire))
        return 0;
    if (opcode == vst2::effEditDraw)
    {
        if (Editeur)
            Editeur->draw(static_cast<vst2::ERect*>(ptr));
        return 0;
    }
    if (opcode == vst2::effEditMouse)
        return Editeur ? Editeur->mouse(index, static_cast<int32_t>(value)) : 0;
    if (opcode < 0)
        return privateRequest(opcode, index, value, ptr, opt);
    if (opcode == vst2::effEditClose)
    {
        // The close ends the gesture under way first, so a stick held till then is let go by now.
        vst2::AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        centreStickLeftByTheEditor();
        return 0;
    }
    return vst2::AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

intptr_t CVelto::privateRequest(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case kRequestEditorDraw:
        if (Editeur)
            Editeur->draw(static_cast<vst2::ERect*>(ptr));
        return 0;
    case kRequestEditorMouse:
        return Editeur ? Editeur->mouse(index, static_cast<int32_t>(value)) : 0;
    case kRequestEditorWheel:
        return Editeur && Editeur->onWheel(opt) ? 1 : 0;
    case kRequestCocoaMode:
        if (Editeur)
            Editeur->SetCocoaMode(wholeArgument(opt));
        return 0;
    case kRequestRestart:
        Algo.Restart();
        return 0;
    case kRequestDelay:
        if (ptr)
            *static_cast<float*>(ptr) = GetDelay();
        return 0;
    case kRequestControlIndex:
        // A closed window has no control at any point.
        return Editeur ? Editeur->GetIndexVST(index, wholeArgument(opt)) : -1;
    case kRequestReprogram:
        ReprogrammationSynchrone();
        return 0;
    case kRequestDisplayText:
        if (ptr)
            *static_cast<const char**>(ptr) = ConvertParamToValue(index, opt);
        return 0;
    case kRequestUnit:
        if (ptr)
            *static_cast<const char**>(ptr) = ParamToUnit(index);
        return 0;
    case kRequestIdentifier:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), GetParamIdent(index));
        return 0;
    case kRequestIndexOfKey:
    {
        if (!ptr)
            return 0;
        // The host's text need not be terminated: only a bounded copy of it is read.
        char key[vst2::kTextScratchLength];
        vst2::copyText(key, static_cast<const char*>(ptr), sizeof key);
        return GetIndexVST(key);
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Properties

bool CVelto::getEffectName(char* name)
{
    vst2::copyText(name, kEffectName, vst2::kMaxEffectNameLength);
    return true;
}

bool CVelto::getVendorString(char* text)
{
    vst2::copyText(text, kVendorName, vst2::kMaxVendorStringLength);
    return true;
}

bool CVelto::getProductString(char* text)
{
    const std::string product = std::string(kVendorName) + " " + kEffectName + " ";
    vst2::copyText(text, product.c_str(), vst2::kMaxVendorStringLength);
    return true;
}

int32_t CVelto::canDo(char* text)
{
    if (!text)
        return -1;
    for (const char* capability : kCapabilities)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

bool CVelto::getOutputProperties(int32_t index, vst2::PinProperties* properties)
{
    if (!properties || index < 0 || index >= NbrVoiesSortie.load())
        return false;
    platform::formatC(properties->label, sizeof properties->label, "%s %1d", kEffectName, index + 1);
    properties->flags = vst2::kPinIsActive;
    if (index < 2)
        properties->flags |= vst2::kPinIsStereo;
    return true;
}

bool CVelto::getProgramNameIndexed(int32_t category, int32_t index, char* text)
{
    (void)category;
    if (index > 0)
        return false;
    getProgramName(text);
    return true;
}

void CVelto::getProgramName(char* name)
{
    if (!name)
        return;
    // The library's lists are read under the store lock (see ChangeGroupePreset).
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    libraries_->GestionPresetProgramme.RetourneNomPresetCourant(name, vst2::kMaxProgramNameChars + 1);
}

void CVelto::setProgramName(char* name)
{
    (void)name;
}

bool CVelto::getParameterProperties(int32_t index, vst2::ParameterProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

intptr_t CVelto::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    if (Editeur && index == kWheelVendor && value == kWheelMessage)
        return Editeur->onWheel(opt) ? 1 : 0;
    return vst2::AudioEffectX::vendorSpecific(index, value, ptr, opt);
}

bool CVelto::isRunningRTAS()
{
    char text[vst2::kMaxVendorStringLength] = {};
    getHostVendorString(text);
    return std::strcmp(text, "ProTools") == 0;
}

bool CVelto::isRunningFL4()
{
    char text[vst2::kMaxVendorStringLength] = {};
    getHostVendorString(text);
    return std::strcmp(text, "Image-Line") == 0;
}

bool CVelto::isRunningLogic()
{
    char text[vst2::kMaxVendorStringLength] = {};
    getHostProductString(text);
    return text[0] == '\0' || std::strncmp(text, "Logic", 5) == 0;
}

const char* CVelto::GetParamIdent(int32_t index)
{
    const char* key = keyOfIndex(index);
    copyTextField(TexteParametre, kIdentifierLength + 1, key ? key : "");
    return TexteParametre;
}

int32_t CVelto::GetNbrVoiesEntreeSortie(int32_t output) const
{
    return output != 0 ? NbrVoiesSortie.load() : NbrVoiesEntree.load();
}

// ---------------------------------------------------------------------------------------------------------
// Processing

void CVelto::resume()
{
    vst2::AudioEffectX::resume();
    // From here on the engine counts as processing: a host thread that sets parameters as an export starts
    // queues its calls, and never holds the engine when a processing call comes (which would render the
    // block silent, and keep the engine from counting as processing).
    Algo.StartProcessing();
}

void CVelto::suspend()
{
    vst2::AudioEffectX::suspend();
    Algo.EndProcessing();
    // Processing has stopped: a turn of the store that the audio thread claimed is not waited for.
    storeLock_.dropClaim();
}

void CVelto::setSampleRate(float fs)
{
    ChangementFrequence.store(1, std::memory_order_release);
    vst2::AudioEffectX::setSampleRate(fs);
    // A rate below the lowest the engine runs at, or none at all (NaN, infinite), is taken as that rate.
    const float rate = std::isfinite(fs) && fs >= kLowestRate ? fs : kLowestRate;
    FrequenceEchantillonnage.store(rate);
    PeriodeEchantillonnage.store(1.0f / rate);
    Algo.ChgtFreq(rate);
    ChangementFrequence.store(0, std::memory_order_release);
}

void CVelto::setBlockSize(int32_t n)
{
    vst2::AudioEffectX::setBlockSize(n);
    TailleBloc = n;
}

void CVelto::setProgram(int32_t program)
{
    if (program == curProgram)
        return;
    curProgram = program;
    Fondu.start(FrequenceEchantillonnage.load());
}

bool CVelto::setBypass(bool on)
{
    changeParameter(kParamGeneralOn, on ? 0.0f : 1.0f, false);
    return true;
}

void CVelto::writeSilence(float** outputs, int32_t n) noexcept
{
    if (!outputs || n <= 0)
        return;
    for (int32_t c = 0; c < 2; ++c)
        if (outputs[c])
            std::fill_n(outputs[c], n, 0.0f);
}

void CVelto::ProgrammationControler(int32_t controller, int32_t value, int32_t channel) noexcept
{
    (void)channel;
    if (controller == kCcBankMsb)
        BanqueMidiMSB.store(value, std::memory_order_relaxed);
    else if (controller == kCcBankLsb)
        BanqueMidiLSB.store(value, std::memory_order_relaxed);
}

int32_t CVelto::TraitEvenement(int32_t note, int32_t velocity, int32_t channel, int32_t pedal,
                               int32_t spare) noexcept
{
    editorEvents_.push(EditorEvent{note, velocity, channel, pedal, spare});
    return 0;
}

int32_t CVelto::playEvent(int32_t note, int32_t velocity, int32_t channel, int32_t pedal,
                          int32_t spare) noexcept
{
    if (pedal != kNoPedal)
    {
        const bool down = pedalCountsAsDown(pedal);
        pedalDown_.store(down, std::memory_order_relaxed);
        storePerformance(kSustainSlot, down ? 1.0f : 0.0f);
        // The editor is not called from this thread: its pedal control is redrawn at the next idle.
        if (TableMajGUIParametre)
        {
            (*TableMajGUIParametre)[kSustainControl].store(1, std::memory_order_release);
            MajGUIEnAttente.store(1, std::memory_order_release);
        }
        Algo.SetFootSwitch(down ? 1 : 0, channel, -1);
        if (note == -1)
            return 0;
    }
    NoteOnOff(note, velocity > 0 ? 1 : 0, velocity, channel, spare);
    return 0;
}

float* CVelto::pedalHoldEntry() noexcept
{
    if (!pedalDown_.load(std::memory_order_relaxed) || !isValidKeyboardBlock(IndexClavier))
        return nullptr;
    return &currentProgram(*ZoneChunk).keyboard[IndexClavier].Entrees[kKeyboardKeybHold];
}

bool CVelto::pedalCountsAsDown(int32_t pedal) noexcept
{
    // The option is read from the zone when the store is free at once, else the last value read is used.
    bool inverted = pedalInverted_.load(std::memory_order_relaxed);
    if (storeLock_.try_lock())
    {
        inverted = ZoneChunk->sustainPedal > kSwitchOn;
        pedalInverted_.store(inverted, std::memory_order_relaxed);
        storeLock_.unlockUnchanged();
    }
    // Pressed, or released with the inverted pedal option.
    return inverted ? pedal != 1 : pedal != 0;
}

void CVelto::NoteOnOff(int32_t note, int32_t on, int32_t velocity, int32_t channel, int32_t spare) noexcept
{
    (void)spare;
    Algo.TraitementNoteMidi(note, on, velocity, channel);
    RafraichissementControleurs.store(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------------
// State chunk

int32_t CVelto::getChunk(void** data, bool isPreset)
{
    (void)isPreset;
    if (!data)
        return 0;
    withPedalUp([this] { chunk_ = writeStateChunk(*ZoneChunk); });
    *data = chunk_.data();
    return static_cast<int32_t>(chunk_.size());
}

int32_t CVelto::setChunk(void* data, int32_t byteSize, bool isPreset)
{
    (void)isPreset;
    std::unique_lock<platform::ClaimableMutex> lock(storeLock_);
    ValeursDefaut.InitTotalePresetDefault(*ZoneChunk, 0, Contexte);
    NoteOnOff(-1, 0, 0, -1, 0);
    const bool restored =
        byteSize > 0 && readStateChunk(data, static_cast<std::size_t>(byteSize), *ZoneChunk);
    if (!restored)
    {
        ValeursDefaut.InitTotalePresetDefault(*ZoneChunk, 1, Contexte);
        libraries_->SetPtrZoneChunk(0.0f);
        libraries_->MiseAJourIndexCourant();
        libraries_->LecturePreset(0);
    }
    else
    {
        optionsReadAgain_.store(false); // the state's options stand over the file's, as after any read
    }
    curProgram = 1;
    std::fill(std::begin(EditionLayer), std::end(EditionLayer), 1);
    std::fill(std::begin(EditionLayerSauvee), std::end(EditionLayerSauvee), 1);
    libraries_->SetPtrZoneChunk(ZoneChunk->selector);
    // A pedal held down through the restore holds the notes played after it, as through a load.
    if (float* const hold = pedalHoldEntry())
        *hold = 1.0f;
    // The locator selections work on the restored program at once, before the engine takes it.
    Locators.rebuildMirrors(currentProgram(*ZoneChunk));
    libraries_->MajNomChunk();
    libraries_->RechercheNumeroEnCours();
    libraries_->MiseAJourIndexCourant();
    lock.unlock();
    ProgramEnCours.store(1);
    setProgram(0);
    for (int32_t i = kReappliedGlobals.first; i <= kReappliedGlobals.last; ++i)
        changeParameter(i, getParameter(i), false);
    lock.lock();
    BanqueMidiLSB.store(libraries_->GestionPresetProgramme.RetourneGroupeCourant(kGroupLevelLow));
    BanqueMidiMSB.store(libraries_->GestionPresetProgramme.RetourneGroupeCourant(kGroupLevelHigh));
    lock.unlock();
    updateDisplay();
    // The fade just started is cut short: processing plays on, and the engine takes the restored program at
    // the audio thread's next sub-block.
    lock.lock();
    Fondu.FonduEnCours.store(0, std::memory_order_release);
    Fondu.FonduTermine.store(1, std::memory_order_release);
    CreationCommentaireLigne(&currentProgram(*ZoneChunk));
    ReprogrammationEnCours.store(0);
    ZoneChunk->leading = 1.0f;
    // The state's options and the defaults reset under it are what the next loads read. The memory follows
    // them from this request's own hold, so that no timer tick takes the store for them while processing
    // plays: what any thread stored before this hold is in this source, and a store after it raises the mark
    // again.
    loadInputsChanged_.store(false, std::memory_order_release);
    const ProgramMemory::Source source = programSource();
    lock.unlock();
    followLoadInputs(source);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Timer work

void CVelto::IdleFunctionNonGUI()
{
    timerWork();
}

void CVelto::timerWork()
{
    if (optionsWriter_.Pending())
        optionsWriter_.Flush(RepertoireUtilisateur);
    if (defaultsWriter_.Pending())
        defaultsWriter_.Flush(RepertoireUtilisateur, ValeursDefaut);
    if (!Pret.load(std::memory_order_acquire))
        return;
    readIncompleteFilesAgain();
    if (Algo.hasRunAway())
        recoverEngine();
    storeOwedPreset();
    if (libraries_->marksWaiting())
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_); // the marks live beside the names
        libraries_->WriteWaitingMarks();
    }
    if (++CompteurTimer >= kTimerTicksPerPoll)
    {
        CompteurTimer = 0;
        mergeWaitingChanges(); // what instances that closed or ended left waiting
        if (libraries_->GetFichierModif() != 0)
            libraryRescan_->request();
    }
    // The files are read on the background thread with no lock held; what was read replaces the lists and
    // the program's information texts, which host threads read under the store (list positions, display
    // texts), under a short hold of it. A host that drives the timer takes it at this tick.
    libraryRescan_->tick(TimerIdle && TimerIdle->isDriven());
    refreshProgramMemory();
}

void CVelto::mergeWaitingChanges()
{
    optionsWriter_.Merge(RepertoireUtilisateur);
    defaultsWriter_.Merge(RepertoireUtilisateur);
    // The folder is looked at first, without the store, which the audio thread tries at a program change.
    if (!libraries_->marksInFolders())
        return;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_); // the marks live beside the names
    libraries_->MergeWaitingMarks();
}

void CVelto::readIncompleteFilesAgain()
{
    if (optionsReadAgain_.load())
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        // An option noted and not in a file yet would be read over with its older value: it waits for its
        // flush, at the start of a tick.
        if (!optionsWriter_.Noted())
            optionsReadAgain_.store(!velto::LectureOptions(*ZoneChunk, Contexte, RepertoireUtilisateur));
        loadInputsChanged_.store(true, std::memory_order_release);
    }
    if (defaultsReadAgain_.load())
    {
        bool complete = true;
        UserDefaultFile::LectureFichierDefaut(RepertoireUtilisateur, ValeursDefaut, Contexte, &complete);
        defaultsReadAgain_.store(!complete);
        loadInputsChanged_.store(true, std::memory_order_release);
    }
    // The marks are read by a rescan, which keeps the lists and the current indices in step with them. A read
    // under way tells once it is taken whether it read them whole.
    if (libraries_->marksUnread() && !libraryRescan_->underWay())
        libraryRescan_->request();
}

void CVelto::recoverEngine()
{
    Algo.Init(FrequenceEchantillonnage.load());
    {
        // A new engine has no route connected: the records of what each route is connected to start again.
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        const auto reset = [](auto& records, auto value)
        {
            for (auto& slot : records)
                std::fill(std::begin(slot), std::end(slot), value);
        };
        reset(SourceModulation, 0);
        reset(DestinationModulation, 0);
        reset(DestinationPerformance, 0);
        reset(SourcePerformance, kNoLfoChoice);
    }
    ReprogrammationSynchrone();
}

void CVelto::showLoadedProgram(bool pedalHeld) noexcept
{
    // The editor shows the new preset's name and factory look and its menus follow, and its pedal switch
    // what the pedal does.
    if (TableMajGUIParametre)
    {
        (*TableMajGUIParametre)[kPresetNameControl].store(1, std::memory_order_release);
        if (pedalHeld)
            (*TableMajGUIParametre)[kSustainControl].store(1, std::memory_order_release);
        MajGUIEnAttente.store(1, std::memory_order_release);
    }
    if (presetView_)
        presetView_->MiseAJourAffichePreset(1);
}

void CVelto::ChangeGroupePreset(int32_t group7, int32_t group8, int32_t number)
{
    // The selection reads the library's lists, which a sort choice on a host's thread rebuilds under the
    // store lock.
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    const int numero = libraries_->GestionPresetProgramme.SelectionPreset(group7, group8, number);
    if (numero >= 0)
    {
        libraries_->LecturePreset(numero); // both programs; the library then makes it current
        Locators.rebuildMirrors(currentProgram(*ZoneChunk));
    }
    BanqueMidiLSB.store(group7);
    BanqueMidiMSB.store(group8);
}

// ---------------------------------------------------------------------------------------------------------
// Preset-library callbacks

int CVelto::EcritureParametres(FILE* file)
{
    return withPedalUp([this, file] { return libraries_->EcritureParametres(file); });
}

int CVelto::LectureParametre(FILE* file)
{
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    const int result = libraries_->LectureParametre(file);
    // A pattern is read on its own (chosen from the pattern menu, or the next one after a deletion): nothing
    // else reprograms the mask sequencer for it, so it plays and shows at once.
    if (libraries_->TypeGestionCourant == kTypeSequencer)
        replayPattern();
    return result;
}

int CVelto::CreateIdent()
{
    return IdentGenerator::CreateIdent();
}

int CVelto::LectureParametresInformation(FILE* file, InfoPreset* info)
{
    return InfoKeyReader::LectureParametresInformation(file, info);
}

} // namespace velto
