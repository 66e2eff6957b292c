/*
 * Builds the default-value table and turns it into the init program. InitValeurDefaut fills
 * ProgrammeDefaut from the constant key lists. PresetDefault and PresetDefaultZone copy the table
 * into a zone's program, and MiseAJourTableValeurDefaut copies a program back into the table.
 * Field positions come from key names through findParamKey. A parameter index reaches a single
 * field through defaultFieldOf and defaultFieldIn, which GetValeurDefaut and SetValeurDefaut
 * share. The preset calls only copy from the table, so it must be filled or read before they run.
 */
#include "params/default_programs.h"

#include "params/param_keys.h"
#include "params/text_field.h"

#include <cassert>
#include <cstring>

namespace velto
{
namespace
{

constexpr const char* kProductName = "Velto";
constexpr float kDefaultGroupChoice1 = 4.0f; // style
constexpr float kDefaultGroupChoice2 = 3.0f; // type
// InitTotalePresetDefault writes this into GLOBAL_TUNE of both programs when tuneFlag is non-zero;
// the init copy itself never writes that entry.
constexpr float kResetTune = 0.5f;
// Identifier written into each program's sequencer information block by InitDefautInfo; the
// program information block gets -1 instead.
constexpr int32_t kSequencerInitIdentifier = 8571435;
constexpr const char* kDefaultVoicesOrder = "123456789abcdefg";
constexpr const char* kDefaultChordSequence = "00c7";
// Stored as a float in the kKeyboardNbrVoicePolyphony entry, like every other keyboard value.
constexpr float kDefaultPolyphony = 6.0f;

// Position of a key in its area (layer field, keyboard entry or global entry).
int positionOf(const char* key) noexcept
{
    // Every caller passes a literal from the lists below. A name the key table lacks stops at the
    // assert in debug builds; with assertions off it gives position 0.
    const ParamKey* entry = findParamKey(key);
    assert(entry != nullptr);
    return entry != nullptr ? entry->position : 0;
}

// A key name with its value; positionOf turns the name into a field position when the default is
// written.
struct KeyValue
{
    const char* key;
    float value;
};

// Layer defaults other than 0.
constexpr KeyValue kLayerDefaults[] = {
    {"RANGE_OSCILLATEUR1", 0.5f},
    {"COARSE_TUNE_OSCILLATEUR1", 0.5f},
    {"PULSE_WIDTH_OSCILLATEUR1", 0.5f},
    {"LEVEL_OSCILLATEUR1", 0.5f},
    {"RANGE_OSCILLATEUR2", 0.5f},
    {"COARSE_TUNE_OSCILLATEUR2", 0.5f},
    {"PULSE_WIDTH_OSCILLATEUR2", 0.5f},
    {"LEVEL_OSCILLATEUR2", 0.5f},
    {"FREQUENCE_FILTRE", 0.5f},
    {"RESONNANCE_FILTRE", 0.5f},
    {"KEYB_AMOUNT_FILTRE", 0.5f},
    {"ADSR_AMOUNT_FILTRE", 0.5f},
    {"FREQUENCE_EQ_VOY", 0.5f},
    {"RESONNANCE_EQ_VOY", 0.5f},
    {"BALANCE", 0.5f},
    {"DRIFT", 0.5f},
    {"AMOUNT_GLIDE", 0.5f},
    {"EXPRESSION_AMOUNT1", 0.5f},
    {"EXPRESSION_AMOUNT2", 0.5f},
    {"VELOCITE_AMOUNT1", 0.5f},
    {"VELOCITE_AMOUNT2", 0.5f},
    {"WHEEL_AMOUNT1", 0.5f},
    {"WHEEL_AMOUNT2", 0.5f},
    {"BEND_PLUS_AMOUNT", 0.5f},
    {"BEND_MOINS_AMOUNT", 0.5f},
    {"LFO1_RATE", 0.5f},
    {"LFO1_WIDTH", 0.5f},
    {"LFO2_RATE", 0.5f},
    {"LFO2_WIDTH", 0.5f},
    {"LFO3_RATE", 0.5f},
    {"LFO3_WIDTH", 0.5f},
    {"AMOUNT1_MODULATION", 0.5f},
    {"AMOUNT2_MODULATION", 0.5f},
    {"AMOUNT3_MODULATION", 0.5f},
    {"AMOUNT4_MODULATION", 0.5f},
    {"AMOUNT5_MODULATION", 0.5f},
    {"AMOUNT6_MODULATION", 0.5f},
    {"KEYB_ON_OSCILLATEUR1", 1.0f},
    {"KEYB_ON_OSCILLATEUR2", 1.0f},
    {"VOLUME_LAYER", 1.0f},
    {"ADSR1_SUSTAIN", 1.0f},
    {"ADSR2_SUSTAIN", 1.0f},
    {"ADSR3_SUSTAIN", 1.0f},
    {"ADSR4_SUSTAIN", 1.0f},
    {"ADSR1_DECAY", 0.1f},
    {"ADSR1_RELEASE", 0.1f},
    {"ADSR2_DECAY", 0.1f},
    {"ADSR2_RELEASE", 0.1f},
    {"ADSR3_DECAY", 0.1f},
    {"ADSR3_RELEASE", 0.1f},
    {"ADSR4_DECAY", 0.1f},
    {"ADSR4_RELEASE", 0.1f},
};

// Global defaults other than 0, step arrays apart.
constexpr KeyValue kGlobalDefaults[] = {
    {"VOLUME_GENERAL", 1.0f},
    {"SELECT_HIDE_LAYER", 1.0f},
    {"CHORUS_STEREO", 1.0f},
    {"DETUNE", 0.5f},
    {"STICK_V", 0.5f},
    {"UPPER_BOTH_LOWER", 0.5f},
    {"SELECT_KEYB_SEQ_INF", 0.5f},
    {"MASQUE_RATE", 0.5f},
    {"CHORUS_SPEED", 0.5f},
    {"CHORUS_AMOUNT", 0.5f},
    {"CHORUS_DRYWET", 0.5f},
    {"DELAY_TIME_LEFT", 0.5f},
    {"DELAY_TIME_RIGHT", 0.5f},
    {"DELAY_FEEDBACK_LEFT", 0.5f},
    {"DELAY_FEEDBACK_RIGHT", 0.5f},
    {"DELAY_DAMP", 0.5f},
    {"DELAY_CROSS_LEFT", 0.5f},
    {"DELAY_CROSS_RIGHT", 0.5f},
    {"DELAY_DRYWET", 0.5f},
    {"PHASER_SPEED", 0.5f},
    {"PHASER_AMOUNT", 0.5f},
    {"PHASER_DEPHASE", 0.5f},
    {"PHASER_RESONNANCE", 0.5f},
    {"PHASER_SWEEP", 0.5f},
    {"PHASER_DRYWET", 0.5f},
    {"EQ_FREQ1", 0.5f},
    {"EQ_RES1", 0.5f},
    {"EQ_GAIN1", 0.5f},
    {"EQ_FREQ2", 0.5f},
    {"EQ_RES2", 0.5f},
    {"EQ_GAIN2", 0.5f},
};

// Numeric keyboard entries carried by the init program and taken back into the table.
constexpr int kKeyboardNumbers[] = {
    kKeyboardModeJeux,
    kKeyboardNbrUnisson,
    kKeyboardNbrVoicePolyphony,
    19,
    20,
    21,
    22,
    23,
    24,
    25,
    26,
    27,
    28,
    29, // ARP_ON to ARP_NB_OCTAVES
    kKeyboardKeybHold,
    kKeyboardPitchBendRange,
};

bool isSelectorEntry(int g) noexcept
{
    // The three editor selector entries; PresetDefaultZone copies them only when GuiFollowPreset
    // is non-zero.
    return g == kGlobalSelectLfo || g == kGlobalSelectChoixSettings || g == kGlobalSelectKeybSeqInf;
}

bool isSequencerEntry(int g) noexcept
{
    // Half-open range, so kGlobalStepArraysEnd itself is excluded; DefaultSequencer copies exactly
    // these entries, and the general global loop skips them.
    return g >= kGlobalSequencerSpare && g < kGlobalStepArraysEnd;
}

// Copies a zero-terminated text area into another of the same size, ending it inside the area.
void copyTextArea(char* destination, const char* source, std::size_t size) noexcept
{
    // strnlen caps the length at size - 1, so the terminator always lands inside the area even
    // when the source has none. Example: size 17 and a 20-character source copy 16 characters and
    // put the terminator at index 16.
    const std::size_t length = strnlen(source, size - 1);
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

// Only the numeric entries of kKeyboardNumbers and the two text areas are copied; every other
// keyboard entry of the destination keeps its value.
void copyKeyboard(KeyboardBlock& destination, const KeyboardBlock& source) noexcept
{
    for (int entry : kKeyboardNumbers)
        destination.Entrees[entry] = source.Entrees[entry];
    copyTextArea(destination.voicesOrder(), source.voicesOrder(), kVoicesOrderSize);
    copyTextArea(destination.chordSequence(), source.chordSequence(), kChordSequenceSize);
}

// The same other text goes into the project, genre, type and feeling fields. The comment and
// reserved bytes are not written here.
void fillInfo(InfoPreset& info, const char* name, const char* bank, const char* author, const char* other,
              const char* date, int32_t identifier, float pitch) noexcept
{
    copyTextField(info.NomPreset, name);
    copyTextField(info.NomBanque, bank);
    copyTextField(info.NomAuteur, author);
    copyTextField(info.NomProjet, other);
    copyTextField(info.NomGenre, other);
    copyTextField(info.NomType, other);
    copyTextField(info.NomFeeling, other);
    copyTextField(info.DateCreation, date);
    copyTextField(info.DateModification, date);
    info.Favori = 0;
    info.Usine = 0;
    info.NumeroPreset = 0;
    info.NbrSampleTotal = -1;
    info.Stereo = 1;
    info.FreqEch = -1;
    info.Pitch = pitch;
    info.Identificateur = identifier;
    info.FiltreFavori = 0;
    info.FiltreRejet = 0;
    info.FiltreUsine = 0;
}

// The comments name the layer or block number that defaultFieldIn indexes for each area.
enum class DefaultArea
{
    None,
    Layer,       // layer numLayerCourant
    Performance, // layer numClavierCourant
    Keyboard,    // block numClavierCourant
    Global,
    Header,
};

struct DefaultField
{
    DefaultArea area;
    int position;
};

constexpr int kLayerSpareField499 = 34; // the field between TYPE_FILTRE_PARAM and OVERDRIVE_FILTRE

// Which field of the table a parameter index addresses.
DefaultField defaultFieldOf(int index) noexcept
{
    auto in = [index](int low, int high) { return index >= low && index <= high; };
    // The three LFO width indexes lie four apart, so (index - 34) / 4 picks the LFO: 34 gives 0,
    // 38 gives 1, 42 gives 2.
    if (index == 34 || index == 38 || index == 42)
    {
        // A function-local static, so the three positions are looked up once, on the first call
        // that reaches here.
        static const int widths[] = {positionOf("LFO1_WIDTH"), positionOf("LFO2_WIDTH"),
                                     positionOf("LFO3_WIDTH")};
        return {DefaultArea::Layer, widths[(index - 34) / 4]};
    }
    // Handled before the key lookup, so paramKeyOfIndex is not consulted for this index.
    if (index == 499)
        return {DefaultArea::Layer, kLayerSpareField499};
    const ParamKey* entry = paramKeyOfIndex(index);
    if (entry == nullptr)
        return {DefaultArea::None, 0};
    // The ranges are inclusive and tested in order. An index in none of them, such as 188 or 224,
    // falls to DefaultArea::None. Example: index 60 matches 57 to 71 below, so it is read from
    // layer numClavierCourant.
    if (in(0, 56) || in(110, 134) || in(140, 166) || in(207, 218) || in(492, 497) || in(502, 507) ||
        in(509, 520))
        return {DefaultArea::Layer, entry->position};
    // Intended: the performance group keeps its defaults in the first layer of the table only,
    // whichever layer the editor shows.
    if (in(57, 71) || in(135, 139) || in(191, 206) || index == 500 || index == 501)
        return {DefaultArea::Performance, entry->position};
    if (in(72, 74) || in(167, 173) || in(219, 223))
        return {DefaultArea::Keyboard, entry->position};
    // A key in these ranges whose storage is the header maps to the single generalOn value,
    // whatever its position.
    if (in(75, 109) || in(174, 187) || in(225, 316))
        return {entry->storage == KeyStorage::Header ? DefaultArea::Header : DefaultArea::Global,
                entry->position};
    return {DefaultArea::None, 0};
}

// The field of the table that an index addresses, or nullptr; const or not with the table.
template <typename Program>
auto* defaultFieldIn(Program& table, int index, int numLayerCourant, int numClavierCourant) noexcept
{
    using Float = decltype(&table.generalOn);
    // Float is float* for a non-const table and const float* for a const one. Every branch then
    // returns the same type, and a value-initialised Float{} is the null result.
    const DefaultField field = defaultFieldOf(index);
    switch (field.area)
    {
    case DefaultArea::Layer:
        // A layer or block number out of range gives null, so the arrays are never indexed past
        // their ends.
        return isValidLayer(numLayerCourant) ? &table.layers[numLayerCourant].Valeurs[field.position]
                                             : Float{};
    case DefaultArea::Performance:
        return isValidLayer(numClavierCourant) ? &table.layers[numClavierCourant].Valeurs[field.position]
                                               : Float{};
    case DefaultArea::Keyboard:
        return isValidKeyboardBlock(numClavierCourant)
                   ? &table.keyboard[numClavierCourant].Entrees[field.position]
                   : Float{};
    case DefaultArea::Global:
        return &table.global[field.position];
    case DefaultArea::Header:
        return &table.generalOn;
    case DefaultArea::None:
        return Float{};
    }
    // Reached only when field.area holds a value outside the enumerators.
    return Float{};
}

} // namespace

void DefaultPrograms::InitValeurDefautKeyboard(int block) noexcept
{
    if (!isValidKeyboardBlock(block))
        return;
    KeyboardBlock& k = ProgrammeDefaut.keyboard[block];
    // Zeroes the listed numeric entries first; entries outside kKeyboardNumbers are not touched.
    for (int entry : kKeyboardNumbers)
        k.Entrees[entry] = 0.0f;
    // Polyphony 6, arpeggiator gate 1 and pitch-bend range 0.5 are the block's only non-zero
    // numbers.
    k.Entrees[kKeyboardNbrVoicePolyphony] = kDefaultPolyphony;
    k.Entrees[kKeyboardArpGate] = 1.0f;
    k.Entrees[kKeyboardPitchBendRange] = 0.5f;
    // The texts are written up to their terminator; the rest of each area is left as it is.
    std::memcpy(k.voicesOrder(), kDefaultVoicesOrder, std::strlen(kDefaultVoicesOrder) + 1);
    std::memcpy(k.chordSequence(), kDefaultChordSequence, std::strlen(kDefaultChordSequence) + 1);
}

void DefaultPrograms::InitValeurDefautLayer(int layer) noexcept
{
    if (!isValidLayer(layer))
        return;
    float* values = ProgrammeDefaut.layers[layer].Valeurs;
    // Only the first kLayerUsedFields values are reset. The non-zero defaults are then laid over
    // them by key, so a field absent from kLayerDefaults stays 0.
    for (int field = 0; field < kLayerUsedFields; ++field)
        values[field] = 0.0f;
    for (const KeyValue& d : kLayerDefaults)
        values[positionOf(d.key)] = d.value;
}

// Each zeroing pass runs before the list that writes non-zero values over it; reversing the order
// would wipe those defaults.
void DefaultPrograms::InitValeurDefaut() noexcept
{
    // Only block 0 is filled, matching copyKeyboard callers, which copy block 0 alone.
    InitValeurDefautKeyboard(0);
    for (int layer = 0; layer < kLayerCount; ++layer)
        InitValeurDefautLayer(layer);

    ProgrammeDefaut.generalOn = 1.0f;
    float* g = ProgrammeDefaut.global;
    // GLOBAL_TUNE and the phaser spare are skipped, so they keep what the table held before, for
    // instance a value read from the user default-program file.
    for (int entry = 0; entry <= kGlobalGridPosition; ++entry)
        if (entry != kGlobalTune && entry != kGlobalPhaserSpare)
            g[entry] = 0.0f;
    for (const KeyValue& d : kGlobalDefaults)
        g[positionOf(d.key)] = d.value;
    // Written by index because it has no entry in kGlobalDefaults.
    g[kGlobalChorusSpare] = 0.5f;
    // Three parallel arrays of kLocatorCount steps each: the off flags get 1, and both levels get
    // 0.5.
    for (int step = 0; step < kLocatorCount; ++step)
    {
        g[kGlobalLocatorOff + step] = 1.0f;
        g[kGlobalLocatorLevel1 + step] = 0.5f;
        g[kGlobalLocatorLevel2 + step] = 0.5f;
    }
    // Clears the globals from kGlobalSpareTail to the end of the array.
    for (int entry = kGlobalSpareTail; entry < kGlobalEntryCount; ++entry)
        g[entry] = 0.0f;
    std::memset(ProgrammeDefaut.spareWords2, 0, sizeof(ProgrammeDefaut.spareWords2));
}

void DefaultPrograms::PresetDefault(ZoneChunk_2_0& zone, const ParamContext& context) const noexcept
{
    // The program at the zone's current slot is renamed first, then overwritten with the table.
    const int slot = currentSlot(zone);
    ParamProgramme_2_0& program = zone.programs[slot];
    nameNewProgram(program, slot, context.NumInstance);
    // The zone takes the table's grouping choices, as set by InitTotalePresetDefault or
    // MiseAJourTableValeurDefaut.
    zone.choixGroupe1 = ChoixGroupeDefaut1;
    zone.choixGroupe2 = ChoixGroupeDefaut2;
    // PresetDefaultZone ends with DefaultSequencer on the zone's current program, which here is
    // this same program.
    PresetDefaultZone(zone, &program, context);
}

void DefaultPrograms::nameNewProgram(ParamProgramme_2_0& program, int slot, int instance) noexcept
{
    constexpr int kLeastDigits = 6;
    char digits[16];
    int count = 0;
    // The magnitude as unsigned, so that the lowest int has one too.
    unsigned magnitude =
        instance < 0 ? 0u - static_cast<unsigned>(instance) : static_cast<unsigned>(instance);
    // Digits come out least significant first. The do loop always yields at least one digit, so
    // instance 0 gives "0" before padding.
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    // Zeros are appended at the high end, so the number reads back with at least six digits.
    // Example: instance 42 in slot A gives "24", then "240000", written out as "Velto000042A";
    // instance -7 in slot B gives "Velto-000007B".
    while (count < kLeastDigits)
        digits[count++] = '0';
    char* out = program.name;
    for (const char* c = kProductName; *c != '\0'; ++c)
        *out++ = *c;
    // The sign goes before the padded digits.
    if (instance < 0)
        *out++ = '-';
    // Digits are read back from the top to print most significant first. After them, any slot
    // other than kProgramA is marked 'B'.
    while (count > 0)
        *out++ = digits[--count];
    *out++ = slot == kProgramA ? 'A' : 'B';
    *out = '\0';
}

void DefaultPrograms::PresetDefaultZone(ZoneChunk_2_0& zone, ParamProgramme_2_0* program,
                                        const ParamContext& context) const noexcept
{
    if (program == nullptr)
        return;
    // Clears the modified marks, the sequencer preset number and both state words before the
    // values are copied.
    program->modified = 0;
    program->modifiedShown = 0;
    program->NUM_PRESET_SEQUENCER = 0;
    program->stateWords[0] = 0;
    program->stateWords[1] = 0;

    program->generalOn = ProgrammeDefaut.generalOn;
    copyKeyboard(program->keyboard[0], ProgrammeDefaut.keyboard[0]);
    for (int layer = 0; layer < kLayerCount; ++layer)
        PresetDefaultLayer(&program->layers[layer], layer);

    for (int entry = 0; entry <= kGlobalGridPosition; ++entry)
    {
        // Intended: a program keeps its own tuning when it becomes the init program.
        if (entry == kGlobalTune || entry == kGlobalPhaserSpare || isSequencerEntry(entry))
            continue;
        // With GuiFollowPreset at 0, the program keeps its own three selector values.
        if (isSelectorEntry(entry) && context.GuiFollowPreset == 0)
            continue;
        program->global[entry] = ProgrammeDefaut.global[entry];
    }
    // Intended: the step arrays go to the zone's current program, which every caller has made the
    // program it passes.
    DefaultSequencer(zone);
}

void DefaultPrograms::PresetDefaultLayer(Layer_1_0* layer, int n) const noexcept
{
    // A null layer, or an n outside the record's layers, changes nothing.
    if (layer == nullptr || !isValidLayer(n))
        return;
    std::memcpy(layer->Valeurs, ProgrammeDefaut.layers[n].Valeurs, kLayerUsedFields * sizeof(float));
}

void DefaultPrograms::DefaultSequencer(ZoneChunk_2_0& zone) const noexcept
{
    ParamProgramme_2_0& program = currentProgram(zone);
    // The half-open range that isSequencerEntry tests, so this copy covers exactly the entries
    // PresetDefaultZone skips.
    for (int entry = kGlobalSequencerSpare; entry < kGlobalStepArraysEnd; ++entry)
        program.global[entry] = ProgrammeDefaut.global[entry];
}

void DefaultPrograms::InitDefautInfo(ZoneChunk_2_0& zone, int slot, const ParamContext& context) noexcept
{
    // Any slot other than A or B returns without writing.
    if (slot != kProgramA && slot != kProgramB)
        return;
    ParamProgramme_2_0& program = zone.programs[slot];

    InfoPreset& info = program.programInfo;
    // The program block gets "default" in every text, identifier -1 and the context's pitch; its
    // comment and reserved bytes are then cleared.
    fillInfo(info, "default", "default", "default", "default", "default", -1, context.PitchPreset);
    std::memset(info.Commentaires, 0, sizeof(info.Commentaires));
    std::memset(info.reserved, 0, sizeof(info.reserved));

    // The comment and the reserved bytes of the sequencer block are left as they are.
    fillInfo(program.sequencerInfo, "- Init -", "Factory", "Dorn-lab", "-Init-", " 07/06/2008",
             kSequencerInitIdentifier, context.PitchPreset);
}

void DefaultPrograms::InitTotalePresetDefault(ZoneChunk_2_0& zone, int tuneFlag,
                                              const ParamContext& context) noexcept
{
    zone.leading = 1.0f;
    // Set before the PresetDefault calls, because each call copies these values into the zone.
    ChoixGroupeDefaut2 = kDefaultGroupChoice2;
    ChoixGroupeDefaut1 = kDefaultGroupChoice1;
    zone.choixGroupe2 = ChoixGroupeDefaut2;
    zone.choixGroupe1 = ChoixGroupeDefaut1;
    // Must come before PresetDefault, which only copies from the table.
    InitValeurDefaut();
    InitDefautInfo(zone, kProgramA, context);
    InitDefautInfo(zone, kProgramB, context);
    // The selector chooses the current program, so selector 1 and then 0 send the two
    // PresetDefault calls to each program in turn. Ending at 0 leaves program A selected.
    zone.selector = 1.0f;
    PresetDefault(zone, context);
    zone.selector = 0.0f;
    PresetDefault(zone, context);
    // The init copy never writes GLOBAL_TUNE, so without the flag each program keeps its earlier
    // tuning.
    if (tuneFlag != 0)
    {
        zone.programs[kProgramA].global[kGlobalTune] = kResetTune;
        zone.programs[kProgramB].global[kGlobalTune] = kResetTune;
    }
    std::memset(zone.tail, 0, sizeof(zone.tail));
}

float DefaultPrograms::GetValeurDefaut(int index, int numLayerCourant, int numClavierCourant) const noexcept
{
    // ProgrammeDefaut is const here, so defaultFieldIn yields a const float*; an index with no
    // field reads as 0.
    const float* field = defaultFieldIn(ProgrammeDefaut, index, numLayerCourant, numClavierCourant);
    return field != nullptr ? *field : 0.0f;
}

void DefaultPrograms::SetValeurDefaut(int index, float value, int numLayerCourant,
                                      int numClavierCourant) noexcept
{
    // Uses the same index mapping as GetValeurDefaut; an index, layer or block with no field is
    // ignored.
    if (float* field = defaultFieldIn(ProgrammeDefaut, index, numLayerCourant, numClavierCourant))
        *field = value;
}

void DefaultPrograms::MiseAJourTableValeurDefaut(const ZoneChunk_2_0& zone) noexcept
{
    // Takes the program the zone currently selects. Only keyboard block 0 and the first
    // kLayerUsedFields values of each layer are copied.
    const ParamProgramme_2_0& program = currentProgram(zone);
    // The grouping choices go into the table too, so the next PresetDefault hands them back to the
    // zone.
    ChoixGroupeDefaut1 = zone.choixGroupe1;
    ChoixGroupeDefaut2 = zone.choixGroupe2;

    ProgrammeDefaut.generalOn = program.generalOn;
    copyKeyboard(ProgrammeDefaut.keyboard[0], program.keyboard[0]);
    for (int layer = 0; layer < kLayerCount; ++layer)
        std::memcpy(ProgrammeDefaut.layers[layer].Valeurs, program.layers[layer].Valeurs,
                    kLayerUsedFields * sizeof(float));
    // Intended: unlike the init program, this takes GLOBAL_TUNE and the three editor selectors too.
    for (int entry = 0; entry <= kGlobalGridPosition; ++entry)
        if (entry != kGlobalPhaserSpare)
            ProgrammeDefaut.global[entry] = program.global[entry];
}

} // namespace velto
