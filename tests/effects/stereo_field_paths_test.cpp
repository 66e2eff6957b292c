// Tests of the stereo-field simulator's paths: lines and segments, the mirror across a wall, the delay and
// gain of a path with the microphones' response, the image lists of a free field, a single wall and a room
// whose partition hides the direct path, the delay compensation and the attenuation query.
#include "effects/stereo_field.h"

#include "stereo_rig.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace velto
{
namespace
{

using test::StereoRig;

PointImage imageAt(float x, float y)
{
    PointImage p;
    p.position = {x, y};
    p.valid = 1;
    return p;
}

TEST(CStereoPaths, LinesAndSegments)
{
    Droite sloped;
    CStereo::CalculDroite(sloped, {0.0f, 0.0f}, {2.0f, 2.0f}); // y = x
    Droite vertical;
    CStereo::CalculDroite(vertical, {1.0f, -5.0f}, {1.0f, 5.0f});
    Droite horizontal;
    CStereo::CalculDroite(horizontal, {-4.0f, 3.0f}, {4.0f, 3.0f});
    Droite parallel;
    CStereo::CalculDroite(parallel, {0.0f, 1.0f}, {1.0f, 2.0f});

    struct Case
    {
        const Droite* first;
        const Droite* second;
        int meets;
        float x, y;
    };
    const Case cases[] = {
        {&sloped, &horizontal, 1, 3.0f, 3.0f}, {&sloped, &vertical, 1, 1.0f, 1.0f},
        {&vertical, &sloped, 1, 1.0f, 1.0f},   {&sloped, &parallel, 0, 0.0f, 0.0f},
        {&vertical, &vertical, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Coord out;
        ASSERT_EQ(CStereo::IntersectionDeuxDroites(*c.first, out, *c.second), c.meets);
        if (c.meets != 0)
        {
            EXPECT_FLOAT_EQ(out.x, c.x);
            EXPECT_FLOAT_EQ(out.y, c.y);
        }
    }

    // Strictly between the ends, in x, or in y for a vertical segment.
    EXPECT_EQ(CStereo::PointElementSegment({1.0f, 9.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}), 1);
    EXPECT_EQ(CStereo::PointElementSegment({2.0f, 0.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}), 0);
    EXPECT_EQ(CStereo::PointElementSegment({5.0f, 1.0f}, {0.0f, 2.0f}, {0.0f, 0.0f}), 1);
    EXPECT_EQ(CStereo::PointElementSegment({0.0f, 2.0f}, {0.0f, 2.0f}, {0.0f, 0.0f}), 0);
}

TEST(CStereoPaths, MirrorAcrossEveryKindOfWall)
{
    StereoRig rig;
    rig->SetRoom(6, 330.0f, 1, 0.0f, 0); // a horizontal wall and two sloped side walls
    rig->ActivationSource(0, 1);
    rig->CalculPosition();
    ASSERT_EQ(rig->currentWallSet(), 6);
    const PointImage inside = imageAt(0.5f, 1.0f);
    for (int w = 0; w < 3; ++w)
    {
        PointImage child;
        ASSERT_EQ(rig->CalculImage(inside, child, w), 1) << w;
        // The wall is the perpendicular bisector of the source and its image.
        const Mur& m = rig->wallSet(6).walls[static_cast<size_t>(w)];
        const float midX = 0.5f * (inside.position.x + child.position.x);
        const float midY = 0.5f * (inside.position.y + child.position.y);
        EXPECT_NEAR(m.line.a * midX + m.line.b * midY + m.line.c, 0.0f, 1e-5f) << w;
        const float dx = child.position.x - inside.position.x;
        const float dy = child.position.y - inside.position.y;
        EXPECT_NEAR(dx * (m.second.x - m.first.x) + dy * (m.second.y - m.first.y), 0.0f, 1e-4f) << w;
    }
    PointImage child;
    EXPECT_EQ(rig->CalculImage(imageAt(0.0f, 1.0f), child, 0), 1);
    EXPECT_FLOAT_EQ(child.position.y, 5.0f);
    // A point beyond the wall, on its non-reflecting side, has no image.
    child.valid = 1;
    EXPECT_EQ(rig->CalculImage(imageAt(0.0f, 4.0f), child, 0), 0);
    EXPECT_EQ(child.valid, 0);
}

TEST(CStereoPaths, DelayAndGainOfOnePath)
{
    StereoRig rig;
    rig->SetRoom(1, 990.0f, 1, 0.0f, 0); // a new type sets the current speed at once
    const float a = 0.15f * kPiF;
    const float sx = 3.5f * std::cos(a);
    const float sy = 3.5f * std::sin(a);
    struct Case
    {
        const char* name;
        PointImage image;
        Coord micro;
        float angle;
        float delay, gain, tolerance;
    };
    const Case cases[] = {
        {"left microphone", imageAt(sx, sy), {0.7f, 0.0f}, 0.9f * kPiF, 2.92f, 0.449f, 0.005f},
        {"right microphone", imageAt(sx, sy), {-0.7f, 0.0f}, 0.1f * kPiF, 4.18f, 0.718f, 0.005f},
        {"in front, aimed at it", imageAt(0.0f, 9.9f), {0.0f, 0.0f}, kPiF / 2.0f, 10.0f, 0.3f, 1e-4f},
        {"on the microphone", imageAt(1.0f, 2.0f), {1.0f, 2.0f}, 0.3f, 0.0f, 1.0f, 0.0f},
        {"straight below", imageAt(0.0f, -3.3f), {0.0f, 0.0f}, kPiF / 2.0f, 3.3333f, 0.0f, 1e-4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Reflexion r;
        rig->CalculDelai(c.image, r, c.micro, c.angle);
        EXPECT_NEAR(r.delay, c.delay, std::max(c.tolerance, 1e-4f)) << c.name;
        EXPECT_NEAR(r.gain, c.gain, c.tolerance) << c.name;
    }
}

TEST(CStereoPaths, FreeFieldListsHoldTheDirectPathOnly)
{
    StereoRig rig;
    rig.engineConfiguration();
    rig.place(0, 0.0f);
    rig->ActivationSource(0, 1);
    for (int block = 0; block < 2000; ++block)
    {
        rig->LissagePosition();
    }
    ASSERT_EQ(rig->pathCount(0, 0), 1);
    ASSERT_EQ(rig->pathCount(1, 0), 1);
    EXPECT_NEAR(rig->path(0, 0, 0).delay, 2.92f, 0.005f);
    EXPECT_NEAR(rig->path(0, 0, 0).gain, 0.449f, 0.001f);
    EXPECT_NEAR(rig->path(1, 0, 0).delay, 4.18f, 0.005f);
    EXPECT_NEAR(rig->path(1, 0, 0).gain, 0.718f, 0.001f);
    EXPECT_FLOAT_EQ(rig->minimumDelay(), 2.5f); // fixed compensation, switch off
    EXPECT_FLOAT_EQ(rig->normalisingGain(), 1.0f);
}

TEST(CStereoPaths, OneWallGivesOneReflectionAndNoDoubleBounce)
{
    StereoRig rig;
    const WallSet& one = rig->wallSet(1); // y = 7.5
    std::array<Reflexion, CStereo::kMaxPaths> list{};
    const int count = rig->CalculPoints({-2.0f, 0.0f}, {2.0f, 0.0f}, kPiF / 2.0f, one.count, 2, list.data(),
                                        one.walls.data());
    ASSERT_EQ(count, 3);
    EXPECT_GT(list[0].gain, 0.0f);
    EXPECT_EQ(list[1].order, 1);
    EXPECT_EQ(list[1].wall, 0);
    EXPECT_GT(list[1].gain, 0.0f);
    EXPECT_NEAR(list[1].delay, std::sqrt(16.0f + 225.0f) * 3.030303f, 1e-3f); // image at y = 15
    EXPECT_EQ(list[2].order, 2);
    EXPECT_EQ(list[2].wall, 0);
    EXPECT_EQ(list[2].gain, 0.0f);
    EXPECT_EQ(list[2].delay, 0.0f);
}

TEST(CStereoPaths, PartitionHidesTheDirectPath)
{
    StereoRig rig;
    rig->SetRoom(7, 330.0f, 1, 0.0f, 0);
    rig->ActivationSource(0, 1);
    rig->CalculPosition();
    ASSERT_EQ(rig->currentWallSet(), 7);
    const WallSet& seven = rig->wallSet(7);
    std::array<Reflexion, CStereo::kMaxPaths> list{};
    int count = rig->CalculPoints({-1.0f, 2.0f}, {-1.0f, 0.0f}, kPiF / 2.0f, seven.count, 2, list.data(),
                                  seven.walls.data());
    EXPECT_EQ(count, 1 + 4 + 16);
    EXPECT_EQ(list[0].gain, 0.0f);
    EXPECT_GT(list[0].delay, 0.0f);
    // Beside the partition the direct path sounds.
    count = rig->CalculPoints({1.0f, 2.0f}, {1.0f, 0.0f}, kPiF / 2.0f, seven.count, 2, list.data(),
                              seven.walls.data());
    EXPECT_GT(list[0].gain, 0.0f);
    // The back wall of the room reflects the source toward the microphone through the front wall (y = 3).
    EXPECT_GT(list[1].gain, 0.0f);
}

TEST(CStereoPaths, RoomsGiveOneToFortyThreePaths)
{
    struct Case
    {
        int type, paths;
    };
    const Case cases[] = {{0, 1}, {1, 3}, {2, 7}, {3, 13}, {4, 21}, {5, 7}, {6, 13}, {7, 21}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        StereoRig rig;
        rig->SetPositionSource(test::setting(0.3f), test::setting(1.5f), 0);
        rig->SetRoom(c.type, 330.0f, 1, 0.0f, 0);
        rig->ActivationSource(0, 1);
        rig->CalculPosition();
        EXPECT_EQ(rig->pathCount(0, 0), c.paths) << c.type;
        EXPECT_EQ(rig->pathCount(1, 0), c.paths) << c.type;
        bool anyReflection = false;
        for (int j = 1; j < c.paths; ++j)
        {
            anyReflection = anyReflection || rig->path(0, 0, j).gain > 0.0f;
        }
        EXPECT_EQ(anyReflection, c.type != 0) << c.type;
    }
}

TEST(CStereoPaths, CompensationTakesTheEarliestAudiblePath)
{
    StereoRig rig;
    rig->SetRoom(0, 330.0f, 1, 0.0f, 0);
    rig->CalculPosition();
    EXPECT_FLOAT_EQ(rig->minimumDelay(), 0.0f); // no active source: nothing computed yet
    rig->SetPositionSource(test::setting(0.5f), test::setting(3.3f), 0);
    rig->SetPositionSource(test::setting(-0.5f), test::setting(6.6f), 1);
    rig->ActivationSource(0, 1);
    rig->ActivationSource(1, 1);
    rig->CalculPosition();
    // Source 0 sits 3.3 m in front of the left microphone (-0.5, 0), aimed at pi.
    const float nearest = std::min(rig->path(0, 0, 0).delay, rig->path(1, 0, 0).delay);
    EXPECT_FLOAT_EQ(rig->minimumDelay(), nearest);
    const float gain = rig->path(0, 0, 0).delay <= rig->path(1, 0, 0).delay ? rig->path(0, 0, 0).gain
                                                                            : rig->path(1, 0, 0).gain;
    EXPECT_FLOAT_EQ(rig->normalisingGain(), 1.0f / gain);
    rig->SetLeveldB(0.0f, 0.0f, 0);
    rig->CalculPosition();
    EXPECT_FLOAT_EQ(rig->normalisingGain(), 1.0f);
    // A fixed compensation above the earliest path keeps the gain at 1 as well.
    rig->SetLeveldB(0.0f, 0.0f, 1);
    rig->SetRoom(0, 330.0f, 1, 50.0f, 0);
    rig->CalculPosition();
    EXPECT_FLOAT_EQ(rig->normalisingGain(), 1.0f);
    // Switched off, the fixed compensation is the minimum delay.
    rig->SetRoom(0, 330.0f, 0, 2.5f, 0);
    rig->CalculPosition();
    EXPECT_FLOAT_EQ(rig->minimumDelay(), 2.5f);
}

TEST(CStereoPaths, CompensationWithoutAudiblePathStaysAtTwoHundredMs)
{
    StereoRig rig;
    // Microphones turned so far that the source, below the first and in front of the second, lies beyond
    // the reach of both responses (negative gains).
    rig->SetPositionMicro(0.5f, 0.5f, 0.5f, test::setting(-6.0f), -14.0f);
    rig->SetPositionSource(0.5f, test::setting(-3.0f), 0);
    rig->SetRoom(1, 330.0f, 1, 0.0f, 0);
    rig->SetRoom(0, 330.0f, 1, 0.0f, 0); // a new type snaps the microphones
    rig->ActivationSource(0, 1);
    rig->CalculPosition();
    ASSERT_LT(rig->path(0, 0, 0).gain, 0.0f);
    ASSERT_LT(rig->path(1, 0, 0).gain, 0.0f);
    EXPECT_FLOAT_EQ(rig->minimumDelay(), 200.0f);
    EXPECT_FLOAT_EQ(rig->normalisingGain(), 1.0f);
}

TEST(CStereoPaths, AttenuationQueryRecomputesEveryTenthCallWhenMarked)
{
    StereoRig rig;
    rig->SetRoom(0, 330.0f, 1, 0.0f, 0);
    rig->SetPositionSource(test::setting(0.0f), test::setting(3.3f), 0);
    rig->ActivationSource(0, 1);
    EXPECT_FLOAT_EQ(rig->GetMicroSourceAttenuation(0), 1.0f); // counter reached 10, mark clear
    rig->SetPositionMicro(test::setting(-0.5f), 0.5f, test::setting(0.5f), 0.5f, 0.0f);
    for (int call = 0; call < 9; ++call)
    {
        EXPECT_FLOAT_EQ(rig->GetMicroSourceAttenuation(0), 1.0f) << call;
    }
    float largest = 0.0f;
    for (int m = 0; m < 2; ++m)
    {
        largest = std::max(largest, rig->path(m, 0, 0).gain);
    }
    ASSERT_GT(largest, 0.0f);
    EXPECT_NEAR(rig->GetMicroSourceAttenuation(0), std::min(1.0f + std::log(1.0f / largest), 6.0f), 1e-6f);
}

} // namespace
} // namespace velto
