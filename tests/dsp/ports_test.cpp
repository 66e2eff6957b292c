// Input lists (connect, amount, disconnect, clear, amount smoothing) and output user counting.
#include "dsp/ports.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace velto
{
namespace
{

// A port of capacity N as a module keeps it, with a silent record for its free slots.
template <int32_t N> struct PortFixture
{
    stEchangeAudio neutral{};
    stEchangeAudio source{};
    InputPort<N> port;

    PortFixture() { port.clear(&neutral); }

    std::vector<int32_t> liveIds() const
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < port.count; ++i)
        {
            ids.push_back(port.entries[static_cast<size_t>(i)].idSource);
        }
        return ids;
    }
    void connectIds(const std::vector<int32_t>& ids)
    {
        for (int32_t id : ids)
        {
            port.connect(&source, id, 0, 0);
        }
    }
};

struct CapacityCase
{
    int32_t capacity;
    int32_t connects;
    int32_t live;
    int32_t lastReturn;
};

template <int32_t N> void checkCapacity(const CapacityCase& c)
{
    PortFixture<N> f;
    int32_t result = -1;
    for (int32_t i = 0; i < c.connects; ++i)
    {
        result = f.port.connect(&f.source, 100 + i, 0, 0);
    }
    EXPECT_EQ(f.port.count, c.live);
    EXPECT_EQ(result, c.lastReturn);
    // The live entries are the first connections, in order.
    for (int32_t i = 0; i < f.port.count; ++i)
    {
        EXPECT_EQ(f.port.entries[static_cast<size_t>(i)].idSource, 100 + i);
    }
    // Beyond the live ones, the last connection sits uncounted in the last slot.
    if (c.connects > c.live)
    {
        EXPECT_EQ(f.port.entries[N - 1].idSource, 100 + c.connects - 1);
    }
}

TEST(InputPort, ACapacityOfNKeepsNMinusOneLiveConnections)
{
    const CapacityCase cases[] = {
        {16, 15, 15, 0}, {16, 16, 15, 1}, {16, 17, 15, 1}, {5, 4, 4, 0},
        {5, 5, 4, 1},    {2, 1, 1, 0},    {2, 2, 1, 1},    {2, 3, 1, 1},
    };
    for (const CapacityCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", " << c.connects << " connections");
        if (c.capacity == 16)
            checkCapacity<16>(c);
        else if (c.capacity == 5)
            checkCapacity<5>(c);
        else
            checkCapacity<2>(c);
    }
}

TEST(InputPort, ConnectionBuildsTheEntryWithZeroAmounts)
{
    PortFixture<16> f;
    f.port.setAmount(7, 0.8f); // an amount set before the connection exists is lost
    EXPECT_EQ(f.port.connect(&f.source, 7, 1, 1), 0);
    const stEntree& e = f.port.entries[0];
    EXPECT_EQ(e.idSource, 7);
    EXPECT_EQ(e.source, &f.source);
    EXPECT_EQ(e.amount, 0.0f);
    EXPECT_EQ(e.amountLisse, 0.0f);
    EXPECT_EQ(e.bipolaire, 1);
    EXPECT_EQ(e.additif, 1);
}

TEST(InputPort, DisconnectionRemovesEveryEntryOfTheIdAndKeepsTheOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> ids;
        int32_t remove;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"middle of three", {1, 2, 3}, 2, {1, 3}},
        {"first", {1, 2, 3}, 1, {2, 3}},
        {"last", {1, 2, 3}, 3, {1, 2}},
        {"id twice, apart", {5, 7, 5, 9}, 5, {7, 9}},
        {"id twice, adjacent", {4, 4, 6}, 4, {6}},
        {"every entry", {8, 8}, 8, {}},
        {"absent id", {1, 2}, 3, {1, 2}},
        {"empty list", {}, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PortFixture<16> f;
        f.connectIds(c.ids);
        f.port.disconnect(c.remove);
        EXPECT_EQ(f.liveIds(), c.expected);
    }
}

TEST(InputPort, DisconnectingFromAFullListReopensOneLiveSlot)
{
    PortFixture<16> f;
    for (int32_t i = 0; i < 17; ++i)
    {
        f.port.connect(&f.source, i, 0, 0);
    }
    ASSERT_EQ(f.port.count, 15);
    f.port.disconnect(0);
    EXPECT_EQ(f.port.count, 14);
    // The uncounted last slot moved down but stays outside the count; it kept its content too.
    EXPECT_EQ(f.port.entries[14].idSource, 16);
    EXPECT_EQ(f.port.entries[15].idSource, 16);
    EXPECT_EQ(f.port.connect(&f.source, 50, 0, 0), 0);
    EXPECT_EQ(f.port.count, 15);
    EXPECT_EQ(f.port.entries[14].idSource, 50);
}

