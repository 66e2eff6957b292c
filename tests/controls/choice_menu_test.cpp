// The option menu: entries and separators, check marks in both check styles, display modes, the global
// tag, the alternative text and the choice reported on the menu that holds the entry.
#include "controls/choice_menu.h"

#include "controls_fixture.h"

#include <string>

namespace velto::test
{
namespace
{

constexpr int32_t kMenuTag = 104;
constexpr int32_t kSubTag = 900;
// Index 2 is a separator, which the update cases below never make current.
const char* const kTexts[] = {"Saw", "Square", "-", "Noise"};

class ChoiceMenu : public ControlsTest
{
protected:
    // The record picks the skin entry: 0 plain, 1 multiple-check, 2 without a first bitmap, 3
    // without a third. Every edit is written to log.
    CChoix* build(int64_t record, int32_t tag = kMenuTag, CCoord x = 50, CCoord y = 60)
    {
        return skins.InitChoix(static_cast<int64_t>(x), static_cast<int64_t>(y), tag, record, 4, kTexts, &log,
                               nullptr);
    }
};

TEST_F(ChoiceMenu, OpensOnThePluginsValueAndTruncatesUpdates)
{
    plugin.values[kMenuTag] = 1.0f;
    CChoix* menu = build(0);
    ASSERT_NE(menu, nullptr);
    // The size comes from the 80 x 20 menu picture, placed at (50, 60).
    EXPECT_EQ(menu->getViewSize(), CRect(50, 60, 130, 80));
    EXPECT_EQ(menu->getNbEntries(), 4);
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    struct Case
    {
        float value;
        int32_t current;
    };
    // Values are truncated to an index, so 3.7 selects 3 and 1.2 selects 1. The separator at 2,
    // and the out-of-range values 4 and -1, leave the previous index (3) current.
    for (const Case c :
         {Case{0.0f, 0}, Case{3.7f, 3}, Case{2.0f, 3}, Case{4.0f, 3}, Case{-1.0f, 3}, Case{1.2f, 1}})
    {
        skins.MiseAjourComposantGraphique(kMenuTag, c.value);
        EXPECT_EQ(menu->getCurrentIndex(), c.current) << c.value; // a separator never becomes current
    }
    EXPECT_STREQ(menu->GetItemName(0), "Saw");
    // An index past the four entries gives nullptr.
    EXPECT_EQ(menu->GetItemName(9), nullptr);
}

TEST_F(ChoiceMenu, MultipleCheckMarksSurviveAnUpdateAndMoveToTheSubMenu)
{
    CChoix* menu = build(1);
    CChoix* sub = build(1, kSubTag);
    menu->AjoutSousMenu(sub, "More");
    menu->checkEntry(0, true);
    skins.MiseAjourComposantGraphique(kMenuTag, 0.0f); // toggled twice: as it was
    EXPECT_TRUE(menu->isCheckEntry(0));
    sub->checkEntry(1, true);
    // Entry 4 is the sub-menu appended after the four texts, and the sub-menu's choice is 3. The
    // update clears the old checks on both menus and checks only sub entry 3.
    menu->MiseAJourMenuSousMenu(kMenuTag, 4.0f, 3.0f);
    EXPECT_EQ(menu->getCurrentIndex(), 4);
    EXPECT_FALSE(menu->isCheckEntry(4));
    EXPECT_FALSE(menu->isCheckEntry(0));
    EXPECT_FALSE(sub->isCheckEntry(1));
    EXPECT_TRUE(sub->isCheckEntry(3));
    EXPECT_EQ(sub->getCurrentIndex(), 3);
}

TEST_F(ChoiceMenu, DisplayModesShowTheChoiceOfASubMenu)
{
    CChoix* menu = build(0);
    CChoix* sub = build(2, kSubTag);
    CChoix* subSub = build(2, kSubTag + 1);
    sub->AjoutSousMenu(subSub, "Deeper");
    menu->AjoutSousMenu(sub, "More");
    // The path is entry 4 ("More") of the menu, entry 4 ("Deeper") of the sub-menu, then entry 1
    // ("Square") of the deepest menu. The modes show these levels in turn.
    menu->MiseAJourMenuSousMenu2(kMenuTag, 4.0f, 4.0f, 1.0f);
    struct Case
    {
        int32_t mode;
        const char* shown;
    };
    for (const Case c : {Case{0, "More"}, Case{1, "Deeper"}, Case{2, "Square"}})
    {
        menu->SetSousMenuDisplayMode(c.mode, 0);
        EXPECT_STREQ(menu->shownTitle(), c.shown) << c.mode;
        idle();
    }
    EXPECT_EQ(menu->getValueMenu(), 4.0f);
    EXPECT_EQ(menu->getValueSousMenu(), 4.0f);
    // A sub-menu without a first bitmap is a view of size zero.
    EXPECT_EQ(sub->getViewSize(), CRect(0, 0, 0, 0));
}

TEST_F(ChoiceMenu, AChoiceIsReportedOnTheMenuThatHoldsItWithItsGlobalTag)
{
    CChoix* menu = build(0);
    CChoix* sub = build(2, kSubTag);
    menu->AjoutSousMenu(sub, "More");
    sub->SetTagGlobal(77);
    window.setMenuChooser(
        [](COptionMenu*, const CPoint&, MenuChoice& choice)
        {
            // The chosen path is entry 4 of the outer menu, the sub-menu, then its entry 3.
            choice.path = {4, 3};
            return true;
        });
    // The point lies inside the 80 x 20 menu at (50, 60).
    window.click(60, 70);
    // The edit begins and ends on the outer menu's tag, but the value is sent on the sub-menu's
    // tag 900.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"begin 104", "host begin 104", "value 900", "end 104",
                                                     "host end 104"}));
    ASSERT_EQ(log.controls.size(), 1u);
    EXPECT_EQ(static_cast<CChoix*>(log.controls[0])->GetTagGlobal(), 77);
    EXPECT_EQ(log.values[0], 3.0f);
}

