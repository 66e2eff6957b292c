// Tests of CNoise: the correction shelf, the DC blocker and the pink filter measured on a period-2 orbit of
// the map, the chaos and level inputs, the shared generator across slots, hand-outs, and the state test.
#include "modules/noise.h"

#include "support/allocation_counter.h"
#include "support/exchange_source.h"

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

// A per-frame source holding one value.
struct Source : test::ExchangeSource
{
    explicit Source(float value = 0.0f, int32_t format = kFormatBipolar)
        : ExchangeSource(kCadenceTrame, format)
    {
        set(value);
    }
};

// Every source constructed after the 5000th seeds all four maps at 0.1, so two of them run the same sequence.
std::unique_ptr<CNoise> seededTwin()
{
    while (CNoise::instanceCount() < 5000)
        CNoise discard;
    return std::make_unique<CNoise>();
}

struct Rig
{
    std::unique_ptr<CNoise> noise = seededTwin();
    int32_t frame;
    std::vector<std::unique_ptr<Source>> sources;
    int32_t nextId = 1;

    explicit Rig(float rate = 44100.0f, int32_t frameLength = kFrameLength, int32_t correction = 1,
                 int32_t chaine = 1)
        : frame(frameLength)
    {
        noise->Init(rate, frameLength);
        noise->SetNewFilter(correction, chaine);
    }
    const float* take(int32_t port, int32_t voie)
    {
        return noise->GetStructureEchangeSortie(port, voie)->signal;
    }
    Source& connect(int32_t port, float value, float amount, int32_t voie = 0,
                    int32_t format = kFormatBipolar)
    {
        sources.push_back(std::make_unique<Source>(value, format));
        const int32_t id = nextId++;
        noise->ConnectionEntree(port, &sources.back()->record, id, voie, 0, 0);
        noise->AmountConnectionEntree(id, port, 0, amount, voie);
        return *sources.back();
    }
    std::vector<float> frames(const float* out, int32_t n)
    {
        std::vector<float> all;
        for (int32_t f = 0; f < n; ++f)
        {
            noise->Traitement();
            all.insert(all.end(), out, out + frame);
        }
        return all;
    }
};

// ---- the correction shelf, the DC blocker and the pink filter ----

// With one map and a chaos sum s, the map runs at mu = 4 x 0.999999999999999 x (1 + s). At mu = 3.2 it
// settles on a period-2 orbit whose values differ by 2 sqrt((mu + 1)(mu - 3)) / mu: a pure half-rate tone.
// The bilinear shelf passes half the rate with its high gain G exactly, the DC blocker with 2c / (1 + c), so
// the white output alternates with amplitude h x G x 2c / (1 + c) x 0.25.
double orbitHalfAmplitude(float chaos)
{
    const double mu = 4.0 * 0.999999999999999 * (1.0 + static_cast<double>(chaos));
    return std::sqrt((mu + 1.0) * (mu - 3.0)) / mu;
}

double halfRateAmplitude(const std::vector<float>& x)
{
    const size_t n = x.size();
    return std::fabs(static_cast<double>(x[n - 2]) - static_cast<double>(x[n - 1])) / 2.0;
}

struct ShelfCase
{
    int32_t correction;
    float initRate;
    float newRate; // 0: no ChgtFreq
    double gain;
};

