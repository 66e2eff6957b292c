// The preset browser's tables, queries, edits, layout styles and drawing, over a scripted library.
#include "preset_browser_fixture.h"

#include "support/case_names.h"

#include <algorithm>

namespace velto::test
{
namespace
{

// Library fields of the columns 0..5: bank, type, author, feeling, genre, project.
constexpr int kBank = 0, kTypeField = 6, kAuthor = 1, kFeeling = 4, kGenre = 5;

// The test expects the six field columns to hold one entry each and the preset columns none. The
// getters give fixed defaults. The rebuild, right click and key press below must not query the
// library, log an edit or show a menu.
TEST_F(BrowserTest, BeforeTheFirstOpeningTheViewIsEmptyAndIgnoresEverything)
{
    setIcons();
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(view->getNbrItem(c), 1);
    EXPECT_EQ(view->getNbrItem(6), 0);
    EXPECT_EQ(view->getNbrItem(7), 0);
    EXPECT_EQ(view->IsPresetSelected(), -1);
    EXPECT_STREQ(view->GetNomPresetEdit(0), "Unknown");
    EXPECT_EQ(view->GetFactory(), 1);
    EXPECT_EQ(view->GetNumPresetCourant(-1), -1);
    EXPECT_EQ(view->getNameField()->getText(), "testTestTEST");
    EXPECT_FALSE(view->getNameField()->isAttached());

    // A rebuild and a new-preset load for the view's own type still ask nothing of the library
    // before the view has been opened.
    view->InitTablePreset(kType);
    view->ChargeNewPreset(kType);
    pressRow(6, 0, kRButton);
    VstKeyCode down{0, vst2::kKeyDown, 0};
    window.keyDown(down);
    EXPECT_EQ(library.listRequests, 0);
    EXPECT_TRUE(library.log.empty());
    EXPECT_FALSE(view->isMenuShown());
}

TEST_F(BrowserTest, OpeningBuildsEveryColumnFromTheLibrary)
{
    // Two banks plus the "All" entry give column 0 three rows, and three authors plus "All" give
    // column 2 four.
    library.lists[kBank] = {"Factory", "User"};
    library.lists[kAuthor] = {"Ann", "Bob", "Me"};
    library.makePresets(3, 998); // 998 and 999 factory, 1000 user
    // This preset becomes the current one below, and GetFavori reads back this favourite flag.
    library.presets[1].favourite = -1;
    library.current = 1;
    open();

    EXPECT_EQ(view->getPresetType(), kType);
    EXPECT_EQ(view->getNbrItem(0), 3);
    EXPECT_EQ(view->getNbrItem(2), 4);
    // Column 1 shows the type field, which this library leaves empty, so it keeps only its "All"
    // row.
    EXPECT_EQ(view->getNbrItem(1), 1); // a field without values shows only "All"
    EXPECT_EQ(view->getNbrItem(6), 3);
    // Index -1 names the "All" entry and index n names library value n. An index past the list, an
    // unknown field or a field without values answers null.
    EXPECT_STREQ(view->GetNomChamp(kBank, -1), "All");
    EXPECT_STREQ(view->GetNomChamp(kBank, 1), "User");
    EXPECT_STREQ(view->GetNomChamp(kAuthor, 2), "Me");
    EXPECT_EQ(view->GetNomChamp(kAuthor, 3), nullptr);
    EXPECT_EQ(view->GetNomChamp(9, 0), nullptr);
    EXPECT_EQ(view->GetNomChamp(3, 0), nullptr);
    // "All" is ticked in every field column and the current preset selected.
    EXPECT_EQ(view->getFlag(0, 0), 1);
    EXPECT_EQ(view->getFlag(0, 1), 0);
    // Both indices follow library.current. GetNumPresetCourant turns index 1 into preset number
    // 999, whether it is given -1 or 0.
    EXPECT_EQ(view->getCurrentIndex(), 1);
    EXPECT_EQ(view->getSelectedIndex(), 1);
    EXPECT_EQ(view->getFlag(6, 1), 1);
    EXPECT_STREQ(view->GetNomPresetEdit(0), "P1");
    EXPECT_EQ(view->GetFactory(), 1);
    EXPECT_EQ(view->GetFavori(), -1);
    EXPECT_EQ(view->GetNumPresetCourant(-1), 999);
    EXPECT_EQ(view->GetNumPresetCourant(0), 999);
    EXPECT_EQ(view->IsPresetSelected(), 1);
    // The bank filter handed to the library has one flag per bank row, "All" first and ticked.
    ASSERT_EQ(library.lastBankFilter.size(), 3u);
    EXPECT_EQ(library.lastBankFilter, (std::vector<int>{1, 0, 0}));
}

TEST_F(BrowserTest, ARebuildWithTheSameCountKeepsTheTicksAndANewCountResetsThem)
{
    library.lists[kBank] = {"A", "B", "C"};
    open();
    // Row 2 of column 0 is "B", since row 0 is "All".
    pressRow(0, 2); // ticks "B"
    ASSERT_EQ(view->getFlag(0, 2), 1);

    // With the same count of three banks, the rebuild takes the new names but keeps the tick on
    // row 2.
    library.lists[kBank] = {"X", "Y", "Z"};
    view->InitTablePreset(kType);
    EXPECT_EQ(view->getFlag(0, 2), 1);
    EXPECT_STREQ(view->GetNomChamp(kBank, 1), "Y");

    // Two banks change the row count, so the ticks fall back to "All" alone.
    library.lists[kBank] = {"X", "Y"};
    view->InitTablePreset(kType);
    EXPECT_EQ(view->getFlag(0, 0), 1);
    EXPECT_EQ(view->getFlag(0, 2), 0);

    const int before = library.listRequests;
    // A type other than the view's own is ignored without querying the library.
    view->InitTablePreset(24); // another library's rebuild
    EXPECT_EQ(library.listRequests, before);
}

TEST_F(BrowserTest, LongNamesAreBoundedAndANullNameIsEmpty)
{
    library.makePresets(2);
    library.presets[0].name = std::string(300, 'n');
    library.lists[kBank] = {std::string(200, 'b')};
    library.current = 0;
    open();
    // Preset names are cut to 127 characters and field names to 63.
    EXPECT_EQ(std::string(view->GetNomPresetEdit(0)).size(), 127u);
    EXPECT_EQ(std::string(view->GetNomChamp(kBank, 0)).size(), 63u);
    library.presets.resize(1);
    // A preset with an empty name must still list and draw.
    library.presets.push_back({"", 1001, 0, {}});
    view->InitListePreset();
    redraw(); // drawing cuts every name to its column
    EXPECT_EQ(view->getNbrItem(6), 2);
}

struct CurrentScrollCase
{
    const char* name;
    int entry; // entry of the current value in a column of 40
    int scroll;
};

void PrintTo(const CurrentScrollCase& c, std::ostream* os)
{
    *os << c.name;
}

class CurrentScroll : public BrowserTest, public ::testing::WithParamInterface<CurrentScrollCase>
{
};

TEST_P(CurrentScroll, TheCurrentValueIsScrolledIntoView)
{
    // The 39 authors plus "All", and the 40 presets, make both columns 40 entries long, more than
    // the 17 visible rows.
    library.makeList(kAuthor, 39);
    library.makePresets(40);
    const int e = GetParam().entry;
    // Author value e - 1 sits at entry e because "All" takes entry 0. The preset column has no
    // such entry, so preset e is entry e.
    library.currentFields[kAuthor] = e - 1;
    library.current = e;
    open();
    ASSERT_EQ(view->getVisibleRows(), 17);
    // In these cases an entry past row 15 is scrolled to ten rows below the top: entry 20 gives 10
    // and entry 16 gives 6. Entry 15 needs no scroll, and entry 39 stops at 23, the 40 entries
    // less the 17 visible rows.
    EXPECT_EQ(view->getScrollOffset(2), GetParam().scroll);
    EXPECT_EQ(view->getScrollOffset(6), GetParam().scroll);
}

INSTANTIATE_TEST_SUITE_P(PresetBrowser, CurrentScroll,
                         ::testing::Values(CurrentScrollCase{"Entry20", 20, 10},
                                           CurrentScrollCase{"Entry39", 39, 23},
                                           CurrentScrollCase{"Entry16", 16, 6},
                                           CurrentScrollCase{"Entry15", 15, 0}),
                         kCaseName);

TEST_F(BrowserTest, AValueTheLibraryDoesNotListMarksNothingAndKeepsTheScroll)
{
    library.makeList(kAuthor, 39);
    // Author value 25 is entry 26, scrolled to 16 so that it sits ten rows from the top.
    library.currentFields[kAuthor] = 25;
    open();
    ASSERT_EQ(view->getScrollOffset(2), 16);
    // Value 60 lies past the 39 authors, so no entry is marked and the scroll stays at 16.
    library.currentFields[kAuthor] = 60;
    view->ChargeNewPreset(kType);
    EXPECT_EQ(view->getScrollOffset(2), 16);
    view->ChargeNewPreset(24); // another library's preset
    EXPECT_EQ(view->getScrollOffset(2), 16);
}

TEST_F(BrowserTest, NamesOfTheCurrentPresetAreRemembered)
{
    library.makePresets(3);
    library.current = 2;
    open();
    EXPECT_STREQ(view->GetNomPresetEdit(1), "P2");
    library.current = -1;
    view->InitListePreset();
    // With no current preset, index 0 falls back to "Unknown" while index 1 keeps the last known
    // name, "P2".
    view->MiseAJourCurrentPreset(kType, -1);
    EXPECT_EQ(view->IsPresetSelected(), -1);
    EXPECT_STREQ(view->GetNomPresetEdit(0), "Unknown");
    EXPECT_STREQ(view->GetNomPresetEdit(1), "P2");
    EXPECT_EQ(view->GetFactory(), 0);
    // A current index past the three presets also clears the remembered name and the preset
    // number.
    library.current = 7; // past the list
    view->MiseAJourCurrentPreset(kType, -1);
    EXPECT_STREQ(view->GetNomPresetEdit(1), "Unknown");
    EXPECT_EQ(view->GetNumPresetCourant(-1), -1);
}

struct MultipleCase
{
    const char* name;
    std::vector<int> genres; // genre index of each selected preset
    int answer;
};

void PrintTo(const MultipleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Multiple : public BrowserTest, public ::testing::WithParamInterface<MultipleCase>
{
};

TEST_P(Multiple, IsMultipleAnswersTheSharedValueOnly)
{
    const auto& genres = GetParam().genres;
    library.makePresets(5);
    for (size_t i = 0; i < genres.size(); ++i)
        library.presets[i].fields[kGenre] = genres[i];
    open();
    // Each control-left-click adds a preset row to the selection; with no genres, nothing is
    // selected.
    for (size_t i = 0; i < genres.size(); ++i)
        pressRow(6, static_cast<int>(i), kLButton | kControl);
    // IsMultiple answers the genre when every selected preset shares it. It answers -1 for mixed
    // values, an empty selection or field 9.
    EXPECT_EQ(view->IsMultiple(kGenre), GetParam().answer);
    EXPECT_EQ(view->IsMultiple(9), -1);
}

INSTANTIATE_TEST_SUITE_P(PresetBrowser, Multiple,
                         ::testing::Values(MultipleCase{"TwoSharingOneValue", {3, 3}, 3},
                                           MultipleCase{"ValuesABA", {1, 2, 1}, -1},
                                           MultipleCase{"NothingSelected", {}, -1}),
                         kCaseName);

TEST_F(BrowserTest, EditsReachTheLibraryForTheSelectedPresets)
{
    library.makePresets(3);
    library.current = 1;
    open();
    char bank[] = "Bank", empty[] = "", name[] = "New";
    // The presets here are numbered from 1000, so current index 1 is 1001, and empty text fields
    // appear in the log as null.
    view->SaveEditPreset(bank, empty, empty, empty, empty, empty, name, 1);
    // SaveAsEditPreset logs a DuplicatePreset of 1001 and then edits the copy, numbered 1500.
    // Where SaveEditPreset logged its last argument, 1, the copy gets 0.
    view->SaveAsEditPreset(bank, empty, empty, empty, empty, empty, name);
    // MakeFavori sends only the favourite flag, so both texts log as null.
    view->MakeFavori(1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"ChangeNomChamp Bank New 1 1001", "DuplicatePreset 1001",
                                                   "ChangeNomChamp Bank New 0 1500",
                                                   "ChangeNomChamp null null 1 1001"}));
    // Both multiple edits name only presets 1000 and 1002, so the current preset, 1001, is not
    // among those edited.
    pressRow(6, 0, kLButton | kControl);
    pressRow(6, 2, kLButton | kControl);
    view->MakeFavoriMultiple(-1);
    pressRow(6, 0, kLButton | kControl);
    pressRow(6, 2, kLButton | kControl);
    view->SaveMultiple(bank, empty, empty, empty, empty, empty, 0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "ChangeNomChamp null null -1 1000", "ChangeNomChamp null null -1 1002",
                             "ChangeNomChamp Bank null 0 1000", "ChangeNomChamp Bank null 0 1002"}));

    // Without a selected preset the single edits ask nothing.
    library.current = -1;
    // With no current preset, the single edits must log nothing.
    view->InitListePreset();
    view->MiseAJourCurrentPreset(kType, -1);
    view->SaveEditPreset(bank, empty, empty, empty, empty, empty, name, 1);
    view->MakeFavori(1);
    EXPECT_TRUE(takeLog().empty());
}

