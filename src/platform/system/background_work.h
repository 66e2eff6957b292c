// BackgroundWork — one thread of the process for the slow reading that no lock of the plug-in may be held
// through: a large preset library read again, its programs captured again. Jobs run one at a time, in the
// order posted, holding none of the plug-in's locks; what they make is handed back through state that the
// job and its poster share, and taken under a short hold of whatever lock guards it.
//
// The thread exists while a user does (each plug-in instance holds one): the first post starts it, and the
// last user stops and joins it, so that no code of the module runs once its last instance has gone; the jobs
// still queued then never run. A job asked to stop (its stop token) should give up soon: the last user's
// going waits for the job under way.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

namespace velto::platform
{

class BackgroundWork
{
public:
    using Job = std::function<void(std::stop_token)>;

    /// While one exists, the thread runs. [control]
    class User
    {
    public:
        User();
        ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };

    /// Queues job for the thread; false, and the job never runs, when no user exists or no room or thread
    /// can be had. [control]
    static bool post(Job job);
    /// Waits until every job posted before the call has run or been dropped: a host that drives the plug-in's
    /// timer (a test, an offline render) takes what a tick asked for at that tick, whatever the clock. Never
    /// from a job. [control]
    static void finishPosted();
    /// Jobs posted since the process started, and those that have run. [any]
    static uint64_t posted();
    static uint64_t finished();
};

} // namespace velto::platform
