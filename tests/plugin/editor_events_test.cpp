// The editor's notes: queued by the editor's thread, played by the audio thread at its next block.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::PluginRig;
using test::renderOutput;
using test::rmsFrom;

constexpr int32_t kNote = 60;
constexpr int32_t kVelocity = 60;
constexpr int32_t kEditorChannel = -1;
constexpr int32_t kNoPedalChange = -1;

class EditorEvents : public ::testing::Test
{
protected:
    EditorEvents() : rig(std::string(velto::build::kSourceDir) + "/resources/factory"), plugin(rig.make())
    {
        plugin->setParameterAutomated(kParamVco1Saw, 1.0f);
    }

    PluginRig rig;
    std::unique_ptr<CVelto> plugin;
};

TEST_F(EditorEvents, ANoteSoundsFromTheNextBlockAndStopsAfterItsRelease)
{
    ASSERT_TRUE(plugin->isReady());
    CFonctionsVST& editorSide = *plugin;
    editorSide.TraitEvenement(kNote, kVelocity, kEditorChannel, kNoPedalChange, 0);
    const std::vector<float> on = renderOutput(*plugin, 11025);
    EXPECT_TRUE(test::allFinite(on));
    EXPECT_GT(rmsFrom(on, 4410), 0.01);

    editorSide.TraitEvenement(kNote, 0, kEditorChannel, kNoPedalChange, 0);
    renderOutput(*plugin, 22050);
    EXPECT_LT(rmsFrom(renderOutput(*plugin, 4410), 0), 1e-3);
}

TEST_F(EditorEvents, TheEditorThreadQueuesWhileTheAudioThreadPlays)
{
    ASSERT_TRUE(plugin->isReady());
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::thread editor(
        [&]
        {
            CFonctionsVST& editorSide = *plugin;
            // At a mouse's pace: far fewer events than the queue holds arrive between two blocks. On a busy
            // machine the audio thread may wait long for its turn, so the pace is also held to its blocks.
            int32_t seen = blocks.load();
            for (int32_t i = 0; i < 200; ++i)
            {
                if (i % 16 == 15)
                {
                    while (blocks.load() == seen)
                        std::this_thread::yield();
                    seen = blocks.load();
                }
                const int32_t note = 48 + i % 24;
                editorSide.TraitEvenement(note, kVelocity, kEditorChannel, kNoPedalChange, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                editorSide.TraitEvenement(note, 0, kEditorChannel, kNoPedalChange, 0);
            }
            done.store(true, std::memory_order_release);
        });
    while (!done.load(std::memory_order_acquire))
    {
        EXPECT_TRUE(test::allFinite(renderOutput(*plugin, 256, 64)));
        ++blocks;
    }
    editor.join();
    // Every note-on had its note-off: once the queue is played out, the instrument falls silent.
    renderOutput(*plugin, 44100);
    EXPECT_LT(rmsFrom(renderOutput(*plugin, 4410), 0), 1e-3);
}

} // namespace
} // namespace velto
