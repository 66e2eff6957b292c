/*
 * Replaces global new and delete with malloc and free wrappers that count allocations per thread
 * while an AllocationCounter is alive. Counters nest, since each keeps the running total and the
 * previous counting flag and puts the flag back when destroyed.
 */
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t tAllocations = 0;
thread_local bool tCounting = false;

void* allocate(std::size_t size)
{
    if (tCounting)
        ++tAllocations;
    // A zero-size request is turned into one byte, so new still returns a distinct non-null
    // pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// The nothrow forms too (std::stable_sort's buffer takes one): their memory goes back through the plain
// deletes below, which must free what these allocate.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace velto::test
{

// start_ records the thread's running total, so count() leaves out allocations made before
// construction.
AllocationCounter::AllocationCounter() : start_(tAllocations), wasActive_(tCounting)
{
    tCounting = true;
}

AllocationCounter::~AllocationCounter()
{
    tCounting = wasActive_;
}

std::size_t AllocationCounter::count() const
{
    return tAllocations - start_;
}

} // namespace velto::test
