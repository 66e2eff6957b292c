/*
 * Tests the value ranges assigned to program, keyboard, global and zone fields, and the clamping
 * of a whole zone to those ranges. Keys are looked up by name with findParamKey. The range is then
 * taken from the function that matches the key's storage kind. Fields that nothing reads report
 * kAnyFinite's high end. Other tests check that the initial zone is left byte-identical by
 * clampZoneValues. They also check that clamping pushes extreme floats to their range ends while
 * keyboard text entries and the program bytes from programInfo onward stay unchanged.
 */
#include "params/value_ranges.h"

#include "params/default_programs.h"
#include "params/options_file.h"
#include "params/param_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

using namespace velto;

// A finite value far outside every tested range, used with both signs so both range ends are
// reached.
constexpr float kBig = 1e30f;

struct RangeCase
{
    const char* key;
    float low;
    float high;
};

// Returns the high end from the range function matching the key's storage. Any other storage kind
// falls back to kUnitRange.
float highOf(const ParamKey& entry)
{
    switch (entry.storage)
    {
    case KeyStorage::Layer:
        return layerFieldRange(entry.position).high;
    case KeyStorage::Keyboard:
        return keyboardEntryRange(entry.position).high;
    case KeyStorage::Global:
        return globalEntryRange(entry.position).high;
    default:
        return kUnitRange.high;
    }
}

TEST(ValueRanges, EachFieldHasTheRangeOfWhatTheInstrumentStoresThere)
{
    const RangeCase kCases[] = {
        {"DELAY_DAMP", 0.0f, 1.0f},
        {"BALANCE", 0.0f, 1.0f},
        {"ADSR1_SUSTAIN", 0.0f, 1.0f},
        {"ACTIF_GENERAL", 0.0f, 1.0f},
        {"SOURCE3_MODULATION", 0.0f, 23.0f},      // the source menu's entries
        {"DESTINATION6_MODULATION", 0.0f, 59.0f}, // the destination menu's entries
        {"WHEEL_DEST1", 0.0f, 59.0f},
        {"BEND_MOINS_DEST", 0.0f, 59.0f},
        {"MIXER_DEST", 0.0f, 4.0f},
        {"MODE_JEUX", 0.0f, 10.0f},
        {"NBR_UNISSON", 0.0f, 5.0f},
        {"NBR_VOICE_POLYPHONY", 0.0f, 15.0f},
        {"ARP_TYPE_JEUX", 0.0f, 2.0f},
        {"ARP_NB_OCTAVES", 0.0f, 2.0f},
        {"LEVEL_OSCILLATEUR2", -1.0f, 2.0f}, // moved by the alt-linked faders
        {"NOISE_LEVEL2", -1.0f, 2.0f},
        {"DELAY_CROSS_RIGHT", -1.0f, 2.0f}, // moved by its alt-linked partner
        {"DELAY_DRYWET", 0.0f, 1.0f},
        {"LOCATOR16_ON", -4.0f, 4.0f},    // a new bar length scales the windows by up to four,
        {"LOCATOR16_OFF", -3.96f, 4.04f}, // a selection drags them, and an end stays 0.04 after its start
        {"LOCATOR1_LEVEL2", -1.0f, 2.0f}, // moved by the selection's levels
        {"LOCATOR16_ACTIF", 0.0f, 1.0f},
        {"QUANTIZE_START_STOP", 0.0f, 2.0f}, // free, next bar, next half bar
    };
    for (const RangeCase& c : kCases)
    {
        SCOPED_TRACE(c.key);
        // ASSERT_NE returns from the whole test, so an unknown key also skips the remaining rows.
        const ParamKey* entry = findParamKey(c.key);
        ASSERT_NE(entry, nullptr);
        ValueRange range{};
        // Same dispatch as highOf, but keeps both ends of the range for the comparison.
        if (entry->storage == KeyStorage::Layer)
            range = layerFieldRange(entry->position);
        else if (entry->storage == KeyStorage::Keyboard)
            range = keyboardEntryRange(entry->position);
        else if (entry->storage == KeyStorage::Global)
            range = globalEntryRange(entry->position);
        else
            range = programFloatRange(0);
        // Exact float comparison, since the ranges are constants rather than computed values.
        EXPECT_EQ(range.low, c.low);
        EXPECT_EQ(range.high, c.high);
    }
    // Values that nothing reads travel as they are.
    for (const char* key : {"SELECT_VOICE", "CLOCK_RATE_SYNC", "KEYB_RELEASE", "PITCH_BEND_RANGE"})
        EXPECT_EQ(highOf(*findParamKey(key)), kAnyFinite.high) << key;
    // Layer field 200 and global entry 160 are spare positions and carry the open range.
    EXPECT_EQ(layerFieldRange(200).high, kAnyFinite.high) << "a spare layer field";
    EXPECT_EQ(globalEntryRange(160).high, kAnyFinite.high) << "a spare global entry";
}

