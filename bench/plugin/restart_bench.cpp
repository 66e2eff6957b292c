// What the engine's restart after a load adds to the blocks it lands in, on the audio thread: a plug-in on
// the built bundle picks a factory program, plays a second of 64-frame blocks at 44.1 kHz with no key down,
// and then the engine restarts between two blocks, as every load asks of it. Each block's thread CPU time is
// taken over the 22 blocks before the restart and the 22 from it (32 ms each; 22 blocks of 64 frames are 32
// engine frames, so both runs meet the engine's frames alike), and the figure of a block is the median over
// the iterations of its time after the restart less the median of the same block before it. The counters
// give the worst of those blocks (worst_block_ms), the block the restart lands in (restart_block_ms), the sum
// over all 22 (added_ms), the median block before the restart (block_ms), the voices kept active whose
// formant glides a restart runs ahead (kept_voices) and, for the worst block, what it added in the one
// iteration in ten that took longest (worst_block_p90_ms). A 64-frame block lasts 1.45 ms.
//
// Cases: the factory's Init (no voice kept active: the restart alone), Formant Talk Bass (a mono program: one
// voice kept active, its vowel on a 1 Hz LFO), and the same program with all sixteen voices on its one note,
// as the engine allows (the plug-in's menus give at most six a note).
#include "plugin_bench.h"

#include "engine/voice.h"
#include "factory-bank/factory_check.h"
#include "filters/formant_filter.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <string>
#include <vector>

namespace
{

using namespace velto;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 64;
constexpr int32_t kBlocks = 22; // 1408 frames: 32 engine frames of 44
constexpr int32_t kSettleBlocks = 690;
constexpr int32_t kMostBlocks = 1000; // a program change and its fade take a few dozen blocks

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

/// A plug-in whose timer the bench drives by hand, so that a load lands where the bench asks for it.
class Rig
{
public:
    Rig() : plugin_(bench::makePlugin("velto-restart-bench", &test::drivingHost, kRate)) {}

    CVelto& plugin() { return *plugin_; }

    /// Bank select and the program change, then blocks until the change and its fade are done.
    bool pick(const std::string& name)
    {
        const std::string folder = std::string(velto::build::kBundleDir) + "/Factory/";
        for (const factory::FactoryProgram& p : factory::factoryPrograms(folder))
        {
            if (p.name != name)
                continue;
            bench::sendMidi(*plugin_, {{0xB0, 0, static_cast<unsigned char>(p.msb)},
                                       {0xB0, 32, static_cast<unsigned char>(p.lsb)},
                                       {0xC0, static_cast<unsigned char>(p.program), 0}});
            for (int32_t i = 0;
                 i < kMostBlocks && (plugin_->programChangesHeard() != plugin_->programChangesReceived() ||
                                     plugin_->fade().FonduEnCours != 0);
                 ++i)
                block();
            return programName() == name;
        }
        return false;
    }

    std::string programName()
    {
        std::array<char, vst2::kMaxProgramNameChars + 1> text{};
        test::dispatch(*plugin_, vst2::effGetProgramName, 0, 0, text.data());
        return text.data();
    }

    /// One block; its thread CPU time in seconds.
    double block()
    {
        float* outputs[2] = {left_.data(), right_.data()};
        vst2::Descriptor* d = plugin_->getDescriptor();
        const double start = threadSeconds();
        d->processReplacing(d, nullptr, outputs, kBlock);
        return threadSeconds() - start;
    }

    /// The voices kept active whose formant filter is in use and follows a modulation.
    int32_t keptFormantVoices()
    {
        int32_t count = 0;
        for (int32_t v = 0; v < kVoiceCount; ++v)
            plugin_->engine().withVoice(v,
                                        [&](CSem& voice)
                                        {
                                            count += voice.activitePermanente != 0 &&
                                                             voice.filtreFormant().OnOff() != 0 &&
                                                             voice.filtreFormant().modulated()
                                                         ? 1
                                                         : 0;
                                        });
        return count;
    }

private:
    std::unique_ptr<CVelto> plugin_;
    std::array<float, kBlock> left_{}, right_{};
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void restart(benchmark::State& state, const std::string& program, int32_t voicesPerNote)
{
    Rig rig;
    if (!rig.pick(program))
    {
        state.SkipWithError(("no factory program " + program).c_str());
        return;
    }
    CAlgoVarn& engine = rig.plugin().engine();
    if (voicesPerNote > 1)
    {
        engine.SetNbrPolyphonie(voicesPerNote);
        engine.SelectModeJeux(engine.playType(), 0, voicesPerNote);
    }
    for (int32_t b = 0; b < kSettleBlocks; ++b)
        rig.block();
    std::array<std::vector<double>, kBlocks> before, after;
    for (auto _ : state)
    {
        for (int32_t b = 0; b < kBlocks; ++b)
            before[static_cast<std::size_t>(b)].push_back(rig.block());
        engine.DemandeRestart();
        for (int32_t b = 0; b < kBlocks; ++b)
            after[static_cast<std::size_t>(b)].push_back(rig.block());
    }
    std::array<double, kBlocks> added{};
    std::vector<double> all;
    for (int32_t b = 0; b < kBlocks; ++b)
    {
        const auto i = static_cast<std::size_t>(b);
        added[i] = median(after[i]) - median(before[i]);
        all.insert(all.end(), before[i].begin(), before[i].end());
    }
    const auto worst = static_cast<std::size_t>(std::max_element(added.begin(), added.end()) - added.begin());
    std::vector<double> worstTimes = after[worst];
    std::sort(worstTimes.begin(), worstTimes.end());
    double sum = 0.0;
    for (double a : added)
        sum += a;
    state.counters["worst_block_ms"] = 1000.0 * added[worst];
    state.counters["worst_block_p90_ms"] =
        1000.0 * (worstTimes[worstTimes.size() * 9 / 10] - median(before[worst]));
    state.counters["restart_block_ms"] = 1000.0 * added[0];
    state.counters["added_ms"] = 1000.0 * sum;
    state.counters["block_ms"] = 1000.0 * median(all);
    state.counters["kept_voices"] = rig.keptFormantVoices();
}

void RestartInit(benchmark::State& state)
{
    restart(state, "Init", 1);
}
void RestartFormantTalkBass(benchmark::State& state)
{
    restart(state, "Formant Talk Bass", 1);
}
void RestartFormantTalkBassSixteenVoices(benchmark::State& state)
{
    restart(state, "Formant Talk Bass", kVoiceCount);
}

BENCHMARK(RestartInit)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(RestartFormantTalkBass)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(RestartFormantTalkBassSixteenVoices)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace
