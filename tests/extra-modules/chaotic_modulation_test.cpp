// Tests of CChaox: seeding from the class-wide sequence, the four systems stepped by hand, step timing (free,
// tempo, rate input, reset), the level input, the gate with its delay and fade, hand-outs and the one-time
// clearing, the input lists, and real-time safety over every type.
#include "extra-modules/chaotic_modulation.h"

#include "dsp/constants.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

constexpr float kLowRate = 1000.0f; // one sample per ms keeps hand-worked values short
constexpr int32_t kShort = 4;

struct ChaoxSource
{
    std::vector<float> buffer = std::vector<float>(kShort, 0.0f);
    stEchangeAudio record;
    explicit ChaoxSource(float value = 0.0f)
    {
        initEchange(record, kTypeSortieSignal, kCadenceTrame, kFormatNone, buffer.data());
        set(value);
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

double seedStep(double v)
{
    return std::clamp(4.0 * static_cast<double>(0.999f) * v * (1.0 - v), 1e-6, 0.999999);
}

// A module whose constructed state x, y, z is known: the class-wide value is read just before construction.
struct Rig
{
    double x = 0.0, y = 0.0, z = 0.0;
    std::unique_ptr<CChaox> chaox;
    std::vector<std::unique_ptr<ChaoxSource>> sources;
    const float* out[3] = {nullptr, nullptr, nullptr};

    explicit Rig(float rate = kLowRate, int32_t block = kShort)
    {
        const double v = CChaox::valeurAleat();
        x = seedStep(v);
        y = seedStep(x);
        z = seedStep(y);
        chaox = std::make_unique<CChaox>();
        chaox->Init(rate, block);
        for (int32_t p = 0; p < 3; ++p)
        {
            out[p] = chaox->GetStructureEchangeSortie(CChaox::kSortieU + p)->signal;
        }
    }
    ChaoxSource& patch(int32_t port, float value, float amount, int32_t mode = 0)
    {
        sources.push_back(std::make_unique<ChaoxSource>(value));
        const auto id = static_cast<int32_t>(sources.size());
        chaox->ConnectionEntree(port, &sources.back()->record, id, mode, 0);
        chaox->AmountConnectionEntree(id, port, 0, amount);
        return *sources.back();
    }
    std::pair<float, float> uv() const
    {
        float u = 0.0f, v = 0.0f;
        chaox->GetChaox(&u, &v);
        return {u, v};
    }
    // Blocks (1-based) in which the published coordinates changed.
    std::vector<int32_t> stepBlocks(int32_t blocks)
    {
        std::vector<int32_t> steps;
        auto last = uv();
        for (int32_t b = 1; b <= blocks; ++b)
        {
            chaox->Traitement();
            const auto now = uv();
            if (now != last)
                steps.push_back(b);
            last = now;
        }
        return steps;
    }
};

TEST(CChaox, ConstructionAdvancesTheSharedSequenceSixTimesAndSeedsFromTheFirstThree)
{
    const double before = CChaox::valeurAleat();
    double v = before;
    for (int i = 0; i < 6; ++i)
        v = seedStep(v);
    const int64_t count = CChaox::instanceCount();
    {
        CChaox chaox;
        EXPECT_EQ(CChaox::valeurAleat(), v);
        EXPECT_EQ(CChaox::instanceCount(), count + 1);
    }
    EXPECT_EQ(CChaox::instanceCount(), count);
}

TEST(CChaox, LogisticPairStepsFromTheConstructedStateWithTheInitParameter)
{
    Rig rig;
    rig.chaox->Frequence(100.0f, 1.0); // free rate 500 Hz: a period of 2 samples, one step per block
    rig.chaox->Traitement();
    const double p = 0.999999999999999;
    const double u = std::clamp(4.0 * p * rig.x * (1.0 - rig.x), 1e-5, 0.9999);
    const double v = std::clamp(4.0 * p * rig.y * (1.0 - rig.y), 1e-9, 0.999999999);
    EXPECT_EQ(rig.uv().first, static_cast<float>(u));
    EXPECT_EQ(rig.uv().second, static_cast<float>(v));
    // Output smoothing over 0.1 ms at 4 samples per block is complete; gain and level are 1.
    const float k = static_cast<float>(1.0 - std::exp(-40.0));
    EXPECT_FLOAT_EQ(rig.out[0][0], k * static_cast<float>(u));
    EXPECT_FLOAT_EQ(rig.out[0][3], k * static_cast<float>(u));
    EXPECT_FLOAT_EQ(rig.out[1][2], k * static_cast<float>(v));
    EXPECT_FLOAT_EQ(rig.out[2][1], k * 0.5f);
}

struct MapCase
{
    const char* name;
    int32_t type;
    float shape;
    float shapeSum; // 0: no shape input
};

TEST(CChaox, EachMapTakesOneStepWithTheParameterOfItsShape)
{
    const MapCase cases[] = {
        {"logistic, shape 0", 0, 0.0f, 0.0f},
        {"logistic, shape pushed above 1", 0, 0.5f, 3.0f},
        {"linear map", 1, 0.25f, 0.0f},
        {"linear map, shape pushed below 0", 1, 0.5f, -4.0f},
        {"henon", 2, 1.0f, 0.0f},
        {"henon, shape modulated", 2, 0.4f, 0.5f},
    };
    for (const MapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.chaox->Frequence(100.0f, 1.0);
        rig.chaox->Type(c.type, c.shape, 0.1f);
        if (c.shapeSum != 0.0f)
            rig.patch(CChaox::kPortForme, 1.0f, c.shapeSum);
        rig.chaox->Traitement();
        const double s = static_cast<double>(
            c.shapeSum != 0.0f ? std::clamp(c.shape * (1.0f + c.shapeSum), 0.0f, 1.0f) : c.shape);
        double u = 0.0, v = 0.0;
        if (c.type == 0)
        {
            const double p = (3.5 + s * 0.4999999999989999) / 4.0;
            u = std::clamp(4.0 * p * rig.x * (1.0 - rig.x), 1e-5, 0.9999);
            v = std::clamp(4.0 * p * rig.y * (1.0 - rig.y), 1e-9, 0.999999999);
        }
        else if (c.type == 1)
        {
            // Seeds lie in (0, 1): below 0.5 the inner branch, else the outer one with s = +1.
            const double p = 0.95 + s * 0.14999999999900004;
            double x = 0.0, y = 0.0;
            if (rig.x < 0.5)
            {
                x = 1.5 * rig.x - p * rig.y;
                y = -p * rig.x + 0.5 * rig.y;
            }
            else
            {
                x = 0.5 * rig.x - p * rig.y + 0.5;
                y = p * rig.x + 0.5 * rig.y - p;
            }
            u = std::clamp((1.5 + x) / 3.0, 0.0, 1.0);
            v = std::clamp((1.5 + y) / 3.0, 0.0, 1.0);
        }
        else
        {
            const double a = 0.85 + s * 0.3499999999990001;
            u = std::clamp((2.0 + a - rig.x * rig.x + 0.4 * rig.y) / 4.0, 0.0, 1.0);
            v = std::clamp((2.0 + rig.x) / 4.0, 0.0, 1.0);
        }
        EXPECT_FLOAT_EQ(rig.uv().first, static_cast<float>(u));
        EXPECT_FLOAT_EQ(rig.uv().second, static_cast<float>(v));
    }
}

// The Lorenz step against a fine integration of the same system: a fourth-order step of 0.01 differs from
// the true flow by well under 1e-6 of the unit range.
TEST(CChaox, LorenzStepIsAFourthOrderStepOfTheSystem)
{
    Rig rig;
    rig.chaox->Frequence(100.0f, 1.0);
    rig.chaox->Type(3, 0.2667f, 0.1f); // rho = 28
    const double rho = 20.0 + static_cast<double>(0.2667f) * 30.0;
    double s[3] = {rig.x, rig.y, rig.z};
    const auto f = [rho](const double(&q)[3], double(&d)[3])
    {
        d[0] = 10.0 * (q[1] - q[0]);
        d[1] = rho * q[0] - q[0] * q[2] - q[1];
        d[2] = q[0] * q[1] - 8.0 / 3.0 * q[2];
    };
    for (int block = 0; block < 3; ++block)
    {
        for (int sub = 0; sub < 1000; ++sub)
        {
            const double h = 1e-5;
            double k1[3], k2[3], k3[3], k4[3], t[3];
            f(s, k1);
            for (int i = 0; i < 3; ++i)
                t[i] = s[i] + 0.5 * h * k1[i];
            f(t, k2);
            for (int i = 0; i < 3; ++i)
                t[i] = s[i] + 0.5 * h * k2[i];
            f(t, k3);
            for (int i = 0; i < 3; ++i)
                t[i] = s[i] + h * k3[i];
            f(t, k4);
            for (int i = 0; i < 3; ++i)
                s[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
        }
        rig.chaox->Traitement();
        EXPECT_NEAR(rig.uv().first, (15.0 + s[0]) / 30.0, 1e-6);
        EXPECT_NEAR(rig.uv().second, (20.0 + s[1]) / 40.0, 1e-6);
    }
}

std::vector<int32_t> every(int32_t first, int32_t stride, int32_t last)
{
    std::vector<int32_t> blocks;
    for (int32_t b = first; b <= last; b += stride)
        blocks.push_back(b);
    return blocks;
}

struct TimingCase
{
    const char* name;
    int32_t type;
    float rate;                 // Frequence argument (the free rate is 5 x this)
    double factor;              // sync factor
    int32_t sync;               // sync flag, tempo 120
    float rateSum;              // semitones on the rate input
    int32_t blocks;             // blocks of 4 samples at 1 kHz
    std::vector<int32_t> steps; // blocks (1-based) that step
};

TEST(CChaox, StepsOncePerPeriodOfTheFreeTempoOrModulatedRate)
{
    const TimingCase cases[] = {
        // 5 Hz: a period of 200 samples, which the accumulator must exceed.
        {"free 5 Hz", 0, 1.0f, 1.0, 0, 0.0f, 260, every(51, 50, 260)},
        // The Lorenz system steps ten times as often: 20 samples (watched while its coordinates stay inside
        // their windows).
        {"lorenz free 5 Hz", 3, 1.0f, 1.0, 0, 0.0f, 120, every(6, 5, 120)},
        // 120 bpm x 2 = 4 Hz: 250 samples, so the remainder alternates.
        {"tempo, factor 2", 0, 1.0f, 2.0, 1, 0.0f, 260, {63, 126, 188, 251}},
        // 120 bpm / 2 = 1 Hz: 1000 samples.
        {"tempo, factor -2", 0, 1.0f, -2.0, 1, 0.0f, 260, {251}},
        {"tempo, factor 0 never steps", 0, 1.0f, 0.0, 1, 0.0f, 260, {}},
        // +12 semitones on 2.5 Hz: the ratio 1.0594631 lies just above the twelfth root of two, so the rate
        // is a hair over 5 Hz and the period just under 200 samples.
        {"rate input +12", 0, 0.5f, 1.0, 0, 12.0f, 260, every(50, 50, 260)},
        // Far above the block rate: still one step per block.
        {"rate above the block rate", 1, 1000.0f, 1.0, 0, 0.0f, 260, every(1, 1, 260)},
    };
    for (const TimingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.chaox->Type(c.type, 0.5f, 0.1f);
        rig.chaox->FrequenceSynchro(c.sync, 120.0f);
        rig.chaox->Frequence(c.rate, c.factor);
        if (c.rateSum != 0.0f)
            rig.patch(CChaox::kPortFrequence, 1.0f, c.rateSum);
        EXPECT_EQ(rig.stepBlocks(c.blocks), c.steps);
    }
}

TEST(CChaox, ReductionByVariationSlowsTheFreeRate)
{
    Rig rig;
    rig.chaox->Frequence(1.0f, 1.0);
    rig.chaox->SetReglage(2.5f);
    const double factor = static_cast<float>(1.0 - CChaox::valeurAleat() * static_cast<double>(2.5f * 0.2f));
    const double period = 1000.0 / static_cast<double>(static_cast<float>(10.0 * 0.5 * factor));
    const std::vector<int32_t> steps = rig.stepBlocks(400);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], static_cast<int32_t>(std::floor(period / 4.0)) + 1);
}

TEST(CChaox, AResetHeldHighStepsOnlyWhenABlockExceedsThePeriod)
{
    Rig slow;
    ChaoxSource reset(1.0f);
    slow.chaox->ConnectionTrigg(CChaox::kTriggReset, &reset.record);
    slow.chaox->Frequence(1.0f, 1.0); // 200-sample period
    EXPECT_TRUE(slow.stepBlocks(120).empty());
    reset.set(0.3f); // not above 0.4: the accumulator runs on from the 4 samples of the last block
    EXPECT_EQ(slow.stepBlocks(60), std::vector<int32_t>{50});

    Rig fast;
    fast.chaox->ConnectionTrigg(CChaox::kTriggReset, &reset.record);
    reset.set(1.0f);
    fast.chaox->Frequence(100.0f, 1.0); // 2-sample period
    EXPECT_EQ(fast.stepBlocks(5).size(), 5u);
}

struct LevelCase
{
    const char* name;
    int32_t mode;
    float source;
    float amount;
    float sum;
};

TEST(CChaox, LevelInputSumsByModeAndSmoothsWithAnEightMillisecondStep)
{
    const LevelCase cases[] = {
        {"plain", 0, 0.5f, 0.8f, 0.4f},
        {"unipolar, positive amount", 2, 0.5f, 1.0f, 0.75f},
        {"unipolar, negative amount", 2, 0.5f, -1.0f, 0.25f},
        {"bipolar flag is plain here", 1, 0.5f, -1.0f, -0.5f},
    };
    const float k = static_cast<float>(1.0 - std::exp(-4.0 / 8.0));
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.patch(CChaox::kPortNiveau, c.source, c.amount, c.mode);
        rig.chaox->Traitement();
        // Output 7 carries 0.5 x gain x level, the output smoothing being complete.
        const float level = 1.0f - k * (1.0f - c.sum);
        EXPECT_NEAR(rig.out[2][0], 0.5f * std::max(level, 0.0f), 1e-6f);
    }
}

