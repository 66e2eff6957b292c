#include "support/lock_wait_counter.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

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
thread_local bool tCounting = false;
} // namespace

#if !defined(VELTO_TEST_TSAN)
// Every blocking lock of the process comes here (std::mutex, std::recursive_mutex): a lock that a try
// would have taken is taken by that try; any other waits, and is counted on a counting thread.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using Lock = int (*)(pthread_mutex_t*);
    // Looked up without a guarded static, whose guard could itself lock.
    static std::atomic<Lock> realLock{nullptr};
    static std::atomic<Lock> realTry{nullptr};
    if (!realLock.load(std::memory_order_acquire))
    {
        realTry.store(reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_trylock")),
                      std::memory_order_release);
        realLock.store(reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock")),
                       std::memory_order_release);
    }
    if (tCounting)
    {
        const int tried = realTry.load(std::memory_order_acquire)(mutex);
        if (tried != EBUSY)
            return tried;
        ++tWaits;
    }
    return realLock.load(std::memory_order_acquire)(mutex);
}
#endif

namespace velto::test
{

LockWaitCounter::LockWaitCounter() : start_(tWaits), wasActive_(tCounting)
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

bool LockWaitCounter::available()
{
#if defined(VELTO_TEST_TSAN)
    return false;
#else
    return true;
#endif
}

} // namespace velto::test
