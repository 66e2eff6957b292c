// Tests of the N-channel mixers CVca3, CVca4 and CVca6: channel routing, level laws, the master stage,
// smoothing and lifecycle.
#include "modules/vca_mixers.h"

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

// These constants match the single-channel tests. The static_assert keeps the frame length tied to
// the shared source.
constexpr float kRate = 44100.0f;
constexpr int32_t kFrame = 44;

static_assert(kFrame == kFrameLength, "the shared test source holds one engine frame");
using Source = test::ExchangeSource;

// Each mixer type gets the same fixture. audio() turns a channel number into kPortAudio0 +
// channel, so routing depends on that port layout.
template <class Mixer> struct Rig
{
    Mixer mix;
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
    void audio(int32_t channel, Source& source, int32_t id, float amount = 1.0f)
    {
        connect(Mixer::kPortAudio0 + channel, source, id, amount);
    }
    std::vector<float> frame()
    {
        mix.Traitement();
        return std::vector<float>(out->signal, out->signal + kFrame);
    }
};

template <class Mixer> class Mixers : public ::testing::Test
{
};
using MixerTypes = ::testing::Types<CVca3, CVca4, CVca6>;
// Every typed test runs once for each of CVca3, CVca4 and CVca6.
TYPED_TEST_SUITE(Mixers, MixerTypes);

TYPED_TEST(Mixers, LastChannelAloneIsTheOutputAtItsLevel)
{
    Rig<TypeParam> rig;
    Source audio;
    audio.ramp(-1.0f, 0.05f);
    // Using the last channel checks that the port arithmetic reaches the final audio port and its
    // level.
    const int32_t last = TypeParam::kChannels - 1;
    rig.audio(last, audio, 1);
    rig.mix.SetVolume(0.5f, last);
    rig.mix.Actif(1);
    const auto out = rig.frame();
    for (int32_t j = 0; j < kFrame; ++j)
        EXPECT_EQ(out[static_cast<size_t>(j)], 0.5f * audio.buffer[static_cast<size_t>(j)]);
    EXPECT_EQ(rig.out->cadence, kCadenceSample);
}

TYPED_TEST(Mixers, NoAudioGivesSilence)
{
    Rig<TypeParam> rig;
    rig.mix.Actif(1);
    const auto out = rig.frame();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TYPED_TEST(Mixers, SetVolumeReachesEachChannelAndNothingElse)
{
    // Each channel carries a distinct power of two, so the output shows which level moved.
    for (int32_t index = -1; index <= 8; ++index)
    {
        SCOPED_TRACE(index);
        Rig<TypeParam> rig;
        // Channel c carries 2^c, so halving one level lowers the sum by 2^(c−1). For three
        // channels and index 1 the sum is 1 + 1 + 4 = 6 instead of 7. Indices that name no channel
        // leave the plain sum.
        std::vector<Source> sources(static_cast<size_t>(TypeParam::kChannels));
        float expected = 0.0f;
        for (int32_t c = 0; c < TypeParam::kChannels; ++c)
        {
            const float value = static_cast<float>(1 << c);
            sources[static_cast<size_t>(c)].set(value);
            rig.audio(c, sources[static_cast<size_t>(c)], c);
            expected += c == index ? 0.5f * value : value;
        }
        rig.mix.SetVolume(0.5f, index);
        rig.mix.Actif(1);
        // Master and output levels are not heard without a master-modulation connection.
        EXPECT_EQ(rig.frame()[0], expected);
    }
}

TYPED_TEST(Mixers, ChannelLevelLawFollowsTheVersion)
{
    struct Case
    {
        int32_t version;
        float modulation;
        float factor; // for level 0.5
    };
    const Case cases[] = {
        {2, -2.0f, 0.0f}, // level x max(0, 1 + m)
        {2, 0.5f, 0.75f},
        {1, -2.0f, -0.5f}, // level x (1 + m)
        {0, -2.0f, -1.5f}, // level + m
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " m " << c.modulation);
        Rig<TypeParam> rig;
        Source audio;
        Source mod;
        audio.set(2.0f);
        mod.set(c.modulation);
        rig.mix.SetVersion(c.version);
        rig.mix.SetVolume(0.5f, 0);
        rig.audio(0, audio, 1);
        rig.connect(0, mod, 2);
        rig.mix.Actif(1);
        // The audio is 2, so the outputs are 0, 1.5, −1 and −3 for the four cases in order.
        EXPECT_EQ(rig.frame()[0], 2.0f * c.factor);
    }
}

