// Tests of CRingMod: the printed FIR and its response, the plain path's 8 kHz low-pass worked by hand, the
// silence rules of both paths, Actif, DC removal and its clamp, the oversampled path against a plain
// full-history model across many ring wraps, the output limit, the input lists, ChgtFreq, Restart (the state
// test) and real-time safety.
#include "extra-modules/ring_mod.h"
#include "dsp/constants.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace velto
{
namespace
{
constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 44;

struct RingSource
{
    std::vector<float> buffer;
    stEchangeAudio record;
    explicit RingSource(int32_t block, float value = 0.0f) : buffer(static_cast<size_t>(block), value)
    {
        initEchange(record, kTypeSortieSignal, kCadenceSample, kFormatNone, buffer.data());
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

struct Rig
{
    std::unique_ptr<CRingMod> ring = std::make_unique<CRingMod>();
    int32_t block;
    float* out = nullptr;
    std::vector<std::unique_ptr<RingSource>> sources;

    explicit Rig(int32_t oversampling = 0, float rate = kRate, int32_t blockLength = kBlock)
        : block(blockLength)
    {
        EXPECT_EQ(ring->Init(rate, blockLength, oversampling), 0);
        out = ring->GetStructureEchangeSortie()->signal;
    }
    RingSource& patch(int32_t port, float value, float amount, int32_t id)
    {
        sources.push_back(std::make_unique<RingSource>(block, value));
        ring->ConnectionEntree(port, &sources.back()->record, id, 1, 1);
        ring->AmountConnectionEntree(id, port, 0, amount);
        return *sources.back();
    }
    void poison() { std::fill(out, out + block, std::numeric_limits<float>::quiet_NaN()); }
    std::vector<float> poly(int32_t blocks)
    {
        std::vector<float> all;
        for (int32_t b = 0; b < blocks; ++b)
        {
            poison();
            ring->TraitementPoly();
            all.insert(all.end(), out, out + block);
        }
        return all;
    }
    std::vector<float> ext(const std::vector<float>& a, const std::vector<float>& b)
    {
        std::vector<float> all;
        for (size_t pos = 0; pos + static_cast<size_t>(block) <= a.size(); pos += static_cast<size_t>(block))
        {
            poison();
            ring->TraitementSurEchExt(a.data() + pos, b.data() + pos);
            all.insert(all.end(), out, out + block);
        }
        return all;
    }
};

double magnitudeDb(double f) // f in cycles per oversampled sample
{
    std::complex<double> h = 0.0;
    for (size_t k = 0; k < CRingMod::sCoefficients.size(); ++k)
        h += CRingMod::sCoefficients[k] * std::polar(1.0, -2.0 * kPi * f * static_cast<double>(k));
    return 20.0 * std::log10(std::abs(h));
}

TEST(CRingMod, FirIsSymmetricWithThePrintedGainsAndResponse)
{
    const auto& c = CRingMod::sCoefficients;
    EXPECT_EQ(c[0], -0.000404385841527682);
    EXPECT_EQ(c[32], 0.404464895440028);
    EXPECT_EQ(c[65], c[0]);
    EXPECT_EQ(c[33], c[32]);
    double even = 0.0, odd = 0.0;
    for (size_t k = 0; k < c.size(); ++k)
    {
        EXPECT_EQ(c[k], c[65 - k]);
        (k % 2 == 0 ? even : odd) += c[k];
    }
    EXPECT_NEAR(even + odd, 1.00632, 5e-6);
    EXPECT_NEAR(even, 0.50316, 5e-6);
    EXPECT_NEAR(odd, 0.50316, 5e-6);
    // The pass band ripples about unity gain by about 0.055 dB and starts to roll off just below 0.2 of the
    // oversampled rate; half the base-rate Nyquist frequency away the stop band is below -78 dB.
    for (double f = 0.0; f <= 0.19; f += 0.0005)
        ASSERT_NEAR(magnitudeDb(f), 0.0, 0.056) << f;
    EXPECT_NEAR(magnitudeDb(0.2), -0.12, 0.01);
    EXPECT_NEAR(magnitudeDb(0.22), -6.8, 0.05);
    for (double f = 0.25; f <= 0.5; f += 0.0005)
        ASSERT_LT(magnitudeDb(f), -78.0) << f;
}

// The 8 kHz low-pass by the bilinear transform without pre-warping, from the float half period.
struct LowPass
{
    double b0, b1, b2, a1, a2;
    explicit LowPass(float rate)
    {
        const double k = static_cast<double>(0.5f * (1.0f / rate));
        const double w = 2.0 * kPi * 8000.0;
        const double A2 = 1.0 / (w * w), A1 = 1.0 / (0.707 * w);
        const double a0 = A2 + A1 * k + k * k;
        b0 = k * k / a0;
        b1 = 2.0 * k * k / a0;
        b2 = k * k / a0;
        a1 = 2.0 * (k * k - A2) / a0;
        a2 = (A2 - A1 * k + k * k) / a0;
    }
};

TEST(CRingMod, PlainPathMultipliesTheLowPassedSumsWorkedByHand)
{
    Rig rig;
    rig.patch(CRingMod::kPortA, 0.5f, 1.0f, 1);
    rig.patch(CRingMod::kPortB, 1.0f, 0.25f, 2);
    rig.ring->SetGain(2.0f);
    rig.ring->Actif(1); // amounts and gain start at their targets
    const std::vector<float> out = rig.poly(200);
    const LowPass lp(kRate);
    const double ya0 = lp.b0 * 0.5, yb0 = lp.b0 * 0.25;
    EXPECT_EQ(out[0], static_cast<float>(ya0) * static_cast<float>(yb0) * 2.0f);
    const double ya1 = lp.b0 * 0.5 + lp.b1 * 0.5 - lp.a1 * ya0;
    const double yb1 = lp.b0 * 0.25 + lp.b1 * 0.25 - lp.a1 * yb0;
    EXPECT_EQ(out[1], static_cast<float>(ya1) * static_cast<float>(yb1) * 2.0f);
    // Unity gain at DC: the product settles at 0.5 x 0.25 x 2.
    EXPECT_NEAR(out.back(), 0.25f, 1e-6f);
    // And a zero at the Nyquist frequency.
    EXPECT_NEAR(lp.b0 - lp.b1 + lp.b2, 0.0, 1e-15);
}

TEST(CRingMod, PlainPathWithOnePortEmptyClearsOnceThenLeavesTheOutput)
{
    Rig rig;
    rig.patch(CRingMod::kPortA, 1.0f, 1.0f, 1);
    RingSource& b = rig.patch(CRingMod::kPortB, 1.0f, 1.0f, 2);
    rig.ring->Actif(1);
    rig.poly(3);
    rig.ring->DeconnectionEntree(CRingMod::kPortB, 2);
    rig.poison();
    rig.ring->TraitementPoly();
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(rig.out[i], 0.0f);
    rig.poison();
    rig.ring->TraitementPoly();
    EXPECT_TRUE(std::isnan(rig.out[0]));
    // The smoothed gain was cleared: reconnected, the product fades in from 0.
    rig.ring->ConnectionEntree(CRingMod::kPortB, &b.record, 2, 0, 0);
    rig.ring->AmountConnectionEntree(2, CRingMod::kPortB, 0, 1.0f);
    rig.ring->TraitementPoly();
    EXPECT_LT(std::fabs(rig.out[kBlock - 1]), 0.5f);
}

TEST(CRingMod, ActifGatesThePlainPathAndSnapsOnlyWhenSwitchedOn)
{
    Rig rig;
    rig.patch(CRingMod::kPortA, 1.0f, 1.0f, 1);
    rig.patch(CRingMod::kPortB, 1.0f, 1.0f, 2);
    // Off: the first block clears the output the hand-out marked, later ones leave it alone.
    rig.poison();
    rig.ring->TraitementPoly();
    EXPECT_EQ(rig.out[0], 0.0f);
    rig.poison();
    rig.ring->TraitementPoly();
    EXPECT_TRUE(std::isnan(rig.out[0]));
    rig.ring->Actif(1);
    EXPECT_EQ(rig.ring->OnOff(), 1);
    rig.poly(100);
    EXPECT_NEAR(rig.out[kBlock - 1], 1.0f, 1e-6f);
    // A new amount ramps in 10 ms steps once on.
    rig.ring->AmountConnectionEntree(1, CRingMod::kPortA, 0, 3.0f);
    rig.ring->Actif(1); // already on: no snap
    const std::vector<float> ramp = rig.poly(1);
    const float k = static_cast<float>(1.0 - std::exp(-44.0 / 441.0));
    EXPECT_LT(ramp.back(), 1.0f + 2.0f * k + 0.01f);
    EXPECT_GT(ramp.back(), 1.0f);
    rig.ring->Actif(0);
    EXPECT_EQ(rig.out[5], 0.0f);
    EXPECT_EQ(rig.ring->OnOff(), 0);
}

TEST(CRingMod, DcRemovalHasANineMillisecondTimeConstant)
{
    Rig rig;
    rig.patch(CRingMod::kPortA, 1.0f, 1.0f, 1);
    rig.patch(CRingMod::kPortB, 1.0f, 1.0f, 2);
    rig.ring->SetRemoveDC(1);
    rig.ring->Actif(1);
    const std::vector<float> out = rig.poly(40);
    // Each input decays as 10^(-48 n / fs): e^-1 after fs / (48 ln 10) = 399 samples, so the product e^-2.
    const auto n = static_cast<size_t>(std::lround(44100.0 / (48.0 * std::log(10.0))));
    EXPECT_NEAR(out[n], std::exp(-2.0f), 0.01f);
    EXPECT_LT(std::fabs(out.back()), 1e-3f);
}

TEST(CRingMod, OversampledPathClampsInputsToTwoBeforeDcRemovalOnly)
{
    const auto run = [](float level, int32_t oversampling, int32_t dc)
    {
        Rig rig(oversampling);
        rig.ring->SetRemoveDC(dc);
        std::vector<float> a(kBlock * 10, level);
        if (oversampling != 0)
            return rig.ext(a, a);
        rig.patch(CRingMod::kPortA, level, 1.0f, 1);
        rig.patch(CRingMod::kPortB, level, 1.0f, 2);
        rig.ring->Actif(1);
        return rig.poly(10);
    };
    EXPECT_EQ(run(3.0f, 1, 1), run(2.0f, 1, 1));
    EXPECT_NE(run(3.0f, 1, 0), run(2.0f, 1, 0));
    EXPECT_NE(run(3.0f, 0, 1), run(2.0f, 0, 1));
}

// The oversampled path computed from whole input histories, without rings: the interpolator's two phases
// read c[63 + p - 2k] against the 32 values before the newest, the decimator reads all 66 products.
std::vector<float> referenceOversampled(const std::vector<float>& a, const std::vector<float>& b)
{
    const auto& c = CRingMod::sCoefficients;
    const auto at = [](const std::vector<float>& x, int64_t i)
    { return i < 0 ? 0.0f : x[static_cast<size_t>(i)]; };
    std::vector<float> y;
    std::vector<float> out;
    for (int64_t n = 0; n < static_cast<int64_t>(a.size()); ++n)
    {
        float pa[2], pb[2];
        for (int p = 0; p < 2; ++p)
        {
            double sa = 0.0, sb = 0.0;
            for (int k = 0; k < 32; ++k)
            {
                const double ck = c[static_cast<size_t>(63 + p - 2 * k)];
                sa += ck * static_cast<double>(at(a, n - 32 + k));
                sb += ck * static_cast<double>(at(b, n - 32 + k));
            }
            pa[p] = 2.0f * static_cast<float>(sa);
            pb[p] = 2.0f * static_cast<float>(sb);
        }
        y.push_back(pa[0] * pb[0]);
        y.push_back(pa[1] * pb[1]);
        double s = 0.0;
        const int64_t last = static_cast<int64_t>(y.size()) - 1;
        for (int j = 0; j < 66; ++j)
            s += c[static_cast<size_t>(65 - j)] * static_cast<double>(at(y, last - 65 + j));
        out.push_back(std::clamp(static_cast<float>(s), -5.0f, 5.0f));
    }
    return out;
}

TEST(CRingMod, OversampledPathMatchesAWholeHistoryModelAcrossRingWraps)
{
    std::vector<float> a(kBlock * 40), b(kBlock * 40);
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<float>(0.9 * std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 44100.0));
        b[i] =
            static_cast<float>(0.7 * std::sin(2.0 * kPi * 7321.0 * static_cast<double>(i) / 44100.0) + 0.1);
    }
    Rig rig(1);
    const std::vector<float> out = rig.ext(a, b);
    const std::vector<float> expected = referenceOversampled(a, b);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << i; // 1760 samples: the rings wrap six times
}

TEST(CRingMod, OversampledPathAddsThePortsToTheCallerBuffers)
{
    std::vector<float> a(kBlock * 10, 0.25f), zero(kBlock * 10, 0.0f), one(kBlock * 10, 1.0f);
    Rig withPorts(1);
    withPorts.patch(CRingMod::kPortB, 1.0f, 1.0f, 1);
    withPorts.ring->Actif(1); // snaps the amount so that the sum is exact from the first block
    const std::vector<float> out = withPorts.ext(a, zero);
    EXPECT_EQ(out, referenceOversampled(a, one));
}

TEST(CRingMod, OversampledPathWritesSilenceForEmptyInputsAndNeverExceedsFive)
{
    Rig rig(1);
    rig.poison();
    rig.ring->TraitementSurEchExt(nullptr, nullptr);
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(rig.out[i], 0.0f);
    std::vector<float> big(kBlock * 5, 100.0f), neg(kBlock * 5, -100.0f);
    const std::vector<float> hi = rig.ext(big, big);
    const std::vector<float> lo = rig.ext(big, neg);
    EXPECT_EQ(*std::max_element(hi.begin(), hi.end()), 5.0f);
    EXPECT_EQ(*std::min_element(lo.begin(), lo.end()), -5.0f);
    for (float v : hi)
        ASSERT_LE(std::fabs(v), 5.0f);
}

TEST(CRingMod, WithoutOversamplingTheOversampledCallKeepsTheOutputSilent)
{
    Rig rig(0);
    rig.patch(CRingMod::kPortA, 1.0f, 1.0f, 1);
    rig.patch(CRingMod::kPortB, 1.0f, 1.0f, 2);
    rig.ring->Actif(1);
    rig.poly(2);
    std::vector<float> a(kBlock, 1.0f);
    rig.ring->TraitementSurEchExt(a.data(), a.data());
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(rig.out[i], 0.0f);
}

TEST(CRingMod, PortsKeepFifteenEntriesAndDisconnectEveryEntryOfAnId)
{
    Rig rig(1);
    RingSource silent(kBlock, 0.0f), loud(kBlock, 1.0f);
    for (int32_t id = 1; id <= 15; ++id)
    {
        EXPECT_EQ(rig.ring->ConnectionEntree(CRingMod::kPortA, &silent.record, id, 0, 0), 0);
        rig.ring->AmountConnectionEntree(id, CRingMod::kPortA, 0, 1.0f);
    }
    // The sixteenth answers 1 and is never summed; other ports are ignored.
    EXPECT_EQ(rig.ring->ConnectionEntree(CRingMod::kPortA, &loud.record, 16, 0, 0), 1);
    rig.ring->AmountConnectionEntree(16, CRingMod::kPortA, 0, 1.0f);
    EXPECT_EQ(rig.ring->ConnectionEntree(2, &loud.record, 17, 0, 0), 0);
    rig.ring->AmountConnectionEntree(17, 2, 0, 1.0f);
    rig.ring->Actif(1);
    const std::vector<float> zero(kBlock * 10, 0.0f), one(kBlock * 10, 1.0f), quarter(kBlock * 10, 0.25f);
    for (float v : rig.ext(zero, one))
        ASSERT_EQ(v, 0.0f);

    // Ids 5, 5, 6 on port 1: removing 5 removes both adjacent entries and leaves 6.
    Rig two(1);
    two.patch(CRingMod::kPortB, 1.0f, 1.0f, 5);
    two.patch(CRingMod::kPortB, 1.0f, 1.0f, 5);
    two.patch(CRingMod::kPortB, 0.25f, 1.0f, 6);
    two.ring->Actif(1);
    two.ring->DeconnectionEntree(CRingMod::kPortB, 5);
    EXPECT_EQ(two.ext(one, zero), referenceOversampled(one, quarter));
}

TEST(CRingMod, ChgtFreqRedesignsAsAFreshInitAtTheNewRate)
{
    const auto setup = [](Rig& rig)
    {
        rig.patch(CRingMod::kPortA, 0.8f, 1.0f, 1);
        rig.patch(CRingMod::kPortB, -0.6f, 1.0f, 2);
        rig.ring->SetRemoveDC(1);
        rig.ring->Actif(1);
    };
    Rig fresh(0, 96000.0f);
    setup(fresh);
    const std::vector<float> expected = fresh.poly(30);
    Rig moved(0, 22050.0f);
    setup(moved);
    moved.ring->ChgtFreq(96000.0f);
    EXPECT_EQ(moved.poly(30), expected);
}

// The state test: after Restart the unit renders what a fresh one renders, bit for bit, into NaN-poisoned
// buffers, on both paths (DC removal off and the gain and amounts settled, which Restart keeps).
TEST(CRingMod, RestartThenRenderMatchesAFreshUnitBitForBit)
{
    std::vector<float> a(kBlock * 20), b(kBlock * 20);
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        b[i] = static_cast<float>(std::cos(0.31 * static_cast<double>(i)));
    }
    for (const int32_t oversampling : {0, 1})
    {
        SCOPED_TRACE(oversampling);
        const auto setup = [](Rig& rig)
        {
            rig.patch(CRingMod::kPortA, 0.5f, 1.0f, 1);
            rig.patch(CRingMod::kPortB, 0.3f, 2.0f, 2);
            rig.ring->SetGain(1.5f);
            rig.ring->Actif(1);
        };
        const auto render = [&](Rig& rig)
        {
            if (oversampling != 0)
                return rig.ext(a, b);
            std::vector<float> all;
            for (size_t pos = 0; pos < a.size(); pos += kBlock)
            {
                rig.sources[0]->set(a[pos]);
                rig.sources[1]->set(b[pos]);
                const std::vector<float> one = rig.poly(1);
                all.insert(all.end(), one.begin(), one.end());
            }
            return all;
        };
        Rig fresh(oversampling);
        setup(fresh);
        const std::vector<float> expected = render(fresh);
        Rig used(oversampling);
        setup(used);
        render(used);
        render(used); // well past a wrap of the rings
        used.ring->Restart();
        const std::vector<float> again = render(used);
        ASSERT_EQ(again.size(), expected.size());
        EXPECT_EQ(std::memcmp(again.data(), expected.data(), again.size() * sizeof(float)), 0);
        for (float v : again)
            ASSERT_FALSE(std::isnan(v));
    }
}

TEST(CRingMod, BothPathsRunWithoutAllocating)
{
    Rig plain(0), over(1);
    for (Rig* rig : {&plain, &over})
    {
        rig->patch(CRingMod::kPortA, 0.5f, 1.0f, 1);
        rig->patch(CRingMod::kPortB, 0.3f, 1.0f, 2);
        rig->ring->SetRemoveDC(1);
        rig->ring->Actif(1);
    }
    std::vector<float> a(kBlock, 0.2f);
    test::AllocationCounter counter;
    for (int b = 0; b < 500; ++b)
    {
        plain.ring->TraitementPoly();
        over.ring->TraitementSurEchExt(a.data(), nullptr);
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST(CRingMod, FinCanRunTwiceAndInitStartsAfresh)
{
    CRingMod ring;
    EXPECT_EQ(ring.Init(kRate, kBlock, 1), 0);
    ring.Fin();
    ring.Fin();
    EXPECT_EQ(ring.Init(kRate, kBlock, 1), 0);
    EXPECT_NE(ring.GetStructureEchangeSortie()->signal, nullptr);
}

} // namespace
} // namespace velto
