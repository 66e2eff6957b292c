#include "presets/shared_program_memory.h"

#include "platform/system/background_work.h"
#include "presets/program_capture.h"

#include <utility>
#include <vector>

namespace velto
{
namespace
{

// Plain storage that is never destroyed, as the background work's: a host may unload the module from a
// thread of its own while the process's static objects go in any order.
struct Registry
{
    std::mutex mutex;
    std::vector<std::weak_ptr<SharedProgramMemory>> shares;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

} // namespace

SharedProgramMemory::SharedProgramMemory(Key, ProgramMemory::Source source) : source_(std::move(source)) {}

std::shared_ptr<SharedProgramMemory> SharedProgramMemory::of(const ProgramMemory::Source& source)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    std::erase_if(r.shares, [](const std::weak_ptr<SharedProgramMemory>& share) { return share.expired(); });
    for (const std::weak_ptr<SharedProgramMemory>& held : r.shares)
        if (std::shared_ptr<SharedProgramMemory> share = held.lock(); share && share->source_.sameAs(source))
            return share;
    auto share = std::make_shared<SharedProgramMemory>(Key{}, source);
    share->self_ = share;
    r.shares.push_back(share);
    return share;
}

std::shared_ptr<const ProgramMemory> SharedProgramMemory::current() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void SharedProgramMemory::build()
{
    refresh(self_, true, {});
}

void SharedProgramMemory::buildSoon()
{
    const std::weak_ptr<SharedProgramMemory> share = self_;
    platform::BackgroundWork::post(
        [share](std::stop_token stop)
        { refresh(share, true, [&] { return stop.stop_requested() || share.expired(); }); });
}

void SharedProgramMemory::poll()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (asked_)
            return;
        asked_ = true;
        polled_ = true;
        lastPoll_ = std::chrono::steady_clock::now();
    }
    const std::weak_ptr<SharedProgramMemory> share = self_;
    const bool posted = platform::BackgroundWork::post(
        [share](std::stop_token stop)
        {
            if (const std::shared_ptr<SharedProgramMemory> self = share.lock())
            {
                const std::lock_guard<std::mutex> lock(self->mutex_);
                self->asked_ = false; // a look asked for from now on comes after this one
            }
            // The share is not held through the read: when its last instance lets it go, the read gives up.
            refresh(share, false, [&] { return stop.stop_requested() || share.expired(); });
        });
    if (!posted)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        asked_ = false;
    }
}

void SharedProgramMemory::pollWhenDue(std::chrono::steady_clock::time_point now)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (polled_ && now - lastPoll_ < kPollPeriod)
            return;
    }
    poll();
}

void SharedProgramMemory::refresh(const std::weak_ptr<SharedProgramMemory>& share, bool emptyOnly,
                                  const std::function<bool()>& giveUp)
{
    std::shared_ptr<const ProgramMemory> previous;
    std::unique_ptr<ProgramCapture> capture;
    {
        const std::shared_ptr<SharedProgramMemory> self = share.lock();
        if (!self)
            return;
        std::unique_lock<std::mutex> lock(self->mutex_);
        self->readEnded_.wait(lock, [&] { return !self->reading_; });
        if (emptyOnly && self->current_)
            return;
        self->reading_ = true;
        previous = self->current_;
        capture = std::make_unique<ProgramCapture>(self->source_);
    }
    std::shared_ptr<const ProgramMemory> next = capture->read(previous.get(), giveUp);
    previous.reset();
    const std::shared_ptr<SharedProgramMemory> self = share.lock();
    if (!self)
        return; // its last instance has gone, and what was read goes with it
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        if (next)
            std::swap(self->current_, next);
        self->reading_ = false;
    }
    self->readEnded_.notify_all();
    // The memory replaced goes here, holding nothing; an instance still holds it until it takes the new one.
}

} // namespace velto
