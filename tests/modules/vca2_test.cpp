// Tests of CVca2: its Version switch and clamped law, the product reader, and per-frame audio.
#include "modules/vca2.h"

#include "support/allocation_counter.h"
#include "support/exchange_source.h"
#include "support/instance_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

// These constants match the CVca1 tests. kFrame is tied to the shared source length by the
// static_assert.
constexpr float kRate = 44100.0f;
constexpr int32_t kFrame = 44;

static_assert(kFrame == kFrameLength, "the shared test source holds one engine frame");
using Source = test::ExchangeSource;

// The fixture initialises the mixer and keeps its output exchange record. The amount in connect
// defaults to 1 and is keyed by both id and port.
struct Rig
{
    CVca2 mix;
    stEchangeAudio* out = nullptr;
    Rig()
    {
        mix.Init(kRate, kFrame);
        out = mix.GetStructureEchangeSortie();
    }
    void connect(int32_t port, Source& source, int32_t id, float amount = 1.0f)
    {
        mix.ConnectionEntree(port, &source.record, id, 0, 0);
        mix.AmountConnectionEntree(id, port, 0, amount);
    }
    std::vector<float> frame()
    {
        mix.Traitement();
        return std::vector<float>(out->signal, out->signal + kFrame);
    }
};

constexpr int32_t kAudio0 = CVca2::kPortAudio0; // 3
// The next audio port, which carries the second channel.
constexpr int32_t kAudio1 = CVca2::kPortAudio0 + 1;

TEST(CVca2, VersionSequenceSelectsTheLevelLaw)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> versions;
        float level;
        float modulation;
        float factor;
    };
    const Case cases[] = {
        {"0: level + m", {0}, 0.5f, 0.75f, 1.25f},
        {"1: level x (1 + m)", {1}, 0.5f, 0.75f, 0.875f},
        {"2: clamped to 1", {2}, 0.5f, 0.75f, 1.0f},
        {"2: clamped to 0", {2}, 0.5f, -0.75f, 0.0f},
        {"2 then 1", {2, 1}, 0.5f, 0.75f, 0.875f},
        {"2, 1, then 0 keeps the clamp", {2, 1, 0}, 0.5f, 0.75f, 1.0f},
        {"clamp with level 1 and m 0.5 passes the channel", {2}, 1.0f, 0.5f, 1.0f},
    };
    // The audio is a ramp, so every sample is checked against audio × factor. For level 0.5 and m
    // 0.75: Version 0 gives 1.25, Version 1 gives 0.5 × 1.75 = 0.875, and Version 2 limits 1.25 to
    // 1 and −0.25 to 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        Source audio;
        Source mod;
        audio.ramp(-1.0f, 0.05f);
        mod.set(c.modulation);
        // The versions are applied in order. A 1 after a 2 returns to the product law, while a
        // later 0 still shows the clamped result.
        for (int32_t v : c.versions)
            rig.mix.SetVersion(v);
        rig.mix.SetVolume(c.level, 0);
        rig.connect(kAudio0, audio, 1);
        // Port 0 is the first channel's modulation port.
        rig.connect(0, mod, 2);
        rig.mix.Actif(1);
        const auto out = rig.frame();
        for (int32_t j = 0; j < kFrame; ++j)
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], audio.buffer[static_cast<size_t>(j)] * c.factor)
                << j;
    }
}

TEST(CVca2, ModulationPortsMultiplyWhateverTheVersion)
{
    for (int32_t version : {1, 3})
    {
        SCOPED_TRACE(version);
        Rig rig;
        Source audio;
        Source m1;
        Source m2;
        audio.set(1.0f);
        m1.set(0.5f);
        m2.set(-0.5f);
        rig.mix.SetVersion(version);
        rig.connect(kAudio0, audio, 1);
        rig.mix.ConnectionEntree(0, &m1.record, 2, 1, 1); // bipolar and additive flags are ignored
        rig.mix.AmountConnectionEntree(2, 0, 0, 1.0f);
        // Two connections share port 0, and their values are multiplied. m = 0.5 × −0.5 = −0.25,
        // so the channel gives 1 × (1 − 0.25) = 0.75 for both Version 1 and Version 3.
        rig.connect(0, m2, 3);
        rig.mix.Actif(1);
        EXPECT_FLOAT_EQ(rig.frame()[0], 1.0f * (1.0f + 0.5f * -0.5f));
    }
}

TEST(CVca2, PerSampleAudioOnBothChannelsIsTheSumOfTheShapedChannels)
{
    Rig rig;
    Source a;
    Source b;
    a.ramp(0.0f, 0.1f);
    b.set(-0.25f);
    rig.mix.SetVolume(0.5f, 0);
    rig.mix.SetVolume(2.0f, 1);
    rig.connect(kAudio0, a, 1);
    rig.connect(kAudio1, b, 2);
    rig.mix.Actif(1);
    // Channel 0 gives 0.5 × a. Channel 1 gives 2 × −0.25 = −0.5 on every sample, so the output is
    // 0.5a − 0.5.
    const auto out = rig.frame();
    EXPECT_EQ(rig.out->cadence, kCadenceSample);
    for (int32_t j = 0; j < kFrame; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], 0.5f * a.buffer[static_cast<size_t>(j)] - 0.5f) << j;
}

