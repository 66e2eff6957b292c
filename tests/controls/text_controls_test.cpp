// The text label and the text field: the plug-in's display text behind a prefix, the bounded shown text,
// updates while typing, and the report at every end of editing.
#include "controls/text_controls.h"

#include "controls_fixture.h"

#include <string>

namespace velto::test
{
namespace
{

constexpr int32_t kVersionTag = 427;
constexpr int32_t kNameTag = 375;

class TextControls : public ControlsTest
{
};

// The fifth argument picks the prefix: 0 shows the bare display text and 1 puts "Ver. " in front
// of it. The label reads the plug-in's display text at each idle after an update.
TEST_F(TextControls, ALabelShowsItsPrefixAndTheDisplayTextCurrentAtDrawing)
{
    CAfficheTexte* plain = skins.InitAfficheTexte(10, 10, kVersionTag, 0, &log, nullptr);
    CAfficheTexte* prefixed = skins.InitAfficheTexte(10, 40, kVersionTag, 1, &log, nullptr);
    plugin.valueText = "1.0";
    idle();
    EXPECT_STREQ(plain->shownText(), "1.0");
    EXPECT_STREQ(prefixed->shownText(), "Ver. 1.0");
    plugin.valueText = "2.0";
    // The value passed with the update (0.3) is not shown. The label redraws from whatever display
    // text the plug-in holds at that moment.
    skins.MiseAjourComposantGraphique(kVersionTag, 0.3f);
    idle();
    EXPECT_STREQ(plain->shownText(), "2.0");
    EXPECT_TRUE(log.entries.empty()) << "a label reports nothing";
    // A point inside the label, which sits at (10, 10), maps to no parameter index, so the lookup
    // gives -1.
    EXPECT_EQ(skins.GetIndexVST(20, 15), -1);

    // A 300-character display text checks the bound. Behind the five-character prefix only 250
    // characters remain, so the shown text is "Ver. " followed by 250 x.
    plugin.valueText = std::string(300, 'x');
    skins.MiseAjourComposantGraphique(kVersionTag, 0.0f);
    idle();
    EXPECT_EQ(std::string(prefixed->shownText()), "Ver. " + std::string(250, 'x'));
}

TEST_F(TextControls, AFieldStartsEmptyAndTakesTheDisplayTextAtEachUpdate)
{
    // A field shows nothing until its first update. Creating it does not pull the display text.
    CEditTexte* field = skins.InitEditTexte(10, 10, kNameTag, 0, &log, nullptr);
    EXPECT_EQ(field->getText(), "");
    plugin.valueText = "Pad One";
    skins.MiseAjourComposantGraphique(kNameTag, 0.0f);
    EXPECT_EQ(field->getText(), "Pad One");

    window.click(20, 15, kRButton); // any button starts editing
    EXPECT_TRUE(field->isEditing());
    window.type("x");
    // An update that arrives while typing replaces the edit text. The typed "x" is lost and the
    // field shows "Lead".
    plugin.valueText = "Lead";
    skins.MiseAjourComposantGraphique(kNameTag, 0.0f);
    EXPECT_EQ(field->getEditText(), "Lead");
    window.keyDown(VstKeyCode{0, vst2::kKeyReturn, 0});
    EXPECT_FALSE(field->isEditing());
    // Return yields a single value report, placed between the begin pair and the end pair, with
    // the local entry before the host entry in each pair.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"begin 375", "host begin 375", "value 375", "end 375",
                                                     "host end 375"}));
}

TEST_F(TextControls, EndingAnEditWithoutAChangeStillReports)
{
    CEditTexte* field = skins.InitEditTexte(10, 10, kNameTag, 0, &log, nullptr);
    window.click(20, 15);
    // Escape ends the edit with no change, yet the field still appears once in the reported
    // controls.
    window.keyDown(VstKeyCode{0, vst2::kKeyEscape, 0});
    EXPECT_EQ(log.controls, (std::vector<CControl*>{field}));
}

TEST_F(TextControls, LeaveAndReturnToTheirContainerOnce)
{
    CAfficheTexte* label = skins.InitAfficheTexte(10, 10, kVersionTag, 0, &log, nullptr);
    CEditTexte* field = skins.InitEditTexte(10, 40, kNameTag, 0, &log, nullptr);
    CFrame* frame = window.frame();
    const int32_t views = frame->getNbViews();
    // Each removal runs twice to show that a second removal does nothing. The view count drops by
    // 2, not 4.
    for (int32_t twice = 0; twice < 2; ++twice)
    {
        label->AddRemoveComposant(kVersionTag, 0);
        field->AddRemoveComposant(kNameTag, 0);
    }
    EXPECT_EQ(frame->getNbViews(), views - 2);
    EXPECT_FALSE(label->isPresent());
    skins.MiseAjourComposantGraphique(kNameTag, 0.0f); // still updated while out
    for (int32_t twice = 0; twice < 2; ++twice)
    {
        label->AddRemoveComposant(kVersionTag, 1);
        field->AddRemoveComposant(kNameTag, 1);
    }
    EXPECT_EQ(frame->getNbViews(), views);
    // Both controls are added back, the field after the label, so the field ends up as the last
    // view of the frame.
    EXPECT_EQ(frame->getView(views - 1), field);
    field->setNewPosition(100, 200);
    EXPECT_EQ(field->getViewSize().getTopLeft(), CPoint(100, 200));
}

} // namespace
} // namespace velto::test
