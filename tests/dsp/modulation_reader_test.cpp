// Product, sum and mixed modulation-port readers: per-sample and per-frame sources, the flags, the 2 ms
// smoother of per-frame sources, empty ports and the flush of the carried state.
#include "dsp/modulation_reader.h"

#include "dsp/constants.h"
#include "dsp/ports.h"
#include "dsp/signal_utils.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kShortFrame = 4; // hand-worked cases
constexpr float kHalf = 0.5f;      // a smoothing coefficient that is easy to follow by hand

// Sources with their own buffers and one port reading them.
class ReaderFixture
{
public:
    explicit ReaderFixture(int32_t frameLength = kShortFrame)
        : buffer(static_cast<size_t>(frameLength), kPoison), frame_(frameLength)
    {
        port.clear(&neutral_);
    }

    // A per-sample source holding `values` (one per sample of the frame).
    stEchangeAudio* perSample(std::vector<float> values)
    {
        const float fill = values.empty() ? 0.0f : values.back();
        values.resize(static_cast<size_t>(frame_), fill);
        return add(std::move(values), kCadenceSample);
    }
    // A per-frame source holding `value` in element 0 (the rest is garbage a reader must not touch).
    stEchangeAudio* perFrame(float value)
    {
        std::vector<float> values(static_cast<size_t>(frame_), kPoison);
        values[0] = value;
        return add(std::move(values), kCadenceTrame);
    }
    void connect(stEchangeAudio* source, float amount, int32_t bipolaire = 0, int32_t additif = 0)
    {
        const int32_t id = nextId_++;
        port.connect(source, id, bipolaire, additif);
        port.setAmount(id, amount);
    }

    void readProduct()
    {
        readProductPort(port.count, port.entries.data(), &flag, &state, buffer.data(), frame_, k);
    }
    void readSum(bool honour = true)
    {
        readSumPort(port.count, port.entries.data(), &flag, &state, buffer.data(), frame_, k, honour);
    }
    void readMixed(int32_t* snap = nullptr)
    {
        readMixedPort(port.count, port.entries.data(), &flag, &state, buffer.data(), frame_, k, snap);
    }

    static constexpr float kPoison = 123.0f;
    InputPort<kPortCapacity> port;
    int32_t flag = -1;
    float state = 0.0f;
    float k = kHalf;
    std::vector<float> buffer;

private:
    stEchangeAudio* add(std::vector<float> values, int32_t cadence)
    {
        buffers_.push_back(std::move(values));
        records_.emplace_back();
        initEchange(records_.back(), kTypeSortieSignal, cadence, kFormatNone, buffers_.back().data());
        return &records_.back();
    }

    int32_t frame_;
    int32_t nextId_ = 1;
    stEchangeAudio neutral_{};
    std::deque<std::vector<float>> buffers_;
    std::deque<stEchangeAudio> records_;
};

using Frame = std::vector<float>;

TEST(ModulationReader, EmptyPortReportsNoConnectionAndTheNeutralState)
{
    ReaderFixture product, sum, mixed;
    for (ReaderFixture* f : {&product, &sum, &mixed})
    {
        f->state = 0.3f;
    }
    product.readProduct();
    sum.readSum();
    mixed.readMixed();
    EXPECT_EQ(product.flag, 0);
    EXPECT_EQ(sum.flag, 0);
    EXPECT_EQ(mixed.flag, 0);
    EXPECT_EQ(product.state, 1.0f);
    EXPECT_EQ(sum.state, 0.0f);
    EXPECT_EQ(mixed.state, 1.0f);
    EXPECT_EQ(product.buffer, Frame(kShortFrame, ReaderFixture::kPoison)); // the buffer keeps its content
}