// --- Layout styles and drawing
// ------------------------------------------------------------------------------

struct TitleCase
{
    const char* name;
    int style;
    int type;
    const char* column3;
    const char* column5;
};

void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Titles : public ::testing::TestWithParam<TitleCase>
{
};

// The titles of columns 3 and 5 depend on both the style and the library type given to
// InitTablePresetMajCurrent. Style 4 with type 7 leaves both titles empty.
TEST_P(Titles, FollowTheStyleAndTheLibraryType)
{
    KitResources resources;
    ScriptedLibrary library;
    CInterfaceEffetVst proxy(&library);
    auto view = SharedPointer<CViewPreset>::adopt(
        new CViewPreset(nullptr, CRect(0, 0, 700, 400), nullptr, 1, &proxy, nullptr, GetParam().style, 1.0));
    view->InitTablePresetMajCurrent(GetParam().type);
    EXPECT_EQ(view->getTitle(3), GetParam().column3);
    EXPECT_EQ(view->getTitle(5), GetParam().column5);
}

INSTANTIATE_TEST_SUITE_P(PresetBrowser, Titles,
                         ::testing::Values(TitleCase{"Style0Programs", 0, 1, "SUB TYP", "BPM"},
                                           TitleCase{"Style0Kits", 0, 2, "FEELING", "PROJECT"},
                                           TitleCase{"Style0Drums", 0, 14, "SYNTHESIS", "REC. GATE"},
                                           TitleCase{"Style0Other", 0, 24, "FEELING", "PROJECT"},
                                           TitleCase{"Style4Patterns", 4, 24, "FEELING", "PROJECT"},
                                           TitleCase{"Style4OtherKeepsEmptyTitles", 4, 7, "", ""},
                                           TitleCase{"Style3Type40", 3, 40, "FEELING", "PROJECT"},
                                           TitleCase{"Style6Any", 6, 99, "FEELING", "PROJECT"}),
                         kCaseName);

