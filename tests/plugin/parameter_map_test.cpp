/*
 * Checks parameterSlot, which maps a parameter index to the place its value lives: a layer field,
 * a keyboard value, a float of the program record, a zone value, or nowhere. A table of sample
 * indices pins exact slots. One sweep over every index up to kLastParameterIndex checks that layer
 * positions are distinct, in range, and cover every layer field but 34. A second sweep checks each
 * slot against the preset key found by paramKeyOfIndex.
 */
#include "plugin/parameter_map.h"

#include "params/param_keys.h"
#include "params/program_record.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <set>

namespace velto
{
namespace
{

// One expected mapping: the index given to parameterSlot, the storage it must report, and the
// position inside that storage.
struct SlotCase
{
    int32_t index;
    ParamStorage storage;
    // For Program storage this counts floats of the program record, as floatAt reads them in the
    // store tests (index 79 at 1776).
    int32_t position;
};

// Zone rows keep the index itself as position, so 318 stays 318. Every None row pairs with
// position -1, including the negative index -1.
constexpr SlotCase kSlotCases[] = {
    {0, ParamStorage::Layer, 1},        {110, ParamStorage::Layer, 0},
    {124, ParamStorage::Layer, 28},     {125, ParamStorage::Layer, 33},
    {493, ParamStorage::Layer, 60},     {492, ParamStorage::Layer, 61},
    {500, ParamStorage::Layer, 75},     {191, ParamStorage::Layer, 96},
    {34, ParamStorage::Layer, 116},     {166, ParamStorage::Layer, 153},
    {509, ParamStorage::Layer, 154},    {520, ParamStorage::Layer, 165},
    {207, ParamStorage::Layer, 166},    {50, ParamStorage::Layer, 183},
    {219, ParamStorage::Keyboard, 0},   {167, ParamStorage::Keyboard, 19},
    {72, ParamStorage::Keyboard, 24},   {222, ParamStorage::Keyboard, 29},
    {173, ParamStorage::Keyboard, 38},  {186, ParamStorage::Program, 0},
    {75, ParamStorage::Program, 1770},  {79, ParamStorage::Program, 1776},
    {105, ParamStorage::Program, 1877}, {108, ParamStorage::Program, 1880},
    {81, ParamStorage::Program, 1892},  {88, ParamStorage::Program, 1899},
    {98, ParamStorage::Program, 1908},  {104, ParamStorage::Program, 1918},
    {237, ParamStorage::Program, 1788}, {316, ParamStorage::Program, 1867},
    {242, ParamStorage::Program, 1789}, {241, ParamStorage::Program, 1852},
    {343, ParamStorage::Program, 1921}, {345, ParamStorage::Program, 1923},
    {341, ParamStorage::Program, 1919}, {318, ParamStorage::Zone, 318},
    {332, ParamStorage::Zone, 332},     {508, ParamStorage::Zone, 508},
    {190, ParamStorage::None, -1},      {224, ParamStorage::None, -1},
    {317, ParamStorage::None, -1},      {333, ParamStorage::None, -1},
    {362, ParamStorage::None, -1},      {498, ParamStorage::None, -1},
    {499, ParamStorage::None, -1},      {-1, ParamStorage::None, -1},
    {521, ParamStorage::None, -1},
};

TEST(ParameterMap, PlacesEachIndexWhereTheProgramKeepsIt)
{
    for (const SlotCase& c : kSlotCases)
    {
        // Ties any failure inside the loop to the table row being checked, since all rows share
        // one test.
        SCOPED_TRACE(velto::test::rowTrace(kSlotCases, c));
        const ParamSlot slot = parameterSlot(c.index);
        EXPECT_EQ(slot.storage, c.storage) << "index " << c.index;
        EXPECT_EQ(slot.position, c.position) << "index " << c.index;
    }
}

TEST(ParameterMap, EveryLayerFieldHasAtMostOneIndexAndAllButFieldThirtyFourHaveOne)
{
    std::set<int32_t> fields;
    for (int32_t index = 0; index <= kLastParameterIndex; ++index)
    {
        const ParamSlot slot = parameterSlot(index);
        if (slot.storage != ParamStorage::Layer)
            continue;
        // insert reports false when the position is already in the set, so two indices sharing one
        // layer field fail here.
        EXPECT_TRUE(fields.insert(slot.position).second) << "field " << slot.position << " twice";
        EXPECT_GE(slot.position, 0);
        EXPECT_LT(slot.position, kLayerUsedFields);
    }
    // Duplicates were already caught above, so a set of kLayerUsedFields - 1 positions without 34
    // means each field in [0, kLayerUsedFields) except 34 has exactly one index.
    EXPECT_EQ(fields.size(), static_cast<std::size_t>(kLayerUsedFields - 1));
    EXPECT_EQ(fields.count(34), 0u);
}

// The preset keys name the same fields as the store: a preset written from a stored value reads it back.
TEST(ParameterMap, AgreesWithThePresetKeys)
{
    int checked = 0;
    for (int32_t index = 0; index <= kLastParameterIndex; ++index)
    {
        const ParamKey* key = paramKeyOfIndex(index);
        // Indices without a preset key have nothing to agree with and are skipped.
        if (!key)
            continue;
        const ParamSlot slot = parameterSlot(index);
        switch (key->storage)
        {
        case KeyStorage::Layer:
            EXPECT_EQ(slot.storage, ParamStorage::Layer) << key->key;
            EXPECT_EQ(slot.position, key->position) << key->key;
            break;
        case KeyStorage::Keyboard:
            EXPECT_EQ(slot.storage, ParamStorage::Keyboard) << key->key;
            EXPECT_EQ(slot.position, key->position) << key->key;
            break;
        case KeyStorage::Global:
            EXPECT_EQ(slot.storage, ParamStorage::Program) << key->key;
            // Global keys count from the first global float: a key at position p must be program
            // float kFirstGlobalFloat + p.
            EXPECT_EQ(slot.position, kFirstGlobalFloat + key->position) << key->key;
            break;
        case KeyStorage::Header:
            EXPECT_EQ(slot.storage, ParamStorage::Program) << key->key;
            // Header keys all land on program float 0, the slot index 186 has in the table above.
            EXPECT_EQ(slot.position, 0) << key->key;
            break;
        default:
            // Other key storages are not counted in checked.
            continue;
        }
        ++checked;
    }
    // Keeps the test from passing with nothing checked, for instance if paramKeyOfIndex found
    // almost no keys.
    EXPECT_GT(checked, 300);
}

} // namespace
} // namespace velto
