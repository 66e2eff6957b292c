// AllocationCounter — counts operator new calls made on the current thread while it lives,
// so a test can prove that a real-time call allocates nothing.
#pragma once

#include <cstddef>

namespace velto::test
{

class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t start_;
    bool wasActive_;
};

} // namespace velto::test
