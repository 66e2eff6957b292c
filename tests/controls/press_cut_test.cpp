// A press on a knob, the dual knob or a fader that its window cuts short (closed, hidden, or robbed of the
// pointer): no release comes, so the frame cancels the press, and the control goes back to where the press
// found it, whatever the press did to the value on the way.
#include "controls/dual_knob.h"
#include "controls/linear_fader.h"
#include "controls/rotary_knob.h"

#include "controls_fixture.h"

#include <algorithm>

namespace velto::test
{
namespace
{

constexpr float kStart = 0.25f;
constexpr float kDefault = 0.9f;

enum class Kind
{
    Knob,     // 60 x 60 at (300, 400)
    DualKnob, // 100 x 100 at (100, 100): the inner knob within 20 pixels of the centre, then the ring
    Fader,    // vertical at (200, 100): track 20 x 120, handle 20 x 20, travel 100
};

struct Case
{
    const char* name;
    Kind kind;
    int32_t tag;
    int32_t shortcutType;
    int pressX, pressY;
    int32_t buttons;
    int moveX, moveY;
};

const Case kCases[] = {
    {"knob, a drag", Kind::Knob, 5, 0, 330, 430, kLButton, 330, 390},
    {"knob, a fine drag with the right button", Kind::Knob, 5, 0, 330, 430, kRButton, 330, 330},
    {"knob, Control-click: the default at the press", Kind::Knob, 5, 0, 330, 430, kLButton | kControl, 330,
     430},
    {"knob, Alt under the second shortcuts: the default, then a drag", Kind::Knob, 5, 1, 330, 430,
     kLButton | kAlt, 330, 400},
    {"dual knob, a drag of the inner knob", Kind::DualKnob, 0, 0, 150, 150, kLButton, 150, 120},
    {"dual knob, Control-click on the ring: the default, then a drag", Kind::DualKnob, 110, 0, 150, 120,
     kLButton | kControl, 150, 110},
    {"fader, a drag of the handle", Kind::Fader, 7, 0, 205, 185, kLButton, 205, 150},
    {"fader, a press beside the handle jumps, then a drag", Kind::Fader, 7, 0, 205, 130, kLButton, 205, 120},
};

class PressCut : public ControlsTest
{
protected:
    CControl* build(const Case& c)
    {
        plugin.shortcutType = c.shortcutType;
        for (const int32_t tag : {0, 5, 7, 110})
        {
            plugin.values[tag] = kStart;
            plugin.defaults[tag] = kDefault;
        }
        CControl* control = nullptr;
        switch (c.kind)
        {
        case Kind::Knob:
            control = skins.InitBoutonRotatif(300, 400, c.tag, 0, 0, 0, &log, nullptr);
            break;
        case Kind::DualKnob:
            control = skins.InitBoutonRotatifDouble(100, 100, 110, 0, 0, 0, 0, &log, nullptr);
            break;
        case Kind::Fader:
            control = skins.InitBoutonLineaire(200, 100, c.tag, 0, 0, 0, &log, nullptr);
            break;
        }
        idle();
        return control;
    }
    /// The value the plug-in holds for tag: the dual knob sends its own, the others through the listener.
    float held(const Case& c) const
    {
        if (c.kind == Kind::DualKnob)
            return plugin.values.at(c.tag);
        return log.values.empty() ? kStart : log.values.back();
    }
    long heard(const std::string& entry) const
    {
        return std::count(log.entries.begin(), log.entries.end(), entry);
    }
};

TEST_F(PressCut, TheControlGoesBackToWhereThePressFoundItAndItsEditEndsOnce)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        CControl* control = build(c);
        window.mouseDown(c.pressX, c.pressY, c.buttons);
        window.mouseMove(c.moveX, c.moveY, c.buttons);
        ASSERT_NE(held(c), kStart) << "the press moved the value";

        window.frame()->platformGestureLost();
        EXPECT_EQ(held(c), kStart);
        const float shown = c.kind == Kind::DualKnob
                                ? (c.tag == 0 ? static_cast<CBoutonRotatifDouble*>(control)->valueA()
                                              : static_cast<CBoutonRotatifDouble*>(control)->valueB())
                                : control->getValue();
        EXPECT_EQ(shown, kStart);
        const std::string tag = std::to_string(c.tag);
        EXPECT_EQ(heard("host begin " + tag), 1);
        EXPECT_EQ(heard("host end " + tag), 1);
        EXPECT_FALSE(control->isEditing());
        EXPECT_TRUE(!plugin.reports.empty() && plugin.reports.back().first == 0)
            << "the plug-in hears that no button is held";

        // Neither a later move nor the release reaches the control.
        const std::size_t sent = plugin.sent.size() + log.values.size();
        window.mouseMove(c.moveX, c.moveY - 20, c.buttons);
        window.mouseUp(c.moveX, c.moveY - 20, c.buttons);
        EXPECT_EQ(plugin.sent.size() + log.values.size(), sent);
        EXPECT_EQ(heard("host end " + tag), 1);

        if (c.kind == Kind::DualKnob)
            skins.removeParameterListener(0, dynamic_cast<CReceptionMiseAJourComposant*>(control));
        drop(dynamic_cast<CReceptionMiseAJourComposant*>(control), control,
             c.kind == Kind::DualKnob ? 110 : c.tag);
        log.entries.clear();
        log.values.clear();
        plugin.reports.clear();
    }
}

} // namespace
} // namespace velto::test
