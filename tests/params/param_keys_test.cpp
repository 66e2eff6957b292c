/*
 * Tests the parameter key table through its three views: AffecteParametre stores a named value
 * into a program record, GetNomParametre names and reads the value at a parameter index, and
 * GetIndexVST maps a key to its identifier. Each test builds a fresh numbered record and runs one
 * view. It then compares the record with a second numbered record, or with the expected float
 * numbers, so a stray write or a missing write shows up as a changed or unchanged float. The cases
 * cover keys stored in a layer, in the keyboard block, in the global area, in the header float and
 * in the two keyboard text areas. The layer and block arguments matter only for the storage kinds
 * that use them.
 */
#include "params/param_keys.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace
{

using namespace velto;

// A program whose every parameter float holds its own float number, so any stray write shows.
std::unique_ptr<ParamProgramme_2_0> numberedProgram()
{
    auto program = std::make_unique<ParamProgramme_2_0>();
    // Zeroing every byte, including the record tail and any padding, lets sameRecord's memcmp see
    // only what the code under test wrote.
    std::memset(program.get(), 0, sizeof(ParamProgramme_2_0));
    // Position p holds p itself. For example, layer 1 field 33 sits at 1 + 216 + 33 = 250 and
    // holds 250.0, and later tests use this to predict untouched values.
    for (int position = 0; position < kParameterAreaFloats; ++position)
        *floatAt(*program, position) = static_cast<float>(position);
    // The text areas overlay keyboard entries 3 to 18 and 30 to 37, so these copies replace the
    // numbers there. Reference records are built the same way, so comparisons still hold.
    std::strcpy(program->keyboard[0].voicesOrder(), "123456789abcdefg");
    std::strcpy(program->keyboard[0].chordSequence(), "00c7");
    return program;
}

bool sameRecord(const ParamProgramme_2_0& a, const ParamProgramme_2_0& b)
{
    // Compares the whole record byte for byte, the tail beyond the parameter area included.
    return std::memcmp(&a, &b, sizeof(ParamProgramme_2_0)) == 0;
}

ParamContext followingContext()
{
    return ParamContext{};
} // both follow options on

// Sets only the two follow options. The gate test shows that SELECT keys are stored only with
// GuiFollowPreset non-zero, and VOLUME_GENERAL only with OutputLevelFollowPreset non-zero.
ParamContext contextWith(int guiFollow, int levelFollow)
{
    ParamContext context;
    context.GuiFollowPreset = guiFollow;
    context.OutputLevelFollowPreset = levelFollow;
    return context;
}

// The three views know different numbers of keys.
TEST(ParamKeys, EachViewKnowsItsNumberOfKeys)
{
    auto program = numberedProgram();
    const ParamContext context = followingContext();
    int taken = 0;
    for (const ParamKey& entry : paramKeyTable())
        taken += AffecteParametre(program.get(), entry.key, 0.75f, 0, context);
    // The 352 table rows minus the 346 accepted leaves 6, the count of the written-only keys that
    // WrittenOnlyKeysAreNotReadBack shows AffecteParametre refusing.
    EXPECT_EQ(taken, 346);

    int named = 0;
    // Scans past both ends of the index range, so indices without a key count as zero. Layer 0 and
    // block 0 are valid for every storage kind.
    for (int index = -5; index < 600; ++index)
    {
        char key[kParamKeyBufferSize] = {};
        char text[kChaineParametreSize] = {};
        float value = 0.0f;
        // Counts numeric results (1) and text results (2) alike.
        named += GetNomParametre(program.get(), key, sizeof(key), &value, index, 0, 0, text) != 0;
    }
    // Rows with index -1, such as PITCH_BEND_RANGE, SELECT_VOICE and LFO2_WIDTH, cannot be reached
    // by an index, so this count stays below the 352 rows.
    EXPECT_EQ(named, 338);

    int identified = 0;
    std::set<int> indices;
    for (const ParamKey& entry : paramKeyTable())
        if (entry.identifier >= 0)
        {
            ++identified;
            EXPECT_EQ(GetIndexVST(entry.key), entry.identifier) << entry.key;
            indices.insert(entry.identifier);
        }
    EXPECT_EQ(identified, 335);
    // The set can only reach the count if no identifier repeats.
    EXPECT_EQ(indices.size(), 335u) << "two keys share an identifier";
    EXPECT_EQ(paramKeyTable().size(), 352u);
}

TEST(ParamKeys, IndexAndKeyViewsAgreeOnEveryWrittenKey)
{
    for (int index = 0; index < kParameterCount; ++index)
    {
        // Returns nullptr for indices without a key; those are skipped here and checked in the
        // next test.
        const ParamKey* entry = paramKeyOfIndex(index);
        if (entry == nullptr)
            continue;
        EXPECT_EQ(entry->index, index);
        // Compares pointers: findParamKey must return this very row, so a duplicated key text
        // whose lookup lands on the other row fails here.
        EXPECT_EQ(findParamKey(entry->key), entry) << entry->key << ": key listed twice";
        if (entry->identifier >= 0)
        {
            // For keys reachable by index, the identifier and the index are the same number.
            // LFO2_WIDTH has identifier 38 but index -1, so it never reaches this check.
            EXPECT_EQ(entry->identifier, index) << entry->key;
        }
    }
}

TEST(ParamKeys, IndicesWithoutKeyGiveNothingAndWriteNothing)
{
    auto program = numberedProgram();
    // 34, 38 and 42 are what GetIndexVST gives for LFO1/2/3_WIDTH, yet no key has them as index.
    // Indices 318 to 332 and 508 reach zone floats through zoneParameter instead of through keys.
    std::set<int> withoutKey = {34, 38, 42, 188, 189, 190, 499, 508, -1, -100, 521, 1000};
    for (int index = 317; index <= 491; ++index)
        withoutKey.insert(index);
    for (int index : withoutKey)
    {
        // Pre-filled outputs prove that a miss writes neither the key, nor the text, nor the
        // value.
        char key[kParamKeyBufferSize] = "untouched";
        char text[kChaineParametreSize] = "untouched";
        float value = -7.0f;
        EXPECT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, index, 0, 0, text), 0) << index;
        EXPECT_STREQ(key, "untouched");
        EXPECT_STREQ(text, "untouched");
        EXPECT_EQ(value, -7.0f);
        // keyOfIndex must agree with GetNomParametre on which indices have no key.
        EXPECT_EQ(keyOfIndex(index), nullptr) << index;
    }
}