TEST(CNoise, HalfRateToneMeasuresTheShelfGainAndTheDcBlocker)
{
    const ShelfCase cases[] = {
        {1, 8000.0f, 0.0f, std::pow(10.0, -0.5)},
        {0, 8000.0f, 0.0f, std::pow(10.0, -0.1)},
        {1, 44100.0f, 0.0f, std::pow(10.0, -0.5)},
        // The DC blocker keeps the coefficient of the Init rate after a rate change.
        {1, 8000.0f, 16000.0f, std::pow(10.0, -0.5)},
    };
    for (const ShelfCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.correction << " " << c.initRate << " " << c.newRate);
        Rig rig(c.initRate, kFrameLength, c.correction, 0);
        if (c.newRate != 0.0f)
            rig.noise->ChgtFreq(c.newRate);
        const float* white = rig.take(CNoise::kSortieBlanc, 0);
        rig.connect(CNoise::kPortChaos, -0.2f, 1.0f);
        rig.noise->ActiveVoie(0, 1);
        const int32_t settle = static_cast<int32_t>(c.initRate / 8000.0f * 200.0f);
        const auto x = rig.frames(white, settle);
        const double dc = static_cast<double>(static_cast<float>(std::pow(10.0, -32.0 / c.initRate)));
        const double expected = orbitHalfAmplitude(-0.2f) * c.gain * 2.0 * dc / (1.0 + dc) * 0.25;
        EXPECT_NEAR(halfRateAmplitude(x), expected, expected * 2e-5);
        EXPECT_LT(std::fabs(x[x.size() - 1] + x[x.size() - 2]), 1e-6); // no DC left
    }
}

// At mu = 3.5 the map settles on a period-4 orbit, which holds a quarter-rate tone as well. At z = j the
// bilinear substitution s = (z - 1) / ((z + 1) T / 2) gives s = j 2 fs, so the shelf passes that tone with
// the prototype's H(j 2 fs): the corner and Q of the design, and the rate it was designed for, show there.
struct QuarterCase
{
    int32_t correction;
    float initRate;
    float newRate; // 0: no ChgtFreq
};

TEST(CNoise, QuarterRateToneMeasuresTheShelfDesignAtTheCurrentRate)
{
    using Complex = std::complex<double>;
    const struct
    {
        double w, q, g;
    } shelves[2] = {{2.0 * 3.141592653589793 * 8000.0, 0.1, std::pow(10.0, -0.1)},
                    {2.0 * 3.141592653589793 * 18000.0, 0.6, std::pow(10.0, -0.5)}};
    const QuarterCase cases[] = {
        {1, 8000.0f, 0.0f}, {0, 8000.0f, 0.0f}, {1, 8000.0f, 16000.0f}, {0, 44100.0f, 0.0f}};
    const float chaos = -0.125f;
    const double mu = 4.0 * 0.999999999999999 * (1.0 + static_cast<double>(chaos));
    double x = 0.1;
    for (int32_t i = 0; i < 4000; ++i)
        x = mu * x * (1.0 - x);
    double u[4];
    for (double& v : u)
    {
        x = mu * x * (1.0 - x);
        v = 2.0 * x - 1.0;
    }
    const Complex j(0.0, 1.0);
    const double orbitBin1 = std::abs(Complex(u[0] - u[2], -(u[1] - u[3])));
    const double orbitBin2 = std::fabs(u[0] - u[1] + u[2] - u[3]);
    for (const QuarterCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.correction << " " << c.initRate << " " << c.newRate);
        Rig rig(c.initRate, kFrameLength, c.correction, 0);
        const double designRate = c.newRate != 0.0f ? c.newRate : c.initRate;
        if (c.newRate != 0.0f)
            rig.noise->ChgtFreq(c.newRate);
        const float* white = rig.take(CNoise::kSortieBlanc, 0);
        rig.connect(CNoise::kPortChaos, chaos, 1.0f);
        rig.noise->ActiveVoie(0, 1);
        const auto y = rig.frames(white, static_cast<int32_t>(c.initRate / 8000.0f * 200.0f));
        const size_t n = y.size() - 4; // a multiple of 4 samples after the start
        const auto at = [&](size_t k) { return static_cast<double>(y[n + k]); };
        const double bin1 = std::abs(Complex(at(0) - at(2), -(at(1) - at(3))));
        const double bin2 = std::fabs(at(0) - at(1) + at(2) - at(3));

        const auto& sh = shelves[c.correction];
        const Complex sj = j * 2.0 * designRate;
        const Complex shelf = (sh.g * sj * sj + sh.w / sh.q * std::sqrt(sh.g) * sj + sh.w * sh.w) /
                              (sj * sj + sh.w / sh.q * sj + sh.w * sh.w);
        // The DC blocker keeps the coefficient of the Init rate.
        const double dc = static_cast<double>(static_cast<float>(std::pow(10.0, -32.0 / c.initRate)));
        const auto blocker = [&](Complex zInverse) { return 1.0 - (1.0 - dc) / (1.0 - dc * zInverse); };
        const double expected1 = 0.25 * std::abs(shelf) * std::abs(blocker(-j)) * orbitBin1;
        const double expected2 = 0.25 * sh.g * std::abs(blocker(-1.0)) * orbitBin2;
        EXPECT_NEAR(bin1, expected1, expected1 * 1e-4);
        EXPECT_NEAR(bin2, expected2, expected2 * 1e-4);
    }
}

