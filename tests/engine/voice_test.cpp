// Tests of CSem: life cycle, the frame order, the activity that follows envelope 0, permanent activity,
// restart, real-time safety and every filter response running through the voice.
#include "engine/voice.h"
#include "modules/oscillator.h"

#include "support/allocation_counter.h"
#include "voice_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

using test::VoiceRig;

constexpr int32_t kMaxReleaseFrames = 2000;

bool sounding(int32_t etat)
{
    return etat != CEnveloppe::kEtatFini && etat != CEnveloppe::kEtatOff;
}

bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool allZero(const std::vector<float>& x)
{
    for (float v : x)
        if (v != 0.0f)
            return false;
    return true;
}

TEST(CSem, FreshVoiceIsIdleAndStaysIdleWithoutGate)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    EXPECT_EQ(v.GetNbrEchTraitement(), kFrameLength);
    EXPECT_EQ(v.actif, 0);
    EXPECT_EQ(v.actifTrame, 0);
    for (int32_t f = 0; f < 3; ++f)
    {
        EXPECT_EQ(v.TraitementEnveloppes(), 0);
        v.Traitement();
        EXPECT_EQ(v.actif, 0);
        EXPECT_EQ(v.actifTrame, 0);
        EXPECT_TRUE(allZero(std::vector<float>(rig.output->signal, rig.output->signal + kFrameLength)));
    }
}

TEST(CSem, SoundsWhileGatedAndFallsSilentAfterTheEnvelopeEnds)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    rig.noteOn();
    // The voice becomes active in the frame its envelope starts, and that frame is processed.
    EXPECT_EQ(v.TraitementEnveloppes(), 1);
    EXPECT_EQ(v.actif, 1);
    EXPECT_EQ(v.actifTrame, 1);
    v.Traitement();
    rig.trig.buffer[0] = 0.0f;
    // The oscillators and filter already ran in the frame in which the voice started (envelope 0 itself only
    // leaves its off state in that frame, so the amplifier is still closed).
    const stEchangeAudio* osc = v.RechercheStructureEchange(0);
    const stEchangeAudio* filter = v.RechercheStructureEchange(143);
    EXPECT_GT(test::peak(std::vector<float>(osc->signal, osc->signal + kFrameLength)), 0.0f);
    EXPECT_GT(test::peak(std::vector<float>(filter->signal, filter->signal + kFrameLength)), 0.0f);

    float loudest = 0.0f;
    for (int32_t f = 0; f < 60; ++f)
    {
        const std::vector<float> out = rig.frame();
        ASSERT_TRUE(allFinite(out));
        loudest = std::max(loudest, test::peak(out));
        EXPECT_EQ(v.actif, 1);
    }
    EXPECT_GT(loudest, 0.05f) << "oscillator -> mixer -> filter -> amplifier under envelope 0";

    rig.noteOff();
    int32_t endFrame = -1;
    for (int32_t f = 0; f < kMaxReleaseFrames && endFrame < 0; ++f)
    {
        const int32_t vivante = v.TraitementEnveloppes();
        // actif follows envelope 0.
        EXPECT_EQ(v.actif, sounding(v.AdsrGetEtat(0)) ? 1 : 0);
        EXPECT_EQ(vivante, v.actif);
        if (v.actif == 0)
        {
            endFrame = f;
            // The frame in which envelope 0 ends is still processed; the modules stop from the next one.
            EXPECT_EQ(v.actifTrame, 1);
            for (int32_t e = 0; e < CSem::kNbrEnveloppes; ++e)
                EXPECT_EQ(v.AdsrGetEtat(e), CEnveloppe::kEtatOff) << "envelope " << e;
        }
        v.Traitement();
    }
    ASSERT_GE(endFrame, 0) << "envelope 0 never ended";
    EXPECT_EQ(v.actifTrame, 0);
    for (int32_t f = 0; f < 5; ++f)
    {
        EXPECT_EQ(v.TraitementEnveloppes(), 0);
        EXPECT_EQ(v.actifTrame, 0);
        v.Traitement();
        EXPECT_TRUE(allZero(std::vector<float>(rig.output->signal, rig.output->signal + kFrameLength)));
    }
}