TEST(CChaox, ANegativeLevelSettlesAtZeroNotBelow)
{
    Rig rig;
    rig.patch(CChaox::kPortNiveau, 1.0f, -1.0f);
    for (int b = 0; b < 10; ++b)
        rig.chaox->Traitement();
    EXPECT_EQ(rig.out[0][0], 0.0f);
    EXPECT_EQ(rig.out[2][3], 0.0f);
}

TEST(CChaox, GateRestartsTheGainAndFadesInAfterTheDelay)
{
    Rig rig;
    ChaoxSource gate(0.0f);
    rig.chaox->ConnectionTrigg(CChaox::kTriggGate, &gate.record);
    rig.chaox->Delay(8.0f, 4.0f); // two blocks of delay; fade coefficient 1 - exp(-1)
    const float k = static_cast<float>(1.0 - std::exp(-1.0));
    // Output 7 shows 0.5 x the gain left by the previous block.
    struct Step
    {
        float gate;
        float gain;
    };
    const float g1 = k;
    const float g2 = g1 + (1.0f - g1) * k;
    const Step steps[] = {
        {0.0f, 1.0f},             // off from the start: the gain keeps the output level
        {0.5f, 1.0f},             // rise: the gain restarts from 0 after this block
        {0.5f, 0.0f},             // gate blocks 2: still within the delay
        {0.5f, 0.0f},             // gate blocks 3 > 2: the fade starts
        {0.3f, g1},               // between the thresholds: still on
        {0.05f, g2},              // off: the gain freezes
        {0.05f, g2},  {0.5f, g2}, // a new rise restarts from 0
        {0.5f, 0.0f},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        gate.set(steps[i].gate);
        rig.chaox->Traitement();
        EXPECT_NEAR(rig.out[2][0], 0.5f * steps[i].gain, 1e-6f);
    }
}

