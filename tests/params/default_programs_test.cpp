/*
 * Tests the default-program table and the resets of a zone's two programs. Each test starts from a
 * new DefaultPrograms and a zone whose every byte is 0x5A. It then runs InitTotalePresetDefault,
 * PresetDefault, MiseAJourTableValeurDefaut or the by-index accessors, and checks which fields
 * take defaults and which still hold the pattern. InitTotalePresetDefault resets both programs and
 * the zone header, while PresetDefault resets only the program the zone's selector picks, copying
 * from the table in ProgrammeDefaut. Several tests depend on call order: they seed the zone with a
 * full reset before a partial one or before changing the table.
 */
#include "params/default_programs.h"
#include "params/options_file.h"
#include "params/param_keys.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace
{

using namespace velto;

// Instance number placed in the context; the init names embed it padded to six digits, so 12345
// appears as 012345 in both the A and B names.
constexpr int kInstance = 12345;

// Builds the context the resets read. guiFollow becomes GuiFollowPreset, which decides whether
// PresetDefault copies the editor selector entries; every other field keeps ParamContext's
// defaults.
ParamContext testContext(int guiFollow = 1)
{
    ParamContext context;
    context.NumInstance = kInstance;
    context.GuiFollowPreset = guiFollow;
    return context;
}

// A zone whose every byte is a recognisable pattern, so that what the reset leaves alone shows.
std::unique_ptr<ZoneChunk_2_0> poisonedZone()
{
    auto zone = std::make_unique<ZoneChunk_2_0>();
    std::memset(zone.get(), 0x5A, sizeof(ZoneChunk_2_0));
    return zone;
}

// Returns the float whose four bytes are all 0x5A, the value every float of a poisoned zone holds.
// Tests compare it with memcmp rather than ==, because an untouched field is marked by its exact
// bit pattern.
float poison()
{
    float value;
    const unsigned char bytes[sizeof(float)] = {0x5A, 0x5A, 0x5A, 0x5A};
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Reads a named parameter's stored value: the registry entry gives the array and the position.
// Layer keys read the given layer, keyboard keys always read keyboard block 0, and header keys
// read generalOn. A key the registry lacks fails the expectation.
float valueOf(const ParamProgramme_2_0& program, const char* key, int layer = 0)
{
    const ParamKey* entry = findParamKey(key);
    EXPECT_NE(entry, nullptr) << key;
    switch (entry->storage)
    {
    case KeyStorage::Layer:
        return program.layers[layer].Valeurs[entry->position];
    case KeyStorage::Keyboard:
        return program.keyboard[0].Entrees[entry->position];
    case KeyStorage::Global:
        return program.global[entry->position];
    case KeyStorage::Header:
        return program.generalOn;
    // Any other storage kind yields -1, which none of the tables below expects, so such a key
    // shows up as a failed check.
    default:
        return -1.0f;
    }
}

// One row of expected defaults: a registry key and the value the init program stores for it.
struct DefaultCase
{
    const char* key;
    float value;
};

// Built-in defaults of the init program, as stored parameter values.
constexpr DefaultCase kInitValues[] = {
    {"ACTIF_GENERAL", 1.0f},
    {"RANGE_OSCILLATEUR1", 0.5f},
    {"COARSE_TUNE_OSCILLATEUR2", 0.5f},
    {"PULSE_WIDTH_OSCILLATEUR2", 0.5f},
    {"LEVEL_OSCILLATEUR1", 0.5f},
    {"LEVEL2_OSCILLATEUR1", 0.0f},
    {"SAW_OSCILLATEUR1", 0.0f},
    {"FREQUENCE_FILTRE", 0.5f},
    {"RESONNANCE_EQ_VOY", 0.5f},
    {"TYPE_FILTRE_PARAM", 0.0f},
    {"OVERDRIVE_FILTRE", 0.0f},
    {"BALANCE", 0.5f},
    {"DRIFT", 0.5f},
    {"AMOUNT_GLIDE", 0.5f},
    {"RATE_GLIDE", 0.0f},
    {"BEND_MOINS_AMOUNT", 0.5f},
    {"WHEEL_AMOUNT2", 0.5f},
    {"WHEEL_DEST2", 0.0f},
    {"LFO1_RATE", 0.5f},
    {"LFO3_WIDTH", 0.5f},
    {"LFO2_DELAY", 0.0f},
    {"AMOUNT1_MODULATION", 0.5f},
    {"AMOUNT6_MODULATION", 0.5f},
    {"SOURCE3_MODULATION", 0.0f},
    {"KEYB_ON_OSCILLATEUR2", 1.0f},
    {"VOLUME_LAYER", 1.0f},
    {"ADSR1_SUSTAIN", 1.0f},
    {"ADSR4_SUSTAIN", 1.0f},
    {"ADSR1_DECAY", 0.1f},
    {"ADSR4_RELEASE", 0.1f},
    {"ADSR2_ATTAQUE", 0.0f},
    {"LFO2_VCA", 0.0f},
    {"SPREAD_STEREO", 0.0f},
    {"MODE_JEUX", 0.0f},
    {"NBR_VOICE_POLYPHONY", 6.0f},
    {"ARP_GATE", 1.0f},
    {"ARP_RATE", 0.0f},
    {"KEYB_HOLD", 0.0f},
    {"PITCH_BEND_RANGE", 0.5f},
    {"VOLUME_GENERAL", 1.0f},
    {"SELECT_HIDE_LAYER", 1.0f},
    {"CHORUS_STEREO", 1.0f},
    {"DETUNE", 0.5f},
    {"STICK_V", 0.5f},
    {"STICK_H_MOINS", 0.0f},
    {"UPPER_BOTH_LOWER", 0.5f},
    {"SELECT_KEYB_SEQ_INF", 0.5f},
    {"MASQUE_RATE", 0.5f},
    {"MASQUE_LOCK_LOCATORS", 0.0f},
    {"CHORUS_SPEED", 0.5f},
    {"CHORUS_ON", 0.0f},
    {"DELAY_CROSS_RIGHT", 0.5f},
    {"DELAY_ON", 0.0f},
    {"PHASER_DRYWET", 0.5f},
    {"EQ_GAIN2", 0.5f},
    {"EQ_ON", 0.0f},
    {"LOCATOR1_ON", 0.0f},
    {"LOCATOR1_OFF", 1.0f},
    {"LOCATOR16_OFF", 1.0f},
    {"LOCATOR9_ACTIF", 0.0f},
    {"LOCATOR1_LEVEL1", 0.5f},
    {"LOCATOR16_LEVEL2", 0.5f},
};

// Each test gets its own DefaultPrograms, whose ProgrammeDefaut is the table the resets copy from,
// and its own poisoned zone.
class DefaultProgramsTest : public ::testing::Test
{
protected:
    std::unique_ptr<DefaultPrograms> defaults = std::make_unique<DefaultPrograms>();
    std::unique_ptr<ZoneChunk_2_0> zone = poisonedZone();
};

TEST_F(DefaultProgramsTest, WholeResetGivesBothProgramsTheBuiltInDefaults)
{
    // The second argument 1 is the tune flag. With it the reset also writes the tune entry, which
    // the 0.5 check below relies on; the tune test passes 0 to keep tunes.
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    // Zone header: selector 0, which makes program A the target of later partial resets, and group
    // choices 4 and 3.
    EXPECT_EQ(zone->selector, 0.0f);
    EXPECT_EQ(zone->leading, 1.0f);
    EXPECT_EQ(zone->choixGroupe1, 4.0f);
    EXPECT_EQ(zone->choixGroupe2, 3.0f);
    // Each name is the prefix, the instance number padded to six digits, and the slot letter.
    EXPECT_STREQ(zone->programs[kProgramA].name, "Velto012345A");
    EXPECT_STREQ(zone->programs[kProgramB].name, "Velto012345B");
    for (int slot : {kProgramA, kProgramB})
    {
        const ParamProgramme_2_0& program = zone->programs[slot];
        for (const auto& c : kInitValues)
        {
            // Tags each failure with the current row of kInitValues.
            SCOPED_TRACE(velto::test::rowTrace(kInitValues, c));
            // Every layer of the init program holds the same defaults, so each row is checked on
            // all kLayerCount layers.
            for (int layer = 0; layer < kLayerCount; ++layer)
                EXPECT_EQ(valueOf(program, c.key, layer), c.value)
                    << c.key << " slot " << slot << " layer " << layer;
        }
        EXPECT_EQ(program.global[kGlobalTune], 0.5f);
        // Keyboard block 0 also holds two texts, the voice order and the chord sequence, and both
        // must end at their terminators.
        EXPECT_STREQ(program.keyboard[0].voicesOrder(), "123456789abcdefg");
        EXPECT_STREQ(program.keyboard[0].chordSequence(), "00c7");
        EXPECT_EQ(program.layers[2].Valeurs[34], 0.0f); // the field only parameter 499 reaches
        for (int entry : {16, 17, 18})
            EXPECT_EQ(program.global[entry], 0.0f);
        EXPECT_EQ(program.global[kGlobalChorusSpare], 0.5f);
        // Both modified flags, the sequencer preset number and the two state words are cleared.
        EXPECT_EQ(program.modified, 0);
        EXPECT_EQ(program.modifiedShown, 0);
        EXPECT_EQ(program.NUM_PRESET_SEQUENCER, 0);
        EXPECT_EQ(program.stateWords[0], 0);
        EXPECT_EQ(program.stateWords[1], 0);
    }
    // The tail block is cleared; the other options are not touched.
    for (float value : zone->tail)
        EXPECT_EQ(value, 0.0f);
    // These options must still hold the poison bit pattern: the whole reset writes the header,
    // programs and tail but leaves these options alone.
    const float untouched = poison();
    EXPECT_EQ(std::memcmp(&zone->sustainPedal, &untouched, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&zone->choixKnobGui, &untouched, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&zone->overdrive, &untouched, sizeof(float)), 0);
}

// Every other value of the init program is 0, whatever the zone held before.
TEST_F(DefaultProgramsTest, ValuesWithoutADefaultAreCleared)
{
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    for (int slot : {kProgramA, kProgramB})
    {
        const ParamProgramme_2_0& program = zone->programs[slot];
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            int nonZero = 0;
            // Only the first kLayerUsedFields entries of a layer are in use; the spare ones after
            // them are checked in the next test.
            for (int field = 0; field < kLayerUsedFields; ++field)
                nonZero += program.layers[layer].Valeurs[field] != 0.0f;
            // 52 equals the number of non-zero layer defaults, so any field the reset skipped
            // would still hold poison and raise the count.
            EXPECT_EQ(nonZero, 52) << "layer " << layer; // 37 at 0.5, 7 at 1.0, 8 at 0.1
        }
        int nonZero = 0;
        // The tune entry (0.5 here because of the flag) and the phaser spare (left as poison) are
        // skipped, so the count covers only what the init program writes.
        for (int entry = 0; entry <= kGlobalGridPosition; ++entry)
            if (entry != kGlobalTune && entry != kGlobalPhaserSpare)
                nonZero += program.global[entry] != 0.0f;
        // 19 + 61 = 80; a single leftover poisoned entry would make the count 81.
        EXPECT_EQ(nonZero, 80); // 19 at 1.0, 61 at 0.5
    }
}

// What the init program never writes keeps its contents.
TEST_F(DefaultProgramsTest, InitProgramLeavesSpareAndUncopiedValuesAlone)
{
    // Tune flag 0, so kGlobalTune also keeps the pattern, as the list below expects.
    defaults->InitTotalePresetDefault(*zone, 0, testContext());
    const float untouched = poison();
    for (int slot : {kProgramA, kProgramB})
    {
        const ParamProgramme_2_0& program = zone->programs[slot];
        // Layer fields from kLayerUsedFields up to kLayerFieldCount are spare, and not one byte of
        // them may change.
        for (int layer = 0; layer < kLayerCount; ++layer)
            for (int field = kLayerUsedFields; field < kLayerFieldCount; ++field)
                EXPECT_EQ(std::memcmp(&program.layers[layer].Valeurs[field], &untouched, 4), 0) << field;
        // Besides the tune and the phaser spare, global entries 152 to 155 and 186 must also keep
        // their poison.
        for (int entry : {kGlobalTune, kGlobalPhaserSpare, 152, 153, 154, 155, 186})
            EXPECT_EQ(std::memcmp(&program.global[entry], &untouched, 4), 0) << "global " << entry;
        // A spare word made of four 0x5A bytes reads as 0x5A5A5A5A.
        for (int word : program.spareWords2)
            EXPECT_EQ(word, 0x5A5A5A5A);
        for (int word : program.spareWords1)
            EXPECT_EQ(word, 0x5A5A5A5A);
        // The text bytes after each terminator.
        EXPECT_EQ(static_cast<unsigned char>(program.keyboard[0].chordSequence()[5]), 0x5Au);
        EXPECT_EQ(static_cast<unsigned char>(program.keyboard[0].voicesOrder()[17]), 0x5Au);
    }
}

TEST_F(DefaultProgramsTest, ResetWithoutTuneFlagKeepsEachProgramsTuning)
{
    // A first reset with the tune flag gives both programs a defined tune before each is given its
    // own value.
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    zone->programs[kProgramA].global[kGlobalTune] = 0.8f;
    zone->programs[kProgramB].global[kGlobalTune] = 0.3f;
    // With flag 0, both tunes survive the whole reset.
    defaults->InitTotalePresetDefault(*zone, 0, testContext());
    EXPECT_EQ(zone->programs[kProgramA].global[kGlobalTune], 0.8f);
    EXPECT_EQ(zone->programs[kProgramB].global[kGlobalTune], 0.3f);
    // PresetDefault leaves the tune alone as well, even in program A, which selector 0 makes its
    // target.
    defaults->PresetDefault(*zone, testContext());
    EXPECT_EQ(zone->programs[kProgramA].global[kGlobalTune], 0.8f);
}

TEST_F(DefaultProgramsTest, EditorSelectorsFollowOnlyWhenTheGuiFollowsPresets)
{
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    // Changes the table directly, so the values PresetDefault could copy differ both from the
    // program's 0.9 and from the built-in defaults.
    defaults->ProgrammeDefaut.global[kGlobalSelectLfo] = 0.25f;
    defaults->ProgrammeDefaut.global[kGlobalSelectChoixSettings] = 0.5f;
    defaults->ProgrammeDefaut.global[kGlobalSelectKeybSeqInf] = 0.75f;
    ParamProgramme_2_0& program = zone->programs[kProgramA];
    for (int entry : {kGlobalSelectLfo, kGlobalSelectChoixSettings, kGlobalSelectKeybSeqInf})
        program.global[entry] = 0.9f;

    // GuiFollowPreset 0: the three editor selector entries keep 0.9, while other global entries,
    // such as the general volume, are still copied.
    defaults->PresetDefault(*zone, testContext(0));
    for (int entry : {kGlobalSelectLfo, kGlobalSelectChoixSettings, kGlobalSelectKeybSeqInf})
        EXPECT_EQ(program.global[entry], 0.9f) << entry;
    EXPECT_EQ(program.global[kGlobalVolumeGeneral], 1.0f); // always copied

    // GuiFollowPreset 1: the selectors now take the table's values.
    defaults->PresetDefault(*zone, testContext(1));
    EXPECT_EQ(program.global[kGlobalSelectLfo], 0.25f);
    EXPECT_EQ(program.global[kGlobalSelectChoixSettings], 0.5f);
    EXPECT_EQ(program.global[kGlobalSelectKeybSeqInf], 0.75f);
}

TEST_F(DefaultProgramsTest, ShorterChordTextReplacesTheOldOneWhole)
{
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    // Texts longer than the defaults: STREQ passes only if the copy also writes the default's
    // terminator, not just its characters.
    std::strcpy(zone->programs[kProgramA].keyboard[0].chordSequence(), "0123456789abc");
    std::strcpy(zone->programs[kProgramA].keyboard[0].voicesOrder(), "gfedcba987654321");
    defaults->PresetDefault(*zone, testContext());
    EXPECT_STREQ(zone->programs[kProgramA].keyboard[0].chordSequence(), "00c7");
    EXPECT_STREQ(zone->programs[kProgramA].keyboard[0].voicesOrder(), "123456789abcdefg");
}

TEST_F(DefaultProgramsTest, UnterminatedTableTextsStayInsideTheirAreas)
{
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    // Both texts of the table are filled over their whole areas with no terminator at all.
    std::memset(defaults->ProgrammeDefaut.keyboard[0].chordSequence(), 'x', kChordSequenceSize);
    std::memset(defaults->ProgrammeDefaut.keyboard[0].voicesOrder(), 'y', kVoicesOrderSize);
    // The arp-on keyboard entry is read first to show that the text copy does not spill into the
    // values beside it.
    const float arpOn = zone->programs[kProgramA].keyboard[0].Entrees[kKeyboardArpOn];
    defaults->PresetDefault(*zone, testContext());
    // The copies end with a terminator inside their areas, so the expected results are 31 'x' and
    // 63 'y'.
    EXPECT_EQ(std::string(zone->programs[kProgramA].keyboard[0].chordSequence()), std::string(31, 'x'));
    EXPECT_EQ(std::string(zone->programs[kProgramA].keyboard[0].voicesOrder()), std::string(63, 'y'));
    EXPECT_EQ(zone->programs[kProgramA].keyboard[0].Entrees[kKeyboardArpOn], arpOn);
}

TEST_F(DefaultProgramsTest, SelectorDecidesWhichProgramBecomesTheInitProgram)
{
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    for (int slot : {kProgramA, kProgramB})
    {
        // Marks both programs with a changed layer value, a locator entry and the modified flag.
        zone->programs[slot].layers[4].Valeurs[29] = 0.9f;
        zone->programs[slot].global[kGlobalLocatorOn + 3] = 1.0f;
        zone->programs[slot].modified = 1;
    }
    // Copy of A taken before the reset, compared byte for byte afterwards.
    const ParamProgramme_2_0 programA = zone->programs[kProgramA];
    // Selector 0.7 makes program B the target, whereas selector 0 targets A in the other tests.
    zone->selector = 0.7f;
    defaults->PresetDefault(*zone, testContext());
    EXPECT_EQ(std::memcmp(&zone->programs[kProgramA], &programA, sizeof(programA)), 0);
    // Only B gets its defaults back: layer 4 field 29 returns to 0.5, the locator entry to 0 and
    // modified to 0.
    EXPECT_EQ(zone->programs[kProgramB].layers[4].Valeurs[29], 0.5f);
    EXPECT_EQ(zone->programs[kProgramB].global[kGlobalLocatorOn + 3], 0.0f);
    EXPECT_EQ(zone->programs[kProgramB].modified, 0);
}

// Picks one text field of an InfoPreset, with the text expected in the program info and in the
// sequencer info.
struct InfoCase
{
    const char* (*field)(const InfoPreset&);
    const char* program;
    const char* sequencer;
};

TEST_F(DefaultProgramsTest, DefaultInformationBlocks)
{
    const InfoCase kCases[] = {
        {[](const InfoPreset& i) -> const char* { return i.NomPreset; }, "default", "- Init -"},
        {[](const InfoPreset& i) -> const char* { return i.NomBanque; }, "default", "Factory"},
        {[](const InfoPreset& i) -> const char* { return i.NomAuteur; }, "default", "Dorn-lab"},
        {[](const InfoPreset& i) -> const char* { return i.NomProjet; }, "default", "-Init-"},
        {[](const InfoPreset& i) -> const char* { return i.NomGenre; }, "default", "-Init-"},
        {[](const InfoPreset& i) -> const char* { return i.NomType; }, "default", "-Init-"},
        {[](const InfoPreset& i) -> const char* { return i.NomFeeling; }, "default", "-Init-"},
        {[](const InfoPreset& i) -> const char* { return i.DateCreation; }, "default", " 07/06/2008"},
        {[](const InfoPreset& i) -> const char* { return i.DateModification; }, "default", " 07/06/2008"},
    };
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    for (int slot : {kProgramA, kProgramB})
    {
        const ParamProgramme_2_0& program = zone->programs[slot];
        for (const auto& c : kCases)
        {
            SCOPED_TRACE(velto::test::rowTrace(kCases, c));
            EXPECT_STREQ(c.field(program.programInfo), c.program);
            EXPECT_STREQ(c.field(program.sequencerInfo), c.sequencer);
        }
        // The numeric fields take the same values in both info blocks.
        for (const InfoPreset* info : {&program.programInfo, &program.sequencerInfo})
        {
            EXPECT_EQ(info->Favori, 0);
            EXPECT_EQ(info->Usine, 0);
            EXPECT_EQ(info->NumeroPreset, 0);
            EXPECT_EQ(info->NbrSampleTotal, -1);
            EXPECT_EQ(info->Stereo, 1);
            EXPECT_EQ(info->FreqEch, -1);
            EXPECT_EQ(info->Pitch, 261.62f);
            EXPECT_EQ(info->FiltreFavori + info->FiltreRejet + info->FiltreUsine, 0);
        }
        // The identifiers differ between the two blocks.
        EXPECT_EQ(program.programInfo.Identificateur, -1);
        EXPECT_EQ(program.sequencerInfo.Identificateur, 8571435);
        // programInfo gets empty comments and a cleared reserved block up to its last byte, while
        // the sequencer block keeps both as poison.
        EXPECT_STREQ(program.programInfo.Commentaires, "");
        EXPECT_EQ(program.programInfo.reserved[127], 0);
        EXPECT_EQ(program.sequencerInfo.Commentaires[0], 0x5A); // not touched
        EXPECT_EQ(program.sequencerInfo.reserved[0], 0x5A);
    }
}

// The name is written by hand (the audio thread names the programs it takes from memory): it writes what
// "Velto%.6dA" (or B) prints, up to its terminator, and leaves the rest of the field as it was.
TEST_F(DefaultProgramsTest, TheNameIsWhatTheFormatPrintsForEveryInstanceNumber)
{
    // Covers zero, short numbers, exactly six digits, more than six digits, both int limits and
    // negatives, so the format pads, overflows the width or prints a minus sign.
    for (const int instance : {0, 7, 42, 123456, 262143, 1234567, 2147483647, -42, -2147483647 - 1})
        for (int slot : {kProgramA, kProgramB})
        {
            SCOPED_TRACE(std::to_string(instance) + (slot == kProgramA ? " A" : " B"));
            // Two zones poisoned alike, one named by nameNewProgram and one by snprintf, are
            // compared whole, so every byte after the terminator must match as well.
            auto named = poisonedZone();
            auto printed = poisonedZone();
            DefaultPrograms::nameNewProgram(named->programs[slot], slot, instance);
            // snprintf cuts its output to kProgramNameSize bytes including the terminator, so the
            // reference name stays inside the field for any instance number.
            std::snprintf(printed->programs[slot].name, kProgramNameSize,
                          slot == kProgramA ? "Velto%.6dA" : "Velto%.6dB", instance);
            EXPECT_EQ(std::memcmp(named.get(), printed.get(), sizeof(ZoneChunk_2_0)), 0)
                << named->programs[slot].name << " against " << printed->programs[slot].name;
        }
}

TEST_F(DefaultProgramsTest, ProgramNameIsBoundedForAnyInstanceNumber)
{
    ParamContext context = testContext();
    // 262143 already has six digits, so no padding is added.
    context.NumInstance = 262143;
    defaults->InitTotalePresetDefault(*zone, 1, context);
    EXPECT_STREQ(zone->programs[kProgramB].name, "Velto262143B");
    // The most negative int gives the longest printed number; the name must still end inside the
    // field.
    context.NumInstance = -2147483647 - 1;
    defaults->InitTotalePresetDefault(*zone, 1, context);
    // A length below kProgramNameSize proves that a terminator lies within the field.
    EXPECT_LT(strnlen(zone->programs[kProgramA].name, kProgramNameSize), kProgramNameSize);
}

struct ByIndexCase
{
    int index;
    int shownLayer;  // NumLayerCourant when the default is stored
    int storedLayer; // layer of the table that receives it, -1: keyboard, -2: global, -3: header, -4: none
    // Index of the addressed entry within the chosen array.
    int position;
};

// Which field of the table each kind of index addresses.
TEST_F(DefaultProgramsTest, DefaultsByIndexAddressTheirField)
{
    // Rows cover per-layer indices, indices stored in layer 0 whichever layer is shown, and
    // keyboard, global, header and unmapped indices. For example, {0, 5, 5, 1} stores in layer 5
    // field 1, but {57, 5, 0, 78} stores in layer 0 field 78 although layer 5 is shown.
    constexpr ByIndexCase kCases[] = {
        {0, 5, 5, 1},     {56, 2, 2, 71},   {110, 7, 7, 0},   {166, 1, 1, 153}, {207, 3, 3, 166},
        {492, 4, 4, 61},  {509, 6, 6, 154}, {520, 6, 6, 165}, {34, 3, 3, 116},  {38, 3, 3, 129},
        {42, 3, 3, 142},  {499, 6, 6, 34},  {57, 5, 0, 78},   {71, 5, 0, 101},  {139, 7, 0, 72},
        {191, 4, 0, 96},  {206, 2, 0, 109}, {500, 3, 0, 75},  {501, 3, 0, 79},  {72, 5, -1, 24},
        {173, 5, -1, 38}, {221, 5, -1, 2},  {75, 5, -2, 1},   {79, 5, -2, 7},   {187, 5, -2, 103},
        {225, 5, -2, 13}, {316, 5, -2, 98}, {186, 5, -3, 0},  {188, 5, -4, 0},  {224, 5, -4, 0},
        {317, 5, -4, 0},  {400, 5, -4, 0},  {491, 5, -4, 0},  {498, 5, -4, 0},  {508, 5, -4, 0},
        {521, 5, -4, 0},  {-1, 5, -4, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        // A fresh table for each row, so earlier rows leave nothing behind.
        auto table = std::make_unique<DefaultPrograms>();
        // InitValeurDefaut fills the table before it is snapshotted.
        table->InitValeurDefaut();
        const auto before = std::make_unique<ParamProgramme_2_0>(table->ProgrammeDefaut);
        // The last argument 0 is the keyboard block; 123.5 is a value no default holds.
        table->SetValeurDefaut(c.index, 123.5f, c.shownLayer, 0);

        // The expected table is the snapshot with only the addressed entry changed, so the
        // whole-record memcmp catches a write anywhere else.
        auto expected = std::make_unique<ParamProgramme_2_0>(*before);
        if (c.storedLayer >= 0)
            expected->layers[c.storedLayer].Valeurs[c.position] = 123.5f;
        else if (c.storedLayer == -1)
            expected->keyboard[0].Entrees[c.position] = 123.5f;
        else if (c.storedLayer == -2)
            expected->global[c.position] = 123.5f;
        else if (c.storedLayer == -3)
            expected->generalOn = 123.5f;
        EXPECT_EQ(std::memcmp(&table->ProgrammeDefaut, expected.get(), sizeof(ParamProgramme_2_0)), 0)
            << "index " << c.index;
        // Reading back gives 123.5, or 0 for indices that address nothing.
        EXPECT_EQ(table->GetValeurDefaut(c.index, c.shownLayer, 0), c.storedLayer == -4 ? 0.0f : 123.5f)
            << "index " << c.index;
    }
}

TEST_F(DefaultProgramsTest, PerLayerDefaultsFollowTheShownLayer)
{
    defaults->InitValeurDefaut();
    // Index 0 of layer 5 becomes 0.3 while layer 0 keeps its default 0.5.
    defaults->SetValeurDefaut(0, 0.3f, 5, 0);
    EXPECT_EQ(defaults->GetValeurDefaut(0, 5, 0), 0.3f);
    EXPECT_EQ(defaults->GetValeurDefaut(0, 0, 0), 0.5f);
    EXPECT_EQ(defaults->GetValeurDefaut(3, 0, 0), 0.0f);
    EXPECT_EQ(defaults->GetValeurDefaut(2, 0, 0), 0.5f);
    // Index 57 is stored in layer 0, so a value set with layer 6 shown reads back with layer 3
    // shown.
    defaults->SetValeurDefaut(57, 0.7f, 6, 0);
    EXPECT_EQ(defaults->GetValeurDefaut(57, 3, 0), 0.7f);
    // Layer and block numbers outside the record address nothing.
    EXPECT_EQ(defaults->GetValeurDefaut(0, 8, 0), 0.0f);
    EXPECT_EQ(defaults->GetValeurDefaut(0, -1, 0), 0.0f);
    // Keyboard block 1 for index 72, and block -1 even for the layer index 57, read as 0.
    EXPECT_EQ(defaults->GetValeurDefaut(72, 0, 1), 0.0f);
    EXPECT_EQ(defaults->GetValeurDefaut(57, 0, -1), 0.0f);
    // Sets with an out-of-range layer or block must change no byte of the table.
    const auto before = std::make_unique<ParamProgramme_2_0>(defaults->ProgrammeDefaut);
    defaults->SetValeurDefaut(0, 9.0f, 8, 0);
    defaults->SetValeurDefaut(72, 9.0f, 0, 1);
    EXPECT_EQ(std::memcmp(&defaults->ProgrammeDefaut, before.get(), sizeof(ParamProgramme_2_0)), 0);
}

TEST_F(DefaultProgramsTest, TableTakenFromTheCurrentProgramMakesTheNextInitProgram)
{
    defaults->InitTotalePresetDefault(*zone, 1, testContext());
    // Selector 1 makes B the current program that the table is taken from.
    zone->selector = 1.0f;
    ParamProgramme_2_0& source = zone->programs[kProgramB];
    source.layers[6].Valeurs[29] = 0.11f;
    source.layers[6].Valeurs[200] = 0.22f; // spare: not taken
    source.keyboard[0].Entrees[kKeyboardArpGate] = 0.33f;
    std::strcpy(source.keyboard[0].chordSequence(), "0c");
    source.global[kGlobalTune] = 0.44f;
    source.global[kGlobalSelectLfo] = 0.55f;
    source.global[kGlobalLocatorActif + 5] = 1.0f;
    source.global[kGlobalPhaserSpare] = 0.66f;      // not taken
    source.global[kGlobalLocatorSelection] = 0.77f; // not taken
    zone->choixGroupe1 = 1.0f;
    zone->choixGroupe2 = 2.0f;

    // Copies the current program into the table along with both group choices, leaving out the
    // spare layer fields, the phaser spare and the locator selection.
    defaults->MiseAJourTableValeurDefaut(*zone);
    EXPECT_EQ(defaults->ChoixGroupeDefaut1, 1.0f);
    EXPECT_EQ(defaults->ChoixGroupeDefaut2, 2.0f);
    EXPECT_EQ(defaults->ProgrammeDefaut.global[kGlobalTune], 0.44f);
    EXPECT_NE(defaults->ProgrammeDefaut.global[kGlobalPhaserSpare], 0.66f);
    EXPECT_NE(defaults->ProgrammeDefaut.global[kGlobalLocatorSelection], 0.77f);
    EXPECT_NE(defaults->ProgrammeDefaut.layers[6].Valeurs[200], 0.22f);

    // Selector 0 now makes A the target. Its tune is set to 0.5 to show that the table's 0.44 is
    // not copied back.
    zone->selector = 0.0f;
    zone->programs[kProgramA].global[kGlobalTune] = 0.5f;
    // GuiFollowPreset 0, so the selector entry taken into the table is not copied here.
    defaults->PresetDefault(*zone, testContext(0));
    const ParamProgramme_2_0& target = zone->programs[kProgramA];
    EXPECT_EQ(target.layers[6].Valeurs[29], 0.11f);
    EXPECT_EQ(target.keyboard[0].Entrees[kKeyboardArpGate], 0.33f);
    EXPECT_STREQ(target.keyboard[0].chordSequence(), "0c");
    EXPECT_EQ(target.global[kGlobalLocatorActif + 5], 1.0f);
    EXPECT_EQ(target.global[kGlobalTune], 0.5f); // never taken out of the table
    EXPECT_EQ(zone->choixGroupe1, 1.0f);
    EXPECT_EQ(zone->choixGroupe2, 2.0f);
}

} // namespace
