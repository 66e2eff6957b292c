/*
 * Loads the built module through velto-host, each test under a fresh configuration folder, and
 * checks what a host relies on. That covers the descriptor, names, output pins and user folders it
 * reports. It also covers chunks copied between instances, and random or header-prefixed garbage
 * chunks that must leave the saved state's size unchanged. Finally, the demo MIDI must render to
 * finite audio without touching the locale, and two instances must close in either order.
 */
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using host::HostContext;
using host::LoadedPlugin;

// Each test runs on a fresh user folder; the factory library is the bundle's own.
class VeltoModule : public ::testing::Test
{
protected:
    // The configuration home is set before any load, so the plug-in makes its user folders under
    // this test's own directory.
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

    std::unique_ptr<LoadedPlugin> load()
    {
        std::string error;
        auto plugin = LoadedPlugin::load(velto::build::kPluginModule, context_, error);
        // A failed load is recorded here but still returns null, which callers catch with
        // ASSERT_TRUE.
        EXPECT_TRUE(plugin) << error;
        return plugin;
    }

    static std::vector<unsigned char> chunkOf(LoadedPlugin& plugin)
    {
        void* data = nullptr;
        // effGetChunk returns the size and points data at the plug-in's bytes; the vector copies
        // them before anything else can change them.
        const intptr_t size = plugin.dispatch(vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }

    test::TempDir config_;
    HostContext context_;
};

TEST_F(VeltoModule, DescribesItselfToTheHost)
{
    auto plugin = load();
    ASSERT_TRUE(plugin);
    const vst2::Descriptor* d = plugin->descriptor();
    EXPECT_EQ(d->uniqueID, vst2::fourCC("Vlto"));
    EXPECT_EQ(d->numInputs, 0);
    EXPECT_EQ(d->numOutputs, 2);
    EXPECT_EQ(d->flags & vst2::effFlagsIsSynth, vst2::effFlagsIsSynth);
    EXPECT_EQ(d->flags & vst2::effFlagsProgramChunks, vst2::effFlagsProgramChunks);
    // The instance is opened before the capability query, and it is expected to answer 1 once its
    // factory library is ready.
    plugin->dispatch(vst2::effOpen);
    EXPECT_EQ(plugin->dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1)
        << "ready with the bundle's factory library";

    char text[128] = {};
    plugin->dispatch(vst2::effGetEffectName, 0, 0, text);
    EXPECT_STREQ(text, "Velto");
    plugin->dispatch(vst2::effGetProductString, 0, 0, text);
    EXPECT_STREQ(text, "Dorn-lab Velto ");
    // Filling with 'x' means the length checked below comes from what effGetProgramName writes,
    // not from the product string left in the buffer.
    std::memset(text, 'x', sizeof text);
    plugin->dispatch(vst2::effGetProgramName, 0, 0, text);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_LT(std::strlen(text), 24u);
    for (int32_t pin : {0, 1})
    {
        vst2::PinProperties props{};
        EXPECT_EQ(plugin->dispatch(vst2::effGetOutputProperties, pin, 0, &props), 1);
        EXPECT_EQ(std::string(props.label), "Velto " + std::to_string(pin + 1));
    }
    vst2::PinProperties props{};
    // A pin past the two stereo outputs is refused with 0.
    EXPECT_EQ(plugin->dispatch(vst2::effGetOutputProperties, 2, 0, &props), 0);
    float delay = 0.0f;
    plugin->dispatch(-10, 0, 0, &delay);
    EXPECT_NEAR(delay, 0.998f, 0.001f);

    EXPECT_TRUE(std::filesystem::is_directory(config_.path() + "/Dorn-lab/Velto/User/Sequencer"))
        << "the user folders are made under the configuration folder it was given";
}

TEST_F(VeltoModule, ChunksMoveBetweenInstancesByteForByte)
{
    auto first = load();
    auto second = load();
    ASSERT_TRUE(first && second);
    std::vector<unsigned char> image = chunkOf(*first);
    // The image must be longer than the 12-byte header that the garbage loop copies from it.
    ASSERT_GT(image.size(), 12u);
    EXPECT_EQ(second->dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data()), 0);
    EXPECT_EQ(chunkOf(*second), chunkOf(*first));

    // Garbage of many lengths: every one is refused or restored without harm.
    std::mt19937 random(99);
    // The lengths grow as 1, 4, 13, 40, 121, 364, 1093, 3280, 9841, 29524, ten in all; the next,
    // 88573, ends the loop.
    for (std::size_t length = 1; length < 30000; length = length * 3 + 1)
    {
        std::vector<unsigned char> garbage(length);
        for (unsigned char& b : garbage)
            b = static_cast<unsigned char>(random());
        // From length 13 on, the garbage starts with the real header, so it gets past any header
        // check and tests the body handling.
        if (length > 12)
            std::memcpy(garbage.data(), image.data(), 12); // a plausible header on a damaged body
        EXPECT_EQ(second->dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(length), garbage.data()), 0);
        // Whether a chunk is refused or restored, the state saved afterwards keeps the original
        // image's size.
        EXPECT_EQ(chunkOf(*second).size(), image.size());
    }
}

TEST_F(VeltoModule, RendersTheDemoToTheEnd)
{
    // The locale is captured before loading, so any change the plug-in makes during load or render
    // shows up in the final check.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    host::MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.load(std::string(velto::build::kSourceDir) + "/resources/demo.mid", error)) << error;
    auto plugin = load();
    ASSERT_TRUE(plugin);
    host::RenderSettings settings;
    settings.blockSize = 300; // not a multiple of the engine frame
    settings.tailSeconds = 0.5;
    host::RenderedAudio audio;
    ASSERT_TRUE(host::render(*plugin, context_, midi, settings, audio, error)) << error;
    EXPECT_GT(audio.frames, settings.sampleRate);
    // Two interleaved channels per frame.
    ASSERT_EQ(audio.interleaved.size(), static_cast<std::size_t>(audio.frames) * 2);
    for (float sample : audio.interleaved)
        ASSERT_TRUE(std::isfinite(sample));
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before) << "the host's locale is left alone";
}

TEST_F(VeltoModule, TwoInstancesComeAndGoInEitherOrder)
{
    for (bool firstGoesFirst : {true, false})
    {
        auto first = load();
        auto second = load();
        ASSERT_TRUE(first && second);
        (firstGoesFirst ? first : second)->close();
        (firstGoesFirst ? first : second).reset();
        // Whichever pointer was not reset still holds the surviving instance.
        auto& left = first ? first : second;
        float l[64], r[64];
        float* outputs[2] = {l, r};
        // Null inputs suffice since the plug-in declares none; the survivor must still process
        // after its sibling is gone.
        left->processReplacing(nullptr, outputs, 64);
        EXPECT_EQ(left->dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
        left.reset();
    }
}

} // namespace
} // namespace velto
