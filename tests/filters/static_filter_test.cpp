// CFiltreStatique: its one audio port, activity, restart, the response choice and real-time safety.
#include "filters/static_filter.h"

#include "dsp/constants.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velto::test
{
namespace
{

constexpr int32_t kId = 3;

struct StaticRig
{
    CFiltreStatique module;
    // The module reads this buffer through source, so rewriting it before each Traitement is how
    // every test feeds the module a new frame.
    std::vector<float> input = std::vector<float>(kFrameLength, 0.0f);
    stEchangeAudio source{};
    stEchangeAudio* output = nullptr;

    explicit StaticRig(bool connect = true)
    {
        module.Init(44100.0f, kFrameLength);
        initEchange(source, kTypeSortieSignal, kCadenceSample, kFormatBipolar, input.data());
        // Tests pass false to leave the audio port unpatched; the output structure is still taken
        // and the module still switched on.
        if (connect)
        {
            module.ConnectionEntree(CFiltreStatique::kPortAudio, &source, kId, 0, 0);
            // A connection amount of 1.0 for source kId on the audio port.
            module.AmountConnectionEntree(kId, CFiltreStatique::kPortAudio, 0, 1.0f);
        }
        output = module.GetStructureEchangeSortie();
        module.Actif(1);
    }
    // Writes sin(0.3·i + phase) into the input, so phase 0 gives 0 at i = 0 and about 0.2955 at i
    // = 1. It runs one Traitement and returns a copy of the output, which the next frame would
    // otherwise overwrite.
    std::vector<float> frame(float phase)
    {
        for (int i = 0; i < kFrameLength; ++i)
        {
            input[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i) + phase);
        }
        module.Traitement();
        return std::vector<float>(output->signal, output->signal + kFrameLength);
    }
};

TEST(CFiltreStatique, UnpatchedModuleOutputsSilence)
{
    StaticRig rig(false);
    // The buffer is preset to 1.0, so the zeros checked below must have been written by
    // Traitement.
    std::fill(rig.output->signal, rig.output->signal + kFrameLength, 1.0f);
    rig.module.Traitement();
    for (int i = 0; i < kFrameLength; ++i)
    {
        EXPECT_EQ(rig.output->signal[i], 0.0f);
    }
}

TEST(CFiltreStatique, FlatShelfPassesItsInputOnceTheAmountHasSettled)
{
    StaticRig rig;
    rig.module.Restart(); // snaps the amount
    const std::vector<float> out = rig.frame(0.0f);
    for (int i = 0; i < kFrameLength; ++i)
    {
        EXPECT_NEAR(out[static_cast<size_t>(i)], rig.input[static_cast<size_t>(i)], 1e-6) << i;
    }
}

TEST(CFiltreStatique, ASecondConnectionLeavesTheFirstTheOnlyOneThatSounds)
{
    StaticRig rig;
    std::vector<float> other(kFrameLength, 5.0f);
    stEchangeAudio second{};
    initEchange(second, kTypeSortieSignal, kCadenceSample, kFormatBipolar, other.data());
    // The second connection reports 1, but NbrEntreeAudio stays at 1 and the output still matches
    // input, not the constant 5.0 of other.
    EXPECT_EQ(rig.module.ConnectionEntree(CFiltreStatique::kPortAudio, &second, kId + 1, 0, 0), 1);
    EXPECT_EQ(rig.module.NbrEntreeAudio, 1);
    EXPECT_EQ(rig.module.ConnectionEntree(4, &second, kId + 2, 0, 0), 0); // other ports store nothing
    EXPECT_EQ(rig.module.NbrEntreeAudio, 1);
    rig.module.Restart();
    const std::vector<float> out = rig.frame(0.0f);
    EXPECT_NEAR(out[10], rig.input[10], 1e-6);
}

TEST(CFiltreStatique, SetFiltreChoosesTheResponseAndPassesQThenGain)
{
    struct Case
    {
        int32_t type, reponse;
    };
    // Types 0, 1, 2 and 3 give responses 10, 7, 11 and 6; the out-of-range types -1 and 9 give 6,
    // the same as type 3.
    const Case cases[] = {{0, 10}, {1, 7}, {2, 11}, {3, 6}, {-1, 6}, {9, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        StaticRig rig;
        rig.module.SetFiltre(500.0f, 2.0f, -3.0f, c.type);
        // The response is checked only after one frame has been processed.
        rig.frame(0.0f);
        EXPECT_EQ(rig.module.filtre().TypeFiltre, c.reponse) << c.type;
        EXPECT_EQ(rig.module.filtre().Q, 2.0f);
        EXPECT_EQ(rig.module.filtre().Gain, -3.0f);
    }
}

TEST(CFiltreStatique, RestartGivesAFreshModulesOutputIntoAPoisonedBuffer)
{
    // Both rigs get the same settings and the same number of frames, but fresh only ever processes
    // silence. After Restart they must produce identical output.
    StaticRig used, fresh;
    for (StaticRig* r : {&used, &fresh})
    {
        r->module.SetFiltre(3000.0f, 1.0f, 9.0f, 0);
    }
    for (int f = 0; f < 300; ++f)
    {
        used.frame(static_cast<float>(f));
        fresh.module.Traitement(); // fresh runs the same frames on silence
        std::fill(fresh.input.begin(), fresh.input.end(), 0.0f);
    }
    for (StaticRig* r : {&used, &fresh})
    {
        r->module.Restart();
        // Filling the output with NaN shows that Traitement writes every sample. Any NaN carried
        // over would make the byte comparison fail.
        std::fill(r->output->signal, r->output->signal + kFrameLength,
                  std::numeric_limits<float>::quiet_NaN());
    }
    for (int f = 0; f < 5; ++f)
    {
        const std::vector<float> a = used.frame(0.5f * static_cast<float>(f));
        const std::vector<float> b = fresh.frame(0.5f * static_cast<float>(f));
        // memcmp demands bit-identical frames, which is stricter than EXPECT_NEAR.
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << f;
    }
}

TEST(CFiltreStatique, StoppingClearsTheOutputOnce)
{
    StaticRig rig;
    rig.frame(0.0f);
    // Releasing the output switches the module off (OnOff becomes 0) and zeroes its buffer once.
    rig.module.LibereStructureEchangeSortie();
    EXPECT_EQ(rig.module.OnOff(), 0);
    for (int i = 0; i < kFrameLength; ++i)
    {
        EXPECT_EQ(rig.output->signal[i], 0.0f);
    }
    rig.output->signal[0] = 2.0f; // a stopped module leaves its buffer alone afterwards
    rig.module.Traitement();
    EXPECT_EQ(rig.output->signal[0], 2.0f);
}

TEST(CFiltreStatique, FrameAllocatesNothing)
{
    StaticRig rig;
    rig.module.SetFiltre(8000.0f, 0.7f, 6.0f, 0);
    // The counter is created after all setup, so only allocations made by these 20 Traitement
    // calls are counted.
    AllocationCounter guard;
    for (int f = 0; f < 20; ++f)
    {
        rig.module.Traitement();
    }
    EXPECT_EQ(guard.count(), 0u);
}

// Traitement and Restart are called before Init, and Fin is called twice; the test passes if none
// of these crashes and Init returns 0.
TEST(CFiltreStatique, UnusedBeforeInitAndAfterFin)
{
    CFiltreStatique module;
    module.Traitement();
    module.Restart();
    EXPECT_EQ(module.Init(44100.0f, kFrameLength), 0);
    module.Fin();
    module.Traitement();
    module.Fin();
    SUCCEED();
}

} // namespace
} // namespace velto::test
