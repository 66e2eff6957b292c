#include "platform/system/control_lock.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace velto::platform
{
namespace
{

// The notices a thread is sending, holding no control lock. What the thread tells meanwhile (a host that
// answers a notice by calling the plug-in again) joins the end, so that every notice goes in the order told.
struct Sending
{
    std::vector<HostNotice> notices;
};

// Plain pointers: nothing of ours is left to destroy on a host's thread when the host unloads the module.
thread_local ControlLock* tInnermost = nullptr; // the control lock this thread took last and still holds
thread_local Sending* tSending = nullptr;

void sendOne(HostNotice& slot)
{
    const HostNotice notice = slot; // the list may grow while it goes
    slot.send = nullptr;            // gone: sendOwedBy passes over it
    if (notice.send)
        notice.send(notice.sender, notice.opcode, notice.index, notice.value, notice.opt);
}

void sendAll(std::vector<HostNotice> notices)
{
    Sending sending{std::move(notices)};
    struct Restore
    {
        Sending* previous;
        ~Restore() { tSending = previous; }
    } restore{std::exchange(tSending, &sending)};
    for (std::size_t i = 0; i < sending.notices.size(); ++i)
        sendOne(sending.notices[i]);
}

void append(std::vector<HostNotice>& to, const std::vector<HostNotice>& notices)
{
    to.insert(to.end(), notices.begin(), notices.end());
}

} // namespace

void ControlLock::lock()
{
    if (!heldByThisThread())
        for (int32_t claims = claims_.load(std::memory_order_acquire); claims > 0;
             claims = claims_.load(std::memory_order_acquire))
            claims_.wait(claims, std::memory_order_acquire);
    mutex_.lock();
    took();
}

void ControlLock::claimNextTurn() noexcept
{
    claims_.fetch_add(1, std::memory_order_acq_rel);
}

void ControlLock::endClaim() noexcept
{
    claims_.fetch_sub(1, std::memory_order_acq_rel);
    claims_.notify_all();
}

bool ControlLock::heldByThisThread() const noexcept
{
    // The control locks this thread holds, innermost first; outer_ is the holder's own to read.
    for (const ControlLock* held = tInnermost; held; held = held->outer_)
        if (held == this)
            return true;
    return false;
}

bool ControlLock::try_lock()
{
    if (!mutex_.try_lock())
        return false;
    took();
    return true;
}

void ControlLock::took()
{
    if (depth_++ > 0)
        return;
    outer_ = tInnermost;
    tInnermost = this;
}

void ControlLock::unlock()
{
    if (--depth_ > 0)
    {
        mutex_.unlock();
        return;
    }
    assert(tInnermost == this); // scoped holds end in the reverse order of their start
    ControlLock* const outer = std::exchange(outer_, nullptr);
    tInnermost = outer;
    std::vector<HostNotice> owed = std::move(owed_);
    owed_.clear();
    mutex_.unlock();
    // From here on this object may be gone: a host may close the plug-in while it answers a notice.
    if (owed.empty())
        return;
    try
    {
        if (outer)
            append(outer->owed_, owed); // they go when the thread lets go of the other instance's lock too
        else if (tSending)
            append(tSending->notices, owed);
        else
            sendAll(std::move(owed));
    }
    catch (...)
    {
        // No room to keep them: they go now rather than never.
        sendAll(std::move(owed));
    }
}

void ControlLock::tell(const HostNotice& notice)
{
    if (tInnermost)
        tInnermost->owed_.push_back(notice);
    else if (tSending)
        tSending->notices.push_back(notice);
    else if (notice.send)
        notice.send(notice.sender, notice.opcode, notice.index, notice.value, notice.opt);
}

bool ControlLock::heldHere() noexcept
{
    return tInnermost != nullptr;
}

void ControlLock::sendOwedBy(const void* sender)
{
    if (!tSending)
        return;
    std::vector<HostNotice>& notices = tSending->notices;
    for (std::size_t i = 0; i < notices.size(); ++i)
        if (notices[i].send && notices[i].sender == sender)
            sendOne(notices[i]);
}

} // namespace velto::platform