struct IdentifierCase
{
    const char* key;
    int index;
};

TEST(ParamKeys, IdentifierLookup)
{
    // GetIndexVST gives 0 both for COARSE_TUNE_OSCILLATEUR1 and for any key it does not know, so 0
    // cannot tell them apart. Matching is exact and case-sensitive, as the lowercase, shortened
    // and lengthened rows show.
    constexpr IdentifierCase kCases[] = {
        {"RANGE_OSCILLATEUR1", 110},
        {"LFO2_VCA", 520},
        {"COARSE_TUNE_OSCILLATEUR1", 0},
        {"ADSR2_LOOP", 0},
        {"ADSR2_TO_FILTER2", 0},
        {"ADSR3_LOOP", 0},
        {"RANGE_OSCILLATEUR1X", 0},
        {"RANGE_OSCILLATEUR", 0},
        {"volume_general", 0},
        {"VOLUME_GENERAL", 75},
        {"LFO1_WIDTH", 34},
        {"LFO2_WIDTH", 38},
        {"LFO3_WIDTH", 42},
        {"ARP_CHORD_SEQUENCE", 0},
        {"VOICES_ORDER_TAB", 0},
        {"SELECT_CHOIX_SETTINGS", 0},
        {"SELECT_KEYB_SEQ_INF", 226},
        {"LP1_FILTRE", 0},
        {"ACTIF_GENERAL", 186},
        {"LOCATOR16_LEVEL2", 316},
        {"", 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        EXPECT_EQ(GetIndexVST(c.key), c.index) << c.key;
    }
    // A null key gives 0, like an unknown key.
    EXPECT_EQ(GetIndexVST(nullptr), 0);
}

struct StoreCase
{
    const char* key;
    int index;
    KeyStorage storage;
    int position;
};

// Rows of the key table, each checked against the position the program layout prints for it.
constexpr StoreCase kStoreCases[] = {
    {"COARSE_TUNE_OSCILLATEUR1", 0, KeyStorage::Layer, 1},
    {"RANGE_OSCILLATEUR1", 110, KeyStorage::Layer, 0},
    {"TYPE_FILTRE_PARAM", 125, KeyStorage::Layer, 33},
    {"OVERDRIVE_FILTRE", 12, KeyStorage::Layer, 35},
    {"ADSR4_MIDI_SYNC", 492, KeyStorage::Layer, 61},
    {"ADSR4_DELAY", 493, KeyStorage::Layer, 60},
    {"SPREAD_STEREO", 53, KeyStorage::Layer, 69},
    {"SPREAD_MODUL", 54, KeyStorage::Layer, 68},
    {"FILTRE_GLIDE_ON", 500, KeyStorage::Layer, 75},
    {"GLISSENDO_ON", 501, KeyStorage::Layer, 79},
    {"TRIANGLE_PWM_OSCILLATEUR1", 502, KeyStorage::Layer, 7},
    {"SAW_PWM_OSCILLATEUR1", 504, KeyStorage::Layer, 6},
    {"BEND_MOINS_DEST", 191, KeyStorage::Layer, 96},
    {"TREMOLO_SOURCE", 199, KeyStorage::Layer, 104},
    {"LFO1_OSC1_FREQ", 509, KeyStorage::Layer, 154},
    {"LFO2_VCA", 520, KeyStorage::Layer, 165},
    {"AMOUNT6_MODULATION", 50, KeyStorage::Layer, 183},
    {"MODE_JEUX", 219, KeyStorage::Keyboard, 0},
    {"NBR_VOICE_POLYPHONY", 221, KeyStorage::Keyboard, 2},
    {"ARP_RATE", 72, KeyStorage::Keyboard, 24},
    {"ARP_NB_OCTAVES", 222, KeyStorage::Keyboard, 29},
    {"ARP_TYPE_JEUX", 223, KeyStorage::Keyboard, 28},
    {"KEYB_HOLD", 173, KeyStorage::Keyboard, 38},
    {"VOLUME_GENERAL", 75, KeyStorage::Global, 1},
    {"UPPER_BOTH_LOWER", 183, KeyStorage::Global, 9},
    {"LOCATOR1_ON", 237, KeyStorage::Global, 19},
    {"LOCATOR7_ACTIF", 269, KeyStorage::Global, 57},
    {"LOCATOR16_LEVEL2", 316, KeyStorage::Global, 98},
    {"QUANTIZE_START_STOP", 231, KeyStorage::Global, 106},
    {"CHORUS_DRYWET", 91, KeyStorage::Global, 120},
    {"EQ_GAIN2", 104, KeyStorage::Global, 149},
    {"ACTIF_GENERAL", 186, KeyStorage::Header, 0},
    {"ARP_CHORD_SEQUENCE", 224, KeyStorage::ChordText, 30},
    {"VOICES_ORDER_TAB", 498, KeyStorage::VoicesOrder, 3},
    {"PITCH_BEND_RANGE", -1, KeyStorage::Keyboard, 39},
    {"SELECT_VOICE", -1, KeyStorage::Global, 0},
    {"LFO2_WIDTH", -1, KeyStorage::Layer, 129},
};

// Position order does not follow index order: ADSR4_MIDI_SYNC (index 492) sits at 61 and
// ADSR4_DELAY (493) at 60. PITCH_BEND_RANGE, SELECT_VOICE and LFO2_WIDTH have a place in the
// record but no index.
TEST(ParamKeys, KeysSitWhereTheProgramLayoutPutsThem)
{
    for (const auto& c : kStoreCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kStoreCases, c));
        const ParamKey* entry = findParamKey(c.key);
        // ASSERT ends the test before a null entry could be dereferenced.
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->index, c.index) << c.key;
        EXPECT_EQ(entry->storage, c.storage) << c.key;
        EXPECT_EQ(entry->position, c.position) << c.key;
        // keyOfIndex is checked only for rows that have an index to look up.
        if (c.index >= 0)
        {
            EXPECT_STREQ(keyOfIndex(c.index), c.key);
        }
    }
}