TEST(CSem, LongerEnvelopesDoNotKeepTheVoiceActive)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    v.AdsrNiveauSustain(1, 1.0f);
    v.AdsrTempsRelease(1, 20000.0f); // still releasing long after envelope 0
    rig.noteOn();
    for (int32_t f = 0; f < 20; ++f)
        rig.frame();
    rig.noteOff();
    int32_t f = 0;
    while (v.actif != 0 && f++ < kMaxReleaseFrames)
        rig.frame();
    ASSERT_EQ(v.actif, 0);
    EXPECT_EQ(v.AdsrGetEtat(1), CEnveloppe::kEtatOff);
}

TEST(CSem, PermanentActivityOverridesEnvelopeZero)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    v.ActivitePermanente(1);
    EXPECT_EQ(v.actif, 1);
    EXPECT_EQ(v.actifTrame, 1);
    for (int32_t f = 0; f < 3; ++f)
    {
        EXPECT_EQ(v.TraitementEnveloppes(), 0);
        v.Traitement();
        EXPECT_EQ(v.actif, 1) << "a silent envelope 0 does not end a permanent voice";
    }
    v.Restart();
    EXPECT_EQ(v.actifTrame, 1) << "a permanent voice renders on across a restart";
    v.TraitementEnveloppes();
    v.Traitement();
    EXPECT_EQ(v.actif, 1) << "restart leaves a permanent voice active from its next frame";

    // Switched off between frames while envelope 0 sounds: the modules stop at once and come back before the
    // next frame is processed.
    rig.noteOn();
    rig.frame();
    v.ActivitePermanente(0);
    EXPECT_EQ(v.actif, 0);
    EXPECT_EQ(v.actifTrame, 1);
    EXPECT_EQ(v.TraitementEnveloppes(), 1);
    EXPECT_EQ(v.actif, 1);
    EXPECT_EQ(v.actifTrame, 1);
}

TEST(CSem, LockedPermanentActivityIgnoresTheKeyboard)
{
    struct Step
    {
        enum Call
        {
            Lock,
            Set
        } call;
        int32_t on;
        int32_t permanent;
        int32_t actif;
    };
    const Step steps[] = {
        {Step::Lock, 1, 1, 1}, // InitActivitePermanente(1)
        {Step::Set, 0, 1, 1},  // ignored while locked
        {Step::Lock, 0, 0, 0}, // clears the lock and the flag
        {Step::Set, 1, 1, 1},  // the keyboard's call works again
        {Step::Set, 0, 0, 0},
    };
    VoiceRig rig;
    CSem& v = *rig.voice;
    for (const Step& s : steps)
    {
        if (s.call == Step::Lock)
            v.InitActivitePermanente(s.on);
        else
            v.ActivitePermanente(s.on);
        EXPECT_EQ(v.activitePermanente, s.permanent);
        EXPECT_EQ(v.actif, s.actif);
    }
}

TEST(CSem, StopEnveloppesReleasesEveryEnvelope)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    rig.noteOn();
    for (int32_t f = 0; f < 5; ++f)
        rig.frame();
    v.StopEnveloppes();
    EXPECT_EQ(v.AdsrGetEtat(0), CEnveloppe::kEtatRelease);
}

