// The preset browser's answers to the pointer, the wheel and the keys: filters, selection, loading, marks,
// scrolling, the menu with its confirmation box, export, and renaming.
#include "preset_browser_fixture.h"

#include "support/case_names.h"

namespace velto::test
{
namespace
{

// The bank field: index 0 in the scripted library's lists and enabled flags, and column 0 of the
// view.
constexpr int kBank = 0;

using Log = std::vector<std::string>;

// Sets up five banks with "C" disabled, and ten presets numbered from 995. Preset row r is then
// number 995 + r, so row 1 is 996, row 6 is 1001 and row 7 is 1002.
class BrowserMouse : public BrowserTest
{
protected:
    BrowserMouse()
    {
        setIcons();
        library.lists[kBank] = {"A", "B", "C", "D", "E"};
        library.enabled[kBank] = {1, 1, 0, 1, 1};
        library.makePresets(10, 995); // 995..999 factory, 1000..1004 user
    }
    // Sends a virtual key with the other VstKeyCode fields left zero.
    void key(unsigned char virt)
    {
        VstKeyCode code{0, virt, 0};
        window.keyDown(code);
    }
    // Reads one flag per item. For the bank column this includes "All" at index 0, so five banks
    // give six flags.
    std::vector<int> ticks(int column)
    {
        std::vector<int> flags;
        for (int i = 0; i < view->getNbrItem(column); ++i)
            flags.push_back(view->getFlag(column, i));
        return flags;
    }
};

// A right press on "All" behaves like a left press: "All" alone is ticked, no menu appears, and
// the library is asked for the preset list exactly once more.
TEST_F(BrowserMouse, AllTicksItselfAndRebuildsThePresetsAlsoOnARightPress)
{
    open();
    pressRow(0, 2);
    ASSERT_EQ(ticks(0), (std::vector<int>{0, 0, 1, 0, 0, 0}));
    const int requests = library.listRequests;
    pressRow(0, 0, kRButton);
    EXPECT_EQ(ticks(0), (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(view->isMenuShown());
    EXPECT_EQ(library.listRequests, requests + 1);
    EXPECT_EQ(library.lastBankFilter, (std::vector<int>{1, 0, 0, 0, 0, 0}));
}

// Control toggles one entry and clears "All". Shift from "All" to row 5 ticks rows 1 to 5 but
// skips disabled "C" at row 3, giving {1,1,1,0,1,1}.
TEST_F(BrowserMouse, ControlInvertsAndShiftTicksTheEnabledRange)
{
    open();
    pressRow(0, 1, kLButton | kControl); // "A" on, "All" off
    EXPECT_EQ(ticks(0), (std::vector<int>{0, 1, 0, 0, 0, 0}));
    pressRow(0, 1, kLButton | kControl); // "A" off again
    EXPECT_EQ(ticks(0), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    pressRow(0, 0);
    pressRow(0, 5, kLButton | kShift); // from entry 1 to 5, "C" is not enabled, "All" stays
    EXPECT_EQ(ticks(0), (std::vector<int>{1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(library.lastBankFilter, (std::vector<int>{1, 1, 1, 0, 1, 1}));
}

// The library now has two banks with "A" disabled. The Shift range leaves "A" unticked, ticks "B",
// and ticks rows 3 to 5, whose flags are not read from the library.
TEST_F(BrowserMouse, EnabledFlagsAreReadNoFurtherThanTheLibrarysList)
{
    open();
    library.lists[kBank] = {"A", "B"}; // the library shrank since the table was built
    library.enabled[kBank] = {0, 1};
    pressRow(0, 1);
    pressRow(0, 0);
    pressRow(0, 5, kLButton | kShift); // entries past the library's list keep their flags
    EXPECT_EQ(ticks(0), (std::vector<int>{1, 0, 1, 1, 1, 1}));
}

// Row 7 is user preset 1002. Its menu has the full item list, and the right press also selects
// only that row.
TEST_F(BrowserMouse, ARightPressOpensTheMenuOfTheEntry)
{
    open();
    pressRow(6, 7, kRButton); // user preset 1002
    ASSERT_TRUE(view->isMenuShown());
    EXPECT_FALSE(view->isMenuOnFactoryPreset());
    EXPECT_EQ(ticks(6), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
    // Three items below the row, two thirds into the column.
    EXPECT_EQ(view->menuItemRect(0), CRect(548 + 56, 120 + 7 * 13 - 6, 548 + 56 + 85, 120 + 8 * 13 - 6));
    // Each item is one 13-pixel row lower: item 0's top is 120 + 7×13 − 6 = 205 and item 2's is
    // 120 + 9×13 − 6 = 231.
    EXPECT_EQ(view->menuItemRect(2).top, 120 + 9 * 13 - 6);
    pressRow(6, 0); // anywhere else closes it
    EXPECT_FALSE(view->isMenuShown());
    EXPECT_FALSE(view->isDeleteConfirmationShown());

    // On a factory preset the one item is export, and choosing it swaps the menu for the export
    // confirmation.
    pressRow(6, 1, kRButton); // factory preset 996: only "Export Selected", as item 0
    EXPECT_TRUE(view->isMenuOnFactoryPreset());
    press(centre(view->menuItemRect(0)));
    EXPECT_TRUE(view->isExportConfirmationShown());
    EXPECT_FALSE(view->isMenuShown());
}

// With rows 3 and 7 selected, a right press on unselected row 1 keeps that selection. The menu
// then opens under row 7: item 0's top is 205, not the 153 that row 1 would give.
TEST_F(BrowserMouse, ARightPressOnSeveralSelectedPresetsKeepsThemAndOpensAtTheLast)
{
    open();
    pressRow(6, 3);
    pressRow(6, 7, kLButton | kControl);
    ASSERT_EQ(view->isMultipleSelection(), 1);
    pressRow(6, 1, kRButton);
    EXPECT_EQ(ticks(6), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(view->menuItemRect(0).top, 120 + 7 * 13 - 6);
}

// Return loads nothing while two rows are selected. A double click on row 6 loads 1001 and leaves
// it alone selected. Return on row 5 loads 1000, and loads nothing once only the current preset is
// shown.
TEST_F(BrowserMouse, DoubleClickAndReturnLoadASinglePreset)
{
    open();
    pressRow(6, 2);
    pressRow(6, 4, kLButton | kControl);
    key(vst2::kKeyReturn); // a multiple selection loads nothing
    EXPECT_TRUE(takeLog().empty());
    pressRow(6, 6, kLButton | kDoubleClick);
    EXPECT_EQ(takeLog(), (Log{"LecturePresetMaj 1001"}));
    EXPECT_EQ(ticks(6), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    pressRow(6, 5);
    key(vst2::kKeyReturn);
    EXPECT_EQ(takeLog(), (Log{"LecturePresetMaj 1000"}));
    view->SetCurrentPresetOnly(1);
    key(vst2::kKeyReturn);
    EXPECT_TRUE(takeLog().empty());
}

// One mark case: the preset's favourite value before, which icon is pressed, and the value the
// library should receive.
struct MarkCase
{
    const char* name;
    int before;
    bool star; // the star, else the reject mark
    int after;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class Marks : public BrowserMouse, public ::testing::WithParamInterface<MarkCase>
{
};

// Traced from the cases: the star sends 1 from 0 or −1 and 0 from 1; the reject mark sends −1 from
// 1 and 0 from −1.
TEST_P(Marks, StarAndRejectMarkToggleTheFavouriteValue)
{
    // Row 3 is preset 995 + 3 = 998, the number expected in the log.
    library.presets[3].favourite = GetParam().before;
    open();
    redraw(); // the icons' hit ranges come from drawing
    const auto range = GetParam().star ? view->starRange() : view->rejectRange();
    ASSERT_LT(range.first, range.second);
    // The icon range is in view coordinates, so kLeft moves it into the window.
    press(CPoint(kLeft + range.first + 2, rowPoint(6, 3).y));
    EXPECT_EQ(takeLog(), (Log{"ChangeNomChamp null null " + std::to_string(GetParam().after) + " 998"}));
    // A press level with no row ends there too.
    press(CPoint(kLeft + range.first + 2, kTop + 40));
    EXPECT_TRUE(takeLog().empty());
}

INSTANTIATE_TEST_SUITE_P(PresetBrowser, Marks,
                         ::testing::Values(MarkCase{"StarOfRejected", -1, true, 1},
                                           MarkCase{"StarOfFavourite", 1, true, 0},
                                           MarkCase{"RejectOfFavourite", 1, false, -1},
                                           MarkCase{"RejectOfRejected", -1, false, 0},
                                           MarkCase{"StarOfNone", 0, true, 1}),
                         kCaseName);

// In library 3 the play icon sits right of the reject mark. Pressing it plays row 2's sample, 997,
// without selecting the row. In library 1 the same point is a plain row press that selects row 2
// and plays nothing.
TEST_F(BrowserMouse, ThePlayIconPlaysOnlyInTheSampleLibrary)
{
    open(3);
    redraw();
    const auto range = view->playRange();
    ASSERT_LT(range.first, range.second);
    EXPECT_GT(range.first, view->rejectRange().second); // after the reject mark and the factory marker
    const CPoint icon(kLeft + range.first + 2, rowPoint(6, 2).y);
    window.mouseDown(icon.x, icon.y, kLButton);
    EXPECT_EQ(takeLog(), (Log{"PlaySample 997"}));
    EXPECT_EQ(view->getSelectedIndex(), -1); // the press ended at the icon
    window.mouseUp(icon.x, icon.y, kLButton);

    open(1); // programs: the same place is an ordinary press on the row
    redraw();
    press(icon);
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(view->getSelectedIndex(), 2);
}

// Author field 1 with 40 names shows in column 2 with 41 entries. Pressing the down arrow scrolls
// one step at once. Eight held moves downward add two steps, reaching 3, and four upward moves
// take one back, reaching 2. Moves after release and with no button scroll nothing; a press on the
// up arrow gives 1.
TEST_F(BrowserMouse, HoldingAnArrowScrollsEveryFourthMoveInThePointersDirection)
{
    library.makeList(1, 40); // author column (2): 41 entries
    open();
    const CRect down = view->downArrowRect(2);
    const CPoint p = centre(down);
    window.mouseDown(p.x, p.y, kLButton);
    ASSERT_EQ(view->getScrollOffset(2), 1);
    for (int i = 0; i < 8; ++i) // downward moves
        window.mouseMove(p.x, p.y + i, kLButton);
    EXPECT_EQ(view->getScrollOffset(2), 3);
    for (int i = 0; i < 4; ++i) // upward moves
        window.mouseMove(p.x, p.y - 1 - i, kLButton);
    EXPECT_EQ(view->getScrollOffset(2), 2);
    window.mouseUp(p.x, p.y, kLButton);
    window.mouseMove(p.x, p.y + 10, 0);
    window.mouseMove(p.x, p.y + 20, 0);
    window.mouseMove(p.x, p.y + 30, 0);
    window.mouseMove(p.x, p.y + 40, 0);
    EXPECT_EQ(view->getScrollOffset(2), 2); // released: no more scrolling
    press(centre(view->upArrowRect(2)));
    EXPECT_EQ(view->getScrollOffset(2), 1);
}

// With 40 presets the thumb travels over 16 rows, so an 8-row drag (104 pixels) is half the range.
// A further 5 pixels moves exactly one step, and repeating the same position changes nothing.
TEST_F(BrowserMouse, DraggingTheThumbOverHalfItsRangeScrollsHalfTheHiddenRows)
{
    library.makePresets(40);
    open();
    redraw();
    ASSERT_TRUE(view->isScrollBarShown());
    const CPoint p = centre(view->thumbRect());
    window.mouseDown(p.x, p.y, kLButton);
    window.mouseMove(p.x, p.y + 8 * 13, kLButton);     // half of 16 rows
    EXPECT_EQ(view->getScrollOffset(6), 12);           // int(0.5 x 23 + 0.5)
    window.mouseMove(p.x, p.y + 8 * 13 + 5, kLButton); // less than a row: one step
    EXPECT_EQ(view->getScrollOffset(6), 13);
    window.mouseMove(p.x, p.y + 8 * 13 + 5, kLButton);
    EXPECT_EQ(view->getScrollOffset(6), 13);
    window.mouseUp(p.x, p.y, kLButton);
}

// A negative wheel step scrolls down: −1, −1, +1 leaves offset 1, and a zero step does nothing.
// The six-entry bank column never scrolls. A point 1.5 pixels left of column 1's row, in the gap
// between columns, scrolls neither neighbour.
TEST_F(BrowserMouse, TheWheelScrollsOnlyColumnsLongerThanTheRows)
{
    library.makePresets(30);
    open();
    const CPoint presets = rowPoint(6, 3);
    window.wheel(presets.x, presets.y, -1.0f);
    window.wheel(presets.x, presets.y, -1.0f);
    window.wheel(presets.x, presets.y, 1.0f);
    EXPECT_EQ(view->getScrollOffset(6), 1);
    window.wheel(presets.x, presets.y, 0.0f);
    EXPECT_EQ(view->getScrollOffset(6), 1);
    const CPoint bank = rowPoint(0, 3); // 6 entries
    window.wheel(bank.x, bank.y, -1.0f);
    EXPECT_EQ(view->getScrollOffset(0), 0);
    const CRect gap = view->rowRect(1, 3);
    window.wheel(kLeft + gap.left - 1.5, kTop + gap.top + 3, -1.0f);
    EXPECT_EQ(view->getScrollOffset(0), 0);
    EXPECT_EQ(view->getScrollOffset(1), 0);
}

// Down does nothing without a selection. From row 2, Down selects 3 and scrolls by one. Four Ups
// then reach row 0 and stop there, and the offset falls back to 0 and stays.
TEST_F(BrowserMouse, UpAndDownMoveTheSelectionAndScrollLongLists)
{
    library.makePresets(30);
    open();
    key(vst2::kKeyDown); // nothing selected: nothing happens
    EXPECT_EQ(view->getSelectedIndex(), -1);
    pressRow(6, 2);
    key(vst2::kKeyDown);
    EXPECT_EQ(view->getSelectedIndex(), 3);
    EXPECT_EQ(view->getScrollOffset(6), 1); // scrolls on every key even with the selection in view
    key(vst2::kKeyUp);
    key(vst2::kKeyUp);
    key(vst2::kKeyUp);
    key(vst2::kKeyUp);
    EXPECT_EQ(view->getSelectedIndex(), 0);
    EXPECT_EQ(view->getFlag(6, 0), 1);
    EXPECT_EQ(view->getScrollOffset(6), 0);
}

// Menu item 0 on bank "B" asks first. "No" closes the box with no library call, while "Yes"
// deletes bank field 0 with number −1. For user preset 1003 on row 8 the library call uses field
// 9, though the column is 6.
TEST_F(BrowserMouse, DeleteAsksForConfirmationAndNoAsksTheLibraryNothing)
{
    open();
    pressRow(0, 2, kRButton); // bank "B"
    press(centre(view->menuItemRect(0)));
    ASSERT_TRUE(view->isDeleteConfirmationShown());
    press(centre(view->noRect()));
    EXPECT_FALSE(view->isDeleteConfirmationShown());
    EXPECT_TRUE(takeLog().empty());

    pressRow(0, 2, kRButton);
    press(centre(view->menuItemRect(0)));
    press(centre(view->yesRect()));
    EXPECT_EQ(takeLog(), (Log{"EffaceChamp 0 B -1"}));
    EXPECT_FALSE(view->isDeleteConfirmationShown());

    pressRow(6, 8, kRButton); // user preset 1003
    press(centre(view->menuItemRect(0)));
    press(centre(view->yesRect()));
    EXPECT_EQ(takeLog(), (Log{"EffaceChamp 9 P8 1003"}));
}

// A press on neither button leaves the box up, and the "Yes" that follows only closes it, with no
// library call.
TEST_F(BrowserMouse, AConfirmationWhoseMenuPositionWasLostClosesWithoutDeleting)
{
    open();
    pressRow(6, 8, kRButton);
    press(centre(view->menuItemRect(0)));
    press(CPoint(kLeft + 5, kTop + 5)); // neither "Yes" nor "No"
    EXPECT_TRUE(view->isDeleteConfirmationShown());
    press(centre(view->yesRect()));
    EXPECT_FALSE(view->isDeleteConfirmationShown());
    EXPECT_TRUE(takeLog().empty());
}

// With 40 presets numbered from 1000, row 3 is P3, number 1003. While the box is up, the wheel and
// the keys leave the list in place.
TEST_F(BrowserMouse, TheDeleteConfirmationActsOnThePresetItNamesWhereverTheListMoved)
{
    library.makePresets(40); // P3 is number 1003
    open();
    pressRow(6, 3, kRButton);
    press(centre(view->menuItemRect(0)));
    ASSERT_TRUE(view->isDeleteConfirmationShown());
    const CPoint presets = rowPoint(6, 3);
    window.wheel(presets.x, presets.y, -1.0f);
    key(vst2::kKeyDown);
    EXPECT_EQ(view->getScrollOffset(6), 0) << "the list holds still under the box";
    // Another instance adds a preset before it: the rebuild moves it down one row.
    library.presets.insert(library.presets.begin(), ScriptedPreset{"Added", 1100, 0, {}});
    // After the rebuild P3 is on row 4, yet "Yes" still deletes P3, number 1003.
    view->InitListePreset();
    press(centre(view->yesRect()));
    EXPECT_EQ(takeLog(), (Log{"EffaceChamp 9 P3 1003"}));

    // A preset that is no longer listed under the name the box showed is not deleted.
    pressRow(6, 5, kRButton); // P4
    press(centre(view->menuItemRect(0)));
    // After the earlier insertion P4 is at index 5; renaming it there means the name the box
    // showed is gone, so nothing is deleted.
    library.presets[5].name = "Renamed";
    view->InitListePreset();
    press(centre(view->yesRect()));
    EXPECT_TRUE(takeLog().empty());
}

// Rows 6 and 8, presets 1001 and 1003, are selected, and menu item 2 is export. "Yes" opens the
// owner's save dialog, checks the file name, then sends the chosen path and the selection to the
// library. When the dialog answers −1, only the dialog is logged and nothing is exported.
TEST_F(BrowserMouse, ExportGoesThroughTheOwnersDialog)
{
    open();
    pressRow(6, 6);
    pressRow(6, 8, kLButton | kControl);
    pressRow(6, 8, kRButton);
    press(centre(view->menuItemRect(2)));
    ASSERT_TRUE(view->isExportConfirmationShown());
    press(centre(view->yesRect()));
    EXPECT_EQ(owner.log, (Log{"OpenDialogBox save", "CheckNomFichier"}));
    EXPECT_EQ(takeLog(), (Log{"ExportSelectedItem /tmp/out/bank.vlb bank.vlb 9 0 0 0 0 0 0 1001 0 1003 0"}));

    owner.answer = -1; // cancelled
    owner.log.clear();
    pressRow(6, 8, kRButton);
    press(centre(view->menuItemRect(2)));
    press(centre(view->yesRect()));
    EXPECT_EQ(owner.log, (Log{"OpenDialogBox save"}));
    EXPECT_TRUE(takeLog().empty());
}

// Pressing an option button shows the new state at once but calls the library only on release.
// Each of the three buttons sends its own ChangementUsine value: 12, 11 and 13 here.
TEST_F(BrowserMouse, OptionButtonsShowAtOnceAndReachTheLibraryOnRelease)
{
    open();
    const CPoint favourites = centre(view->optionRect(0));
    window.mouseDown(favourites.x, favourites.y, kLButton);
    EXPECT_EQ(view->getOptionState(0), 1);
    EXPECT_TRUE(takeLog().empty());
    window.mouseUp(favourites.x, favourites.y, kLButton);
    EXPECT_EQ(takeLog(), (Log{"ChangementUsine 12"}));
    EXPECT_EQ(view->getOptionState(0), 1);
    press(centre(view->optionRect(2)));
    EXPECT_EQ(takeLog(), (Log{"ChangementUsine 11"}));
    EXPECT_EQ(view->getOptionState(2), 0);
    press(centre(view->optionRect(1)));
    EXPECT_EQ(takeLog(), (Log{"ChangementUsine 13"}));
}

// Adds a helper that opens the name field: a right press, menu item 1, and then a redraw, because
// the field appears only when the view draws. Both asserts return only from the helper.
class BrowserRename : public BrowserMouse
{
protected:
    void openField(int column, int row)
    {
        pressRow(column, row, kRButton);
        press(centre(view->menuItemRect(1)));
        ASSERT_FALSE(view->isNameFieldOpen());
        redraw(); // the field opens at the next draw
        ASSERT_TRUE(view->isNameFieldOpen());
    }
};

// The field starts with the row's name. It covers the row shifted by the view's offset in the
// window, and it is a child of the frame. Committing sends field 9, old and new name and number
// 1002, then closes and detaches the field. Bank "C" on row 3 renames with field 0 and number −1.
TEST_F(BrowserRename, TheFieldOpensOverTheRowAndCommitsANewName)
{
    open();
    openField(6, 7);
    CTextEdit* field = view->getNameField();
    EXPECT_EQ(field->getText(), "P7");
    const CRect row = view->rowRect(6, 7);
    EXPECT_EQ(field->getViewSize(),
              CRect(row.left + kLeft, row.top + kTop, row.right + kLeft, row.bottom + kTop));
    EXPECT_TRUE(window.frame()->isChild(field));
    field->setText("Warm Pad");
    view->SuiviValueChanged();
    EXPECT_EQ(takeLog(), (Log{"RenameChamp 9 P7 Warm Pad 1002"}));
    EXPECT_FALSE(view->isNameFieldOpen());
    EXPECT_FALSE(window.frame()->isChild(field));

    openField(0, 3);
    view->getNameField()->setText("Cee");
    view->SuiviValueChanged();
    EXPECT_EQ(takeLog(), (Log{"RenameChamp 0 C Cee -1"}));
}

// Row 7 is P7, number 1007. The wheel does nothing while the field is open, and after P0 is
// removed and the list rebuilt, the commit still names P7 and 1007.
TEST_F(BrowserRename, TheCommitRenamesThePresetTheFieldOpenedOnWhereverTheListMoved)
{
    library.makePresets(40);
    open();
    openField(6, 7); // P7, number 1007
    const CPoint presets = rowPoint(6, 3);
    window.wheel(presets.x, presets.y, -1.0f);
    EXPECT_EQ(view->getScrollOffset(6), 0) << "the list holds still under the field";
    library.presets.erase(library.presets.begin()); // another instance deleted P0
    view->InitListePreset();
    view->getNameField()->setText("Warm Pad");
    view->SuiviValueChanged();
    EXPECT_EQ(takeLog(), (Log{"RenameChamp 9 P7 Warm Pad 1007"}));
}

// Committing the unchanged text closes the field without a call, which the second openField
// asserts. A 128-character name sends nothing and leaves the text at "P7". A commit with the field
// closed also sends nothing.
TEST_F(BrowserRename, TheSameOrAnOverlongNameRenamesNothing)
{
    open();
    openField(6, 7);
    view->SuiviValueChanged();
    openField(6, 7);
    view->getNameField()->setText(std::string(128, 'x'));
    view->SuiviValueChanged();
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(view->getNameField()->getText(), "P7");
    view->SuiviValueChanged(); // closed: nothing
    EXPECT_TRUE(takeLog().empty());
}

// remember adds a reference that adopt takes over, so the view outlives removeAll. Removing the
// frame's views must also detach the name field.
TEST_F(BrowserRename, AWindowClosingWithTheFieldOpenReleasesBoth)
{
    open();
    openField(6, 7);
    view->remember(); // the view outlives the window's frame
    SharedPointer<CViewPreset> held = SharedPointer<CViewPreset>::adopt(view);
    window.frame()->removeAll();
    EXPECT_FALSE(view->getNameField()->isAttached());
}

// Ends with the field open so the fixture's teardown has to release it.
TEST_F(BrowserRename, TheWindowMayGoWithTheFieldStillOpen)
{
    open();
    openField(6, 7);
    EXPECT_TRUE(view->isNameFieldOpen()); // the fixture's window closes over it
}

// Escape closes the field and onKeyDown returns −1 so the owner can act on the key. A press on a
// bank row only closes and detaches the field; it does not tick the row.
TEST_F(BrowserRename, EscapeOrAPressOutsideClosesTheFieldWithoutRenaming)
{
    open();
    openField(6, 7);
    VstKeyCode escape{0, vst2::kKeyEscape, 0}; // the owner passes on the keys the field leaves
    EXPECT_EQ(view->onKeyDown(escape), -1);
    EXPECT_FALSE(view->isNameFieldOpen());
    openField(6, 7);
    pressRow(0, 1);
    EXPECT_FALSE(view->isNameFieldOpen());
    EXPECT_FALSE(window.frame()->isChild(view->getNameField()));
    EXPECT_EQ(view->getFlag(0, 1), 0); // that press only closed the field
    EXPECT_TRUE(takeLog().empty());
}

} // namespace
} // namespace velto::test
