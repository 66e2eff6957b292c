// Tests of CFrequencyShift: sideband placement and rejection, the band limit, the gain and frequency glides,
// switching off and on, the buffer variants of Replace and the modulation port.
#include "extra-modules/frequency_shifter.h"

#include "extra-modules/unreferenced_rig.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace velto
{
namespace
{

using test::Source;

// Sample rate of every Shifter fixture; the frequencies below are worked from it.
constexpr float kRate = 44100.0f;
// 44 samples, about 1 ms at 44100 Hz.
constexpr int32_t kBlock = 44;

// Amplitude of the component at `hz` in x (Goertzel over the whole buffer).
double amplitudeAt(const std::vector<float>& x, double hz, double rate = kRate)
{
    // Angle per sample at hz; one DFT bin is accumulated over the whole buffer.
    const double w = 2.0 * std::numbers::pi * hz / rate;
    double re = 0.0;
    double im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        re += static_cast<double>(x[i]) * std::cos(w * static_cast<double>(i));
        im -= static_cast<double>(x[i]) * std::sin(w * static_cast<double>(i));
    }
    // Twice the bin magnitude over N gives the sine amplitude: a 0.5 sine at a bin frequency
    // yields 0.5.
    return 2.0 * std::hypot(re, im) / static_cast<double>(x.size());
}

struct Shifter
{
    // Static tables supply the sine table handed to Init.
    CTablesStatiques tables;
    CFrequencyShift fs;
    // Kept across calls to sine(), so consecutive runs continue one phase-continuous sine.
    int64_t t = 0; // sample clock of the test signal
    explicit Shifter(float rate = kRate, int32_t n = kBlock)
    {
        // Init with the sine table and block length, then SetOnOff(1); every gain starts at 0.
        fs.Init(rate, tables.GetPtrTable(kTableSinus), n);
        fs.SetOnOff(1);
    }
    // Runs `blocks` blocks of a sine at hz (amplitude 0.5), mono; returns the output.
    std::vector<float> sine(double hz, int32_t blocks)
    {
        std::vector<float> all;
        std::vector<float> in(kBlock);
        std::vector<float> out(kBlock);
        for (int32_t b = 0; b < blocks; ++b)
        {
            for (int32_t i = 0; i < kBlock; ++i, ++t)
                in[static_cast<size_t>(i)] = static_cast<float>(
                    0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(t) / kRate));
            // Mono in and out with null right buffers.
            fs.Replace(in.data(), nullptr, out.data(), nullptr, kBlock);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    }
};

// 200 blocks is 8800 samples at kBlock = 44.
constexpr int32_t kSettle = 200;  // about 0.2 s: glides and filters settle
constexpr int32_t kMeasure = 100; // 4400 samples: 1000, 1100 and 900 Hz fall on whole cycles within 0.3 %

TEST(CFrequencyShift, SidebandsMoveEveryFrequencyByTheShift)
{
    struct Case
    {
        float shift;
        float up;
        float down;
        double wanted;
        double rejected;
    };
    // Each case gives the sideband expected at 1000 Hz plus or minus 100 and the one expected to
    // be rejected.
    const Case cases[] = {
        {100.0f, 1.0f, 0.0f, 1100.0, 900.0},
        {100.0f, 0.0f, 1.0f, 900.0, 1100.0},
        {-100.0f, 1.0f, 0.0f, 900.0, 1100.0}, // a negative shift swaps the sidebands
        {-100.0f, 0.0f, 1.0f, 1100.0, 900.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        Shifter s;
        s.fs.SetFrequence(c.shift);
        s.fs.SetGainUp(c.up, c.up);
        s.fs.SetGainDown(c.down, c.down);
        // Settling pass; only the following 100 blocks are measured.
        s.sine(1000.0, kSettle);
        const auto out = s.sine(1000.0, kMeasure);
        EXPECT_NEAR(amplitudeAt(out, c.wanted), 0.5, 0.02);
        EXPECT_LT(amplitudeAt(out, c.rejected), 0.5 * 0.02); // 90 degrees within 1 degree: over 34 dB down
        // The 1000 Hz input itself must also be gone, since the dry gain stays 0.
        EXPECT_LT(amplitudeAt(out, 1000.0), 0.5 * 0.02);
    }
}

TEST(CFrequencyShift, ModulationInSemitonesScalesTheShiftAndOnlyFourConnectionsCount)
{
    Shifter s;
    Source plus3(kBlock);
    plus3.set(3.0f);
    // Connections 1 to 4 each add 3 × 1 semitones, 12 in all.
    for (int32_t id = 1; id <= 4; ++id)
    {
        EXPECT_EQ(s.fs.ConnectionEntree(0, &plus3.record, id, 0, 0), 0);
        s.fs.AmountConnectionEntree(id, 0, 0, 1.0f);
    }
    // The port is full after four, so connection 5 returns 1 and its amount of 40 is not applied.
    EXPECT_EQ(s.fs.ConnectionEntree(0, &plus3.record, 5, 0, 0), 1);
    s.fs.AmountConnectionEntree(5, 0, 0, 40.0f); // would shift far away if it counted
    // Port 1 accepts the call with 0 but carries no modulation.
    EXPECT_EQ(s.fs.ConnectionEntree(1, &plus3.record, 6, 0, 0), 0);
    s.fs.SetFrequence(100.0f);
    s.fs.SetGainUp(1.0f, 1.0f);
    s.sine(1000.0, kSettle);
    const auto out = s.sine(1000.0, kMeasure);
    // +12 semitones doubles the 100 Hz shift to 200 Hz, moving 1000 Hz to 1200 Hz.
    EXPECT_NEAR(amplitudeAt(out, 1200.0), 0.5, 0.02); // +12 semitones: 200 Hz
    s.fs.DeconnectionEntree(0, 1);
    s.fs.DeconnectionEntree(0, 2);
    s.fs.DeconnectionEntree(0, 3);
    s.fs.DeconnectionEntree(0, 4);
    s.sine(1000.0, kSettle);
    // With all four removed, the shift returns to 100 Hz and the output to 1100 Hz.
    EXPECT_NEAR(amplitudeAt(s.sine(1000.0, kMeasure), 1100.0), 0.5, 0.02);
}

TEST(CFrequencyShift, ZeroShiftPassesTheBandLimitedPhaseShiftedInput)
{
    Shifter s;
    s.fs.SetFrequence(0.0f); // the current frequency stays exactly 0: neither phase moves
    s.fs.SetGainUp(0.5f, 0.5f);
    s.fs.SetGainDown(0.5f, 0.5f);
    std::vector<float> one(kBlock, 1.0f);
    std::vector<float> out(kBlock);
    // 400 blocks of DC let every filter settle.
    for (int32_t b = 0; b < 400; ++b)
        s.fs.Replace(one.data(), nullptr, out.data(), nullptr, kBlock);
    // DC: the low-pass passes 0.99988 and each of chain 1's five all-pass sections inverts it.
    EXPECT_NEAR(out[kBlock - 1], -0.99988f, 1e-4f);
}

TEST(CFrequencyShift, BandLimitRejectsTheTopOfTheSpectrum)
{
    Shifter s;
    s.fs.SetFrequence(0.0f);
    s.fs.SetGainUp(1.0f, 1.0f);
    // 0.44 × 44100 = 19404 Hz, which must be cut.
    s.sine(0.44 * kRate, kSettle);
    const auto stop = s.sine(0.44 * kRate, kMeasure);
    // 0.5 × 1.6e-5 = 8e-6.
    EXPECT_LT(amplitudeAt(stop, 0.44 * kRate), 0.5 * 1.6e-5); // at least 96 dB down
    Shifter pass;
    pass.fs.SetFrequence(0.0f);
    pass.fs.SetGainUp(1.0f, 1.0f);
    // 0.3 × 44100 = 13230 Hz, which must pass within 0.001 of 0.5.
    pass.sine(0.3 * kRate, kSettle);
    EXPECT_NEAR(amplitudeAt(pass.sine(0.3 * kRate, kMeasure), 0.3 * kRate), 0.5, 0.001);
}

TEST(CFrequencyShift, GainsStartAtZeroAndGlideSampleBySampleWithTenMilliseconds)
{
    CTablesStatiques tables;
    CFrequencyShift fs;
    // At 1000 Hz, 10 ms is 10 samples, so each sample's glide factor is 1 − exp(−0.1) ≈ 0.0952.
    fs.Init(1000.0f, tables.GetPtrTable(kTableSinus), 4);
    fs.SetOnOff(1);
    const std::vector<float> one(4, 1.0f);
    std::vector<float> out(4, 9.0f);
    fs.Replace(one.data(), nullptr, out.data(), nullptr, 4);
    for (float v : out)
        EXPECT_EQ(v, 0.0f); // running, but every gain is 0
    // Only the dry gain is raised; with the sideband gains at 0 the output equals the dry gain
    // times 1.
    fs.SetDryWet(1.0f, 1.0f);
    fs.Replace(one.data(), nullptr, out.data(), nullptr, 4);
    const float k = static_cast<float>(1.0 - std::exp(-1.0 / 10.0));
    float g = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        g += k * (1.0f - g);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], g) << i;
    }
    // Within 0.01 of the target the gain jumps to it for the whole block.
    fs.SetDryWet(g + 0.005f, 0.0f);
    fs.Replace(one.data(), nullptr, out.data(), nullptr, 4);
    // The new target is 0.005 away, under the 0.01 limit, so the first sample already shows it.
    EXPECT_FLOAT_EQ(out[0], g + 0.005f);
}

