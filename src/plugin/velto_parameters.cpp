// CVelto — the parameter store and its edit layers: setParameter and its editor variant, the read-back,
// the store rules, the editor-side actions and the MIDI performance controllers.
#include "plugin/velto.h"

#include "params/options_file.h"
#include "plugin/param_display.h"
#include "controls/parameter_indices.h"
#include "plugin/parameter_map.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velto
{
namespace
{

constexpr int32_t kMeasureFloat = globalFloat(kGlobalMeasureChoice);

constexpr int32_t kLfoRateField[3] = {115, 128, 141}; // LFO 1, 2, 3
constexpr float kOneThird = 1.0f / 3.0f;
// Room in the engine's queue for the programming of one change, with a wide margin (a voice parameter reaches
// every voice of the layers edited).
constexpr uint32_t kRoomForAChange = kEngineCommandSlots / 4;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kSwitchOn = 0.5f;
constexpr float kSemitoneRangeSmall = 12.0f;
constexpr float kSemitoneRangeLarge = 48.0f;

// The field lists of the libraries are kept as author, bank, project, genre, type, feeling.
constexpr int32_t kChoiceList[6] = {1, 0, 3, 4, 5, 2};
constexpr int32_t kChoiceField[6] = {0, 1, 5, 6, 4, 2}; // the same fields as library field codes
constexpr float kLargestListPosition = 2147483520.0f;   // the largest float below 2^31

// Bits of the parked mask: a performance value waiting for the store, and one waiting for the engine.
constexpr uint32_t storeBit(int32_t slot)
{
    return 1u << slot;
}

constexpr uint32_t programBit(int32_t slot)
{
    return 1u << (slot + kPerformanceSlots);
}

// The source field (tremolo, auto-wah, vibrato) that picks the LFO of shortcut 460, 461, 462.
int32_t lfoSourceField(int32_t index)
{
    return 104 - (index - kLfoRateShortcuts.first);
}

int32_t lfoRateField(float source)
{
    if (source < kOneThird)
        return kLfoRateField[0];
    if (source < kTwoThirds)
        return kLfoRateField[1];
    return kLfoRateField[2];
}

// The rate index (33, 37, 41) of the LFO that a source value picks.
int32_t lfoRateIndex(float source)
{
    if (source < kOneThird)
        return 33;
    if (source < kTwoThirds)
        return 37;
    return 41;
}

bool isModulationAmount(int32_t index)
{
    return kModulationLevels.contains(index) || kPerformanceAmounts.contains(index);
}

// The other delay value of a linked pair: times 81/82, feedbacks 83/84, cross feedbacks 86/87.
int32_t delayPartner(int32_t index)
{
    switch (index)
    {
    case kParamDelayLeftTime:
        return 82;
    case kParamDelayRightTime:
        return 81;
    case 83:
        return 84;
    case 84:
        return 83;
    case 86:
        return 87;
    case 87:
        return 86;
    default:
        return -1;
    }
}

struct LevelLink
{
    int32_t index;
    int32_t fields[2]; // -1: none
};

// Levels to the filter (fields 12, 26, 112) and to the equaliser (13, 27, 114) that move together.
constexpr LevelLink kLevelLinks[] = {{2, {26, -1}},  {3, {27, -1}},  {6, {12, 112}},
                                     {7, {13, 114}}, {31, {12, 26}}, {32, {13, 27}}};

bool isLocatorValue(int32_t index)
{
    return index >= kFirstLocatorParam && index <= kLastLocatorParam;
}

bool isLocatorSelection(int32_t index)
{
    return index >= kSelectAllParam && index <= kLastLocatorSelectParam;
}

int32_t performanceSlot(int32_t index)
{
    return index >= kParamStickVertical && index <= kParamStickPlus ? index - kParamStickVertical : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// setParameter and its editor variant

void CVelto::setParameter(int32_t index, float value)
{
    // A host may send anything: a value that is no number is refused, any other is held inside the range
    // of what the index stores.
    if (!std::isfinite(value))
        return;
    changeParameter(index, clampToRange(value, parameterRange(index)), editorMarkHere());
}

void CVelto::changeParameter(int32_t index, float value, bool fromEditor)
{
    if (!ZoneChunk || !TableMajGUIParametre) // an object whose construction ran out of memory
        return;
    ProgrammationMoteur.store(1, std::memory_order_release);
    CompteurSetParameter.fetch_add(1, std::memory_order_acq_rel);
    // A host that sets parameters faster than the audio thread applies their programming waits here for room
    // in the engine's queue, holding nothing, not below with the store held, which would keep the store from
    // the audio thread for as long.
    if (!storeLock_.heldByThisThread())
        Algo.awaitRoom(kRoomForAChange);
    // An option may change what a preset's load writes (the editor's look following the preset): the timer
    // has the program memory follow an option that moved, taking the store to read the options.
    const bool option =
        index >= 0 && index <= kLastParameterIndex && parameterSlot(index).storage == ParamStorage::Zone;
    const float before = option ? getParameter(index) : 0.0f;
    MemorisationParametre(index, value);
    if (option && getParameter(index) != before)
        loadInputsChanged_.store(true, std::memory_order_release);
    if (fromEditor)
        ActionParticuliereGUIParametre(index, value);
    if (ProgrammationMoteur.load(std::memory_order_acquire) != 0)
        ProgLibrairieParametre(index, value, fromEditor);
    // Read again: switching programs A and B from the editor turns the change into a program change.
    if (fromEditor && ProgramEnCours.load(std::memory_order_acquire) == 0)
    {
        // The editor's own change: its controls of the index follow at once, with the value sent (an index
        // without storage reads back 0).
        if (Editeur)
            MajGUIParametre(index, value);
    }
    else
    {
        if (index >= 0 && index < kGuiParameterCount)
            (*TableMajGUIParametre)[static_cast<std::size_t>(index)].store(1, std::memory_order_release);
        MajGUIEnAttente.store(1, std::memory_order_release);
    }
    if (CompteurSetParameter.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        CompteurSetParameter.store(0, std::memory_order_release);
}

void CVelto::setParameterAutomated(int32_t index, float value)
{
    // The host is not told: it sees no parameters.
    SetProgramEnCours(0);
    if (std::isfinite(value))
        changeParameter(index, clampToRange(value, parameterRange(index)), true);
    ProgramEnCours.store(1, std::memory_order_release);
}

void CVelto::SetProgramEnCours(int32_t value)
{
    // The mark's thread is written first, so that a thread that sees the mark never takes it for another
    // thread's.
    if (value == 0)
        editorMarkThread_.store(std::this_thread::get_id(), std::memory_order_release);
    ProgramEnCours.store(value, std::memory_order_release);
}

bool CVelto::editorMarkHere() const
{
    return ProgramEnCours.load(std::memory_order_acquire) == 0 &&
           editorMarkThread_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool CVelto::redrawMarked(int32_t index) const
{
    return TableMajGUIParametre && index >= 0 && index < kGuiParameterCount &&
           (*TableMajGUIParametre)[static_cast<std::size_t>(index)].load() != 0;
}

void CVelto::clearRedrawMarks()
{
    if (!TableMajGUIParametre)
        return;
    for (std::atomic<int32_t>& mark : *TableMajGUIParametre)
        mark.store(0, std::memory_order_release);
    MajGUIEnAttente.store(0, std::memory_order_release);
}

void CVelto::setEditionLayer(int32_t layer, int32_t on)
{
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    if (isValidLayer(layer))
        EditionLayer[layer] = on;
}

void CVelto::setLayerCourant(int32_t layer)
{
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    if (isValidLayer(layer))
        LayerCourant = layer;
}

int32_t CVelto::TestCurrentVoiceEdit(int32_t index)
{
    const bool voice = std::any_of(std::begin(kVoiceEditRanges), std::end(kVoiceEditRanges),
                                   [index](const IndexRange& r) { return r.contains(index); });
    if (!voice)
        return 1;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    return EditionLayer[LayerCourant] != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The store

void CVelto::MemorisationParametre(int32_t index, float value)
{
    if (!ZoneChunk)
        return;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    storeLocked(index, value);
    const int32_t slot = performanceSlot(index);
    if (slot >= 0) // a value parked by MIDI before this one must not overwrite it later
        parkedMask_.fetch_and(~storeBit(slot), std::memory_order_acq_rel);
}

void CVelto::storeLayerField(ParamProgramme_2_0& program, int32_t field, float value)
{
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        if (EditionLayer[layer] != 0)
            program.layers[layer].Valeurs[field] = value;
}

void CVelto::storeLevelLinks(ParamProgramme_2_0& program, int32_t index, float d)
{
    for (const LevelLink& link : kLevelLinks)
    {
        if (link.index != index)
            continue;
        for (int32_t field : link.fields)
        {
            if (field < 0)
                continue;
            // The linked level is held inside its range, as a file or a chunk holds it.
            const float first = program.layers[0].Valeurs[field];
            if (first > 0.0f)
                storeLayerField(program, field, clampToRange(first - d, layerFieldRange(field)));
        }
    }
}

float CVelto::modulationFactor(const ParamProgramme_2_0& program, int32_t index) const
{
    // A matrix amount's destination is the field before it; a performance amount's lies eight fields on.
    const int32_t amountField = parameterSlot(index).position;
    const int32_t destinationField = index <= kModulationLevels.last ? amountField - 1 : amountField + 8;
    const float entry = program.layers[LayerCourant].Valeurs[destinationField];
    // Intended: the scale is truncated, so the LFO rate entries (48.1) snap like the pitch entries.
    if (!(entry >= 0.0f && entry < static_cast<float>(kModulationDestinationEntries)))
        return 0.0f;
    return static_cast<float>(static_cast<int32_t>(modulationMenuFullScale(static_cast<int32_t>(entry))));
}

float CVelto::ParamVersTuneModulation(float value, float range, int32_t force) const
{
    if (range != kSemitoneRangeSmall && range != kSemitoneRangeLarge)
        return value;
    if (EtatClicDroit != 0 || (EtatAltCommande == 0 && force == 0))
        return value;
    float x = range * (2.0f * value - 1.0f);
    // Halves away from zero; truncated in float so that any stored value (the store does not limit them)
    // rounds without an integer overflow.
    x = value > 0.5f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
    return static_cast<float>((static_cast<double>(x) + range) / (2.0 * range));
}

void CVelto::storeLocked(int32_t index, float value)
{
    if (index < 0 || index > kLastParameterIndex)
        return;
    ZoneChunk_2_0& zone = *ZoneChunk;
    ParamProgramme_2_0& program = currentProgram(zone);

    if (index == kParamManualStart || index == kParamManualStop)
    {
        if (value > kSwitchOn && DemandeStartManuel.load() == 0 && DemandeStopManuel.load() == 0)
        {
            MesureDemande.store(MesureCourante.load(), std::memory_order_relaxed);
            FractionDemande.store(static_cast<float>(FractionMesure.load()), std::memory_order_relaxed);
            (index == kParamManualStart ? DemandeStartManuel : DemandeStopManuel).store(1);
        }
        return;
    }
    if (index == kParamSelector || index == kParamSelectB || index == kParamSelectA)
    {
        const bool programB = index == kParamSelectA ? value < kSwitchOn : value >= kSwitchOn;
        // The libraries read and write the information records of the program now shown, and their current
        // entries are its preset and pattern: a pattern chosen on B is B's, and the menus name B's.
        if (libraries_)
        {
            libraries_->SetPtrZoneChunk(programB ? 1.0f : 0.0f);
            libraries_->MiseAJourIndexCourant();
        }
        else
            zone.selector = programB ? 1.0f : 0.0f;
        // The locator rules work on the windows of the program now current, as a reload's reprogramming
        // of that program does.
        Locators.rebuildMirrors(currentProgram(zone));
        return;
    }
    if (isLocatorValue(index))
    {
        // The full reprogramming replays a window that is on through the rules, which keep it the minimum
        // long; one that is off stays as it was saved (the rules would move its end after its start or open
        // it to the whole pattern), so that a reload gives back the windows saved.
        const int32_t locator = (index - kFirstLocatorParam) / kLocatorParamStride;
        if (ReprogrammationEnCours.load() == 0 || Locators.activeMirror(locator) != 0.0f)
            Locators.storeLocator(program, index, value);
        return;
    }
    if (isLocatorSelection(index))
    {
        Locators.storeSelection(program, index, value);
        return;
    }
    if (kProgramListChoices.contains(index) || kSequencerListChoices.contains(index))
    {
        const bool sequencer = index >= kSequencerListChoices.first;
        const int32_t choice = index - (sequencer ? kSequencerListChoices.first : kProgramListChoices.first);
        // A value that is no list position (negative, NaN, beyond int) selects nothing.
        if (value >= 0.0f && value < kLargestListPosition)
            presetRequests_->setListeChamp(sequencer ? kTypeSequencer : kTypeProgramme, kChoiceField[choice],
                                           static_cast<int>(value));
        return;
    }
    if (kLfoRateShortcuts.contains(index))
    {
        storeLayerField(program, lfoRateField(program.layers[0].Valeurs[lfoSourceField(index)]), value);
        return;
    }

    const ParamSlot slot = parameterSlot(index);
    switch (slot.storage)
    {
    case ParamStorage::None:
        return;
    case ParamStorage::Layer:
    {
        if (isModulationAmount(index))
            value = ParamVersTuneModulation(value, modulationFactor(program, index), 0);
        const float old = program.layers[0].Valeurs[slot.position];
        storeLayerField(program, slot.position, value);
        if (EtatAltCommande != 0)
            storeLevelLinks(program, index, old - value);
        return;
    }
    case ParamStorage::Keyboard:
        if (isValidKeyboardBlock(IndexClavier))
            program.keyboard[IndexClavier].Entrees[slot.position] = value;
        return;
    case ParamStorage::Program:
    {
        if (index == kParamStickMinus)
            value = static_cast<float>(1.0 - static_cast<double>(value));
        float* field = floatAt(program, slot.position);
        if (index == kParamMeasure)
            MesurePrecedente = *field;
        const float old = *field;
        *field = value;
        const int32_t partner = delayPartner(index);
        if (partner >= 0 && EtatAltCommande != 0)
        {
            // The partner moves by the same difference, held inside its range as a file or a chunk holds it.
            float* other = floatAt(program, parameterSlot(partner).position);
            *other = clampToRange(*other - (old - value), parameterRange(partner));
        }
        return;
    }
    case ParamStorage::Zone:
        *zoneParameter(zone, index) = value;
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Read-back

float CVelto::getParameter(int32_t index)
{
    if (!ZoneChunk)
        return 0.0f;
    if (index == kParamKeyboardDisplay)
    {
        // The editor's on-screen keyboard is refreshed from the sounding notes at its next idle, on its own
        // thread, whatever thread reads this.
        RafraichissementClavier.store(1, std::memory_order_release);
        return 0.0f;
    }
    // The store's holder reads what it is writing; every other thread reads the values as the last hold of
    // the store left them, without taking it, so that a host reading parameters over and over never keeps the
    // store from the audio thread.
    if (storeLock_.heldByThisThread())
        return valueForReaders(index);
    if (index < 0 || index > kLastParameterIndex)
        return 0.0f;
    return publishedValues_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

float CVelto::valueForReaders(int32_t index)
{
    if (index >= kFirstLocatorSelectParam && index <= kLastLocatorSelectParam)
        return Locators.selected(index - kFirstLocatorSelectParam) ? 1.0f : 0.0f;
    if (kProgramListChoices.contains(index) || kSequencerListChoices.contains(index))
        return listPosition(index);
    return readLocked(index);
}

void CVelto::publishValues(void* plugin) noexcept
{
    auto& self = *static_cast<CVelto*>(plugin);
    if (!self.ZoneChunk || !self.libraries_)
        return;
    for (int32_t i = 0; i <= kLastParameterIndex; ++i)
        if (i != kParamKeyboardDisplay)
            self.publishedValues_[static_cast<std::size_t>(i)].store(self.valueForReaders(i),
                                                                     std::memory_order_relaxed);
}

float CVelto::readLocked(int32_t index)
{
    if (index < 0 || index > kLastParameterIndex || index == kParamManualStart || index == kParamManualStop)
        return 0.0f;
    const ZoneChunk_2_0& zone = *ZoneChunk;
    const ParamProgramme_2_0& program = currentProgram(zone);
    switch (index)
    {
    case kParamSelectA:
        return zone.selector <= kSwitchOn ? 1.0f : 0.0f;
    case kParamSelectB:
        return zone.selector > kSwitchOn ? 1.0f : 0.0f;
    case kParamStickMinus:
        return static_cast<float>(1.0 -
                                  static_cast<double>(*floatAt(program, parameterSlot(index).position)));
    default:
        break;
    }
    const Layer_1_0& shown = program.layers[LayerCourant];
    if (kLfoRateShortcuts.contains(index))
        return shown.Valeurs[lfoRateField(shown.Valeurs[lfoSourceField(index)])];

    const ParamSlot slot = parameterSlot(index);
    switch (slot.storage)
    {
    case ParamStorage::Layer:
        return shown.Valeurs[slot.position];
    case ParamStorage::Keyboard:
        return isValidKeyboardBlock(IndexClavier) ? program.keyboard[IndexClavier].Entrees[slot.position]
                                                  : 0.0f;
    case ParamStorage::Program:
        return *floatAt(program, slot.position);
    case ParamStorage::Zone:
        return *zoneParameter(zone, index);
    case ParamStorage::None:
        break;
    }
    return 0.0f;
}

float CVelto::listPosition(int32_t index)
{
    const bool sequencer = index >= kSequencerListChoices.first;
    const int32_t choice = index - (sequencer ? kSequencerListChoices.first : kProgramListChoices.first);
    // Both groups read the program's own information record.
    const InfoPreset& info = currentProgram(*ZoneChunk).programInfo;
    const char* const texts[6] = {info.NomBanque, info.NomAuteur,  info.NomGenre,
                                  info.NomType,   info.NomFeeling, info.NomProjet};
    const CGestionPreset& library =
        sequencer ? libraries_->GestionPresetSequencer : libraries_->GestionPresetProgramme;
    return static_cast<float>(library.fieldPosition(kChoiceList[choice], texts[choice]));
}

// ---------------------------------------------------------------------------------------------------------
// Editor-side actions

void CVelto::ActionParticuliereGUIParametre(int32_t index, float value)
{
    if (index == kParamPlayMode)
    {
        {
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            currentProgram(*ZoneChunk).modified = 1;
        }
        DemandeEditeurSale.store(1, std::memory_order_release);
        return;
    }
    if (index == kParamMeasure)
    {
        rescaleLocators();
        return;
    }
    if (isLocatorValue(index) && (index - kFirstLocatorParam) % kLocatorParamStride == 2)
    {
        if (value < kSwitchOn) // a locator switched off returns to the whole window and middle levels
        {
            const int32_t k = (index - kFirstLocatorParam) / kLocatorParamStride;
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            ParamProgramme_2_0& program = currentProgram(*ZoneChunk);
            program.global[kGlobalLocatorOn + k] = 0.0f;
            program.global[kGlobalLocatorOff + k] = 1.0f;
            program.global[kGlobalLocatorLevel1 + k] = 0.5f;
            program.global[kGlobalLocatorLevel2 + k] = 0.5f;
        }
        return;
    }
    if (index == kParamSelector || index == kParamSelectA || index == kParamSelectB)
    {
        // The audio thread reprograms the engine from the newly selected program once the fade-out has ended.
        curProgram = 1;
        ProgramEnCours.store(1, std::memory_order_release);
        Fondu.FonduTermine.store(1, std::memory_order_release);
        setProgram(0);
        return;
    }
    if (kFileOptions.contains(index) || index == kParamKnobOption)
    {
        if (!RepertoireUtilisateur.empty())
        {
            {
                const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
                optionsWriter_.Change(*ZoneChunk, index);
            }
            // Outside the store: a host thread never waits for the file. While another process holds the
            // folder's lock the change waits for a timer tick.
            optionsWriter_.Flush(RepertoireUtilisateur);
        }
        return;
    }
    if (index == kParamCopyProgram)
    {
        if (value > kSwitchOn)
        {
            if (VerrouCopieProgramme == 0)
            {
                const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
                const int32_t current = currentSlot(*ZoneChunk);
                ZoneChunk->programs[1 - current] = ZoneChunk->programs[current];
            }
            VerrouCopieProgramme = 1;
        }
        else
            VerrouCopieProgramme = 0;
        return;
    }
    if (index == kParamSaveAsNew)
    {
        if (value < kSwitchOn)
        {
            // On release: a new preset of the program in use under the current texts. Intended: the name
            // text given back is that of the preset current before the save.
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            CGestionPreset& library = libraries_->GestionPresetProgramme;
            char name[kInfoNameSize];
            library.RetourneNomPresetCourant(name);
            libraries_->TypeGestionCourant = kTypeProgramme;
            library.NouveauPreset(0);
            library.ChangeNomPreset(name);
        }
        return;
    }
    if ((index == kParamPreviousPreset || index == kParamNextPreset) && value > kSwitchOn)
    {
        stepPreset(index == kParamPreviousPreset ? -1 : 1);
        return;
    }
    if (kLfoRateShortcuts.contains(index))
    {
        // The engine follows the LFO rate that the store has just written.
        float source = 0.0f;
        {
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            source = currentProgram(*ZoneChunk).layers[0].Valeurs[lfoSourceField(index)];
        }
        const int32_t rate = lfoRateIndex(source);
        ProgLibrairieParametre(rate, getParameter(rate), true);
    }
}

void CVelto::rescaleLocators()
{
    float measure = 0.0f;
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        measure = *floatAt(currentProgram(*ZoneChunk), kMeasureFloat);
    }
    // Old number of units over the new one; the measure choices count 1 to 4 units.
    const auto units = [](float choice) {
        return choice < 0.25f ? 1 : choice < 0.5f ? 2 : choice < 0.75f ? 3 : 4;
    };
    const double m = static_cast<double>(units(MesurePrecedente)) / units(measure);
    for (int32_t i = 0; i < kLocatorCount; ++i)
    {
        float start = 0.0f;
        {
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            ParamProgramme_2_0& program = currentProgram(*ZoneChunk);
            if (program.global[kGlobalLocatorActif + i] == 0.0f)
                continue;
            // The products are held inside the windows' ranges, so that the store moves nothing else.
            start = clampToRange(static_cast<float>(program.global[kGlobalLocatorOn + i] * m),
                                 globalEntryRange(kGlobalLocatorOn + i));
            program.global[kGlobalLocatorOn + i] = start;
        }
        // The start moves while the end still holds its old value.
        changeParameter(kFirstLocatorParam + kLocatorParamStride * i, start, true);
        float end = 0.0f;
        {
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            ParamProgramme_2_0& program = currentProgram(*ZoneChunk);
            end = clampToRange(static_cast<float>(program.global[kGlobalLocatorOff + i] * m),
                               globalEntryRange(kGlobalLocatorOff + i));
            program.global[kGlobalLocatorOff + i] = end;
        }
        changeParameter(kFirstLocatorParam + kLocatorParamStride * i + 1, end, true);
    }
}

void CVelto::stepPreset(int32_t direction)
{
    const std::lock_guard<platform::ClaimableMutex> lock(
        storeLock_); // the library's lists and current indices
    CGestionPreset& library = libraries_->GestionPresetProgramme;
    int32_t n = library.RetournePresetCourant();
    const int32_t count = library.RetourneNombrePresetCourant();
    if (direction < 0)
        n = n == 0 ? count - 1 : n - 1;
    else
        n = n + 1 == count ? 0 : n + 1;
    const int32_t group8 = library.RetourneGroupeCourant(8);
    const int32_t group7 = library.RetourneGroupeCourant(7);
    ChangeGroupePreset(group7, group8, n);
}

void CVelto::ReProgramationParameter(int32_t index)
{
    // Programmed from the stored values, which stay as they are: storing the shown layer's value again would
    // copy it over every other edited layer.
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    if (ProgrammationMoteur.load(std::memory_order_acquire) != 0)
        ProgLibrairieParametre(index, readLocked(index), false);
}

// ---------------------------------------------------------------------------------------------------------
// MIDI performance controllers and the sustain pedal

void CVelto::storePerformance(int32_t slot, float value) noexcept
{
    RafraichissementControleurs.store(1, std::memory_order_relaxed);
    parkedPerformance_[static_cast<std::size_t>(slot)].store(value, std::memory_order_relaxed);
    uint32_t bits = storeBit(slot);
    if (slot != kSustainSlot && ProgrammationMoteur.load(std::memory_order_acquire) != 0)
        bits |= programBit(slot);
    parkedMask_.fetch_or(bits, std::memory_order_acq_rel);
    storeParkedPerformance();
}

void CVelto::storeParkedPerformance() noexcept
{
    // Both the engine (the audio session) and the store are needed; without either the values stay parked.
    if (parkedMask_.load(std::memory_order_acquire) == 0 || !Algo.heldHere() || !storeLock_.try_lock())
        return;
    const uint32_t mask = parkedMask_.exchange(0, std::memory_order_acq_rel);
    for (int32_t slot = 0; slot < kPerformanceSlots; ++slot)
    {
        if ((mask & storeBit(slot)) == 0)
            continue;
        const float value =
            parkedPerformance_[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed);
        if (slot != kSustainSlot)
            storeLocked(kParamStickVertical + slot, value);
        else if (isValidKeyboardBlock(IndexClavier))
        {
            // The pedal is the player's: let go, it holds neither program, though a load or a restore while
            // it was down, or a switch between A and B, left it in the other too.
            currentProgram(*ZoneChunk).keyboard[IndexClavier].Entrees[kKeyboardKeybHold] = value;
            if (value == 0.0f)
                for (ParamProgramme_2_0& program : ZoneChunk->programs)
                    program.keyboard[IndexClavier].Entrees[kKeyboardKeybHold] = 0.0f;
        }
    }
    // The engine follows the stored values, a control thread's newer one included.
    for (int32_t slot = 0; slot < kPerformanceSlots; ++slot)
    {
        const int32_t index = kParamStickVertical + slot;
        if ((mask & programBit(slot)) != 0 && ProgrammationMoteur.load(std::memory_order_acquire) != 0)
            ProgLibrairieParametre(index, readLocked(index), false);
    }
    storeLock_.unlock();
}

} // namespace velto
