#include "presets/library_rescan.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <utility>

namespace velto
{
namespace
{
// A host that drives the timer takes a read at the tick that began it; one that a change of this instance
// overtook meanwhile is read again at once, this many reads at most, and otherwise at the next tick.
constexpr int kReadsAtATick = 3;
} // namespace

/// What a read shares with its job on the background thread.
struct LibraryRescan::Reading
{
    std::unique_ptr<CGestionPreset> programs;
    std::unique_ptr<CGestionPreset> patterns;
    std::function<void()> hook;
    std::atomic<bool> stop{false}; // its owner goes: the read gives up
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false; // under mutex
    bool ended = false;   // under mutex; the job has run, or given up
    bool complete = false;

    bool hasEnded()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
};

LibraryRescan::LibraryRescan(PresetLibraries& libraries, platform::ClaimableMutex& store)
    : libraries_(libraries), store_(store)
{
}

LibraryRescan::~LibraryRescan()
{
    if (!reading_)
        return;
    // A job that has not started gives up when it starts; one under way stops at its next file.
    Reading& reading = *reading_;
    reading.stop.store(true);
    std::unique_lock<std::mutex> lock(reading.mutex);
    reading.changed.wait(lock, [&reading] { return !reading.running; });
}

void LibraryRescan::request()
{
    wanted_ = true;
}

void LibraryRescan::tick(bool waitHere)
{
    takeEnded();
    beginWanted();
    for (int round = 0; waitHere && reading_ && round < kReadsAtATick; ++round)
    {
        platform::BackgroundWork::finishPosted();
        takeEnded();
        beginWanted();
    }
}

void LibraryRescan::read(Reading& reading, const std::stop_token& stop)
{
    {
        const std::lock_guard<std::mutex> lock(reading.mutex);
        if (reading.stop.load())
        {
            reading.ended = true;
            return;
        }
        reading.running = true;
    }
    bool complete = false;
    try
    {
        const auto stopAsked = [&reading, &stop] { return reading.stop.load() || stop.stop_requested(); };
        complete = reading.programs->readRescan(stopAsked) && reading.patterns->readRescan(stopAsked);
        if (complete && reading.hook)
            reading.hook();
    }
    catch (const std::exception&)
    {
        complete = false; // out of memory: the rescan is asked for again
    }
    const std::lock_guard<std::mutex> lock(reading.mutex);
    reading.complete = complete;
    reading.running = false;
    reading.ended = true;
    reading.changed.notify_all();
}

void LibraryRescan::takeEnded()
{
    if (!reading_ || !reading_->hasEnded())
        return;
    const std::shared_ptr<Reading> reading = std::move(reading_);
    bool again = !reading->complete;
    if (!again)
    {
        const std::lock_guard<platform::ClaimableMutex> lock(store_);
        again = libraries_.takeRescan(*reading->programs, *reading->patterns);
    }
    wanted_ = wanted_ || again;
    // What the libraries held before goes here, with the copies, after the store is let go.
}

void LibraryRescan::beginWanted()
{
    if (!wanted_ || reading_)
        return;
    wanted_ = false;
    auto reading = std::make_shared<Reading>();
    {
        // The copies read the grouping, the marks not stored yet and the current record.
        const std::lock_guard<platform::ClaimableMutex> lock(store_);
        reading->programs = libraries_.GestionPresetProgramme.readingCopy();
        reading->patterns = libraries_.GestionPresetSequencer.readingCopy();
    }
    reading->hook = readHook_;
    reading_ = reading;
    const bool posted =
        platform::BackgroundWork::post([reading](std::stop_token stop) { read(*reading, stop); });
    if (!posted)
        read(*reading, {}); // no thread could be had: this thread reads, holding the control lock only
}

} // namespace velto
