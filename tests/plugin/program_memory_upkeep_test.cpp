// The program memory kept shared and current: the instances of a process that read one library with the same
// load inputs share one memory, read once and freed with the last of them; a preset file changed, added or
// removed on disk, with no notice, is in the memory after the next look at the files, as a pick reads it; and
// a new reading holds neither the control lock nor the store while it reads.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "support/case_names.h"
#include "support/file_text.h"
#include "support/free_for_others.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velto
{
namespace
{

namespace fs = std::filesystem;
using platform::BackgroundWork;
using test::PluginRig;
using test::tick;

/// Answers 0 to everything, the driven-timer question too: the timer runs on its own thread, at the clock.
intptr_t hostOnTheClock(vst2::Descriptor*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

std::string presetName(int numero, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "preset%.4d%s", numero, extension);
    return name;
}

/// The memory the audio thread takes changes from, read under the store as the audio thread reads it.
const ProgramMemory* memoryOf(CVelto& plugin)
{
    const std::lock_guard<platform::ClaimableMutex> store(plugin.storeLock());
    return plugin.programMemory();
}

/// Waits (with a guard against a hang) until condition holds.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Keeps the background thread busy with a job of its own until released, as a long reading would.
class BusyBackground
{
public:
    BusyBackground()
    {
        EXPECT_TRUE(BackgroundWork::post(
            [this](std::stop_token)
            {
                busy_.store(true);
                released_.wait();
            }));
        EXPECT_TRUE(eventually([this] { return busy_.load(); }));
    }
    ~BusyBackground() { release(); }
    void release()
    {
        if (!done_)
            release_.set_value();
        done_ = true;
    }

private:
    std::atomic<bool> busy_{false};
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool done_ = false;
};

/// Flips an option that a load follows, under the control lock as a host's request holds it.
void flipGuiFollowsPreset(CVelto& plugin)
{
    const std::lock_guard<platform::ControlLock> control(plugin.controlLock());
    plugin.setParameter(kParamGuiFollowsPreset,
                        plugin.getParameter(kParamGuiFollowsPreset) > 0.5f ? 0.0f : 1.0f);
}

TEST(ProgramMemoryUpkeep, InstancesWithTheSameInputsShareOneMemoryFreedWithTheLastOfThem)
{
    PluginRig rig;
    auto first = rig.make();
    const ProgramMemory* memory = first->programMemory();
    ASSERT_NE(memory, nullptr) << "read before the first instance is ready";
    auto second = rig.make();
    EXPECT_EQ(second->programMemory(), memory) << "the second takes the memory read, and reads none";
    tick(*second);
    EXPECT_EQ(second->programMemory(), memory) << "its look at the files finds nothing changed";

    // Other load inputs, another memory.
    flipGuiFollowsPreset(*second);
    tick(*second);
    const ProgramMemory* other = second->programMemory();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, memory);
    EXPECT_EQ(first->programMemory(), memory);

    // The first memory goes with the last instance that holds it: the process holds none for its inputs.
    const ProgramMemory::Source source = memory->source();
    first.reset();
    BackgroundWork::finishPosted();
    EXPECT_EQ(SharedProgramMemory::of(source)->current(), nullptr);
    EXPECT_EQ(second->programMemory(), other);
}

TEST(ProgramMemoryUpkeep, InstancesMadeTogetherReadTheLibraryOnce)
{
    PluginRig rig;
    std::unique_ptr<CVelto> made[2];
    {
        std::thread a([&] { made[0] = rig.make(); });
        std::thread b([&] { made[1] = rig.make(); });
        a.join();
        b.join();
    }
    ASSERT_NE(made[0]->programMemory(), nullptr);
    EXPECT_EQ(made[0]->programMemory(), made[1]->programMemory());
}

// A preset's file replaced on disk with no change-file notice, as an editor or a sync tool replaces it: after
// the next look at the files, a MIDI change to the preset leaves what a pick of it from its files leaves.
TEST(ProgramMemoryUpkeep, AFileReplacedOnDiskIsWhatTheNextMidiChangePlays)
{
    struct Case
    {
        const char* name;
        bool renamedOver; // a new file renamed over the old one, or the old one rewritten in place
    };
    const Case cases[] = {{"renamed over", true}, {"rewritten in place", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        PluginRig rig;
        auto plugin = rig.make();
        CGestionPreset& programs = plugin->libraries().GestionPresetProgramme;
        const int32_t lsb = plugin->bankLsb();
        const int32_t msb = plugin->bankMsb();
        // A position of the current bank whose preset is not the one loaded, and another preset's body.
        int position = 0;
        int numero = -1;
        for (; position < 3 && numero <= 0; ++position)
            numero = programs.SelectionPreset(lsb, msb, position);
        --position;
        ASSERT_GT(numero, 0);
        const fs::path factory = fs::path(rig.bundle()) / "Factory";
        const std::string replaced = test::readFile(factory / presetName(numero, ".prt"));
        const std::string body = test::readFile(factory / presetName(numero == 1 ? 2 : 1, ".prt"));
        ASSERT_NE(body, replaced);
        if (c.renamedOver)
        {
            test::writeFile(factory / "incoming.tmp", body);
            fs::rename(factory / "incoming.tmp", factory / presetName(numero, ".prt"));
        }
        else
            test::writeFile(factory / presetName(numero, ".prt"), body);

        tick(*plugin, kTimerTicksPerPoll); // the look at the files, every change file's poll
        test::sendMidi(*plugin, {{0xB0, 0, static_cast<unsigned char>(msb)},
                                 {0xB0, 32, static_cast<unsigned char>(lsb)},
                                 {0xC0, static_cast<unsigned char>(position), 0}});
        test::renderOutput(*plugin, 512);
        ASSERT_EQ(plugin->programChangesReceived(), 1u);
        const std::lock_guard<platform::ClaimableMutex> store(plugin->storeLock());
        auto taken = std::make_unique<ZoneChunk_2_0>(plugin->zone());
        ASSERT_EQ(plugin->libraries().LecturePreset(numero), 0);
        EXPECT_EQ(std::memcmp(taken.get(), &plugin->zone(), sizeof(ZoneChunk_2_0)), 0)
            << "the change played what the file holds now";
    }
}

TEST(ProgramMemoryUpkeep, APresetAddedOrRemovedOnDiskIsFollowedAtTheNextLook)
{
    PluginRig rig;
    auto plugin = rig.make();
    const fs::path factory = fs::path(rig.bundle()) / "Factory";
    const fs::path user = rig.userFolder();
    ASSERT_NE(plugin->programMemory()->find(2), nullptr);
    ASSERT_EQ(plugin->programMemory()->find(1001), nullptr);

    // A user preset copied in, and a factory preset deleted, by hand.
    std::string information = test::readFile(factory / presetName(1, ".inf"));
    information.replace(information.find("!NUMERO_PRESET#0001#"), 20, "!NUMERO_PRESET#1001#");
    test::writeFile(user / presetName(1001, ".inf"), information);
    fs::copy_file(factory / presetName(1, ".prt"), user / presetName(1001, ".prt"));
    fs::remove(factory / presetName(2, ".inf"));
    fs::remove(factory / presetName(2, ".prt"));

    tick(*plugin, kTimerTicksPerPoll);
    const ProgramMemory* memory = plugin->programMemory();
    const ProgramImage* added = memory->find(1001);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(memory->find(2), nullptr);
    // The copy writes what its original writes, but for its number in the information block.
    const ProgramImage* original = memory->find(1);
    ASSERT_NE(original, nullptr);
    auto fromCopy = std::make_unique<ZoneChunk_2_0>();
    auto fromOriginal = std::make_unique<ZoneChunk_2_0>();
    added->applyTo(*fromCopy, kProgramB);
    original->applyTo(*fromOriginal, kProgramB);
    fromOriginal->programs[kProgramB].programInfo.NumeroPreset = 1001;
    EXPECT_EQ(std::memcmp(fromCopy.get(), fromOriginal.get(), sizeof(ZoneChunk_2_0)), 0);
}

// An option that a load follows, changed while the background thread is busy: the tick that asks for the new
// reading returns at once, the control lock and the store stay free while the reading waits, the memory in
// use serves meanwhile, and the new one is taken once it has been read.
TEST(ProgramMemoryUpkeep, ANewReadingHoldsNeitherTheControlLockNorTheStore)
{
    PluginRig rig;
    auto plugin = rig.make(&hostOnTheClock);
    const ProgramMemory* before = memoryOf(*plugin);
    ASSERT_NE(before, nullptr);
    BusyBackground busy;
    flipGuiFollowsPreset(*plugin);
    auto ticked = std::async(std::launch::async,
                             [&]
                             {
                                 const std::lock_guard<platform::ControlLock> control(plugin->controlLock());
                                 plugin->IdleFunctionNonGUI();
                             });
    ASSERT_EQ(ticked.wait_for(test::kHangGuard), std::future_status::ready)
        << "the tick waited for the reading";
    EXPECT_TRUE(eventually([&] { return test::isFreeForOthers(plugin->controlLock()); }));
    // The clock's own ticks take the store for moments; a reading that held it would hold it throughout.
    EXPECT_TRUE(eventually([&] { return test::isFreeForOthers(plugin->storeLock()); }));
    EXPECT_EQ(memoryOf(*plugin), before) << "the memory in use serves until the new one is read";

    busy.release();
    ASSERT_TRUE(eventually([&] { return memoryOf(*plugin) != before; })) << "taken at a later tick";
    const std::lock_guard<platform::ClaimableMutex> store(plugin->storeLock());
    EXPECT_EQ(plugin->programMemory()->source().context.GuiFollowPreset, plugin->context().GuiFollowPreset);
}

// A host that drives the timer takes at its tick what the tick asked for, whatever the clock: the tick waits
// for the reading, holding the control lock as every driven request does, but never the store.
TEST(ProgramMemoryUpkeep, ADrivenTickWaitsForItsReadingWithoutTheStore)
{
    PluginRig rig;
    auto plugin = rig.make();
    const ProgramMemory* before = plugin->programMemory();
    auto busy = std::make_unique<BusyBackground>();
    flipGuiFollowsPreset(*plugin);
    auto ticked = std::async(std::launch::async, [&] { tick(*plugin); });
    // The tick holds the control lock until the reading it waits for has run, which it cannot yet. On its way
    // there it takes the store for moments (the options it reads are stored under it), and then waits without
    // it.
    ASSERT_TRUE(eventually([&] { return !test::isFreeForOthers(plugin->controlLock()); }));
    EXPECT_TRUE(eventually([&] { return test::isFreeForOthers(plugin->storeLock()); }));
    EXPECT_NE(ticked.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the reading ran";
    busy->release();
    ASSERT_EQ(ticked.wait_for(test::kHangGuard), std::future_status::ready);
    EXPECT_NE(plugin->programMemory(), before) << "taken at the tick that asked for it";
}

// A request that moves no load input (a restored state, whose inputs the request itself hands to the memory
// from its own hold of the store; an option set to the value it has) leaves the timer nothing to take the
// store for: its next tick ends while a host thread holds the store, so that no tick delays a program change
// the audio thread takes meanwhile.
TEST(ProgramMemoryUpkeep, ATickAfterARequestThatMovesNoLoadInputTakesNoStore)
{
    struct Case
    {
        const char* name;
        std::function<void(CVelto&)> request;
    };
    const Case cases[] = {
        {"a restored state",
         [](CVelto& plugin)
         {
             std::vector<unsigned char> state = test::chunkOf(plugin);
             test::dispatch(plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(state.size()), state.data());
         }},
        {"an option set to the value it has", [](CVelto& plugin)
         { plugin.setParameter(kParamGuiFollowsPreset, plugin.getParameter(kParamGuiFollowsPreset)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        PluginRig rig;
        auto plugin = rig.make();
        tick(*plugin);
        c.request(*plugin);
        std::unique_lock<platform::ClaimableMutex> store(plugin->storeLock());
        auto ticked = std::async(std::launch::async, [&] { tick(*plugin); });
        EXPECT_EQ(ticked.wait_for(test::kHangGuard), std::future_status::ready) << "the tick took the store";
        store.unlock();
    }
}

} // namespace
} // namespace velto