TEST(ValueRanges, ProgramPositionsAndZoneOptionsFindTheirFieldsRanges)
{
    // Positions are written as area start plus offset. For example, 1 + 216 * 5 + 107 = 1188 is
    // field 107 of layer 5, whose range ends at 4, like MIXER_DEST above.
    EXPECT_EQ(programFloatRange(1 + 216 * 5 + 107).high, 4.0f) << "layer 5's mixer destination";
    EXPECT_EQ(programFloatRange(1729 + 2).high, 15.0f) << "the voice count";
    EXPECT_EQ(programFloatRange(1769 + 127).high, 1.0f) << "the delay damping";
    EXPECT_EQ(programFloatRange(1956).high, kAnyFinite.high) << "past the parameter area";
    // Zone indices 318 to 332 and 508 have bounded ranges, while 317 is open.
    EXPECT_EQ(zoneParameterRange(318).high, 1.0f);
    EXPECT_EQ(zoneParameterRange(320).high, 2.0f) << "three skins";
    EXPECT_EQ(zoneParameterRange(321).high, 2.0f) << "three wheel steps";
    EXPECT_EQ(zoneParameterRange(329).high, 2.0f) << "three refresh rates";
    EXPECT_EQ(zoneParameterRange(331).high, 6.0f) << "seven grouping criteria";
    EXPECT_EQ(zoneParameterRange(508).high, 1.0f);
    EXPECT_EQ(zoneParameterRange(317).high, kAnyFinite.high);
}

// Builds a zone in its initial state: the zone options first, then the default presets written by
// DefaultPrograms.
std::unique_ptr<ZoneChunk_2_0> initZone()
{
    auto zone = std::make_unique<ZoneChunk_2_0>();
    InitZoneOptions(*zone);
    DefaultPrograms defaults;
    defaults.InitTotalePresetDefault(*zone, 1, ParamContext{});
    return zone;
}

TEST(ValueRanges, TheInitStateLiesInsideEveryRange)
{
    auto zone = initZone();
    auto clamped = std::make_unique<ZoneChunk_2_0>(*zone);
    clampZoneValues(*clamped);
    // A byte-for-byte comparison of the whole chunk, so any value that clamping moves fails the
    // test.
    EXPECT_EQ(std::memcmp(zone.get(), clamped.get(), sizeof(ZoneChunk_2_0)), 0);
}

TEST(ValueRanges, ClampingHoldsEveryNumberAtItsRangeAndLeavesTextsAndWords)
{
    for (const float extreme : {kBig, -kBig})
    {
        SCOPED_TRACE(extreme);
        auto zone = initZone();
        // Every program gets the extreme in each float position except keyboard text entries.
        // entry is the position relative to the keyboard block, and negative or too-large values
        // lie outside it.
        for (ParamProgramme_2_0& program : zone->programs)
            for (int position = 0; position < kParameterAreaFloats; ++position)
            {
                const int entry = position - kFirstKeyboardFloat;
                if (entry < 0 || entry >= kKeyboardEntryCount || !isKeyboardTextEntry(entry))
                    *floatAt(program, position) = extreme;
            }
        // The zone-level numbers, 318 to 332 and 508, get the extreme as well.
        for (int index = 318; index <= 332; ++index)
            *zoneParameter(*zone, index) = extreme;
        *zoneParameter(*zone, 508) = extreme;
        // A copy from before clamping, used to show that the non-numeric tail is untouched.
        auto before = std::make_unique<ZoneChunk_2_0>(*zone);

        clampZoneValues(*zone);
        // Only the kProgramA and kProgramB slots are checked after clamping.
        for (int slot : {kProgramA, kProgramB})
        {
            const ParamProgramme_2_0& program = zone->programs[slot];
            for (int position = 0; position < kParameterAreaFloats; ++position)
            {
                const int entry = position - kFirstKeyboardFloat;
                if (entry >= 0 && entry < kKeyboardEntryCount && isKeyboardTextEntry(entry))
                    continue;
                // Held at the end of its range; a field that nothing reads keeps the value.
                const ValueRange range = programFloatRange(position);
                // Open-range fields keep the extreme; the others go to high for +kBig and low for
                // -kBig. For example, position 1188 becomes 4 or 0.
                const float expected = range.high == kAnyFinite.high ? extreme
                                       : extreme > 0                 ? range.high
                                                                     : range.low;
                EXPECT_EQ(*floatAt(program, position), expected) << position;
            }
            // The text entries keep their initial strings, because they were never overwritten and
            // clamping skips them.
            EXPECT_STREQ(program.keyboard[0].voicesOrder(), "123456789abcdefg");
            EXPECT_STREQ(program.keyboard[0].chordSequence(), "00c7");
            // Compares every byte from programInfo to the end of the program struct against the
            // copy taken before clamping.
            EXPECT_EQ(std::memcmp(&program.programInfo, &before->programs[slot].programInfo,
                                  sizeof(ParamProgramme_2_0) - offsetof(ParamProgramme_2_0, programInfo)),
                      0)
                << "information, name and words";
        }
        // A sample of the zone indices set above, each expected at the range end matching the
        // sign.
        for (int index : {318, 320, 325, 330, 332, 508})
            EXPECT_EQ(*zoneParameter(*zone, index),
                      extreme > 0 ? zoneParameterRange(index).high : zoneParameterRange(index).low)
                << index;
    }
}

} // namespace
