// Tests of CVca1: the live output stage, level laws and stages, rates of the audio sum, smoothing and
// lifecycle.
#include "modules/vca1.h"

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

// The rate and frame length go to every Init call and into the smoothing formulas below. kFrame
// must equal kFrameLength (checked by the static_assert), because each shared test source holds
// exactly one engine frame.
constexpr float kRate = 44100.0f;
constexpr int32_t kFrame = 44;

// A controllable source: a per-sample ramp or constant, or a per-frame value in element 0.
static_assert(kFrame == kFrameLength, "the shared test source holds one engine frame");
using Source = test::ExchangeSource;

// The per-frame 10 ms coefficient at 44.1 kHz, frames of 44.
float frameCoefficient()
{
    // This is a one-pole coefficient over one frame: k = 1 − exp(−N / (samples per ms × ms)). With
    // N = 44, 0.001 × 44100 = 44.1 samples per ms and 10 ms, this is 1 − exp(−44/441) ≈ 1 − 0.905
    // ≈ 0.095. The float product 0.001f × kRate is widened to double before scaling.
    return static_cast<float>(1.0 - std::exp(-44.0 / (static_cast<double>(0.001f * kRate) * 10.0)));
}

// The fixture initialises the module at kRate and kFrame, then keeps the output exchange record.
// Each Traitement call rewrites `out`.
struct Amp
{
    CVca1 vca;
    stEchangeAudio* out = nullptr;
    Amp()
    {
        vca.Init(kRate, kFrame);
        out = vca.GetStructureEchangeSortie();
    }
    // The connection and its amount are keyed by both id and port, so the two calls must use the
    // same pair. The two flag arguments are always 0 here.
    void connect(int32_t port, Source& source, int32_t id, float amount)
    {
        vca.ConnectionEntree(port, &source.record, id, 0, 0);
        vca.AmountConnectionEntree(id, port, 0, amount);
    }
    // Runs one processing pass and copies the frame, so a later pass does not change values
    // already returned.
    std::vector<float> frame()
    {
        vca.Traitement();
        return std::vector<float>(out->signal, out->signal + kFrame);
    }
};

// Channel level 1 with master level 0 under Version 2 leaves the master factor equal to the
// envelope value. So sample j is filter[j] × 0.5 × 0.8; for example, j = 0 gives −0.5 × 0.4 =
// −0.2.
TEST(CVca1, LiveOutputStageIsFilterTimesEnvelopeTimesLayerVolume)
{
    Amp amp;
    Source filter;
    Source envelope;
    filter.ramp(-0.5f, 0.02f);
    envelope.set(0.5f);
    amp.vca.SetVolume(1.0f, CVca1::kVolumeVoie);
    amp.vca.SetVolume(0.0f, CVca1::kVolumeMaster);
    amp.vca.SetVolume(0.8f, CVca1::kVolumeSortie);
    amp.vca.SetVersion(2);
    amp.connect(CVca1::kPortAudio, filter, 1, 1.0f);
    amp.connect(CVca1::kPortModulationMaster, envelope, 2, 1.0f);
    amp.vca.Actif(1);
    const auto out = amp.frame();
    EXPECT_EQ(amp.out->cadence, kCadenceSample);
    for (int32_t j = 0; j < kFrame; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], filter.buffer[static_cast<size_t>(j)] * 0.5f * 0.8f)
            << j;
}

TEST(CVca1, AudioConnectionFadesInWhileRunningAndPlaysAtOnceBeforeActivation)
{
    Source one;
    one.set(1.0f);
    // A connection made before Actif(1) is heard at full amount on the first frame.
    Amp before;
    before.connect(CVca1::kPortAudio, one, 1, 1.0f);
    before.vca.Actif(1);
    EXPECT_EQ(before.frame()[0], 1.0f);

    Amp during;
    during.vca.Actif(1);
    during.frame();
    during.connect(CVca1::kPortAudio, one, 1, 1.0f);
    // A connection added while running rises once per frame by the 10 ms coefficient. With k ≈
    // 0.095, frame 0 gives ≈ 0.095, frame 1 gives ≈ 0.181 and frame 2 gives ≈ 0.258.
    const float k = frameCoefficient();
    float expected = 0.0f;
    for (int32_t f = 0; f < 3; ++f)
    {
        expected += k * (1.0f - expected);
        const auto out = during.frame();
        EXPECT_FLOAT_EQ(out[0], expected) << "frame " << f;
        EXPECT_FLOAT_EQ(out[kFrame - 1], expected); // one gain for the whole frame
    }
}