struct GeometryCase
{
    const char* name;
    int style;
    double factor;
    CRect column0, column6; // first row span of each column
    int rows;
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.name;
}

class Geometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(Geometry, ColumnsFollowTheStyleAndScaleOutsideStyle0)
{
    KitResources resources;
    ScriptedLibrary library;
    CInterfaceEffetVst proxy(&library);
    const GeometryCase& g = GetParam();
    auto view = SharedPointer<CViewPreset>::adopt(
        new CViewPreset(nullptr, CRect(0, 0, 900, 600), nullptr, 1, &proxy, nullptr, g.style, g.factor));
    // rowRect gives the first row's span in column 0 and in preset column 6. The style 0 case
    // passes a factor of 2.0 yet keeps unscaled spans, and it shows 16 rows where styles 4 and 3
    // show 17.
    EXPECT_EQ(view->rowRect(0, 0), g.column0);
    EXPECT_EQ(view->rowRect(6, 0), g.column6);
    EXPECT_EQ(view->getVisibleRows(), g.rows);
}

INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, Geometry,
    ::testing::Values(GeometryCase{"Style0Unscaled", 0, 2.0, {25, 150, 125, 167}, {643, 150, 843, 167}, 16},
                      GeometryCase{"Style4", 4, 1.0, {20, 120, 105, 133}, {548, 120, 681, 133}, 17},
                      GeometryCase{"Style5Scaled", 5, 1.5, {45, 180, 186, 205}, {927, 180, 1122, 205}, 16},
                      GeometryCase{"Style3Truncated", 3, 0.33, {33, 132, 99, 145}, {447, 132, 579, 145}, 17}),
    kCaseName);

