// ZeroPageAllocator — zeroed memory that costs neither time nor resident memory until it is written: large
// blocks are mapped pages of their own, small ones come from calloc. Elements are default-initialised in
// place rather than written, so a container of numbers sized with it leaves its pages untouched.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace velto
{

// From this size a block is mapped. (Large blocks from malloc would, once freed, raise the allocator's
// mapping threshold, and later blocks would then come from reused heap memory that calloc must clear.)
inline constexpr std::size_t kMappedBlockBytes = std::size_t{64} * 1024;

template <class T> struct ZeroPageAllocator
{
    using value_type = T;
    ZeroPageAllocator() noexcept = default;
    template <class U> ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kMappedBlockBytes)
        {
            p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                p = nullptr;
        }
        else
        {
            p = std::calloc(n, sizeof(T));
        }
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) >= kMappedBlockBytes)
            ::munmap(p, n * sizeof(T));
        else
            std::free(p);
    }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const ZeroPageAllocator<U>&) const noexcept { return true; }
};

} // namespace velto