TEST(CVca1, WithoutAudioTheOutputIsSilentAndTheLevelsHold)
{
    Amp amp;
    Source one;
    one.set(1.0f);
    amp.vca.Actif(1);
    // The channel target is lowered while nothing is connected. The test then checks that this
    // target was not glided toward during the 50 silent frames.
    amp.vca.SetVolume(0.0f, CVca1::kVolumeVoie);
    for (int32_t f = 0; f < 50; ++f)
    {
        const auto out = amp.frame();
        ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
    }
    amp.connect(CVca1::kPortAudio, one, 1, 1.0f);
    // Had the channel level moved during the silence it would be near 0 now; it starts its glide from 1.
    const float k = frameCoefficient();
    // On the first frame after connecting, the audio gain is k and the channel level is 1 + k(0 −
    // 1) = 1 − k. Their product is ≈ 0.095 × 0.905 ≈ 0.086.
    EXPECT_FLOAT_EQ(amp.frame()[0], k * (1.0f + k * (0.0f - 1.0f)));
}

TEST(CVca1, PerFrameAudioKeepsTheOutputAtFrameRate)
{
    Amp amp;
    Source perFrame(kCadenceTrame);
    perFrame.set(std::numeric_limits<float>::quiet_NaN()); // only element 0 may be read
    perFrame.buffer[0] = 0.5f;
    amp.connect(CVca1::kPortAudio, perFrame, 1, 1.0f);
    amp.vca.SetVolume(0.5f, CVca1::kVolumeSortie);
    amp.vca.Actif(1);
    // Element 0 is 0.5 times the output level 0.5, which gives exactly 0.25. The output stays
    // per-frame because all of its audio is per-frame.
    EXPECT_EQ(amp.frame()[0], 0.25f);
    EXPECT_EQ(amp.out->cadence, kCadenceTrame);

    Source perSample;
    perSample.set(1.0f);
    // The new connection uses a distinct id, so it is added beside the per-frame one. A single
    // per-sample connection is enough to switch the output cadence to per-sample.
    amp.connect(CVca1::kPortAudio, perSample, 2, 1.0f);
    amp.frame();
    EXPECT_EQ(amp.out->cadence, kCadenceSample);
}

TEST(CVca1, PerFrameAudioBesidePerSampleAudioGlidesIn)
{
    Amp amp;
    Source perFrame(kCadenceTrame);
    Source perSample;
    perFrame.buffer[0] = 0.5f;
    perSample.set(0.25f);
    amp.connect(CVca1::kPortAudio, perSample, 1, 1.0f);
    amp.connect(CVca1::kPortAudio, perFrame, 2, 1.0f);
    amp.vca.Actif(1);
    // Both audio sources sit on the same port, so the output starts from 0.25 and has the gliding
    // per-frame share added on top. The share must stay below its target 0.5 within one frame.
    const auto out = amp.frame();
    // The per-frame part rises sample by sample toward 0.5 on top of the per-sample audio.
    EXPECT_GT(out[0], 0.25f);
    EXPECT_LT(out[0], out[kFrame - 1]);
    EXPECT_LT(out[kFrame - 1], 0.75f);
}

