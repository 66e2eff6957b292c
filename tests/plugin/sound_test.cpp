// Velto sounds: a plug-in made on the factory library, programmed by its timer, plays a note at the pitch of
// its program, whether the host drives the timer or leaves it to its own thread, from the frame its event
// falls in.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::fundamentalHz;
using test::playNote;
using test::PluginRig;
using test::renderOutput;
using test::rmsFrom;

constexpr float kOn = 1.0f;

// A host that answers nothing: the timer runs on its own thread.
intptr_t silentHost(vst2::Descriptor*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

TEST(Sound, TheFactoryInitProgramPlaysANoteAtItsPitch)
{
    // The factory Init plays oscillator 1's saw (switched on again here as an editor would); its range (8')
    // and tuning (0.5) put note 69 at concert pitch.
    struct Case
    {
        int key;
        double hz;
    };
    const Case cases[] = {{69, 440.0}, {57, 220.0}, {81, 880.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(testing::Message() << "note " << c.key);
        PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
        auto plugin = rig.make();
        ASSERT_TRUE(plugin->isReady());
        plugin->setParameterAutomated(kParamVco1Saw, kOn);
        playNote(*plugin, c.key, 100);
        const std::vector<float> out = renderOutput(*plugin, 22050);
        EXPECT_TRUE(test::allFinite(out));
        EXPECT_GT(rmsFrom(out, 11025), 0.02);
        EXPECT_NEAR(fundamentalHz(out, 11025), c.hz, c.hz * 0.01);

        playNote(*plugin, c.key, 0);
        renderOutput(*plugin, 22050);
        EXPECT_LT(rmsFrom(renderOutput(*plugin, 4410), 0), 1e-3) << "the note ends";
    }
}

TEST(Sound, APluginWhoseTimerRunsOnItsOwnThreadComesToSound)
{
    PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
    auto plugin = rig.make(&silentHost);
    ASSERT_TRUE(plugin->isReady());
    // The host plays at once while the timer ticks on its own thread: the engine took the program during
    // construction, so no fade runs and the ticks find no reprogramming to do.
    for (int i = 0; i < 20; ++i)
    {
        renderOutput(*plugin, 441);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(plugin->fade().FonduEnCours.load(), 0);
    ASSERT_EQ(plugin->fade().FonduTermine.load(), 0);
    EXPECT_EQ(plugin->engine().polyphony(), 7) << "the voice count of the init program";

    plugin->setParameterAutomated(kParamVco1Saw, kOn);
    playNote(*plugin, 69, 100);
    const std::vector<float> out = renderOutput(*plugin, 11025);
    EXPECT_TRUE(test::allFinite(out));
    EXPECT_GT(rmsFrom(out, 4410), 0.02);
    EXPECT_NEAR(fundamentalHz(out, 4410), 440.0, 4.4);
}

TEST(Sound, ANoteFirstSoundsInTheFrameAfterTheSubBlockItsEventReachesTheEngineAt)
{
    // Blocks of one frame first keep the engine's frames in step with the host's blocks; then a block of 100
    // samples runs sub-blocks at 0, 44 and 88. A note-on with delta d reaches the engine before the first
    // sub-block that starts at d or later, and the frame that sub-block renders starts the voice's amplitude
    // envelope: an idle envelope holds its level through that frame and leaves it one sample into the next.
    // The panorama switch keeps the voice out of the room, whose paths would delay the sound further.
    constexpr int32_t kPanoramaSwitch = 139;
    struct Case
    {
        int32_t delta;
        int32_t firstSample;
    };
    const Case cases[] = {{0, 45}, {44, 89}, {50, 133}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        PluginRig rig;
        auto plugin = rig.make();
        ASSERT_TRUE(plugin->isReady());
        plugin->setParameterAutomated(kParamVco1Saw, kOn);
        plugin->setParameterAutomated(kPanoramaSwitch, kOn);
        renderOutput(*plugin, 44 * 200, 44);
        playNote(*plugin, 60, 100, c.delta);
        const std::vector<float> out = renderOutput(*plugin, 200, 100);
        const auto sounding = std::find_if(out.begin(), out.end(), [](float x) { return x != 0.0f; });
        EXPECT_EQ(sounding - out.begin(), c.firstSample);
    }
}

} // namespace
} // namespace velto