TEST(CNoise, PinkFilterPassesTheHalfRateToneWithItsOwnGainAndTheScaleTwice)
{
    Rig rig(8000.0f, kFrameLength, 1, 0);
    const float* white = rig.take(CNoise::kSortieBlanc, 3);
    const float* pink = rig.take(CNoise::kSortieRose, 3);
    rig.connect(CNoise::kPortChaos, -0.2f, 1.0f);
    rig.noise->ActiveVoie(3, 1);
    std::vector<float> w;
    std::vector<float> p;
    for (int32_t f = 0; f < 400; ++f)
    {
        rig.noise->Traitement();
        w.assign(white, white + kFrameLength);
        p.assign(pink, pink + kFrameLength);
    }
    // At z = -1 each state b = pole b + gain w gives gain / (1 + pole); the delayed seventh state gives
    // -0.115926; the direct path 0.5362.
    const double poles[6] = {0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616};
    const double gains[6] = {0.00555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898};
    double h = 0.5362 - 0.115926;
    for (int32_t k = 0; k < 6; ++k)
        h += gains[k] / (1.0 + poles[k]);
    EXPECT_NEAR(halfRateAmplitude(p) / halfRateAmplitude(w), h * 0.25, h * 0.25 * 1e-3);
}

TEST(CNoise, HeldMapDecaysThroughTheDcBlockerAtItsCoefficient)
{
    // A chaos sum of -0.95 limits the parameter to 0.1: the map falls to its floor, the shelf input holds at
    // -1 and the DC blocker lets the output decay by c = 10^(-32 / rate) per sample.
    Rig rig(44100.0f, kFrameLength, 1, 0);
    const float* white = rig.take(CNoise::kSortieBlanc, 0);
    rig.connect(CNoise::kPortChaos, -0.95f, 1.0f);
    rig.noise->ActiveVoie(0, 1);
    const auto x = rig.frames(white, 40);
    const double c = static_cast<double>(static_cast<float>(std::pow(10.0, -32.0 / 44100.0)));
    for (size_t i = 100; i < x.size(); ++i)
        ASSERT_NEAR(x[i] / x[i - 1], c, 1e-4) << i;
    EXPECT_LT(x.back(), 0.0f);
}

// ---- the chaos and level inputs ----

struct ChaosCase
{
    const char* name;
    float sum;     // chaos-port sum of the tested source
    float twinSum; // NaN: a twin without chaos connection
};

TEST(CNoise, ChaosSumSetsTheFirstMapParameterWithinItsLimits)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    const ChaosCase cases[] = {
        {"a sum of exactly 0 keeps the base parameter", 0.0f, none},
        {"a large sum is limited to the base parameter", 5.0f, none},
        {"-0.95 and below are limited to 0.1", -0.95f, -3.0f},
    };
    for (const ChaosCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig a;
        Rig b;
        const float* wa = a.take(CNoise::kSortieBlanc, 0);
        const float* wb = b.take(CNoise::kSortieBlanc, 0);
        a.connect(CNoise::kPortChaos, c.sum, 1.0f);
        if (!std::isnan(c.twinSum))
            b.connect(CNoise::kPortChaos, c.twinSum, 1.0f);
        a.noise->ActiveVoie(0, 1);
        b.noise->ActiveVoie(0, 1);
        const auto xa = a.frames(wa, 20);
        const auto xb = b.frames(wb, 20);
        EXPECT_EQ(std::memcmp(xa.data(), xb.data(), sizeof(float) * xa.size()), 0);
    }
    // And a sum inside the limits does change the sequence.
    Rig a;
    Rig b;
    const float* wa = a.take(CNoise::kSortieBlanc, 0);
    const float* wb = b.take(CNoise::kSortieBlanc, 0);
    a.connect(CNoise::kPortChaos, -0.1f, 1.0f);
    a.noise->ActiveVoie(0, 1);
    b.noise->ActiveVoie(0, 1);
    EXPECT_NE(a.frames(wa, 20), b.frames(wb, 20));
}

