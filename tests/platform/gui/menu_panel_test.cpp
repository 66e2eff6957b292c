// The open level of a pop-up menu without a window: a menu taller than the screen fits it and scrolls, so
// that the wheel, the arrows at its ends and the keys reach every entry; entries that offer nothing are
// passed over; menus and sub-menus are placed on the screen.
#include "kit_fixture.h"

#include "platform/gui/menu_panel.h"
#include "platform/gui/option_menu.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::test
{
namespace
{

using gui::MenuPanel;

const CRect kScreen(0, 0, 800, 600);

SharedPointer<COptionMenu> makeMenu(int entries)
{
    auto menu = makeOwned<COptionMenu>(CRect(0, 0, 100, 20), nullptr, 1);
    for (int i = 0; i < entries; ++i)
        menu->addEntry("entry " + std::to_string(i));
    return menu;
}

/// A point in the middle of entry's row as the panel shows it now.
CPoint rowPoint(const MenuPanel& panel, int entry)
{
    return CPoint(panel.bounds().getCenter().x, (panel.rowTop(entry) + panel.rowTop(entry + 1)) / 2);
}

bool inside(const CRect& inner, const CRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

struct TallMenu : ::testing::Test
{
    TallMenu() : menu(makeMenu(200)), panel(menu.get(), 100) { panel.placeAt(CPoint(300, 40), kScreen); }

    KitResources resources; // the fonts the rows are measured with
    SharedPointer<COptionMenu> menu;
    MenuPanel panel;
};

TEST_F(TallMenu, FitsTheScreenAndScrollsWithArrowsAtItsEnds)
{
    EXPECT_TRUE(panel.scrolls());
    EXPECT_TRUE(inside(panel.bounds(), kScreen));
    EXPECT_EQ(panel.bounds().getHeight(), kScreen.getHeight());
    const CRect bounds = panel.bounds();
    const CPoint top(bounds.getCenter().x, bounds.top + 5);
    const CPoint bottom(bounds.getCenter().x, bounds.bottom - 5);
    EXPECT_EQ(panel.arrowAt(top), -1);
    EXPECT_EQ(panel.arrowAt(bottom), 1);
    // The arrows hold no entry, nor do they let one be picked through them.
    EXPECT_EQ(panel.entryAt(top), -1);
    EXPECT_EQ(panel.entryAt(bottom), -1);
    EXPECT_EQ(panel.entryAt(rowPoint(panel, 0)), 0);
    EXPECT_FALSE(panel.isInView(199));
}

TEST_F(TallMenu, TheWheelReachesTheLastEntryAndStopsThere)
{
    EXPECT_FALSE(panel.wheel(1.0f)); // already at the top
    int notches = 0;
    while (panel.wheel(-1.0f))
        ASSERT_LT(++notches, 200) << "the wheel never stops";
    EXPECT_GT(notches, 0);
    ASSERT_TRUE(panel.isInView(199));
    EXPECT_EQ(panel.entryAt(rowPoint(panel, 199)), 199);
    EXPECT_TRUE(
        inside(CRect(panel.bounds().left, panel.rowTop(199), panel.bounds().right, panel.rowTop(199) + 20),
               panel.bounds()));
    // And back up to the first.
    while (panel.wheel(1.0f))
    {
    }
    EXPECT_TRUE(panel.isInView(0));
    EXPECT_EQ(panel.entryAt(rowPoint(panel, 0)), 0);
}

TEST_F(TallMenu, TheArrowsScrollByWhatTheyAreGiven)
{
    const int first = panel.rowTop(0);
    EXPECT_FALSE(panel.scrollBy(-10));
    EXPECT_TRUE(panel.scrollBy(10));
    EXPECT_EQ(panel.rowTop(0), first - 10);
    EXPECT_TRUE(panel.scrollBy(1000000));
    EXPECT_TRUE(panel.isInView(199));
    EXPECT_FALSE(panel.isInView(0));
}

TEST_F(TallMenu, KeysReachTheLastEntryAndBringItIntoView)
{
    // Down from the first entry to the last, each highlighted entry in view.
    for (int expected = 0; expected < 200; ++expected)
    {
        ASSERT_TRUE(panel.step(1));
        ASSERT_EQ(panel.highlight(), expected);
        ASSERT_TRUE(panel.isInView(expected)) << "entry " << expected;
    }
    EXPECT_EQ(panel.entryAt(rowPoint(panel, 199)), 199);
    // Past the end round to the first, scrolled back.
    ASSERT_TRUE(panel.step(1));
    EXPECT_EQ(panel.highlight(), 0);
    EXPECT_TRUE(panel.isInView(0));
}

TEST_F(TallMenu, UpWithNothingHighlightedGoesToTheLastEntry)
{
    ASSERT_TRUE(panel.step(-1));
    EXPECT_EQ(panel.highlight(), 199);
    EXPECT_TRUE(panel.isInView(199));
}

TEST(MenuPanel, AMenuThatFitsNeitherScrollsNorMoves)
{
    KitResources resources;
    auto menu = makeMenu(5);
    MenuPanel panel(menu.get(), 120);
    panel.placeAt(CPoint(50, 60), kScreen);
    EXPECT_FALSE(panel.scrolls());
    EXPECT_EQ(panel.bounds().getTopLeft(), CPoint(50, 60));
    EXPECT_EQ(panel.bounds().getHeight(), 5 * 20 + 2);
    EXPECT_EQ(panel.bounds().getWidth(), 120);
    EXPECT_FALSE(panel.wheel(-1.0f));
    EXPECT_EQ(panel.arrowAt(rowPoint(panel, 0)), 0);
    EXPECT_EQ(panel.entryAt(rowPoint(panel, 4)), 4);
}

struct PlacementCase
{
    const char* name;
    CPoint where;
    CPoint expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(MenuPlacement, TheMenuMovesOnlyAsFarAsTheScreenNeeds)
{
    KitResources resources;
    auto menu = makeMenu(10); // 100 x 202
    MenuPanel panel(menu.get(), 100);
    panel.placeAt(GetParam().where, kScreen);
    EXPECT_EQ(panel.bounds().getTopLeft(), GetParam().expected);
    EXPECT_TRUE(inside(panel.bounds(), kScreen));
}

INSTANTIATE_TEST_SUITE_P(MenuPanel, MenuPlacement,
                         ::testing::Values(PlacementCase{"inside", {10, 10}, {10, 10}},
                                           PlacementCase{"past_the_bottom", {10, 500}, {10, 398}},
                                           PlacementCase{"past_the_right", {760, 10}, {700, 10}},
                                           PlacementCase{"above_and_left", {-30, -40}, {0, 0}}),
                         test::kCaseName);

TEST(MenuPanel, ASubMenuOpensBesideItsEntryAndOnTheLeftWhenTheRightHasNoRoom)
{
    KitResources resources;
    auto menu = makeMenu(3);
    auto sub = makeMenu(4);
    MenuPanel parent(menu.get(), 100);
    MenuPanel beside(sub.get(), 100);

    parent.placeAt(CPoint(100, 100), kScreen);
    beside.placeBeside(parent, 2, kScreen);
    EXPECT_EQ(beside.bounds().left, parent.bounds().right - 2);
    EXPECT_EQ(beside.bounds().top, parent.rowTop(2) - 1); // its first row level with the entry

    parent.placeAt(CPoint(650, 100), kScreen);
    beside.placeBeside(parent, 2, kScreen);
    EXPECT_EQ(beside.bounds().right, parent.bounds().left + 2);
    EXPECT_TRUE(inside(beside.bounds(), kScreen));
}

TEST(MenuPanel, EntriesThatOfferNothingTakeNoHighlightAndKeysPassThem)
{
    KitResources resources;
    auto sub = makeMenu(1);
    auto menu = makeOwned<COptionMenu>(CRect(0, 0, 100, 20), nullptr, 1);
    menu->addEntry("first");                              // 0
    menu->addEntry("");                                   // 1: a place without a name
    menu->addEntry("-");                                  // 2
    menu->addEntry("disabled", -1, CMenuItem::kDisabled); // 3
    menu->addEntry("title", -1, CMenuItem::kTitle);       // 4
    menu->addEntry(sub.get(), "more");                    // 5: opens a sub-menu
    menu->addEntry("last");                               // 6
    MenuPanel panel(menu.get(), 100);
    panel.placeAt(CPoint(0, 0), kScreen);

    for (int entry : {1, 2, 3, 4})
    {
        SCOPED_TRACE(entry);
        EXPECT_EQ(panel.entryAt(rowPoint(panel, entry)), entry);
        EXPECT_FALSE(panel.canHighlight(entry));
        panel.setHighlight(entry);
        EXPECT_EQ(panel.highlight(), -1);
    }
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i)
    {
        panel.step(1);
        visited.push_back(panel.highlight());
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 5, 6, 0}));
    EXPECT_FALSE(menu->isSelectable(5)); // highlighted to open, never picked
}

} // namespace
} // namespace velto::test
