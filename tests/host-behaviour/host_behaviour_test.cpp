// Host behaviour: the plug-in module loaded through velto-host's loader and driven through its descriptor
// the way real hosts drive it, including the ways no single host call describes.
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include "platform/vst2/timer_request.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

namespace fs = std::filesystem;
using host::HostContext;
using host::LoadedPlugin;

constexpr int32_t kMaxBlock = 4096;
constexpr int32_t kFirstListChoice = 383; // parameters whose value is a position in a preset field list
constexpr int32_t kLastListChoice = 388;
constexpr int32_t kTicksPerPoll = 10;      // the timer reads the change file every tenth tick
constexpr int32_t kEditorParameters = 491; // the parameters the editor reaches (none is declared to hosts)

/// One instance with its own host context and output buffers.
struct Instance
{
    HostContext context;
    std::unique_ptr<LoadedPlugin> plugin;
    std::vector<float> left = std::vector<float>(kMaxBlock);
    std::vector<float> right = std::vector<float>(kMaxBlock);

    bool load()
    {
        std::string error;
        plugin = LoadedPlugin::load(velto::build::kPluginModule, context, error);
        return plugin != nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0)
    {
        return plugin->dispatch(opcode, index, value, ptr, opt);
    }
    void start(float rate, int32_t block)
    {
        context.setSampleRate(rate);
        context.setBlockSize(block);
        dispatch(vst2::effOpen);
        dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(vst2::effSetBlockSize, 0, block);
        dispatch(vst2::effMainsChanged, 0, 1);
        dispatch(vst2::effStartProcess);
    }
    void midi(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2)
    {
        vst2::MidiEvent event{};
        event.type = vst2::kMidiEventType;
        event.byteSize = sizeof event;
        event.deltaFrames = delta;
        event.midiData[0] = status;
        event.midiData[1] = data1;
        event.midiData[2] = data2;
        vst2::EventListStorage<1> list;
        list.events[0] = reinterpret_cast<vst2::Event*>(&event);
        list.numEvents = 1;
        dispatch(vst2::effProcessEvents, 0, 0, list.list());
    }
    /// One block; true when every sample is finite. peak receives the block's largest magnitude.
    bool render(int32_t frames, float* peak = nullptr)
    {
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(nullptr, outputs, frames);
        float largest = 0.0f;
        for (int32_t i = 0; i < frames; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            if (!std::isfinite(left[k]) || !std::isfinite(right[k]))
                return false;
            largest = std::max({largest, std::fabs(left[k]), std::fabs(right[k])});
        }
        if (peak != nullptr)
            *peak = std::max(*peak, largest);
        return true;
    }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            dispatch(vst2::effVendorSpecific, vst2::kTimerRequestVendor, vst2::kTimerRequestTick);
    }
    std::vector<unsigned char> chunk()
    {
        void* data = nullptr;
        const intptr_t size = dispatch(vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }
    float parameter(int32_t index)
    {
        vst2::Descriptor* d = plugin->descriptor();
        return d->getParameter(d, index);
    }
    void setParameter(int32_t index, float value)
    {
        vst2::Descriptor* d = plugin->descriptor();
        d->setParameter(d, index, value);
    }
};

/// Every test runs on a configuration folder of its own; the factory library is the bundle's.
class HostBehaviour : public ::testing::Test
{
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

    std::string userFolder() const { return config_.path() + "/Dorn-lab/Velto/User/"; }

    test::TempDir config_;
};

/// Runs what a scanner does in a child process with no display and work as its working folder: load the
/// module, ask what it is, delete it. False when the child failed, crashed or did not end (the instrument
/// benchmark reports how long a creation takes).
testing::AssertionResult scanInChildProcess(const std::string& work)
{
    const auto begin = std::chrono::steady_clock::now();
    std::fflush(nullptr); // nothing buffered may be written twice
    const pid_t child = fork();
    if (child < 0)
        return testing::AssertionFailure() << "no child process";
    if (child == 0)
    {
        unsetenv("DISPLAY");
        if (chdir(work.c_str()) != 0)
            _exit(2);
        Instance scanned;
        if (!scanned.load())
            _exit(3);
        char text[vst2::kMaxEffectNameLength + 1] = {};
        scanned.dispatch(vst2::effGetEffectName, 0, 0, text);
        const vst2::Descriptor* d = scanned.plugin->descriptor();
        const bool described =
            std::strcmp(text, "Velto") == 0 && (d->flags & vst2::effFlagsIsSynth) != 0 && d->numOutputs == 2;
        scanned.plugin->close();
        scanned.plugin.reset();
        _exit(described ? 0 : 4);
    }
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - begin < test::kHangGuard)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return testing::AssertionFailure() << "the scan did not end";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return testing::AssertionFailure() << "the scan failed with status " << status;
    return testing::AssertionSuccess();
}

