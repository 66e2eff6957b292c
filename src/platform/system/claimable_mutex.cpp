#include "platform/system/claimable_mutex.h"

#include <algorithm>

namespace velto::platform
{
namespace
{

// A waiter looks again this often: the claimant comes back within a processing call or two.
constexpr std::chrono::microseconds kWaiterPoll{100};

} // namespace

int64_t ClaimableMutex::nowNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ClaimableMutex::claimStandsFor(std::thread::id waiter) const noexcept
{
    const std::thread::id claimant = claimant_.load(std::memory_order_acquire);
    if (claimant == std::thread::id{} || claimant == waiter)
        return false;
    const int64_t age = nowNanoseconds() - claimedAt_.load(std::memory_order_acquire);
    return age < patience_.load(std::memory_order_relaxed);
}

void ClaimableMutex::setProcessingPeriod(std::chrono::duration<double> period) noexcept
{
    // Two periods, kClaimPatience at most (a period that is no number counts as longer), none below zero.
    const double longest = std::chrono::duration<double>(kClaimPatience).count();
    double seconds = 2.0 * period.count();
    if (!(seconds < longest))
        seconds = longest;
    seconds = std::max(seconds, 0.0);
    patience_.store(static_cast<int64_t>(seconds * 1e9), std::memory_order_relaxed);
}

bool ClaimableMutex::claimed() const noexcept
{
    return claimStandsFor(std::thread::id{});
}

void ClaimableMutex::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (!heldByThisThread())
        while (claimStandsFor(self))
            std::this_thread::sleep_for(kWaiterPoll);
    mutex_.lock();
    took();
}

bool ClaimableMutex::try_lock() noexcept
{
    if (!mutex_.try_lock())
        return false;
    took();
    return true;
}

bool ClaimableMutex::tryClaiming() noexcept
{
    if (try_lock())
        return true;
    // The time first, then the claimant: a waiter never sees this claim with the time of an older one.
    claimedAt_.store(nowNanoseconds(), std::memory_order_release);
    claimant_.store(std::this_thread::get_id(), std::memory_order_release);
    return false;
}

void ClaimableMutex::endClaim() noexcept
{
    std::thread::id self = std::this_thread::get_id();
    claimant_.compare_exchange_strong(self, std::thread::id{}, std::memory_order_acq_rel);
}

void ClaimableMutex::took() noexcept
{
    if (depth_++ > 0)
        return;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    endClaim(); // the claimant has had its turn
}

void ClaimableMutex::release(bool changed) noexcept
{
    if (depth_ == 1 && hook_ && changed)
        hook_(hookContext_);
    if (--depth_ == 0)
        owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
}

} // namespace velto::platform