TYPED_TEST(Mixers, MasterStageActsOnlyWhileItsPortIsPatched)
{
    Rig<TypeParam> rig;
    Source audio;
    Source master;
    audio.set(1.0f);
    master.set(0.25f);
    rig.audio(0, audio, 1);
    rig.mix.SetVolume(0.5f, TypeParam::kVolumeMaster);
    rig.mix.SetVolume(2.0f, TypeParam::kVolumeSortie);
    rig.mix.Actif(1);
    // Without a master connection, master level 0.5 and output level 2 are not applied, and the
    // channel alone gives 1.
    EXPECT_EQ(rig.frame()[0], 1.0f);

    // Product reader (Version 0): m = 0.25; the output level was snapped at activation.
    rig.connect(TypeParam::kPortModulationMaster, master, 2);
    EXPECT_EQ(rig.frame()[0], (0.5f + 0.25f) * 2.0f);

    // A new output level is heard only after the next activation.
    rig.mix.SetVolume(4.0f, TypeParam::kVolumeSortie);
    EXPECT_EQ(rig.frame()[0], (0.5f + 0.25f) * 2.0f);
    rig.mix.Actif(0);
    rig.mix.Actif(1);
    // After reactivation, output level 4 applies: (0.5 + 0.25) × 4 = 3.
    EXPECT_EQ(rig.frame()[0], (0.5f + 0.25f) * 4.0f);

    // SetGeneral(0): the port is no longer read and keeps its last flag and buffer.
    rig.mix.SetGeneral(0);
    master.set(0.0f);
    EXPECT_EQ(rig.frame()[0], (0.5f + 0.25f) * 4.0f);
}

TYPED_TEST(Mixers, DisconnectedChannelLeavesTheMixAtOnce)
{
    Rig<TypeParam> rig;
    Source a;
    Source b;
    a.set(1.0f);
    b.set(10.0f);
    rig.audio(0, a, 1);
    rig.audio(1, b, 2);
    rig.mix.Actif(1);
    // A disconnected channel leaves with no fade: the output goes from 11 to 1 to 0 on consecutive
    // frames.
    EXPECT_EQ(rig.frame()[0], 11.0f);
    rig.mix.DeconnectionEntree(TypeParam::kPortAudio0 + 1, 2);
    EXPECT_EQ(rig.frame()[0], 1.0f);
    rig.mix.DeconnectionEntree(TypeParam::kPortAudio0, 1);
    EXPECT_EQ(rig.frame()[0], 0.0f);
}

TYPED_TEST(Mixers, PerFrameSourceOnAnAudioPortIsReadAsAWholeBuffer)
{
    Rig<TypeParam> rig;
    Source perFrame(kCadenceTrame);
    // The ramp fills all 44 elements, and the output must equal the whole buffer. It is not a
    // single element 0 value, and the output cadence reports per-sample.
    perFrame.ramp(0.0f, 1.0f);
    rig.audio(0, perFrame, 1);
    rig.mix.Actif(1);
    const auto out = rig.frame();
    EXPECT_EQ(out, perFrame.buffer);
    EXPECT_EQ(rig.out->cadence, kCadenceSample);
}

TYPED_TEST(Mixers, EmptiedModulationPortReturnsToThePlainLaw)
{
    Rig<TypeParam> rig;
    Source audio;
    Source mod;
    audio.set(1.0f);
    mod.set(0.25f);
    rig.mix.SetVolume(0.5f, 0);
    rig.audio(0, audio, 1);
    rig.connect(0, mod, 2);
    rig.mix.Actif(1);
    EXPECT_EQ(rig.frame()[0], 0.75f); // Version 0: (0.5 + 0.25)
    rig.mix.DeconnectionEntree(0, 2);
    // Once port 0 has no connection, the channel falls back at once to level 0.5 alone.
    EXPECT_EQ(rig.frame()[0], 0.5f);
}

TYPED_TEST(Mixers, ChannelLevelGlidesOncePerFrame)
{
    Rig<TypeParam> rig;
    Source audio;
    audio.set(1.0f);
    rig.audio(0, audio, 1);
    rig.mix.Actif(1);
    rig.frame();
    rig.mix.SetVolume(0.0f, 0);
    const auto out = rig.frame();
    // The channel level moves once per frame with k ≈ 0.095. Every sample of the frame is
    // therefore 1 − k ≈ 0.905.
    const float k = static_cast<float>(1.0 - std::exp(-44.0 / (static_cast<double>(0.001f * kRate) * 10.0)));
    EXPECT_EQ(out[0], 1.0f + k * (0.0f - 1.0f));
    EXPECT_EQ(out[kFrame - 1], out[0]);
}

