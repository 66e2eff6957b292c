// The modulation menus' tables: entries to source and destination numbers and back.
#include "editor/modulation_menus.h"

#include <gtest/gtest.h>

namespace velto
{
namespace
{

// Pins the table sizes and a few fixed values.
TEST(ModulationMenus, TablesHaveTheirLengthsAndEnds)
{
    ASSERT_EQ(sourceTable().size(), 23u);
    EXPECT_EQ(sourceTable()[2], 1);
    EXPECT_EQ(sourceTable()[22], 20);
    ASSERT_EQ(flatDestinationTable().size(), 51u);
    EXPECT_EQ(flatDestinationTable()[0], 0);
    EXPECT_EQ(flatDestinationTable()[50], 36);
    // Expected sizes of categories 1 to 7, indexed by category minus one.
    const std::size_t sizes[] = {11, 6, 14, 17, 8, 8, 11};
    for (int32_t c = 1; c <= 7; ++c)
        EXPECT_EQ(destinationCategory(c).size(), sizes[c - 1]) << c;
    EXPECT_TRUE(destinationCategory(8).empty());
}

TEST(ModulationMenus, DestinationsAreFoundInMenuOrder)
{
    struct Case
    {
        int32_t destination;
        bool found;
        int32_t category, entry;
    };
    // Each case is a destination, whether it is found, then its expected category and entry;
    // destination 0 sits at category 0, entry 0.
    const Case cases[] = {{33, true, 7, 2},  {14, true, 1, 2}, {19, true, 1, 10},
                          {54, true, 3, 4},  {0, true, 0, 0},  {22, false, 0, 0},
                          {47, true, 4, 16}, {-1, false, 0, 0}}; // a separator's mark is no destination
    for (const Case& c : cases)
    {
        // The -5 starting values are compared only when the lookup reports found.
        int32_t category = -5;
        int32_t entry = -5;
        EXPECT_EQ(destinationPosition(c.destination, category, entry), c.found) << c.destination;
        if (c.found)
        {
            EXPECT_EQ(category, c.category) << c.destination;
            EXPECT_EQ(entry, c.entry) << c.destination;
        }
    }
}

TEST(ModulationMenus, SourcesAndSubMenuTagsMapBothWays)
{
    // Source 13 sits at entry 10, while unlisted sources and -1 fall back to entry 0.
    EXPECT_EQ(sourceEntry(13), 10);
    EXPECT_EQ(sourceEntry(4), 0) << "a source in no entry selects none";
    EXPECT_EQ(sourceEntry(-1), 0) << "never a separator line";
    for (int32_t c = 1; c <= 7; ++c)
        EXPECT_EQ(destinationCategoryOfTag(destinationSubMenuTag(c)), c);
    // Category 3's sub-menu tag is 488, yet tag 489 maps back to no category.
    EXPECT_EQ(destinationSubMenuTag(3), 488) << "the mix levels are the third entry";
    EXPECT_EQ(destinationCategoryOfTag(489), 0);
    // Tag 218 belongs to a destination menu while 217 belongs to a source menu.
    EXPECT_TRUE(isDestinationMenuTag(218));
    EXPECT_FALSE(isDestinationMenuTag(217));
    EXPECT_TRUE(isSourceMenuTag(217));
}

} // namespace
} // namespace velto
