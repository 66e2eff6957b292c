#include "platform/system/wait_counting_mutex.h"

namespace velto::platform
{

void WaitCountingMutex::lock()
{
    if (mutex_.try_lock())
        return;
    waiting_.fetch_add(1, std::memory_order_acq_rel);
    mutex_.lock();
    // Counted before the wait ends: a holder that let go for this thread sees the one or the other.
    waitedTakes_.fetch_add(1, std::memory_order_acq_rel);
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
}

} // namespace velto::platform