// The fixture's view gives these role colours. Views of styles 3 and 2, built on the same library,
// give other colours for their roles.
TEST_F(BrowserTest, ColoursFollowTheStyle)
{
    EXPECT_EQ(rgbOf(view->getColor(CViewPreset::kDisabledText)), 0x5F5F5Fu);
    EXPECT_EQ(rgbOf(view->getColor(CViewPreset::kSelectedFrame)), 0x141414u);
    EXPECT_EQ(rgbOf(view->getColor(CViewPreset::kTitleText)), 0x1E1E1Eu);
    KitResources kit;
    CInterfaceEffetVst other(&library);
    auto style3 = SharedPointer<CViewPreset>::adopt(
        new CViewPreset(nullptr, CRect(0, 0, 10, 10), nullptr, 1, &other, nullptr, 3, 1.0));
    auto style2 = SharedPointer<CViewPreset>::adopt(
        new CViewPreset(nullptr, CRect(0, 0, 10, 10), nullptr, 1, &other, nullptr, 2, 1.0));
    EXPECT_EQ(rgbOf(style3->getColor(CViewPreset::kCurrentDisabledText)), 0x4AD7B1u);
    EXPECT_EQ(rgbOf(style3->getColor(CViewPreset::kTitleText)), 0x464646u);
    EXPECT_EQ(rgbOf(style2->getColor(CViewPreset::kEnabledFill)), 0xAAAAAAu);
    EXPECT_EQ(rgbOf(style2->getColor(CViewPreset::kSelectedCurrentFill)), 0x4C8126u);
    EXPECT_EQ(rgbOf(style2->getColor(CViewPreset::kCurrentFill)), 0x83B34Fu);
}

