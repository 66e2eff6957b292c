/*
 * Checks the parameter pop-up's text line and size. SetIndexParametre binds the pop-up to an index
 * and builds its line from the fixture plug-in's name, value text and unit. SetLine puts in a line
 * of its own and unbinds it. Both paths cut the line at 255 characters.
 */
#include "controls/parameter_popup.h"

#include "controls_fixture.h"

#include <cstring>

namespace velto::test
{
namespace
{

class ParameterPopUp : public ControlsTest
{
};

// The cases reuse one pop-up in order, so each call rebuilds the line from the plug-in's current
// text. With "%" as the unit, only the name part is kept, and without the name nothing is left. An
// empty unit still leaves the space after the value.
TEST_F(ParameterPopUp, BuildsItsLineFromNameValueAndUnit)
{
    struct Case
    {
        std::string value, unit;
        int32_t withName;
        std::string line;
    };
    const Case cases[] = {
        {"12", "semi-tone", 1, "Vco1 Coarse Tune : 12 semi-tone"},
        {"12", "semi-tone", 0, "12 semi-tone"},
        {"5", "%", 1, "Vco1 Coarse Tune : "},
        {"5", "%", 0, ""},
        {"12", "", 0, "12 "},
    };
    CPopUp* popUp = skins.InitPopUp(403, 14, 0, 0, nullptr);
    for (const Case& c : cases)
    {
        plugin.valueText = c.value;
        plugin.unit = c.unit;
        popUp->SetIndexParametre(0, c.withName, nullptr);
        EXPECT_EQ(std::string(popUp->line()), c.line);
    }
    // Index -1 binds nothing and keeps the last line, "12 ". The pop-up at (403, 14) also does not
    // answer GetIndexVST at (410, 20).
    popUp->SetIndexParametre(-1, 1, nullptr);
    EXPECT_EQ(std::string(popUp->line()), "12 ");
    EXPECT_EQ(popUp->boundIndex(), -1);
    EXPECT_EQ(skins.GetIndexVST(410, 20), -1);
}

TEST_F(ParameterPopUp, ALongLineIsCutAtItsBuffer)
{
    CPopUp* popUp = skins.InitPopUp(0, 0, 0, 0, nullptr);
    plugin.name = std::string(300, 'n');
    plugin.valueText = std::string(100, 'v');
    // The 300-character name alone fills the 255-character buffer, so neither the separator nor
    // the value text is reached.
    popUp->SetIndexParametre(3, 1, nullptr);
    EXPECT_EQ(std::strlen(popUp->line()), 255u);
    EXPECT_EQ(std::string(popUp->line()), std::string(255, 'n'));
}

TEST_F(ParameterPopUp, IsAsWideAsItsTextAndAsHighAsItsBackground)
{
    CPopUp* popUp = skins.InitPopUp(0, 0, 0, 0, nullptr);
    popUp->SetPosition(20, 30);
    popUp->SetIndexParametre(0, 1, nullptr);
    // The width read before any drawing must equal the one measured after idle draws the frame.
    // The view spans that width from x 20, and 16 pixels down from y 30.
    const int32_t foreseen = popUp->lineWidth();
    window.frame()->setDirty(true);
    idle();
    EXPECT_GT(popUp->getWidthtext(), 5);
    EXPECT_EQ(popUp->getWidthtext(), foreseen) << "the width is known before the drawing";
    EXPECT_EQ(popUp->getViewSize(), CRect(20, 30, 20 + popUp->getWidthtext(), 46));
    EXPECT_FALSE(popUp->getMouseEnabled());
}

TEST_F(ParameterPopUp, ALineOfItsOwnIsBoundToNoParameter)
{
    CPopUp* popUp = skins.InitPopUp(0, 0, 0, 0, nullptr);
    popUp->SetIndexParametre(0, 1, nullptr);
    popUp->SetLine("Program A copied to B");
    EXPECT_STREQ(popUp->line(), "Program A copied to B");
    EXPECT_EQ(popUp->boundIndex(), -1);
    const std::string tooLong(300, 'x');
    popUp->SetLine(tooLong.c_str());
    EXPECT_EQ(std::string(popUp->line()), std::string(255, 'x'));
}

} // namespace
} // namespace velto::test