TEST(CVca1, SetVolumeIndexSelectsTheStage)
{
    struct Case
    {
        int32_t index;
        float factor;
    };
    // Indices 0, 6 and 7 reach a stage heard in this audio-only patch and halve the output. Index
    // 3 and the out-of-range −1 and 8 leave the output at 1.
    const Case cases[] = {{0, 0.5f}, {6, 0.5f}, {7, 0.5f}, {3, 1.0f}, {-1, 1.0f}, {8, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        Amp amp;
        Source one;
        one.set(1.0f);
        amp.connect(CVca1::kPortAudio, one, 1, 1.0f);
        amp.vca.SetVolume(0.5f, c.index);
        amp.vca.Actif(1);
        EXPECT_EQ(amp.frame()[0], c.factor);
    }
}

TEST(CVca1, ChannelModulationLawFollowsTheVersion)
{
    struct Case
    {
        int32_t version;
        float factor; // for level 0.5 and a modulation of -1
    };
    // The case values are for level 0.5 and modulation −1. Version 1 gives 0, matching 0.5 × (1 −
    // 1). Versions 2 and 0 give −0.5, which is 0.5 + (−1).
    const Case cases[] = {{1, 0.0f}, {2, -0.5f}, {0, -0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Amp amp;
        Source audio;
        Source mod;
        audio.set(1.0f);
        mod.set(-1.0f);
        amp.vca.SetVersion(c.version);
        amp.vca.SetVolume(0.5f, CVca1::kVolumeVoie);
        amp.connect(CVca1::kPortAudio, audio, 1, 1.0f);
        amp.connect(CVca1::kPortModulationVoie, mod, 2, 1.0f);
        amp.vca.Actif(1);
        EXPECT_EQ(amp.frame()[0], c.factor);
    }
}

TEST(CVca1, ReglageScalesChannelAndMasterButNotTheOutputLevel)
{
    Amp amp;
    Source one;
    one.set(1.0f);
    amp.connect(CVca1::kPortAudio, one, 1, 1.0f);
    amp.vca.SetVolume(0.5f, CVca1::kVolumeVoie);
    amp.vca.SetVolume(0.5f, CVca1::kVolumeSortie);
    amp.vca.SetReglage(-1);
    amp.vca.Actif(1);
    // 300 frames let the per-frame glides settle, since 0.905^300 is negligible. The expected
    // value is 0.55 × 1.1 × 0.5 = 0.3025, with the output level 0.5 applied unscaled.
    std::vector<float> out;
    for (int32_t f = 0; f < 300; ++f)
        out = amp.frame();
    EXPECT_NEAR(out[0], 0.55f * 1.1f * 0.5f, 1e-6f);
}

TEST(CVca1, OutputLevelGlidesPerSample)
{
    Amp amp;
    Source one;
    one.set(1.0f);
    amp.connect(CVca1::kPortAudio, one, 1, 1.0f);
    amp.vca.Actif(1);
    amp.frame();
    // This change comes after one settled frame at level 1. The output level then glides per
    // sample, not per frame.
    amp.vca.SetVolume(0.5f, CVca1::kVolumeSortie);
    const auto out = amp.frame();
    // The coefficient is for one sample over 10 ms: 1 − exp(−1/441) ≈ 0.00227. Sample 0 is ≈ 1 −
    // 0.00227 × 0.5 ≈ 0.99887; each later sample is lower, and the last is still above 0.5.
    const float k10 = static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(0.001f * kRate) * 10.0)));
    EXPECT_FLOAT_EQ(out[0], 1.0f + k10 * (0.5f - 1.0f));
    for (int32_t j = 1; j < kFrame; ++j)
        EXPECT_LT(out[static_cast<size_t>(j)], out[static_cast<size_t>(j - 1)]);
    EXPECT_GT(out[kFrame - 1], 0.5f);
}

TEST(CVca1, ReinitLissageLentTakesTheNextPerFrameModulationAtOnce)
{
    Amp amp;
    Source audio;
    Source master(kCadenceTrame);
    audio.set(1.0f);
    master.buffer[0] = 0.8f;
    // With master level 0, the output equals the per-frame master modulation times the audio value
    // 1. That makes the glide directly visible.
    amp.vca.SetVolume(0.0f, CVca1::kVolumeMaster);
    amp.connect(CVca1::kPortAudio, audio, 1, 1.0f);
    amp.connect(CVca1::kPortModulationMaster, master, 2, 1.0f);
    amp.vca.Actif(1); // the activation snaps the first per-frame value
    EXPECT_EQ(amp.frame()[0], 0.8f);

    master.buffer[0] = 0.3f; // an ordinary change glides
    auto out = amp.frame();
    EXPECT_GT(out[0], 0.3f);
    EXPECT_GT(out[kFrame - 1], 0.3f);

    master.buffer[0] = 0.6f;
    // After this call the next per-frame value is taken at once. Every sample is then exactly 0.6,
    // with no glide from 0.3.
    amp.vca.ReinitLissageLent();
    out = amp.frame();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.6f; }));
}

TEST(CVca1, FullPortKeepsFifteenLiveConnections)
{
    Amp amp;
    Source one;
    one.set(1.0f);
    // Ids 0 to 14 fill the port, and each ConnectionEntree returns 0. The sixteenth returns 1 and
    // the sum stays 15, so that connection is not mixed in.
    for (int32_t id = 0; id < 15; ++id)
    {
        EXPECT_EQ(amp.vca.ConnectionEntree(CVca1::kPortAudio, &one.record, id, 0, 0), 0);
        amp.vca.AmountConnectionEntree(id, CVca1::kPortAudio, 0, 1.0f);
    }
    EXPECT_EQ(amp.vca.ConnectionEntree(CVca1::kPortAudio, &one.record, 15, 0, 0), 1);
    amp.vca.AmountConnectionEntree(15, CVca1::kPortAudio, 0, 1.0f);
    amp.vca.Actif(1);
    EXPECT_EQ(amp.frame()[0], 15.0f);

    EXPECT_EQ(amp.vca.ConnectionEntree(9, &one.record, 20, 0, 0), 0); // no such port: nothing stored
    // Disconnecting on a port that does not exist changes nothing. Disconnecting id 3 on the audio
    // port drops its share at once, from 15 to 14.
    amp.vca.DeconnectionEntree(9, 3);
    EXPECT_EQ(amp.frame()[0], 15.0f);
    amp.vca.DeconnectionEntree(CVca1::kPortAudio, 3);
    EXPECT_EQ(amp.frame()[0], 14.0f);
}