TEST(PresetBrowserButtons, EverySetImagePlacesAllThreeButtons)
{
    KitResources resources;
    ScriptedLibrary library;
    CInterfaceEffetVst proxy(&library);
    auto view = SharedPointer<CViewPreset>::adopt(
        new CViewPreset(nullptr, CRect(0, 0, 700, 400), nullptr, 1, &proxy, nullptr, 0, 1.0));
    // optionRect 0, 1 and 2 hold the buttons set with kinds 7, 6 and 8. The factory button starts
    // at x 166, the star follows 2 pixels after it, and the reject button follows 10 pixels after
    // the star: 196 + 2 = 198 and 210 + 10 = 220.
    auto starStrip = plainStrip(12, 10, {0xffffff, 0});
    auto rejectStrip = plainStrip(8, 10, {0xffffff, 0});
    auto factoryStrip = plainStrip(30, 14, {0xffffff, 0});
    view->SetImage(7, 2, starStrip.get());
    view->SetImage(6, 2, rejectStrip.get());
    // While the factory strip is unset its width is 0, so the star sits at 166 + 0 + 2 = 168.
    EXPECT_EQ(view->optionRect(0), CRect(168, 90, 180, 100)); // factory button still 0 wide
    view->SetImage(8, 2, factoryStrip.get());
    EXPECT_EQ(view->optionRect(2), CRect(166, 90, 196, 104));
    EXPECT_EQ(view->optionRect(0), CRect(198, 90, 210, 100));
    EXPECT_EQ(view->optionRect(1), CRect(220, 90, 228, 100));
    view->SetImage(5, 2, factoryStrip.get()); // not a kind of the view: stores nothing
    EXPECT_EQ(view->optionRect(2), CRect(166, 90, 196, 104));
    view->SetImage(8, 0, factoryStrip.get()); // a count below 1 counts as 1
    // With a count of 2 the factory button is 14 high. Counted as 1, it takes twice that, 28, so
    // its bottom moves from 104 to 118.
    EXPECT_EQ(view->optionRect(2), CRect(166, 90, 196, 118));
}

