// Where each thread of a test's host is, for the report of a hang (HangWatch): a thread names its place
// while it makes a call, and the host's callback names it while it waits for a lock of the host's own.
#pragma once

#include <atomic>
#include <string>

namespace velto::test
{

/// Where one thread of a host is.
struct Place
{
    std::atomic<const char*> at{"not started"};
};

/// The calling thread's place, or null for a thread that keeps none.
inline thread_local Place* tPlace = nullptr;

/// Says where the calling thread is until the scope ends.
class At
{
public:
    explicit At(const char* what) : before_(tPlace ? tPlace->at.exchange(what) : nullptr) {}
    ~At()
    {
        if (tPlace)
            tPlace->at.store(before_);
    }
    At(const At&) = delete;
    At& operator=(const At&) = delete;

private:
    const char* before_;
};

inline std::string describe(const Place& place)
{
    return place.at.load();
}

} // namespace velto::test
