// CGestionFifo: sizing, the mirrored writes, the five interpolating reads with their signs and clamps, the
// BBD reads and their clock, the shared seed sequence, and the lines that hold no ring.
#include "dsp/delay_line.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/resident_memory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

// At 1000 Hz one millisecond is one sample, so delays read as sample counts.
constexpr float kMsRate = 1000.0f;
// A line of 0.125 ms holds N = 12 samples.
constexpr float kSmallLineMs = 0.125f;
constexpr int32_t kSmallN = 12;

using Read = double (*)(CGestionFifo&, float);

struct ReadType
{
    const char* name;
    Read read;
};

const ReadType kAllReads[] = {
    {"SortieFifo", [](CGestionFifo& l, float ms) { return l.SortieFifo(ms); }},
    {"linear", [](CGestionFifo& l, float ms) { return l.SortieFifoLineaire(ms); }},
    {"all-pass", [](CGestionFifo& l, float ms) { return l.SortieFifoPasseTout(ms); }},
    {"spline", [](CGestionFifo& l, float ms) { return l.SortieFifoSpline(ms); }},
    {"inverse spline", [](CGestionFifo& l, float ms) { return l.SortieFifoSplineInverse(ms); }},
    {"truncation", [](CGestionFifo& l, float ms) { return l.SortieFifoTronc(ms); }},
    {"BBD1", [](CGestionFifo& l, float ms) { return l.SortieFifoBBD1(ms); }},
    {"BBD2", [](CGestionFifo& l, float ms) { return l.SortieFifoBBD2(ms); }},
    {"BBD3", [](CGestionFifo& l, float ms) { return l.SortieFifoBBD3(ms); }},
    {"BBD4", [](CGestionFifo& l, float ms) { return l.SortieFifoBBD4(ms); }},
};

// Writes first, first + 1, ... (count values).
void writeRamp(CGestionFifo& line, int32_t count, double first = 1.0)
{
    for (int32_t k = 0; k < count; ++k)
    {
        line.EntreeFifo(first + k);
    }
}

TEST(CGestionFifo, InitSizesTheRingForNinetySixKilohertz)
{
    CGestionFifo line;
    EXPECT_EQ(line.Init(44100.0f, 1000.0f), 0);
    EXPECT_EQ(line.capacity(), 96000);
    EXPECT_EQ(line.bufferLength(), 192000);
    EXPECT_EQ(line.upperWritePosition(), 96000);
    EXPECT_EQ(line.newestPosition(), 96000);
    EXPECT_EQ(line.lowerWritePosition(), 0);
    EXPECT_EQ(line.interpolationType(), kInterpSpline);
    EXPECT_EQ(line.bbdSize(), 512);
    EXPECT_FLOAT_EQ(line.samplesPerMs(), 44.1f);
    line.Fin();
}

TEST(CGestionFifo, EveryReadOfAFreshLineIsZero)
{
    CGestionFifo line;
    line.Init(44100.0f, 33.0f);
    for (const ReadType& r : kAllReads)
    {
        SCOPED_TRACE(velto::test::rowTrace(kAllReads, r));
        for (float ms : {0.0f, 0.01f, 1.5f, 20.0f, 32.9f})
        {
            EXPECT_EQ(r.read(line, ms), 0.0) << r.name << " at " << ms << " ms";
        }
    }
    line.Fin();
}

TEST(CGestionFifo, LinearReadInterpolatesBetweenNeighbours)
{
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    line.SetTypeInterp(kInterpLineaire);
    writeRamp(line, 3); // 1, 2, 3
    EXPECT_EQ(line.SortieFifo(0.0f), 3.0);
    EXPECT_EQ(line.SortieFifo(1.0f), 2.0);
    EXPECT_EQ(line.SortieFifo(0.5f), 2.5);
    EXPECT_EQ(line.SortieFifo(1.25f), 1.75);
    line.Fin();
}

