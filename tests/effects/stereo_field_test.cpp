// Tests of the stereo-field simulator's rendering: the plain-pan law, paths read through the source lines
// (worked by hand at 1 kHz, and against a reference line at 44.1 kHz), the glide of changed paths, the
// engine's shared buffers, the room/bypass crossfade, mono output, the diffusion stage's tables and filter,
// the state after Init, Restart, allocation and a smoke run over every room and mode.
#include "effects/stereo_field.h"

#include "dsp/delay_line.h"
#include "effect_rig.h"
#include "stereo_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

using test::setting;
using test::StereoRig;

constexpr int32_t kFrame = 44;

/// Sixteen voice buffers, of which the listed ones carry seeded noise and the others are absent.
struct Voices
{
    std::array<std::vector<float>, CStereo::kSources> data;
    std::array<float*, CStereo::kSources> pointers{};
    std::mt19937 rng{7};
    explicit Voices(int32_t n = kFrame)
    {
        for (auto& v : data)
        {
            v.assign(static_cast<size_t>(n), 0.0f);
        }
    }
    void sound(int32_t voice, bool on)
    {
        pointers[static_cast<size_t>(voice)] = on ? data[static_cast<size_t>(voice)].data() : nullptr;
    }
    void refill()
    {
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (auto& v : data)
        {
            for (float& x : v)
            {
                x = dist(rng);
            }
        }
    }
};

/// Output, work and send pairs, NaN-poisoned before every block; `shared` makes them one pair as the
/// engine does.
struct Buffers
{
    std::vector<float> outL, outR, workL, workR, sendL, sendR;
    bool shared;
    bool mono;
    explicit Buffers(bool sharedPair, bool monoOutput = false, int32_t n = kFrame)
        : shared(sharedPair), mono(monoOutput)
    {
        for (auto* b : {&outL, &outR, &workL, &workR, &sendL, &sendR})
        {
            *b = test::poisoned(static_cast<size_t>(n));
        }
    }
    void render(CStereo& st, Voices& v, int32_t n = kFrame, const int32_t* flags = nullptr)
    {
        for (auto* b : {&outL, &outR, &workL, &workR, &sendL, &sendR})
        {
            std::fill(b->begin(), b->end(), std::numeric_limits<float>::quiet_NaN());
        }
        float* r = mono ? nullptr : outR.data();
        if (shared)
        {
            st.Traitement(v.pointers.data(), outL.data(), r, outL.data(), r, outL.data(), r, n, flags);
        }
        else
        {
            st.Traitement(v.pointers.data(), outL.data(), r, workL.data(), mono ? nullptr : workR.data(),
                          sendL.data(), mono ? nullptr : sendR.data(), n, flags);
        }
    }
};

/// Renders the same fresh noise through two simulators for blocks, which must give the same outputs.
void renderAlike(CStereo& first, Buffers& a, CStereo& second, Buffers& b, Voices& v, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        v.refill();
        a.render(first, v);
        b.render(second, v);
        for (size_t k = 0; k < kFrame; ++k)
        {
            ASSERT_EQ(a.outL[k], b.outL[k]) << "block " << block << ", sample " << k;
            ASSERT_EQ(a.outR[k], b.outR[k]) << "block " << block << ", sample " << k;
        }
    }
}

