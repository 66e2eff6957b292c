#include "platform/system/background_work.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace velto::platform
{
namespace
{

// Plain storage that is never destroyed: a host may unload the module from a thread of its own while the
// process's static objects go in any order.
struct Shared
{
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<BackgroundWork::Job> jobs;
    std::jthread thread;
    int users = 0;
    uint64_t posted = 0;
    uint64_t finished = 0;
};

Shared& shared()
{
    static Shared* const instance = new Shared;
    return *instance;
}

void run(std::stop_token stop)
{
    Shared& s = shared();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;)
    {
        s.changed.wait(lock, stop, [&s] { return !s.jobs.empty(); });
        if (stop.stop_requested())
            return; // the last user has gone: what is left was theirs, and goes with the thread
        BackgroundWork::Job job = std::move(s.jobs.front());
        s.jobs.pop_front();
        lock.unlock();
        job(stop);
        job = nullptr; // what the job held goes before it counts as finished
        lock.lock();
        ++s.finished;
        s.changed.notify_all();
    }
}

} // namespace

BackgroundWork::User::User()
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    ++s.users;
}

BackgroundWork::User::~User()
{
    Shared& s = shared();
    std::jthread stopped;
    std::deque<BackgroundWork::Job> dropped;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (--s.users > 0)
            return;
        // The last user: the jobs still queued were posted by users that have gone, and never run.
        stopped = std::move(s.thread);
        dropped = std::move(s.jobs);
        s.jobs.clear();
        s.finished += dropped.size();
        s.changed.notify_all();
    }
    // The job under way is asked to stop, and the thread is joined here, outside the mutex that it takes.
    if (stopped.joinable())
    {
        stopped.request_stop();
        stopped.join();
    }
}

bool BackgroundWork::post(Job job)
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.users == 0 || !job)
        return false;
    try
    {
        if (!s.thread.joinable())
            s.thread = std::jthread(run);
        s.jobs.push_back(std::move(job));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::system_error&)
    {
        return false;
    }
    ++s.posted;
    s.changed.notify_all();
    return true;
}

void BackgroundWork::finishPosted()
{
    Shared& s = shared();
    std::unique_lock<std::mutex> lock(s.mutex);
    const uint64_t target = s.posted;
    s.changed.wait(lock, [&] { return s.finished >= target || !s.thread.joinable(); });
}

uint64_t BackgroundWork::posted()
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.posted;
}

uint64_t BackgroundWork::finished()
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.finished;
}

} // namespace velto::platform
