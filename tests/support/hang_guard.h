// kHangGuard — how long a test waits for something that happens at once unless the code under test hangs (a
// thread that should return, a child process that should end, a file another process should write). It is a
// guard, never a measure: a sanitizer build on a machine loaded several times over takes seconds where a
// quiet one takes milliseconds, and a wait that ends when its condition holds costs nothing. Speed is
// measured by the benchmarks (bench/), which report figures.
#pragma once

#include <chrono>

namespace velto::test
{

inline constexpr auto kHangGuard = std::chrono::minutes(5);

} // namespace velto::test
