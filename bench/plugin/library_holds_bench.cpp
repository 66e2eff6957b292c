// How long the timer's work with the preset library, and a host's sort choice, hold the parameter store
// (which the audio thread only tries at a MIDI program change) and the control lock (which every host
// request, the editor and the timer take), with a library of 5000 user presets: copies of the factory presets
// of the built bundle under names and identifiers of their own, in 50 banks, all of them marked in the
// favourites. The plug-in's timer runs on its own thread, as inside a host. Two probe threads take the store
// and the control lock over and over: the longest either waited is the longest hold of that lock by the work.
//
// Cases:
// - AnotherInstancesNotice: another instance adds or removes a preset and leaves its notice in the change
//   file; the iteration ends once this instance's library holds the change (the poll every tenth tick, the
//   rescan);
// - WaitingMarksOfAnotherInstance: a waiting favourites file of another process with 5000 marks, merged at
//   the next tenth tick (mergeWaitingChanges);
// - OwnMarksThatWaited: a mark stored while another process held the folder's lock, merged by the next tick
//   once it is free (WriteWaitingMarks);
// - SortChoice: a host's thread changes the grouping of the program menu (parameter 331).
// Counters: store_hold_ms and control_hold_ms, the longest wait of the probes over the iterations; work_ms,
// the longest time from the start of an iteration to its end (a sort choice: the call); failed, the
// iterations whose work never ended (within a minute).
#include "plugin_bench.h"

#include "support/outside_lock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace velto;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kPresets = bench::kLibraryPresets;
constexpr int kFirstUser = bench::kFirstLibraryPreset;
constexpr int kOtherInstance = 262144; // instances draw their numbers from 0 to 262143
constexpr int32_t kBankSort = 331;

using bench::markLines;
using bench::readWhole;
using bench::userInformation;

/// Takes a lock over and over on a thread of its own: the longest it waited is the longest that anyone else
/// held the lock meanwhile.
template <typename Lock> class HoldProbe
{
public:
    explicit HoldProbe(Lock& lock)
        : thread_(
              [this, &lock]
              {
                  started_.store(true);
                  while (!stop_.load())
                  {
                      const auto start = Clock::now();
                      lock.lock();
                      const auto took = Clock::now();
                      lock.unlock();
                      const double waited = std::chrono::duration<double, std::milli>(took - start).count();
                      double now = longest_.load();
                      while (waited > now && !longest_.compare_exchange_weak(now, waited))
                      {
                      }
                      std::this_thread::sleep_for(std::chrono::microseconds(100));
                  }
              })
    {
        while (!started_.load())
            std::this_thread::yield();
    }
    ~HoldProbe() { finish(); }
    /// The longest wait, once the wait under way (which the work's last hold may have kept) has ended.
    double finish()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        return longest_.load();
    }

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0.0};
    std::thread thread_;
};

class Rig
{
public:
    Rig()
    {
        const std::string config = fs::temp_directory_path() / "velto-library-holds-bench";
        fs::remove_all(config); // what an earlier run left
        user_ = bench::userFolderWithLibrary(config);
        plugin_ = bench::makePlugin("velto-library-holds-bench", nullptr, 44100.0);
    }
    CVelto& plugin() { return *plugin_; }
    const std::string& user() const { return user_; }