// Every numeric key that is read back lands where GetNomParametre finds it, in the given layer only.
TEST(ParamKeys, StoredValuesReadBackThroughTheIndexInEveryLayer)
{
    const ParamContext context = followingContext();
    for (const ParamKey& entry : paramKeyTable())
    {
        // Skips rows that no index reaches, and rows whose read back is No or BodyReader. Only the
        // rest must round-trip through GetNomParametre.
        if (entry.index < 0 || entry.readBack == KeyReadBack::No || entry.readBack == KeyReadBack::BodyReader)
            continue;
        // Layer keys are tried in each of the kLayerCount layers, while keyboard, global and
        // header keys are tried once, with layer 0.
        const int layers = entry.storage == KeyStorage::Layer ? kLayerCount : 1;
        for (int layer = 0; layer < layers; ++layer)
        {
            // A fresh numbered record per layer keeps earlier writes from hiding or faking a
            // change.
            auto program = numberedProgram();
            // Inside every field's range, and different in each layer.
            const float stored = 0.25f + 0.0625f * static_cast<float>(layer);
            ASSERT_EQ(AffecteParametre(program.get(), entry.key, stored, layer, context), 1) << entry.key;

            char key[kParamKeyBufferSize] = {};
            float value = 0.0f;
            // Keyboard keys only run with layer 0, so the block is 0 as well, the one keyboard
            // block the record has.
            const int block = entry.storage == KeyStorage::Keyboard ? layer : 0;
            ASSERT_EQ(
                GetNomParametre(program.get(), key, sizeof(key), &value, entry.index, layer, block, nullptr),
                1);
            EXPECT_STREQ(key, entry.key);
            EXPECT_EQ(value, stored) << entry.key << " layer " << layer;

            // Exactly one float changed.
            auto reference = numberedProgram();
            int changed = 0;
            // Comparing the whole parameter area catches a write to the wrong layer or to a
            // neighbouring float, because every position starts with a distinct number.
            for (int position = 0; position < kParameterAreaFloats; ++position)
                changed += *floatAt(*program, position) != *floatAt(*reference, position);
            EXPECT_EQ(changed, 1) << entry.key;
        }
    }
}

