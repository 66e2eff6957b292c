/*
 * Tests the float layout of the program record and of the zone chunk. The parameter area counts
 * from generalOn at float 0: eight layers of 216 floats from 1, the keyboard block's 40 entries
 * from 1729, then 187 global floats from 1769 up to 1955. floatAt maps a number to its address, or
 * to nullptr outside 0..1955. Further tests check that global keys, text areas, the record tail,
 * the A/B selector and the zone option indices lie where this numbering says.
 */
#include "params/param_keys.h"
#include "params/program_record.h"

#include <cstring>
#include <memory>

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace
{

using namespace velto;

std::unique_ptr<ParamProgramme_2_0> zeroProgram()
{
    auto program = std::make_unique<ParamProgramme_2_0>();
    std::memset(program.get(), 0, sizeof(ParamProgramme_2_0));
    return program;
}

// Float number of a position in the parameter area, computed from the record's own members.
int floatNumberOf(const ParamProgramme_2_0& program, const float* field)
{
    // Pointer difference from generalOn counts floats. This holds only while the area is one
    // unbroken run of floats, which the first test checks byte for byte.
    return static_cast<int>(field - &program.generalOn);
}

TEST(ParamProgramme_2_0, ParameterAreaPositionsFollowTheFloatNumbering)
{
    auto program = zeroProgram();
    EXPECT_EQ(floatAt(*program, 0), &program->generalOn);
    // Fields 0 and 215 are a layer's first and last, so the last layer ends at 1 + 216 × 7 + 215 =
    // 1728, just before the keyboard at 1729.
    for (int layer = 0; layer < kLayerCount; ++layer)
        for (int field : {0, 33, 183, 215})
            EXPECT_EQ(floatAt(*program, 1 + 216 * layer + field), &program->layers[layer].Valeurs[field])
                << "layer " << layer << " field " << field;
    EXPECT_EQ(floatAt(*program, 1729), &program->keyboard[0].Entrees[0]);
    EXPECT_EQ(floatAt(*program, 1768), &program->keyboard[0].Entrees[39]);
    EXPECT_EQ(floatAt(*program, 1769), &program->global[0]);
    EXPECT_EQ(floatAt(*program, 1955), &program->global[186]);
    // One below the area and one past it both give nullptr.
    EXPECT_EQ(floatAt(*program, -1), nullptr);
    EXPECT_EQ(floatAt(*program, 1956), nullptr);
    // The record's members lie where the float numbers say, byte for byte.
    EXPECT_EQ(reinterpret_cast<const char*>(&program->global[186]) -
                  reinterpret_cast<const char*>(program.get()),
              1955 * 4);
}

struct GlobalFloatCase
{
    const char* key;
    int floatNumber;
};

// Float numbers of global values as the program layout gives them.
constexpr GlobalFloatCase kGlobalFloats[] = {
    {"SELECT_VOICE", 1769},
    {"VOLUME_GENERAL", 1770},
    {"GLOBAL_TUNE", 1771},
    {"DETUNE", 1772},
    {"CLOCK_RATE_SYNC", 1773},
    {"KEYB_RELEASE", 1774},
    {"STICK_V", 1775},
    {"STICK_H_MOINS", 1776},
    {"STICK_H_PLUS", 1777},
    {"UPPER_BOTH_LOWER", 1778},
    {"WHEEL_JOYSTICK2", 1780},
    {"SELECT_LFO", 1781},
    {"SELECT_CHOIX_SETTINGS", 1782},
    {"SELECT_KEYB_SEQ_INF", 1783},
    {"SELECT_HIDE_LAYER", 1784},
    {"LOCATOR1_ON", 1788},
    {"LOCATOR16_ON", 1803},
    {"LOCATOR1_OFF", 1804},
    {"LOCATOR1_ACTIF", 1820},
    {"LOCATOR1_LEVEL1", 1836},
    {"LOCATOR1_LEVEL2", 1852},
    {"LOCATOR16_LEVEL2", 1867},
    {"MASQUE_LOCK_LOCATORS", 1868},
    {"TOOGLE_MASK", 1872},
    {"MASQUE_RATE", 1881},
    {"MASQUE_TRIG_ENVELOPE3", 1883},
    {"CHORUS_SPEED", 1884},
    {"CHORUS_AMOUNT", 1887},
    {"CHORUS_DRYWET", 1889},
    {"CHORUS_ON", 1891},
    {"DELAY_TIME_LEFT", 1892},
    {"DELAY_ON", 1901},
    {"PHASER_ON", 1902},
    {"PHASER_DRYWET", 1908},
    {"EQ_ON", 1910},
    {"EQ_GAIN2", 1918},
};

TEST(ParamProgramme_2_0, GlobalKeysAddressThePrintedFloatNumbers)
{
    auto program = zeroProgram();
    // Each expected number is 1769 plus the key's global position: EQ_GAIN2 at position 149 gives
    // 1918, and LOCATOR16_LEVEL2 at 98 gives 1867. The locator keys come in runs of 16, starting
    // at 1788, 1804, 1820, 1836 and 1852.
    for (const auto& c : kGlobalFloats)
    {
        SCOPED_TRACE(velto::test::rowTrace(kGlobalFloats, c));
        const ParamKey* entry = findParamKey(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        ASSERT_EQ(entry->storage, KeyStorage::Global) << c.key;
        EXPECT_EQ(floatNumberOf(*program, &program->global[entry->position]), c.floatNumber) << c.key;
    }
}

TEST(ParamProgramme_2_0, TextAreasOfTheKeyboardBlockSpanTheirEntries)
{
    auto program = zeroProgram();
    KeyboardBlock& block = program->keyboard[0];
    // voicesOrder overlays Entrees 3 to 18 (64 bytes) and chordSequence overlays Entrees 30 to 37
    // (32 bytes). ARP_TYPE_JEUX at 28, ARP_NB_OCTAVES at 29 and KEYB_HOLD at 38 sit just outside
    // them.
    EXPECT_EQ(reinterpret_cast<const float*>(block.voicesOrder()), &block.Entrees[3]);
    EXPECT_EQ(block.voicesOrder() + 64, reinterpret_cast<const char*>(&block.Entrees[19]));
    EXPECT_EQ(reinterpret_cast<const float*>(block.chordSequence()), &block.Entrees[30]);
    EXPECT_EQ(block.chordSequence() + 32, reinterpret_cast<const char*>(&block.Entrees[38]));
}

TEST(ParamProgramme_2_0, RecordTailFollowsTheParameterArea)
{
    // programInfo starts right after float 1955, at byte 7824. Each checked tail member follows
    // the one before it at the shown size, and sizeof ends exactly at the last spare word.
    EXPECT_EQ(offsetof(ParamProgramme_2_0, programInfo), 1956u * 4u);
    EXPECT_EQ(offsetof(ParamProgramme_2_0, sequencerInfo),
              offsetof(ParamProgramme_2_0, programInfo) + sizeof(InfoPreset));
    EXPECT_EQ(offsetof(ParamProgramme_2_0, modified), offsetof(ParamProgramme_2_0, name) + 32u);
    EXPECT_EQ(offsetof(ParamProgramme_2_0, NUM_PRESET_SEQUENCER),
              offsetof(ParamProgramme_2_0, modified) + 5u * 4u);
    EXPECT_EQ(sizeof(ParamProgramme_2_0), offsetof(ParamProgramme_2_0, spareWords2) + 32u * 4u);
}

struct SelectorCase
{
    float selector;
    int slot;
};

TEST(ZoneChunk_2_0, SelectorBelowOneHalfChoosesProgramA)
{
    // Selector values below 0.5 choose program A; 0.5 itself already chooses B.
    constexpr SelectorCase kCases[] = {
        {0.0f, kProgramA}, {0.49f, kProgramA}, {0.5f, kProgramB}, {0.7f, kProgramB}, {1.0f, kProgramB}};
    auto zone = std::make_unique<ZoneChunk_2_0>();
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        zone->selector = c.selector;
        EXPECT_EQ(currentSlot(*zone), c.slot) << c.selector;
        // The address comparison shows that currentProgram returns the zone's own program in that
        // slot.
        EXPECT_EQ(&currentProgram(*zone), &zone->programs[c.slot]);
    }
}

struct ZoneFieldCase
{
    int index;
    float ZoneChunk_2_0::*field;
};

TEST(ZoneChunk_2_0, OptionIndicesReachTheirZoneFloats)
{
    // Indices 318 to 332 and 508 reach zone floats through member pointers. 317, 333, 507 and 509
    // are just outside those runs and give nullptr.
    const ZoneFieldCase kCases[] = {
        {318, &ZoneChunk_2_0::selector},
        {319, &ZoneChunk_2_0::sustainPedal},
        {320, &ZoneChunk_2_0::choixTailleGui},
        {321, &ZoneChunk_2_0::incrWheel},
        {322, &ZoneChunk_2_0::layerLocked},
        {323, &ZoneChunk_2_0::guiFollowPreset},
        {324, &ZoneChunk_2_0::outputLevelFollowPreset},
        {325, &ZoneChunk_2_0::popUpActive},
        {326, &ZoneChunk_2_0::popUpSwitchActive},
        {327, &ZoneChunk_2_0::nomPopUpActive},
        {328, &ZoneChunk_2_0::freqAsBpm},
        {329, &ZoneChunk_2_0::rafraichissementVumetre},
        {330, &ZoneChunk_2_0::choixGroupe1},
        {331, &ZoneChunk_2_0::choixGroupe2},
        {332, &ZoneChunk_2_0::choixKnobGui},
        {508, &ZoneChunk_2_0::overdrive},
    };
    auto zone = std::make_unique<ZoneChunk_2_0>();
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        EXPECT_EQ(zoneParameter(*zone, c.index), &(zone.get()->*c.field)) << c.index;
    }
    for (int index : {-1, 0, 317, 333, 507, 509})
        EXPECT_EQ(zoneParameter(*zone, index), nullptr) << index;
    // The options follow the selector in the order the zone keeps them.
    EXPECT_EQ(offsetof(ZoneChunk_2_0, sustainPedal), offsetof(ZoneChunk_2_0, selector) + 4u);
    // Index order and storage order differ. popUpSwitchActive, index 326, sits 12 floats after
    // selector, and choixKnobGui, index 332, sits only 2 floats after layerLocked.
    EXPECT_EQ(offsetof(ZoneChunk_2_0, popUpSwitchActive), offsetof(ZoneChunk_2_0, selector) + 12u * 4u);
    EXPECT_EQ(offsetof(ZoneChunk_2_0, choixKnobGui), offsetof(ZoneChunk_2_0, layerLocked) + 2u * 4u);
}

} // namespace