    /// Under the store: what the library holds now.
    int presetCount()
    {
        const std::lock_guard<platform::ClaimableMutex> lock(plugin_->storeLock());
        return plugin_->libraries().GestionPresetProgramme.RetourneNombrePresetTotal();
    }
    /// Waits, up to a minute, until done says yes; false when it never did.
    static bool waitFor(const std::function<bool()>& done)
    {
        const auto giveUp = Clock::now() + std::chrono::minutes(1);
        while (!done())
        {
            if (Clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::string user_;
    std::unique_ptr<CVelto> plugin_;
};

/// Runs each iteration's work (which returns once it is done) with both probes running.
void measureHolds(benchmark::State& state, Rig& rig, const std::function<void()>& prepare,
                  const std::function<bool()>& work)
{
    double store = 0.0;
    double control = 0.0;
    double longestWork = 0.0;
    int failed = 0;
    for (auto _ : state)
    {
        prepare();
        HoldProbe<platform::ClaimableMutex> storeProbe(rig.plugin().storeLock());
        HoldProbe<platform::ControlLock> controlProbe(rig.plugin().controlLock());
        const auto start = Clock::now();
        failed += work() ? 0 : 1;
        longestWork =
            std::max(longestWork, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        store = std::max(store, storeProbe.finish());
        control = std::max(control, controlProbe.finish());
    }
    state.counters["store_hold_ms"] = store;
    state.counters["control_hold_ms"] = control;
    state.counters["work_ms"] = longestWork;
    state.counters["failed"] = failed;
}

Rig& rig()
{
    static Rig instance;
    return instance;
}

void AnotherInstancesNotice(benchmark::State& state)
{
    Rig& r = rig();
    const std::string information = r.user() + "preset" + std::to_string(kFirstUser + kPresets) + ".inf";
    const std::string body = r.user() + "preset" + std::to_string(kFirstUser + kPresets) + ".prt";
    const int factory = r.presetCount() - kPresets; // the factory presets are counted too
    int expected = 0;
    measureHolds(
        state, r,
        [&]
        {
            // The other instance adds a preset, or removes the one it added.
            if (fs::exists(information))
            {
                fs::remove(information);
                fs::remove(body);
                expected = factory + kPresets;
            }
            else
            {
                fs::copy_file(r.user() + "preset1001.prt", body);
                std::ofstream(information)
                    << userInformation(readWhole(r.user() + "preset1001.inf"), kFirstUser + kPresets);
                expected = factory + kPresets + 1;
            }
            std::ofstream(r.user() + "Modif") << "!NUM_INSTANCE_MOD#" << kOtherInstance << "#\n";
        },
        [&] { return Rig::waitFor([&] { return r.presetCount() == expected; }); });
}
BENCHMARK(AnotherInstancesNotice)->Iterations(6)->Unit(benchmark::kMillisecond);

void WaitingMarksOfAnotherInstance(benchmark::State& state)
{
    Rig& r = rig();
    int mark = 0;
    std::string waiting;
    measureHolds(
        state, r,
        [&]
        {
            mark = 1 - mark;
            char name[64];
            std::snprintf(
                name, sizeof name, "Favorite.waiting-%016llx-%d",
                static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count()),
                static_cast<int>(getpid()) + 1);
            waiting = r.user() + name;
            std::ofstream(waiting) << markLines(mark);
        },
        [&] { return Rig::waitFor([&] { return !fs::exists(waiting); }); });
}
BENCHMARK(WaitingMarksOfAnotherInstance)->Iterations(6)->Unit(benchmark::kMillisecond);

void OwnMarksThatWaited(benchmark::State& state)
{
    Rig& r = rig();
    CVelto& plugin = r.plugin();
    const auto waiting = [&]
    {
        const std::lock_guard<platform::ControlLock> control(plugin.controlLock());
        return plugin.libraries().marksWaiting();
    };
    int mark = 0;
    measureHolds(
        state, r,
        [&]
        {
            // The editor marks a preset while another process holds the folder's lock: the mark waits.
            test::OutsideLockHolder other(r.user());
            mark = 1 - mark;
            const std::lock_guard<platform::ControlLock> control(plugin.controlLock());
            const std::lock_guard<platform::ClaimableMutex> store(plugin.storeLock());
            plugin.libraries().GestionPresetProgramme.ChangeNomChamp(
                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mark, kFirstUser);
        },
        [&] { return Rig::waitFor([&] { return !waiting(); }); });
}
BENCHMARK(OwnMarksThatWaited)->Iterations(6)->Unit(benchmark::kMillisecond);

void SortChoice(benchmark::State& state)
{
    Rig& r = rig();
    vst2::Descriptor* d = r.plugin().getDescriptor();
    int choice = 0;
    measureHolds(
        state, r, [] {},
        [&]
        {
            choice = (choice + 1) % 7; // bank, author, project, type, style, feeling, all
            d->setParameter(d, kBankSort, static_cast<float>(choice) / 6.0f);
            return true;
        });
}
BENCHMARK(SortChoice)->Iterations(14)->Unit(benchmark::kMillisecond);

} // namespace
