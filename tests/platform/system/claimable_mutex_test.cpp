#include "platform/system/claimable_mutex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/hang_guard.h"

#include <gtest/gtest.h>

namespace
{

using velto::platform::ClaimableMutex;
using namespace std::chrono_literals;

/// A thread that takes the mutex over and over, holding it a moment each time, until told to stop.
class Hammer
{
public:
    explicit Hammer(ClaimableMutex& mutex)
        : thread_(
              [this, &mutex]
              {
                  while (!stop_)
                  {
                      const std::lock_guard<ClaimableMutex> lock(mutex);
                      ++takes_;
                      std::this_thread::sleep_for(50us);
                  }
              })
    {
    }
    ~Hammer()
    {
        stop_ = true;
        thread_.join();
    }
    int takes() const { return takes_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> takes_{0};
    std::thread thread_;
};

// A thread that only tries the mutex gets it at its next try once it has claimed it, however often another
// thread takes it: the taker waits for the claimant's turn.
TEST(ClaimableMutex, AClaimantGetsTheNextTurnFromAThreadThatTakesItOverAndOver)
{
    ClaimableMutex mutex;
    Hammer hammer(mutex);
    // Rounds go on until enough of them found the hammer holding it, however seldom a loaded machine lets it
    // run between the tries.
    constexpr int kClaimedRounds = 50;
    int claimedRounds = 0;
    const auto giveUp = std::chrono::steady_clock::now() + velto::test::kHangGuard;
    while (claimedRounds < kClaimedRounds && std::chrono::steady_clock::now() < giveUp)
    {
        if (mutex.tryClaiming())
        {
            mutex.unlock();
            std::this_thread::yield();
            continue;
        }
        // Claimed: the hold under way ends, and the hammer's next take waits for this thread's turn. Each try
        // renews the claim; a round in which this thread was kept from trying for the claim's whole patience
        // (a machine loaded many times over) shows nothing.
        const int takesAtClaim = hammer.takes();
        auto lastTry = std::chrono::steady_clock::now();
        auto longestGap = std::chrono::steady_clock::duration::zero();
        while (!mutex.tryClaiming() && lastTry < giveUp)
        {
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap, now - lastTry);
            lastTry = now;
        }
        if (longestGap < ClaimableMutex::kClaimPatience / 2)
        {
            ++claimedRounds;
            EXPECT_LE(hammer.takes() - takesAtClaim, 1) << "the hammer took it again before the claimant";
        }
        mutex.unlock();
        EXPECT_FALSE(mutex.claimed()) << "the claim ends with the claimant's turn";
    }
    EXPECT_EQ(claimedRounds, kClaimedRounds) << "the hammer never held it when tried";
}

TEST(ClaimableMutex, AClaimWaitsForNoneOfTheHolderTheClaimantOrAClaimThatLapsed)
{
    using Clock = std::chrono::steady_clock;
    ClaimableMutex mutex;
    std::promise<void> claimed;
    std::promise<void> done;
    std::thread claimant;
    Clock::time_point beforeTry;
    {
        const std::lock_guard<ClaimableMutex> held(mutex);
        claimant = std::thread(
            [&]
            {
                beforeTry = Clock::now();
                EXPECT_FALSE(mutex.tryClaiming());
                claimed.set_value();
                // The claimant does not come back for its turn (a host that stopped processing).
                done.get_future().wait();
            });
        claimed.get_future().wait();
        // Looked at within the claim's patience (unless the machine held this thread back that long), it
        // stood.
        const bool standing = mutex.claimed();
        if (Clock::now() - beforeTry < ClaimableMutex::kClaimPatience)
        {
            EXPECT_TRUE(standing);
        }
        // The holder takes it again without waiting.
        const std::lock_guard<ClaimableMutex> again(mutex);
    }
    // Another thread waits for the claimant, which does not come back, until the claim lapses: never before
    // the claim's patience has gone by since it was made.
    std::thread([&] { const std::lock_guard<ClaimableMutex> lock(mutex); }).join();
    EXPECT_GE(Clock::now() - beforeTry, ClaimableMutex::kClaimPatience);
    EXPECT_FALSE(mutex.claimed());
    done.set_value();
    claimant.join();
}

// A claim lapses once its thread has let two of its processing calls' lengths go by without trying again (a
// host that stopped calling), however long kClaimPatience is, and after kClaimPatience at most.
TEST(ClaimableMutex, AClaimLapsesOnceItsThreadLetsTwoOfItsPeriodsGoBy)
{
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        std::chrono::milliseconds period, lapse;
    };
    constexpr Case kCases[] = {{1ms, 2ms}, {40ms, 80ms}, {10s, ClaimableMutex::kClaimPatience}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.period.count()) + " ms a call");
        ClaimableMutex mutex;
        Clock::time_point beforeTry;
        Clock::time_point afterTry;
        {
            const std::lock_guard<ClaimableMutex> held(mutex);
            std::thread(
                [&]
                {
                    mutex.setProcessingPeriod(c.period);
                    beforeTry = Clock::now();
                    EXPECT_FALSE(mutex.tryClaiming());
                    afterTry = Clock::now();
                })
                .join();
        }
        const bool standing = mutex.claimed();
        // Looked at within the lapse (unless the machine held this thread back that long), the claim stood.
        if (Clock::now() - beforeTry < c.lapse)
        {
            EXPECT_TRUE(standing);
        }
        std::this_thread::sleep_until(afterTry + c.lapse);
        EXPECT_FALSE(mutex.claimed());
    }
}

