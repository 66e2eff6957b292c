// Tests of the stereo-field simulator's geometry: wall coefficients, source targets kept clear of the
// microphones, the room and speed setters, the position glide rules, wall-set selection, studio size, the
// pending room change and the wall queries.
#include "effects/stereo_field.h"

#include "stereo_rig.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velto
{
namespace
{

using test::setting;
using test::StereoRig;

TEST(CStereoRoom, CalculCoeffMursGivesLineInterceptAndAngle)
{
    struct Case
    {
        float x1, y1, x2, y2;
        float a, b, c, intercept, angle;
    };
    const Case cases[] = {
        {-3.0f, 3.0f, 3.0f, 3.0f, 0.0f, 1.0f, -3.0f, 0.0f, 0.0f},             // horizontal
        {3.0f, 3.0f, 3.0f, -1.0f, 1.0f, 0.0f, -3.0f, 3.0f, kPiF / 2.0f},      // vertical
        {0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, kPiF / 4.0f},       // y = x
        {3.0f, 3.0f, 2.0f, -3.0f, -6.0f, 1.0f, 15.0f, 2.5f, std::atan(6.0f)}, // steep, right wall of set 6
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Mur w;
        w.first = {c.x1, c.y1};
        w.second = {c.x2, c.y2};
        CStereo::CalculCoeffMurs(w);
        EXPECT_FLOAT_EQ(w.line.a, c.a);
        EXPECT_FLOAT_EQ(w.line.b, c.b);
        EXPECT_FLOAT_EQ(w.line.c, c.c);
        EXPECT_NEAR(w.xIntercept, c.intercept, 1e-6f);
        EXPECT_NEAR(w.angle, c.angle, 1e-6f);
    }
}

TEST(CStereoRoom, WallSetsFollowTheStudioSize)
{
    StereoRig rig;
    EXPECT_EQ(rig->wallSet(0).count, 0);
    EXPECT_EQ(rig->wallSet(4).count, 4);
    EXPECT_EQ(rig->wallSet(7).convex, 0);
    EXPECT_FLOAT_EQ(rig->wallSet(1).walls[0].first.y, 7.5f);
    rig->SetStudioSize(0.5f);
    EXPECT_FLOAT_EQ(rig->wallSet(1).walls[0].first.y, 12.5f);
    EXPECT_FLOAT_EQ(rig->wallSet(2).walls[1].second.x, 23.5f); // 18 + 11 s: the room is not symmetric
    EXPECT_FLOAT_EQ(rig->wallSet(2).walls[0].first.x, -23.0f);
    EXPECT_FLOAT_EQ(rig->wallSet(5).walls[0].first.y, 3.0f); // fixed sets do not scale
}

TEST(CStereoRoom, TargetsKeepClearOfTheMicrophonesAndInsideTheSquare)
{
    StereoRig rig; // microphones at (-0.5, 0) and (0.5, 0)
    rig->SetPositionSource(setting(-2.0f), setting(-1.0f), 0);
    rig->SetRoom(1, 330.0f, 1, 0.0f, 0); // a new room type snaps current positions to their targets
    ASSERT_NEAR(rig->sourceCurrent(0).x, -2.0f, 1e-5f);

    struct Case
    {
        float px, py, x, y;
    };
    const Case cases[] = {
        {setting(-0.3f), setting(0.1f), -1.0f, -0.5f}, // pushed left of and behind microphone 1
        {0.5f, 0.5f, 0.0f, 0.0f},                      // exactly 0.5 m from each microphone: stays
        {1.2f, -0.1f, 7.0f, -7.0f},                    // clamped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        rig->SetPositionSource(c.px, c.py, 0);
        EXPECT_NEAR(rig->sourceTarget(0).x, c.x, 1e-5f);
        EXPECT_NEAR(rig->sourceTarget(0).y, c.y, 1e-5f);
        EXPECT_EQ(rig->changed(0), 1);
    }
}

TEST(CStereoRoom, SetRoomRaisesSlowSoundAndSnapsOnlyOnANewType)
{
    StereoRig rig;
    rig->SetRoom(0, 100.0f, 1, 0.0f, 0); // same type as after Init
    EXPECT_FLOAT_EQ(rig->speedOfSoundTarget(), 155.0f);
    EXPECT_FLOAT_EQ(rig->speedOfSound(), 330.0f);
    EXPECT_EQ(rig->currentWallSet(), 3);
    rig->SetRoom(5, 500.0f, 1, 0.0f, 0);
    EXPECT_FLOAT_EQ(rig->speedOfSound(), 500.0f);
    // The wall set follows once a source sounds.
    EXPECT_EQ(rig->currentWallSet(), 3);
    rig->ActivationSource(2, 1);
    EXPECT_EQ(rig->currentWallSet(), 5);
}

TEST(CStereoRoom, PositionGlideRules)
{
    struct Case
    {
        const char* name;
        float dx, dy;
        int coefficient; // -1: lands at once
    };
    const Case cases[] = {
        {"x only", 2.0f, 0.0f, -1},
        {"2 m both axes", 2.0f, 2.0f, CStereo::kBlock1},
        {"4 m in x and 1 m in y", 4.0f, 1.0f, CStereo::kBlock10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        StereoRig rig;
        rig->SetPositionSource(setting(-3.0f), setting(-3.0f), 0);
        rig->ActivationSource(0, 1); // snaps to (-3, -3)
        rig->SetPositionSource(setting(-3.0f + c.dx), setting(-3.0f + c.dy), 0);
        rig->CalculPosition();
        const float k = c.coefficient < 0 ? 1.0f : rig->blockCoefficient(c.coefficient);
        EXPECT_NEAR(rig->sourceCurrent(0).x, -3.0f + k * c.dx, 1e-5f) << c.name;
        EXPECT_NEAR(rig->sourceCurrent(0).y, -3.0f + k * c.dy, 1e-5f) << c.name;
    }
}

TEST(CStereoRoom, NothingMovesWithoutAnActiveSource)
{
    StereoRig rig;
    rig->SetPositionMicro(0.6f, 0.6f, 0.4f, 0.4f, 0.0f);
    for (int block = 0; block < 5; ++block)
    {
        rig->LissagePosition();
    }
    EXPECT_FLOAT_EQ(rig->microCurrent(0).x, -0.5f);
    EXPECT_FLOAT_EQ(rig->microCurrent(1).y, 0.0f);
}

// Nothing hears the microphones, the speed of sound or the levels glide while no source sounds in the room:
// the first source to sound there finds them where the engine put them, and not where Init did.
TEST(CStereoRoom, TheFirstSourceInAnEmptyRoomFindsTheListeningStateInPlace)
{
    StereoRig rig;
    rig.engineConfiguration();
    for (int block = 0; block < 5; ++block)
    {
        rig->LissagePosition();
    }
    rig->ActivationSource(0, 1);
    EXPECT_NEAR(rig->microCurrent(0).x, 0.7f, 1e-6f);
    EXPECT_NEAR(rig->microCurrent(1).x, -0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(rig->microAngle(0), 0.9f * kPiF);
    EXPECT_FLOAT_EQ(rig->microAngle(1), 0.1f * kPiF);
    EXPECT_FLOAT_EQ(rig->speedOfSound(), 990.0f);
    EXPECT_FLOAT_EQ(rig->levelCurrent(0), std::pow(10.0f, 0.05f));
    EXPECT_FLOAT_EQ(rig->levelCurrent(1), std::pow(10.0f, 0.05f));
    // Its paths are those of the free field at 3.5 m: the direct path alone, 3.5 scaled metres at 990 m/s.
    EXPECT_EQ(rig->currentWallSet(), 0);
    EXPECT_EQ(rig->pathCount(0, 0), 1);
    const float settled = rig->path(0, 0, 0).delay;
    for (int block = 0; block < 100; ++block)
    {
        rig->LissagePosition();
    }
    EXPECT_EQ(rig->path(0, 0, 0).delay, settled);
}

// While a source sounds, a change of the room is heard: it glides as before, and a second source joining
// does not cut the glide short.
TEST(CStereoRoom, ChangesWhileASourceSoundsGlide)
{
    StereoRig rig;
    rig.engineConfiguration();
    rig->ActivationSource(0, 1);
    rig->SetRoom(0, 500.0f, 0, 2.5f, 1);
    rig->SetPositionMicro(0.6f, 0.6f, 0.4f, 0.4f, 0.0f);
    rig->LissagePosition();
    const float k80 = rig->blockCoefficient(CStereo::kBlock80);
    const float k1 = rig->blockCoefficient(CStereo::kBlock1);
    EXPECT_NEAR(rig->speedOfSound(), 990.0f + k80 * (500.0f - 990.0f), 1e-3f);
    EXPECT_NEAR(rig->microAngle(0), 0.9f * kPiF + k80 * (kHalfPiF - 0.9f * kPiF), 1e-5f);
    EXPECT_NEAR(rig->microCurrent(0).x, 0.7f + k1 * (1.4f - 0.7f), 1e-5f);
    const float speed = rig->speedOfSound();
    rig->ActivationSource(1, 1);
    EXPECT_EQ(rig->speedOfSound(), speed);
    for (int block = 0; block < 2000; ++block)
    {
        rig->LissagePosition();
    }
    EXPECT_FLOAT_EQ(rig->speedOfSound(), 500.0f);
    EXPECT_NEAR(rig->microAngle(0), kHalfPiF, 1e-6f);
    EXPECT_NEAR(rig->sourceCurrent(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(rig->sourceCurrent(0).y, 3.5f, 1e-6f);
}

TEST(CStereoRoom, ActivationSnapsAndComputesPaths)
{
    StereoRig rig;
    rig.engineConfiguration();
    rig.place(4, 0.0f);
    rig->ActivationSource(4, 1);
    EXPECT_EQ(rig->changed(4), 0);
    EXPECT_NEAR(rig->sourceCurrent(4).angle, 0.15f * kPiF, 1e-6f);
    // Computed in the room of the room type (the free field), though Init selected wall set 3.
    EXPECT_EQ(rig->pathCount(0, 4), 1);
    // Turning it on again changes nothing; turning it off keeps its state.
    rig->ActivationSource(4, 1);
    rig->ActivationSource(4, 0);
    EXPECT_EQ(rig->GetValideSource(4), 0);
    EXPECT_EQ(rig->pathCount(0, 4), 1);
}

TEST(CStereoRoom, ActivationSourcePrCodes)
{
    struct Case
    {
        int code, source, activation;
    };
    const Case cases[] = {{5, 0, 1}, {20, 15, 1}, {25, 0, 0}, {21, -1, 0}, {3, -1, 0}, {41, -1, 0}};
    StereoRig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        rig->ActivationSourcePr(c.code);
        if (c.source >= 0)
        {
            EXPECT_EQ(rig->GetValideSource(c.source), c.activation) << c.code;
        }
    }
    int active = 0;
    for (int s = 0; s < CStereo::kSources; ++s)
    {
        active += rig->GetValideSource(s);
    }
    EXPECT_EQ(active, 1); // only source 15 remains on: codes 21, 3 and 41 did nothing
}

TEST(CStereoRoom, WallQueries)
{
    StereoRig rig;
    rig->SetRoom(1, 330.0f, 1, 0.0f, 0);
    rig->ActivationSource(0, 1);
    rig->CalculPosition();
    ASSERT_EQ(rig->RetourneNbrMurs(), 1);
    EXPECT_EQ(rig->Verification(5.0f, 7.45f), 1);
    EXPECT_EQ(rig->Verification(5.0f, 7.7f), 0);
    EXPECT_FLOAT_EQ(rig->RetourneEcartMinimum(), 0.1f);

    Coord first{11.0f, 12.0f};
    Coord second{13.0f, 14.0f};
    EXPECT_TRUE(rig->RetournePointsMur(1, first, second));
    EXPECT_FLOAT_EQ(first.x, 11.0f);
    EXPECT_FLOAT_EQ(second.y, 14.0f);
    rig->SetRoom(1, 660.0f, 1, 0.0f, 0); // positions scale by 330 / target speed
    EXPECT_FALSE(rig->RetournePointsMur(0, first, second));
    EXPECT_FLOAT_EQ(first.x, -10.0f);
    EXPECT_FLOAT_EQ(second.y, 3.75f);
    EXPECT_FLOAT_EQ(rig->MetreToPosition(rig->PositionToMetre(3.0f)), 3.0f);
}

TEST(CStereoRoom, PendingRoomFadesOutAppliesAndFadesIn)
{
    StereoRig rig;
    EXPECT_FLOAT_EQ(rig->glueOutput(), 1.0f);
    rig->SetRoomPending(6, 400.0f, 1, 0.0f, 0);
    rig->TraitementGlueModif(); // the glue gain starts at 0: faded out at once
    EXPECT_FLOAT_EQ(rig->glueOutput(), 0.0f);
    EXPECT_EQ(rig->roomType(), 0);
    rig->TraitementGlueModif();
    EXPECT_EQ(rig->roomType(), 6);
    EXPECT_FLOAT_EQ(rig->speedOfSound(), 400.0f);
    EXPECT_FLOAT_EQ(rig->glueOutput(), 0.0f);
    int blocks = 0;
    while (rig->glueOutput() < 1.0f && blocks < 10000)
    {
        rig->TraitementGlueModif();
        ++blocks;
    }
    EXPECT_FLOAT_EQ(rig->glueOutput(), 1.0f);
    EXPECT_GT(blocks, 100); // a 30 ms glide in 44-sample blocks
}

TEST(CStereoRoom, PendingStudioSizeGlidesThenRebuildsTheWalls)
{
    StereoRig rig;
    rig->SetStudioSizePending(1.0f);
    rig->TraitementGlueModif();
    const float k60 = rig->blockCoefficient(CStereo::kBlock60);
    EXPECT_NEAR(rig->studioSize(), k60, 1e-6f);
    for (int block = 0; block < 2000; ++block)
    {
        rig->TraitementGlueModif();
    }
    EXPECT_FLOAT_EQ(rig->studioSize(), 1.0f);
    EXPECT_FLOAT_EQ(rig->wallSet(1).walls[0].first.y, 17.5f);
}

TEST(CStereoRoom, PendingDiffusionTypeIsIgnoredWhenUnchanged)
{
    StereoRig rig; // the diffusion stage starts with type 1, like its network
    rig->SetTypeDiffusionPending(1);
    rig->TraitementGlueModif();
    EXPECT_FLOAT_EQ(rig->glueOutput(), 1.0f);
    rig->SetTypeDiffusionPending(2);
    rig->TraitementGlueModif();
    rig->TraitementGlueModif();
    EXPECT_EQ(rig->diffusion().sectionCount(), 8);
}

} // namespace
} // namespace velto