TEST(ModulationReader, PerSampleSourcesCombineByTheReaderRule)
{
    struct Source
    {
        float value;
        float amount;
        int32_t bipolaire;
        int32_t additif;
    };
    struct Case
    {
        const char* name;
        int rule; // 0 product, 1 sum, 2 sum without bipolar reading, 3 mixed
        std::vector<Source> sources;
        float expected;
    };
    const Case cases[] = {
        {"product multiplies u x amount", 0, {{0.5f, 2.0f, 0, 0}, {0.25f, 4.0f, 0, 0}}, 1.0f},
        {"product ignores both flags", 0, {{0.5f, 1.0f, 1, 1}}, 0.5f},
        {"sum adds", 1, {{0.5f, 2.0f, 0, 0}, {0.25f, 1.0f, 0, 0}}, 1.25f},
        {"sum reads bipolar 0.5 as 0", 1, {{0.5f, 1.0f, 1, 0}}, 0.0f},
        {"sum reads bipolar 1 as 1", 1, {{1.0f, 0.5f, 1, 0}}, 0.5f},
        {"bipolar code 2 reads unchanged", 1, {{0.25f, 1.0f, 2, 0}}, 0.25f},
        {"sum may ignore bipolaire", 2, {{0.5f, 1.0f, 1, 0}}, 0.5f},
        {"mixed: multiplicative first, additive adds", 3, {{0.5f, 2.0f, 0, 0}, {0.75f, 1.0f, 1, 1}}, 1.5f},
        {"mixed: additive first, multiplicative multiplies",
         3,
         {{0.75f, 1.0f, 1, 1}, {0.5f, 2.0f, 0, 0}},
         0.5f},
        {"mixed: bipolaire only on additive entries", 3, {{0.25f, 2.0f, 1, 0}}, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderFixture f;
        for (const Source& s : c.sources)
        {
            f.connect(f.perSample({s.value}), s.amount, s.bipolaire, s.additif);
        }
        switch (c.rule)
        {
        case 0:
            f.readProduct();
            break;
        case 1:
            f.readSum();
            break;
        case 2:
            f.readSum(false);
            break;
        default:
            f.readMixed();
            break;
        }
        EXPECT_EQ(f.flag, 1);
        EXPECT_EQ(f.buffer, Frame(kShortFrame, c.expected));
        EXPECT_EQ(f.state, c.expected); // no per-frame entry: the state is the last sample
    }
}

TEST(ModulationReader, PerSampleSourcesAreReadSampleBySample)
{
    ReaderFixture f;
    f.connect(f.perSample({1.0f, 2.0f, 3.0f, 4.0f}), 0.5f);
    f.connect(f.perSample({2.0f, 2.0f, 0.0f, 1.0f}), 1.0f);
    f.readProduct();
    EXPECT_EQ(f.buffer, (Frame{1.0f, 2.0f, 0.0f, 2.0f}));
    EXPECT_EQ(f.state, 2.0f);
}

TEST(ModulationReader, PerFrameSourcesPassTheOnePoleSmootherPerSample)
{
    // Worked by hand with k = 0.5 from state 0: S moves half-way to the target at each sample.
    ReaderFixture product, sum;
    product.connect(product.perFrame(0.5f), 2.0f); // P = 1 x (0.5 x 2)
    sum.connect(sum.perFrame(1.0f), 1.0f);         // P = 0 + 1
    product.state = 0.0f;
    product.readProduct();
    sum.readSum();
    const Frame expected{0.5f, 0.75f, 0.875f, 0.9375f};
    EXPECT_EQ(product.buffer, expected);
    EXPECT_EQ(sum.buffer, expected);
    EXPECT_EQ(sum.state, 0.9375f);

    // The next frame goes on from the carried state.
    sum.readSum();
    EXPECT_EQ(sum.buffer[0], 0.96875f);
}

TEST(ModulationReader, APerFrameGlideMovesWhileAStepMovesItAndHoldsWhereItStops)
{
    // From 1 toward the next float above it: three quarters of an ulp rounds up to the target, a quarter
    // rounds back to 1, where the glide then stays, short of its target.
    const float target = std::nextafter(1.0f, 2.0f);
    struct Case
    {
        float k;
        float expected;
    };
    for (const Case& c : {Case{0.75f, target}, Case{0.25f, 1.0f}})
    {
        SCOPED_TRACE(c.k);
        ReaderFixture sum;
        sum.k = c.k;
        sum.connect(sum.perFrame(target), 1.0f);
        sum.state = 1.0f;
        sum.readSum();
        EXPECT_EQ(sum.buffer, Frame(kShortFrame, c.expected));
        EXPECT_EQ(sum.state, c.expected);
    }
}

TEST(ModulationReader, PerFrameAndPerSampleSourcesCombine)
{
    // Per-frame part smoothed from state 1 toward P; the per-sample part multiplies it (product, mixed) or
    // adds to it (sum).
    ReaderFixture product, sum, mixed;
    product.connect(product.perFrame(0.5f), 1.0f);
    product.connect(product.perSample({2.0f}), 1.0f);
    product.state = 1.0f;
    product.readProduct();
    EXPECT_EQ(product.buffer, (Frame{1.5f, 1.25f, 1.125f, 1.0625f}));
    EXPECT_EQ(product.state, 0.53125f); // the smoother, not the last sample

    sum.connect(sum.perSample({0.25f}), 1.0f);
    sum.connect(sum.perFrame(1.0f), 1.0f);
    sum.readSum();
    EXPECT_EQ(sum.buffer, (Frame{0.75f, 1.0f, 1.125f, 1.1875f}));

    mixed.connect(mixed.perSample({0.5f}), 2.0f, 0, 1); // additive per-sample, first: writes 0.5 x 2
    mixed.connect(mixed.perFrame(0.5f), 1.0f);          // multiplicative per-frame: P = 0.5
    mixed.state = 0.5f;
    mixed.readMixed();
    EXPECT_EQ(mixed.buffer, Frame(kShortFrame, 0.5f));
}

TEST(ModulationReader, MixedPerFrameValueFollowsTheEntryOrder)
{
    // The snap flag starts the smoother at P itself, so the whole frame shows P.
    struct Source
    {
        float value;
        float amount;
        int32_t additif;
    };
    struct Case
    {
        const char* name;
        std::vector<Source> sources;
        float expected;
    };
    const Case cases[] = {
        {"multiplicative only", {{0.5f, 1.0f, 0}, {0.5f, 2.0f, 0}}, 0.5f},
        {"first additive replaces the product", {{0.5f, 1.0f, 0}, {0.25f, 1.0f, 1}}, 0.25f},
        {"later additive entries add", {{0.5f, 1.0f, 0}, {0.25f, 1.0f, 1}, {0.125f, 1.0f, 1}}, 0.375f},
        {"multiplicative after additive scales the sum", {{0.25f, 2.0f, 1}, {0.5f, 4.0f, 0}}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderFixture f;
        for (const Source& s : c.sources)
        {
            f.connect(f.perFrame(s.value), s.amount, 0, s.additif);
        }
        int32_t snap = 1;
        f.readMixed(&snap);
        EXPECT_EQ(snap, 0);
        EXPECT_EQ(f.buffer, Frame(kShortFrame, c.expected));
        EXPECT_EQ(f.state, c.expected);
    }
}

TEST(ModulationReader, SnapFlagIsKeptByAPortWithoutPerFrameSources)
{
    ReaderFixture f;
    f.connect(f.perSample({0.5f}), 1.0f);
    int32_t snap = 1;
    f.readMixed(&snap);
    EXPECT_EQ(snap, 1);
}

TEST(ModulationReader, AStepOfAPerFrameSourceReachesTheTwoMillisecondFractionByTheFrameEnd)
{
    const float sampleRate = 44100.0f;
    const float samplesPerMs = 0.001f * sampleRate;
    ReaderFixture f(kFrameLength);
    f.k = smoothingCoefficient(samplesPerMs, 2.0, 1);
    stEchangeAudio* source = f.perFrame(0.0f);
    f.connect(source, 1.0f);
    f.readSum();
    EXPECT_EQ(f.state, 0.0f);
    source->signal[0] = 1.0f;
    f.readSum();
    const double expected = 1.0 - std::exp(-44.0 / (2.0 * 44.1));
    EXPECT_NEAR(f.buffer[kFrameLength - 1], expected, 1e-5);
    EXPECT_LT(f.buffer[kFrameLength - 1], 0.95f); // not the full step
}

TEST(ModulationReader, AnEmptiedPortFadesANewPerFrameSourceInFromTheNeutralValue)
{
    ReaderFixture f;
    f.connect(f.perFrame(0.0f), 1.0f);
    f.readProduct();
    f.readProduct();
    ASSERT_LT(f.state, 0.5f);
    f.port.disconnect(1);
    f.readProduct();
    EXPECT_EQ(f.flag, 0);
    EXPECT_EQ(f.state, 1.0f);
    f.connect(f.perFrame(0.0f), 1.0f);
    f.readProduct();
    EXPECT_EQ(f.buffer[0], 0.5f); // from 1 half-way toward 0
}

TEST(ModulationReader, TinyCarriedStatesAreFlushedToZero)
{
    // Without the flush a state of 5e-38 would decay through denormals instead of being exactly 0.
    ReaderFixture f;
    f.connect(f.perFrame(0.0f), 1.0f);
    f.state = 5e-38f;
    f.readSum();
    EXPECT_EQ(f.buffer, Frame(kShortFrame, 0.0f));
    EXPECT_EQ(f.state, 0.0f);
}

TEST(ModulationReader, ReadingAllocatesNothing)
{
    ReaderFixture f(kFrameLength);
    f.connect(f.perFrame(0.5f), 1.0f, 1, 1);
    f.connect(f.perSample({0.25f}), 1.0f, 0, 0);
    f.connect(f.perSample({0.75f}), 1.0f, 1, 1);
    int32_t snap = 1;
    test::AllocationCounter guard;
    f.readProduct();
    f.readSum();
    f.readMixed(&snap);
    EXPECT_EQ(guard.count(), 0u);
}

TEST(SignalUtils, FlushSetsValuesStrictlyInsideTheThresholdToZero)
{
    struct Case
    {
        float in;
        float out;
    };
    const float nearest = 1e-37f; // lies just below 1e-37 in double
    const Case cases[] = {
        {5e-38f, 0.0f},   {-5e-38f, 0.0f},    {nearest, 0.0f}, {-nearest, 0.0f},
        {2e-37f, 2e-37f}, {-2e-37f, -2e-37f}, {1.0f, 1.0f},    {0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        float v = c.in;
        FlushDenormalFloat(&v);
        EXPECT_EQ(v, c.out) << c.in;
    }
    double d = 5e-39;
    FlushDenormalDouble(&d);
    EXPECT_EQ(d, 0.0);
    d = 2e-38;
    FlushDenormalDouble(&d);
    EXPECT_EQ(d, 2e-38);
}

TEST(SignalUtils, SmoothingCoefficientFollowsTheOnePoleLaw)
{
    const float samplesPerMs = 0.001f * 44100.0f;
    EXPECT_FLOAT_EQ(smoothingCoefficient(samplesPerMs, 10.0, 1),
                    static_cast<float>(1.0 - std::exp(-1.0 / 441.0)));
    EXPECT_FLOAT_EQ(smoothingCoefficient(samplesPerMs, 10.0, kFrameLength),
                    static_cast<float>(1.0 - std::exp(-44.0 / 441.0)));
}

} // namespace
} // namespace velto
