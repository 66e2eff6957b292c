#include "presets/ident_generator.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

namespace velto::test
{
namespace
{

struct IdentCase
{
    const char* name;
    std::vector<int> draws; // successive random numbers
    int month;
    int day;
    int expected;
};

TEST(IdentGenerator, CombinesDateTicksAndDraws)
{
    // Ticks start at 100 and move by one per read: the first draw sees 101, the next 102, ...
    const IdentCase cases[] = {
        {"plain draw", {1000}, 3, 7, 30707 * 10000 + 101 + 1000},
        {"draw a float cannot hold is retried",
         {(1 << 24) + 1 - 101, 1000},
         3,
         7,
         30707 * 10000 + 102 + 1000},
        {"negative sum is retried", {INT_MAX, 1000}, 3, 7, 30707 * 10000 + 102 + 1000},
        {"high bits beyond 30 are dropped", {(1 << 30) + 64 - 101}, 1, 1, 10101 * 10000 + 64},
        // 123131 x 10000 + 0x3F000000 passes 2^31: the sum wraps and is negated.
        {"wrapped sum is negated", {0x3F000000 - 101}, 12, 31, 2006692688},
    };
    for (const IdentCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t tick = 100;
        std::size_t next = 0;
        const int ident = IdentGenerator::CreateIdent(
            [&] { return tick++; }, [&] { return c.draws[next++ % c.draws.size()]; }, c.month, c.day);
        EXPECT_EQ(ident, c.expected);
    }
}

TEST(IdentGenerator, RealSourcesGivePositiveIdentifiers)
{
    const int a = IdentGenerator::CreateIdent();
    const int b = IdentGenerator::CreateIdent();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
}

// Processes that start together (a host's scanning helpers, two hosts) share clock ticks: their identifiers
// and instance numbers differ only through the random draws, which therefore differ between processes.
TEST(IdentGenerator, EveryProcessDrawsItsOwnNumbers)
{
    constexpr int kProcesses = 4;
    (void)IdentGenerator::processRandom(); // the state the children start from is one and the same
    int pipes[kProcesses][2];
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p)
    {
        ASSERT_EQ(pipe(pipes[p]), 0);
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            std::srand(1); // whatever the host does with the C library's generator
            const int draw = IdentGenerator::processRandom();
            _exit(write(pipes[p][1], &draw, sizeof draw) == sizeof draw ? 0 : 1);
        }
        close(pipes[p][1]);
    }
    std::set<int> draws;
    for (int p = 0; p < kProcesses; ++p)
    {
        int draw = -1;
        EXPECT_EQ(read(pipes[p][0], &draw, sizeof draw), static_cast<ssize_t>(sizeof draw));
        close(pipes[p][0]);
        int status = 0;
        waitpid(children[p], &status, 0);
        EXPECT_GE(draw, 0);
        EXPECT_LE(draw, RAND_MAX);
        draws.insert(draw);
    }
    EXPECT_EQ(draws.size(), static_cast<std::size_t>(kProcesses));
}

} // namespace
} // namespace velto::test
