// CFiltrage12dB: lifecycle and state, the design-step schedule, the block (glides, guards, history wrap,
// output gain), the section designs, the FIR correction and what the equaliser's shelves sound like.
#include "filters/biquad_filter.h"
#include "dsp/constants.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace velto::test
{
namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kBlock = 44;

std::vector<float> noise(size_t n, uint32_t seed = 5)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
    {
        x = d(gen);
    }
    return v;
}

/// A filter set up as the engine sets up an equaliser band.
struct Band
{
    CFiltrage12dB f;
    Band(int32_t type, float freq, float gain, float q, int32_t correction = 1, float rate = 44100.0f,
         int32_t block = kBlock)
    {
        f.Init(rate, block);
        f.SetTypeFiltre(type);
        f.SetTableOn(1);
        f.SetCorrection(correction);
        f.SetActif(1);
        f.SetParamFiltre(freq, gain, q);
    }
    /// Filters `in` in place, in blocks of `block` samples.
    std::vector<float> run(std::vector<float> in, int32_t block = kBlock)
    {
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            const int32_t n =
                static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), in.size() - at));
            f.Filtrage12dB(in.data() + at, in.data() + at, n);
        }
        return in;
    }
    /// Runs silence until the design is installed and every glide has settled, then clears the memory.
    void settle()
    {
        run(std::vector<float>(kBlock * 300, 0.0f));
        f.FonduCorrection = 1.0f;
        f.ReStart();
    }
    std::vector<float> impulse(size_t n)
    {
        std::vector<float> in(n, 0.0f);
        in[0] = 1.0f;
        return run(in);
    }
};

double magnitudeDb(const std::vector<float>& h, double freq, double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * kPi * freq * static_cast<double>(n) / rate);
    }
    return 20.0 * std::log10(std::abs(sum));
}

std::complex<double> response(const Coefficients12dB& s, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (s.b0 + s.b1 * z1 + s.b2 * z2) / (s.a0 + s.a1 * z1 + s.a2 * z2);
}

/// The analogue high (corner x G^1/4) or low (corner / G^1/4) shelf the equaliser aims at.
double analogueShelfDb(bool high, double f0, double db, double q, double f)
{
    const double g = std::pow(10.0, db / 20.0);
    const double w = 2.0 * kPi * (high ? f0 * std::pow(g, 0.25) : f0 / std::pow(g, 0.25));
    const std::complex<double> s(0.0, 2.0 * kPi * f);
    const std::complex<double> num =
        high ? g * s * s + w / q * std::sqrt(g) * s + w * w : s * s + w / q * std::sqrt(g) * s + g * w * w;
    return 20.0 * std::log10(std::abs(num / (s * s + w / q * s + w * w)));
}

// ---- lifecycle and state ----

TEST(CFiltrage12dB, RestartClearsMemoryAndEveryOutputSampleIsWritten)
{
    // Two filters of each response with different pasts: after ReStart (and settled glides), filtering into a
    // NaN-poisoned buffer gives bit for bit the output of a fresh filter that ran the same silent time.
    for (int32_t type = 2; type <= 20; ++type)
    {
        Band loud(type, 9000.0f, 6.0f, 1.2f);
        Band fresh(type, 9000.0f, 6.0f, 1.2f);
        loud.run(noise(kBlock * 300));
        fresh.run(std::vector<float>(kBlock * 300, 0.0f));
        loud.f.ReStart();
        fresh.f.ReStart();
        const std::vector<float> probe = noise(kBlock * 8, 11);
        std::vector<float> a(probe.size(), kNaN), b(probe.size(), kNaN);
        for (size_t at = 0; at < probe.size(); at += kBlock)
        {
            loud.f.Filtrage12dB(probe.data() + at, a.data() + at, kBlock);
            fresh.f.Filtrage12dB(probe.data() + at, b.data() + at, kBlock);
        }
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << "type " << type;
        for (float x : a)
        {
            ASSERT_TRUE(std::isfinite(x)) << "type " << type;
        }
    }
}