// A claimant that comes back within two of its periods keeps its claim from one try to the next: a thread
// that takes the mutex over and over gets it at most once between the claim and the claimant's turn.
TEST(ClaimableMutex, AClaimHoldsWhileItsThreadComesBackEveryPeriod)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = 20ms;
    ClaimableMutex mutex;
    mutex.setProcessingPeriod(kPeriod);
    Hammer hammer(mutex);
    while (hammer.takes() < 10)
        std::this_thread::yield();
    int claims = 0;
    while (claims < 10)
    {
        const Clock::time_point claimedFrom = Clock::now();
        if (mutex.tryClaiming())
        {
            mutex.unlock();
            continue;
        }
        ++claims;
        const int takesAtClaim = hammer.takes();
        Clock::time_point cameBack;
        do
        {
            std::this_thread::sleep_for(kPeriod); // until its next processing call
            cameBack = Clock::now();
        } while (!mutex.tryClaiming());
        // Unless the machine held this thread back beyond the lapse, the claim stood until its turn.
        if (cameBack - claimedFrom < 2 * kPeriod)
        {
            EXPECT_LE(hammer.takes() - takesAtClaim, 1) << "the hammer took it again before the claimant";
        }
        mutex.unlock();
    }
}

TEST(ClaimableMutex, ADroppedClaimIsNotWaitedFor)
{
    ClaimableMutex mutex;
    {
        const std::lock_guard<ClaimableMutex> held(mutex);
        std::thread([&] { EXPECT_FALSE(mutex.tryClaiming()); }).join();
    }
    EXPECT_TRUE(mutex.claimed());
    mutex.dropClaim();
    EXPECT_FALSE(mutex.claimed());
    const auto start = std::chrono::steady_clock::now();
    {
        const std::lock_guard<ClaimableMutex> lock(mutex);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, ClaimableMutex::kClaimPatience);
}

TEST(ClaimableMutex, TheReleaseHookRunsAtTheEndOfEveryOutermostHoldStillHolding)
{
    ClaimableMutex mutex;
    struct Seen
    {
        ClaimableMutex* mutex;
        int calls = 0;
        bool held = true;
    } seen{&mutex};
    mutex.setReleaseHook(
        [](void* context)
        {
            auto& s = *static_cast<Seen*>(context);
            ++s.calls;
            s.held = s.held && s.mutex->heldByThisThread();
        },
        &seen);
    {
        const std::lock_guard<ClaimableMutex> outer(mutex);
        const std::lock_guard<ClaimableMutex> inner(mutex);
    }
    EXPECT_EQ(seen.calls, 1);
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlock();
    EXPECT_EQ(seen.calls, 2);
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlockUnchanged(); // a hold that changed nothing publishes nothing
    EXPECT_EQ(seen.calls, 2);
    EXPECT_TRUE(seen.held);
    EXPECT_FALSE(mutex.heldByThisThread());
}

} // namespace