TEST(CGestionFifo, SplineReadsAreTheQuadraticBSplineWithOppositeSigns)
{
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    const double x[] = {5.0, -1.0, 2.0, 7.0}; // oldest first; newest is 7
    for (double v : x)
    {
        line.EntreeFifo(v);
    }
    struct Case
    {
        float delay;
        double p0, p1, p2; // samples at delays i, i + 1, i + 2
    };
    const Case cases[] = {
        {0.0f, 7.0, 2.0, -1.0}, {0.25f, 7.0, 2.0, -1.0}, {1.0f, 2.0, -1.0, 5.0}, {1.75f, 2.0, -1.0, 5.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const double f = c.delay - std::floor(c.delay);
        const double spline = 0.5 * (1 - f) * (1 - f) * c.p0 + (0.5 + f - f * f) * c.p1 + 0.5 * f * f * c.p2;
        EXPECT_DOUBLE_EQ(line.SortieFifoSpline(c.delay), -spline) << c.delay;
        EXPECT_DOUBLE_EQ(line.SortieFifoSplineInverse(c.delay), spline) << c.delay;
    }
    // At a whole number of samples the spline is the mean of two neighbours: an extra half-sample of delay.
    EXPECT_EQ(line.SortieFifoSpline(1.0f), -(2.0 + -1.0) / 2.0);
    line.Fin();
}

TEST(CGestionFifo, ConstantInputReadsBackWithEachReadsSign)
{
    const double c = 0.75;
    struct Case
    {
        const char* name;
        int32_t type;
        double sign;
    };
    const Case cases[] = {{"linear", kInterpLineaire, 1.0},  {"all-pass", kInterpPasseTout, 1.0},
                          {"spline", kInterpSpline, -1.0},   {"inverse spline", kInterpSplineInverse, 1.0},
                          {"truncation", kInterpTronc, 1.0}, {"unknown type reads linear", 9, 1.0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        CGestionFifo line;
        line.Init(44100.0f, 33.0f);
        line.SetTypeInterp(k.type);
        double last = 0.0;
        for (int32_t n = 0; n < line.capacity() + 10; ++n)
        {
            line.EntreeFifo(c);
            last = line.SortieFifo(7.3f); // the all-pass settles from its zero state
        }
        EXPECT_NEAR(last, k.sign * c, 1e-12);
        for (float ms : {0.0f, 0.5f, 12.34f, 32.9f})
        {
            if (k.type != kInterpPasseTout)
            {
                EXPECT_NEAR(line.SortieFifo(ms), k.sign * c, 1e-12) << ms;
            }
        }
        line.Fin();
    }
}

TEST(CGestionFifo, AllPassUsesTheSimplifiedCoefficient)
{
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    writeRamp(line, 3); // 1, 2, 3
    // y = x(P1) + (1 - f)(x(P0) - s), s the previous output.
    const double y1 = 2.0 + 0.75 * (3.0 - 0.0);
    EXPECT_DOUBLE_EQ(line.SortieFifoPasseTout(0.25f), y1);
    EXPECT_DOUBLE_EQ(line.SortieFifoPasseTout(0.25f), 2.0 + 0.75 * (3.0 - y1));
    line.Fin();
}

TEST(CGestionFifo, TruncationReadsTheWholeSample)
{
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    writeRamp(line, 5); // 1 .. 5
    EXPECT_EQ(line.SortieFifoTronc(0.0f), 5.0);
    EXPECT_EQ(line.SortieFifoTronc(1.9f), 4.0);
    EXPECT_EQ(line.SortieFifoTronc(3.0f), 2.0);
    line.Fin();
}

TEST(CGestionFifo, WritesRunThroughTheUpperHalfAndWrap)
{
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    ASSERT_EQ(line.capacity(), kSmallN);
    line.SetTypeInterp(kInterpLineaire);
    writeRamp(line, kSmallN + 5); // values 1 .. N + 5
    EXPECT_EQ(line.upperWritePosition(), kSmallN + 5);
    EXPECT_EQ(line.lowerWritePosition(), 5);
    EXPECT_EQ(line.newestPosition(), kSmallN + 4);
    const double newest = kSmallN + 5;
    EXPECT_EQ(line.SortieFifo(static_cast<float>(kSmallN - 2)), newest - (kSmallN - 2));
    // Every delay inside the reach reads back the right sample across the wrap.
    for (int32_t d = 0; d <= kSmallN - 2; ++d)
    {
        EXPECT_EQ(line.SortieFifoLineaire(static_cast<float>(d)), newest - d) << d;
        EXPECT_EQ(line.SortieFifoTronc(static_cast<float>(d)), newest - d) << d;
    }
    line.Fin();
}

TEST(CGestionFifo, LongDelaysAreClampedToTheReachOfEachRead)
{
    struct Case
    {
        const char* name;
        Read read;
        int32_t reach; // samples
    };
    const Case cases[] = {
        {"linear", [](CGestionFifo& l, float ms) { return l.SortieFifoLineaire(ms); }, kSmallN - 2},
        {"spline", [](CGestionFifo& l, float ms) { return l.SortieFifoSpline(ms); }, kSmallN - 4},
        {"inverse spline", [](CGestionFifo& l, float ms) { return l.SortieFifoSplineInverse(ms); },
         kSmallN - 4},
        {"truncation", [](CGestionFifo& l, float ms) { return l.SortieFifoTronc(ms); }, kSmallN - 2},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGestionFifo line;
        line.Init(kMsRate, kSmallLineMs);
        writeRamp(line, 3 * kSmallN);
        const double atReach = c.read(line, static_cast<float>(c.reach));
        for (float ms : {static_cast<float>(c.reach + 1), c.reach + 1.5f, 1e6f, 1e30f, inf, nan})
        {
            EXPECT_EQ(c.read(line, ms), atReach) << ms;
        }
        line.Fin();
    }
    // A 1000 ms line at 44.1 kHz: the linear read stops at N - 2 samples, the spline at N - 4.
    CGestionFifo line;
    line.Init(44100.0f, 1000.0f);
    writeRamp(line, 2 * line.capacity());
    const float samplesPerMs = line.samplesPerMs();
    const double linearAtReach = line.SortieFifoLineaire(95998.0f / samplesPerMs);
    EXPECT_EQ(line.SortieFifoLineaire(3000.0f), line.SortieFifoLineaire(2500.0f));
    EXPECT_NEAR(linearAtReach, line.SortieFifoLineaire(2500.0f), 0.01);
    EXPECT_EQ(line.SortieFifoSpline(3000.0f), -(2.0 * line.capacity() - 95996.0 - 0.5));
    line.Fin();
}

TEST(CGestionFifo, ReadsWithoutAClampStayInsideTheRing)
{
    // Delays beyond the reach, negative or not a number: the result is some stored sample, never a read
    // outside the ring (ASan checks the accesses).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const ReadType& r : kAllReads)
    {
        SCOPED_TRACE(r.name);
        CGestionFifo line;
        line.Init(kMsRate, kSmallLineMs);
        line.SetTaileBBD(1);
        for (int32_t round = 0; round < kSmallN; ++round)
        {
            line.EntreeFifo(round + 1.0);
            for (float ms : {-0.5f, -3.0f, -1e9f, -inf, 11.5f, 12.0f, 1e9f, inf, nan})
            {
                const double v = r.read(line, ms);
                EXPECT_FALSE(std::isinf(v)) << ms;
            }
        }
        line.Fin();
    }
}

TEST(CGestionFifo, ChgtFreqKeepsTheStoredSamples)
{
    CGestionFifo line;
    line.Init(44100.0f, 33.0f);
    line.SetTypeInterp(kInterpLineaire);
    for (int32_t n = 0; n < 500; ++n)
    {
        line.EntreeFifo(std::sin(0.01 * n));
    }
    const double before = line.SortieFifo(100.0f / 44.1f); // 100 samples
    line.ChgtFreq(48000.0f);
    EXPECT_FLOAT_EQ(line.samplesPerMs(), 48.0f);
    EXPECT_NEAR(line.SortieFifo(100.0f / 48.0f), before, 1e-4); // the same 100 samples
    EXPECT_EQ(line.capacity(), 3168);
    line.Fin();
}

TEST(CGestionFifo, ReInitFifoSilencesTheLineAndKeepsItsPositions)
{
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    line.SetTypeInterp(kInterpTronc);
    line.SetTaileBBD(64);
    writeRamp(line, 7);
    line.ReInitFifo();
    EXPECT_EQ(line.newestPosition(), kSmallN + 6);
    EXPECT_EQ(line.interpolationType(), kInterpTronc);
    EXPECT_EQ(line.bbdSize(), 64);
    for (int32_t d = 0; d < kSmallN - 2; ++d)
    {
        EXPECT_EQ(line.SortieFifo(static_cast<float>(d)), 0.0);
    }
    // Written again after the clear, and cleared again: silent again (a second clear of an untouched ring
    // may skip the work, a written one may not).
    line.ReInitFifo();
    writeRamp(line, 5);
    line.ReInitFifo();
    for (int32_t d = 0; d < kSmallN - 2; ++d)
    {
        ASSERT_EQ(line.SortieFifo(static_cast<float>(d)), 0.0) << d;
    }
    line.Fin();
}

// A clear zeroes only what was written since the last one; every sample a read can reach must still be 0,
// however the writes wrapped around the ring before it.
TEST(CGestionFifo, ReInitFifoSilencesEverySampleWhereverTheWritesWrapped)
{
    const int32_t writeCounts[] = {
        0, 1, 5, kSmallN - 1, kSmallN, kSmallN + 1, kSmallN + 5, 2 * kSmallN - 1, 3 * kSmallN + 7};
    for (int32_t first : writeCounts)
    {
        SCOPED_TRACE(first);
        CGestionFifo line;
        line.Init(kMsRate, kSmallLineMs);
        // Two rounds: the second starts where the first left the write position.
        for (int32_t written : {first, first + 3})
        {
            writeRamp(line, written);
            line.ReInitFifo();
            // Silence moves the newest sample once round the ring, so every position is read in turn.
            for (int32_t step = 0; step <= kSmallN; ++step)
            {
                for (int32_t d = 0; d < kSmallN - 2; ++d)
                {
                    ASSERT_EQ(line.SortieFifoTronc(static_cast<float>(d)), 0.0)
                        << "step " << step << " delay " << d;
                    ASSERT_EQ(line.SortieFifoLineaire(static_cast<float>(d) + 0.5f), 0.0)
                        << "step " << step << " delay " << d;
                }
                line.EntreeFifo(0.0);
            }
        }
        line.Fin();
    }
}

// A clear writes nothing: every sample from before it must read as 0, in every read and at every delay
// (beyond the reach, negative and not a number included), however the writes wrapped before it and however
// many came after, exactly as in a ring zeroed in full. The reference is a copy of the cleared line whose
// ring is replaced by a zeroed one: the same positions, BBD clocks and all-pass state, and only zeros stored.
TEST(CGestionFifo, AClearReadsExactlyAsARingZeroedInFull)
{
    struct Case
    {
        int32_t before; // samples written before the clear
        int32_t after;  // samples written after it, each followed by every read
    };
    const Case cases[] = {
        {0, kSmallN + 1},
        {1, 3},
        {5, kSmallN + 1},
        {kSmallN - 1, kSmallN},
        {kSmallN, kSmallN + 1},
        {kSmallN + 1, 4},
        {3 * kSmallN + 7, 2 * kSmallN},
        {2 * kSmallN, kSmallN - 3},
    };
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> delays = {-1e9f, -inf, inf, 1e9f, std::numeric_limits<float>::quiet_NaN()};
    for (float ms = -3.0f; ms <= kSmallN + 2.0f; ms += 0.25f)
    {
        delays.push_back(ms);
    }
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(test::rowTrace(cases, c));
        CGestionFifo line;
        line.Init(kMsRate, kSmallLineMs);
        line.SetTaileBBD(1); // a BBD tick at almost every read
        writeRamp(line, c.before, 100.0);
        // The all-pass state and the BBD clocks move on before the clear, as they do in use.
        line.SortieFifoPasseTout(2.5f);
        line.SortieFifoBBD1(3.0f);
        line.ReInitFifo();
        CGestionFifo zeroed = line;
        zeroed.Fin();
        zeroed.AllocationFifo();
        for (int32_t step = 0; step <= c.after; ++step)
        {
            if (step > 0)
            {
                const double v = std::sin(0.7 * step) + 0.1;
                line.EntreeFifo(v);
                zeroed.EntreeFifo(v);
            }
            for (const ReadType& r : kAllReads)
            {
                for (float ms : delays)
                {
                    ASSERT_EQ(bits(r.read(line, ms)), bits(r.read(zeroed, ms)))
                        << r.name << " at " << ms << " ms, " << step << " written since the clear";
                }
            }
            for (float ms = 0.0f; ms < kSmallN - 5; ms += 0.5f)
            {
                const CGestionFifo::SplineTap tap = line.splineTap(ms);
                ASSERT_EQ(bits(line.readSpline(tap)), bits(zeroed.readSpline(tap)))
                    << ms << " ms, step " << step;
                const int32_t count = kSmallN - 3 - tap.back;
                std::vector<double> block(static_cast<size_t>(count));
                std::vector<double> expected(static_cast<size_t>(count));
                line.readSplineBlock(tap, count, block.data());
                zeroed.readSplineBlock(tap, count, expected.data());
                for (int32_t k = 0; k < count; ++k)
                {
                    ASSERT_EQ(bits(block[static_cast<size_t>(k)]), bits(expected[static_cast<size_t>(k)]))
                        << "block read " << k << " at " << ms << " ms, step " << step;
                }
            }
        }
        line.Fin();
        zeroed.Fin();
    }
}

// A long ring costs no resident memory until it is written, and a clear touches only what was written.
TEST(CGestionFifo, ALongRingStaysUntouchedUntilWritten)
{
    constexpr float kLongMs = 10000.0f; // 960000 samples, twice: 15 MB
    constexpr double kLimitMb = 4.0;
    const double before = test::residentMegabytes();
    CGestionFifo line;
    line.Init(44100.0f, kLongMs);
    ASSERT_TRUE(line.hasBuffer());
    line.ReInitFifo();
    EXPECT_LT(test::residentMegabytes() - before, kLimitMb) << "allocated or cleared by writing";
    writeRamp(line, 1000);
    line.ReInitFifo();
    EXPECT_LT(test::residentMegabytes() - before, kLimitMb) << "a short write cleared the whole ring";
    EXPECT_EQ(line.SortieFifoTronc(1.0f), 0.0);
    line.Fin();
}

TEST(CGestionFifo, SplineTapsReadTheUprightSplineSampleBySampleOrAsABlock)
{
    // A tap found once reads what SortieFifoSplineInverse reads at its delay after every write; a block
    // read of the last samples gives the same values, across the wrap of the ring's upper half too.
    struct Case
    {
        float delayMs;
        int32_t block;
    };
    for (const Case& c : {Case{0.0f, 7}, Case{2.37f, 13}, Case{5.5f, 20}})
    {
        SCOPED_TRACE(c.delayMs);
        CGestionFifo line;
        line.Init(kMsRate, 1.0f); // 96 samples: every block's reads stay clear of its writes
        const CGestionFifo::SplineTap tap = line.splineTap(c.delayMs);
        std::vector<double> expected;
        for (int32_t n = 0; n < 5 * line.capacity(); ++n)
        {
            line.EntreeFifo(std::sin(0.37 * n) + 0.01 * n);
            ASSERT_EQ(line.readSpline(tap), line.SortieFifoSplineInverse(c.delayMs)) << n;
            expected.push_back(line.readSpline(tap));
            if (static_cast<int32_t>(expected.size()) == c.block)
            {
                std::vector<double> block(static_cast<size_t>(c.block));
                line.readSplineBlock(tap, c.block, block.data());
                ASSERT_EQ(block, expected) << n;
                expected.clear();
            }
        }
        line.Fin();
    }
}

TEST(CGestionFifo, BbdReadRenewsItsValueOnTheClockOfTheDelay)
{
    // 1024 stages at 44.1 kHz and 100 ms: a tick every 100 / 1024 ms, about every 4.3 samples.
    CGestionFifo line;
    line.Init(44100.0f, 1000.0f);
    line.SetTaileBBD(1024);
    writeRamp(line, 8000);
    int32_t renewals = 0;
    double previous = line.SortieFifoBBD1(100.0f);
    const int32_t calls = 4307;
    for (int32_t n = 0; n < calls; ++n)
    {
        line.EntreeFifo(10000.0 + n); // every sample differs, so every renewal shows
        const double v = line.SortieFifoBBD1(100.0f);
        if (v != previous)
        {
            ++renewals;
            // A renewal takes the sign-inverted spline read of that moment.
            EXPECT_EQ(v, line.SortieFifoSpline(100.0f));
        }
        previous = v;
    }
    EXPECT_NEAR(renewals, 1000, 2);

    // A clock faster than the rate renews on every call: a plain spline read.
    line.SetTaileBBD(512);
    for (int32_t n = 0; n < 10; ++n)
    {
        line.EntreeFifo(n);
        EXPECT_EQ(line.SortieFifoBBD2(0.5f), line.SortieFifoSpline(0.5f));
    }
    line.Fin();
}

TEST(CGestionFifo, BbdClocksAreSeededFromOneLogisticSequence)
{
    CGestionFifo a;
    CGestionFifo b;
    a.Init(44100.0f, 33.0f);
    b.Init(44100.0f, 33.0f);
    const double period = 1.0 / 44100.0;
    std::vector<double> v;
    for (const CGestionFifo* line : {&a, &b})
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            v.push_back(line->bbdClockPhase(k) / period);
        }
    }
    // Successive values of v <- 4p v (1 - v), p = 0.999, across both lines; so the two lines start apart.
    const double gain = static_cast<double>(4.0f * 0.999f);
    for (size_t k = 1; k < v.size(); ++k)
    {
        EXPECT_GT(v[k], 0.0);
        EXPECT_LT(v[k], 1.0);
        EXPECT_NEAR(v[k], gain * v[k - 1] * (1.0 - v[k - 1]), 1e-9) << k;
    }
    EXPECT_NE(a.bbdClockPhase(0), b.bbdClockPhase(0));

    // ChgtFreq and ReInitFifo take the next four values too.
    const double last = v.back();
    a.ReInitFifo();
    EXPECT_NEAR(a.bbdClockPhase(0) / period, gain * last * (1.0 - last), 1e-9);
    a.Fin();
    b.Fin();
}

