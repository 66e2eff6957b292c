// ControlLock's notices: what a thread tells the host while it holds a control lock goes once it holds none,
// on that thread, in the order told, none lost and none twice.
#include "platform/system/control_lock.h"

#include "support/case_names.h"
#include "support/free_for_others.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using velto::platform::ControlLock;
using velto::platform::HostNotice;
using velto::test::isFreeForOthers;

/// Stands in for the host: notes each notice it hears (its value), on which thread, and whether the locks it
/// watches were free for other threads then.
struct Listener
{
    struct Heard
    {
        intptr_t value;
        std::thread::id thread;
        bool locksFree;
    };

    std::vector<ControlLock*> watched;
    std::function<void(intptr_t value)> onHear; // what the host does when it hears value
    std::mutex mutex;
    std::vector<Heard> heard;

    static void send(void* sender, int32_t, int32_t, intptr_t value, float)
    {
        auto& self = *static_cast<Listener*>(sender);
        bool free = true;
        for (ControlLock* lock : self.watched)
            free = free && isFreeForOthers(*lock);
        {
            const std::lock_guard<std::mutex> guard(self.mutex);
            self.heard.push_back({value, std::this_thread::get_id(), free});
        }
        if (self.onHear)
            self.onHear(value);
    }
    void tell(intptr_t value) { ControlLock::tell({&Listener::send, this, 0, 0, value, 0.0f}); }
    std::vector<intptr_t> values()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        std::vector<intptr_t> out;
        for (const Heard& h : heard)
            out.push_back(h.value);
        return out;
    }
};

struct HoldCase
{
    const char* name;
    int depth;           // holds of the lock, one inside the other; 0: none
    bool innermostByTry; // the innermost hold taken by try_lock, as a driven timer's tick inside a request
    bool insideOther;    // all of it inside a hold of another instance's lock
};

constexpr HoldCase kHoldCases[] = {
    {"holding nothing", 0, false, false},
    {"one hold", 1, false, false},
    {"three nested holds", 3, false, false},
    {"a tick's try inside a hold", 2, true, false},
    {"inside another instance's lock", 2, false, true},
};

// One notice is told at each level of holds; none goes while the thread holds any control lock, and all go,
// in order, once it holds none, with every lock free for other threads and on the thread that told them.
TEST(ControlLock, NoticesGoInOrderOnceTheThreadHoldsNoControlLock)
{
    for (const HoldCase& c : kHoldCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kHoldCases, c));
        ControlLock lock;
        ControlLock other;
        Listener host;
        host.watched = {&lock, &other};
        std::vector<intptr_t> told;
        const auto tell = [&]
        {
            told.push_back(static_cast<intptr_t>(told.size()) + 1);
            host.tell(told.back());
        };
        const auto expectHeardWhenNothingHeld = [&]
        {
            const bool held = ControlLock::heldHere();
            EXPECT_EQ(host.values(), held ? std::vector<intptr_t>{} : told) << (held ? "held" : "free");
        };

        if (c.insideOther)
            other.lock();
        for (int d = 0; d < c.depth; ++d)
        {
            if (c.innermostByTry && d == c.depth - 1)
                ASSERT_TRUE(lock.try_lock());
            else
                lock.lock();
            tell();
            expectHeardWhenNothingHeld();
        }
        if (c.depth == 0)
        {
            tell();
            expectHeardWhenNothingHeld();
        }
        for (int d = 0; d < c.depth; ++d)
        {
            lock.unlock();
            expectHeardWhenNothingHeld();
        }
        if (c.insideOther)
        {
            other.unlock();
            expectHeardWhenNothingHeld();
        }
        EXPECT_FALSE(ControlLock::heldHere());
        ASSERT_EQ(host.heard.size(), told.size());
        for (const Listener::Heard& h : host.heard)
        {
            EXPECT_TRUE(h.locksFree) << h.value;
            EXPECT_EQ(h.thread, std::this_thread::get_id()) << h.value;
        }
    }
}

// A host that answers a notice by calling the plug-in again on the same thread: the request takes the lock
// (free by then) and tells more, and a notice told holding nothing meanwhile waits for the ones told before.
TEST(ControlLock, NoticesToldWhileNoticesGoFollowThem)
{
    ControlLock lock;
    Listener host;
    host.watched = {&lock};
    host.onHear = [&](intptr_t value)
    {
        if (value != 1)
            return;
        {
            const std::lock_guard<ControlLock> again(lock);
            host.tell(10);
            host.tell(11);
        }
        host.tell(12);
    };
    {
        const std::lock_guard<ControlLock> hold(lock);
        host.tell(1);
        host.tell(2);
    }
    EXPECT_EQ(host.values(), (std::vector<intptr_t>{1, 2, 10, 11, 12}));
    for (const Listener::Heard& h : host.heard)
        EXPECT_TRUE(h.locksFree) << h.value;
    EXPECT_FALSE(ControlLock::heldHere());
}

// Threads that tell under the same lock, one after the other: each thread's notices go on that thread, in
// its order, none lost, whoever takes the lock next.
TEST(ControlLock, EachThreadSendsItsOwnNoticesOnly)
{
    constexpr int kThreads = 4;
    constexpr int kHolds = 200;
    ControlLock lock;
    Listener host; // watches no lock: the check would serialise the threads
    std::vector<std::thread::id> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ids[static_cast<std::size_t>(t)] = std::this_thread::get_id();
                for (int i = 0; i < kHolds; ++i)
                {
                    const std::lock_guard<ControlLock> hold(lock);
                    host.tell(t * kHolds + i);
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::vector<intptr_t>> byThread(kThreads);
    for (const Listener::Heard& h : host.heard)
    {
        const auto teller = static_cast<std::size_t>(h.value / kHolds);
        ASSERT_LT(teller, byThread.size());
        EXPECT_EQ(h.thread, ids[teller]) << "notice " << h.value << " went on another thread";
        byThread[teller].push_back(h.value);
    }
    for (int t = 0; t < kThreads; ++t)
    {
        std::vector<intptr_t> expected;
        for (int i = 0; i < kHolds; ++i)
            expected.push_back(t * kHolds + i);
        EXPECT_EQ(byThread[static_cast<std::size_t>(t)], expected) << "thread " << t;
    }
}

// A host that closes a plug-in while it answers one of its notices hears the plug-in's later notices at once,
// before the plug-in goes, and never again; another sender's wait their turn.
TEST(ControlLock, SendOwedBySendsOneSendersRemainingNoticesNow)
{
    ControlLock lock;
    Listener closing;
    Listener other;
    std::vector<intptr_t> atClose;
    closing.onHear = [&](intptr_t value)
    {
        if (value != 1)
            return;
        ControlLock::sendOwedBy(&closing);
        atClose = closing.values();
    };
    {
        const std::lock_guard<ControlLock> hold(lock);
        closing.tell(1);
        other.tell(100);
        closing.tell(2);
        closing.tell(3);
    }
    EXPECT_EQ(atClose, (std::vector<intptr_t>{1, 2, 3})) << "all of its notices before it goes";
    EXPECT_EQ(closing.values(), (std::vector<intptr_t>{1, 2, 3})) << "and none twice";
    EXPECT_EQ(other.values(), std::vector<intptr_t>{100});
}

} // namespace