TEST(CChaox, WithoutAGateTheGainFollowsTheOutputLevel)
{
    Rig rig;
    rig.chaox->OutLevel(0.25f);
    rig.chaox->Traitement(); // the new level reaches the gain at the end of this block
    rig.chaox->Traitement();
    EXPECT_NEAR(rig.out[2][0], 0.5f * 0.25f, 1e-7f);
}

TEST(CChaox, LastReleaseClearsCoordinatesAndOutputsOnce)
{
    Rig rig;
    rig.chaox->Frequence(100.0f, 1.0);
    rig.chaox->Traitement();
    for (int32_t p = 0; p < 3; ++p)
        rig.chaox->LibereStructureEchangeSortie(CChaox::kSortieU + p);
    EXPECT_EQ(rig.chaox->OnOff(), 0);
    rig.chaox->Traitement();
    EXPECT_EQ(rig.uv(), std::make_pair(0.0f, 0.0f));
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(rig.out[p][3], 0.0f);
    // Later blocks leave the buffers alone.
    float* buffer = const_cast<float*>(rig.out[0]);
    buffer[0] = 7.0f;
    rig.chaox->Traitement();
    EXPECT_EQ(buffer[0], 7.0f);
}

TEST(CChaox, OnlyOutputsInUseAreWritten)
{
    Rig rig;
    rig.chaox->LibereStructureEchangeSortie(CChaox::kSortieV);
    float* v = const_cast<float*>(rig.out[1]);
    std::fill(v, v + kShort, std::numeric_limits<float>::quiet_NaN());
    rig.chaox->Traitement();
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_FALSE(std::isnan(rig.out[0][0]));
    EXPECT_EQ(rig.chaox->OnOff(), 1);
}

