// The text field: every end of editing is reported, changed or not, with how it ended (Escape keeps the text
// the field had), and setText during editing replaces the text being edited.
#include "kit_fixture.h"

#include "platform/gui/param_display.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velto::test
{
namespace
{

using Entries = std::vector<std::string>;

struct TextEditFixture : ::testing::Test
{
    TextEditFixture() : headless(CRect(0, 0, 300, 100), &log)
    {
        field = new CTextEdit(CRect(10, 10, 210, 30), &log, 12, "start");
        headless.frame()->addView(field);
    }

    // Declared before headless on purpose: members are built in declaration order, and headless's
    // constructor is handed &log.
    EditLog log;
    gui::HeadlessFrame headless;
    CTextEdit* field;
};

struct EndCase
{
    const char* name;
    std::string typed;
    vst2::VstKeyCode ending; // virt 0: a click elsewhere ends it
    std::string text;
    bool returnPressed;
    bool escapePressed;
};

// Lets gtest print a failing case by its name alone instead of dumping the struct's bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextEditEnd : public TextEditFixture, public ::testing::WithParamInterface<EndCase>
{
};

// However editing ends, the log must hold the same five entries in this order, so a value is
// reported even when Return leaves the text unchanged or Escape puts "start" back.
TEST_P(TextEditEnd, EveryEndOfEditingIsReportedOnceInsideAnEdit)
{
    const EndCase& c = GetParam();
    // (20, 20) lies inside the field's rect, x 10..210 and y 10..30.
    headless.click(20, 20, kRButton); // any button starts editing
    ASSERT_TRUE(field->isEditing());
    headless.type(c.typed);
    // A zero virt means the case ends editing with a click at (250, 80), outside the field (250 >
    // 210) but inside the 300 by 100 frame.
    if (c.ending.virt)
        headless.keyDown(c.ending);
    else
        headless.click(250, 80);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->getText(), c.text);
    EXPECT_EQ(field->bWasReturnPressed(), c.returnPressed);
    EXPECT_EQ(field->bWasEscapePressed(), c.escapePressed);
    EXPECT_EQ(log.entries, (Entries{"begin 12", "host begin 12", "value 12", "end 12", "host end 12"}));
}

INSTANTIATE_TEST_SUITE_P(
    CTextEdit, TextEditEnd,
    ::testing::Values(EndCase{"return_changed", "!", {0, vst2::kKeyReturn, 0}, "start!", true, false},
                      EndCase{"return_unchanged", "", {0, vst2::kKeyReturn, 0}, "start", true, false},
                      EndCase{"escape", "x", {0, vst2::kKeyEscape, 0}, "start", false, true},
                      EndCase{"click_elsewhere", "x", {0, 0, 0}, "startx", false, false}),
    test::kCaseName);

// The typed "abc" is dropped with the old edit, and typing goes on after the new text, so Return
// commits "from the plug-in!".
TEST_F(TextEditFixture, SetTextWhileEditingReplacesTheOpenEdit)
{
    headless.click(20, 20);
    headless.type("abc");
    field->setText("from the plug-in");
    EXPECT_EQ(field->getEditText(), "from the plug-in");
    headless.type("!");
    headless.keyDown({0, vst2::kKeyReturn, 0});
    EXPECT_EQ(field->getText(), "from the plug-in!");
}

TEST_F(TextEditFixture, KeysEditAtTheCaret)
{
    headless.click(20, 20);
    // The caret starts at the end of "start". Two Lefts give "sta|rt", Backspace takes the a,
    // Delete takes the r, leaving "st|t".
    for (unsigned char virt : {vst2::kKeyLeft, vst2::kKeyLeft, vst2::kKeyBackspace, vst2::kKeyDelete})
        headless.keyDown({0, virt, 0});
    headless.keyDown({0x00e9, 0, 0}); // é, kept as UTF-8
    // Home puts the caret before the first character, so ">" becomes the first character.
    headless.keyDown({0, vst2::kKeyHome, 0});
    headless.type(">");
    headless.keyDown({0, vst2::kKeyReturn, 0});
    EXPECT_EQ(field->getText(), ">st\xc3\xa9t"); // "sta|rt": a and r went, é came in
}

// With no field editing, the key goes to the editor as "key 0 97": virt 0, character 97 ('a').
// Since takesKeys is false, keyDown reports -1 and the text stays.
TEST_F(TextEditFixture, KeysReachNoFieldThatIsNotEditingButTheEditorIsOfferedThem)
{
    log.takesKeys = false;
    EXPECT_EQ(headless.keyDown({'a', 0, 0}), -1);
    EXPECT_EQ(field->getText(), "start");
    EXPECT_EQ(log.entries, Entries{"key 0 97"});
}

TEST_F(TextEditFixture, TheEditorGetsOnlyTheKeysTheEditingFieldLeaves)
{
    headless.click(20, 20);
    headless.type("x");
    EXPECT_EQ(headless.keyDown({0, vst2::kKeyUp, 0}), 1) << "the editor took it";
    headless.keyDown({0, vst2::kKeyReturn, 0});
    EXPECT_EQ(field->getText(), "startx");
    // Entries read "key <virt> <character>", so Up appears as its virt with character 0.
    const std::string up = "key " + std::to_string(vst2::kKeyUp) + " 0";
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), up), 1);
    // Counts every key entry, not only Up, to show that nothing else the field handled leaked to
    // the editor.
    EXPECT_EQ(std::count_if(log.entries.begin(), log.entries.end(),
                            [](const std::string& e) { return e.rfind("key ", 0) == 0; }),
              1)
        << "characters, Return and the caret keys stay with the field";
}

} // namespace
} // namespace velto::test
