// Control bases: edit brackets (listener, then the editor binding; a lone end does nothing), values that
// never leave out of range or not a number, the press gestures of the switch and the kick button, and the
// drag, cancel, wheel and arrow keys the knob and the slider share.
#include "kit_fixture.h"

#include "platform/gui/knob.h"
#include "platform/gui/slider.h"
#include "platform/gui/switches.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::test
{
namespace
{

using Entries = std::vector<std::string>;

// Nested beginEdit calls open one edit. Only the outermost begin and its matching end are
// reported: first to the listener ("begin 7"), then to the editor binding ("host begin 7"). A
// third endEdit, with nothing open, adds nothing and leaves isEditing false.
TEST(CControl, EditBracketsReachTheListenerThenTheEditorOnceForNestedEdits)
{
    EditLog log;
    // The frame gets the same log as the control, so the editor-side "host" entries land in the
    // same list after the listener's.
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100), &log);
    auto* control = new CControl(CRect(0, 0, 10, 10), &log, 7);
    headless.frame()->addView(control);

    control->beginEdit();
    control->beginEdit(); // nested: no second report
    control->endEdit();
    control->endEdit();
    control->endEdit(); // lone: nothing
    EXPECT_EQ(log.entries, (Entries{"begin 7", "host begin 7", "end 7", "host end 7"}));
    EXPECT_FALSE(control->isEditing());
}

TEST(CControl, ALoneEndEditReportsNothing)
{
    EditLog log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100), &log);
    auto* control = new CControl(CRect(0, 0, 10, 10), &log, 3);
    headless.frame()->addView(control);
    // endEdit with no edit ever begun reports nothing to either side.
    control->endEdit();
    EXPECT_TRUE(log.entries.empty());
}

struct SentValueCase
{
    const char* name;
    float set;
    float sent;
};

