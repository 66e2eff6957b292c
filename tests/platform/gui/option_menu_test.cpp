// Option menus: the current entry, check marks in both check styles, entries the open menu refuses, and
// the choice reported on the menu that holds the entry inside the root menu's edit.
#include "kit_fixture.h"

#include "platform/gui/option_menu.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace velto::test
{
namespace
{

using Entries = std::vector<std::string>;

struct MenuFixture : ::testing::Test
{
    MenuFixture() : headless(CRect(0, 0, 300, 200), &log)
    {
        root = new COptionMenu(CRect(10, 10, 110, 30), &log, 100);
        sub = new COptionMenu(CRect(0, 0, 0, 0), &log, 200);
        headless.frame()->addView(root);
        headless.frame()->addView(sub); // sub-menus are views of their own too
        root->addEntry("zero");
        root->addEntry("-");
        root->addEntry("disabled", -1, CMenuItem::kDisabled);
        root->addEntry("title", -1, CMenuItem::kTitle);
        root->addEntry(sub, "more");
        root->addEntry("five");
        root->addEntry(""); // holds a place, as a parameter without a name does
        sub->addEntry("a");
        sub->addEntry("b");
    }

    /// Clicks the menu and picks path.
    bool pick(std::vector<int32_t> path)
    {
        headless.setMenuChooser(
            [path](COptionMenu*, const CPoint&, MenuChoice& choice)
            {
                choice.path = path;
                return true;
            });
        const size_t before = log.values.size();
        headless.click(20, 20);
        return log.values.size() > before;
    }

    EditLog log;
    gui::HeadlessFrame headless;
    COptionMenu* root;
    COptionMenu* sub;
};

struct RefusalCase
{
    const char* name;
    std::vector<int32_t> path;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuRefusal : public MenuFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(MenuRefusal, RefusedEntriesReportNothingAndOpenNoEdit)
{
    EXPECT_FALSE(pick(GetParam().path));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(root->getCurrentIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(COptionMenu, MenuRefusal,
                         ::testing::Values(RefusalCase{"separator", {1}}, RefusalCase{"disabled", {2}},
                                           RefusalCase{"title", {3}}, RefusalCase{"submenu_opener", {4}},
                                           RefusalCase{"empty_title", {6}}, RefusalCase{"missing", {9}},
                                           RefusalCase{"missing_in_submenu", {4, 5}},
                                           RefusalCase{"not_a_submenu", {0, 1}}),
                         test::kCaseName);

TEST_F(MenuFixture, AChoiceInTheRootIsReportedOnTheRootInsideItsEdit)
{
    EXPECT_TRUE(pick({5}));
    EXPECT_EQ(log.entries, (Entries{"begin 100", "host begin 100", "value 100", "end 100", "host end 100"}));
    EXPECT_EQ(log.values, (std::vector<float>{5.0f}));
    EXPECT_EQ(root->getCurrentIndex(), 5);
    EXPECT_EQ(headless.menusShown(), 1);
}

TEST_F(MenuFixture, AChoiceInASubmenuIsReportedOnTheSubmenuInsideTheRootsEdit)
{
    EXPECT_TRUE(pick({4, 1}));
    EXPECT_EQ(log.entries, (Entries{"begin 100", "host begin 100", "value 200", "end 100", "host end 100"}));
    EXPECT_EQ(log.controls, (std::vector<CControl*>{sub}));
    EXPECT_EQ(sub->getValue(), 1.0f);
    int32_t index = -1;
    EXPECT_EQ(root->getLastItemMenu(index), sub);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(root->getCurrentIndex(), -1); // the root's own entry is untouched
}

TEST_F(MenuFixture, SetValueMakesAnEntryCurrentAndIgnoresValuesOutsideTheEntries)
{
    root->setValue(5.7f);
    EXPECT_EQ(root->getCurrentIndex(), 5);
    for (float outside : {7.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        root->setValue(outside);
        EXPECT_EQ(root->getCurrentIndex(), 5);
    }
    EXPECT_FALSE(root->setCurrent(1)); // a separator never becomes current
    EXPECT_EQ(root->getCurrentIndex(), 5);
    EXPECT_TRUE(log.values.empty()); // setting is not reporting
}

struct CheckCase
{
    const char* name;
    int32_t style;
    std::vector<bool> shownAfter; // entries 0..2 after making 0 then 2 current
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuChecks : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(MenuChecks, TheOpenMenuMarksEntriesByStyle)
{
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 1, nullptr, nullptr, GetParam().style);
    menu.addEntry("a");
    menu.addEntry("b");
    menu.addEntry("c");
    menu.setCurrent(0);
    menu.setValue(2.0f);
    std::vector<bool> shown;
    for (int32_t i = 0; i < 3; ++i)
        shown.push_back(menu.isShownChecked(i));
    EXPECT_EQ(shown, GetParam().shownAfter);
}

INSTANTIATE_TEST_SUITE_P(
    COptionMenu, MenuChecks,
    ::testing::Values(CheckCase{"plain", 0, {false, false, false}},
                      CheckCase{"check", COptionMenu::kCheckStyle, {false, false, true}},
                      // Each entry keeps its own mark: making it current toggles it.
                      CheckCase{"multiple_check", COptionMenu::kMultipleCheckStyle, {true, false, true}}),
    test::kCaseName);

TEST(COptionMenu, MultipleCheckTogglesOnEveryWayOfMakingAnEntryCurrent)
{
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 1, nullptr, nullptr, COptionMenu::kMultipleCheckStyle);
    menu.addEntry("a");
    menu.addEntry("b");
    menu.setValue(1.0f);
    EXPECT_TRUE(menu.isCheckEntry(1));
    menu.setCurrent(1); // setValue then setCurrent: back as it was
    EXPECT_FALSE(menu.isCheckEntry(1));
}

TEST_F(MenuFixture, AMenuEmptiedInsideItsOwnChoiceStaysValidUntilTheEventReturns)
{
    struct Emptier : IControlListener
    {
        COptionMenu* root = nullptr;
        int calls = 0;
        void valueChanged(CControl*) override
        {
            ++calls;
            root->removeAllEntry(); // drops the only holder of a sub-menu kept by no container
        }
    } emptier;
    auto* lone = new COptionMenu(CRect(0, 0, 0, 0), &emptier, 300);
    lone->addEntry("x");
    root->removeAllEntry();
    root->addEntry(lone, "lone"); // the entry holds a reference...
    lone->forget();               // ...and now the only one
    root->setListener(&emptier);
    emptier.root = root;
    EXPECT_FALSE(pick({0, 0})); // the emptier, not the log, heard it
    EXPECT_EQ(emptier.calls, 1);
    EXPECT_EQ(root->getNbEntries(), 0);
}

} // namespace
} // namespace velto::test