std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// What a scanner does, twice, as hosts rescan: each scan ends cleanly, writes nothing where it runs, and
// leaves nothing in the configuration folder but the user folders it made.
TEST_F(HostBehaviour, ScannerCreatesAndDeletesInAChildProcess)
{
    test::TempDir work; // the scanner's working folder
    for (int scan = 0; scan < 2; ++scan)
    {
        SCOPED_TRACE(scan);
        ASSERT_TRUE(scanInChildProcess(work.path()));
        EXPECT_TRUE(fs::is_directory(userFolder() + "Sequencer"));
        EXPECT_TRUE(fs::is_empty(work.path()));
        const std::vector<std::string> left = filesUnder(config_.path());
        EXPECT_TRUE(left.empty()) << "first file left: " << left.front();
    }
}

// Hosts that load a project create its instances on several threads at once, all on one user folder.
TEST_F(HostBehaviour, InstancesInParallelThreadsShareOneUserFolder)
{
    constexpr int kInstances = 4;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < kInstances; ++n)
        threads.emplace_back(
            [&failures, n]
            {
                Instance instance;
                if (!instance.load())
                {
                    ++failures;
                    return;
                }
                instance.start(44100.0f, 256);
                instance.dispatch(vst2::effSetProgram, 0, 0);
                instance.midi(0, 0x90, static_cast<uint8_t>(48 + n), 100);
                for (int b = 0; b < 40; ++b)
                {
                    if (!instance.render(256))
                        ++failures;
                    if (b % 4 == 0)
                        instance.tick(kTicksPerPoll);
                }
                instance.setParameter(10, 0.25f); // an edit, as a user makes while the project loads
                if (instance.chunk().empty())
                    ++failures;
                instance.plugin->close();
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);

    // The shared folder is still one a new instance starts from, with the whole library.
    Instance after;
    ASSERT_TRUE(after.load());
    after.dispatch(vst2::effOpen);
    EXPECT_EQ(after.dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1);
}

// Requests as hosts make them, at once: the audio thread renders with MIDI, the host's UI thread asks for
// names and display texts, an automation thread reads and writes parameters (the field-list positions
// among them), and the timer rescans the library each time another instance says it changed.
TEST_F(HostBehaviour, RequestsFromSeveralThreadsAtOnce)
{
    Instance instance;
    ASSERT_TRUE(instance.load());
    instance.start(48000.0f, 512);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};

    std::thread audio(
        [&]
        {
            for (int b = 0; !stop.load(); ++b)
            {
                if (b % 16 == 0)
                    instance.midi(b % 512, (b / 16) % 2 == 0 ? 0x90 : 0x80, 60, 100);
                if (!instance.render(1 + (b * 37) % 512))
                    ++failures;
            }
        });
    std::thread automation(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                instance.setParameter(1 + i % 70, static_cast<float>(i % 11) / 10.0f);
                for (int32_t index = kFirstListChoice; index <= kLastListChoice; ++index)
                    (void)instance.parameter(index);
            }
        });
    std::thread ui(
        [&]
        {
            char text[256];
            for (int i = 0; !stop.load(); ++i)
            {
                instance.dispatch(vst2::effGetParamDisplay, i % 500, 0, text);
                instance.dispatch(vst2::effGetParamName, i % 500, 0, text);
                instance.dispatch(vst2::effGetProgramName, 0, 0, text);
            }
        });
    // The timer: another instance's change mark, then one poll that rescans for it.
    for (int poll = 0; poll < 6; ++poll)
    {
        std::ofstream(userFolder() + "Modif") << "!NUM_INSTANCE_MOD#" << 262144 + poll << "#\n";
        instance.tick(kTicksPerPoll);
    }
    stop.store(true);
    for (std::thread* t : {&audio, &automation, &ui})
        t->join();
    EXPECT_EQ(failures.load(), 0);
}

// The host patterns below each play notes through their blocks. Each returns false at the first block
// that is not finite, and gives the loudest sample of each note's blocks in peaks.

// Block sizes from 1 to 4096 frames, announced or not, changing between calls.
bool changingBlockSizes(Instance& instance, std::vector<float>& peaks)
{
    instance.start(44100.0f, kMaxBlock);
    instance.midi(0, 0x90, 57, 110);
    std::mt19937 random(17);
    const int32_t fixedSizes[] = {1, 2, 7, 44, 45, 64, 511, 512, 1000, 4095, 4096};
    float peak = 0.0f;
    for (int32_t frames : fixedSizes)
    {
        instance.dispatch(vst2::effSetBlockSize, 0, frames);
        if (!instance.render(frames, &peak))
            return false;
    }
    for (int b = 0; b < 200; ++b)
    {
        const auto frames = static_cast<int32_t>(1 + random() % kMaxBlock);
        if (b % 3 != 0) // some hosts announce each size, some never do
            instance.dispatch(vst2::effSetBlockSize, 0, frames);
        if (!instance.render(frames, &peak))
            return false;
    }
    peaks.push_back(peak);
    return true;
}

