#include "support/lock_wait_counter.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#if defined(__SANITIZE_THREAD__)
#define VELTO_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELTO_TEST_TSAN 1
#endif
#endif

namespace
{
thread_local std::size_t tWaits = 0;
thread_local std::size_t tSleeps = 0;
thread_local bool tCounting = false;

#if !defined(VELTO_TEST_TSAN)
/// The function that the name stands for beyond this program, looked up once, without a guarded static,
/// whose guard could itself lock.
template <typename F> F next(std::atomic<F>& found, const char* name)
{
    F f = found.load(std::memory_order_acquire);
    if (!f)
    {
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        found.store(f, std::memory_order_release);
    }
    return f;
}
#endif
} // namespace

#if !defined(VELTO_TEST_TSAN)
// Every blocking lock of the process comes here (std::mutex, std::recursive_mutex): a lock that a try
// would have taken is taken by that try; any other waits, and is counted on a counting thread.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using Lock = int (*)(pthread_mutex_t*);
    static std::atomic<Lock> realLock{nullptr};
    static std::atomic<Lock> realTry{nullptr};
    if (tCounting)
    {
        const int tried = next(realTry, "pthread_mutex_trylock")(mutex);
        if (tried != EBUSY)
            return tried;
        ++tWaits;
    }
    return next(realLock, "pthread_mutex_lock")(mutex);
}

// And every sleep.
extern "C" int nanosleep(const timespec* duration, timespec* left)
{
    using Sleep = int (*)(const timespec*, timespec*);
    static std::atomic<Sleep> real{nullptr};
    if (tCounting)
        ++tSleeps;
    return next(real, "nanosleep")(duration, left);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* left)
{
    using Sleep = int (*)(clockid_t, int, const timespec*, timespec*);
    static std::atomic<Sleep> real{nullptr};
    if (tCounting)
        ++tSleeps;
    return next(real, "clock_nanosleep")(clock, flags, until, left);
}
#endif

namespace velto::test
{

LockWaitCounter::LockWaitCounter() : start_(tWaits), sleepsAtStart_(tSleeps), wasActive_(tCounting)
{
    tCounting = true;
}

LockWaitCounter::~LockWaitCounter()
{
    tCounting = wasActive_;
}

std::size_t LockWaitCounter::count() const
{
    return tWaits - start_;
}

std::size_t LockWaitCounter::sleeps() const
{
    return tSleeps - sleepsAtStart_;
}

bool LockWaitCounter::available()
{
#if defined(VELTO_TEST_TSAN)
    return false;
#else
    return true;
#endif
}

} // namespace velto::test