// Restart clears the envelopes and filters; LFOs and amplifiers keep their state. So the part of the voice
// that restarts must behave as a fresh one, bit for bit, and the voice must fall silent.
TEST(CSem, RestartClearsEnvelopesAndSilencesTheVoice)
{
    VoiceRig used(0.0f);
    for (int32_t f = 0; f < 10; ++f)
        used.frame();
    used.noteOn();
    for (int32_t f = 0; f < 30; ++f)
        used.frame();
    used.voice->Restart();
    EXPECT_EQ(used.voice->actif, 0);
    for (int32_t e = 0; e < CSem::kNbrEnveloppes; ++e)
        EXPECT_EQ(used.voice->AdsrGetEtat(e), CEnveloppe::kEtatOff);

    // Gate still on, but a restarted envelope waits for a new trigger or gate edge.
    used.noteOff();
    std::vector<float> out(kFrameLength, std::numeric_limits<float>::quiet_NaN());
    used.frame(out.data());
    used.frame(out.data());
    EXPECT_TRUE(allZero(out));

    VoiceRig fresh(0.0f);
    for (int32_t f = 0; f < 10; ++f)
        fresh.frame();
    stEchangeAudio* usedEnv = used.voice->RechercheStructureEchange(61);
    stEchangeAudio* freshEnv = fresh.voice->RechercheStructureEchange(61);
    used.noteOn();
    fresh.noteOn();
    for (int32_t f = 0; f < 30; ++f)
    {
        std::vector<float> a(kFrameLength, std::numeric_limits<float>::quiet_NaN());
        std::vector<float> b(kFrameLength);
        used.frame(a.data());
        fresh.frame(b.data());
        ASSERT_EQ(used.voice->actif, fresh.voice->actif);
        for (int32_t i = 0; i < kFrameLength; ++i)
            ASSERT_EQ(usedEnv->signal[i], freshEnv->signal[i]) << "frame " << f << " sample " << i;
        ASSERT_TRUE(allFinite(a));
    }
}

// A restart starts the oscillators afresh too: the next note starts them where a fresh voice's first note
// does, at the random start phase the shared map gives, and not where the last note left them. Kept running,
// two oscillators of a voice would meet the next program in whatever phase relation the last program's
// note had left them. A hard-synced second oscillator follows the first's marks as in a fresh voice: a
// follower kept across the restart would read them a frame off, and restart the second oscillator's cycles
// elsewhere in the first one's.
TEST(CSem, RestartStartsTheOscillatorsAfresh)
{
    struct Case
    {
        const char* what;
        int32_t rangeBefore; // the second oscillator's range before the restart; 9 after it
        float coarse;        // the second oscillator's coarse tune throughout
        int32_t sync;        // the second oscillator hard-synced to the first
        int32_t frames;      // frames compared after the restart
    };
    const Case cases[] = {
        {"an octave below the first before the restart", 8, 0.5f, 0, 4},
        {"hard-synced a fifth above the first", 9, 0.75f, 1, 24},
    };
    constexpr int32_t kSources[] = {0, 6}; // the two oscillators' outputs
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto setUp = [&](VoiceRig& rig, int32_t range)
        {
            rig.voice->OscillateurRange(1, range);
            rig.voice->OscillateurCoarseTune(1, c.coarse);
            rig.voice->OscillateurSynchro(1, c.sync);
        };
        const auto firstFrames = [&](VoiceRig& rig)
        {
            COscillateur::resetSharedRandom();
            rig.noteOn();
            std::vector<float> samples;
            for (int32_t f = 0; f < c.frames; ++f)
            {
                rig.frame();
                for (const int32_t source : kSources)
                {
                    const stEchangeAudio* o = rig.voice->RechercheStructureEchange(source);
                    samples.insert(samples.end(), o->signal, o->signal + kFrameLength);
                }
            }
            return samples;
        };
        // Both voices draw the same variation, so that only what the restart leaves tells them apart.
        CSem::resetSharedRandom();
        VoiceRig used;
        setUp(used, c.rangeBefore);
        used.noteOn();
        for (int32_t f = 0; f < 37; ++f)
            used.frame();
        used.voice->Restart();
        setUp(used, 9);
        used.noteOff();
        used.frame();
        const std::vector<float> restarted = firstFrames(used);
        CSem::resetSharedRandom();
        VoiceRig fresh;
        setUp(fresh, 9);
        const std::vector<float> first = firstFrames(fresh);
        ASSERT_EQ(restarted.size(), first.size());
        // Only the drift that each oscillator keeps across a restart tells them apart, and a start in another
        // phase, or a sync reset elsewhere in the cycle, would differ by about as much as the signal itself.
        double difference = 0.0;
        double signal = 0.0;
        for (std::size_t i = 0; i < first.size(); ++i)
        {
            difference += std::pow(static_cast<double>(restarted[i]) - first[i], 2.0);
            signal += std::pow(static_cast<double>(first[i]), 2.0);
        }
        ASSERT_GT(signal, 0.0);
        EXPECT_LT(10.0 * std::log10(difference / signal), -40.0) << "dB from a fresh voice's first note";
    }
}