TEST_F(ChoiceMenu, EntriesCanBecomeTitlesSeparatorsOrDisabled)
{
    CChoix* menu = build(0);
    // A last argument of 1 turns a text entry into a title, which cannot be selected.
    menu->setEntry(0, "Heading", 1);
    EXPECT_FALSE(menu->isSelectable(0));
    EXPECT_STREQ(menu->GetItemName(0), "Heading");
    menu->setEntry(1, "-", 1);
    EXPECT_TRUE(menu->getEntry(1)->isSeparator());
    EXPECT_FALSE(menu->getEntry(1)->isTitle());
    menu->setEnable(3, 0);
    EXPECT_FALSE(menu->isSelectable(3));
    // The entry to re-enable is given as a float, 3.0.
    menu->MiseAJourEnableMenu(3.0f, 1);
    EXPECT_TRUE(menu->isSelectable(3));
    menu->setEntry(9, "x", 1); // no entry: nothing
    // AjoutMenu appends, so the new separator lands at index 4.
    menu->AjoutMenu("-", 1);
    EXPECT_TRUE(menu->getEntry(4)->isSeparator());
    VstKeyCode key{'a', 0, 0};
    // Key presses are not handled, which is reported as -1.
    EXPECT_EQ(menu->onKeyDown(key), -1);
}

TEST_F(ChoiceMenu, TheAlternativeTextTakesAtMost511Characters)
{
    CChoix* menu = build(0);
    const std::string fits(511, 'a');
    menu->SetOtherString(1, fits.c_str());
    EXPECT_EQ(menu->GetOtherStringFlag(), 1);
    EXPECT_EQ(std::string(menu->shownTitle()), fits);
    idle();
    const std::string tooLong(512, 'b');
    menu->SetOtherString(1, tooLong.c_str());
    // A text of 512 characters is refused: the flag drops to 0, but the previous text stays
    // stored.
    EXPECT_EQ(menu->GetOtherStringFlag(), 0);
    EXPECT_EQ(std::string(menu->GetOtherString()), fits);
}

TEST_F(ChoiceMenu, SwitchesItsBackgroundAndAnswersTheHoverLookup)
{
    CChoix* menu = build(0);
    // Mode 0 shows the third bitmap (the open look), and mode 1 shows the first.
    menu->ChangementTypeComposant(kMenuTag, 0);
    EXPECT_EQ(menu->GetBackground(), TestSkins::picture(kMenuOpen));
    menu->ChangementTypeComposant(kMenuTag, 1);
    EXPECT_EQ(menu->GetBackground(), TestSkins::picture(kMenuBack));
    CChoix* plain = build(3, 105);
    plain->ChangementTypeComposant(105, 0); // no third bitmap: unchanged
    EXPECT_EQ(plain->GetBackground(), TestSkins::picture(kMenuBack));
    // Even though its background is unchanged, the view is still marked for redraw.
    EXPECT_TRUE(plain->isDirty());
    struct Case
    {
        int32_t x, y, answer;
    };
    // The view covers x 50 to 129 and y 60 to 79. The right and bottom edges, x 130 and y 80,
    // answer -1.
    for (const Case c :
         {Case{50, 60, kMenuTag}, Case{129, 79, kMenuTag}, Case{130, 70, -1}, Case{90, 80, -1}})
        EXPECT_EQ(menu->GetIndexVST(c.x, c.y), c.answer) << c.x << "," << c.y;
    menu->setNewPosition(200, 300);
    // Moving keeps the 80 x 20 size, and the hover lookup follows the new place.
    EXPECT_EQ(menu->getViewSize(), CRect(200, 300, 280, 320));
    EXPECT_EQ(menu->GetIndexVST(210, 310), kMenuTag);
    EXPECT_EQ(menu->GetIndexVST(60, 70), -1);
}

TEST_F(ChoiceMenu, AMenuThatShowsItsChoiceMarksItselfAsADropDownAndKeepsItsTextClearOfTheMark)
{
    // A long choice that the narrowed, smallest text still cannot hold.
    const char* const longest[] = {"WWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    CChoix* shown = skins.InitChoix(50, 60, kMenuTag, 0, 1, longest, &log, nullptr);
    CChoix* silent = skins.InitChoix(50, 100, 105, 0, 1, longest, &log, nullptr);
    shown->setCurrent(0);
    silent->setCurrent(0);
    // With no text drawn, no drop-down mark is drawn either (checked below).
    silent->setStyle(silent->getStyle() | CParamDisplay::kNoTextStyle); // its picture carries its face
    window.frame()->setDirty(true);
    idle();
    // The menus are 80 x 20 at x 50: the mark's rows lie at x 118 to 125 around the middle, and the text
    // ends 14 pixels before the right edge (x 116).
    const uint32_t ground = window.pixel(53, 62);
    EXPECT_NE(window.pixel(121, 70), ground) << "the mark";
    EXPECT_EQ(window.pixel(121, 110), window.pixel(53, 102)) << "no mark where no text is shown";
    // Columns 116 and 117 stay background, so the clipped text stops before the mark.
    for (int32_t y = 61; y < 79; ++y)
        for (int32_t x = 116; x < 118; ++x)
            EXPECT_EQ(window.pixel(x, y), ground) << "between the text and the mark at " << x << ", " << y;
}

} // namespace
} // namespace velto::test