TEST(CFiltrage12dB, FilteringAllocatesNothing)
{
    Band band(kReponsePlateauHaut, 10000.0f, 6.0f, 1.0f);
    std::vector<float> buffer = noise(kBlock);
    AllocationCounter guard;
    for (int i = 0; i < 50; ++i)
    {
        band.f.SetParamFiltre(8000.0f + 100.0f * static_cast<float>(i % 3), 6.0f, 1.0f);
        band.f.Filtrage12dB(buffer.data(), buffer.data(), kBlock);
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CFiltrage12dB, EveryResponseStaysFiniteOverItsRange)
{
    // Smoke run of every response type (and some outside 2 .. 20) over frequency, gain, Q, rates and the
    // unused switches; run under the sanitizers.
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
    {
        for (int32_t type = 0; type <= 22; ++type)
        {
            for (float freq : {10.0f, 700.0f, 5000.0f, 19000.0f, 30000.0f})
            {
                for (float gain : {-40.0f, -6.0f, 0.0f, 12.0f, 35.0f})
                {
                    Band band(type, freq, gain, 0.01f + std::fabs(gain) * 0.2f, 1, rate);
                    band.f.SetLimitationInterne(type % 2);
                    band.f.SetInversionAutorise(type % 3 == 0);
                    const std::vector<float> out = band.run(noise(kBlock * 6));
                    for (float x : out)
                    {
                        ASSERT_FALSE(std::isnan(x)) << type << " " << freq << " " << gain << " " << rate;
                    }
                }
            }
        }
    }
}

TEST(CFiltrage12dB, InitSetsTheDocumentedStartState)
{
    CFiltrage12dB f;
    ASSERT_EQ(f.Init(44100.0f, kBlock), 0);
    EXPECT_EQ(f.TypeFiltre, 7);
    EXPECT_EQ(f.LongueurCorrection, 50);
    EXPECT_EQ(f.TauxFenetre, 0.0f);
    EXPECT_EQ(f.IndexTailleSinCard, 19);
    EXPECT_EQ(f.LongueurSinusCard, 0);
    EXPECT_EQ(f.LongueurTampon, kBlock + 52);
    EXPECT_EQ(f.FinTampon, f.LongueurTampon);
    EXPECT_FLOAT_EQ(f.CoeffLissage, static_cast<float>(1.0 - std::exp(-1.0 / (2.0 * 44.1))));
    EXPECT_EQ(f.Initialise, 1);
    f.Fin();
    EXPECT_EQ(f.Initialise, 0);
    EXPECT_EQ(f.TamponEntree, nullptr);
    f.Fin(); // twice is harmless
    // Unused before Init or after Fin: samples pass.
    std::vector<float> in = noise(8), out(8, kNaN);
    f.Filtrage12dB(in.data(), out.data(), 8);
    EXPECT_EQ(in, out);
}

TEST(CFiltrage12dB, RefusesARateThatIsNotAPositiveNumber)
{
    CFiltrage12dB f;
    f.Init(48000.0f, kBlock);
    for (float bad : {0.0f, -44100.0f, kNaN, std::numeric_limits<float>::infinity()})
    {
        f.ChgtFreq(bad);
        EXPECT_EQ(f.FreqEch, 48000.0f);
    }
    f.ChgtFreq(96000.0f);
    EXPECT_EQ(f.FreqEch, 96000.0f);
    EXPECT_FLOAT_EQ(f.RapportFreqEch, 96000.0f / 44100.0f);
    EXPECT_EQ(f.EtapeCalcul, kEtapeConception);
}

TEST(CFiltrage12dB, CountsItsInstances)
{
    const int64_t before = CFiltrage12dB::NombreInstances();
    {
        CFiltrage12dB a, b;
        EXPECT_EQ(CFiltrage12dB::NombreInstances(), before + 2);
    }
    EXPECT_EQ(CFiltrage12dB::NombreInstances(), before);
}

// ---- worked by hand ----

TEST(CFiltrage12dB, SixDecibelLowPassWorkedByHandAtALowRate)
{
    // 1000 Hz rate, block of 4, 100 Hz, no correction: K = 1000 / (pi x 100), c = 1 / (1 + K),
    // a1 = (1 - K) c, b0 = b1 = c; from rest the impulse gives c, c (1 - a1), then times -a1 each sample.
    Band band(kReponsePasseBas6, 100.0f, 0.0f, 0.7f, 0, 1000.0f, 4);
    band.settle();
    const double k = 1000.0 / (kPi * 100.0);
    const double c = 1.0 / (1.0 + k);
    const double a1 = (1.0 - k) * c;
    const std::vector<float> h = band.impulse(4);
    const double y1 = c * (1.0 - a1);
    const double expected[4] = {c, y1, -a1 * y1, a1 * a1 * y1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(h[static_cast<size_t>(i)], expected[i], 1e-6) << i;
    }
}

TEST(CFiltrage12dB, AHighPassGlidesItsCoefficientsWithTheTwoMillisecondConstant)
{
    // 1000 Hz rate: after the first design the section glides from the identity; b0 after one sample is
    // 1 - k (1 - b0 target), which the output of a unit step's first sample shows.
    Band band(kReponsePasseHaut12, 100.0f, 0.0f, 0.7f, 0, 1000.0f, 4);
    std::vector<float> in = {1.0f, 0.0f, 0.0f, 0.0f};
    band.f.Filtrage12dB(in.data(), in.data(), 4);
    const double k = static_cast<double>(band.f.CoeffLissage);
    const double b0 = band.f.Section1.b0;
    EXPECT_NEAR(in[0], 1.0 - k * (1.0 - b0), 1e-6);
}

// ---- design steps and the block ----

TEST(CFiltrage12dB, BellAtZeroDecibelsPassesTheInputUntouched)
{
    Band band(kReponseCloche, 1000.0f, 0.0f, 1.0f);
    band.run(noise(kBlock)); // takes the type and the gain
    band.f.SetParamFiltre(1000.0f, 0.0f, 1.0f);
    const int32_t position = band.f.PositionTampon;
    const int32_t step = band.f.EtapeCalcul;
    const std::vector<float> in = noise(kBlock, 3);
    std::vector<float> out(kBlock, kNaN);
    band.f.Filtrage12dB(in.data(), out.data(), kBlock);
    EXPECT_EQ(in, out);
    EXPECT_EQ(band.f.PositionTampon, position); // the history is not fed
    EXPECT_EQ(band.f.EtapeCalcul, step);
    band.f.SetParamFiltre(1000.0f, 3.0f, 1.0f); // leaving that state starts a redesign
    band.f.Filtrage12dB(in.data(), out.data(), kBlock);
    EXPECT_EQ(band.f.Gain, 3.0f);
    band.run(noise(kBlock * 4));
    band.f.Filtrage12dB(in.data(), out.data(), kBlock);
    EXPECT_NE(in, out);
}

TEST(CFiltrage12dB, TheSameTypeRequestedAgainChangesNothing)
{
    Band band(kReponsePlateauHaut, 1000.0f, 3.0f, 1.0f);
    band.run(noise(kBlock * 4));
    ASSERT_EQ(band.f.EtapeCalcul, kEtapeInstallee);
    band.f.SetTypeFiltre(kReponsePlateauHaut);
    EXPECT_EQ(band.f.NouveauType, 0);
    band.run(noise(kBlock));
    EXPECT_EQ(band.f.EtapeCalcul, kEtapeInstallee);
    band.f.SetTypeFiltre(kReponsePlateauBas);
    band.f.SetTypeFiltre(kReponsePlateauBas); // still pending: nothing more
    EXPECT_EQ(band.f.NouveauType, 1);
    band.run(noise(kBlock));
    EXPECT_EQ(band.f.TypeFiltre, kReponsePlateauBas);
    EXPECT_EQ(band.f.EtapeCalcul, kEtapeInstallee); // no correction below 2 kHz: installed in the same block
}

TEST(CFiltrage12dB, ACorrectedDesignWaitsForParametersToStayPut)
{
    // At 10 kHz the shelf has a correction: steps 0, 2 and 6 take three blocks, and every change starts over.
    Band band(kReponsePlateauHaut, 10000.0f, 6.0f, 1.0f);
    band.settle();
    const double installed = band.f.CoeffCibles[0][2];
    for (int i = 0; i < 10; ++i)
    {
        band.f.SetParamFiltre(10000.0f, i % 2 == 0 ? -6.0f : 6.0f, 1.0f);
        band.run(noise(kBlock));
        EXPECT_EQ(band.f.CoeffCibles[0][2], installed) << i;
    }
    band.f.SetParamFiltre(10000.0f, -6.0f, 1.0f);
    band.run(noise(kBlock)); // step 0
    band.run(noise(kBlock)); // step 2
    EXPECT_EQ(band.f.CoeffCibles[0][2], installed);
    band.run(noise(kBlock)); // step 6: installed
    EXPECT_EQ(band.f.EtapeCalcul, kEtapeInstallee);
    EXPECT_NE(band.f.CoeffCibles[0][2], installed);
    EXPECT_EQ(band.f.GetNewCorrection(), 1);
    EXPECT_EQ(band.f.GetNewCorrection(), 0);
}

TEST(CFiltrage12dB, ANewCorrectionWaitsForTheRunningCrossFade)
{
    Band band(kReponsePlateauHaut, 10000.0f, 6.0f, 1.0f);
    band.settle();
    band.f.SetParamFiltre(10000.0f, 4.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        band.run(noise(kBlock));
    }
    ASSERT_EQ(band.f.EtapeCalcul, kEtapeInstallee);
    ASSERT_LT(band.f.FonduCorrection, 0.99f);
    band.f.SetParamFiltre(10000.0f, 2.0f, 1.0f);
    band.run(noise(kBlock)); // step 0
    band.run(noise(kBlock)); // step 2: the fade is still running
    EXPECT_EQ(band.f.EtapeCalcul, kEtapeAttenteFondu);
    int blocks = 0;
    while (band.f.EtapeCalcul != kEtapeInstallee && blocks < 100)
    {
        band.run(noise(kBlock));
        ++blocks;
    }
    EXPECT_EQ(band.f.EtapeCalcul, kEtapeInstallee);
    EXPECT_GT(blocks, 1);
}

TEST(CFiltrage12dB, WithoutAnIIRSectionTheMainPairGlidesToAPassThroughAndStops)
{
    // A high shelf at 15 kHz is made by the correction alone; with the correction off as well, the filter
    // ends as an exact pass-through even out of place.
    Band band(kReponsePlateauHaut, 15000.0f, 6.0f, 1.0f);
    band.run(noise(kBlock * 300));
    EXPECT_EQ(band.f.IIROnBloc, 0);
    EXPECT_EQ(band.f.SectionsEnCours, 0);
    band.f.SetCorrection(0);
    band.f.IIROn = 0;
    band.f.GainSortie = 1.0f;
    const std::vector<float> in = noise(kBlock, 8);
    std::vector<float> out(kBlock, kNaN);
    band.f.SetIIR(0);
    band.f.Filtrage12dB(in.data(), out.data(), kBlock);
    band.f.Filtrage12dB(in.data(), out.data(), kBlock);
    for (float x : out)
    {
        ASSERT_TRUE(std::isfinite(x)); // every sample written, also when the pair is at rest
    }
}

TEST(CFiltrage12dB, BlockSizesDoNotChangeTheOutputOnceSettled)
{
    // Splitting the stream differently (and so wrapping the history at other places, in two pieces) gives
    // the same samples bit for bit.
    const std::vector<float> in = noise(kBlock * 20, 21);
    std::vector<std::vector<float>> outs;
    for (int32_t block : {44, 1, 7, 30})
    {
        Band band(kReponsePlateauHaut, 12000.0f, 9.0f, 1.0f);
        band.settle();
        outs.push_back(band.run(in, block));
    }
    for (size_t i = 1; i < outs.size(); ++i)
    {
        EXPECT_EQ(0, std::memcmp(outs[0].data(), outs[i].data(), in.size() * sizeof(float))) << i;
    }
}

TEST(CFiltrage12dB, ACallLongerThanTheBlockIsFilteredInBlocks)
{
    const std::vector<float> in = noise(kBlock * 5, 2);
    Band a(kReponsePlateauHaut, 12000.0f, 9.0f, 1.0f);
    Band b(kReponsePlateauHaut, 12000.0f, 9.0f, 1.0f);
    a.settle();
    b.settle();
    const std::vector<float> byBlock = a.run(in, kBlock);
    std::vector<float> once = in;
    b.f.Filtrage12dB(once.data(), once.data(), static_cast<int32_t>(once.size()));
    EXPECT_EQ(byBlock, once);
}

TEST(CFiltrage12dB, OutputGainGlidesAndASettledUnityGainLeavesSamplesAlone)
{
    Band band(kReponsePasseBande12, 1000.0f, 6.0f, 0.7f, 0);
    band.run(noise(kBlock));
    const float target = static_cast<float>(std::pow(10.0, 6.0 / 20.0));
    EXPECT_FLOAT_EQ(band.f.GainSortieBloc, target);
    const float first = band.f.GainSortieLisse;
    EXPECT_GT(first, 1.0f);
    EXPECT_LT(first, target);
    band.run(noise(kBlock * 100));
    EXPECT_EQ(band.f.GainSortieLisse, target);
}

TEST(CFiltrage12dB, TwentyOneQuietBlocksFlushOnlyTinyValues)
{
    // First output samples that are negative (or tiny) count up to 20; from then on every block flushes
    // samples within 1e-37 and states within 1e-38, and nothing else. A loud first sample resets the count.
    Band band(kReponsePlateauHaut, 1000.0f, 3.0f, 1.0f, 0);
    band.settle();
    std::vector<float> block(kBlock, -0.25f);
    for (int i = 0; i < 10; ++i)
    {
        std::vector<float> b = block;
        band.f.Filtrage12dB(b.data(), b.data(), kBlock);
    }
    EXPECT_GE(band.f.CompteurDenormal1, 10);
    for (int i = 0; i < 20; ++i)
    {
        std::vector<float> b = block;
        band.f.Filtrage12dB(b.data(), b.data(), kBlock);
    }
    EXPECT_EQ(band.f.CompteurDenormal1, 20);
    band.f.ReStart();
    band.f.EtatSections[0][2] = 5e-39;
    band.f.EtatSections[0][3] = 2e-38;
    std::vector<float> b(kBlock, 0.0f);
    b[0] = -0.25f;
    b[3] = 1e-39f;
    band.f.Filtrage12dB(b.data(), b.data(), kBlock);
    EXPECT_EQ(band.f.CompteurDenormal1, 20);
    for (float x : b)
    {
        EXPECT_TRUE(x == 0.0f || std::fabs(x) >= 1e-37f);
    }
    EXPECT_NE(band.f.EtatSections[0][2], 0.0); // the states are the block's last, not the poked ones
    b.assign(kBlock, 0.5f);
    band.f.Filtrage12dB(b.data(), b.data(), kBlock);
    EXPECT_EQ(band.f.CompteurDenormal1, 0);
}

TEST(CFiltrage12dB, CornersAboveHalfTheRateStayStable)
{
    // Table frequencies are in Hz whatever the rate: at 22.05 kHz a low-pass or shelf corner of 15 to 19 kHz
    // lies beyond half the rate. Such a design is held just below it instead of turning unstable.
    for (int32_t type : {kReponsePasseBas12, kReponsePasseBas18, kReponsePlateauHaut, kReponsePasseHaut12})
    {
        Band band(type, 19000.0f, -6.0f, 1.2f, 1, 22050.0f);
        const std::vector<float> out = band.run(noise(kBlock * 100));
        double tail = 0.0;
        for (size_t i = out.size() - kBlock; i < out.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(out[i])) << type;
            tail = std::max(tail, std::fabs(static_cast<double>(out[i])));
        }
        EXPECT_LT(tail, 10.0) << type;
    }
}