void PrintTo(const SentValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class SentValue : public ::testing::TestWithParam<SentValueCase>
{
};

// setValue takes any float. Only the value sent by valueChanged is limited: out-of-range values go
// to the nearer end, NaN goes to 0, and the infinities go to 1 and 0.
TEST_P(SentValue, IsAFiniteNumberWithinTheRange)
{
    EditLog log;
    // A control on the stack, outside any frame. Only the single entry in log.values is checked.
    CControl control(CRect(0, 0, 10, 10), &log, 1);
    control.setValue(GetParam().set);
    control.valueChanged();
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_EQ(log.values[0], GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    CControl, SentValue,
    ::testing::Values(SentValueCase{"inside", 0.25f, 0.25f}, SentValueCase{"above", 1.5f, 1.0f},
                      SentValueCase{"below", -0.5f, 0.0f},
                      SentValueCase{"nan", std::numeric_limits<float>::quiet_NaN(), 0.0f},
                      SentValueCase{"infinity", std::numeric_limits<float>::infinity(), 1.0f},
                      SentValueCase{"minus_infinity", -std::numeric_limits<float>::infinity(), 0.0f}),
    test::kCaseName);

// A switch of two pictures, 20 x 10 each, at (0, 0).
struct SwitchCase
{
    const char* name;
    int32_t buttons;
    CMouseEventResult result;
    Entries log; // press at (5, 15), release
    float value; // afterwards, from 0.25
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwitchPress : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(SwitchPress, FollowsTheKitGesture)
{
    const SwitchCase& c = GetParam();
    EditLog log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100), &log);
    // Tag 5, two pictures, each 10 pixels high, with no bitmap.
    auto* control = new CVerticalSwitch(CRect(0, 0, 20, 20), &log, 5, 2, 10, nullptr);
    control->setDefaultValue(0.5f);
    control->setValue(0.25f);
    headless.frame()->addView(control);

    // The mouse-down result tells the frame whether to keep sending move and up events. The
    // command-left row ends the gesture at once.
    EXPECT_EQ(headless.mouseDown(5, 15, c.buttons), c.result);
    headless.mouseUp(5, 15, c.buttons);
    EXPECT_EQ(log.entries, c.log);
    EXPECT_FLOAT_EQ(control->getValue(), c.value);
    // Every row ends with no edit open, including the row that is finished at the press.
    EXPECT_FALSE(control->isEditing());
}

INSTANTIATE_TEST_SUITE_P(
    CVerticalSwitch, SwitchPress,
    ::testing::Values(
        // A left press takes the picture under the pointer (the lower one: value 1) inside one edit.
        SwitchCase{"left",
                   kLButton,
                   kMouseEventHandled,
                   {"begin 5", "host begin 5", "value 5", "end 5", "host end 5"},
                   1.0f},
        // Command (Control on Linux) with the left button takes the default value and is over at once.
        SwitchCase{"command_left",
                   kLButton | kControl,
                   kMouseDownEventHandledButDontNeedMovedOrUpEvents,
                   {"begin 5", "host begin 5", "value 5", "end 5", "host end 5"},
                   0.5f},
        // The control role together with command is no default gesture.
        SwitchCase{"control_command_left",
                   kLButton | kControl | kApple,
                   kMouseEventHandled,
                   {"begin 5", "host begin 5", "value 5", "end 5", "host end 5"},
                   1.0f},
        // Without the left button the press is not handled: no edit, no value.
        SwitchCase{"right", kRButton, kMouseEventNotHandled, {}, 0.25f}),
    test::kCaseName);

// moves are pointer positions between the press at (5, 5) and the release. values are the value
// reports in order. brackets are the log entries other than value reports.
struct KickCase
{
    const char* name;
    int32_t buttons;
    std::vector<std::pair<double, double>> moves;
    std::vector<float> values;
    Entries brackets;
};

void PrintTo(const KickCase& c, std::ostream* os)
{
    *os << c.name;
}

class KickPress : public ::testing::TestWithParam<KickCase>
{
};

TEST_P(KickPress, SendsMaximumWhilePressedAndMinimumAtTheRelease)
{
    const KickCase& c = GetParam();
    EditLog log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100), &log);
    auto* button = new CKickButton(CRect(0, 0, 20, 20), &log, 9, 20, nullptr);
    headless.frame()->addView(button);
    headless.mouseDown(5, 5, c.buttons);
    for (const auto& [x, y] : c.moves)
        headless.mouseMove(x, y, c.buttons);
    // The release at (50, 50) is outside the 20 x 20 button, yet the left rows still end with a 0
    // report.
    headless.mouseUp(50, 50, c.buttons);
    EXPECT_EQ(log.values, c.values);
    Entries brackets;
    // rfind at position 0 tests for a "value" prefix. Those entries are dropped so the edit
    // brackets are checked apart from the values.
    for (const std::string& entry : log.entries)
        if (entry.rfind("value", 0) != 0)
            brackets.push_back(entry);
    EXPECT_EQ(brackets, c.brackets);
}

INSTANTIATE_TEST_SUITE_P(CKickButton, KickPress,
                         ::testing::Values(KickCase{"left_click",
                                                    kLButton,
                                                    {},
                                                    {1.0f, 0.0f},
                                                    {"begin 9", "host begin 9", "end 9", "host end 9"}},
                                           // Leaving the button lets it go; coming back presses it again.
                                           KickCase{"left_out_and_back",
                                                    kLButton,
                                                    {{60, 60}, {6, 6}},
                                                    {1.0f, 0.0f, 1.0f, 0.0f},
                                                    {"begin 9", "host begin 9", "end 9", "host end 9"}},
                                           KickCase{"right_click", kRButton, {}, {}, {}}),
                         test::kCaseName);

