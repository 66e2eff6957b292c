// Tests of CDelai: the settings laws, a hand-worked echo at 1000 Hz, time modulation and clamps, the wet
// mix, ports and their limits, the bounded feedback loop, Restart, allocation and a smoke run of every
// processing variant.
#include "effects/delay.h"

#include "effect_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

namespace velto
{
namespace
{

using test::ModSource;

constexpr int32_t kFrame = 44;

// Runs `blocks` stereo blocks of the given input pair (repeated) and returns the concatenated outputs.
struct StereoRun
{
    std::vector<float> left;
    std::vector<float> right;
};

StereoRun runStereo(CDelai& delay, int32_t block, int32_t blocks, const std::vector<float>& inLeft,
                    const std::vector<float>& inRight)
{
    StereoRun run;
    std::vector<float> l(static_cast<size_t>(block));
    std::vector<float> r(static_cast<size_t>(block));
    for (int32_t b = 0; b < blocks; ++b)
    {
        for (int32_t i = 0; i < block; ++i)
        {
            const size_t k = static_cast<size_t>(b * block + i);
            l[static_cast<size_t>(i)] = k < inLeft.size() ? inLeft[k] : 0.0f;
            r[static_cast<size_t>(i)] = k < inRight.size() ? inRight[k] : 0.0f;
        }
        delay.TraitementStereo(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr, nullptr,
                               block, 0);
        run.left.insert(run.left.end(), l.begin(), l.end());
        run.right.insert(run.right.end(), r.begin(), r.end());
    }
    return run;
}

TEST(CDelai, SetLevelKeepsTheGainsIntoEachLineWithinTheLimit)
{
    struct Case
    {
        float a, b, c, d;
        float ll, rr, rl, lr;
    };
    const Case cases[] = {
        {0.9f, 0.5f, 0.3f, 0.3f, 0.9f, 0.5f, 0.99f - 0.9f, 0.3f},
        {1.2f, 0.2f, 0.5f, 0.5f, 0.99f, 0.2f, 0.0f, 0.5f},
        {-0.3f, 0.4f, 0.2f, -0.6f, -0.3f, 0.4f, -0.6f, 0.2f},
        {0.5f, 0.5f, 0.49f, 0.49f, 0.5f, 0.5f, 0.49f, 0.49f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CDelai delay;
        delay.Init(44100.0f, kFrame);
        delay.SetLevel(c.a, c.b, c.c, c.d);
        EXPECT_EQ(delay.gainTarget(0), c.ll);
        EXPECT_EQ(delay.gainTarget(1), c.rr);
        EXPECT_EQ(delay.gainTarget(2), c.rl);
        EXPECT_EQ(delay.gainTarget(3), c.lr);
        delay.Fin();
    }
}

TEST(CDelai, SetTempsFollowsTheTempoAndCapsTheTimes)
{
    struct Case
    {
        float left, right, third;
        double fl, fr, f3, tempo;
        int32_t sync, thirdSync;
        float baseLeft, baseRight, baseThird;
    };
    const Case cases[] = {
        {300, 300, 0, -4, 2, 0, 120, 1, 0, 125, 1000, 0},          // a quarter and two beats at 120 bpm
        {300, 300, 0, 128, -8, 0, 120, 1, 0, 10000, 62.5f, 0},     // 64000 ms lowered to 10000
        {300, 400, 0, -4, 2, 0, 0, 1, 0, 300, 400, 0},             // no tempo: the free times stay
        {20000, 0.5f, -50, -4, 2, 0, 120, 0, 0, 10000, 0.5f, -50}, // no lower bound here
        {300, 300, 7, 1, 1, -2, 120, 0, 1, 300, 300, 250},         // a synchronised third time
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CDelai delay;
        delay.Init(44100.0f, kFrame);
        delay.SetTemps(c.left, c.right, c.third, c.fl, c.fr, c.f3, c.tempo, c.sync, c.thirdSync);
        EXPECT_FLOAT_EQ(delay.baseTime(0), c.baseLeft);
        EXPECT_FLOAT_EQ(delay.baseTime(1), c.baseRight);
        EXPECT_FLOAT_EQ(delay.thirdTime(), c.baseThird);
        delay.Fin();
    }
}

TEST(CDelai, SetDampGivesTwoEqualPolesWithUnitGainAtDc)
{
    struct Case
    {
        float damping, c0, c1, c2;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 1.0f, 0.25f}, {1.0f, 0.0016f, 1.92f, 0.9216f}, {0.0f, 1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CDelai delay;
        delay.Init(44100.0f, kFrame);
        delay.SetDamp(c.damping);
        EXPECT_NEAR(delay.dampCoefficient(0), c.c0, 1e-6);
        EXPECT_NEAR(delay.dampCoefficient(1), c.c1, 1e-6);
        EXPECT_NEAR(delay.dampCoefficient(2), c.c2, 1e-6);
        delay.Fin();
    }
}

// At 1000 Hz one ms is one sample. After Init the times are 1000 ms, each line feeds itself back at 0.99 and
// nothing crosses (the start levels of 1.0 under the loop limit): an impulse on the left comes back inverted
// and halved on two samples (the line's spline read), and comes back again a second later from the left line
// alone, spread over three samples; the right stays silent.
TEST(CDelai, HandWorkedImpulseAtOneKilohertz)
{
    CDelai delay;
    delay.Init(1000.0f, 4);
    std::vector<float> impulse(1, 1.0f);
    const StereoRun run = runStereo(delay, 4, 520, impulse, {});
    for (size_t i = 0; i < 2001; ++i)
    {
        const float expected = i == 1001 || i == 1002 ? -0.5f : 0.0f;
        ASSERT_EQ(run.left[i], expected) << i;
    }
    EXPECT_FLOAT_EQ(run.left[2002], 0.99f * 0.25f);
    EXPECT_FLOAT_EQ(run.left[2003], 0.99f * 0.5f);
    EXPECT_FLOAT_EQ(run.left[2004], 0.99f * 0.25f);
    EXPECT_EQ(run.left[2005], 0.0f);
    for (size_t i = 0; i < run.right.size(); ++i)
        ASSERT_EQ(run.right[i], 0.0f) << i;
    delay.Fin();
}

// Once its levels are set the loop crosses: the left echo goes into the right line and comes back there.
TEST(CDelai, HandWorkedCrossingAtOneKilohertz)
{
    CDelai delay;
    delay.Init(1000.0f, 4);
    delay.SetLevel(0.0f, 0.0f, 0.5f, 0.5f);
    runStereo(delay, 4, 100, {}, {}); // the gains settle on their new targets
    std::vector<float> impulse(1, 1.0f);
    const StereoRun run = runStereo(delay, 4, 520, impulse, {});
    EXPECT_EQ(run.left[1001], -0.5f);
    EXPECT_EQ(run.left[1002], -0.5f);
    // The gains glide toward their targets, so the crossed echo is exact to the glide's remainder.
    EXPECT_NEAR(run.left[2003], 0.0f, 1e-6);
    EXPECT_NEAR(run.right[2002], 0.5f * 0.25f, 1e-6);
    EXPECT_NEAR(run.right[2003], 0.5f * 0.5f, 1e-6);
    EXPECT_NEAR(run.right[2004], 0.5f * 0.25f, 1e-6);
    delay.Fin();
}

// A delay switched on before any level is set never grows: the start levels keep its loop below 1.
TEST(CDelai, StartLevelsCannotRunAway)
{
    CDelai delay;
    delay.Init(44100.0f, kFrame);
    delay.SetTemps(10.0f, 10.0f, 0.0f, 0.0, 0.0, 0.0, 120.0, 0, 0);
    std::vector<float> impulse(1, 1.0f);
    const StereoRun run = runStereo(delay, kFrame, 2005, impulse, impulse); // two seconds
    auto peak = [](const std::vector<float>& x, size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(x[i]));
        return p;
    };
    const size_t second = 44100;
    EXPECT_GT(peak(run.left, 0, second), 0.0f);
    EXPECT_LT(peak(run.left, second, 2 * second), peak(run.left, 0, second));
    EXPECT_LT(peak(run.right, second, 2 * second), peak(run.right, 0, second));
    delay.Fin();
}

TEST(CDelai, MonoEchoesOnTheLeftLineAlone)
{
    CDelai delay;
    delay.Init(1000.0f, 4);
    std::vector<float> out;
    std::vector<float> buffer(4);
    for (int32_t b = 0; b < 600; ++b)
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        buffer[0] = b == 0 ? 1.0f : 0.0f;
        delay.TraitementMono(nullptr, buffer.data(), buffer.data(), 4, 0);
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    for (size_t i = 0; i < 2001; ++i)
    {
        const float expected = i == 1001 || i == 1002 ? -0.5f : 0.0f;
        ASSERT_EQ(out[i], expected) << i;
    }
    // The echo fed back into the left line at 0.99: -0.5 on two samples, read back as 0.25, 0.5, 0.25.
    EXPECT_FLOAT_EQ(out[2002], 0.99f * 0.25f);
    EXPECT_FLOAT_EQ(out[2003], 0.99f * 0.5f);
    EXPECT_FLOAT_EQ(out[2004], 0.99f * 0.25f);
    delay.Fin();
}

// A new rate keeps what the lines hold and the times in ms: after a switch from 1000 to 2000 Hz the impulse
// written at the old rate comes back 1000 ms later, now 2000 samples behind the newest one.
TEST(CDelai, ChgtFreqKeepsTheLinesAndTheTimesInMilliseconds)
{
    CDelai delay;
    delay.Init(1000.0f, 4);
    std::vector<float> impulse(1, 1.0f);
    const StereoRun before = runStereo(delay, 4, 125, impulse, {});
    EXPECT_EQ(test::maxAbs(before.left), 0.0f);
    delay.ChgtFreq(2000.0f);
    const StereoRun after = runStereo(delay, 4, 500, {}, {});
    for (size_t i = 0; i < after.left.size(); ++i)
    {
        // Sample 0 was written 500 samples before the switch: it is read 2000 samples back at 2000 Hz.
        const float expected = i == 1501 || i == 1502 ? -0.5f : 0.0f;
        ASSERT_EQ(after.left[i], expected) << i;
    }
    delay.Fin();
}

TEST(CDelai, TimeModulationOffsetAndClampsSetTheReadTimes)
{
    struct Case
    {
        bool mono;
        float modulation; // constant port value (per-sample source, amount 1)
        float third;
        float left, right; // settled read times, ms
    };
    const Case cases[] = {
        {false, 1.0f, 0.0f, 100.0f, 100.0f},       // two octaves shorter in stereo
        {true, 1.0f, 0.0f, 25.0f, 400.0f},         // four in mono (right line untouched)
        {false, 0.0f, 50.0f, 400.0f, 450.0f},      // a positive third time lengthens the right side only
        {false, 0.0f, -50.0f, 350.0f, 400.0f},     // a negative one shortens the left side only
        {false, -10.0f, 0.0f, 10000.0f, 10000.0f}, // far too long: the line's length
        {false, 10.0f, 0.0f, 1.0f, 1.0f},          // far too short: 1 ms
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CDelai delay;
        const float rate = 4410.0f;
        delay.Init(rate, kFrame);
        delay.SetTemps(400.0f, 400.0f, c.third, 0, 0, 0, 120, 0, 0);
        ModSource mod(kFrame, kCadenceSample, c.modulation);
        delay.ConnectionEntree(CDelai::kPortTempsGauche, &mod.record, 3, 0, 0);
        delay.AmountConnectionEntree(3, CDelai::kPortTempsGauche, 0, 1.0f);
        if (!c.mono)
        {
            delay.ConnectionEntree(CDelai::kPortTempsDroit, &mod.record, 4, 0, 0);
            delay.AmountConnectionEntree(4, CDelai::kPortTempsDroit, 0, 1.0f);
        }
        std::vector<float> l(kFrame, 0.0f);
        std::vector<float> r(kFrame, 0.0f);
        for (int b = 0; b < 400; ++b) // 4 s, forty time constants of the read-time glide
        {
            if (c.mono)
            {
                delay.TraitementMono(nullptr, l.data(), l.data(), kFrame, 0);
            }
            else
            {
                delay.TraitementStereo(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr,
                                       nullptr, kFrame, 0);
            }
        }
        const float tolerance = c.left * 1e-4f;
        EXPECT_NEAR(delay.readTime(0), c.left, tolerance) << c.modulation << " " << c.third;
        if (!c.mono)
        {
            EXPECT_NEAR(delay.readTime(1), c.right, c.right * 1e-4f) << c.modulation << " " << c.third;
        }
        delay.Fin();
    }
}

TEST(CDelai, SettledWetZeroPassesTheInputExactlyAndWetOneOnlyTheEcho)
{
    CDelai delay;
    delay.Init(4410.0f, kFrame);
    delay.SetTemps(20.0f, 30.0f, 0, 0, 0, 0, 120, 0, 0);
    delay.SetLevel(0.5f, 0.5f, 0.2f, 0.2f);
    delay.SetDryWet(0.0f);
    const std::vector<float> in = test::noise(kFrame * 600, 5);
    const StereoRun run = runStereo(delay, kFrame, 600, in, in);
    ASSERT_EQ(delay.wet(), 0.0f);
    for (size_t i = kFrame * 590; i < in.size(); ++i)
    {
        ASSERT_EQ(run.left[i], in[i]);
        ASSERT_EQ(run.right[i], in[i]);
    }

    delay.Fin();

    // A fresh delay starts at wet 1 (a glide up to 1 in single precision stops a few steps short of it).
    delay.Init(4410.0f, kFrame);
    delay.SetTemps(20.0f, 30.0f, 0, 0, 0, 0, 120, 0, 0);
    delay.SetLevel(0.5f, 0.5f, 0.2f, 0.2f);
    std::vector<float> l(kFrame);
    std::vector<float> r(kFrame);
    std::vector<float> wl(kFrame);
    std::vector<float> wr(kFrame);
    for (int b = 0; b < 600; ++b)
    {
        std::copy(in.begin(), in.begin() + kFrame, l.begin());
        std::copy(in.begin(), in.begin() + kFrame, r.begin());
        delay.TraitementStereo(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), wl.data(), wr.data(),
                               kFrame, 0);
    }
    ASSERT_EQ(delay.wet(), 1.0f);
    EXPECT_EQ(l, wl);
    EXPECT_EQ(r, wr);
    delay.Fin();
}

TEST(CDelai, ABlockRateMixSourceGlidesTheWetAmount)
{
    CDelai delay;
    delay.Init(44100.0f, kFrame);
    delay.SetDryWet(0.0f);
    std::vector<float> l(kFrame, 0.0f);
    std::vector<float> r(kFrame, 0.0f);
    const auto block = [&]
    {
        delay.TraitementStereo(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr, nullptr,
                               kFrame, 0);
    };
    for (int b = 0; b < 3000; ++b)
    {
        block();
    }
    ASSERT_EQ(delay.wet(), 0.0f);
    ModSource step(kFrame, kCadenceTrame, 1.0f);
    delay.ConnectionEntree(CDelai::kPortMix, &step.record, 9, 0, 0);
    delay.AmountConnectionEntree(9, CDelai::kPortMix, 0, 1.0f);
    block();
    EXPECT_GT(delay.wet(), 0.0f);
    EXPECT_LT(delay.wet(), 0.05f); // a 30 ms glide, not a step
    for (int b = 0; b < 1000; ++b)
    {
        block();
    }
    EXPECT_NEAR(delay.wet(), 1.0f, 1e-4f);
    delay.Fin();
}

TEST(CDelai, ASixteenthConnectionIsRefusedAndSilent)
{
    const auto render = [](bool sixteenth, int32_t* lastResult)
    {
        CDelai delay;
        delay.Init(44100.0f, kFrame);
        delay.SetDryWet(0.0f);
        ModSource source(kFrame, kCadenceSample, 1.0f);
        for (int32_t id = 0; id < 15; ++id)
        {
            EXPECT_EQ(delay.ConnectionEntree(CDelai::kPortMix, &source.record, id, 0, 0), 0);
        }
        if (sixteenth)
        {
            *lastResult = delay.ConnectionEntree(CDelai::kPortMix, &source.record, 99, 0, 0);
            delay.AmountConnectionEntree(99, CDelai::kPortMix, 0, 1.0f);
        }
        EXPECT_EQ(delay.ConnectionEntree(6, &source.record, 1, 0, 0), 0); // no such port
        const std::vector<float> in = test::noise(kFrame * 20, 2);
        StereoRun run = runStereo(delay, kFrame, 20, in, in);
        delay.Fin();
        return run.left;
    };
    int32_t result = 0;
    const std::vector<float> withSixteenth = render(true, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(withSixteenth, render(false, &result));
}

TEST(CDelai, RemovingAConnectionRestoresTheUnmodulatedSound)
{
    CDelai delay;
    delay.Init(44100.0f, kFrame);
    delay.SetDryWet(0.3f);
    ModSource mix(kFrame, kCadenceSample, 1.0f);
    delay.ConnectionEntree(CDelai::kPortMix, &mix.record, 4, 0, 0);
    delay.AmountConnectionEntree(4, CDelai::kPortMix, 0, 0.5f);
    const std::vector<float> silence;
    runStereo(delay, kFrame, 400, silence, silence);
    EXPECT_NEAR(delay.wet(), 0.8f, 1e-4f);
    delay.DeconnectionEntree(CDelai::kPortMix, 4);
    runStereo(delay, kFrame, 1000, silence, silence);
    EXPECT_NEAR(delay.wet(), 0.3f, 1e-4f);
    delay.Fin();
}

// The feedback port may raise the own gains up to 1; with cross-feedback as well, each line's loop would then
// exceed 1 and the echoes would grow without end. The loop is kept within the limit SetLevel keeps.
TEST(CDelai, FeedbackModulationCannotMakeTheLoopGrow)
{
    CDelai delay;
    delay.Init(4410.0f, kFrame);
    delay.SetTemps(10.0f, 13.0f, 0, 0, 0, 0, 120, 0, 0);
    delay.SetLevel(0.5f, 0.5f, 0.49f, 0.49f);
    delay.SetDryWet(1.0f);
    ModSource feedback(kFrame, kCadenceSample, 1.0f);
    delay.ConnectionEntree(CDelai::kPortFeedback, &feedback.record, 2, 0, 0);
    delay.AmountConnectionEntree(2, CDelai::kPortFeedback, 0, 1.0f);
    const std::vector<float> burst = test::noise(kFrame * 10, 3);
    const StereoRun run = runStereo(delay, kFrame, 1000, burst, burst); // 10 s
    ASSERT_TRUE(test::allFinite(run.left));
    const size_t end = run.left.size();
    EXPECT_LT(test::maxAbs(run.left, end - 4410), test::maxAbs(run.left, 0, 4410));
    EXPECT_LT(test::maxAbs(run.right, end - 4410), 0.5f);
    delay.Fin();
}

// Restart empties the lines, the port buffers and the damping but keeps the glides: a restarted delay plays
// exactly what a delay that only ever heard silence plays (its lines hold zeros and nothing else), and writes
// every sample. The lines are not zeroed by the restart: what they held before must never be read again,
// whether the echo had come back yet or not, at the shortest times and at the longest (which reach 10 s
// back), with the feedback on. (Writes that wrapped round a line before its clear are the line's own test:
// here they would take a million samples.)
TEST(CDelai, RestartLeavesNoEchoAndWritesEverySample)
{
    constexpr int32_t kBlock = 64;
    struct Case
    {
        const char* name;
        float rate;
        float leftMs, rightMs;
        int32_t usedBlocks;  // blocks of noise before the restart
        int32_t heardBlocks; // blocks compared after it
    };
    const Case cases[] = {
        {"times still gliding from their start, short use", 8000.0f, 3.0f, 5.0f, 7, 4},
        {"short times, long use", 8000.0f, 3.0f, 5.0f, 250, 4},
        {"longest times, less use than the times", 1000.0f, CDelai::kMaxTimeMs, CDelai::kMaxTimeMs - 7.0f, 90,
         170},
        {"longest times, long use", 1000.0f, CDelai::kMaxTimeMs, CDelai::kMaxTimeMs - 7.0f, 400, 170},
    };
    const auto bits = [](const std::vector<float>& v)
    {
        std::vector<uint32_t> b;
        for (float x : v)
            b.push_back(std::bit_cast<uint32_t>(x));
        return b;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(test::rowTrace(cases, c));
        const auto configure = [&c](CDelai& d, ModSource& mod)
        {
            d.Init(c.rate, kBlock);
            d.SetTemps(c.leftMs, c.rightMs, 1.0f, 0, 0, 0, 120, 0, 0);
            d.SetLevel(0.7f, 0.6f, 0.2f, 0.3f); // feedback and crossing on
            d.SetDamp(0.4f);
            d.SetDryWet(0.6f);
            d.ConnectionEntree(CDelai::kPortTempsGauche, &mod.record, 1, 0, 0);
            d.AmountConnectionEntree(1, CDelai::kPortTempsGauche, 0, 0.1f);
        };
        ModSource mod(kBlock, kCadenceTrame, 0.5f);
        CDelai played;
        CDelai fresh;
        configure(played, mod);
        configure(fresh, mod);
        const std::vector<float> sound = test::noise(kBlock * 64, 11);
        std::vector<float> pl(kBlock);
        std::vector<float> pr(kBlock);
        std::vector<float> fl(kBlock);
        std::vector<float> fr(kBlock);
        const std::vector<float> silence(kBlock, 0.0f);
        for (int32_t b = 0; b < c.usedBlocks; ++b)
        {
            const float* x = sound.data() + (b % 64) * kBlock;
            played.TraitementStereo(nullptr, nullptr, x, x, pl.data(), pr.data(), nullptr, nullptr, kBlock,
                                    0);
            fresh.TraitementStereo(nullptr, nullptr, silence.data(), silence.data(), fl.data(), fr.data(),
                                   nullptr, nullptr, kBlock, 0);
        }
        played.Restart();
        fresh.Restart();

        const std::vector<float> in = test::noise(kBlock * 64, 12);
        for (int32_t b = 0; b < c.heardBlocks; ++b)
        {
            const float* x = in.data() + (b % 64) * kBlock;
            pl = test::poisoned(kBlock);
            pr = test::poisoned(kBlock);
            played.TraitementStereo(nullptr, nullptr, x, x, pl.data(), pr.data(), nullptr, nullptr, kBlock,
                                    0);
            fresh.TraitementStereo(nullptr, nullptr, x, x, fl.data(), fr.data(), nullptr, nullptr, kBlock, 0);
            ASSERT_EQ(bits(pl), bits(fl)) << b;
            ASSERT_EQ(bits(pr), bits(fr)) << b;
        }
        played.Fin();
        fresh.Fin();
    }
}

TEST(CDelai, ProcessingAllocatesNothing)
{
    CDelai delay;
    delay.Init(44100.0f, kFrame);
    ModSource perSample(kFrame, kCadenceSample, 0.3f);
    ModSource perFrame(kFrame, kCadenceTrame, 0.2f);
    for (int32_t p = 0; p < CDelai::kPortCount; ++p)
    {
        delay.ConnectionEntree(p, &perSample.record, 1, 0, 0);
        delay.ConnectionEntree(p, &perFrame.record, 2, 0, 0);
        delay.AmountConnectionEntree(1, p, 0, 0.1f);
        delay.AmountConnectionEntree(2, p, 0, 0.1f);
    }
    std::vector<float> l = test::noise(kFrame, 1);
    std::vector<float> r = test::noise(kFrame, 2);
    test::AllocationCounter guard;
    delay.TraitementStereo(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr, nullptr, kFrame,
                           0);
    delay.TraitementMono(nullptr, l.data(), l.data(), kFrame, 0);
    delay.TraitementStereoSplit(l.data(), r.data(), r.data(), l.data(), l.data(), r.data(), kFrame, 1);
    delay.SetDelaiOn(1);
    delay.TraitementStereoByPass(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr, nullptr,
                                 kFrame, 0);
    EXPECT_EQ(guard.count(), 0u);
    delay.Fin();
}

TEST(CDelai, EveryVariantStaysFiniteWithEveryPortModulated)
{
    for (int32_t mode = 0; mode < 2; ++mode)
    {
        for (int32_t scale = 0; scale < 2; ++scale)
        {
            CDelai delay;
            delay.Init(44100.0f, kFrame);
            delay.SetModeDryWet(mode);
            delay.SetTemps(250.0f, 375.0f, -20.0f, -4, -8, 0, 140, 1, 0);
            delay.SetLevel(0.8f, 0.9f, 0.5f, 0.5f);
            delay.SetDamp(0.9f);
            delay.SetDryWet(0.5f);
            delay.SetSplitBalance(0.3f);
            ModSource perSample(kFrame, kCadenceSample);
            ModSource perFrame(kFrame, kCadenceTrame);
            for (int32_t p = 0; p < CDelai::kPortCount; ++p)
            {
                delay.ConnectionEntree(p, &perSample.record, 1, 1, 0);
                delay.ConnectionEntree(p, &perFrame.record, 2, 0, 1);
                delay.AmountConnectionEntree(1, p, 0, 0.7f);
                delay.AmountConnectionEntree(2, p, 0, -0.6f);
            }
            std::vector<float> modLeft(kFrame, 0.5f);
            std::vector<float> l(kFrame * 2);
            std::vector<float> r(kFrame * 2);
            std::vector<float> wl(kFrame);
            std::vector<float> wr(kFrame);
            std::vector<float> all;
            for (int32_t b = 0; b < 300; ++b)
            {
                const std::vector<float> wobble = test::noise(kFrame, static_cast<uint32_t>(b), 1.0f);
                std::copy(wobble.begin(), wobble.end(), perSample.buffer.begin());
                perFrame.set(static_cast<float>(b % 7) * 0.3f - 1.0f);
                const std::vector<float> in = test::noise(kFrame * 2, static_cast<uint32_t>(1000 + b));
                std::copy(in.begin(), in.end(), l.begin());
                std::copy(in.rbegin(), in.rend(), r.begin());
                // Calls longer than the block are cut to the block.
                delay.TraitementStereo(modLeft.data(), nullptr, l.data(), r.data(), l.data(), r.data(),
                                       wl.data(), wr.data(), kFrame * 2, scale);
                delay.TraitementMono(modLeft.data(), l.data(), l.data(), kFrame * 2, scale);
                delay.TraitementMonoStereo(nullptr, modLeft.data(), r.data(), l.data(), r.data(), kFrame,
                                           scale);
                delay.TraitementStereoSplit(l.data(), r.data(), r.data(), l.data(), l.data(), r.data(),
                                            kFrame, scale);
                delay.SetDelaiOn((b / 50) % 2);
                delay.TraitementStereoByPass(nullptr, nullptr, l.data(), r.data(), l.data(),
                                             b % 2 == 0 ? r.data() : nullptr, nullptr, nullptr, kFrame,
                                             scale);
                all.insert(all.end(), l.begin(), l.end());
                all.insert(all.end(), r.begin(), r.end());
            }
            EXPECT_TRUE(test::allFinite(all)) << mode << " " << scale;
            delay.Fin();
        }
    }
}

TEST(CDelai, TheByPassCrossfadeSwitchesAndEmptiesTheLines)
{
    CDelai delay;
    delay.Init(44100.0f, kFrame);
    EXPECT_EQ(delay.IsDelayOn(0), 0);
    EXPECT_EQ(delay.IsDelayOn(5), 1);
    std::vector<float> l = test::noise(kFrame, 1);
    std::vector<float> r = test::noise(kFrame, 2);
    const std::vector<float> dryL = l;
    const std::vector<float> dryR = r;
    // Off and not fading: a plain copy.
    delay.TraitementStereoByPass(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr, nullptr,
                                 kFrame, 0);
    EXPECT_EQ(l, dryL);
    EXPECT_EQ(r, dryR);
    delay.SetDelaiOn(1);
    int blocks = 0;
    while (delay.fading() != 0 && blocks < 1000)
    {
        delay.TraitementStereoByPass(nullptr, nullptr, l.data(), r.data(), l.data(), r.data(), nullptr,
                                     nullptr, kFrame, 0);
        ++blocks;
    }
    EXPECT_EQ(delay.switchedOn(), 1);
    EXPECT_GT(blocks, 5); // a 100 ms per-block glide, not a jump
    delay.Fin();
}

} // namespace
} // namespace velto
