#include "plugin/locators.h"

#include "plugin/locator_indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace velto
{
namespace
{

using test::activeOf;
using test::endOf;
using test::level1;
using test::start;

// A zeroed program with the locator rules applied to it.
class Locators : public ::testing::Test
{
protected:
    float& value(int32_t index)
    {
        const int32_t k = (index - kFirstLocatorParam) / kLocatorParamStride;
        const int32_t role = (index - kFirstLocatorParam) % kLocatorParamStride;
        return *floatAt(*program, 1788 + 16 * role + k);
    }
    float& toggle(int32_t which) { return *floatAt(*program, 1921 + which); }
    void store(int32_t index, float v) { state.storeLocator(*program, index, v); }
    void select(int32_t index, float v) { state.storeSelection(*program, index, v); }
    // Locator k active with the window first..last.
    void activate(int32_t k, float first, float last)
    {
        value(start(k)) = first;
        value(endOf(k)) = last;
        store(activeOf(k), 1.0f);
        store(start(k), first);
    }

    std::unique_ptr<ParamProgramme_2_0> program = std::make_unique<ParamProgramme_2_0>();
    LocatorState state;
};

TEST_F(Locators, ActiveLocatorsAreOrderedByStartAndEvenRanksSelectTheFirstAndThird)
{
    activate(2, 0.5f, 0.9f);
    activate(5, 0.1f, 0.9f);
    activate(9, 0.5f, 0.9f);
    EXPECT_EQ(state.locatorAtRank(0), 5);
    EXPECT_EQ(state.locatorAtRank(1), 2); // equal starts keep locator order
    EXPECT_EQ(state.locatorAtRank(2), 9);
    for (int32_t r = 3; r < kLocatorCount; ++r)
        EXPECT_EQ(state.locatorAtRank(r), -1);

    select(kSelectAllParam + 1, 1.0f);
    for (int32_t k = 0; k < kLocatorCount; ++k)
        EXPECT_EQ(state.selected(k), k == 5 || k == 9) << k;
    EXPECT_EQ(toggle(1), 1.0f);

    select(kSelectAllParam + 2, 1.0f); // odd ranks clear the even toggle
    EXPECT_EQ(toggle(1), 0.0f);
    EXPECT_EQ(toggle(2), 1.0f);
    for (int32_t k = 0; k < kLocatorCount; ++k)
        EXPECT_EQ(state.selected(k), k == 2) << k;
}

TEST_F(Locators, MovingASelectedActiveStartDragsTheActiveSelectionKeepingTheirLengths)
{
    activate(0, 0.2f, 0.5f);
    activate(1, 0.4f, 0.6f);
    activate(2, 0.6f, 0.67f);
    value(start(3)) = 0.1f; // selected but inactive
    value(endOf(3)) = 0.9f;
    select(kSelectAllParam, 1.0f);
    state.storeSelection(*program, kFirstLocatorSelectParam + 3, 1.0f); // inactive: not added
    EXPECT_FALSE(state.selected(3));

    store(start(0), 0.3f);
    EXPECT_FLOAT_EQ(value(start(0)), 0.3f);
    EXPECT_FLOAT_EQ(value(start(1)), 0.5f);
    EXPECT_FLOAT_EQ(value(start(2)), 0.63f); // 0.7 would leave less than 0.04 before its end
    EXPECT_FLOAT_EQ(value(start(3)), 0.1f);
}

TEST_F(Locators, WindowsKeepTheirMinimumLength)
{
    activate(0, 0.5f, 1.0f);
    store(start(0), 0.98f);
    EXPECT_FLOAT_EQ(value(start(0)), 0.96f);

    value(start(1)) = 0.99f; // inactive: the end rule applies all the same, beyond 1.0
    store(endOf(1), 0.5f);
    EXPECT_FLOAT_EQ(value(endOf(1)), 0.99f + 0.04f);
    EXPECT_GT(value(endOf(1)), 1.0f);

    store(start(1), 2.5f); // an inactive start is stored as given
    EXPECT_FLOAT_EQ(value(start(1)), 2.5f);
}

TEST_F(Locators, SwitchingOffASelectedLocatorSwitchesOffTheWholeSelection)
{
    activate(1, 0.1f, 0.2f);
    activate(4, 0.3f, 0.4f);
    activate(7, 0.5f, 0.6f);
    activate(8, 0.7f, 0.8f);
    select(kSelectAllParam, 0.0f);
    for (int32_t k : {1, 4, 7})
        select(kFirstLocatorSelectParam + k, 1.0f);

    store(activeOf(4), 0.0f);
    for (int32_t k : {1, 4, 7})
    {
        EXPECT_EQ(value(activeOf(k)), 0.0f) << k;
        EXPECT_EQ(state.activeMirror(k), 0.0f) << k;
    }
    EXPECT_EQ(value(activeOf(8)), 1.0f);
    EXPECT_EQ(state.locatorAtRank(0), 8);
    EXPECT_EQ(state.locatorAtRank(1), -1);

    store(activeOf(1), 1.0f); // switching on acts on the locator alone
    EXPECT_EQ(value(activeOf(1)), 1.0f);
    EXPECT_EQ(value(activeOf(4)), 0.0f);
}

TEST_F(Locators, SwitchingOnAnEmptyWindowOpensItFully)
{
    value(start(6)) = 0.7f;
    value(endOf(6)) = 0.7f;
    store(activeOf(6), 1.0f);
    EXPECT_EQ(value(start(6)), 0.0f);
    EXPECT_EQ(value(endOf(6)), 1.0f);
}

TEST_F(Locators, LevelsOfTheSelectionFollowAnActiveLocatorInsideTheirRange)
{
    activate(0, 0.1f, 0.2f);
    activate(1, 0.3f, 0.4f);
    select(kSelectAllParam, 1.0f);
    value(level1(2)) = 0.95f;
    state.storeSelection(*program, kFirstLocatorSelectParam + 2, 1.0f); // inactive: not selectable
    value(level1(0)) = 0.5f;
    value(level1(1)) = 0.9f;
    store(level1(0), 0.7f);
    EXPECT_FLOAT_EQ(value(level1(0)), 0.7f);
    EXPECT_FLOAT_EQ(value(level1(1)), 1.1f);
    EXPECT_FLOAT_EQ(value(level1(2)), 0.95f);
    // Beyond -1..2 a level stays at the end of its range, as a file or a chunk keeps it.
    store(level1(0), 2.0f);
    EXPECT_EQ(value(level1(1)), 2.0f);
    store(level1(0), -1.0f);
    EXPECT_EQ(value(level1(1)), -1.0f);
    EXPECT_EQ(value(level1(0)), -1.0f);
}

// A dragged selection moves windows past the pattern, up to four lengths either side (a new bar length
// scales them that far); beyond, they stay at the end of their range and keep their minimum length.
TEST_F(Locators, WindowsOfTheSelectionStayInsideTheirRange)
{
    activate(0, 0.5f, 0.6f);
    activate(1, -3.8f, -3.5f);
    activate(2, 3.6f, 3.9f);
    select(kSelectAllParam, 1.0f);
    store(start(0), 0.1f);
    EXPECT_EQ(value(start(1)), -4.0f);
    EXPECT_FLOAT_EQ(value(start(2)), 3.2f);
    store(endOf(0), 1.0f);
    EXPECT_FLOAT_EQ(value(endOf(1)), -3.1f);
    EXPECT_FLOAT_EQ(value(endOf(2)), 4.04f);
    store(start(0), 0.9f); // locator 2's start stays before its end
    EXPECT_FLOAT_EQ(value(start(2)), 4.0f);
}

TEST_F(Locators, ReleasingOneSelectionEntryRebuildsTheSelectionFromTheToggles)
{
    activate(0, 0.1f, 0.2f);
    activate(1, 0.3f, 0.4f);
    activate(2, 0.5f, 0.6f);
    select(kSelectAllParam + 2, 1.0f); // odd ranks: locator 1
    select(kFirstLocatorSelectParam + 0, 1.0f);
    EXPECT_TRUE(state.selected(0));
    select(kFirstLocatorSelectParam + 0, 0.0f);
    EXPECT_FALSE(state.selected(0));
    EXPECT_TRUE(state.selected(1));
    EXPECT_FALSE(state.selected(2));
}

TEST(ClipValue, LimitsToTheUnitRangeAndLetsNaNThrough)
{
    EXPECT_EQ(ClipValue(-0.2f), 0.0f);
    EXPECT_EQ(ClipValue(1.5f), 1.0f);
    EXPECT_EQ(ClipValue(0.3f), 0.3f);
    EXPECT_TRUE(std::isnan(ClipValue(std::numeric_limits<float>::quiet_NaN())));
    LocatorState state;
    EXPECT_EQ(state.AppliqueSnap(0.37f, 1), 0.37f); // the grid is off
}

} // namespace
} // namespace velto