struct ClampCase
{
    const char* key;
    float value;
    float stored;
};

// A file may hold any number: it is held inside what the field can take, where it enters.
TEST(ParamKeys, StoredValuesAreHeldInsideTheirFieldsRange)
{
    // The rows show DELAY_DAMP, ADSR1_SUSTAIN and BALANCE held to 0..1, MODE_JEUX to 10,
    // NBR_VOICE_POLYPHONY to 15, DESTINATION1_MODULATION to 59 and LEVEL_OSCILLATEUR1 to 2. Values
    // already inside their range, such as 7 for MODE_JEUX or 3.2 for LOCATOR3_ON, pass unchanged.
    const ClampCase kCases[] = {
        {"DELAY_DAMP", 2.0f, 1.0f},
        {"DELAY_DAMP", -1.0f, 0.0f},
        {"ADSR1_SUSTAIN", 1e30f, 1.0f},
        {"BALANCE", 3.4e38f, 1.0f},
        {"ACTIF_GENERAL", -1e30f, 0.0f},
        {"MODE_JEUX", 11.0f, 10.0f},
        {"MODE_JEUX", 7.0f, 7.0f},
        {"NBR_VOICE_POLYPHONY", 1e30f, 15.0f},
        {"SOURCE1_MODULATION", 17.0f, 17.0f},
        {"DESTINATION1_MODULATION", 60.0f, 59.0f},
        {"LEVEL_OSCILLATEUR1", 1.5f, 1.5f},
        {"LEVEL_OSCILLATEUR1", 1e30f, 2.0f},
        {"LOCATOR3_ON", 3.2f, 3.2f},
        {"DELAY_DRYWET", 0.37f, 0.37f},
        {"SELECT_VOICE", 1e30f, 1e30f}, // read from older files, and by nothing
    };
    for (const ClampCase& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        auto program = numberedProgram();
        const ParamKey* entry = findParamKey(c.key);
        ASSERT_NE(entry, nullptr);
        // Other keys use layer 2; global and header keys ignore it.
        const int layer = entry->storage == KeyStorage::Keyboard ? 0 : 2; // the keyboard has block 0 only
        ASSERT_EQ(AffecteParametre(program.get(), c.key, c.value, layer, followingContext()), 1);
        // Picks the float named by the row's storage and position. Header keys fall through to
        // generalOn, as ACTIF_GENERAL does.
        const float* stored =
            entry->storage == KeyStorage::Layer      ? &program->layers[2].Valeurs[entry->position]
            : entry->storage == KeyStorage::Keyboard ? &program->keyboard[0].Entrees[entry->position]
            : entry->storage == KeyStorage::Global   ? &program->global[entry->position]
                                                     : &program->generalOn;
        EXPECT_EQ(*stored, c.stored);
    }
}

