/*
 * Drives a VST2 plug-in as a test host: it builds parts of timed MIDI events, renders them block
 * by block against either a test schedule or the real clock, and measures the stereo result.
 * render sorts the part and holds its audio body on a start flag until an optional BusyHost thread
 * exists. For each block it sends due events through effProcessEvents before processReplacing,
 * advances the schedule according to Timing, and records timerWaitRule after blocks that carried a
 * program change. The file-scope atomics reach the plug-in through exportingHost and
 * scheduleClock, so render stores them before the plug-in can ask. renderApart repeats one render
 * in a forked child and reads the result back from a temporary file.
 */
#include "plugin/export_host.h"

#include "support/lock_wait_counter.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace velto::test
{
namespace
{

// What the host answers, and where its schedule stands: the plug-in's pace clock reads it.
std::atomic<int32_t> gProcessLevel{0};
// Written by render's blockAt when the device is not live, as nanoseconds from the epoch of
// RenderPace::Clock; it is never reset, so each render's schedule continues the last one.
std::atomic<int64_t> gScheduleNanoseconds{0};

// When a live device that stalls once stalls, and for how long.
constexpr std::chrono::seconds kStallAt{1};
constexpr std::chrono::milliseconds kStall{500};

// The callback given to rig_.make; it answers only the process-level query, from gProcessLevel.
intptr_t exportingHost(vst2::Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    // The timer is left to the plug-in: the driving question gets 0, as every other but this one.
    return opcode == vst2::audioMasterGetCurrentProcessLevel ? gProcessLevel.load() : 0;
}

// Turns the stored count back into a time point from the clock's epoch, e.g. 500000000 becomes
// half a second.
RenderPace::Clock::time_point scheduleClock() noexcept
{
    return RenderPace::Clock::time_point(std::chrono::nanoseconds(gScheduleNanoseconds.load()));
}

// Every message lands on the same frame, lround(seconds * rate), e.g. 2.0 s at 44100 gives frame
// 88200; their order is kept, and render's sort preserves it.
Part eventsAt(double seconds, std::vector<std::vector<unsigned char>> messages, double rate)
{
    Part part;
    for (auto& bytes : messages)
        part.push_back({std::lround(seconds * rate), std::move(bytes)});
    return part;
}

/// A host's user-interface thread that keeps making requests: it takes the control lock (and now and then
/// the store) for up to 1.5 ms at a time, so that the timer's thread waits for it.
class BusyHost
{
public:
    // The thread starts inside the initializer; stop_ is declared before thread_, so it exists
    // before the thread reads it. The fixed seed 7 repeats the same burst pattern on every run.
    explicit BusyHost(CVelto& plugin)
        : thread_(
              [this, &plugin]
              {
                  std::minstd_rand random(7);
                  std::uniform_int_distribution<int> micros(0, 1500);
                  while (!stop_.load())
                  {
                      {
                          const std::lock_guard<platform::ControlLock> control(plugin.controlLock());
                          std::unique_lock<platform::WaitCountingMutex> store(plugin.storeLock(),
                                                                              std::defer_lock);
                          // About one burst in three also takes the store, always after the
                          // control lock, so both are held together.
                          if (random() % 3 == 0)
                              store.lock();
                          std::this_thread::sleep_for(std::chrono::microseconds(micros(random)));
                      }
                      std::this_thread::sleep_for(std::chrono::microseconds(micros(random)));
                  }
              })
    {
    }
    // Must run before the plug-in goes away; in render the optional host is destroyed at the end
    // of render, while plugin_ still lives.
    ~BusyHost()
    {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

// CC 0 (MSB), then CC 32 (LSB), then the program change, all on channel 1 and at one frame, so
// render delivers the bank select before the program.
Part bankAndProgramAt(double seconds, int msb, int lsb, int program, double rate)
{
    return eventsAt(seconds,
                    {{0xB0, 0, static_cast<unsigned char>(msb)},
                     {0xB0, 32, static_cast<unsigned char>(lsb)},
                     {0xC0, static_cast<unsigned char>(program), 0}},
                    rate);
}

// Note-ons at velocity 100 for all keys, then note-offs, so at equal frames the note-offs still
// sort after the note-ons.
Part keysAt(double from, double to, std::vector<int> keys, double rate)
{
    Part part;
    for (int key : keys)
        part.push_back({std::lround(from * rate), {0x90, static_cast<unsigned char>(key), 100}});
    for (int key : keys)
        part.push_back({std::lround(to * rate), {0x80, static_cast<unsigned char>(key), 0}});
    return part;
}

Part controllerAt(double seconds, int controller, int value, double rate)
{
    return eventsAt(
        seconds, {{0xB0, static_cast<unsigned char>(controller), static_cast<unsigned char>(value)}}, rate);
}

// Appends without sorting; render orders events by frame.
Part operator+(Part a, const Part& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With madeOnAnEndedThread the plug-in is built on a thread joined at once, so that thread's id
// may be handed out again. Sample rate, block size and mains-on follow, before any block is
// processed.
ExportHost::ExportHost(HostSetup setup)
    : setup_(setup), rig_(std::string(velto::build::kSourceDir) + "/resources/factory")
{
    const auto make = [this] { plugin_ = rig_.make(&exportingHost); };
    if (setup_.madeOnAnEndedThread)
        std::thread(make).join();
    else
        make();
    dispatch(*plugin_, vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    dispatch(*plugin_, vst2::effSetBlockSize, 0, setup_.block);
    dispatch(*plugin_, vst2::effMainsChanged, 0, 1);
}

ExportHost::~ExportHost()
{
    // Mains off while plugin_ is still alive; the unique_ptr frees it afterwards.
    dispatch(*plugin_, vst2::effMainsChanged, 0, 0);
}

std::vector<float> ExportHost::render(const Part& part, double seconds, const ExportPace& pace, bool busy)
{
    // Stored before any thread starts, so the plug-in's first process-level query sees it.
    gProcessLevel.store(pace.processLevel);
    // In time order, events of one frame in the part's order (bank select before its program change).
    std::vector<std::size_t> order(part.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Ties are broken by index, making the sort stable: e.g. CC 0, CC 32 and the program at frame
    // 0 stay in that order.
    std::sort(order.begin(), order.end(),
              [&part](std::size_t a, std::size_t b)
              { return part[a].frame != part[b].frame ? part[a].frame < part[b].frame : a < b; });
    Part events;
    for (std::size_t i : order)
        events.push_back(part[i]);
    // E.g. 4.0 s gives 176400 frames and 352800 interleaved floats.
    const auto total = static_cast<int64_t>(std::ceil(seconds * kRate));
    std::vector<float> out(static_cast<std::size_t>(total) * 2, 0.0f);
    rulesAtChanges_.clear();

    // The pauses a busy host makes between its calls: none half the time, else up to 0.3 ms, long enough for
    // the timer's thread to come in and shorter than its work.
    std::minstd_rand random(std::random_device{}());
    // The negative half of the range yields no sleep, so about half of all calls go unpaused.
    std::uniform_int_distribution<int> pause(-300, 300);
    const auto between = [&]
    {
        const int micros = busy ? pause(random) : 0;
        if (micros > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(micros));
    };
    const int32_t block = setup_.block;
    // Both threads exist before this is set, so the audio body never runs ahead of the busy host.
    std::atomic<bool> go{false};
    const auto body = [&]
    {
        while (!go.load())
            std::this_thread::yield();
        // Built on the thread that processes, so it counts that thread's lock waits until the end
        // of body.
        const test::LockWaitCounter waits;
        std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
        float* outputs[2] = {left.data(), right.data()};
        vst2::Descriptor* d = plugin_->getDescriptor();
        // A reference to clock_, so the schedule carries on into the next render.
        double& clock = clock_;
        // A live device keeps to the clock itself: each block when it is due, at once where it is late.
        const bool live = pace.timing == Timing::LiveDevice || pace.timing == Timing::LiveDeviceStalledOnce;
        plugin_->setPaceClock(live ? &RenderPace::Clock::now : &scheduleClock);
        const auto deviceStart = std::chrono::steady_clock::now();
        const auto onTheClock = [&] { return std::chrono::steady_clock::now() - deviceStart; };
        // Live blocks sleep until deviceStart plus at seconds; otherwise the schedule value is
        // published for the plug-in's clock instead of sleeping.
        const auto blockAt = [&](double at)
        {
            if (live)
                std::this_thread::sleep_until(
                    deviceStart +
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(at)));
            else
                gScheduleNanoseconds.store(std::llround(at * 1e9));
            d->processReplacing(d, nullptr, outputs, block);
            between();
        };
        const double blockSeconds = block / kRate;
        // Silent blocks at one second of audio per second, e.g. realTimeBefore 1.0 with 64-frame
        // blocks runs about 690 blocks.
        for (double done = 0.0; done < pace.realTimeBefore; done += blockSeconds)
        {
            blockAt(clock);
            clock += blockSeconds;
        }
        // The part's blocks: each when the pace says, or later where the host's timing stops it or drops a
        // period. The stops are the same at every render.
        std::minstd_rand stops(1);
        std::uniform_real_distribution<double> stopLength(0.02, 0.3);
        double scheduled = clock;
        double runUntil = clock + stopLength(stops);
        int64_t periods = 0;
        bool stalled = false;
        const auto nextBlock = [&]
        {
            // E.g. 512 frames at pace 50 advance the schedule by 0.01161 / 50, about 0.23 ms a
            // block.
            scheduled += blockSeconds / pace.pace;
            switch (pace.timing)
            {
            case Timing::Steady:
                clock = scheduled;
                break;
            // The clock never moves back. Once it reaches runUntil it jumps ahead by a stop of 20
            // to 300 ms, then stays put (blocks back to back) until scheduled passes it.
            case Timing::StoppedAndContinued:
                clock = std::max(clock, scheduled);
                if (clock >= runUntil)
                {
                    clock += stopLength(stops);
                    runUntil = clock + stopLength(stops);
                }
                break;
            // Every third period skips one extra block's worth of schedule.
            case Timing::DropsOneInThree:
                if (++periods % 3 == 0)
                    scheduled += blockSeconds / pace.pace;
                clock = scheduled;
                break;
            case Timing::LiveDevice:
            {
                // More than a period late: what was missed is dropped, and the device starts again from here.
                const double now = std::chrono::duration<double>(onTheClock()).count();
                // Being more than one block behind moves the schedule up to now, dropping the
                // missed periods.
                if (now > scheduled + blockSeconds)
                    scheduled = now;
                clock = scheduled;
                break;
            }
            case Timing::LiveDeviceStalledOnce:
                // The schedule is not moved, so after the 500 ms sleep blockAt's sleeps return at
                // once until the device is on time again.
                if (!stalled && std::chrono::duration<double>(onTheClock()) >= kStallAt)
                {
                    stalled = true;
                    std::this_thread::sleep_for(kStall); // then the periods it owes come back to back
                }
                clock = scheduled;
                break;
            }
        };
        std::size_t next = 0;
        for (int64_t start = 0; start < total; start += block)
        {
            std::vector<vst2::MidiEvent> midi;
            bool change = false;
            // Takes every event before the end of this block; deltaFrames is clamped at 0. The
            // messages built here are three bytes, which is what memcpy copies.
            for (; next < events.size() && events[next].frame < start + block; ++next)
            {
                vst2::MidiEvent event{};
                event.type = vst2::kMidiEventType;
                event.byteSize = sizeof(vst2::MidiEvent);
                event.deltaFrames = static_cast<int32_t>(std::max<int64_t>(events[next].frame - start, 0));
                std::memcpy(event.midiData, events[next].bytes.data(), events[next].bytes.size());
                // A status of 0xC0 to 0xCF on any channel marks the block as carrying a program
                // change.
                change = change || (events[next].bytes[0] & 0xf0) == 0xC0;
                midi.push_back(event);
            }
            if (!midi.empty())
            {
                // A VST2 event list: the int32 count in the first slot, a reserved slot, then
                // pointers into midi, which outlives the dispatcher call.
                std::vector<vst2::Event*> list(2 + midi.size(), nullptr);
                const auto count = static_cast<int32_t>(midi.size());
                std::memcpy(list.data(), &count, sizeof count);
                for (std::size_t i = 0; i < midi.size(); ++i)
                    list[2 + i] = reinterpret_cast<vst2::Event*>(&midi[i]);
                d->dispatcher(d, vst2::effProcessEvents, 0, 0, list.data(), 0.0f);
                between();
            }
            // The first part block goes at the clock the pre-roll left; nextBlock then sets the
            // time of the following one.
            blockAt(clock);
            nextBlock();
            // Read after the block that carried the change has been processed.
            if (change)
                rulesAtChanges_.push_back(plugin_->timerWaitRule());
            // The last block is cut at total, e.g. 176400 frames in 64-frame blocks leaves 16
            // frames for the final block.
            for (int64_t i = 0; i < block && start + i < total; ++i)
            {
                out[static_cast<std::size_t>(2 * (start + i))] = left[static_cast<std::size_t>(i)];
                out[static_cast<std::size_t>(2 * (start + i) + 1)] = right[static_cast<std::size_t>(i)];
            }
        }
        lockWaits_ = waits.count();
    };
    // The audio thread is made before the busy host's, so that it is the one to take the id of a thread that
    // ended, where the system hands it out again.
    std::optional<std::thread> audio;
    // The audio thread is created before the busy host's thread, so it is the one that may get a
    // reused thread id.
    if (pace.ownThread)
        audio.emplace(body);
    std::optional<BusyHost> host;
    if (busy)
        host.emplace(*plugin_);
    go.store(true);
    if (audio)
        audio->join();
    else
        body();
    return out;
}

Rendered renderApart(const Part& part, double seconds, const ExportPace& pace, bool busy, HostSetup setup)
{
    // Under ThreadSanitizer the render runs in this process instead.
    if (!kRendersApart)
    {
        ExportHost host(setup);
        Rendered rendered;
        rendered.stereo = host.render(part, seconds, pace, busy);
        rendered.rulesAtChanges = host.rulesAtChanges();
        return rendered;
    }
    TempDir dir;
    const std::string path = dir.file("render");
    // The child writes a uint32 rule count, the TimerWait array, then the floats. _exit skips
    // static destructors, and the status is 1 if any write failed.
    const pid_t child = fork();
    if (child == 0)
    {
        int status = 1;
        {
            ExportHost host(setup);
            const std::vector<float> out = host.render(part, seconds, pace, busy);
            const std::vector<TimerWait>& rules = host.rulesAtChanges();
            const auto count = static_cast<uint32_t>(rules.size());
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(&count), sizeof count);
            file.write(reinterpret_cast<const char*>(rules.data()),
                       static_cast<std::streamsize>(rules.size() * sizeof(TimerWait)));
            file.write(reinterpret_cast<const char*>(out.data()),
                       static_cast<std::streamsize>(out.size() * sizeof(float)));
            status = file ? 0 : 1;
        }
        _exit(status);
    }
    int status = 0;
    // A failed fork, a wait error, a signal or a nonzero status all return an empty Rendered.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<std::size_t>(file.tellg());
    file.seekg(0);
    uint32_t count = 0;
    file.read(reinterpret_cast<char*>(&count), sizeof count);
    Rendered rendered;
    rendered.rulesAtChanges.resize(count);
    file.read(reinterpret_cast<char*>(rendered.rulesAtChanges.data()),
              static_cast<std::streamsize>(count * sizeof(TimerWait)));
    // The float count comes from the file size, e.g. 1411204 bytes with no rules gives (1411204 -
    // 4) / 4 = 352800 floats.
    rendered.stereo.resize((bytes - sizeof count - count * sizeof(TimerWait)) / sizeof(float));
    file.read(reinterpret_cast<char*>(rendered.stereo.data()),
              static_cast<std::streamsize>(rendered.stereo.size() * sizeof(float)));
    return rendered;
}

long onsetAfter(const std::vector<float>& stereo, double from)
{
    constexpr float kHeard = 1e-4f;
    constexpr long kFrame = 44;
    // quiet starts at kFrame, so the first sample at or after from that reaches 1e-4 (-80 dBFS) on
    // either channel is returned.
    long quiet = kFrame;
    // 2 * i + 1 must be in range so both channels of frame i exist.
    for (auto i = static_cast<long>(from * ExportHost::kRate); 2 * i + 1 < static_cast<long>(stereo.size());
         ++i)
    {
        const float level = std::max(std::fabs(stereo[static_cast<std::size_t>(2 * i)]),
                                     std::fabs(stereo[static_cast<std::size_t>(2 * i + 1)]));
        if (level < kHeard)
            ++quiet;
        else if (quiet >= kFrame)
            return i;
        else
            quiet = 0;
    }
    return -1;
}

double rmsDb(const std::vector<float>& stereo, double from, double to)
{
    // Frames double into interleaved indices, e.g. 1.0 to 1.5 s covers floats 88200 to 132300.
    const auto first = static_cast<std::size_t>(std::max(0.0, from * ExportHost::kRate)) * 2;
    const auto last = std::min(static_cast<std::size_t>(to * ExportHost::kRate) * 2, stereo.size());
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    const double mean = last > first ? sum / static_cast<double>(last - first) : 0.0;
    // The 1e-24 floor gives -240 dB for silence or an empty range, never log of zero.
    return 10.0 * std::log10(std::max(mean, 1e-24));
}

} // namespace velto::test