TEST(CSem, FramesAndPatchingAllocateNothing)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    std::vector<float> out(kFrameLength);
    test::AllocationCounter guard;
    rig.noteOn();
    for (int32_t f = 0; f < 20; ++f)
        rig.frame(out.data());
    rig.noteOff();
    for (int32_t f = 0; f < 200; ++f)
        rig.frame(out.data());
    for (int32_t k = 0; k < 3; ++k)
    {
        v.TraitementEnveloppes();
        v.TraitementLFO(k);
        v.TraitementSansLFO();
    }
    v.ConnectionModule(274, 112, 7000, 1, 0);
    v.InitAmountStructureEchange(274, 112, 7000, 0.5f, 0, 0);
    v.DeconnectionModule(274, 112, 7000);
    v.VariationReglageSEM(1.0f);
    v.TuneGeneral(1.0f, 0.0f);
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(v.actif, 0) << "the release ended within the loop";
}

TEST(CSem, EveryFilterResponseRunsThroughTheVoice)
{
    for (int32_t type = kTypeLP24; type <= kTypeCombFIR; ++type)
    {
        VoiceRig rig;
        CSem& v = *rig.voice;
        // All three filters in the audio path: chip filter, 12 dB filter and formant filter in turn.
        rig.patch(50, 280, 1.0f);
        rig.patch(145, 283, 1.0f);
        rig.patch(146, 71, 1.0f); // the second CVca1's audio input
        v.SetFiltreDynamique(0, 1500.0f, 2.0f, 0.0f, type, 1.0f, 0.5f, 1);
        v.SetFiltreDynamique12(0, 1500.0f, 0.7f, 0.0f, 4 + type % 3); // low-, high- and band-pass
        v.SetFiltreFormant(0.3f, 0.5f);
        // A different waveform and generator model on each pass.
        const int32_t wave = (type - kTypeLP24) % 5;
        v.OscillateurFormeOnde(0, wave == 0, wave == 1, wave == 2, wave == 3, wave == 4, 0);
        v.SetModeOscilateur(1, type % 2);
        rig.noteOn();
        for (int32_t f = 0; f < 30; ++f)
        {
            const std::vector<float> out = rig.frame();
            ASSERT_TRUE(allFinite(out)) << "type " << type << " frame " << f;
        }
        v.ChgtFreq(48000.0f);
        for (int32_t f = 0; f < 10; ++f)
            ASSERT_TRUE(allFinite(rig.frame())) << "type " << type << " at 48 kHz";
    }
}

TEST(CSem, CountsItsInstances)
{
    const int64_t before = CSem::instanceCount();
    {
        CSem a;
        CSem b;
        EXPECT_EQ(CSem::instanceCount(), before + 2);
    }
    EXPECT_EQ(CSem::instanceCount(), before);
}

TEST(CSem, FinTwiceIsHarmless)
{
    VoiceRig rig;
    rig.voice->Fin();
    rig.voice->Fin(); // the rig's destructor calls it a third time; ASan catches a double free
    // The voice's audio output no longer points at a freed buffer.
    EXPECT_EQ(rig.output->signal, nullptr);
}

} // namespace
} // namespace velto
