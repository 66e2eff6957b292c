#include "platform/gui/base_object.h"

#include <cassert>
#include <vector>

namespace velto
{

namespace
{

struct PoolState
{
    int depth = 0;
    std::vector<CBaseObject*> held;
};

thread_local PoolState pool;

} // namespace

void CBaseObject::forget()
{
    assert(references_.load() > 0);
    // Not the last reference: another holder keeps it.
    int32_t expected = references_.load(std::memory_order_acquire);
    while (expected > 1)
        if (references_.compare_exchange_weak(expected, expected - 1, std::memory_order_acq_rel))
            return;
    if (ReleasePool::active())
    {
        ReleasePool::hold(this);
        return;
    }
    references_.store(0, std::memory_order_release);
    // The one place where kit objects end: the count reached zero outside any event.
    delete this;
}

ReleasePool::ReleasePool()
{
    ++pool.depth;
}

ReleasePool::~ReleasePool()
{
    if (--pool.depth > 0)
        return;
    // The event is over: release what it held. Destructors that release more objects now do so at once.
    std::vector<CBaseObject*> batch;
    batch.swap(pool.held);
    for (CBaseObject* object : batch)
        object->forget();
}

bool ReleasePool::active()
{
    return pool.depth > 0;
}

void ReleasePool::hold(CBaseObject* object)
{
    pool.held.push_back(object);
}

} // namespace velto