struct LevelCase
{
    const char* name;
    int32_t format;
    float value;
    float amount;
    float factor;
};

TEST(CNoise, LevelModulationScalesTheSlotByOnePlusItsSum)
{
    const LevelCase cases[] = {
        {"a bipolar sum of -1 silences", kFormatBipolar, -1.0f, 1.0f, 0.0f},
        {"a unipolar 0.5 contributes 0", kFormatUnipolar, 0.5f, 1.0f, 1.0f},
        {"a bipolar value is read as it is", kFormatBipolar, 0.5f, 1.0f, 1.5f},
        {"a unipolar value is read as 2u - 1", kFormatNone, 1.0f, 0.5f, 1.5f},
    };
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig a;
        Rig b;
        const float* wa = a.take(CNoise::kSortieBlanc, 2);
        const float* pa = a.take(CNoise::kSortieRose, 2);
        const float* wb = b.take(CNoise::kSortieBlanc, 2);
        a.connect(CNoise::kPortNiveau, c.value, c.amount, 2, c.format);
        a.connect(CNoise::kPortNiveau, 1.0f, 1.0f, 5); // another slot's list does not reach slot 2
        a.noise->ActiveVoie(2, 1);
        b.noise->ActiveVoie(2, 1);
        for (int32_t f = 0; f < 5; ++f)
        {
            a.noise->Traitement();
            b.noise->Traitement();
            for (int32_t j = 0; j < kFrameLength; ++j)
                ASSERT_EQ(wa[j], wb[j] * c.factor) << j;
            if (c.factor == 0.0f)
            {
                ASSERT_TRUE(std::all_of(pa, pa + kFrameLength, [](float v) { return v == 0.0f; }));
            }
        }
    }
}

TEST(CNoise, InputListsKeepFifteenLiveEntries)
{
    Rig a;
    Rig b;
    const float* wa = a.take(CNoise::kSortieBlanc, 0);
    const float* wb = b.take(CNoise::kSortieBlanc, 0);
    Source step(0.125f);
    std::vector<int32_t> results;
    for (int32_t id = 1; id <= 17; ++id)
    {
        results.push_back(a.noise->ConnectionEntree(CNoise::kPortNiveau, &step.record, id, 0, 0, 0));
        a.noise->AmountConnectionEntree(id, CNoise::kPortNiveau, 0, 1.0f, 0);
    }
    std::vector<int32_t> expected(15, 0);
    expected.push_back(1);
    expected.push_back(1);
    EXPECT_EQ(results, expected);
    a.noise->ActiveVoie(0, 1);
    b.noise->ActiveVoie(0, 1);
    a.noise->Traitement();
    b.noise->Traitement();
    for (int32_t j = 0; j < kFrameLength; ++j)
        ASSERT_EQ(wa[j], wb[j] * (1.0f + 15.0f * 0.125f));
    a.noise->DeconnectionEntree(CNoise::kPortNiveau, 4, 0);
    a.noise->DeconnectionEntree(CNoise::kPortNiveau, 99, 0); // not there: nothing
    a.noise->Traitement();
    b.noise->Traitement();
    for (int32_t j = 0; j < kFrameLength; ++j)
        ASSERT_EQ(wa[j], wb[j] * (1.0f + 14.0f * 0.125f));
}

// ---- the shared generator ----