TEST(CVca1, ReactivatedAmplifierWritesEverySampleLikeAFreshOne)
{
    auto setup = [](Amp& amp, Source& audio, Source& mod)
    {
        amp.vca.SetVersion(1);
        amp.vca.SetVolume(0.7f, CVca1::kVolumeVoie);
        amp.vca.SetVolume(0.9f, CVca1::kVolumeSortie);
        amp.connect(CVca1::kPortAudio, audio, 1, 0.5f);
        amp.connect(CVca1::kPortModulationVoie, mod, 2, 1.0f);
        amp.vca.Actif(1);
    };
    Source audio;
    Source mod;
    audio.ramp(-1.0f, 0.04f);
    mod.ramp(0.0f, -0.01f);
    Amp fresh;
    setup(fresh, audio, mod);
    const auto expected = fresh.frame();

    Amp used;
    setup(used, audio, mod);
    // The used amplifier moves its channel level to 0.1 and runs five frames. It is then switched
    // off, its level is restored to 0.7, and its output is filled with NaN before it is switched
    // back on.
    used.vca.SetVolume(0.1f, CVca1::kVolumeVoie);
    for (int32_t f = 0; f < 5; ++f)
        used.frame();
    used.vca.Actif(0);
    used.vca.SetVolume(0.7f, CVca1::kVolumeVoie);
    std::fill(used.out->signal, used.out->signal + kFrame, std::numeric_limits<float>::quiet_NaN());
    used.vca.Actif(1);
    const auto got = used.frame();
    // The comparison is bitwise. A NaN left in any sample, or any glide state carried over from
    // before Actif(0), makes the frames differ.
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof(float) * kFrame), 0);
}

TEST(CVca1, StoppedAmplifierClearsItsOutputOnce)
{
    Amp amp;
    Source one;
    one.set(1.0f);
    amp.connect(CVca1::kPortAudio, one, 1, 1.0f);
    amp.vca.Actif(1);
    amp.frame();
    // The constructor took the output once, so one release turns the amplifier off.
    amp.vca.LibereStructureEchangeSortie();
    EXPECT_EQ(amp.vca.OnOff(), 0);
    amp.vca.LibereStructureEchangeSortie(); // more releases than hand-outs: stays off
    EXPECT_EQ(amp.vca.OnOff(), 0);
    // A pass while off writes zeros over the last audible frame.
    amp.vca.Traitement();
    EXPECT_TRUE(std::all_of(amp.out->signal, amp.out->signal + kFrame, [](float x) { return x == 0.0f; }));
}

TEST(CVca1, TraitementAllocatesNothing)
{
    Amp amp;
    Source audio;
    Source frameMod(kCadenceTrame);
    audio.set(0.5f);
    frameMod.buffer[0] = 0.5f;
    amp.connect(CVca1::kPortAudio, audio, 1, 1.0f);
    amp.connect(CVca1::kPortModulationVoie, frameMod, 2, 1.0f);
    amp.vca.Actif(1);
    // Allocations are counted only while the counter exists. That span covers 20 passes with
    // per-sample audio and a per-frame channel modulation.
    test::AllocationCounter counter;
    for (int32_t f = 0; f < 20; ++f)
        amp.vca.Traitement();
    EXPECT_EQ(counter.count(), 0u);
}

TEST(CVca1, UnusedOrFreedAmplifierTouchesNoBuffer)
{
    Source one;
    one.set(1.0f);
    CVca1 never;
    // Without Init no output buffer exists. Every call that follows must run without writing
    // through a null signal pointer.
    EXPECT_EQ(never.GetStructureEchangeSortie()->signal, nullptr);
    never.ConnectionEntree(CVca1::kPortAudio, &one.record, 1, 0, 0);
    never.Actif(1);
    never.Traitement();
    never.Actif(0);
    never.Traitement();
    never.Fin();

    CVca1 freed;
    freed.Init(kRate, kFrame);
    freed.GetStructureEchangeSortie();
    freed.Actif(1);
    // Calling Fin twice, then Traitement, must not touch the freed buffer. OnOff still reports 1
    // after Actif(0), so it does not follow the Actif state.
    freed.Fin();
    freed.Fin();
    freed.Traitement();
    freed.Actif(0);
    EXPECT_EQ(freed.OnOff(), 1);
}

TEST(CVca1, InstancesAreCounted)
{
    test::expectInstancesCounted<CVca1>();
}

} // namespace
} // namespace velto