TEST(CChaox, PortsAnswerAndCapTheirListsAtFourEntries)
{
    Rig rig;
    ChaoxSource one(1.0f);
    EXPECT_EQ(rig.chaox->ConnectionEntree(3, &one.record, 1, 0, 0), -1);
    EXPECT_EQ(rig.chaox->GetStructureEchangeSortie(4), nullptr);
    EXPECT_EQ(rig.chaox->GetStructureEchangeSortie(8), nullptr);
    // Four live entries of the level port: the fifth answers 1 and adds nothing.
    for (int32_t id = 1; id <= 4; ++id)
    {
        EXPECT_EQ(rig.chaox->ConnectionEntree(CChaox::kPortNiveau, &one.record, id, 0, 0), 0);
        rig.chaox->AmountConnectionEntree(id, CChaox::kPortNiveau, 0, 0.125f);
    }
    EXPECT_EQ(rig.chaox->ConnectionEntree(CChaox::kPortNiveau, &one.record, 5, 0, 0), 1);
    rig.chaox->AmountConnectionEntree(5, CChaox::kPortNiveau, 0, 10.0f);
    rig.chaox->DeconnectionEntree(CChaox::kPortNiveau, 99); // absent: nothing changes
    for (int b = 0; b < 200; ++b)
        rig.chaox->Traitement();
    EXPECT_NEAR(rig.out[2][0], 0.5f * 0.5f, 1e-5f);
    rig.chaox->DeconnectionEntree(CChaox::kPortNiveau, 1);
    rig.chaox->DeconnectionEntree(CChaox::kPortNiveau, 2);
    for (int b = 0; b < 200; ++b)
        rig.chaox->Traitement();
    EXPECT_NEAR(rig.out[2][0], 0.5f * 0.25f, 1e-5f);
}