TEST_F(BrowserTest, RowColoursTellSelectedCurrentEnabledAndDisabledApart)
{
    setIcons();
    library.lists[kBank] = {"A", "B", "C", "D"};
    // In column 0, "A" and "C" are enabled while "B" and "D" are not. "B" is disabled but current
    // and gets the current fill; "C" is ticked and gets the selected fill.
    library.enabled[kBank] = {1, 0, 1, 0};
    library.currentFields[kBank] = 1; // "B" is the current preset's bank
    library.makePresets(3);
    library.current = 1;
    open();
    pressRow(0, 3); // tick "C"
    redraw();
    const auto color = [&](CViewPreset::ColorRole role) { return rgbOf(view->getColor(role)); };
    EXPECT_EQ(rowFill(0, 0), color(CViewPreset::kEnabledFill));  // "All"
    EXPECT_EQ(rowFill(0, 1), color(CViewPreset::kEnabledFill));  // "A"
    EXPECT_EQ(rowFill(0, 2), color(CViewPreset::kCurrentFill));  // "B": current, disabled
    EXPECT_EQ(rowFill(0, 3), color(CViewPreset::kSelectedFill)); // "C": ticked
    EXPECT_EQ(rowFill(0, 4), color(CViewPreset::kDisabledFill)); // "D"
    EXPECT_EQ(rowFill(6, 0), color(CViewPreset::kEnabledFill));
    // Preset row 1 is both current and selected, which has a role of its own.
    EXPECT_EQ(rowFill(6, 1), color(CViewPreset::kSelectedCurrentFill));

    // With current-preset-only on, the tick on "C" and the other presets draw as disabled, and the
    // current preset loses its selected fill.
    view->SetCurrentPresetOnly(1);
    redraw();
    EXPECT_EQ(rowFill(0, 3), color(CViewPreset::kDisabledFill));
    EXPECT_EQ(rowFill(6, 0), color(CViewPreset::kDisabledFill));
    EXPECT_EQ(rowFill(6, 1), color(CViewPreset::kCurrentFill));
}

struct ThumbCase
{
    const char* name;
    int presets;
    int scroll;
    int thumbTop;    // pixels below the first row
    int thumbHeight; // pixels
};

void PrintTo(const ThumbCase& c, std::ostream* os)
{
    *os << c.name;
}

class Thumb : public BrowserTest, public ::testing::WithParamInterface<ThumbCase>
{
};

TEST_P(Thumb, SizeAndPlaceFollowTheScroll)
{
    setIcons();
    library.makePresets(GetParam().presets);
    open();
    // Each PressFlecheKb(0) call here is expected to scroll the preset column one row further
    // down.
    for (int i = 0; i < GetParam().scroll; ++i)
        view->PressFlecheKb(0);
    redraw();
    ASSERT_TRUE(view->isScrollBarShown());
    const CRect thumb = view->thumbRect();
    // The cases fit a thumb as tall as the 17 visible rows less the hidden ones, at 13 pixels a
    // row and never below one row. Twenty presets give (17 - 3) x 13 = 182, while 34 and 40
    // presets hide at least 17 rows and get 13. Scrolled three rows, twenty presets put the top 3
    // x 13 = 39 pixels down.
    EXPECT_EQ(thumb.top - 120, GetParam().thumbTop);
    EXPECT_EQ(thumb.getHeight(), GetParam().thumbHeight);
    EXPECT_EQ(thumb.left, 682);
    // The thumb is filled with the selected-fill colour.
    EXPECT_EQ(pixelAt(thumb.left + 4, thumb.top + 4), rgbOf(view->getColor(CViewPreset::kSelectedFill)));
}