// In linear mode, 100 pixels up from 0.2 gives 0.7, so 200 pixels span the whole range. The next
// move is 300 pixels up, which would give 1.7, so the value is held at 1. All of this happens
// inside one edit.
TEST(CAnimKnob, ALinearDragFollowsThePointerWithinTheRangeInOneEdit)
{
    EditLog log;
    log.knobMode = kLinearMode;
    gui::HeadlessFrame headless(CRect(0, 0, 200, 400), &log);
    // Tag 4, 65 frames of 40 pixels, with no bitmap.
    auto* knob = new CAnimKnob(CRect(0, 0, 40, 40), &log, 4, 65, 40, nullptr);
    knob->setValue(0.2f);
    headless.frame()->addView(knob);
    headless.mouseDown(20, 20);
    headless.mouseMove(20, -80, kLButton); // 100 pixels up: half the range
    EXPECT_NEAR(knob->getValue(), 0.7f, 1e-6);
    headless.mouseMove(20, -280, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    headless.mouseUp(20, -280);
    EXPECT_EQ(log.entries.front(), "begin 4");
    EXPECT_EQ(log.entries.back(), "host end 4");
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "begin 4"), 1);
}

TEST(CAnimKnob, AWheelStepIsOneBracketedEditAndANonNumberStepIsRefused)
{
    EditLog log;
    gui::HeadlessFrame headless(CRect(0, 0, 200, 300), &log);
    auto* knob = new CAnimKnob(CRect(0, 0, 40, 40), &log, 4, 65, 40, nullptr);
    knob->setValue(0.95f);
    headless.frame()->addView(knob);
    // From 0.95, one wheel step up is held at 1. The second step is still reported as handled but
    // sends no value. A NaN step returns false and sends nothing. The log therefore holds one
    // bracketed edit with one value.
    EXPECT_TRUE(headless.wheel(10, 10, 1.0f));
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    EXPECT_TRUE(headless.wheel(10, 10, 1.0f)); // at the top: nothing more is sent
    EXPECT_FALSE(knob->onWheel(CPoint(10, 10), kMouseWheelAxisY, std::numeric_limits<float>::quiet_NaN(), 0));
    EXPECT_EQ(log.entries, (Entries{"begin 4", "host begin 4", "value 4", "end 4", "host end 4"}));
}