TYPED_TEST(Mixers, StateAfterReactivationMatchesAFreshMixer)
{
    auto setup = [](Rig<TypeParam>& rig, Source& audio, Source& mod, Source& master)
    {
        rig.mix.SetVersion(2);
        rig.mix.SetVolume(0.6f, 0);
        rig.mix.SetVolume(0.3f, TypeParam::kVolumeMaster);
        rig.audio(0, audio, 1, 0.5f);
        rig.connect(0, mod, 2);
        rig.connect(TypeParam::kPortModulationMaster, master, 3);
        rig.mix.Actif(1);
    };
    Source audio;
    Source mod;
    Source master;
    audio.ramp(-1.0f, 0.04f);
    mod.ramp(-0.5f, 0.03f);
    master.ramp(0.1f, 0.01f);
    Rig<TypeParam> fresh;
    setup(fresh, audio, mod, master);
    const auto expected = fresh.frame();

    Rig<TypeParam> used;
    setup(used, audio, mod, master);
    // The used mixer runs four frames at level 0.1, is switched off, has its level restored and
    // its output filled with NaN, then is switched on. Its first frame must match the fresh mixer
    // bit for bit.
    used.mix.SetVolume(0.1f, 0);
    for (int32_t f = 0; f < 4; ++f)
        used.frame();
    used.mix.Actif(0);
    used.mix.SetVolume(0.6f, 0);
    std::fill(used.out->signal, used.out->signal + kFrame, std::numeric_limits<float>::quiet_NaN());
    used.mix.Actif(1);
    const auto got = used.frame();
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof(float) * kFrame), 0);
}

TYPED_TEST(Mixers, StoppedMixerClearsOnceAndAllocatesNothing)
{
    Rig<TypeParam> rig;
    Source audio;
    audio.set(1.0f);
    rig.audio(0, audio, 1);
    rig.mix.Actif(1);
    {
        test::AllocationCounter counter;
        for (int32_t f = 0; f < 10; ++f)
            rig.mix.Traitement();
        EXPECT_EQ(counter.count(), 0u);
    }
    // The last pass left the channel value 1 in the output.
    EXPECT_EQ(rig.out->signal[0], 1.0f);
    rig.mix.Actif(0); // switching off clears the output
    EXPECT_EQ(rig.out->signal[0], 0.0f);
    // The fixture took the output once, so one release switches the mixer off. The next pass keeps
    // the output at 0.
    rig.mix.LibereStructureEchangeSortie();
    EXPECT_EQ(rig.mix.OnOff(), 0);
    rig.mix.Traitement();
    EXPECT_EQ(rig.out->signal[0], 0.0f);
}

TYPED_TEST(Mixers, NeverInitialisedMixerTouchesNoBuffer)
{
    Source audio;
    audio.set(1.0f);
    TypeParam never;
    // Without Init there is no output buffer. Connection, amount, level, processing, disconnection
    // and Fin must all run without writing through it.
    EXPECT_EQ(never.GetStructureEchangeSortie()->signal, nullptr);
    never.ConnectionEntree(TypeParam::kPortAudio0, &audio.record, 1, 0, 0);
    never.AmountConnectionEntree(1, TypeParam::kPortAudio0, 0, 1.0f);
    never.SetVolume(0.5f, 0);
    never.Actif(1);
    never.Traitement();
    never.Actif(0);
    never.Traitement();
    never.DeconnectionEntree(TypeParam::kPortAudio0, 1);
    never.Fin();
}

TYPED_TEST(Mixers, InstancesAreCounted)
{
    test::expectInstancesCounted<TypeParam>();
}

TEST(CVca3, VoicePortNumbers)
{
    // Channel modulation 0..2, master modulation 3, audio 4..6.
    Rig<CVca3> rig;
    Source audio;
    Source mod;
    audio.set(1.0f);
    mod.set(0.5f);
    rig.connect(6, audio, 1);
    rig.connect(2, mod, 2);
    rig.mix.Actif(1);
    // With Version 0, channel 2 has its default level 1 plus modulation 0.5, which gives 1.5. Port
    // 7 is past the last audio port: the call returns 0 and the output is unchanged.
    EXPECT_EQ(rig.frame()[0], 1.5f); // channel 2 at (1 + 0.5)
    EXPECT_EQ(rig.mix.ConnectionEntree(7, &audio.record, 3, 0, 0), 0);
    EXPECT_EQ(rig.frame()[0], 1.5f);
}

} // namespace
} // namespace velto