TEST(CNoise, ActiveSlotsTakeConsecutivePiecesOfOneSignal)
{
    Rig both;
    Rig one;
    const float* b0 = both.take(CNoise::kSortieBlanc, 0);
    const float* b1 = both.take(CNoise::kSortieBlanc, 1);
    const float* o0 = one.take(CNoise::kSortieBlanc, 0);
    both.noise->ActiveVoie(0, 1);
    both.noise->ActiveVoie(1, 1);
    one.noise->ActiveVoie(0, 1);
    both.noise->Traitement();
    const std::vector<float> first(b0, b0 + kFrameLength);
    const std::vector<float> second(b1, b1 + kFrameLength);
    EXPECT_NE(first, second);
    one.noise->Traitement();
    EXPECT_EQ(std::vector<float>(o0, o0 + kFrameLength), first);
    one.noise->ActiveVoie(0, 0); // an idle frame does not advance the generator
    one.noise->Traitement();
    EXPECT_EQ(std::vector<float>(o0, o0 + kFrameLength), first); // an idle slot keeps its last frame
    one.noise->ActiveVoie(0, 1);
    one.noise->Traitement();
    EXPECT_EQ(std::vector<float>(o0, o0 + kFrameLength), second);
}

TEST(CNoise, OutputScaleFollowsTheMixingWeightAndTheOutputLevel)
{
    Rig a;
    Rig b;
    const float* wa = a.take(CNoise::kSortieBlanc, 0);
    const float* wb = b.take(CNoise::kSortieBlanc, 0);
    a.noise->PonderationMixage(1);
    a.noise->PonderationMixage(1);
    a.noise->PonderationMixage(1);
    a.noise->PonderationMixage(2); // other values leave the count
    a.noise->SetOutLevel(0.5f);
    a.noise->ActiveVoie(0, 1);
    b.noise->ActiveVoie(0, 1);
    a.noise->Traitement();
    b.noise->Traitement();
    // b: 0.25 x v; a: (0.25 / 3 x 0.5) x v, rounded as floats.
    double worst = 0.0;
    for (int32_t j = 0; j < kFrameLength; ++j)
        worst = std::max(worst, std::fabs(static_cast<double>(wa[j]) - static_cast<double>(wb[j]) / 6.0));
    EXPECT_LT(worst, 1e-6);
    a.noise->PonderationMixage(-1);
    a.noise->SetOutLevel(1.0f);
    a.noise->Traitement();
    b.noise->Traitement();
    EXPECT_EQ(std::vector<float>(wa, wa + kFrameLength), std::vector<float>(wb, wb + kFrameLength));
}