TEST(ParamKeys, WrittenOnlyKeysAreNotReadBack)
{
    for (const char* key : {"GLOBAL_TUNE", "STICK_V", "STICK_H_MOINS", "STICK_H_PLUS", "ARP_CHORD_SEQUENCE",
                            "VOICES_ORDER_TAB"})
    {
        auto program = numberedProgram();
        auto reference = numberedProgram();
        // AffecteParametre returns 0 and changes no byte for these keys, although GetNomParametre
        // names some of them: STICK_H_MOINS at index 79 and the two text keys at 224 and 498.
        EXPECT_EQ(AffecteParametre(program.get(), key, 0.25f, 0, followingContext()), 0) << key;
        EXPECT_TRUE(sameRecord(*program, *reference)) << key;
    }
}

TEST(ParamKeys, UnknownKeysChangeNothing)
{
    // Lowercase, a trailing space and a prefix of LFO2_VCA are all unknown, because matching is
    // exact.
    for (const char* key : {"", "volume_general", "VOLUME_GENERAL ", "NOT_A_KEY", "LFO2_VC"})
    {
        auto program = numberedProgram();
        auto reference = numberedProgram();
        EXPECT_EQ(AffecteParametre(program.get(), key, 0.25f, 0, followingContext()), 0) << key;
        EXPECT_TRUE(sameRecord(*program, *reference)) << key;
    }
    auto program = numberedProgram();
    // A null key and a null program each return 0.
    EXPECT_EQ(AffecteParametre(program.get(), nullptr, 0.25f, 0, followingContext()), 0);
    EXPECT_EQ(AffecteParametre(nullptr, "DETUNE", 0.25f, 0, followingContext()), 0);
}

struct FilterLine
{
    const char* key;
    float value;
};

struct FilterCase
{
    const char* name;
    std::initializer_list<FilterLine> lines;
    float expectedType; // field 33 of layer 3 afterwards; -1: unchanged
};

