// The preset browser over a real program library: a copy of the preset tests' fixture library behind a
// plug-in stand-in that routes the browser's requests to the library, as a plug-in that serves them would.
#include "preset_browser_fixture.h"

#include "presets/recording_callback.h"
#include "presets/test_files.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace velto::test
{
namespace
{

// Stands in for a plug-in by forwarding each overridden request to the CGestionPreset library it
// was built with. The leading int argument of every override is dropped, and the pointer and text
// arguments pass through unchanged. Where the library call gives nothing back, the override
// returns 0, so the browser sees success whatever the library did.
class LibraryPlugin : public NullPlugin
{
public:
    // Keeps only a reference, so the library must outlive the plug-in. The fixture declares
    // library before plugin, which builds it first and destroys it last.
    explicit LibraryPlugin(CGestionPreset& library) : library_(library) {}

    int RetourneUseFactory(int, int option) override { return library_.RetourneUseFactory(option); }
    // Forwards the option unchanged and always answers 0.
    int ChangementUsine(int, int option) override
    {
        library_.ChangementUsine(option);
        return 0;
    }
    int RetourneNbrListeChamp(int, int field) override { return library_.RetourneNbrListeChamp(field); }
    int RetourneNomListeChamp(int, int field, char* text, int index) override
    {
        library_.RetourneNomListeChamp(field, text, index);
        return 0;
    }
    // The six pointers go to the library as they are, so whatever the library writes through them
    // reaches the browser's own variables.
    int RetourneNbrListePresetSelect(int, int* b, int* c, int* d, int* e, int* f, int* g) override
    {
        return library_.RetourneNbrListePresetSelect(b, c, d, e, f, g);
    }
    const char* RetourneNomPresetListSelect(int, int index) override
    {
        return library_.RetourneNomPresetListSelect(index);
    }
    int RetourneNumPresetListSelect(int, int index) override
    {
        return library_.RetourneNumPresetListSelect(index);
    }
    int RetourneIndexChampCourant(int, int field, int number) override
    {
        return library_.RetourneIndexChampCourant(field, number);
    }
    int* getListChampEnable(int, int field, int* b, int* c, int* d, int* e, int* f, int* g) override
    {
        return library_.getListChampEnable(field, b, c, d, e, f, g);
    }
    // The row arguments, name and number are forwarded in the same order the browser gave them;
    // the reply is always 0.
    int EffaceChamp(int, int field, int* b, int* c, int* d, int* e, int* f, int* g, char* text,
                    int number) override
    {
        library_.EffaceChamp(field, b, c, d, e, f, g, text, number);
        return 0;
    }
    int RenameChamp(int, int field, int* b, int* c, int* d, int* e, int* f, int* g, char* before, char* after,
                    int number) override
    {
        library_.RenameChamp(field, b, c, d, e, f, g, before, after, number);
        return 0;
    }
    // Only the first int is dropped; the text fields, favourite value and preset number reach
    // ChangeNomChamp unchanged.
    int ChangeNomChamp(int, char* bank, char* author, char* type, char* genre, char* feeling, char* project,
                       char* name, int favourite, int number) override
    {
        library_.ChangeNomChamp(bank, author, type, genre, feeling, project, name, favourite, number);
        return 0;
    }
    int LecturePresetMaj(int, int number) override { return library_.LecturePresetMaj(number); }

private:
    CGestionPreset& library_;
};

// Builds a real library over a temporary copy of the preset tests' data. It then puts a
// CViewPreset at the frame's origin that talks to the library through LibraryPlugin and
// CInterfaceEffetVst.
class BrowserOverLibrary : public ::testing::Test
{
protected:
    // The type passed to every InitTablePresetMajCurrent and MiseAJourCurrentPreset call, so the
    // table and the per-row lookups agree.
    static constexpr int kType = 1;

    BrowserOverLibrary()
    {
        // The copy must come before SetPtInstall and InitImageDisquePresets, so the library scans
        // the copied files; tests that rename or delete then change only the temporary copy.
        std::filesystem::copy(std::string(velto::build::kSourceDir) + "/tests/presets/data/library",
                              root.path(), std::filesystem::copy_options::recursive);
        library.SetPtInstall(factory.c_str(), user.c_str());
        library.SetPtrZoneChunk(&zone);
        library.InitImageDisquePresets();
        background = plainStrip(720, 400, {0x2a2e33});
        // The view sits at (0,0) in a window of the same size, so view coordinates and window
        // coordinates are the same here. The fixture keeps only a raw pointer after addView.
        view =
            new CViewPreset(nullptr, CRect(0, 0, 720, 400), nullptr, 463, &proxy, background.get(), 4, 1.0);
        window.frame()->addView(view);
        star = plainStrip(9, 9, {0xf0c020, 0x505030});
        reject = plainStrip(9, 9, {0xd03030, 0x503030});
        // The star and reject strips go in before InitTablePresetMajCurrent builds the table.
        view->SetImage(7, 2, star.get());
        view->SetImage(6, 2, reject.get());
        view->InitTablePresetMajCurrent(kType);
    }

    // Moves the view's current preset to each row in turn and reads its name, so the current
    // preset is left on the last row. It gives the preset column top to bottom, one entry per
    // getNbrItem(6).
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < view->getNbrItem(6); ++i)
        {
            view->MiseAJourCurrentPreset(kType, i);
            names.push_back(view->GetNomPresetEdit(0));
        }
        return names;
    }
    // Starts at index -1 and stops at the first null name. For the bank field this gives "All"
    // first, then the library's banks, which matches row numbering in column 0.
    std::vector<std::string> column(int field) const
    {
        std::vector<std::string> names;
        for (int i = -1; const char* name = view->GetNomChamp(field, i); ++i)
            names.push_back(name);
        return names;
    }
    // Returns the number of rows when the name is missing, because std::find then gives end(). It
    // also moves the current preset through rows().
    int rowOf(const std::string& name) const
    {
        const auto names = rows();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Picks a point 80% across the row and halfway down. For a row from x=20 to x=120 that is
    // x=100.
    CPoint rowPoint(int column, int row) const
    {
        const CRect r = view->rowRect(column, row);
        return CPoint(r.left + r.getWidth() * 0.8, (r.top + r.bottom) / 2);
    }
    // A press is a down and an up at the same point; left button unless told otherwise.
    void pressRow(int column, int row, int32_t buttons = kLButton)
    {
        const CPoint p = rowPoint(column, row);
        window.mouseDown(p.x, p.y, buttons);
        window.mouseUp(p.x, p.y, buttons);
    }
    void pressCentre(const CRect& r)
    {
        const CPoint p = r.getCenter();
        window.mouseDown(p.x, p.y, kLButton);
        window.mouseUp(p.x, p.y, kLButton);
    }
    // Renames through the UI: a right press, menu item 1, and a redraw so the name field opens.
    // The ASSERT_TRUE only returns from this helper, so a test goes on even if the field never
    // opened.
    void rename(int column, int row, const std::string& text)
    {
        pressRow(column, row, kRButton);
        pressCentre(view->menuItemRect(1));
        view->invalid();
        window.idle();
        ASSERT_TRUE(view->isNameFieldOpen());
        view->getNameField()->setText(text);
        view->SuiviValueChanged();
    }
    // The user path ends in a slash, so 1001 reads "User/preset1001.inf" under the temporary root.
    std::string info(int number) const { return readFile(user + "preset" + std::to_string(number) + ".inf"); }

    KitResources resources;
    TempDir root;
    // Declared after root, so root is built before these paths are formed.
    std::string factory = root.file("Factory/");
    std::string user = root.file("User/");
    // Zero-initialised; only its address is handed to the library.
    InfoPreset zone{};
    RecordingCallback callback;
    // Built after callback and before plugin and proxy, which depend on it in that order.
    CGestionPreset library{&callback, kTypeProgramme};
    LibraryPlugin plugin{library};
    CInterfaceEffetVst proxy{&plugin};
    gui::HeadlessFrame window{CRect(0, 0, 720, 400)};
    SharedPointer<CBitmap> background, star, reject;
    CViewPreset* view = nullptr;
};

// Checks the browser shows exactly the library's selection list, in the library's order, and that
// the bank column holds "All", "User" and "Factory".
TEST_F(BrowserOverLibrary, RowsAreTheLibrarysSortedSelection)
{
    std::vector<std::string> expected;
    for (const InfoPreset& preset : library.selectionList())
        expected.push_back(preset.NomPreset);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(view->getNbrItem(6), static_cast<int>(library.sortedPresets().size()));
    const auto banks = column(0);
    EXPECT_EQ(banks.front(), "All");
    EXPECT_NE(std::find(banks.begin(), banks.end(), "User"), banks.end());
    EXPECT_NE(std::find(banks.begin(), banks.end(), "Factory"), banks.end());
}

// Ticks the "User" bank and checks each listed preset number is 1000 or higher, with the user
// presets present and "Lead" gone.
TEST_F(BrowserOverLibrary, ABankFilterListsOnlyItsPresets)
{
    const auto banks = column(0);
    const int userRow = static_cast<int>(std::find(banks.begin(), banks.end(), "User") - banks.begin());
    pressRow(0, userRow);
    const auto names = rows();
    ASSERT_FALSE(names.empty());
    // Indexes names by the same loop counter, which relies on rows() having returned one name per
    // item.
    for (int i = 0; i < view->getNbrItem(6); ++i)
    {
        view->MiseAJourCurrentPreset(kType, i);
        EXPECT_GE(view->GetNumPresetCourant(0), 1000) << names[i];
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "My Pad"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "My Bass"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Lead"), names.end());
}

// Renames through the browser, then reads the preset's information file from disk for the new name
// line and checks the list shows the new name instead of the old one.
TEST_F(BrowserOverLibrary, RenamingAPresetEndsInItsInformationFile)
{
    rename(6, rowOf("My Pad"), "Warm Pad");
    EXPECT_NE(info(1001).find("!NOM_PRESET#Warm Pad#\n"), std::string::npos);
    const auto names = rows();
    EXPECT_NE(std::find(names.begin(), names.end(), "Warm Pad"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "My Pad"), names.end());
}

// A bank rename must reach both user preset files and replace "User" in the bank column.
TEST_F(BrowserOverLibrary, RenamingABankRenamesItInEveryUserPreset)
{
    const auto banks = column(0);
    const int userRow = static_cast<int>(std::find(banks.begin(), banks.end(), "User") - banks.begin());
    rename(0, userRow, "Mine");
    for (int number : {1001, 1002})
        EXPECT_NE(info(number).find("!NOM_BANQUE#Mine#\n"), std::string::npos) << number;
    const auto after = column(0);
    EXPECT_NE(std::find(after.begin(), after.end(), "Mine"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "User"), after.end());
}

TEST_F(BrowserOverLibrary, MarksAndDeletionReachTheLibrary)
{
    // A draw is needed first, since starRange is only known after the rows are drawn.
    view->invalid();
    window.idle();
    const int row = rowOf("My Bass");
    const auto starRange = view->starRange();
    ASSERT_LT(starRange.first, starRange.second);
    // No window offset is added, since the view is at the origin; two pixels inside the star's
    // start is on the icon.
    const CPoint starPoint(starRange.first + 2, rowPoint(6, row).y);
    window.mouseDown(starPoint.x, starPoint.y, kLButton);
    window.mouseUp(starPoint.x, starPoint.y, kLButton);
    // The star press must reach the library as a changed field value for preset 1002.
    EXPECT_EQ(library.RetourneIndexChampCourant(10, 1002), 1);

    // Menu item 0 followed by "Yes" deletes; the file then holds the library's removed marker and
    // the name leaves the list.
    pressRow(6, row, kRButton);
    pressCentre(view->menuItemRect(0));
    pressCentre(view->yesRect());
    EXPECT_EQ(info(1002), "!removed#");
    const auto names = rows();
    EXPECT_EQ(std::find(names.begin(), names.end(), "My Bass"), names.end());
}

} // namespace
} // namespace velto::test
