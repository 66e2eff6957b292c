// Cost of the modulation-port readers and of the delay line's writes and reads, in time per sample.
#include "dsp/constants.h"
#include "dsp/delay_line.h"
#include "dsp/modulation_reader.h"
#include "dsp/ports.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

using namespace velto;

// "per_sample" is the time of one sample (seconds, shown with an SI prefix: n = nanoseconds).
void reportPerSample(benchmark::State& state, int64_t samplesPerIteration)
{
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by elapsed
    // time, giving samples per second, and kInvert turns that into seconds per sample. For
    // example, 1000 iterations of 44 samples in 4.4 ms give 10 million samples per second, shown
    // as 100 ns.
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(samplesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A port with three per-sample sources and one per-frame source, additive and multiplicative mixed.
struct ReaderSetup
{
    // One frame of source signal for each of the four connected records.
    std::array<std::array<float, kFrameLength>, 4> buffers{};
    // Each record points at the buffer with the same index.
    std::array<stEchangeAudio, 4> records{};
    stEchangeAudio neutral{};
    InputPort<kPortCapacity> port;
    std::array<float, kFrameLength> out{};
    // flag and stateValue go to every reader call by address and persist across iterations, so
    // each call starts from what the previous call left.
    int32_t flag = 0;
    float stateValue = 0.0f;

    ReaderSetup()
    {
        // Clears the port before the four connections are added.
        port.clear(&neutral);
        for (size_t s = 0; s < buffers.size(); ++s)
        {
            for (int32_t j = 0; j < kFrameLength; ++j)
            {
                // The values stay within 0.25 to 0.75, and the offset s makes the four buffers
                // differ. For example, j = 0 and s = 0 give 0.5.
                buffers[s][static_cast<size_t>(j)] =
                    0.5f + 0.25f * std::sin(0.1f * static_cast<float>(j + s));
            }
            // Only the record with s == 3 uses the frame cadence, which makes three per-sample
            // sources and one per-frame source.
            initEchange(records[s], kTypeSortieSignal, s == 3 ? kCadenceTrame : kCadenceSample, kFormatNone,
                        buffers[s].data());
            // The ids run from 1 to 4, and the same id is given again to setAmount.
            const int32_t id = static_cast<int32_t>(s) + 1;
            // The last two arguments alternate 0, 1, 0, 1 over the four sources, giving the mix
            // described above the struct.
            port.connect(&records[s], id, static_cast<int32_t>(s % 2), static_cast<int32_t>(s % 2));
            port.setAmount(id, 0.8f);
        }
    }
};

constexpr float kCoeff2ms = 0.0113f; // about 2 ms at 44.1 kHz

void BM_ReadProduct(benchmark::State& state)
{
    // Each benchmark builds its own setup, so no reader state carries over from another benchmark.
    ReaderSetup r;
    for (auto _ : state)
    {
        // The reader takes the port's count and entry array directly, and each call covers one
        // whole frame.
        readProductPort(r.port.count, r.port.entries.data(), &r.flag, &r.stateValue, r.out.data(),
                        kFrameLength, kCoeff2ms);
        benchmark::DoNotOptimize(r.out.data());
    }
    // One call per iteration, so each iteration counts kFrameLength samples.
    reportPerSample(state, kFrameLength);
}
BENCHMARK(BM_ReadProduct);

void BM_ReadSum(benchmark::State& state)
{
    ReaderSetup r;
    for (auto _ : state)
    {
        readSumPort(r.port.count, r.port.entries.data(), &r.flag, &r.stateValue, r.out.data(), kFrameLength,
                    kCoeff2ms);
        benchmark::DoNotOptimize(r.out.data());
    }
    reportPerSample(state, kFrameLength);
}
BENCHMARK(BM_ReadSum);

void BM_ReadMixed(benchmark::State& state)
{
    ReaderSetup r;
    for (auto _ : state)
    {
        readMixedPort(r.port.count, r.port.entries.data(), &r.flag, &r.stateValue, r.out.data(), kFrameLength,
                      kCoeff2ms);
        benchmark::DoNotOptimize(r.out.data());
    }
    reportPerSample(state, kFrameLength);
}
BENCHMARK(BM_ReadMixed);

// One write and one read per sample on a 1000 ms line at 44.1 kHz, reading 12.3 ms back, by read type.
void BM_FifoWriteRead(benchmark::State& state)
{
    // The read type comes from DenseRange(1, 6) below.
    const auto type = static_cast<int32_t>(state.range(0));
    CGestionFifo line;
    line.Init(44100.0f, 1000.0f);
    line.SetTaileBBD(1024);
    // The input frame is computed once, outside the timed loop.
    std::vector<double> input(kFrameLength);
    for (int32_t j = 0; j < kFrameLength; ++j)
    {
        input[static_cast<size_t>(j)] = std::sin(0.05 * j);
    }
    // Every read is added into sink, so the compiler cannot drop the reads.
    double sink = 0.0;
    for (auto _ : state)
    {
        for (int32_t j = 0; j < kFrameLength; ++j)
        {
            // The write comes before the read on each sample, so every read sees the line with the
            // current sample already in it.
            line.EntreeFifo(input[static_cast<size_t>(j)]);
            // The switch sits inside the sample loop, so each read type's time includes the same
            // branch cost.
            switch (type)
            {
            case 1:
                sink += line.SortieFifoLineaire(12.3f);
                break;
            case 2:
                sink += line.SortieFifoPasseTout(12.3f);
                break;
            case 3:
                sink += line.SortieFifoSpline(12.3f);
                break;
            case 4:
                sink += line.SortieFifoSplineInverse(12.3f);
                break;
            case 5:
                sink += line.SortieFifoTronc(12.3f);
                break;
            // Reached by argument 6.
            default:
                sink += line.SortieFifoBBD1(12.3f);
                break;
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    reportPerSample(state, kFrameLength);
    // Fin runs after the counter is set, outside the timed loop.
    line.Fin();
}
// 1 linear, 2 all-pass, 3 spline, 4 inverse spline, 5 truncation, 6 BBD.
BENCHMARK(BM_FifoWriteRead)->DenseRange(1, 6);

} // namespace
