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
    assert(references_ > 0);
    if (references_ > 1)
    {
        --references_;
        return;
    }
    if (ReleasePool::active())
    {
        ReleasePool::hold(this);
        return;
    }
    references_ = 0;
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
