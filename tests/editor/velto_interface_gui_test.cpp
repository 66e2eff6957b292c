// The window's skin table on the control factory: lists built once at the first request of their kind with
// the settings of that moment, pictures from the bitmap cache, and a bundle without pictures.
#include "controls/bitmap_cache.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/resources.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace velto
{
namespace
{

/// A resource folder with a few pictures of the bundle, at their manifest sizes.
class SkinTableWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each entry pairs a bitmap number with the pixel size its file is written at, so tests
        // can compare the sizes the table reads back.
        struct Picture
        {
            int32_t number, width, height;
        };
        constexpr Picture kPictures[] = {{9, 40, 2600},     {10009, 40, 2600}, {8, 52, 3380},
                                         {10008, 52, 3380}, {10, 104, 490},    {10010, 104, 490}};
        for (const Picture& p : kPictures)
        {
            CBitmap picture(p.width, p.height);
            // The name comes from gui::bitmapFileName, so the table's lookup finds the same file
            // once the override below points at this folder.
            ASSERT_TRUE(picture.getPlatformBitmap()->writePng(folder_.file(gui::bitmapFileName(p.number))));
        }
        // This runs only after every picture is written, so the test body sees the whole set.
        gui::setResourceFolderOverride(folder_.path());
    }
    void TearDown() override
    {
        // Emptying the cache makes each test load its pictures from its own folder rather than
        // reuse bitmaps from an earlier one.
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }

    // Each test gets a fresh temporary folder.
    velto::test::TempDir folder_;
};

TEST_F(SkinTableWindow, AListIsBuiltOnceWithTheSettingsOfItsFirstRequest)
{
    CVeltoInterfaceGUI table(nullptr);
    // These settings are the ones in force at the first knob request, so they decide which strip
    // the knob list uses.
    table.setTypeGUI(0, 0, 0, 1.0);
    CTypeBoutonRotatif* knob = table.GetTypeBoutonRotatif(0);
    ASSERT_NE(knob, nullptr);
    // Comparing pointers shows the record holds the cache's own bitmap.
    EXPECT_EQ(knob->Strip, CGestionBitMap::getBitmap(9, 0, 0, 1.0, nullptr, 1));
    EXPECT_EQ(knob->StripWidth, 40);
    EXPECT_EQ(knob->FrameHeight, 40);

    // Changing the settings after the knob list exists must leave that list as it is.
    table.setTypeGUI(1, 1, 2, 1.0);
    EXPECT_EQ(table.GetTypeBoutonRotatif(0), knob) << "no second build";
    EXPECT_EQ(table.GetTypeBoutonRotatif(0)->Strip, CGestionBitMap::getBitmap(9, 0, 0, 1.0, nullptr, 1));
    EXPECT_NE(table.GetTypeBoutonRotatif(3), nullptr);
    EXPECT_EQ(table.GetTypeBoutonRotatif(4), nullptr) << "four knob records, not eight";

    // A kind first asked for now follows the new knob choice.
    CTypeBoutonRotatifDouble* dual = table.GetTypeBoutonRotatifDouble(0);
    ASSERT_NE(dual, nullptr);
    // The double knob is first requested after the second setTypeGUI, so it takes pictures 10010
    // and 10008.
    EXPECT_EQ(dual->Ring, CGestionBitMap::getBitmap(10010, 0, 0, 1.0, nullptr, 1));
    EXPECT_EQ(dual->KnobStrip, CGestionBitMap::getBitmap(10008, 0, 0, 1.0, nullptr, 1));
    EXPECT_EQ(dual->RingFrameHeight, 98);
}

TEST_F(SkinTableWindow, StartsWithTheFirstSkinAndHasNoOlderKeyboard)
{
    CVeltoInterfaceGUI table(nullptr);
    // With no setTypeGUI call, these helpers return their input unchanged.
    EXPECT_EQ(table.gestionFullReduced(30), 30);
    EXPECT_EQ(table.gestionKnobReduced(9), 9);
    EXPECT_EQ(table.gestionFondReduced(401), 401);
    EXPECT_EQ(table.GetTypeClavier(0), nullptr);
    EXPECT_EQ(table.GetTypeBoutonText(0), nullptr);
    EXPECT_EQ(CVeltoInterfaceGUI::TraiteFactor(220), 189);
}

TEST_F(SkinTableWindow, ABundleWithoutPicturesGivesRecordsOfSizeZero)
{
    // This folder is never created, so no picture can load.
    gui::setResourceFolderOverride(folder_.file("nothing-here"));
    CVeltoInterfaceGUI table(nullptr);
    table.setTypeGUI(1, 0, 1, 1.0);
    // The record still exists when its picture is missing, with every size at zero rather than a
    // null record.
    const CTypeSwitchXPos* selector = table.GetTypeSwitchXPos(5);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->Width, 0);
    EXPECT_EQ(selector->PictureHeight, 0);
    const CTypeClavierNouveau* keyboard = table.GetTypeClavierNouveau(0);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Height, 0);
    ASSERT_NE(table.GetTypeChoix(15), nullptr);
    EXPECT_EQ(table.GetTypeChoix(15)->Width, 0);
}

} // namespace
} // namespace velto