TEST(CVca2, OnlyPerFrameAudioKeepsTheOutputAtFrameRate)
{
    Rig rig;
    Source a(kCadenceTrame);
    Source b(kCadenceTrame);
    Source master(kCadenceTrame);
    a.set(std::numeric_limits<float>::quiet_NaN()); // only element 0 may be read
    b.set(std::numeric_limits<float>::quiet_NaN());
    a.buffer[0] = 0.5f;
    b.buffer[0] = 0.25f;
    master.buffer[0] = 0.5f;
    rig.mix.SetVolume(0.5f, 1);
    rig.mix.SetVolume(0.5f, CVca2::kVolumeMaster);
    rig.mix.SetVolume(2.0f, CVca2::kVolumeSortie);
    rig.connect(kAudio0, a, 1);
    rig.connect(kAudio1, b, 2);
    rig.mix.Actif(1);
    // Channel 0 at default level gives 0.5, and channel 1 at level 0.5 gives 0.125. Their sum is
    // 0.625, and the output stays per-frame.
    EXPECT_EQ(rig.frame()[0], 0.5f + 0.5f * 0.25f);
    EXPECT_EQ(rig.out->cadence, kCadenceTrame);

    // The master stage acts on element 0 (the per-frame master value reaches its port through the 2 ms
    // glide).
    rig.connect(CVca2::kPortModulationMaster, master, 3);
    // With 2 ms, one frame's coefficient is 1 − exp(−44/88.2) ≈ 0.39. After 40 frames the
    // remainder is about 0.61^40, far below 1e-5. The settled value is (0.5 + 0.5) × 2 × 0.625 =
    // 1.25.
    for (int32_t f = 0; f < 40; ++f)
        rig.frame();
    const float settled = rig.frame()[0];
    EXPECT_NEAR(settled, (0.5f + 0.5f) * 2.0f * 0.625f, 1e-5f);
}

TEST(CVca2, PerFrameChannelBesidePerSampleChannelPlaysOnEverySample)
{
    Rig rig;
    Source perSample;
    Source perFrame(kCadenceTrame);
    perSample.ramp(0.0f, 0.01f);
    perFrame.buffer[0] = 0.5f;
    rig.mix.SetVolume(0.5f, 1);
    rig.connect(kAudio0, perSample, 1);
    rig.connect(kAudio1, perFrame, 2);
    rig.mix.Actif(1);
    const auto out = rig.frame();
    EXPECT_EQ(rig.out->cadence, kCadenceSample);
    // The per-frame channel adds exactly 0.5 × 0.5 = 0.25 to every sample from the first frame on,
    // with no glide.
    for (int32_t j = 0; j < kFrame; ++j)
        EXPECT_EQ(out[static_cast<size_t>(j)], perSample.buffer[static_cast<size_t>(j)] + 0.25f) << j;
}

TEST(CVca2, PerFrameAudioUnderPerSampleAudioGlidesAcrossFrames)
{
    Rig rig;
    Source perSample;
    Source perFrame(kCadenceTrame);
    perFrame.buffer[0] = 0.5f;
    rig.connect(kAudio0, perSample, 1);
    rig.connect(kAudio0, perFrame, 2);
    rig.mix.Actif(1);
    // The glide carries over from frame to frame: it settles on the per-frame value instead of restarting.
    std::vector<float> out = rig.frame();
    EXPECT_GT(out[0], 0.0f);
    EXPECT_LT(out[kFrame - 1], 0.5f);
    float last = out[kFrame - 1];
    out = rig.frame();
    // Frame 1 resumes from where frame 0 ended. After twelve frames the value is within 1e-6 of
    // 0.5 at both ends of the frame.
    EXPECT_GE(out[0], last);
    for (int32_t f = 0; f < 10; ++f)
        out = rig.frame();
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[kFrame - 1], 0.5f, 1e-6f);
}

TEST(CVca2, ReactivatedMixerMatchesAFreshOneAndAllocatesNothing)
{
    auto setup = [](Rig& rig, Source& audio, Source& mod)
    {
        rig.mix.SetVersion(2);
        rig.mix.SetVolume(0.8f, 0);
        rig.connect(kAudio0, audio, 1, 0.5f);
        rig.connect(0, mod, 2);
        rig.mix.Actif(1);
    };
    Source audio;
    Source mod;
    audio.ramp(-1.0f, 0.04f);
    mod.ramp(0.2f, 0.02f);
    Rig fresh;
    setup(fresh, audio, mod);
    const auto expected = fresh.frame();

    Rig used;
    setup(used, audio, mod);
    used.mix.SetVolume(0.1f, 0);
    {
        // The counter spans only the four passes, not the setup or the reactivation.
        test::AllocationCounter counter;
        for (int32_t f = 0; f < 4; ++f)
            used.mix.Traitement();
        EXPECT_EQ(counter.count(), 0u);
    }
    used.mix.Actif(0);
    used.mix.SetVolume(0.8f, 0);
    std::fill(used.out->signal, used.out->signal + kFrame, std::numeric_limits<float>::quiet_NaN());
    used.mix.Actif(1);
    const auto got = used.frame();
    // The comparison is bitwise, so a NaN left from the fill or a level still on 0.1 makes the
    // frames differ.
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof(float) * kFrame), 0);
}

TEST(CVca2, NeverInitialisedMixerTouchesNoBuffer)
{
    Source audio;
    CVca2 never;
    // Without Init there is no output buffer. SetVersion, processing, activation and Fin must all
    // run without writing to it.
    EXPECT_EQ(never.GetStructureEchangeSortie()->signal, nullptr);
    never.ConnectionEntree(kAudio0, &audio.record, 1, 0, 0);
    never.SetVersion(2);
    never.Actif(1);
    never.Traitement();
    never.Actif(0);
    never.Traitement();
    never.Fin();
    EXPECT_EQ(never.OnOff(), 1);
}

TEST(CVca2, InstancesAreCounted)
{
    test::expectInstancesCounted<CVca2>();
}

} // namespace
} // namespace velto
