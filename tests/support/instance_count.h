// expectInstancesCounted — the check that a unit's class-wide instance count follows construction and
// destruction (the count seeds per-instance state, so a leak or a double decrement shifts later instances).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace velto::test
{

/// Two live instances of `Unit` raise Unit::instanceCount() by two; destroying them restores it.
template <class Unit> void expectInstancesCounted()
{
    const int64_t before = Unit::instanceCount();
    {
        Unit a;
        Unit b;
        EXPECT_EQ(Unit::instanceCount(), before + 2);
    }
    EXPECT_EQ(Unit::instanceCount(), before);
}

} // namespace velto::test
