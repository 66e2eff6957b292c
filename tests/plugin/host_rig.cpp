#include "plugin/host_rig.h"

#include "engine/voice.h"
#include "modules/oscillator.h"
#include "controls/parameter_indices.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::test
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr auto kLongPause = std::chrono::milliseconds(1500);
constexpr int64_t kRealTimePlay = 44100; // frames of the part that a host after real-time play plays live

std::atomic<int32_t> gProcessLevel{0};

intptr_t answeringHost(vst2::Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    // The timer is left to the plug-in: the driving question gets 0, as everything but the process level.
    return opcode == vst2::audioMasterGetCurrentProcessLevel ? gProcessLevel.load() : 0;
}

std::string factoryFolder()
{
    return std::string(velto::build::kSourceDir) + "/resources/factory";
}

/// A fresh plug-in from the process's first random values, ready to process at 44.1 kHz in blocks of block.
std::unique_ptr<CVelto> freshPlugin(const PluginRig& rig, int32_t block)
{
    CSem::resetSharedRandom();
    COscillateur::resetSharedRandom();
    std::unique_ptr<CVelto> plugin = rig.make(&answeringHost);
    dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kHostRate));
    dispatch(*plugin, vst2::effSetBlockSize, 0, block);
    dispatch(*plugin, vst2::effMainsChanged, 0, 1);
    return plugin;
}

/// A thread that holds the plug-in's control lock, so that its timer cannot tick, for so many seconds or
/// until it is let go. Meanwhile the host's requests go through it (the lock is recursive): they are made
/// when the host makes them, not once the outage is over.
class TimerKeptAway
{
public:
    TimerKeptAway(CVelto& plugin, double seconds)
        : plugin_(plugin),
          until_(Clock::now() +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))),
          thread_([this] { hold(); })
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    ~TimerKeptAway()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    /// Runs job under the control lock that the thread holds, on its thread; here when it holds it no more.
    void request(const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!holding_)
        {
            lock.unlock();
            job();
            return;
        }
        job_ = &job;
        changed_.notify_all();
        changed_.wait(lock, [this] { return job_ == nullptr; });
    }

private:
    void hold()
    {
        std::unique_lock<platform::ControlLock> control(plugin_.controlLock());
        std::unique_lock<std::mutex> lock(mutex_);
        holding_ = true;
        changed_.notify_all();
        while (job_ || (!ended_ && Clock::now() < until_))
        {
            if (job_)
            {
                (*job_)();
                job_ = nullptr;
                changed_.notify_all();
                continue;
            }
            changed_.wait_until(lock, until_);
        }
        holding_ = false;
        lock.unlock();
        control.unlock();
    }

    CVelto& plugin_;
    const Clock::time_point until_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool ended_ = false;
    const std::function<void()>* job_ = nullptr;
    std::thread thread_;
};