TEST(CChaox, ATypeOutsideTheRangeIsHeldAtTheNearerEnd)
{
    Rig lorenz;
    lorenz.chaox->Type(9, 0.5f, 0.1f);
    lorenz.chaox->Frequence(1.0f, 1.0);
    EXPECT_EQ(lorenz.stepBlocks(12), (std::vector<int32_t>{6, 11}));
    Rig logistic;
    logistic.chaox->Type(-3, 0.0f, 0.1f);
    logistic.chaox->Frequence(100.0f, 1.0);
    logistic.chaox->Traitement();
    const double p = 3.5 / 4.0;
    EXPECT_FLOAT_EQ(logistic.uv().first,
                    static_cast<float>(std::clamp(4.0 * p * logistic.x * (1.0 - logistic.x), 1e-5, 0.9999)));
}

// Each type runs, then hands its state to the next two types, whose limits bring it back into their ranges.
TEST(CChaox, EveryTypeRunsBoundedWithoutAllocatingAndWritesWholeBlocks)
{
    for (int32_t type = 0; type <= 3; ++type)
    {
        SCOPED_TRACE(type);
        Rig rig(44100.0f, kFrameLength);
        ChaoxSource gate(1.0f), reset(0.0f), shape(0.7f), rate(0.3f);
        rig.chaox->ConnectionTrigg(CChaox::kTriggGate, &gate.record);
        rig.chaox->ConnectionTrigg(CChaox::kTriggReset, &reset.record);
        rig.chaox->ConnectionEntree(CChaox::kPortForme, &shape.record, 1, 0, 0);
        rig.chaox->AmountConnectionEntree(1, CChaox::kPortForme, 0, 2.0f);
        rig.chaox->ConnectionEntree(CChaox::kPortFrequence, &rate.record, 2, 0, 0);
        rig.chaox->AmountConnectionEntree(2, CChaox::kPortFrequence, 0, 40.0f);
        rig.chaox->Type(type, 0.9f, 1.0f);
        rig.chaox->Frequence(50.0f, 1.0);
        rig.chaox->Delay(5.0f, 2.0f);
        test::AllocationCounter counter;
        for (int b = 0; b < 3000; ++b)
        {
            for (int32_t p = 0; p < 3; ++p)
                std::fill(const_cast<float*>(rig.out[p]), const_cast<float*>(rig.out[p]) + kFrameLength,
                          std::numeric_limits<float>::quiet_NaN());
            if (b == 1500 || b == 2250)
                rig.chaox->Type((type + b / 750 - 1) % 4, 0.6f, 1.0f);
            shape.set(static_cast<float>(b % 7) * 0.3f - 0.5f);
            reset.set(b % 97 == 0 ? 1.0f : 0.0f);
            rig.chaox->Traitement();
            for (int32_t p = 0; p < 3; ++p)
            {
                for (int32_t i = 0; i < kFrameLength; ++i)
                {
                    ASSERT_GE(rig.out[p][i], 0.0f) << b;
                    ASSERT_LE(rig.out[p][i], 1.0f) << b;
                }
            }
        }
        EXPECT_EQ(counter.count(), 0u);
    }
}

TEST(CChaox, ChgtFreqRescalesTheStepPeriod)
{
    Rig rig;
    rig.chaox->Frequence(1.0f, 1.0);
    rig.chaox->ChgtFreq(2000.0f); // 400 samples at 4 a block
    EXPECT_EQ(rig.stepBlocks(110), std::vector<int32_t>{101});
}

} // namespace
} // namespace velto
