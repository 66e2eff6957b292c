// Tests of CDiffusion: the feedback filter and its clamps, the impulse responses of the network types, the
// counted setters, the inert restart and the rate change.
#include "effects/diffusion.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velto
{
namespace
{

// At this rate 4410 samples are 100 ms and 3528 samples are 80 ms, the delays the echo tests count
// in.
constexpr float kRate = 44100.0f;

// Fixture that owns one CDiffusion, initialised on construction and released in the destructor, so
// every test starts fresh and ends with Fin.
struct Net
{
    std::unique_ptr<CDiffusion> net = std::make_unique<CDiffusion>();
    // Init leaves the network on type 1, which the medium-type test relies on without calling
    // SetType.
    explicit Net(float rate = kRate) { net->Init(rate, 44); }
    ~Net() { net->Fin(); }
    /// Feeds an impulse into one line and returns that line's output over `count` samples.
    std::vector<float> impulse(int line, int count)
    {
        std::vector<float> out(static_cast<size_t>(count));
        for (int t = 0; t < count; ++t)
        {
            const float x = t == 0 ? 1.0f : 0.0f;
            // Each step writes the input and then reads the same line's output, so a tap N samples
            // long shows at out[N].
            if (line == 0)
            {
                net->EntreeFifo0(x);
                out[static_cast<size_t>(t)] = net->SortieDiffusion0();
            }
            else
            {
                net->EntreeFifo1(x);
                out[static_cast<size_t>(t)] = net->SortieDiffusion1();
            }
        }
        return out;
    }
};

// The rows show damping clamped to 0.1 .. 0.7 and retour to 0 .. 0.8, then b1 = 2 × damping, b2 =
// damping² and g0 = retour × (1 − damping)².
TEST(CDiffusion, SetRetourClampsAndComputesTheFeedbackFilter)
{
    struct Case
    {
        float damping, retour;
        float storedDamping, storedRetour, b1, b2, g0;
    };
    // First row: damping 0.9 clamps to 0.7 and retour 1.0 to 0.8, so b1 = 1.4, b2 = 0.49 and g0 =
    // 0.8 × 0.3² = 0.072.
    const Case cases[] = {
        {0.9f, 1.0f, 0.7f, 0.8f, 1.4f, 0.49f, 0.072f},
        {0.0f, -1.0f, 0.1f, 0.0f, 0.2f, 0.01f, 0.0f},
        {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.25f, 0.125f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Net n;
        n.net->SetRetour(c.damping, c.retour);
        EXPECT_FLOAT_EQ(n.net->damping(), c.storedDamping);
        EXPECT_FLOAT_EQ(n.net->retour(), c.storedRetour);
        EXPECT_NEAR(n.net->feedbackB1(), c.b1, 1e-6f);
        EXPECT_NEAR(n.net->feedbackB2(), c.b2, 1e-6f);
        EXPECT_NEAR(n.net->feedbackG0(), c.g0, 1e-6f);
    }
}

// Called directly, past SetRetour's clamps, a retour of 2 with no damping would give g0 = 2; it is
// capped at 0.99999.
TEST(CDiffusion, CalculFiltreRetourKeepsTheLoopBelowUnity)
{
    Net n;
    n.net->CalculFiltreRetour(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(n.net->feedbackG0(), 0.99999f);
}

// With retour 0, type 0 gives a single 0.5 tap at 4410 samples on both lines and nothing else.
TEST(CDiffusion, SingleEchoWithoutFeedbackIsOneTapAtHundredMs)
{
    Net n;
    n.net->SetType(0);
    n.net->SetRetour(0.5f, 0.0f);
    for (int line = 0; line < 2; ++line)
    {
        const std::vector<float> out = n.impulse(line, 9000);
        for (size_t t = 0; t < out.size(); ++t)
        {
            EXPECT_EQ(out[t], t == 4410 ? 0.5f : 0.0f) << "line " << line << " t " << t;
        }
    }
}

TEST(CDiffusion, SingleEchoRecirculatesEveryEightyMs)
{
    Net n;
    n.net->SetType(0);
    // g0 = 0.8 × (1 − 0.1)² = 0.648.
    n.net->SetRetour(0.1f, 0.8f); // g0 = 0.8 x 0.81
    const std::vector<float> out = n.impulse(0, 8000);
    EXPECT_FLOAT_EQ(out[4410], 0.5f);
    for (size_t t = 4411; t < 7938; ++t)
    {
        ASSERT_EQ(out[t], 0.0f) << t;
    }
    // The feedback reads 80 ms (3528 samples) back and adds into the sample just written.
    EXPECT_NEAR(out[7938], 0.5f * 0.648f, 1e-6f);
    EXPECT_NEAR(out[7939], 0.5f * 0.648f * 0.2f, 1e-6f); // the double pole at 0.1 spreads it
}

TEST(CDiffusion, MediumTypeFirstReachesTheOutputAfterEightyEightSamples)
{
    Net n; // Init programs type 1
    n.net->SetRetour(0.1f, 0.0f);
    const std::vector<float> out = n.impulse(0, 89);
    for (size_t t = 0; t < 88; ++t)
    {
        ASSERT_EQ(out[t], 0.0f) << t;
    }
    // Section 0 (44 and 1548 samples, 0.3) meets the first output tap (1592 samples, 0.34).
    EXPECT_NEAR(out[88], -0.102f, 1e-6f);
}

TEST(CDiffusion, TypesProgramTheirCounts)
{
    struct Case
    {
        int type, taps, sections;
    };
    // Each row maps a type to its output tap count and section count.
    const Case cases[] = {{0, 1, 0}, {1, 3, 6}, {2, 3, 8}, {3, 2, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Net n;
        n.net->SetType(c.type);
        EXPECT_EQ(n.net->outputTapCount(), c.taps) << c.type;
        EXPECT_EQ(n.net->sectionCount(), c.sections) << c.type;
    }
    // Types 4 and −1 are out of range and are ignored, so the type set by Init stays.
    Net n;
    n.net->SetType(4);
    n.net->SetType(-1);
    EXPECT_EQ(n.net->sectionCount(), 6); // still type 1
}

TEST(CDiffusion, SettersBeyondTheCountsChangeNothing)
{
    Net reference;
    Net changed;
    changed.net->ParametragePasseTout(0, 6, 3.0f, 5.0f, 0.9f); // type 1 uses sections 0 .. 5
    changed.net->ParametrageSortie(0, 3, 1.0f, 1.0f);          // and output taps 0 .. 2
    // Counts past the limits clamp to kMaxOutputTaps and kMaxSections; restoring type 1's 3 taps
    // and 6 sections must then give the untouched response.
    changed.net->ParametrageDiffusion(40, 400);
    EXPECT_EQ(changed.net->outputTapCount(), CDiffusion::kMaxOutputTaps);
    EXPECT_EQ(changed.net->sectionCount(), CDiffusion::kMaxSections);
    changed.net->ParametrageDiffusion(3, 6);
    EXPECT_EQ(reference.impulse(0, 3000), changed.impulse(0, 3000));
}

// Both networks get the same history; after ReStart on b, their outputs must still match sample
// for sample, so ReStart clears nothing that the outputs read.
TEST(CDiffusion, ReStartLeavesTheTailRinging)
{
    Net a;
    Net b;
    for (Net* n : {&a, &b})
    {
        n->net->SetType(2);
        n->net->SetRetour(0.3f, 0.7f);
        n->impulse(1, 5000);
    }
    b.net->ReStart();
    for (int t = 0; t < 2000; ++t)
    {
        a.net->EntreeFifo1(0.0f);
        b.net->EntreeFifo1(0.0f);
        ASSERT_EQ(a.net->SortieDiffusion1(), b.net->SortieDiffusion1()) << t;
    }
}

TEST(CDiffusion, LongestDelayAndRateChange)
{
    Net n;
    EXPECT_NEAR(n.net->longestDelayMs(), 1486.1f, 0.1f);
    // A new rate keeps every tap at its sample count until the type is set again.
    n.net->SetType(0);
    n.net->SetRetour(0.5f, 0.0f);
    // After doubling the rate the tap stays at 4410 samples, now 50 ms; a fresh SetType recomputes
    // it to 8820 samples, 100 ms at 88.2 kHz.
    n.net->ChgtFreq(2.0f * kRate);
    std::vector<float> out = n.impulse(0, 4411);
    EXPECT_EQ(out[4410], 0.5f);
    n.net->SetType(0);
    out = n.impulse(0, 8821);
    EXPECT_EQ(out[4410], 0.0f);
    EXPECT_EQ(out[8820], 0.5f);
}

TEST(CDiffusion, ReleasedNetworkIsSilentAndFinIsRepeatable)
{
    Net n;
    // A second Fin, and the destructor's third, must be harmless; afterwards the network has no
    // lines and outputs zeros.
    n.net->Fin();
    n.net->Fin();
    EXPECT_FALSE(n.net->hasLines());
    EXPECT_EQ(n.impulse(0, 10), std::vector<float>(10, 0.0f));
}

} // namespace
} // namespace velto