/// A host thread that holds the plug-in's store from its making to its end.
class StoreHeld
{
public:
    explicit StoreHeld(CVelto& plugin)
        : thread_(
              [this, &plugin]
              {
                  const std::lock_guard<platform::ClaimableMutex> store(plugin.storeLock());
                  std::unique_lock<std::mutex> lock(mutex_);
                  holding_ = true;
                  changed_.notify_all();
                  changed_.wait(lock, [this] { return ended_; });
              })
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    ~StoreHeld()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StoreHeld(const StoreHeld&) = delete;
    StoreHeld& operator=(const StoreHeld&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool ended_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

void sendEvents(CVelto& plugin, const std::vector<vst2::MidiEvent>& midi)
{
    std::vector<vst2::Event*> list(2 + midi.size(), nullptr);
    const auto count = static_cast<int32_t>(midi.size());
    std::memcpy(list.data(), &count, sizeof count);
    for (std::size_t i = 0; i < midi.size(); ++i)
        list[2 + i] = reinterpret_cast<vst2::Event*>(const_cast<vst2::MidiEvent*>(&midi[i]));
    dispatch(plugin, vst2::effProcessEvents, 0, 0, list.data());
}

/// A store operation takes microseconds, through which the render goes on a few frames at its usual pace: one
/// that lasted as long as the render takes for this many frames was stalled by the machine (preempted, made
/// to wait for a page or for a turn of the processor).
constexpr int64_t kStalledHoldFrames = 64;

using WallSpan = std::pair<Clock::time_point, Clock::time_point>;

/// Host threads that read parameters, or read global knobs and set them back, over and over, until they go.
/// Each writer reads and sets under one hold of the store, which it takes around the call as the call takes
/// it (but for the queue's room, which it waits for first, as the call does), and notes when each hold began
/// and ended. A global knob set back leaves the sound as it is; a layer's knob would be set into every layer
/// edited together, a program whose layers differ changed.
class StoreBusy
{
public:
    StoreBusy(CVelto& plugin, const StoreThreads& threads)
    {
        for (int r = 0; r < threads.readers; ++r)
            threads_.emplace_back(
                [this, &plugin]
                {
                    float sum = 0.0f;
                    for (int32_t i = 0; !stop_; i = (i + 1) % (kLastParameterIndex + 1))
                        sum += plugin.getParameter(i);
                    sink_ = sum;
                });
        for (int w = 0; w < threads.writers; ++w)
            threads_.emplace_back(
                [this, &plugin, w]
                {
                    std::vector<WallSpan> holds;
                    const IndexRange knobs = kGlobalKnobs;
                    for (int32_t i = knobs.first + w; !stop_; i = i >= knobs.last ? knobs.first : i + 1)
                    {
                        plugin.engine().awaitRoom(kEngineCommandSlots / 4);
                        Clock::time_point began;
                        {
                            const std::lock_guard<platform::ClaimableMutex> store(plugin.storeLock());
                            began = Clock::now();
                            plugin.setParameter(i, plugin.getParameter(i));
                        } // the hold ends once what it changed is published
                        holds.emplace_back(began, Clock::now());
                    }
                    const std::lock_guard<std::mutex> lock(holdsLock_);
                    holds_.insert(holds_.end(), holds.begin(), holds.end());
                });
    }
    ~StoreBusy() { stop(); }

    /// Stops the threads; returns when the writers' holds of the store began and ended.
    std::vector<WallSpan> stop()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
        return holds_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex holdsLock_;
    std::vector<WallSpan> holds_; // under holdsLock_ until the threads end
    std::atomic<float> sink_{0.0f};
    std::vector<std::thread> threads_;
};

/// The frames of the processing calls under way while a hold lasted, whole (how far each went by then is not
/// known): from the first frame of the call under way as it began, or of the next call if none was, to the
/// end of the call under way as it ended, or of the last call before it. blocks: when each call began and
/// ended, in order; block: the frames of each (the last may be shorter).
std::pair<int64_t, int64_t> framesThrough(const std::vector<WallSpan>& blocks, int32_t block, int64_t frames,
                                          const WallSpan& hold)
{
    const auto begunBy = [&blocks](Clock::time_point t)
    {
        return std::upper_bound(blocks.begin(), blocks.end(), t,
                                [](Clock::time_point time, const WallSpan& b) { return time < b.first; }) -
               blocks.begin();
    };
    const int64_t atStart = begunBy(hold.first); // calls begun as the hold began
    const bool underWay = atStart > 0 && hold.first < blocks[static_cast<std::size_t>(atStart - 1)].second;
    const int64_t from = (underWay ? atStart - 1 : atStart) * block;
    const int64_t to = std::min(frames, begunBy(hold.second) * block);
    return {from, std::max(from, to)};
}

/// How long the render takes for `count` frames at its usual pace, that of its median processing call.
Clock::duration timeForFrames(const std::vector<WallSpan>& blocks, int32_t block, int64_t count)
{
    if (blocks.empty())
        return Clock::duration::max();
    std::vector<Clock::duration> lengths;
    for (const auto& [began, ended] : blocks)
        lengths.push_back(ended - began);
    const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    return *middle * count / block;
}

/// The request the host makes in its next call after the change.
void makeRequest(CVelto& plugin, const Session& s)
{
    switch (s.request)
    {
    case Request::None:
    case Request::SecondChange:
        break;
    case Request::Restore:
    {
        std::vector<unsigned char> state = s.state;
        dispatch(plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(state.size()), state.data());
        break;
    }
    case Request::Pick:
    {
        const std::lock_guard<platform::ControlLock> editor(plugin.controlLock());
        plugin.ChangeGroupePreset(s.pick[0], s.pick[1], s.pick[2]);
        break;
    }
    case Request::SuspendResume:
        dispatch(plugin, vst2::effMainsChanged, 0, 0);
        dispatch(plugin, vst2::effMainsChanged, 0, 1);
        break;
    }
}

void writeResult(const std::string& path, const Rendered& r)
{
    std::ofstream file(path, std::ios::binary);
    const int64_t frames = static_cast<int64_t>(r.left.size());
    const int32_t ok = r.ok ? 1 : 0;
    file.write(reinterpret_cast<const char*>(&ok), sizeof ok);
    file.write(reinterpret_cast<const char*>(&r.waitingEvents), sizeof r.waitingEvents);
    file.write(reinterpret_cast<const char*>(&r.changesReceived), sizeof r.changesReceived);
    file.write(reinterpret_cast<const char*>(&r.changesHeard), sizeof r.changesHeard);
    const uint64_t stalled = r.stalledWrites.size();
    file.write(reinterpret_cast<const char*>(&stalled), sizeof stalled);
    file.write(reinterpret_cast<const char*>(r.stalledWrites.data()),
               static_cast<std::streamsize>(stalled * sizeof(std::pair<int64_t, int64_t>)));
    file.write(reinterpret_cast<const char*>(&frames), sizeof frames);
    file.write(reinterpret_cast<const char*>(r.left.data()), static_cast<std::streamsize>(frames * 4));
    file.write(reinterpret_cast<const char*>(r.right.data()), static_cast<std::streamsize>(frames * 4));
}

Rendered readResult(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    Rendered r;
    int32_t ok = 0;
    int64_t frames = 0;
    file.read(reinterpret_cast<char*>(&ok), sizeof ok);
    file.read(reinterpret_cast<char*>(&r.waitingEvents), sizeof r.waitingEvents);
    file.read(reinterpret_cast<char*>(&r.changesReceived), sizeof r.changesReceived);
    file.read(reinterpret_cast<char*>(&r.changesHeard), sizeof r.changesHeard);
    uint64_t stalled = 0;
    file.read(reinterpret_cast<char*>(&stalled), sizeof stalled);
    if (!file || stalled > (uint64_t{1} << 24))
        return {};
    r.stalledWrites.resize(static_cast<std::size_t>(stalled));
    file.read(reinterpret_cast<char*>(r.stalledWrites.data()),
              static_cast<std::streamsize>(stalled * sizeof(std::pair<int64_t, int64_t>)));
    file.read(reinterpret_cast<char*>(&frames), sizeof frames);
    if (!file || frames < 0 || frames > (int64_t{1} << 28))
        return {};
    r.left.resize(static_cast<std::size_t>(frames));
    r.right.resize(static_cast<std::size_t>(frames));
    file.read(reinterpret_cast<char*>(r.left.data()), static_cast<std::streamsize>(frames * 4));
    file.read(reinterpret_cast<char*>(r.right.data()), static_cast<std::streamsize>(frames * 4));
    r.ok = ok != 0 && static_cast<bool>(file);
    return r;
}

template <typename T> void put(std::ofstream& file, const T& value)
{
    file.write(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T> void get(std::ifstream& file, T& value)
{
    file.read(reinterpret_cast<char*>(&value), sizeof value);
}

/// A session for a fresh run of the test program: what it plays, how, and the request.
void writeSession(const std::string& path, const Session& s)
{
    std::ofstream file(path, std::ios::binary);
    put(file, s.part.size());
    for (const PartEvent& e : s.part)
        put(file, e);
    put(file, s.frames);
    put(file, s.block);
    put(file, s.host.processLevel);
    put(file, s.host.pace);
    put(file, s.host.ownThread);
    put(file, s.request);
    put(file, s.changeFrame);
    put(file, s.state.size());
    file.write(reinterpret_cast<const char*>(s.state.data()), static_cast<std::streamsize>(s.state.size()));
    put(file, s.pick);
    put(file, s.timerAway);
    put(file, s.seed);
    put(file, s.storeThreads);
    put(file, s.storeHeld);
}

Session readSession(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    Session s;
    std::size_t n = 0;
    get(file, n);
    s.part.resize(file ? std::min<std::size_t>(n, 1 << 20) : 0);
    for (PartEvent& e : s.part)
        get(file, e);
    get(file, s.frames);
    get(file, s.block);
    get(file, s.host.processLevel);
    get(file, s.host.pace);
    get(file, s.host.ownThread);
    get(file, s.request);
    get(file, s.changeFrame);
    get(file, n);
    s.state.resize(file ? std::min<std::size_t>(n, 1 << 24) : 0);
    file.read(reinterpret_cast<char*>(s.state.data()), static_cast<std::streamsize>(s.state.size()));
    get(file, s.pick);
    get(file, s.timerAway);
    get(file, s.seed);
    get(file, s.storeThreads);
    get(file, s.storeHeld);
    s.host.name = "";
    if (!file)
        s.frames = 0;
    return s;
}

constexpr const char* kSessionVariable = "VELTO_HOST_RIG_SESSION";
constexpr const char* kResultVariable = "VELTO_HOST_RIG_RESULT";

/// A fresh run of this test program, given only the test that runs now, that renders the session at `in`
/// into `out`; its output goes nowhere, its errors (a sanitizer's report) to ours. -1 when it cannot start.
pid_t startFreshRun(const std::string& in, const std::string& out)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return -1;
    std::string program = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> variables = {std::string(kSessionVariable) + "=" + in,
                                          std::string(kResultVariable) + "=" + out};
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(v.data());
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VELTO_HOST_RIG_", 15) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

} // namespace

bool renderIfAsked()
{
    const char* in = std::getenv(kSessionVariable);
    const char* out = std::getenv(kResultVariable);
    if (!in || !out)
        return false;
    const Session s = readSession(in);
    writeResult(out, s.frames > 0 ? renderHere(s) : Rendered{});
    return true;
}

Rendered renderHere(const Session& s)
{
    const PluginRig rig(factoryFolder());
    gProcessLevel.store(s.host.processLevel);
    std::unique_ptr<CVelto> plugin = freshPlugin(rig, s.block);

    const Part events = inTimeOrder(s.part);
    Rendered r;
    r.left.assign(static_cast<std::size_t>(s.frames), 0.0f);
    r.right.assign(static_cast<std::size_t>(s.frames), 0.0f);
    const int32_t block = s.block;
    const int64_t changeBlock = s.changeFrame >= 0 ? s.changeFrame / block : -1;

    std::vector<WallSpan> blocks; // when each processing call began and ended
    blocks.reserve(static_cast<std::size_t>(s.frames / block + 1));
    const auto body = [&]
    {
        vst2::Descriptor* d = plugin->getDescriptor();
        std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
        float* outputs[2] = {left.data(), right.data()};
        std::minstd_rand random(s.seed);
        std::uniform_int_distribution<int> runBlocks(2, 40);
        std::uniform_int_distribution<int> pauseMs(20, 300);
        int run = runBlocks(random);
        std::unique_ptr<TimerKeptAway> away;
        std::unique_ptr<StoreHeld> held;
        std::size_t next = 0;
        const Clock::time_point begin = Clock::now();
        const auto onTheClock = [&](int64_t frame, double pace)
        {
            std::this_thread::sleep_until(begin +
                                          std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(frame / kHostRate / pace)));
        };
        int64_t b = 0;
        for (int64_t start = 0; start < s.frames; start += block, ++b)
        {
            switch (s.host.pace)
            {
            case Pace::AtTheClock:
                onTheClock(start, 1.0);
                break;
            case Pace::Slow:
                onTheClock(start, 0.5);
                break;
            case Pace::AfterRealTimePlay:
                if (start < kRealTimePlay)
                    onTheClock(start, 1.0);
                break;
            case Pace::StoppedAtRandom:
                if (--run <= 0)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
                    run = runBlocks(random);
                }
                break;
            case Pace::AsFastAsItGoes:
            case Pace::LongPause:
                break;
            }
            if (b == changeBlock + 1 && changeBlock >= 0)
            {
                if (away)
                    away->request([&] { makeRequest(*plugin, s); });
                else
                    makeRequest(*plugin, s);
            }
            if (b == changeBlock && s.timerAway > 0.0)
                away = std::make_unique<TimerKeptAway>(*plugin, s.timerAway);
            if (s.storeHeld[0] >= 0 && b == s.storeHeld[0] / block)
                held = std::make_unique<StoreHeld>(*plugin);
            if (s.storeHeld[0] >= 0 && b == s.storeHeld[1] / block)
                held.reset();
            std::vector<vst2::MidiEvent> midi;
            for (; next < events.size() && events[next].frame < start + block; ++next)
            {
                vst2::MidiEvent event{};
                event.type = vst2::kMidiEventType;
                event.byteSize = sizeof(vst2::MidiEvent);
                event.deltaFrames = static_cast<int32_t>(std::max<int64_t>(events[next].frame - start, 0));
                std::memcpy(event.midiData, events[next].bytes.data(), 3);
                midi.push_back(event);
            }
            if (!midi.empty())
                sendEvents(*plugin, midi);
            const auto n = static_cast<int32_t>(std::min<int64_t>(block, s.frames - start));
            const Clock::time_point began = Clock::now();
            d->processReplacing(d, nullptr, outputs, n);
            blocks.emplace_back(began, Clock::now());
            std::copy_n(left.begin(), n, r.left.begin() + start);
            std::copy_n(right.begin(), n, r.right.begin() + start);
            if (b == changeBlock && s.host.pace == Pace::LongPause)
                std::this_thread::sleep_for(kLongPause);
        }
        away.reset(); // the outage ends with the render at the latest
        held.reset();
    };
    std::optional<StoreBusy> busy(std::in_place, *plugin, s.storeThreads);
    if (s.host.ownThread)
        std::thread(body).join();
    else
        body();
    const Clock::duration stalledHold = timeForFrames(blocks, block, kStalledHoldFrames);
    for (const WallSpan& hold : busy->stop())
        if (hold.second - hold.first >= stalledHold)
            r.stalledWrites.push_back(framesThrough(blocks, block, s.frames, hold));
    std::sort(r.stalledWrites.begin(), r.stalledWrites.end());
    busy.reset();
    r.waitingEvents = plugin->waitingEvents();
    r.changesReceived = plugin->programChangesReceived();
    r.changesHeard = plugin->programChangesHeard();
    dispatch(*plugin, vst2::effMainsChanged, 0, 0);
    plugin.reset();
    r.ok = true;
    return r;
}

std::vector<Rendered> renderAll(const std::vector<Session>& sessions, int parallel)
{
    // Each process writes its render to a file of its own, read and removed as soon as the process has ended.
    // A process that runs longer than the hang guard is ended there, its render not ok; a batch takes as long
    // as the machine lets its renders run.
    std::vector<Rendered> results(sessions.size());
    const TempDir dir;
    const auto pathOf = [&dir](std::size_t i) { return dir.file("render" + std::to_string(i)); };
    const auto sessionPathOf = [&dir](std::size_t i) { return dir.file("session" + std::to_string(i)); };
    struct Running
    {
        std::size_t index;
        Clock::time_point giveUp;
    };
    std::map<pid_t, Running> running;
    std::size_t next = 0;
    while (next < sessions.size() || !running.empty())
    {
        while (next < sessions.size() && static_cast<int>(running.size()) < std::max(parallel, 1))
        {
            pid_t child = -1;
            if (kRendersInForkedCopies)
            {
                child = fork();
                if (child == 0)
                {
                    writeResult(pathOf(next), renderHere(sessions[next]));
                    _exit(0);
                }
            }
            else
            {
                writeSession(sessionPathOf(next), sessions[next]);
                child = startFreshRun(sessionPathOf(next), pathOf(next));
            }
            if (child > 0)
                running.emplace(child, Running{next, Clock::now() + kHangGuard});
            ++next; // a process that could not start leaves its render not ok
        }
        if (running.empty())
            continue;
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended <= 0)
        {
            // A process that hangs ends here, its render not ok.
            const Clock::time_point now = Clock::now();
            for (const auto& [pid, render] : running)
                if (now >= render.giveUp)
                    kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const auto found = running.find(ended);
        if (found == running.end())
            continue;
        const std::size_t index = found->second.index;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            results[index] = readResult(pathOf(index));
        std::remove(pathOf(index).c_str());
        std::remove(sessionPathOf(index).c_str());
        running.erase(found);
    }
    return results;
}

std::vector<unsigned char> stateWithProgram(int msb, int lsb, int number)
{
    const PluginRig rig(factoryFolder());
    gProcessLevel.store(vst2::kProcessLevelOffline);
    std::unique_ptr<CVelto> plugin = freshPlugin(rig, 512);
    std::vector<vst2::MidiEvent> midi;
    for (const PartEvent& e : bankAndProgramAt(0, msb, lsb, number))
    {
        vst2::MidiEvent event{};
        event.type = vst2::kMidiEventType;
        event.byteSize = sizeof(vst2::MidiEvent);
        std::memcpy(event.midiData, e.bytes.data(), 3);
        midi.push_back(event);
    }
    sendEvents(*plugin, midi);
    // The change over silence is taken at once; a few blocks see its fade and reprogramming through.
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    vst2::Descriptor* d = plugin->getDescriptor();
    for (int i = 0; i < 40; ++i)
        d->processReplacing(d, nullptr, outputs, 512);
    std::vector<unsigned char> state = chunkOf(*plugin);
    dispatch(*plugin, vst2::effMainsChanged, 0, 0);
    return state;
}

Part inTimeOrder(const Part& part)
{
    // Not std::stable_sort: its temporary buffer comes from the nothrow operator new, which the test
    // support's allocation counter leaves to the sanitizer while it frees with its own operator delete.
    std::vector<std::pair<int64_t, std::size_t>> order;
    for (std::size_t i = 0; i < part.size(); ++i)
        order.emplace_back(part[i].frame, i);
    std::sort(order.begin(), order.end());
    Part sorted;
    for (const auto& [frame, i] : order)
        sorted.push_back(part[i]);
    return sorted;
}

Part bankAndProgramAt(int64_t frame, int msb, int lsb, int program)
{
    return {{frame, {0xB0, 0, static_cast<unsigned char>(msb)}},
            {frame, {0xB0, 32, static_cast<unsigned char>(lsb)}},
            {frame, {0xC0, static_cast<unsigned char>(program), 0}}};
}

Part keysAt(int64_t on, int64_t off, const std::vector<int>& keys)
{
    Part part;
    for (int key : keys)
        part.push_back({on, {0x90, static_cast<unsigned char>(key), 100}});
    for (int key : keys)
        part.push_back({off, {0x80, static_cast<unsigned char>(key), 0}});
    return part;
}

Part pedalAt(int64_t frame, bool down)
{
    return {{frame, {0xB0, 64, static_cast<unsigned char>(down ? 127 : 0)}}};
}

Part operator+(Part a, const Part& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double rmsDb(const std::vector<float>& x, int64_t from, int64_t to)
{
    const auto a = static_cast<std::size_t>(std::clamp<int64_t>(from, 0, static_cast<int64_t>(x.size())));
    const auto b = static_cast<std::size_t>(std::clamp<int64_t>(to, 0, static_cast<int64_t>(x.size())));
    double e = 0.0;
    for (std::size_t i = a; i < b; ++i)
        e += static_cast<double>(x[i]) * x[i];
    return b > a && e > 0.0 ? 10.0 * std::log10(e / static_cast<double>(b - a)) : -400.0;
}

int64_t departure(const Rendered& a, const Rendered& from, int64_t at)
{
    constexpr float kApart = 1e-5f;
    for (auto i = static_cast<std::size_t>(std::max<int64_t>(at, 0)); i < a.left.size(); ++i)
        if (std::fabs(a.left[i] - from.left[i]) > kApart || std::fabs(a.right[i] - from.right[i]) > kApart)
            return static_cast<int64_t>(i);
    return -1;
}

void expectWindowLevels(const Rendered& played, int64_t onset, const Rendered& reference,
                        int64_t referenceOnset, int64_t windows, int64_t window, const std::string& what)
{
    for (int64_t w = 0; w < windows * window; w += window)
        for (const auto channel : {&Rendered::left, &Rendered::right})
            EXPECT_NEAR(rmsDb(played.*channel, onset + w, onset + w + window),
                        rmsDb(reference.*channel, referenceOnset + w, referenceOnset + w + window), 1.5)
                << "dBFS, " << w << " samples into " << what << ", "
                << (channel == &Rendered::left ? "left" : "right");
}

} // namespace velto::test