TEST(InputPort, AmountGoesToEverySlotOfTheIdLiveOrNot)
{
    PortFixture<16> f;
    f.connectIds({3, 4, 3});
    f.port.entries[1].amountLisse = 0.25f;
    f.port.setAmount(3, 0.5f);
    f.port.setAmount(9, 0.75f); // not connected: nothing changes
    EXPECT_EQ(f.port.entries[0].amount, 0.5f);
    EXPECT_EQ(f.port.entries[1].amount, 0.0f);
    EXPECT_EQ(f.port.entries[2].amount, 0.5f);
    EXPECT_EQ(f.port.entries[0].amountLisse, 0.0f); // smoothing is the reader's business
    EXPECT_EQ(f.port.entries[1].amountLisse, 0.25f);

    // A slot outside the count is scanned too: the uncounted connection of a full list gets its amount.
    PortFixture<16> full;
    for (int32_t i = 0; i < 16; ++i)
    {
        full.port.connect(&full.source, i == 15 ? 99 : i, 0, 0);
    }
    ASSERT_EQ(full.port.count, 15);
    full.port.setAmount(99, 0.9f);
    EXPECT_EQ(full.port.entries[15].amount, 0.9f);
}

TEST(InputPort, ClearFreesEverySlotToTheSilentRecord)
{
    PortFixture<5> f;
    f.connectIds({1, 2, 3});
    f.port.setAmount(2, 1.0f);
    f.port.clear(&f.neutral);
    EXPECT_EQ(f.port.count, 0);
    for (const stEntree& e : f.port.entries)
    {
        EXPECT_EQ(e.idSource, -1);
        EXPECT_EQ(e.source, &f.neutral);
        EXPECT_EQ(e.amount, 0.0f);
        EXPECT_EQ(e.amountLisse, 0.0f);
        EXPECT_EQ(e.bipolaire, 0);
        EXPECT_EQ(e.additif, 0);
    }
}

TEST(InputPort, AmountSmoothingMovesByKUntilWithinTheSnapDistance)
{
    struct Case
    {
        float lisse;
        float amount;
        float expected;
    };
    const float k = 0.25f;
    const Case cases[] = {
        {0.0f, 1.0f, 0.25f},       // far: one step of k
        {1.0f, 0.0f, 0.75f},       // downwards too
        {0.99995f, 1.0f, 1.0f},    // within 1e-4: snaps
        {0.9998f, 1.0f, 0.99985f}, // just outside: steps
    };
    PortFixture<16> f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        f.port.clear(&f.neutral);
        f.port.connect(&f.source, 1, 0, 0);
        f.port.setAmount(1, c.amount);
        f.port.entries[0].amountLisse = c.lisse;
        f.port.smooth(k);
        EXPECT_FLOAT_EQ(f.port.entries[0].amountLisse, c.expected)
            << "from " << c.lisse << " to " << c.amount;
    }
    // Only live entries move; snap sets them to their amounts at once.
    f.port.clear(&f.neutral);
    f.connectIds({1, 2});
    f.port.setAmount(1, 1.0f);
    f.port.setAmount(2, 1.0f);
    f.port.disconnect(2);
    f.port.entries[1].amountLisse = 0.0f;
    f.port.snap();
    EXPECT_EQ(f.port.entries[0].amountLisse, 1.0f);
    EXPECT_EQ(f.port.entries[1].amountLisse, 0.0f);
}

TEST(OutputUsers, HandOutsAndReleasesCountHolders)
{
    OutputUsers u;
    u.release(); // more releases than hand-outs: stays off at 0
    EXPECT_EQ(u.users, 0);
    EXPECT_EQ(u.inUse, 0);
    EXPECT_EQ(u.everUsed, 0);

    u.take();
    u.take();
    EXPECT_EQ(u.users, 2);
    EXPECT_EQ(u.inUse, 1);
    u.release();
    EXPECT_EQ(u.inUse, 1);
    u.release();
    u.release();
    EXPECT_EQ(u.users, 0);
    EXPECT_EQ(u.inUse, 0);
    EXPECT_EQ(u.everUsed, 1); // never cleared by releases

    u.reset();
    EXPECT_EQ(u.everUsed, 0);
}

TEST(Exchange, RecordsHaveTheirInitialisedFields)
{
    float buffer[4] = {};
    stEchangeAudio r;
    r.reserve2 = 0.0f;
    r.reserve4 = 9;
    initEchange(r, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, buffer);
    EXPECT_EQ(r.typeSortie, 3);
    EXPECT_EQ(r.cadence, 2);
    EXPECT_EQ(r.format, 2);
    EXPECT_EQ(r.signal, buffer);
    EXPECT_EQ(r.reserve1, nullptr);
    EXPECT_EQ(r.reserve2, 1.0f);
    EXPECT_EQ(r.reserve3, 1.0f);
    EXPECT_EQ(r.reserve4, -1);
}

} // namespace
} // namespace velto