// Field 33 is TYPE_FILTRE_PARAM's position. Each older key, once switched on, writes its own type
// value: LP1 0.1, LP2 0.3, BP1 0.5, BP2 0.7, HP 0.9.
TEST(ParamKeys, OlderFilterKeysChooseTheFilterType)
{
    // A value switches a key on only above one half: 0.51 counts, while 0.5 and 0 do not. An off
    // key still returns 1 but leaves the type as it was, so the last key switched on decides.
    const FilterCase kCases[] = {
        {"LP1 on", {{"LP1_FILTRE", 1.0f}}, 0.1f},
        {"LP2 on", {{"LP2_FILTRE", 1.0f}}, 0.3f},
        {"BP1 on", {{"BP1_FILTRE", 0.51f}}, 0.5f},
        {"BP2 on", {{"BP2_FILTRE", 1.0f}}, 0.7f},
        {"HP on", {{"HP_FILTRE", 1.0f}}, 0.9f},
        {"LP2 at one half", {{"LP2_FILTRE", 0.5f}}, -1.0f},
        {"LP2 off", {{"LP2_FILTRE", 0.0f}}, -1.0f},
        {"last switched-on key wins",
         {{"LP1_FILTRE", 1.0f}, {"LP2_FILTRE", 0.0f}, {"HP_FILTRE", 1.0f}},
         0.9f},
        {"off key after on key keeps it", {{"BP2_FILTRE", 1.0f}, {"LP1_FILTRE", 0.0f}}, 0.7f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        auto program = numberedProgram();
        const float before = program->layers[3].Valeurs[33];
        for (const auto& line : c.lines)
            EXPECT_EQ(AffecteParametre(program.get(), line.key, line.value, 3, followingContext()), 1)
                << c.name;
        EXPECT_EQ(program->layers[3].Valeurs[33], c.expectedType < 0 ? before : c.expectedType) << c.name;
        // Only layer 3 changes. In the other layers field 33 keeps its number; layer 1, for
        // example, still holds 1 + 216 + 33 = 250.
        for (int layer : {0, 1, 2, 4, 5, 6, 7})
            EXPECT_EQ(program->layers[layer].Valeurs[33], static_cast<float>(1 + 216 * layer + 33)) << c.name;
    }
}

struct GateCase
{
    const char* key;
    int guiFollow;
    int levelFollow;
    int expected;
};

TEST(ParamKeys, FollowOptionsGateTheEditorSelectorsAndTheOutputLevel)
{
    // A gated write returns 0 and leaves the float alone. DETUNE needs neither option, so it
    // stores with both off.
    constexpr GateCase kCases[] = {
        {"SELECT_LFO", 0, 1, 0},
        {"SELECT_LFO", 1, 0, 1},
        {"SELECT_CHOIX_SETTINGS", 0, 1, 0},
        {"SELECT_CHOIX_SETTINGS", 1, 0, 1},
        {"SELECT_KEYB_SEQ_INF", 0, 1, 0},
        {"SELECT_KEYB_SEQ_INF", 1, 0, 1},
        {"VOLUME_GENERAL", 1, 0, 0},
        {"VOLUME_GENERAL", 0, 1, 1},
        {"DETUNE", 0, 0, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        auto program = numberedProgram();
        // Every key here is global, so position indexes program->global.
        const int position = findParamKey(c.key)->position;
        const float before = program->global[position];
        EXPECT_EQ(AffecteParametre(program.get(), c.key, 0.125f, 0, contextWith(c.guiFollow, c.levelFollow)),
                  c.expected)
            << c.key;
        EXPECT_EQ(program->global[position], c.expected ? 0.125f : before) << c.key;
    }
}

TEST(ParamKeys, GlobalKeysIgnoreTheLayerNumber)
{
    // Layers -1, 8 and 1000 lie outside the record, yet the writes still store, because global and
    // header keys do not use the layer number.
    for (int layer : {1, 0, -1, 8, 1000})
    {
        auto program = numberedProgram();
        EXPECT_EQ(AffecteParametre(program.get(), "DETUNE", 0.3f, layer, followingContext()), 1);
        // DETUNE's float is global[3], which is float number 1772.
        EXPECT_EQ(program->global[3], 0.3f);
        EXPECT_EQ(AffecteParametre(program.get(), "ACTIF_GENERAL", 0.0f, layer, followingContext()), 1);
        EXPECT_EQ(program->generalOn, 0.0f);
    }
}

struct RangeCase
{
    const char* key;
    int layer;
};

// A layer or block number from a file or a request that the record does not have stores nothing.
TEST(ParamKeys, LayerAndBlockNumbersOutsideTheRecordStoreNothing)
{
    // Layer keys need a layer from 0 to 7. Keyboard keys take the layer argument as their block
    // number, which must be 0. LP2_FILTRE writes a layer's filter type, so it refuses layer 8 as
    // well.
    constexpr RangeCase kCases[] = {
        {"COARSE_TUNE_OSCILLATEUR1", -1},
        {"COARSE_TUNE_OSCILLATEUR1", 8},
        {"LFO2_VCA", 1 << 30},
        {"LP2_FILTRE", 8},
        {"ARP_RATE", 1},
        {"ARP_RATE", -1},
        {"PITCH_BEND_RANGE", 2},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        auto program = numberedProgram();
        auto reference = numberedProgram();
        // A refused write returns 0 and leaves the record byte for byte equal to the reference.
        EXPECT_EQ(AffecteParametre(program.get(), c.key, 1.0f, c.layer, followingContext()), 0) << c.key;
        EXPECT_TRUE(sameRecord(*program, *reference)) << c.key << " " << c.layer;
    }
}

struct ReadRangeCase
{
    int index;
    int layer;
    int block;
    int expected;
};

TEST(ParamKeys, NamesAreReadOnlyFromLayersAndBlocksOfTheRecord)
{
    // Index 0 is a layer key, 72 a keyboard key, 224 and 498 keyboard text keys that return 2, 75
    // a global and 186 the header. A layer key accepts block -1 and a keyboard key accepts layer
    // -1, since each looks at one number only.
    constexpr ReadRangeCase kCases[] = {
        {0, -1, 0, 0},   {0, 8, 0, 0},     {0, 7, -1, 1},  // layer keys look at the layer only
        {72, 0, -1, 0},  {72, -1, 1, 0},   {72, -1, 0, 1}, // keyboard keys at the block only
        {224, 0, -1, 0}, {498, 0, 1, 0},   {224, -1, 0, 2},
        {75, -1, -1, 1}, {186, 99, 99, 1}, // globals and the header at neither
    };
    auto program = numberedProgram();
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        char key[kParamKeyBufferSize] = "untouched";
        char text[kChaineParametreSize] = "untouched";
        float value = -7.0f;
        EXPECT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, c.index, c.layer, c.block, text),
                  c.expected)
            << c.index << " " << c.layer << " " << c.block;
        // Only misses are checked for untouched outputs; hits are checked in the tests that
        // follow.
        if (c.expected == 0)
        {
            EXPECT_STREQ(key, "untouched");
            EXPECT_STREQ(text, "untouched");
            EXPECT_EQ(value, -7.0f);
        }
    }
    // The identifier request still finds the key of a keyboard index.
    EXPECT_STREQ(keyOfIndex(72), "ARP_RATE");
}