TEST(CFrequencyShift, SwitchingOffLeavesBuffersAndRestartsSidebandsAndFilters)
{
    Shifter fresh;
    Shifter s;
    for (Shifter* x : {&fresh, &s})
    {
        x->fs.SetFrequence(0.0f);
        x->fs.SetGainUp(1.0f, 1.0f);
    }
    // Dry gain 1 for s only; fresh keeps dry 0.
    s.fs.SetDryWet(1.0f, 1.0f);
    s.sine(700.0, 50);
    // Switched off, Replace writes nothing: the NaN in out stays.
    s.fs.SetOnOff(0);
    std::vector<float> in(kBlock, 0.3f);
    std::vector<float> out(kBlock);
    test::poison(out.data(), kBlock);
    s.fs.Replace(in.data(), nullptr, out.data(), nullptr, kBlock);
    EXPECT_TRUE(std::isnan(out[0]));
    s.fs.SetOnOff(1);
    s.fs.Replace(in.data(), nullptr, out.data(), nullptr, kBlock);
    std::vector<float> ref(kBlock);
    fresh.fs.Replace(in.data(), nullptr, ref.data(), nullptr, kBlock);
    // The dry gain kept 1; the sideband gain ramps in from 0 over filters at rest, like a fresh unit's.
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)] - 0.3f, ref[static_cast<size_t>(i)], 1e-6f) << i;
}