TEST(CStereo, PlainPanLaw)
{
    struct Case
    {
        float pan, left, right;
    };
    const Case cases[] = {
        {0.0f, 1.5f, 0.0f}, {0.5f, 0.75f, 0.75f}, {1.0f, 0.0f, 1.5f}, {0.25f, 1.125f, 0.375f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        StereoRig rig;
        rig->SetPanPot(1, c.pan, 3);
        rig->ActivationSource(3, 1);
        Voices v;
        std::fill(v.data[3].begin(), v.data[3].end(), 0.4f);
        v.sound(3, true);
        Buffers b(true);
        b.render(*rig.st, v);
        for (int k = 0; k < kFrame; ++k)
        {
            EXPECT_FLOAT_EQ(b.outL[static_cast<size_t>(k)], 0.4f * c.left) << c.pan;
            EXPECT_FLOAT_EQ(b.outR[static_cast<size_t>(k)], 0.4f * c.right) << c.pan;
        }
    }
}

TEST(CStereo, PlainPanGlidesPerSample)
{
    StereoRig rig(1000.0f, 4); // a 10 ms glide at 1 kHz: k = 1 - exp(-0.1)
    rig->SetPanPot(1, 0.5f, 0);
    rig->ActivationSource(0, 1);
    rig->SetPanPot(1, 0.0f, 0);
    Voices v(4);
    std::fill(v.data[0].begin(), v.data[0].end(), 1.0f);
    v.sound(0, true);
    Buffers b(true, false, 4);
    b.render(*rig.st, v, 4);
    const float k = 1.0f - std::exp(-0.1f);
    float p = 0.5f;
    for (size_t i = 0; i < 4; ++i)
    {
        p += k * (0.0f - p);
        EXPECT_NEAR(b.outL[i], (1.0f - p) * 1.5f, 1e-6f) << i;
        EXPECT_NEAR(b.outR[i], p * 1.5f, 1e-6f) << i;
    }
}

TEST(CStereo, DirectPathWorkedByHandAtOneKilohertz)
{
    StereoRig rig(1000.0f,
                  4); // 1 sample per ms; microphones at (-0.5, 0) aimed at pi and (0.5, 0) aimed at 0
    rig->SetPositionSource(setting(-0.5f), setting(3.3f), 0);
    rig->ActivationSource(0, 1);
    const float leftDelay = rig->path(0, 0, 0).delay;  // about 10 ms
    const float rightDelay = rig->path(1, 0, 0).delay; // about 10.45 ms
    const float leftGain = rig->path(0, 0, 0).gain;    // cos(pi / 4) / 3.3
    const float rightGain = rig->path(1, 0, 0).gain;
    EXPECT_NEAR(leftDelay, 10.0f, 1e-3f);
    EXPECT_NEAR(leftGain, 0.70710678f / 3.3f, 1e-5f);
    // Switching compensation off at the left path's delay reads the left path at delay 0.
    rig->SetRoom(0, 330.0f, 0, leftDelay, 0);
    Voices v(4);
    v.data[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    v.sound(0, true);
    Buffers b(true, false, 4);
    rig->CalculPosition(); // nothing glides here, so apply the new compensation by hand
    b.render(*rig.st, v, 4);
    // At delay 0 the upright spline returns the mean of the last two samples.
    EXPECT_FLOAT_EQ(b.outL[0], 0.5f * leftGain);
    EXPECT_FLOAT_EQ(b.outL[1], 0.5f * leftGain);
    EXPECT_EQ(b.outL[2], 0.0f);
    EXPECT_EQ(b.outL[3], 0.0f);
    // The right path lies f = 0.45 samples later: weights 0.5 (1-f)^2, 0.5 + f - f^2, 0.5 f^2.
    const float f = rightDelay - leftDelay;
    EXPECT_NEAR(b.outR[0], rightGain * 0.5f * (1 - f) * (1 - f), 1e-6f);
    EXPECT_NEAR(b.outR[1], rightGain * (0.5f + f - f * f), 1e-6f);
    EXPECT_NEAR(b.outR[2], rightGain * 0.5f * f * f, 1e-6f);
    EXPECT_EQ(b.outR[3], 0.0f);
}

TEST(CStereo, FreeFieldFirstBlockReadsExactPathsThenGlidesUntilSettled)
{
    StereoRig rig;
    rig.engineConfiguration();
    rig.place(0, 0.0f);
    rig->ActivationSource(0, 1);
    Voices v;
    Buffers b(true);
    for (int block = 0; block < 2000; ++block) // microphones, speed and levels settle; the voice is silent
    {
        b.render(*rig.st, v);
    }
    ASSERT_EQ(rig->firstBlock(0), 1);
    ASSERT_FLOAT_EQ(rig->speedOfSound(), 990.0f);
    const float level = rig->levelCurrent(0) * rig->levelCurrent(1);
    EXPECT_FLOAT_EQ(level, std::pow(10.0f, 0.05f) * std::pow(10.0f, 0.05f));

    CGestionFifo reference;
    reference.Init(44100.0f, CStereo::kSourceLineMs);
    reference.SetTypeInterp(kInterpSplineInverse);
    const float g0 = rig->path(0, 0, 0).gain;
    const float t0 = rig->path(0, 0, 0).delay - 2.5f;
    v.refill();
    v.sound(0, true);
    const std::vector<float> input = v.data[0];
    b.render(*rig.st, v);
    for (size_t k = 0; k < kFrame; ++k)
    {
        reference.EntreeFifo(static_cast<double>(input[k]));
        const auto expected = static_cast<float>(static_cast<double>(level) *
                                                 (static_cast<double>(g0) * reference.SortieFifo(t0)));
        ASSERT_EQ(b.outL[k], expected) << k;
    }
    EXPECT_EQ(rig->firstBlock(0), 0);

    // A new pan lands in one block (the angle alone changes) and the path glides per sample.
    rig.place(0, 0.3f);
    v.refill();
    const std::vector<float> next = v.data[0];
    b.render(*rig.st, v);
    const float g1 = rig->path(0, 0, 0).gain;
    const float t1 = rig->path(0, 0, 0).delay - 2.5f;
    ASSERT_NE(g1, g0);
    const float k10 = rig->perSampleCoefficient();
    const float g = g0 + k10 * (g1 - g0);
    const float t = t0 + k10 * (t1 - t0);
    reference.EntreeFifo(static_cast<double>(next[0]));
    EXPECT_EQ(b.outL[0], static_cast<float>(static_cast<double>(level) *
                                            (static_cast<double>(g) * reference.SortieFifo(t))));
    EXPECT_EQ(
        rig->glidedGain(0, 0, 0), g0 +
                                      [&]
                                      {
                                          float G = g0;
                                          for (int k = 0; k < kFrame; ++k)
                                          {
                                              G += k10 * (g1 - G);
                                          }
                                          return G - g0;
                                      }());

    // Sample by sample until the glide stops moving: the gain settles where a step no longer changes it,
    // short of its target, and keeps reading there.
    float G = g0;
    float T = t0;
    for (int k = 0; k < kFrame; ++k)
    {
        G += k10 * (g1 - G);
        T += k10 * (t1 - T);
    }
    reference.EntreeFifo(static_cast<double>(next[1]));
    for (int k = 2; k < kFrame; ++k)
    {
        reference.EntreeFifo(static_cast<double>(next[static_cast<size_t>(k)]));
    }
    for (int block = 0; block < 300; ++block)
    {
        v.refill();
        const std::vector<float> input = v.data[0];
        b.render(*rig.st, v);
        for (size_t k = 0; k < kFrame; ++k)
        {
            G += k10 * (g1 - G);
            T += k10 * (t1 - T);
            reference.EntreeFifo(static_cast<double>(input[k]));
            const auto expected = static_cast<float>(static_cast<double>(level) *
                                                     (static_cast<double>(G) * reference.SortieFifo(T)));
            ASSERT_EQ(b.outL[k], expected) << "block " << block << ", sample " << k;
        }
    }
    EXPECT_EQ(rig->glidedGain(0, 0, 0), G);
    EXPECT_NE(G, g1) << "the gain settled short of its target";
    reference.Fin();
}

TEST(CStereo, HiddenPathFadesOutAtItsLastDelay)
{
    StereoRig rig; // microphone 1 at (-0.5, 0); room 7 has a partition from (-3, 1) to (0, 1)
    rig->SetPositionSource(setting(1.5f), setting(2.0f), 0);
    rig->SetRoom(7, 330.0f, 0, 0.0f, 0);
    rig->ActivationSource(0, 1);
    rig->CalculPosition();
    Voices v;
    v.sound(0, true);
    Buffers b(true);
    v.refill();
    b.render(*rig.st, v);
    const float g0 = rig->glidedGain(0, 0, 0);
    const float t0 = rig->glidedDelay(0, 0, 0);
    ASSERT_GT(g0, 0.0f);
    // Moved along x only, the source lands at once behind the partition.
    rig->SetPositionSource(setting(-1.0f), setting(2.0f), 0);
    v.refill();
    b.render(*rig.st, v);
    ASSERT_EQ(rig->path(0, 0, 0).gain, 0.0f);
    const float k = rig->perSampleCoefficient();
    float expected = g0;
    for (int i = 0; i < kFrame; ++i)
    {
        expected += k * (0.0f - expected);
    }
    EXPECT_FLOAT_EQ(rig->glidedGain(0, 0, 0), expected);
    EXPECT_EQ(rig->glidedDelay(0, 0, 0), t0);
    for (int block = 0; block < 400; ++block)
    {
        v.refill();
        b.render(*rig.st, v);
    }
    EXPECT_EQ(rig->glidedGain(0, 0, 0), 0.0f); // flushed below 1e-15
}

TEST(CStereo, SharedEngineBuffersAddTheReflectionSendIntoTheOutputs)
{
    for (int room : {0, 4})
    {
        StereoRig separate;
        StereoRig shared;
        for (StereoRig* rig : {&separate, &shared})
        {
            (*rig)->SetPositionSource(setting(1.5f), setting(4.0f), 2);
            (*rig)->SetRoom(room, 330.0f, 1, 0.0f, 0);
            (*rig)->ActivationSource(2, 1);
            (*rig)->CalculPosition(); // selects the room's wall set
        }
        ASSERT_EQ(separate->currentWallSet(), room);
        Voices v;
        v.sound(2, true);
        Buffers a(false);
        Buffers b(true);
        for (int block = 0; block < 100; ++block) // the reflections arrive after about 50 ms
        {
            v.refill();
            Voices copy = v;
            copy.sound(2, true);
            a.render(*separate.st, v);
            b.render(*shared.st, copy);
            for (size_t k = 0; k < kFrame; ++k)
            {
                ASSERT_EQ(b.outL[k], a.outL[k] + a.sendL[k]) << room;
                ASSERT_EQ(b.outR[k], a.outR[k] + a.sendR[k]) << room;
                if (room == 0)
                {
                    ASSERT_EQ(a.sendL[k], 0.0f);
                }
            }
        }
        if (room == 4)
        {
            EXPECT_GT(test::maxAbs(a.sendL), 0.0f);
        }
    }
}

TEST(CStereo, MissingSendsAreSkipped)
{
    StereoRig withSends;
    StereoRig without;
    for (StereoRig* rig : {&withSends, &without})
    {
        (*rig)->SetPositionSource(setting(1.5f), setting(4.0f), 2);
        (*rig)->SetRoom(4, 330.0f, 1, 0.0f, 0);
        (*rig)->ActivationSource(2, 1);
        (*rig)->CalculPosition();
    }
    without->SetByPassDiffusion(0); // on, but without sends it has nothing to process
    Voices v;
    v.sound(2, true);
    Buffers a(false);
    std::vector<float> outL(kFrame);
    std::vector<float> outR(kFrame);
    for (int block = 0; block < 100; ++block)
    {
        v.refill();
        a.render(*withSends.st, v);
        // A right work buffer without a right send, and no left send either: the room is rendered without
        // sends and the diffusion stage is left out.
        without->Traitement(v.pointers.data(), outL.data(), outR.data(), outL.data(), outR.data(), nullptr,
                            nullptr, kFrame, nullptr);
        ASSERT_TRUE(test::allFinite(outL));
        for (size_t k = 0; k < kFrame; ++k)
        {
            ASSERT_EQ(outL[k], a.outL[k]) << block;
            ASSERT_EQ(outR[k], a.outR[k]) << block;
        }
    }
    EXPECT_GT(test::maxAbs(a.sendL), 0.0f);
}

TEST(CStereo, ReleasedUnitRendersSilence)
{
    StereoRig rig;
    rig->Fin();
    rig->Fin();
    rig->ActivationSource(0, 1);
    EXPECT_EQ(rig->pathCount(0, 0), 0);
    Voices v;
    v.refill();
    v.sound(0, true);
    Buffers b(true);
    b.render(*rig.st, v);
    EXPECT_EQ(test::maxAbs(b.outL), 0.0f);
    EXPECT_TRUE(test::allFinite(b.outR));
}

TEST(CStereo, SilentOrDisabledVoicesKeepTheirFirstBlockState)
{
    StereoRig rig;
    rig->ActivationSource(0, 1);
    Voices v;
    v.sound(0, true);
    Buffers b(true);
    b.render(*rig.st, v);
    EXPECT_EQ(rig->firstBlock(0), 0);
    std::array<int32_t, CStereo::kSources> flags{};
    b.render(*rig.st, v, kFrame, flags.data()); // flag clear: the voice is skipped
    EXPECT_EQ(rig->firstBlock(0), 0);
    EXPECT_EQ(test::maxAbs(b.outL), 0.0f);
    v.sound(0, false);
    b.render(*rig.st, v); // no buffer: the next rendered block starts from exact paths
    EXPECT_EQ(rig->firstBlock(0), 1);
    // A source moved while silent is snapped and its paths recomputed before it sounds again.
    rig->SetPositionSource(setting(3.0f), setting(3.0f), 0);
    b.render(*rig.st, v);
    EXPECT_EQ(rig->changed(0), 0);
    EXPECT_FLOAT_EQ(rig->sourceCurrent(0).x, 3.0f);
}

TEST(CStereo, CrossfadeToBypassEndsInThePlainSum)
{
    StereoRig rig;
    rig.engineConfiguration();
    rig.place(0, 0.1f);
    rig.place(5, 0.9f);
    rig->ActivationSource(0, 1);
    rig->ActivationSource(5, 1);
    Voices v;
    v.sound(0, true);
    v.sound(5, true);
    Buffers b(true);
    EXPECT_EQ(rig->crossfadeRunning(), 0) << "the room is on from Init";

    rig->SetByPass(1);
    int blocks = 0;
    while (rig->byPassState() == 0 && blocks < 1000)
    {
        v.refill();
        b.render(*rig.st, v);
        ++blocks;
    }
    EXPECT_EQ(blocks, 193); // about 0.19 s
    for (int s : {0, 5})
    {
        EXPECT_EQ(rig->glidedGain(0, s, 0), 0.0f);
        EXPECT_EQ(rig->glidedDelay(1, s, 0), 0.0f);
    }
    v.refill();
    b.render(*rig.st, v);
    for (size_t k = 0; k < kFrame; ++k)
    {
        ASSERT_EQ(b.outL[k], v.data[0][k] + v.data[5][k]);
        ASSERT_EQ(b.outR[k], v.data[0][k] + v.data[5][k]);
    }

    // Back to the room: its first block is the plain sum at 1 and the room, from cleared lines, at 0.
    rig->SetByPass(0);
    EXPECT_EQ(rig->byPassState(), 0);
    v.refill();
    b.render(*rig.st, v);
    for (size_t k = 0; k < kFrame; ++k)
    {
        ASSERT_EQ(b.outL[k], v.data[0][k] + v.data[5][k]);
    }
    blocks = 1;
    while (rig->crossfadeRunning() != 0 && blocks < 1000)
    {
        v.refill();
        b.render(*rig.st, v);
        ++blocks;
    }
    EXPECT_EQ(blocks, 193);
    EXPECT_EQ(rig->byPassState(), 0);
}

// A switch toward where the simulator already is, or is already going, leaves the sound as it was: it does
// not start the crossfade again from its far end.
TEST(CStereo, ASwitchTowardWhereItIsGoingChangesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int>> before; // switches, each followed by blocks
        int32_t again;
    };
    const Case cases[] = {
        {"the room after Init", {}, 0},
        {"in bypass", {{1, 300}}, 1},
        {"fading toward the room", {{1, 300}, {0, 50}}, 0},
        {"fading toward bypass", {{1, 50}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StereoRig reference;
        StereoRig switched;
        Voices v;
        v.sound(2, true);
        Buffers a(true);
        Buffers b(true);
        const auto both = [&](int blocks) { renderAlike(*reference.st, a, *switched.st, b, v, blocks); };
        for (StereoRig* rig : {&reference, &switched})
        {
            rig->engineConfiguration();
            (*rig)->ActivationSource(2, 1);
        }
        both(20);
        for (const auto& [on, blocks] : c.before)
        {
            reference->SetByPass(on);
            switched->SetByPass(on);
            both(blocks);
        }
        switched->SetByPass(c.again);
        both(300);
    }
}

// The first note of a fresh simulator, as the engine sets it up, sounds as a later note of a simulator that
// has played and fallen silent: the microphones, the speed of sound and the levels do not glide under it, and
// nothing of the earlier note comes before it, not even the part of that note still on its way along the
// paths when its voice stopped.
TEST(CStereo, TheFirstNoteSoundsAsALaterOne)
{
    struct Case
    {
        const char* name;
        int32_t room;          // the free field, or a room whose reflections reach further back
        bool earlierStopsLoud; // the earlier note stops while it sounds, or after silence
    };
    const Case cases[] = {
        {"free field, the earlier note fell silent", 0, false},
        {"free field, the earlier note cut off", 0, true},
        {"a room with walls, the earlier note cut off", 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StereoRig fresh;
        StereoRig played;
        for (StereoRig* rig : {&fresh, &played})
        {
            rig->engineConfiguration();
            (*rig)->SetRoom(c.room, 990.0f, 0, 2.5f, 1);
            (*rig)->SetByPassDiffusion(1);
            rig->place(3, 0.3f);
        }
        Voices v;
        Buffers a(true);
        Buffers b(true);
        played->ActivationSource(3, 1);
        v.sound(3, true);
        for (int block = 0; block < 1000; ++block)
        {
            if (c.earlierStopsLoud)
            {
                v.refill();
            }
            b.render(*played.st, v);
        }
        played->ActivationSource(3, 0);
        v.sound(3, false);
        for (int block = 0; block < 10; ++block)
        {
            a.render(*fresh.st, v);
            b.render(*played.st, v);
        }

        fresh->ActivationSource(3, 1);
        played->ActivationSource(3, 1);
        v.sound(3, true);
        renderAlike(*fresh.st, a, *played.st, b, v, 400);
        EXPECT_GT(test::maxAbs(a.outL), 0.01f);
    }
}

TEST(CStereo, MonoOutputMatchesTheLeftChannel)
{
    for (int diffusionOff : {1, 0})
    {
        StereoRig stereo;
        StereoRig mono;
        for (StereoRig* rig : {&stereo, &mono})
        {
            rig->engineConfiguration();
            (*rig)->SetRoom(4, 330.0f, 1, 0.0f, 1);
            (*rig)->SetByPassDiffusion(diffusionOff);
            rig->place(1, 0.2f);
            rig->place(9, 0.7f);
            (*rig)->ActivationSource(1, 1);
            (*rig)->ActivationSource(9, 1);
        }
        Voices v;
        v.sound(1, true);
        v.sound(9, true);
        Buffers s(false);
        Buffers m(false, true);
        for (int block = 0; block < 600; ++block)
        {
            if (block == 300)
            {
                stereo->SetByPass(1);
                mono->SetByPass(1);
            }
            v.refill();
            Voices copy = v;
            copy.sound(1, true);
            copy.sound(9, true);
            s.render(*stereo.st, v);
            m.render(*mono.st, copy);
            ASSERT_EQ(m.outL, s.outL) << "diffusion off " << diffusionOff << " block " << block;
            ASSERT_TRUE(std::isnan(m.outR[0])); // never written
        }
        EXPECT_EQ(mono->byPassState(), 1);
    }
}

TEST(CStereo, ParamVersTableReadsBetweenPoints)
{
    struct Case
    {
        float x;
        const float* table;
        float expected;
    };
    const Case cases[] = {
        {0.95f, CStereo::sTableRetourMedium, 0.35f},        {1.0f, CStereo::sTableRetourLarge, 0.7f},
        {2.0f, CStereo::sTableRetourSmall, 0.5f},           {0.0f, CStereo::sTableRetourLarge, 0.0f},
        {-1.0f, CStereo::sTableRetourSmall, 0.0f},          {0.3f, CStereo::sTableAmortissementSmall, 0.3f},
        {0.85f, CStereo::sTableAmortissementLarge, 0.825f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_NEAR(CStereo::ParamVersTable(c.x, c.table, CStereo::kTablePoints), c.expected, 1e-5f) << c.x;
    }
}

TEST(CStereo, SetDiffusionLooksUpTheTablesOfTheType)
{
    struct Case
    {
        int type;
        float damping, retour;
    };
    const Case cases[] = {{0, 0.9f, 0.5f}, {1, 0.9f, 0.4f}, {2, 0.9f, 0.7f}, {3, 0.9f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        StereoRig rig;
        rig->SetTypeDiffusion(c.type);
        rig->SetDiffusion(1.0f, 1.0f);
        EXPECT_FLOAT_EQ(rig->dampingTarget(), c.damping) << c.type;
        EXPECT_FLOAT_EQ(rig->retourTarget(), c.retour) << c.type;
    }
}

TEST(CStereo, DiffusionStageHighPassesTheSendsAndFeedsTheNetwork)
{
    StereoRig rig;
    rig->SetByPassDiffusion(0);
    rig->SetLevelDiffusion(1.0f);
    rig->SetTypeDiffusion(0); // a single echo 100 ms later
    rig->SetDiffusion(0.0f, 0.0f);
    std::vector<float> sendL(kFrame, 0.0f);
    std::vector<float> sendR(kFrame, 0.0f);
    std::vector<float> outL(kFrame, 0.0f);
    std::vector<float> outR(kFrame, 0.0f);
    sendL[0] = 1.0f;
    rig->TraitementDiffusion(sendL.data(), sendR.data(), outL.data(), outR.data(), kFrame);
    EXPECT_NEAR(rig->highPassA(), 0.98863f, 1e-5f);
    EXPECT_NEAR(rig->highPassB(), 0.98876f, 1e-5f);
    EXPECT_FLOAT_EQ(sendL[0], rig->highPassB());
    EXPECT_NEAR(sendL[1], -rig->highPassB() + rig->highPassA() * rig->highPassB(), 1e-7f);
    // The echo returns at 4410 samples, scaled by the tap gain 0.5.
    float echo = 0.0f;
    for (int block = 1; block <= 4410 / kFrame; ++block)
    {
        std::fill(sendL.begin(), sendL.end(), 0.0f);
        std::fill(sendR.begin(), sendR.end(), 0.0f);
        std::fill(outL.begin(), outL.end(), 0.0f);
        rig->TraitementDiffusion(sendL.data(), sendR.data(), outL.data(), outR.data(), kFrame);
        if (block == 4410 / kFrame)
        {
            echo = outL[4410 % kFrame];
        }
    }
    EXPECT_NEAR(echo, 0.5f * rig->highPassB(), 1e-6f);
}

TEST(CStereo, ChgtFreqRescalesTheGlidesButKeepsTheSendFilter)
{
    StereoRig rig;
    rig->SetByPassDiffusion(0);
    rig->ActivationSource(0, 1);
    Voices v;
    v.sound(0, true);
    Buffers b(true);
    v.refill();
    b.render(*rig.st, v);
    const float a44 = rig->highPassA();
    rig->ChgtFreq(96000.0f);
    EXPECT_NEAR(rig->perSampleCoefficient(), 1.0 - std::exp(-1.0 / 960.0), 1e-9);
    EXPECT_NEAR(rig->blockCoefficient(CStereo::kBlock80), 1.0 - std::exp(-44.0 / (96.0 * 80.0)), 1e-9);
    v.refill();
    b.render(*rig.st, v);
    EXPECT_EQ(rig->highPassA(), a44); // kept until the cutoff is set again
    rig->SetHighPassDiffusion(80.0f);
    v.refill();
    b.render(*rig.st, v);
    EXPECT_NE(rig->highPassA(), a44);
    EXPECT_TRUE(test::allFinite(b.outL));

    // A cutoff is in Hz: 80 Hz at 96 kHz is the same filter as 36.75 Hz (the same share of the rate) at
    // 44.1 kHz.
    StereoRig reference;
    reference->SetByPassDiffusion(0);
    reference->ActivationSource(0, 1);
    reference->SetHighPassDiffusion(80.0f * 44100.0f / 96000.0f);
    v.refill();
    b.render(*reference.st, v);
    EXPECT_NEAR(rig->highPassA(), reference->highPassA(), 1e-6f);
    EXPECT_NEAR(rig->highPassB(), reference->highPassB(), 1e-6f);
}

/// Moves voices about a room with a diffusion stage, for the state and allocation tests.
void busyScenario(StereoRig& rig, Buffers& b, Voices& v, int blocks, std::vector<float>* record)
{
    rig.engineConfiguration();
    rig->SetRoom(4, 400.0f, 1, 0.0f, 1);
    rig->SetByPassDiffusion(0);
    rig->SetTypeDiffusion(2);
    rig->SetDiffusion(0.6f, 0.8f);
    for (int s = 0; s < 6; ++s)
    {
        rig.place(s, 0.15f * static_cast<float>(s));
        rig->ActivationSource(s, 1);
        v.sound(s, true);
    }
    rig->SetPanPot(1, 0.3f, 5);
    for (int block = 0; block < blocks; ++block)
    {
        if (block % 7 == 0)
        {
            rig.place(block % 5, 0.05f * static_cast<float>(block % 20));
        }
        v.refill();
        b.render(*rig.st, v);
        if (record != nullptr)
        {
            record->insert(record->end(), b.outL.begin(), b.outL.end());
            record->insert(record->end(), b.outR.begin(), b.outR.end());
        }
    }
}

TEST(CStereo, InitAgainRendersLikeAFreshUnit)
{
    std::vector<float> fresh;
    {
        StereoRig rig;
        Voices v;
        Buffers b(false);
        busyScenario(rig, b, v, 60, &fresh);
    }
    StereoRig rig;
    Voices v;
    Buffers b(false);
    busyScenario(rig, b, v, 60, nullptr);
    rig->Fin();
    rig->Init(44100.0f, kFrame);
    std::vector<float> again;
    Voices v2;
    busyScenario(rig, b, v2, 60, &again);
    ASSERT_TRUE(test::allFinite(again));
    EXPECT_EQ(again, fresh);
}

TEST(CStereo, ReStartKeepsTheRoomSounding)
{
    StereoRig a;
    StereoRig b;
    Voices va;
    Voices vb;
    Buffers ba(true);
    Buffers bb(true);
    busyScenario(a, ba, va, 30, nullptr);
    busyScenario(b, bb, vb, 30, nullptr);
    a->SetByPassDiffusion(1);
    b->SetByPassDiffusion(1);
    b->ReStart();
    for (int block = 0; block < 5; ++block)
    {
        va.refill();
        vb.refill();
        ba.render(*a.st, va);
        bb.render(*b.st, vb);
        ASSERT_EQ(ba.outL, bb.outL) << block; // the lines and glided paths survive a restart
    }
}

TEST(CStereo, TraitementAllocatesNothing)
{
    StereoRig rig;
    Voices v;
    Buffers b(true);
    busyScenario(rig, b, v, 5, nullptr);
    rig->SetRoom(7, 330.0f, 1, 0.0f, 0);
    test::AllocationCounter guard;
    for (int block = 0; block < 50; ++block)
    {
        rig.place(block % 6, 0.02f * static_cast<float>(block));
        b.render(*rig.st, v);
    }
    rig->SetByPass(1);
    for (int block = 0; block < 200; ++block)
    {
        b.render(*rig.st, v);
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CStereo, SmokeEveryRoomModeAndOutput)
{
    for (int room = 0; room < CStereo::kWallSets; ++room)
    {
        for (int polar : {0, 1})
        {
            for (bool mono : {false, true})
            {
                StereoRig rig;
                rig->SetByPass(0);
                rig->SetRoom(room, 250.0f + 100.0f * static_cast<float>(room), room % 2, 1.0f, polar);
                rig->SetStudioSize(0.1f * static_cast<float>(room));
                rig->SetByPassDiffusion(room % 3 == 0 ? 1 : 0);
                rig->SetTypeDiffusion(room % 4);
                rig->SetDiffusion(0.5f, 0.9f);
                rig->SetLevelLastdB(-3.0f);
                rig->SetPositionMicro(0.45f, 0.4f, 0.55f, 0.45f, 0.5f);
                std::mt19937 rng(static_cast<uint32_t>(room * 4 + polar * 2 + (mono ? 1 : 0)));
                std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                Voices v;
                Buffers b(!mono, mono);
                for (int block = 0; block < 40; ++block)
                {
                    const int s = block % 5;
                    if (polar != 0)
                    {
                        rig->SetPositionSourcePolaire(unit(rng), 6.3f * unit(rng), s);
                    }
                    else
                    {
                        rig->SetPositionSource(unit(rng) * 1.2f - 0.1f, unit(rng), s);
                    }
                    rig->SetPanPot(block % 9 == 0 ? 1 : 0, unit(rng), s);
                    rig->ActivationSource(s, unit(rng) > 0.2f ? 1 : 0);
                    v.sound(s, unit(rng) > 0.1f);
                    if (block == 30)
                    {
                        rig->SetByPass(1);
                    }
                    v.refill();
                    b.render(*rig.st, v);
                    ASSERT_TRUE(test::allFinite(b.outL)) << room << polar << mono;
                    ASSERT_LT(test::maxAbs(b.outL), 100.0f);
                    if (!mono)
                    {
                        ASSERT_TRUE(test::allFinite(b.outR));
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace velto