TEST(ParamKeys, NamesReadTheGivenLayerAndStickMinusAsStored)
{
    auto program = numberedProgram();
    char key[kParamKeyBufferSize] = {};
    float value = 0.0f;
    // LFO2_VCA sits at field 165 of layer 5, which is float number 1 + 216 × 5 + 165 = 1246, and
    // that number is read back. Block -1 is ignored for layer keys.
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 520, 5, -1, nullptr), 1);
    EXPECT_STREQ(key, "LFO2_VCA");
    EXPECT_EQ(value, static_cast<float>(1 + 216 * 5 + 165));

    // The store keeps 1 minus the stick value; the key gives what is stored.
    program->global[7] = 1.0f - 0.2f;
    // Index 79 reads global[7], float number 1776.
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 79, 0, 0, nullptr), 1);
    EXPECT_STREQ(key, "STICK_H_MOINS");
    EXPECT_FLOAT_EQ(value, 0.8f);

    // VOLUME_GENERAL at index 75 is global[1], float number 1770, and reads the same for every
    // layer and block, -1 included.
    for (int layer : {0, 3, 7})
        for (int block : {-1, 0, 5})
        {
            ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 75, layer, block, nullptr), 1);
            EXPECT_EQ(value, 1770.0f);
        }
}

TEST(ParamKeys, TextKeysCopyTheirAreaAndLeaveTheValue)
{
    auto program = numberedProgram();
    char key[kParamKeyBufferSize] = {};
    char text[kChaineParametreSize] = {};
    float value = -7.0f;
    // Text keys return 2 and copy the keyboard area into the text buffer, leaving value at its -7
    // marker.
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 224, 0, 0, text), 2);
    EXPECT_STREQ(key, "ARP_CHORD_SEQUENCE");
    EXPECT_STREQ(text, "00c7");
    EXPECT_EQ(value, -7.0f);
    // Layer -1 is accepted because text keys look only at the block.
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 498, -1, 0, text), 2);
    EXPECT_STREQ(key, "VOICES_ORDER_TAB");
    EXPECT_STREQ(text, "123456789abcdefg");
}

// An area without its terminator (a damaged chunk) gives at most its own bytes, terminated.
TEST(ParamKeys, UnterminatedTextAreasAreCutInsideTheirArea)
{
    auto program = numberedProgram();
    // Fills both areas to their full size with no terminator: 32 bytes for the chords and 64 for
    // the voices order, matching the entry spans checked in program_record_test. The two areas do
    // not overlap, so neither fill reaches the other.
    std::memset(program->keyboard[0].chordSequence(), 'c', kChordSequenceSize);
    std::memset(program->keyboard[0].voicesOrder(), 'v', kVoicesOrderSize);
    char key[kParamKeyBufferSize] = {};
    char text[kChaineParametreSize] = {};
    float value = 0.0f;
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 224, 0, 0, text), 2);
    // 32 bytes less one for the terminator gives 31 characters; the 64-byte area likewise gives
    // 63.
    EXPECT_EQ(std::string(text), std::string(31, 'c'));
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 498, 0, 0, text), 2);
    EXPECT_EQ(std::string(text), std::string(63, 'v'));
}

TEST(ParamKeys, KeyIsCutToTheCallersBuffer)
{
    auto program = numberedProgram();
    char key[8];
    float value = 0.0f;
    // An 8-byte buffer keeps 7 characters of COARSE_TUNE_OSCILLATEUR1 plus the terminator, and the
    // call still reports the key as found.
    ASSERT_EQ(GetNomParametre(program.get(), key, sizeof(key), &value, 0, 0, 0, nullptr), 1);
    EXPECT_STREQ(key, "COARSE_");
}

} // namespace