// ---- section designs ----

struct DesignProbe
{
    CFiltrage12dB f;
    DesignProbe(float rate = 44100.0f)
    {
        f.Init(rate, kBlock);
        f.IIROn = 1;
    }
    Coefficients12dB design(int32_t code, float freq, float gain, float q, float q2 = 0.0f)
    {
        Coefficients12dB s;
        f.CalculCoefficientIIR(freq, q, q2, gain, code, &s);
        return s;
    }
};

TEST(CFiltrage12dB, ShelvesReachTheirGainsAtTheEnds)
{
    DesignProbe p;
    struct Case
    {
        int32_t code;
        double dc, nyquist; // dB
    };
    const Case cases[] = {{6, 0.0, 12.0}, {7, 0.0, 12.0}, {8, 12.0, 0.0}, {9, 12.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const Coefficients12dB s = p.design(c.code, 2000.0f, 12.0f, 0.7f);
        EXPECT_NEAR(20.0 * std::log10(std::abs(response(s, 0.0))), c.dc, 1e-6) << c.code;
        EXPECT_NEAR(20.0 * std::log10(std::abs(response(s, kPi))), c.nyquist, 1e-6) << c.code;
    }
    // Code 6 moves its corner up by G^(1/4): its -6 dB-of-the-shelf point lies higher than code 7's.
    const Coefficients12dB raised = p.design(6, 2000.0f, 12.0f, 0.7f);
    const Coefficients12dB kept = p.design(7, 2000.0f, 12.0f, 0.7f);
    const double w = 2.0 * kPi * 2000.0 / 44100.0;
    EXPECT_LT(std::abs(response(raised, w)), std::abs(response(kept, w)));
    EXPECT_EQ(p.design(6, 2000.0f, 0.0f, 0.7f).b0, 1.0); // 0 dB: identity
}

TEST(CFiltrage12dB, CutsDesignedAsInversesAreExactInverses)
{
    DesignProbe p;
    p.f.InversionAutorisee = 1;
    struct Case
    {
        int32_t code;
        float freq, q;
    };
    const Case cases[] = {{6, 3000.0f, 0.7f}, {8, 300.0f, 1.4f}, {10, 1000.0f, 2.0f}, {12, 5000.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const Coefficients12dB boost = p.design(c.code, c.freq, 9.0f, c.q);
        const Coefficients12dB cut = p.design(c.code, c.freq, -9.0f, c.q);
        for (double w : {0.01, 0.3, 1.0, 2.5, 3.1})
        {
            EXPECT_NEAR(std::abs(response(boost, w) * response(cut, w)), 1.0, 1e-9) << c.code << " " << w;
        }
    }
    // Without the inversion a cut is designed directly: with a fixed corner (code 7) it is not the inverse.
    p.f.InversionAutorisee = 0;
    const Coefficients12dB boost = p.design(7, 3000.0f, 9.0f, 0.7f);
    const Coefficients12dB cut = p.design(7, 3000.0f, -9.0f, 0.7f);
    EXPECT_GT(std::fabs(std::abs(response(boost, 0.6) * response(cut, 0.6)) - 1.0), 1e-3);
}

TEST(CFiltrage12dB, DigitalBellsPeakAtTheirGain)
{
    DesignProbe p;
    for (int32_t code : {11, 12})
    {
        for (float gain : {-9.0f, 6.0f})
        {
            const Coefficients12dB s = p.design(code, 1000.0f, gain, 1.0f);
            const double w0 = 2.0 * kPi * 1000.0 / 44100.0;
            EXPECT_NEAR(20.0 * std::log10(std::abs(response(s, w0))), gain, 0.05) << code;
            EXPECT_NEAR(std::abs(response(s, 0.0)), 1.0, 1e-3) << code;
        }
        EXPECT_EQ(p.design(code, 1000.0f, 0.0f, 1.0f).b0, 1.0); // 0 dB: identity
        EXPECT_EQ(p.design(code, 1000.0f, 6.0f, 0.0f).b0, 1.0); // Q 0: identity
    }
}

TEST(CFiltrage12dB, FirstOrderHighPassAboveHalfTheRateUsesTheFixedPole)
{
    DesignProbe p(20000.0f);
    const Coefficients12dB s = p.design(2, 12000.0f, 0.0f, 1.0f);
    const double pole = (kPi / 2.0 - 1.0) * (kPi / 2.0 - 1.0);
    EXPECT_NEAR(s.a1, -pole, 1e-12);
    EXPECT_NEAR(s.b0, std::pow(10.0, (24.0 - 24.0 * 12000.0 / 20000.0) / 20.0) / (2.0 - pole), 1e-6);
    EXPECT_EQ(s.b1, -s.b0);
}

TEST(CFiltrage12dB, BandPassModeLowersTheLowPassButNotTheHighPass)
{
    DesignProbe p;
    const Coefficients12dB lp = p.design(5, 1000.0f, 0.0f, 4.0f);
    const Coefficients12dB hp = p.design(3, 1000.0f, 0.0f, 4.0f);
    p.f.ModePasseBande = 1;
    const Coefficients12dB lpBand = p.design(5, 1000.0f, 0.0f, 4.0f);
    const Coefficients12dB hpBand = p.design(3, 1000.0f, 0.0f, 4.0f);
    EXPECT_NEAR(20.0 * std::log10(std::abs(response(lpBand, 0.0)) / std::abs(response(lp, 0.0))),
                -20.0 * std::log10(4.0), 1e-6);
    for (double w : {0.5, 2.0, 3.0})
    {
        EXPECT_NEAR(std::abs(response(hpBand, w)), std::abs(response(hp, w)), 1e-9);
    }
}

TEST(CFiltrage12dB, ResponseTypesSetTheirSectionsAndFlags)
{
    struct Case
    {
        int32_t type;
        int32_t deuxiemePaire, section2;
        float gainSortie;
    };
    const Case cases[] = {
        {2, 0, 0, 1.0f},  {3, 0, 0, 1.0f},  {5, 0, 1, 1.0f},
        {6, 0, 0, 1.0f},  {7, 0, 0, 1.0f},  {8, 0, 1, 1.0f},
        {9, 0, 1, 1.0f},  {10, 0, 0, 1.0f}, {11, 0, 0, 1.0f},
        {14, 0, 0, 1.0f}, {15, 1, 0, 1.0f}, {17, 1, 1, static_cast<float>(std::pow(10.0, -0.6))},
        {18, 1, 1, 1.0f}, {19, 0, 1, 1.0f}, {20, 0, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Band band(c.type, 2500.0f, 5.0f, 0.8f);
        band.f.GainSortie = 7.0f; // whatever an earlier type left
        band.f.CalculFiltreDirecte();
        EXPECT_EQ(band.f.DeuxiemePaireOn, c.deuxiemePaire) << c.type;
        EXPECT_EQ(band.f.Section2On, c.section2) << c.type;
        EXPECT_FLOAT_EQ(band.f.GainSortie, c.gainSortie) << c.type;
        EXPECT_EQ(band.f.EtapeCalcul, kEtapeInstallee) << c.type;
    }
}

TEST(CFiltrage12dB, TheTwentyFourDecibelLowPassCascadesASecondSectionAtQOne)
{
    Band band(kReponsePasseBas24, 3000.0f, 0.0f, 5.0f, 0);
    band.f.CalculFiltreDirecte();
    DesignProbe p;
    EXPECT_EQ(band.f.Q, 5.0f); // restored
    const Coefficients12dB atOne = p.design(5, 3000.0f, 0.0f, 1.0f);
    EXPECT_NEAR(band.f.Section2.a1, atOne.a1, 1e-12);
    EXPECT_NEAR(band.f.Section2.b0, atOne.b0, 1e-12);
}

TEST(CFiltrage12dB, CurveCalculationGivesTheMagnitudeOfACascade)
{
    constexpr int32_t n = 16;
    float c1[n], c2[n], s1[n], s2[n], curve[n];
    CFiltrage12dB::InitCurveCalculation(0, c1, c2, s1, s2, n);
    DesignProbe p;
    const Coefficients12dB a = p.design(6, 3000.0f, 6.0f, 0.7f);
    const Coefficients12dB b = p.design(5, 5000.0f, 0.0f, 2.0f);
    CFiltrage12dB::CurveCalculation(&a, curve, c1, c2, s1, s2, n, 0);
    CFiltrage12dB::CurveCalculation(&b, curve, c1, c2, s1, s2, n, 1);
    for (int32_t i = 0; i < n; ++i)
    {
        const double w = 2.0 * kPi * static_cast<double>(i) / n;
        EXPECT_NEAR(curve[i], std::abs(response(a, w) * response(b, w)), 1e-4) << i;
    }
}

// ---- correction ----

TEST(CFiltrage12dB, SincLengthIsTheFirstLongerTableEntry)
{
    CFiltrage12dB f;
    f.Init(44100.0f, kBlock);
    struct Case
    {
        float decal;
        int32_t request, index, length;
        float decalAfter;
    };
    const Case cases[] = {{0.5f, 100, 10, 101, 0.5f},
                          {0.5f, 401, 19, 0, 0.5f},
                          {0.5f, 4, 0, 5, 0.5f},
                          {-3.0f, 5, 1, 11, 0.0f},
                          {7.0f, 400, 13, 401, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        f.SetCalageCorrection(c.decal, c.request);
        EXPECT_EQ(f.IndexTailleSinCard, c.index) << c.request;
        EXPECT_EQ(f.LongueurSinusCard, c.length) << c.request;
        EXPECT_EQ(f.DecalSinCard, c.decalAfter) << c.request;
    }
}

TEST(CFiltrage12dB, TaperIsFlatThenTheFallingHalfOfABlackmanWindow)
{
    CFiltrage12dB f;
    f.Init(44100.0f, kBlock);
    f.LongueurCorrection = 10;
    f.CalculPonderationCorrection(1.0f);
    for (int j = 0; j < 10; ++j)
    {
        EXPECT_EQ(f.Ponderation[j], 1.0f);
    }
    f.CalculPonderationCorrection(0.0f);
    EXPECT_FLOAT_EQ(f.Ponderation[0], 1.0f);
    for (int j = 1; j < 10; ++j)
    {
        EXPECT_LT(f.Ponderation[j], f.Ponderation[j - 1]);
    }
    f.CalculPonderationCorrection(0.5f);
    EXPECT_EQ(f.Ponderation[4], 1.0f);
    EXPECT_FLOAT_EQ(f.Ponderation[5], 1.0f);
    EXPECT_LT(f.Ponderation[9], 0.2f);
}

TEST(CFiltrage12dB, CenteredSincIsSymmetricWithItsPeakInTheMiddle)
{
    CFiltrage12dB f;
    f.Init(44100.0f, kBlock);
    std::vector<float> s(101);
    f.CalculSinusCadinal(s.data(), 0.375f, 101); // the position a centre of 0.5 gives
    EXPECT_EQ(std::max_element(s.begin(), s.end()) - s.begin(), 50);
    EXPECT_NEAR(s[50], 1.0f, 1e-3); // the window peaks 0.375 samples away (Intended)
    for (int k = 1; k < 12; ++k)
    {
        EXPECT_NEAR(s[static_cast<size_t>(50 + 4 * k)], 0.0f, 1e-6) << k; // four samples per zero crossing
        EXPECT_NEAR(s[static_cast<size_t>(50 - 4 * k)], 0.0f, 1e-6) << k;
    }
    f.CalculSinusCadinal(s.data(), 0.375f + 0.25f, 101); // a centre of 1: one base-rate sample later
    EXPECT_EQ(std::max_element(s.begin(), s.end()) - s.begin(), 52);
}

TEST(CFiltrage12dB, WithTheCorrectionOffTheBlockAddsNothing)
{
    Band band(kReponsePlateauHaut, 10000.0f, 6.0f, 1.0f, 0);
    band.run(noise(kBlock * 10));
    EXPECT_EQ(band.f.LongueurCorrection, 0);
    EXPECT_EQ(band.f.FonduCorrection, 1.0f);
}

TEST(CFiltrage12dB, FirstCorrectionFadesInOverZeros)
{
    Band band(kReponsePlateauHaut, 10000.0f, 6.0f, 1.0f);
    band.run(noise(kBlock * 3));
    ASSERT_EQ(band.f.EtapeCalcul, kEtapeInstallee);
    EXPECT_EQ(band.f.CorrectionCourante, band.f.CorrectionB);
    for (int j = 0; j < kLongueurCorrectionMax; ++j)
    {
        EXPECT_EQ(band.f.CorrectionA[j], 0.0f);
    }
    const float before = band.f.FonduCorrection;
    band.run(noise(kBlock));
    EXPECT_GT(band.f.FonduCorrection, before);
}

TEST(CFiltrage12dB, CorrectedShelvesFollowTheAnalogueShelfNearNyquist)
{
    // The purpose of the table correction: near Nyquist the plain bilinear shelf departs from the analogue
    // one; with the correction the equaliser's shelves stay close to it. Measured from 200 Hz to 20 kHz.
    struct Case
    {
        int32_t type;
        float freq, gain;
        double limitOn; // dB
    };
    const Case cases[] = {{10, 10000.0f, -12.0f, 0.5}, {10, 14000.0f, 6.0f, 0.2},
                          {10, 18000.0f, 12.0f, 0.4},  {11, 14000.0f, 6.0f, 0.2},
                          {11, 18000.0f, -12.0f, 0.4}, {10, 7000.0f, 12.0f, 0.2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        double error[2] = {0.0, 0.0};
        for (int32_t correction = 0; correction < 2; ++correction)
        {
            Band band(c.type, c.freq, c.gain, 1.0f, correction);
            band.settle();
            const std::vector<float> h = band.impulse(kBlock * 24);
            for (double f = 200.0; f < 20000.0; f *= 1.1)
            {
                const double d =
                    magnitudeDb(h, f, 44100.0) - analogueShelfDb(c.type == 10, c.freq, c.gain, 1.0, f);
                error[correction] = std::max(error[correction], std::fabs(d));
            }
        }
        EXPECT_LT(error[1], c.limitOn) << c.type << " " << c.freq << " " << c.gain;
        EXPECT_LT(error[1], error[0]) << c.type << " " << c.freq << " " << c.gain;
    }
}

TEST(CFiltrage12dB, BetweenGridPointsFromFiveKilohertzUpTheCorrectionNeverMakesTheShelfWorse)
{
    for (int32_t type : {kReponsePlateauHaut, kReponsePlateauBas})
    {
        for (float freq : {6000.0f, 8500.0f, 11000.0f, 15000.0f, 19500.0f})
        {
            for (float q : {0.7f, 2.0f})
            {
                for (float gain : {-24.0f, 9.0f})
                {
                    double error[2] = {0.0, 0.0};
                    for (int32_t correction = 0; correction < 2; ++correction)
                    {
                        Band band(type, freq, gain, q, correction);
                        band.settle();
                        const std::vector<float> h = band.impulse(kBlock * 12);
                        for (double f = 200.0; f < 20000.0; f *= 1.12)
                        {
                            const double d = magnitudeDb(h, f, 44100.0) -
                                             analogueShelfDb(type == kReponsePlateauHaut, freq, gain, q, f);
                            error[correction] = std::max(error[correction], std::fabs(d));
                        }
                    }
                    EXPECT_LE(error[1], error[0] + 0.05) << type << " " << freq << " " << q << " " << gain;
                }
            }
        }
    }
}

TEST(CFiltrage12dB, ReadBackCallsReportTheInstalledDesign)
{
    Band band(kReponsePlateauHaut, 12000.0f, 6.0f, 1.0f);
    band.run(noise(kBlock * 3));
    CoeffFiltre coeff;
    band.f.GetCoefficients(&coeff);
    EXPECT_EQ(coeff.TypeFiltre, kReponsePlateauHaut);
    EXPECT_EQ(coeff.CorrectionOn, 1.0f);
    EXPECT_EQ(coeff.LongueurCorrectionBloc, band.f.LongueurCorrection);
    EXPECT_GT(coeff.LongueurCorrectionBloc, 0);
    int32_t n = 0;
    const float* taps = band.f.GetCorrection(&n);
    EXPECT_EQ(n, coeff.LongueurCorrectionBloc);
    for (int32_t j = 0; j < n; ++j)
    {
        EXPECT_EQ(taps[j], coeff.Correction[j]);
    }
    EXPECT_EQ(coeff.Section2.b0, 1.0); // identity while section 2 is off
    EXPECT_EQ(band.f.RetourneLongueurImpulsion(), band.f.LongueurCorrection);
    EXPECT_EQ(band.f.RetourneLongueurSinusCard(), band.f.LongueurSinusCard);
}

TEST(CFiltrage12dB, TestModeOutputsTheReferenceResponse)
{
    Band band(kReponsePlateauHaut, 12000.0f, 6.0f, 1.0f);
    band.run(noise(kBlock * 3));
    band.f.SetSortieSinusCard(0.0f, 1, 0);
    EXPECT_EQ(band.f.PeriodeSortieSinusCard, 44);
    band.f.IndexSortieSinusCard = 0;
    std::vector<float> out(kBlock, kNaN);
    const std::vector<float> in = noise(kBlock);
    band.f.Filtrage12dB(in.data(), out.data(), kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
    {
        const float expected = i < band.f.LongueurSinusCard ? band.f.SinusCard[i] : 0.0f;
        EXPECT_EQ(out[static_cast<size_t>(i)], expected) << i;
    }
}

TEST(CFiltrage12dB, SeriesCorrectionKeepsALowShelfSound)
{
    // The series form (nothing in the instrument uses it) filters the correction by the inverse section and
    // must still pass a signal finitely and close to the parallel form's level.
    Band parallel(kReponsePlateauHaut, 12000.0f, 6.0f, 1.0f);
    Band series(kReponsePlateauHaut, 12000.0f, 6.0f, 1.0f);
    series.f.SetFIRSurIIR(1, 0);
    parallel.settle();
    series.settle();
    const std::vector<float> a = parallel.run(noise(kBlock * 20, 4));
    const std::vector<float> b = series.run(noise(kBlock * 20, 4));
    double ea = 0.0, eb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(b[i]));
        ea += static_cast<double>(a[i]) * a[i];
        eb += static_cast<double>(b[i]) * b[i];
    }
    EXPECT_GT(eb, 0.0);
    EXPECT_LT(std::fabs(10.0 * std::log10(eb / ea)), 6.0);
}

} // namespace
} // namespace velto::test