TEST(CFrequencyShift, NullRightBuffersFallBackToLeftInputAndMonoOutput)
{
    Shifter a;
    Shifter b;
    Shifter mono;
    for (Shifter* x : {&a, &b, &mono})
    {
        x->fs.SetGainUp(0.7f, 0.7f);
        x->fs.SetGainDown(0.2f, 0.2f);
        x->fs.SetDryWet(0.1f, 0.1f);
    }
    std::vector<float> in(kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
        in[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i));
    std::vector<float> al(kBlock), ar(kBlock), bl(kBlock), br(kBlock), ml(kBlock);
    // Three blocks, so the filter state has built up before the outputs are compared.
    for (int32_t blk = 0; blk < 3; ++blk)
    {
        a.fs.Replace(in.data(), nullptr, al.data(), ar.data(), kBlock);
        b.fs.Replace(in.data(), in.data(), bl.data(), br.data(), kBlock);
        mono.fs.Replace(in.data(), in.data(), ml.data(), nullptr, kBlock);
    }
    // A null right input uses the left one, so a matches b on both channels.
    EXPECT_TRUE(test::sameBits(al, bl));
    EXPECT_TRUE(test::sameBits(ar, br));
    EXPECT_TRUE(test::sameBits(al, ar));
    // A null right output leaves the left output matching the stereo case.
    EXPECT_TRUE(test::sameBits(ml, al));
}

TEST(CFrequencyShift, ExtremeShiftsKeepTableReadsInsideTheTable)
{
    // Out-of-range, Nyquist, infinite and NaN shifts.
    const float shifts[] = {-30000.0f,
                            -1e9f,
                            1e9f,
                            22050.0f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float shift : shifts)
    {
        SCOPED_TRACE(shift);
        Shifter s;
        s.fs.SetFrequence(shift);
        s.fs.SetGainUp(1.0f, 1.0f);
        s.fs.SetGainDown(1.0f, 1.0f);
        // AddressSanitizer reports any read past the guard point; the output stays a bounded signal.
        const std::vector<float> out = s.sine(440.0, 20);
        // Each sample must stay within ±2.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::fabs(x) <= 2.0f; }));
    }
}

TEST(CFrequencyShift, ReinitialisedUnitMatchesAFreshOneWithoutAllocating)
{
    auto render = [](Shifter& s)
    {
        s.fs.SetFrequence(230.0f);
        s.fs.SetGainUp(0.8f, 0.5f);
        s.fs.SetGainDown(0.3f, 0.6f);
        s.fs.SetDryWet(0.2f, 0.4f);
        std::vector<float> l(kBlock), r(kBlock), all;
        std::vector<float> in(kBlock);
        // 20 blocks × 2 channels × 44 = 1760 = 40 × kBlock, reserved so the inserts do not
        // allocate under the guard.
        all.reserve(40 * kBlock);
        test::AllocationCounter guard;
        for (int32_t b = 0; b < 20; ++b)
        {
            for (int32_t i = 0; i < kBlock; ++i)
                in[static_cast<size_t>(i)] = std::sin(0.05f * static_cast<float>(b * kBlock + i));
            test::poison(l.data(), kBlock);
            test::poison(r.data(), kBlock);
            s.fs.Replace(in.data(), nullptr, l.data(), r.data(), kBlock);
            all.insert(all.end(), l.begin(), l.end());
            all.insert(all.end(), r.begin(), r.end());
        }
        EXPECT_EQ(guard.count(), 0u);
        return all;
    };
    Shifter fresh;
    const auto expected = render(fresh);
    Shifter used;
    render(used);
    // Init resets the used unit and SetOnOff(1) is needed again; the next render must match the
    // fresh unit bit for bit.
    used.fs.Init(kRate, used.tables.GetPtrTable(kTableSinus), kBlock);
    used.fs.SetOnOff(1);
    EXPECT_TRUE(test::sameBits(render(used), expected));
}

} // namespace
} // namespace velto