// Sample rates from 22 050 to 192 000 Hz changed between blocks, first with a suspend around each change,
// then while running.
bool changingSampleRates(Instance& instance, std::vector<float>& peaks)
{
    const float kRates[] = {22050.0f, 44100.0f, 192000.0f, 32000.0f, 96000.0f, 48000.0f, 176400.0f, 88200.0f};
    instance.start(44100.0f, 512);
    for (int round = 0; round < 2; ++round)
        for (float rate : kRates)
        {
            const bool suspended = round == 0;
            if (suspended)
                instance.dispatch(vst2::effMainsChanged, 0, 0);
            instance.context.setSampleRate(rate);
            instance.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
            if (suspended)
                instance.dispatch(vst2::effMainsChanged, 0, 1);
            instance.midi(0, 0x90, 64, 100);
            float peak = 0.0f;
            for (int b = 0; b < 8; ++b)
                if (!instance.render(512, &peak))
                    return false;
            peaks.push_back(peak);
            instance.midi(0, 0x80, 64, 0);
            for (int b = 0; b < 4; ++b)
                if (!instance.render(512))
                    return false;
        }
    return true;
}

// Suspend and resume (and stop and start) around every block, as some hosts do at each transport start.
bool suspendAroundEveryBlock(Instance& instance, std::vector<float>& peaks)
{
    instance.start(44100.0f, 256);
    for (int note = 0; note < 8; ++note)
    {
        float peak = 0.0f;
        for (int b = 0; b < 8; ++b)
        {
            instance.dispatch(vst2::effMainsChanged, 0, 1);
            instance.dispatch(vst2::effStartProcess);
            if (b == 0)
                instance.midi(0, 0x90, static_cast<uint8_t>(40 + note), 100);
            if (!instance.render(256, &peak))
                return false;
            instance.dispatch(vst2::effStopProcess);
            instance.dispatch(vst2::effMainsChanged, 0, 0);
        }
        peaks.push_back(peak);
    }
    return true;
}

using HostPattern = bool (*)(Instance&, std::vector<float>&);
struct PatternCase
{
    const char* name;
    HostPattern run;
};
constexpr PatternCase kPatterns[] = {
    {"block sizes changing between calls", &changingBlockSizes},
    {"sample rates changing between blocks", &changingSampleRates},
    {"suspend and resume around every block", &suspendAroundEveryBlock},
};

TEST_F(HostBehaviour, NotesSoundThroughChangingBlockSizesSampleRatesAndSuspends)
{
    for (const PatternCase& pattern : kPatterns)
    {
        Instance instance;
        ASSERT_TRUE(instance.load());
        std::vector<float> peaks;
        ASSERT_TRUE(pattern.run(instance, peaks)) << pattern.name << ": a block that is not finite";
        for (std::size_t note = 0; note < peaks.size(); ++note)
            EXPECT_GT(peaks[note], 0.0f) << pattern.name << ", note " << note;
        EXPECT_EQ(instance.dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1)
            << pattern.name << ": still ready";
    }
}

// A project saved from one instance at one rate and opened in another at another rate: the state comes
// back whole, parameters and program name included, and renders.
TEST_F(HostBehaviour, StateSavedInOneInstanceRestoresInAnotherAtAnotherRate)
{
    Instance saved;
    ASSERT_TRUE(saved.load());
    saved.start(44100.0f, 512);
    saved.dispatch(vst2::effSetProgram, 0, 0);
    const int32_t kEdited[] = {2, 10, 25, 51, 70};
    for (int32_t index : kEdited)
        saved.setParameter(index, 0.3f);
    const std::vector<unsigned char> image = saved.chunk();
    ASSERT_GT(image.size(), 12u);
    char savedName[vst2::kMaxProgramNameChars + 1] = {};
    saved.dispatch(vst2::effGetProgramName, 0, 0, savedName);

    Instance restored;
    ASSERT_TRUE(restored.load());
    restored.start(96000.0f, 300);
    std::vector<unsigned char> copy = image; // the host's buffer, which the plug-in may not keep
    restored.dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data());
    copy.assign(copy.size(), 0xee);
    EXPECT_EQ(restored.chunk(), image);
    for (int32_t index = 0; index < kEditorParameters; ++index)
        EXPECT_EQ(restored.parameter(index), saved.parameter(index)) << index;
    char restoredName[vst2::kMaxProgramNameChars + 1] = {};
    restored.dispatch(vst2::effGetProgramName, 0, 0, restoredName);
    EXPECT_STREQ(restoredName, savedName);
    restored.midi(0, 0x90, 60, 100);
    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
        ASSERT_TRUE(restored.render(300, &peak));
    EXPECT_GT(peak, 0.0f);
}

} // namespace
} // namespace velto
