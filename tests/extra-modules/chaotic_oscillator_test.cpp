// Tests of CChaos: frequency and step after activation, frequency limits, parameter timing, seeds from the
// instance count, the Lorenz step worked by hand, the three systems kept bounded and alive, restart state,
// patching rules and real-time safety.
#include "extra-modules/chaotic_oscillator.h"

#include "dormant_osc_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velto
{
namespace
{

using oscrig::PatchSource;

// Sample rate of every fixture in this file; the step and frequency expectations below are worked
// from it.
constexpr float kRate = 44100.0f;

// Fixture that initialises one CChaos at kRate, keeps its output record and sets the algorithm and
// frequency; nothing runs until a test calls Actif.
struct Chaos
{
    CChaos chaos;
    // Output record owned by the oscillator; the fixture only reads its signal after each
    // Traitement.
    stEchangeAudio* out = nullptr;
    explicit Chaos(int32_t algo = CChaos::kAlgo2Masses, float frequency = 261.0f)
    {
        // Init must return 0; every later expectation depends on the output record it sets up.
        EXPECT_EQ(chaos.Init(kRate, 0), 0);
        out = chaos.GetStructureEchangeSortie(CChaos::kSortie);
        chaos.SetTypeAlgo(algo);
        chaos.SetFrequence(frequency);
    }
    // Renders one frame and copies it out, so the copy stays valid while later frames overwrite
    // the oscillator's buffer.
    std::vector<float> frame()
    {
        chaos.Traitement();
        return oscrig::frameOf(out);
    }
};

TEST(CChaos, ActivationTakesTheFrequencyAtOnceAndTheTwoMassStepIsTheSamplePeriod)
{
    Chaos c;
    c.chaos.Actif(1);
    // Activation takes the programmed frequency directly rather than gliding toward it, so the
    // smoothed value compares exactly.
    EXPECT_EQ(c.chaos.smoothedFrequency(), 261.0);
    // At 261 Hz the two-mass step is one sample period, 1 / 44100 s.
    EXPECT_DOUBLE_EQ(c.chaos.stepDt(), 1.0 / static_cast<double>(kRate));
}

TEST(CChaos, NewSampleRateMovesTheTwoMassStepWithIt)
{
    Chaos c(CChaos::kAlgo2Masses, 522.0f);
    c.chaos.Actif(1);
    // At 522 Hz the expected step is 1 / (44100 × 261 / 522) = 1 / 22050, twice the sample period;
    // the step scales with frequency / 261.
    EXPECT_DOUBLE_EQ(c.chaos.stepDt(), 1.0 / (44100.0 * 261.0 / 522.0));
    c.chaos.ChgtFreq(48000.0f);
    // ChgtFreq alone must redo the step, with no new SetFrequence: 1 / (48000 × 0.5) = 1 / 24000.
    EXPECT_DOUBLE_EQ(c.chaos.stepDt(), 1.0 / (48000.0 * 261.0 / 522.0));
}

TEST(CChaos, FrequencyIsHeldWithinItsRange)
{
    struct Row
    {
        float programmed;
        double held;
    };
    // Each row pairs a programmed frequency with the value expected after activation: 0 is raised
    // to 0.001 Hz, 5000 is cut to 3000 Hz, and 440 Hz is inside the range and passes unchanged.
    const Row rows[] = {{0.0f, 0.001}, {5000.0f, 3000.0}, {440.0f, 440.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        Chaos c(CChaos::kAlgo2Masses, row.programmed);
        c.chaos.Actif(1);
        EXPECT_NEAR(c.chaos.smoothedFrequency(), row.held, 1e-9) << row.programmed;
    }
}

TEST(CChaos, PitchInputIsTakenAtOnceOnActivation)
{
    Chaos c;
    // Pitch source holding 1.0 at frame cadence; with an amount of 12 it adds 12 semitones.
    PatchSource pitch(1.0f, kCadenceTrame);
    ASSERT_EQ(c.chaos.ConnectionEntree(CChaos::kPortPitch, &pitch.record, 4, 0, 0), 0);
    c.chaos.AmountConnectionEntree(4, CChaos::kPortPitch, 0, 12.0f);
    c.chaos.Actif(1);
    // 1.0594631 to the 12th power is about 2, so 12 semitones take 261 Hz to about 522 Hz, and it
    // applies at activation with no glide.
    EXPECT_NEAR(c.chaos.smoothedFrequency(), 261.0 * std::pow(1.0594631, 12.0), 1e-3);
}

TEST(CChaos, PressureWaitsForARestartWhileTheShapeActsAtTheNextSample)
{
    Chaos c;
    c.chaos.Actif(1);
    // The expected lung pressure at activation is 300 + 3700 × 0.5 = 2150.
    EXPECT_DOUBLE_EQ(c.chaos.lungPressure(), 300.0 + 3700.0 * 0.5);
    // The first argument, 1.0, would give 300 + 3700 × 1 = 4000, but only after a restart; the
    // fourth, the shape, moves the coupling stiffness at once.
    c.chaos.SetParameters(1.0f, 0.0f, 0.0f, 1.0f, 0);
    const double before = c.chaos.couplingStiffness();
    c.frame();
    // One rendered frame is not enough: the pressure still holds 2150.
    EXPECT_DOUBLE_EQ(c.chaos.lungPressure(), 300.0 + 3700.0 * 0.5);
    EXPECT_GT(c.chaos.couplingStiffness(), before);        // moving toward 1 + 99 x 1
    c.chaos.LibereStructureEchangeSortie(CChaos::kSortie); // the last user: the constants restart
    EXPECT_DOUBLE_EQ(c.chaos.lungPressure(), 4000.0);
}

TEST(CChaos, FrequencyAdaptationFollowsTheStiffnessTable)
{
    struct Row
    {
        float shape;
        double factor;
    };
    // Expected ratio of the settled frequency to 261 Hz for shape 0 and shape 1, as the test name
    // attributes it to the stiffness table.
    const Row rows[] = {{0.0f, 1.3325}, {1.0f, 1.0216}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        Chaos c;
        c.chaos.SetParameters(0.5f, 0.0f, 0.0f, row.shape, 1);
        c.chaos.Actif(1);
        // 200 frames give the smoothing time to settle before the check.
        for (int f = 0; f < 200; ++f)
            c.chaos.Traitement();
        // The float smoothing stalls once a step falls below half an ulp of the frequency (about 0.007 Hz).
        EXPECT_NEAR(c.chaos.smoothedFrequency(), 261.0 * row.factor, 0.01) << row.shape;
    }
}

TEST(CChaos, RestartSeedsFromTheLiveInstanceCount)
{
    auto first = std::make_unique<Chaos>();
    first->chaos.Restart();
    const double seedA = first->chaos.stateX();
    // The first seed is 0.1 plus 0.0001 times the number of live instances, read while this
    // instance exists.
    EXPECT_DOUBLE_EQ(seedA, 0.1 + 0.0001 * static_cast<double>(CChaos::instanceCount()));
    // Constructing a second instance raises the live count, so its Restart must give a different
    // seed.
    Chaos second;
    second.chaos.Restart();
    EXPECT_NE(second.chaos.stateX(), seedA);
}

// One classical fourth-order step of the Lorenz system, for the comparison below.
void lorenzStep(double& x, double& y, double& z, double rho, double h)
{
    // Lorenz derivatives with sigma 10 and beta 8/3; rho comes from the caller.
    auto dx = [](double x0, double y0) { return 10.0 * (y0 - x0); };
    auto dy = [rho](double x0, double y0, double z0) { return rho * x0 - x0 * z0 - y0; };
    auto dz = [](double x0, double y0, double z0) { return x0 * y0 - 8.0 / 3.0 * z0; };
    // Each k is h times a derivative; stages two and three sample the midpoint and stage four the
    // full step.
    const double kx1 = h * dx(x, y), ky1 = h * dy(x, y, z), kz1 = h * dz(x, y, z);
    const double kx2 = h * dx(x + kx1 / 2, y + ky1 / 2), ky2 = h * dy(x + kx1 / 2, y + ky1 / 2, z + kz1 / 2),
                 kz2 = h * dz(x + kx1 / 2, y + ky1 / 2, z + kz1 / 2);
    const double kx3 = h * dx(x + kx2 / 2, y + ky2 / 2), ky3 = h * dy(x + kx2 / 2, y + ky2 / 2, z + kz2 / 2),
                 kz3 = h * dz(x + kx2 / 2, y + ky2 / 2, z + kz2 / 2);
    const double kx4 = h * dx(x + kx3, y + ky3), ky4 = h * dy(x + kx3, y + ky3, z + kz3),
                 kz4 = h * dz(x + kx3, y + ky3, z + kz3);
    // Weights 1, 2, 2, 1 over 6 combine the four stages.
    x += (kx1 + 2 * kx2 + 2 * kx3 + kx4) / 6;
    y += (ky1 + 2 * ky2 + 2 * ky3 + ky4) / 6;
    z += (kz1 + 2 * kz2 + 2 * kz3 + kz4) / 6;
}

TEST(CChaos, LorenzAdvancesByTheFrequencyScaledStepInSubsteps)
{
    // 261 Hz: step factor 2, h = 0.02, four substeps of 0.005; shape 0.5 gives rho = 27.5.
    Chaos c(CChaos::kAlgoLorenz);
    c.chaos.Actif(1);
    // The expected start state depends on the live instance count, read while c exists.
    const double n = static_cast<double>(CChaos::instanceCount());
    // Start point the oscillator is expected to take: 0.1, 0.2 and 10.3, each plus the same 0.0001
    // × n offset.
    double x = 0.1 + 0.0001 * n, y = 0.2 + 0.0001 * n, z = 10.3 + 0.0001 * n;
    const std::vector<float> out = c.frame();
    for (int32_t i = 0; i < kFrameLength; ++i)
    {
        for (int s = 0; s < 4; ++s)
            lorenzStep(x, y, z, 27.5, 0.005);
        // The output sample is expected to be 0.125 times x after that sample's four substeps,
        // within 1e-6.
        ASSERT_NEAR(out[static_cast<size_t>(i)], 0.125 * x, 1e-6) << i;
    }
}

TEST(CChaos, EverySystemStaysBoundedAndKeepsMoving)
{
    // 27 runs: three algorithm values, including 5, at the lowest, middle and highest frequencies
    // and the two ends and middle of the shape.
    for (int32_t algo : {CChaos::kAlgo2Masses, CChaos::kAlgoLorenz, 5})
        for (float frequency : {20.0f, 261.0f, 3000.0f})
            for (float shape : {0.0f, 0.5f, 1.0f})
            {
                Chaos c(algo, frequency);
                c.chaos.SetParameters(0.5f, 0.0f, 0.0f, shape, 1);
                c.chaos.Actif(1);
                float peak = 0.0f;
                float lastSample = 0.0f;
                int32_t changes = 0;
                // 400 frames per run, with each frame checked for NaN or infinity before the peak
                // is taken.
                for (int f = 0; f < 400; ++f)
                {
                    const std::vector<float> out = c.frame();
                    ASSERT_TRUE(oscrig::allFinite(out)) << algo << " " << frequency << " " << shape;
                    for (float v : out)
                    {
                        peak = std::max(peak, std::fabs(v));
                        // Counts the samples that differ from the one before; more than 100
                        // changes show the system has not settled onto a fixed point.
                        changes += v != lastSample ? 1 : 0;
                        lastSample = v;
                    }
                }
                // A peak below 1000 is the bound each run must keep.
                EXPECT_LT(peak, 1000.0f) << algo << " " << frequency << " " << shape;
                EXPECT_GT(changes, 100) << algo << " " << frequency << " " << shape;
            }
}

TEST(CChaos, OscillationRateFollowsTheFrequency)
{
    // Zero crossings per second over half a second, after the start has settled.
    auto crossings = [](int32_t algo, float frequency)
    {
        Chaos c(algo, frequency);
        c.chaos.Actif(1);
        int32_t count = 0;
        float last = 0.0f;
        // The first 500 frames are discarded so the start has settled; sign changes are counted
        // over the last 500.
        for (int f = 0; f < 1000; ++f)
        {
            const std::vector<float> out = c.frame();
            if (f < 500)
                continue;
            for (float v : out)
            {
                // A sign change between consecutive samples counts as one crossing; zero counts as
                // not positive.
                count += (v > 0.0f) != (last > 0.0f) ? 1 : 0;
                last = v;
            }
        }
        return static_cast<double>(count);
    };
    for (int32_t algo : {CChaos::kAlgo2Masses, CChaos::kAlgoLorenz, 5})
    {
        // A frequency 10 times higher should give about 10 times as many crossings; ±3 allows for
        // irregular switching.
        const double ratio = crossings(algo, 1000.0f) / crossings(algo, 100.0f);
        EXPECT_NEAR(ratio, 10.0, 3.0) << algo; // the Lorenz lobes switch irregularly
    }
}

TEST(CChaos, RestartThenRenderEqualsAFreshOscillatorBitForBit)
{
    for (int32_t algo : {CChaos::kAlgo2Masses, CChaos::kAlgoLorenz, 5})
    {
        // Both constructed before either initialises: the seeds and the glottis length follow the live
        // instance count.
        CChaos fresh;
        CChaos used;
        // Same setup for both instances: Init, output record, algorithm, 300 Hz and activation.
        auto setUp = [algo](CChaos& c)
        {
            EXPECT_EQ(c.Init(kRate, 0), 0);
            stEchangeAudio* out = c.GetStructureEchangeSortie(CChaos::kSortie);
            c.SetTypeAlgo(algo);
            c.SetFrequence(300.0f);
            c.Actif(1);
            return out;
        };
        stEchangeAudio* freshOut = setUp(fresh);
        stEchangeAudio* usedOut = setUp(used);
        // Six frames of history that Restart must erase completely.
        for (int f = 0; f < 6; ++f)
            used.Traitement();
        used.Restart();
        for (int f = 0; f < 4; ++f)
        {
            fresh.Traitement();
            // NaN fill before each frame, so any sample that Traitement leaves unwritten makes
            // sameBits fail.
            oscrig::poison(usedOut);
            used.Traitement();
            EXPECT_TRUE(oscrig::sameBits(oscrig::frameOf(usedOut), oscrig::frameOf(freshOut)))
                << algo << " frame " << f;
        }
    }
}

TEST(CChaos, PortsKeepFifteenConnectionsAndIgnoreOtherPorts)
{
    Chaos c;
    PatchSource source;
    for (int32_t port : {CChaos::kPortPitch, CChaos::kPortForme})
    {
        // Fifteen connections per port are accepted, each returning 0.
        for (int32_t k = 0; k < 15; ++k)
            EXPECT_EQ(c.chaos.ConnectionEntree(port, &source.record, k, 0, 0), 0);
        // A sixteenth connection on a full port returns 1.
        EXPECT_EQ(c.chaos.ConnectionEntree(port, &source.record, 99, 0, 0), 1) << port;
    }
    // Port 3 is not an input, yet the call still returns 0.
    EXPECT_EQ(c.chaos.ConnectionEntree(3, &source.record, 1, 0, 0), 0);
    // Output index 1 does not exist and gives a null record.
    EXPECT_EQ(c.chaos.GetStructureEchangeSortie(1), nullptr);
}

TEST(CChaos, UninitialisedOrFinishedOscillatorDoesNothing)
{
    // Never initialised: GetStructureEchangeSortie, Actif and Traitement are called only to show
    // they run through without effect.
    CChaos chaos;
    chaos.GetStructureEchangeSortie(CChaos::kSortie);
    chaos.Actif(1);
    chaos.Traitement();
    Chaos c;
    c.chaos.Actif(1);
    c.chaos.Fin();
    c.chaos.Traitement();
    // After Fin, a later Traitement must not bring back the output buffer.
    EXPECT_EQ(c.out->signal, nullptr);
}

TEST(CChaos, FramesAllocateNothing)
{
    for (int32_t algo : {CChaos::kAlgo2Masses, CChaos::kAlgoLorenz, 5})
    {
        Chaos c(algo, 3000.0f);
        PatchSource pitch;
        // Pitch stays at sample cadence while the shape source runs at frame cadence, so both
        // input paths are exercised.
        PatchSource shape(0.3f, kCadenceTrame);
        c.chaos.ConnectionEntree(CChaos::kPortPitch, &pitch.record, 1, 0, 0);
        c.chaos.AmountConnectionEntree(1, CChaos::kPortPitch, 0, 3.0f);
        c.chaos.ConnectionEntree(CChaos::kPortForme, &shape.record, 2, 0, 0);
        c.chaos.AmountConnectionEntree(2, CChaos::kPortForme, 0, 1.0f);
        c.chaos.Actif(1);
        // Counter starts after all setup and activation, so only the ten Traitement calls are
        // measured.
        test::AllocationCounter guard;
        for (int f = 0; f < 10; ++f)
            c.chaos.Traitement();
        EXPECT_EQ(guard.count(), 0u) << algo;
    }
}

} // namespace
} // namespace velto