TEST(CNoise, ChainOfFourMapsIsBoundedAndRoughlyCentred)
{
    Rig rig;
    const float* white = rig.take(CNoise::kSortieBlanc, 0);
    rig.noise->ActiveVoie(0, 1);
    const auto x = rig.frames(white, 500);
    double sum = 0.0;
    double energy = 0.0;
    for (float v : x)
    {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LT(std::fabs(v), 4.0f);
        sum += v;
        energy += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(x.size());
    EXPECT_LT(std::fabs(sum / n), 0.02);
    EXPECT_GT(energy / n, 0.01);
}

// ---- hand-outs and records ----

TEST(CNoise, RecordsArePerSampleBipolarSlicesAndTheTypedOutputFollowsTheType)
{
    Rig rig(44100.0f, 8);
    const stEchangeAudio* type = rig.noise->GetStructureEchangeSortie(CNoise::kSortieType, 7);
    const stEchangeAudio* white = rig.noise->GetStructureEchangeSortie(CNoise::kSortieBlanc, 7);
    const stEchangeAudio* pink = rig.noise->GetStructureEchangeSortie(CNoise::kSortieRose, 7);
    const stEchangeAudio* white0 = rig.noise->GetStructureEchangeSortie(CNoise::kSortieBlanc, 0);
    for (const stEchangeAudio* r : {type, white, pink})
    {
        EXPECT_EQ(r->typeSortie, kTypeSortieSignal);
        EXPECT_EQ(r->cadence, kCadenceSample);
        EXPECT_EQ(r->format, kFormatBipolar);
        EXPECT_EQ(r->reserve1, nullptr);
        EXPECT_EQ(r->reserve2, 0.001f);
        EXPECT_EQ(r->reserve3, 1000.0f);
        EXPECT_EQ(r->reserve4, -1);
    }
    EXPECT_EQ(white->signal - white0->signal, 7 * 8);
    EXPECT_EQ(type->signal, white->signal);
    rig.noise->SetType(CNoise::kTypeRose, 7);
    EXPECT_EQ(type->signal, pink->signal);

    // A pink-typed slot with typed users runs the pink filter without a pink hand-out.
    Rig typed;
    const float* out = typed.take(CNoise::kSortieType, 1);
    typed.noise->SetType(CNoise::kTypeRose, 1);
    typed.noise->ActiveVoie(1, 1);
    typed.noise->Traitement();
    EXPECT_TRUE(std::any_of(out, out + kFrameLength, [](float v) { return v != 0.0f; }));
}

TEST(CNoise, IsOffUntilAHandOutAndOnUntilTheLastRelease)
{
    Rig rig;
    EXPECT_EQ(rig.noise->OnOff(), 0);
    rig.noise->ActiveVoie(0, 1);
    rig.noise->Traitement(); // off: writes nothing
    const float* white = rig.take(CNoise::kSortieBlanc, 0);
    EXPECT_TRUE(std::all_of(white, white + kFrameLength, [](float v) { return v == 0.0f; }));

    const float* pink = rig.take(CNoise::kSortieRose, 0);
    rig.noise->Traitement();
    ASSERT_NE(white[0], 0.0f);
    ASSERT_NE(pink[0], 0.0f);
    rig.noise->LibereStructureEchangeSortie(CNoise::kSortieBlanc, 0);
    EXPECT_EQ(rig.noise->OnOff(), 1); // the pink holder keeps it on
    rig.noise->LibereStructureEchangeSortie(CNoise::kSortieRose, 0);
    EXPECT_EQ(rig.noise->OnOff(), 0);
    rig.noise->Traitement(); // clears both once
    EXPECT_TRUE(std::all_of(white, white + kFrameLength, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(pink, pink + kFrameLength, [](float v) { return v == 0.0f; }));

    // An unknown output hands out nothing but still counts a holder.
    EXPECT_EQ(rig.noise->GetStructureEchangeSortie(7, 0), nullptr);
    EXPECT_EQ(rig.noise->OnOff(), 1);
    rig.noise->LibereStructureEchangeSortie(7, 0);
    rig.noise->LibereStructureEchangeSortie(CNoise::kSortieBlanc, 0); // more releases than hand-outs
    EXPECT_EQ(rig.noise->OnOff(), 0);
}

TEST(CNoise, SlotNumbersOutsideTheSixteenAreRefused)
{
    Rig rig;
    Source one(1.0f);
    for (int32_t voie : {-1, 16, 1000})
    {
        EXPECT_EQ(rig.noise->GetStructureEchangeSortie(CNoise::kSortieBlanc, voie), nullptr);
        EXPECT_EQ(rig.noise->ConnectionEntree(CNoise::kPortNiveau, &one.record, 1, voie, 0, 0), 0);
        rig.noise->AmountConnectionEntree(1, CNoise::kPortNiveau, 0, 1.0f, voie);
        rig.noise->DeconnectionEntree(CNoise::kPortNiveau, 1, voie);
        rig.noise->ActiveVoie(voie, 1);
        rig.noise->SetType(CNoise::kTypeRose, voie);
        rig.noise->LibereStructureEchangeSortie(CNoise::kSortieBlanc, voie);
    }
    EXPECT_EQ(rig.noise->OnOff(), 0);
}

// ---- state, allocation and every mode ----

// Init clears every state but the maps, which run on for the life of the instance. Two twins whose maps ran
// the same number of steps, one of them with heavy use of everything else, must render alike after Init.
TEST(CNoise, ReInitialisedSourceForgetsEverythingButItsMaps)
{
    Rig used;
    Rig plain;
    used.take(CNoise::kSortieRose, 0);
    used.take(CNoise::kSortieType, 4);
    used.noise->SetType(CNoise::kTypeRose, 4);
    used.connect(CNoise::kPortNiveau, 0.3f, 1.0f, 4);
    used.noise->PonderationMixage(1);
    used.noise->PonderationMixage(1);
    used.noise->SetOutLevel(0.7f);
    plain.take(CNoise::kSortieBlanc, 9);
    for (int32_t f = 0; f < 10; ++f) // the same number of map steps: two slots, or one slot twice
    {
        used.noise->ActiveVoie(0, 1);
        used.noise->ActiveVoie(4, 1);
        used.noise->Traitement();
        plain.noise->ActiveVoie(9, 1);
        plain.noise->Traitement();
        plain.noise->Traitement();
    }
    used.noise->SetCouleur(0.2f); // changes the maps' parameter: Init must set it back
    std::vector<float> rendered[2];
    Rig* rigs[2] = {&used, &plain};
    for (int32_t i = 0; i < 2; ++i)
    {
        CNoise& n = *rigs[i]->noise;
        n.Fin();
        n.Init(44100.0f, kFrameLength);
        n.SetNewFilter(1, 1);
        std::vector<float*> outs;
        for (int32_t voie : {0, 4})
            for (int32_t port : {CNoise::kSortieBlanc, CNoise::kSortieRose, CNoise::kSortieType})
            {
                float* b = n.GetStructureEchangeSortie(port, voie)->signal;
                std::fill(b, b + kFrameLength, std::numeric_limits<float>::quiet_NaN());
                outs.push_back(b);
            }
        n.ActiveVoie(0, 1);
        n.ActiveVoie(4, 1);
        for (int32_t f = 0; f < 6; ++f)
        {
            n.Traitement();
            for (float* b : outs)
                rendered[i].insert(rendered[i].end(), b, b + kFrameLength);
        }
    }
    ASSERT_EQ(rendered[0].size(), rendered[1].size());
    EXPECT_EQ(std::memcmp(rendered[0].data(), rendered[1].data(), sizeof(float) * rendered[0].size()), 0);
}

TEST(CNoise, FrameAllocatesNothing)
{
    Rig rig;
    for (int32_t v = 0; v < CNoise::kSlots; ++v)
    {
        rig.take(CNoise::kSortieRose, v);
        rig.take(CNoise::kSortieType, v);
        rig.noise->ActiveVoie(v, 1);
    }
    rig.connect(CNoise::kPortChaos, 0.01f, 1.0f);
    rig.connect(CNoise::kPortNiveau, 0.5f, 1.0f, 3);
    test::AllocationCounter guard;
    for (int32_t f = 0; f < 20; ++f)
        rig.noise->Traitement();
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CNoise, EveryFilterChainAndSlotPatternRendersFiniteOutputs)
{
    for (int32_t mode = 0; mode < 16; ++mode)
    {
        SCOPED_TRACE(mode);
        Rig rig(mode < 8 ? 44100.0f : 96000.0f, kFrameLength, mode & 1, (mode >> 1) & 1);
        rig.noise->SetCouleur((mode & 4) != 0 ? 1.0f : -0.5f);
        std::vector<const float*> outs;
        for (int32_t v = 0; v < CNoise::kSlots; ++v)
        {
            outs.push_back(rig.take(CNoise::kSortieBlanc, v));
            outs.push_back(rig.take(CNoise::kSortieRose, v));
        }
        Source& chaos = rig.connect(CNoise::kPortChaos, 0.0f, 1.0f);
        for (int32_t f = 0; f < 60; ++f)
        {
            chaos.set(0.3f * std::sin(0.7f * static_cast<float>(f)));
            for (int32_t v = 0; v < CNoise::kSlots; ++v)
                rig.noise->ActiveVoie(v, ((f + v * mode) % 3) != 0 ? 1 : 0);
            rig.noise->Traitement();
            for (const float* o : outs)
                for (int32_t j = 0; j < kFrameLength; ++j)
                    ASSERT_TRUE(std::isfinite(o[j]) && std::fabs(o[j]) < 50.0f) << f;
        }
    }
}

} // namespace
} // namespace velto