TEST(CGestionFifo, SecondInitReplacesTheRing)
{
    CGestionFifo line;
    line.Init(kMsRate, 1.0f);
    writeRamp(line, 50);
    line.Init(kMsRate, kSmallLineMs); // the first ring goes (LeakSanitizer checks)
    EXPECT_EQ(line.capacity(), kSmallN);
    EXPECT_EQ(line.SortieFifoLineaire(3.0f), 0.0);
    line.Fin();
    line.Fin(); // twice is harmless
}

TEST(CGestionFifo, ALineWithoutARingIsSilent)
{
    struct Case
    {
        const char* name;
        float maxMs;
    };
    const Case cases[] = {
        {"no capacity", 0.0f},
        {"negative capacity", -5.0f},
        {"capacity not a number", std::numeric_limits<float>::quiet_NaN()},
        {"capacity beyond what a ring can index", 3e7f},
        {"one sample", 0.0105f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGestionFifo line;
        EXPECT_EQ(line.Init(kMsRate, c.maxMs), 0);
        EXPECT_FALSE(line.hasBuffer());
        line.EntreeFifo(1.0);
        line.ReInitFifo();
        for (const ReadType& r : kAllReads)
        {
            SCOPED_TRACE(velto::test::rowTrace(kAllReads, r));
            EXPECT_EQ(r.read(line, 0.0f), 0.0) << r.name;
        }
        line.Fin();
    }
    // Released, then written and read: silent until AllocationFifo gives it a zeroed ring again.
    CGestionFifo line;
    line.Init(kMsRate, kSmallLineMs);
    writeRamp(line, 5);
    line.LiberationFifo();
    line.EntreeFifo(4.0);
    EXPECT_EQ(line.SortieFifoTronc(0.0f), 0.0);
    line.AllocationFifo();
    ASSERT_TRUE(line.hasBuffer());
    EXPECT_EQ(line.bufferLength(), 2 * kSmallN);
    EXPECT_EQ(line.SortieFifoTronc(1.0f), 0.0);
    line.EntreeFifo(4.0);
    EXPECT_EQ(line.SortieFifoTronc(0.0f), 4.0);
    line.Fin();
    // A line that was never initialised.
    CGestionFifo fresh;
    fresh.EntreeFifo(1.0);
    EXPECT_EQ(fresh.SortieFifo(0.0f), 0.0);
}

TEST(CGestionFifo, WritesAndReadsAllocateNothing)
{
    CGestionFifo line;
    line.Init(44100.0f, 33.0f);
    double sink = 0.0;
    test::AllocationCounter guard;
    for (int32_t n = 0; n < 200; ++n)
    {
        line.EntreeFifo(n * 0.001);
        for (const ReadType& r : kAllReads)
        {
            sink += r.read(line, 3.3f); // nothing is checked per row, and a trace would allocate
        }
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_TRUE(std::isfinite(sink));
    line.Fin();
}

} // namespace
} // namespace velto