// Row height 13, 17 visible rows: int(12 / 40 x 17 x 13 + 0.5) = 66.
INSTANTIATE_TEST_SUITE_P(PresetBrowser, Thumb,
                         ::testing::Values(ThumbCase{"FortyScrolledTwelve", 40, 12, 66, 13},
                                           ThumbCase{"TwentyScrolledThree", 20, 3, 39, 182},
                                           ThumbCase{"ThirtyFourIsOneRow", 34, 0, 0, 13},
                                           ThumbCase{"SeventeenFillsTheTrack", 17, 0, 0, 221}),
                         kCaseName);

TEST_F(BrowserTest, ShortColumnsHaveNoArrowsAndNoScrollBar)
{
    setIcons();
    // Sixteen presets fit in the 17 visible rows, so no scroll bar shows. The type column's 30
    // values plus "All" overflow them.
    library.makePresets(16);
    library.makeList(kTypeField, 30);
    open();
    redraw();
    EXPECT_FALSE(view->isScrollBarShown());
    // The type column scrolls: its down arrow shows (sub-image 0), its up arrow not yet.
    const CRect down = view->downArrowRect(1);
    const CRect up = view->upArrowRect(1);
    EXPECT_EQ(pixelAt(down.left + 2, down.top + 2), 0xa0a0a0u);
    EXPECT_NE(pixelAt(up.left + 2, up.top + 2), 0xa0a0a0u);
    // The preset column fits, so its down arrow draws no icon either.
    const CRect presetDown = view->downArrowRect(6);
    EXPECT_NE(pixelAt(presetDown.left + 2, presetDown.top + 2), 0xa0a0a0u);
}

TEST_F(BrowserTest, AScrolledFieldColumnKeepsAllOnTheFirstRow)
{
    setIcons();
    library.makeList(kFeeling, 30);
    open();
    // Five downward wheel steps over column 3 scroll it by five rows.
    for (int i = 0; i < 5; ++i)
        window.wheel(rowPoint(3, 4).x, rowPoint(3, 4).y, -1.0f);
    ASSERT_EQ(view->getScrollOffset(3), 5);
    // Row 0 ticks "All" whatever the scroll. Ticking a value afterwards clears that tick.
    pressRow(3, 0);
    EXPECT_EQ(view->getFlag(3, 0), 1);
    pressRow(3, 1); // entry 1 + 5
    EXPECT_EQ(view->getFlag(3, 6), 1);
    EXPECT_EQ(view->getFlag(3, 0), 0);
}

TEST_F(BrowserTest, WithoutBackgroundNothingIsDrawn)
{
    library.makePresets(3);
    // A view built with a null background draws nothing, so every byte of the offscreen stays
    // zero.
    auto bare = SharedPointer<CViewPreset>::adopt(
        new CViewPreset(&owner, CRect(0, 0, 200, 100), nullptr, 1, &proxy, nullptr, 4, 1.0));
    bare->InitTablePresetMajCurrent(kType);
    auto context = COffscreenContext::create(200, 100);
    bare->draw(context.get());
    context->endDraw();
    cairo_surface_t* surface = context->getBitmap()->getPlatformBitmap()->surface();
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    EXPECT_TRUE(std::all_of(data, data + cairo_image_surface_get_stride(surface) * 100,
                            [](unsigned char b) { return b == 0; }));
    // The rebuild after that draw is not held up.
    bare->InitTablePreset(kType);
    EXPECT_EQ(bare->getNbrItem(6), 3);
}

} // namespace
} // namespace velto::test
