/*
 * Checks that the proxy passes calls to the plug-in with a few exceptions. getMultiParameter
 * clears its flag, NoteOnOff sends a note-off without a pedal change, and TestParametreMidifiable
 * answers false.
 */
#include "controls/plugin_proxy.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

TEST(CInterfaceEffetVst, ForwardsWithItsFewExceptions)
{
    RecordingPlugin plugin;
    CInterfaceEffetVst proxy(&plugin);
    EXPECT_EQ(proxy.getInterfaceComposantGraphique(), nullptr);
    EXPECT_EQ(proxy.getKnobMode(), 0);

    plugin.values[4] = 0.7f;
    float value = 0.0f;
    bool flag = true;
    proxy.getMultiParameter(4, value, flag);
    EXPECT_FALSE(flag);
    EXPECT_FLOAT_EQ(value, 0.7f);

    proxy.NoteOnOff(60, 0, 1, 0);
    EXPECT_EQ(plugin.log, std::vector<std::string>{"event 60 0 1 -1"}); // a note-off, no pedal change
    proxy.setParameterAutomated(4, 0.2f);
    EXPECT_FLOAT_EQ(proxy.getParameter(4), 0.2f);
    EXPECT_FALSE(proxy.TestParametreMidifiable(4));
}

} // namespace
} // namespace velto::test