TEST(CVerticalSlider, APressTakesThePositionAndTheReleaseClosesTheEdit)
{
    EditLog log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 200), &log);
    SharedPointer<CBitmap> handle = makeOwned<CBitmap>(10.0, 10.0);
    // Track 0..110 with a 10-pixel handle: the handle's centre runs from 5 to 105.
    auto* slider = new CVerticalSlider(CRect(0, 0, 20, 110), &log, 2, 0, 110, handle.get(), nullptr);
    headless.frame()->addView(slider);
    // The handle's lowest centre, y 105, is value 0. The move to y 55 is (105 - 55) / 100 = 0.5.
    // The move to y -500 is held at 1.
    headless.mouseDown(10, 105);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    headless.mouseMove(10, 55, kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    headless.mouseMove(10, -500, kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    headless.mouseUp(10, -500);
    EXPECT_EQ(log.entries.front(), "begin 2");
    EXPECT_EQ(log.entries.back(), "host end 2");
}

// The knob and the slider share their release, cancel, wheel and arrow-key behaviour: each row is one of
// them.
struct DraggedCase
{
    const char* name;
    CControl* (*make)(EditLog& log);
    CPoint press;
    CPoint move; // a left-button move during the drag that changes the value
};

void PrintTo(const DraggedCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int32_t kDraggedTag = 6;

// Puts the log in linear mode before building the knob, so the shared drag rows move the value as
// in the linear-drag test.
CControl* makeKnob(EditLog& log)
{
    log.knobMode = kLinearMode;
    return new CAnimKnob(CRect(0, 0, 40, 40), &log, kDraggedTag, 65, 40, nullptr);
}

CControl* makeSlider(EditLog& log)
{
    // The local pointer is released at return, so the handle's lifetime is left to the slider.
    const SharedPointer<CBitmap> handle =
        makeOwned<CBitmap>(10.0, 10.0); // the slider keeps its own reference
    return new CVerticalSlider(CRect(0, 0, 20, 110), &log, kDraggedTag, 0, 110, handle.get(), nullptr);
}

class DraggedControl : public ::testing::TestWithParam<DraggedCase>
{
};

// Cancelling restores the value held at the press (0.3), reports it as the last value and closes
// the edit. A second cancel and a late release then find no drag, are not handled and add no
// entries.
TEST_P(DraggedControl, ACancelledDragPutsBackTheStartValueReportsItAndClosesTheEdit)
{
    const DraggedCase& c = GetParam();
    EditLog log;
    gui::HeadlessFrame headless(CRect(0, 0, 200, 400), &log);
    CControl* control = c.make(log);
    control->setValue(0.3f);
    headless.frame()->addView(control);
    headless.mouseDown(c.press.x, c.press.y);
    headless.mouseMove(c.move.x, c.move.y, kLButton);
    // Checks that the move really changed the value, so the restore below is meaningful.
    ASSERT_NE(control->getValue(), 0.3f);

    headless.frame()->onMouseCancel();
    EXPECT_FLOAT_EQ(control->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(log.values.back(), 0.3f);
    EXPECT_EQ(log.entries.back(), "host end 6");
    EXPECT_FALSE(control->isEditing());
    const std::size_t reports = log.entries.size();
    EXPECT_EQ(control->onMouseCancel(), kMouseEventNotHandled); // no drag left to cancel
    CPoint where(c.move);
    EXPECT_EQ(control->onMouseUp(where, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(log.entries.size(), reports);
}

// An arrow key moves a tenth of the range: 0.5 goes to 0.6 or 0.4. Shift divides the step by ten,
// giving 0.51. Return is refused with -1 and changes nothing.
TEST_P(DraggedControl, ArrowKeysStepATenthOfTheRangeAndShiftDividesTheStep)
{
    struct KeyRow
    {
        const char* name;
        unsigned char virt;
        unsigned char modifier;
        int32_t handled;
        float after; // from 0.5
    };
    constexpr KeyRow kRows[] = {
        {"up", vst2::kKeyUp, 0, 1, 0.6f},
        {"right", vst2::kKeyRight, 0, 1, 0.6f},
        {"down", vst2::kKeyDown, 0, 1, 0.4f},
        {"left", vst2::kKeyLeft, 0, 1, 0.4f},
        {"shift_up", vst2::kKeyUp, vst2::kModifierShift, 1, 0.51f},
        {"return", vst2::kKeyReturn, 0, -1, 0.5f},
    };
    const DraggedCase& c = GetParam();
    for (const KeyRow& row : kRows)
    {
        SCOPED_TRACE(test::rowTrace(kRows, row));
        EditLog log;
        gui::HeadlessFrame headless(CRect(0, 0, 200, 400), &log);
        CControl* control = c.make(log);
        control->setValue(0.5f);
        headless.frame()->addView(control);
        // Fields in VstKeyCode order: character (unused here), virtual key, modifier.
        VstKeyCode key{0, row.virt, row.modifier};
        EXPECT_EQ(control->onKeyDown(key), row.handled);
        EXPECT_NEAR(control->getValue(), row.after, 1e-6);
        const Entries stepped{"begin 6", "host begin 6", "value 6", "end 6", "host end 6"};
        // A handled key is one full edit with one value report, and a refused key leaves the log
        // empty.
        EXPECT_EQ(log.entries, row.handled == 1 ? stepped : Entries{});
    }
}

// The knob is pressed at its centre and dragged 100 pixels up. The slider is pressed at its bottom
// and dragged to its middle.
INSTANTIATE_TEST_SUITE_P(KnobAndSlider, DraggedControl,
                         ::testing::Values(DraggedCase{"knob", makeKnob, CPoint(20, 20), CPoint(20, -80)},
                                           DraggedCase{"slider", makeSlider, CPoint(10, 105),
                                                       CPoint(10, 55)}),
                         test::kCaseName);

} // namespace
} // namespace velto::test
