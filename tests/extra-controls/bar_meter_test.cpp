/*
 * Tests CVuMetre as a segmented meter and as a continuous bar, on the headless window that
 * ExtraControlsTest provides. Each test builds a meter under one tag and feeds it levels, either
 * through the skin set or directly. It then checks stored state (level, segment states, decibel
 * thresholds, bar positions), or calls idle() and samples window pixels. Colours are compared as
 * 24-bit RGB, so a picture colour's top byte never matters. Segment tests reconfigure with
 * ModifVuMetre before each case, because reconfiguring clears the level, which a zero update would
 * otherwise only halve.
 */
#include "extra-controls/bar_meter.h"
#include "extra-controls/extra_builders.h"

#include "extra_controls_fixture.h"

#include <cmath>

namespace velto::test
{
namespace
{

// Every meter here is built and updated with this one tag, so an update through the skin set by
// tag reaches every meter built with it; the last test drives two meters with one call.
constexpr int32_t kTag = 16;

// Keeps the low 24 bits of a picture's colour, so it compares with the pixels read below without
// the top byte.
uint32_t rgbOf(int32_t id)
{
    return pictureColor(id) & 0xffffffu;
}

// Packs a CColor the same way: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7, alpha
// dropped; {255, 64, 48} gives 0xff4030.
uint32_t rgbOf(const CColor& c)
{
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

class BarMeter : public ExtraControlsTest
{
protected:
    // Builds the 14-segment meter at (200, 100). segmentColour samples one pixel per segment, 10
    // pixels right of the meter's left edge. Segment 13 is at the top, and each lower index is 5
    // pixels further down, so i = 13 reads y = 112 and i = 0 reads y = 177.
    CVuMetre* segmentMeter() { return InitVuMetre(skins, 200, 100, kTag, 0, &log, nullptr); }
    /// The colour of segment i of the 14-segment meter at (200, 100).
    uint32_t segmentColour(int32_t i) { return rgb(210, 110 + (13 - i) * 5 + 2); }
};

// A nonzero update sets the level outright, and a zero update halves it: 0.8, then 0.4, then 0.2.
// After ModifVuMetre clears the level, neither a zero nor a NaN update moves it off 0.
TEST_F(BarMeter, AZeroUpdateHalvesTheLevel)
{
    CVuMetre* meter = segmentMeter();
    const std::pair<float, float> steps[] = {{0.8f, 0.8f}, {0.0f, 0.4f}, {0.0f, 0.2f}, {0.3f, 0.3f}};
    for (const auto& [update, level] : steps)
    {
        // Sent through the skin set by tag rather than to the meter, so the routing is checked as
        // well.
        skins.MiseAjourComposantGraphique(kTag, update);
        EXPECT_FLOAT_EQ(meter->level(), level);
    }
    // Clears the 0.3 left by the loop.
    meter->ModifVuMetre(0, 14, 5, 5, 10, 0, 0, picture(kMeterBack), picture(kSegmentUnlit),
                        picture(kSegmentThird), picture(kSegmentTwo), picture(kSegmentFull));
    EXPECT_EQ(meter->level(), 0.0f);
    meter->MiseAJourComposant(kTag, 0.0f);
    EXPECT_EQ(meter->level(), 0.0f);
    // A NaN update is expected to leave 0, not to store NaN.
    meter->MiseAJourComposant(kTag, std::nanf(""));
    EXPECT_EQ(meter->level(), 0.0f);
}

TEST_F(BarMeter, SegmentsLightByThirdsBetweenTheirThresholds)
{
    using L = CVuMetre::Lit;
    struct Case
    {
        float level;
        std::vector<L> states; // segments 0 to 13
    };
    const L F = CVuMetre::kFull, U = CVuMetre::kUnlit, O = CVuMetre::kOneThird, T = CVuMetre::kTwoThirds;
    const Case cases[] = {
        {0.9f, {F, F, F, F, F, F, F, F, F, F, F, F, F, O}},
        {0.95f, {F, F, F, F, F, F, F, F, F, F, F, F, F, T}},
        {0.99f, {F, F, F, F, F, F, F, F, F, F, F, F, F, F}},
        {1.0f, {F, F, F, F, F, F, F, F, F, F, F, F, F, F}},
        {0.5f, {F, F, F, F, F, F, F, F, F, F, F, U, U, U}},
        {0.0f, {U, U, U, U, U, U, U, U, U, U, U, U, U, U}},
    };
    CVuMetre* meter = segmentMeter();
    // Indexed by the state at 82, so this order (unlit, one third, two thirds, full) has to match
    // the numeric values of CVuMetre::Lit.
    const uint32_t colours[] = {rgbOf(kSegmentUnlit), rgbOf(kSegmentThird), rgbOf(kSegmentTwo),
                                rgbOf(kSegmentFull)};
    for (const Case& c : cases)
    {
        // Reconfigured for every case, so the level starts at 0 instead of carrying over from the
        // previous case.
        meter->ModifVuMetre(0, 14, 5, 5, 10, 0, 0, picture(kMeterBack), picture(kSegmentUnlit),
                            picture(kSegmentThird), picture(kSegmentTwo), picture(kSegmentFull));
        // For the 0.0 case, the reset above is the whole set-up.
        if (c.level != 0.0f)
            meter->MiseAJourComposant(kTag, c.level);
        // Draws before the pixel checks; segmentState alone would not need it.
        idle();
        for (int32_t i = 0; i < 14; ++i)
        {
            EXPECT_EQ(meter->segmentState(i), c.states[static_cast<std::size_t>(i)]) << c.level << " " << i;
            EXPECT_EQ(segmentColour(i), colours[c.states[static_cast<std::size_t>(i)]])
                << c.level << " " << i;
        }
    }
    // A level on a segment's lower threshold leaves that segment unlit.
    meter->MiseAJourComposant(kTag, std::pow(10.0f, 0.05f * -30.0f));
    // The level set above is 10^(0.05 × -30), about 0.0316 or -30 dB. That is exactly segment 6's
    // lower threshold, so segment 6 stays unlit while segment 5 is full.
    EXPECT_EQ(meter->segmentState(5), CVuMetre::kFull);
    EXPECT_EQ(meter->segmentState(6), CVuMetre::kUnlit);
}

// The 3 passed to ClipBitmapVuMetre makes the top three segments, 11 to 13, use the clip pictures
// in every state, lit or unlit. Segment 10 keeps the normal pictures.
TEST_F(BarMeter, ClipSegmentsUseTheClipBitmapsInEveryState)
{
    CVuMetre* meter = segmentMeter();
    meter->ClipBitmapVuMetre(picture(kClipUnlit), picture(kClipThird), picture(kClipTwo), picture(kClipFull),
                             3);
    meter->MiseAJourComposant(kTag, 0.9f); // 11 and 12 full, 13 one third
    idle();
    EXPECT_EQ(segmentColour(10), rgbOf(kSegmentFull));
    EXPECT_EQ(segmentColour(11), rgbOf(kClipFull));
    EXPECT_EQ(segmentColour(13), rgbOf(kClipThird));
    // At 0.01 every segment is unlit: segment 11 shows the unlit clip picture and segment 10 the
    // normal unlit one.
    meter->MiseAJourComposant(kTag, 0.01f);
    idle();
    EXPECT_EQ(segmentColour(11), rgbOf(kClipUnlit));
    EXPECT_EQ(segmentColour(10), rgbOf(kSegmentUnlit));
}

// decibels() returns one threshold per segment, for the variant and count last given to
// ModifVuMetre.
TEST_F(BarMeter, ThresholdsBySegmentCount)
{
    CVuMetre* meter = segmentMeter();
    auto configure = [&](int32_t variant, int32_t count)
    {
        meter->ModifVuMetre(variant, count, 5, 5, 10, 0, 0, picture(kMeterBack), picture(kSegmentUnlit),
                            picture(kSegmentThird), picture(kSegmentTwo), picture(kSegmentFull));
        return meter->decibels();
    };
    std::vector<float> steps29;
    // Variant 0 with 29 segments starts at -84 dB and rises 3 dB a step, so i = 28 gives -84 + 84
    // = 0.
    for (int i = 0; i < 29; ++i)
        steps29.push_back(-84.0f + 3.0f * static_cast<float>(i));
    EXPECT_EQ(configure(0, 29), steps29);
    // Variant 1 spaces 29 segments unevenly; only index 20 (-2.5 dB) and the top (+3 dB) are
    // pinned.
    const std::vector<float> irregular = configure(1, 29);
    ASSERT_EQ(irregular.size(), 29u);
    EXPECT_EQ(irregular[20], -2.5f);
    EXPECT_EQ(irregular[28], 3.0f);
    // Twenty segments: six 10 dB steps from -100 to -50, then i - 22, so i = 6 gives -16 and i =
    // 19 gives -3.
    std::vector<float> twenty = {-100, -90, -80, -70, -60, -50};
    for (int i = 6; i < 20; ++i)
        twenty.push_back(static_cast<float>(i - 22));
    EXPECT_EQ(configure(0, 20), twenty);
    EXPECT_EQ(configure(0, 12), (std::vector<float>{-100, -80, -50, -30, -15, -12, -9, -6, -3, 0, 3, 6}));
    EXPECT_EQ(configure(0, 25).front(), -140.0f);
    EXPECT_TRUE(configure(0, 0).empty());
}

// barPosition gives the bar's length as a fraction of the scale, plus the fraction where clip
// colouring starts, for the chosen table. Table 0 clips from 0.8 and is at 1.0 for any level from
// 2.0 up. Table 1 clips from 1.0 and reaches the top at level 1.0. Table 2 gives 0 for a level of
// 0.7.
TEST_F(BarMeter, ContinuousPositionsFollowTheDrawingTables)
{
    // Variant 1 builds a continuous bar at (300, 100).
    CVuMetre* meter = InitVuMetre(skins, 300, 100, kTag, 1, &log, nullptr);
    struct Case
    {
        int32_t table;
        float level, position, clip;
    };
    const Case cases[] = {
        {0, 0.5f, 0.6f, 0.8f},      {0, 1.0f, 0.8f, 0.8f},  {0, 2.0f, 1.0f, 0.8f}, {0, 5.0f, 1.0f, 0.8f},
        {0, 0.001f, 0.0245f, 0.8f}, {0, 1e-6f, 0.0f, 0.8f}, {1, 0.5f, 0.8f, 1.0f}, {1, 1.0f, 1.0f, 1.0f},
        {1, 3.0f, 1.0f, 1.0f},      {2, 0.7f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        meter->SetDessinTabledB(c.table);
        meter->MiseAJourComposant(kTag, c.level);
        // Starts at -1, so a call that wrote nothing fails the checks.
        float position = -1.0f, clip = -1.0f;
        meter->barPosition(position, clip);
        // The tolerance covers interpolation between table entries, as for 0.001, which maps to
        // about 0.0245.
        EXPECT_NEAR(position, c.position, 2e-4f) << c.table << " " << c.level;
        EXPECT_EQ(clip, c.clip);
    }
    // ParamVersTable maps a position back to a level: 0.6 gives 0.5, the inverse of the table-0
    // case above. A position of 2.0 gives 2.0, and a negative one gives 3.16e-05.
    EXPECT_FLOAT_EQ(CVuMetre::ParamVersTable(0.6f, sTableVumetreDessin1, kVuMetreTableSize), 0.5f);
    EXPECT_FLOAT_EQ(CVuMetre::ParamVersTable(2.0f, sTableVumetreDessin1, kVuMetreTableSize), 2.0f);
    EXPECT_FLOAT_EQ(CVuMetre::ParamVersTable(-1.0f, sTableVumetreDessin1, kVuMetreTableSize), 3.16e-05f);
}

// Both meters share kTag, so the single update at 165 drives both.
TEST_F(BarMeter, ContinuousBarsAndClipPartsAreDrawnInTheirColours)
{
    CVuMetre* vertical = InitVuMetre(skins, 300, 100, kTag, 1, &log, nullptr);
    CVuMetre* horizontal = InitVuMetre(skins, 300, 300, kTag, 2, &log, nullptr);
    skins.MiseAjourComposantGraphique(kTag, 2.0f); // both: 0.8 green, then red to the top
    idle();
    // Vertical: 102 high, the scale over 100 pixels from the bottom at 202.
    EXPECT_EQ(rgb(305, 150), rgbOf(kVuMetreGreen));
    // On the vertical bar, y = 150 is 52 pixels above the bottom at 202, a position of 0.52, so it
    // is green. y = 110 is 92 up, at 0.92, past the 0.8 clip point, so it is red.
    EXPECT_EQ(rgb(305, 110), rgbOf(kVuMetreRed));
    EXPECT_EQ(rgb(318, 150), rgbOf(kBarBackV)); // four pixels left free on the right
    // Horizontal: grows from the right edge at 402 towards the left.
    EXPECT_EQ(rgb(380, 305), rgbOf(kVuMetreGreen));
    // On the horizontal bar, x = 380 is 22 pixels in from the right edge at 402 and green. x = 310
    // is 92 in, past 0.8, and red.
    EXPECT_EQ(rgb(310, 305), rgbOf(kVuMetreRed));
    EXPECT_EQ(rgb(380, 318), rgbOf(kBarBackH));
    // Table 1 at level 0.5 gives position 0.8 with clip at 1.0. Pink then reaches 80 pixels above
    // the bottom, so y = 150 is pink and y = 110 shows the background.
    vertical->SetDessinTabledB(1);
    vertical->MiseAJourComposant(kTag, 0.5f);
    idle();
    EXPECT_EQ(rgb(305, 150), rgbOf(kVuMetrePink));
    EXPECT_EQ(rgb(305, 110), rgbOf(kBarBackV));
    horizontal->SetDessinTabledB(5); // no table: only the two-pixel base
    horizontal->MiseAJourComposant(kTag, 0.5f);
    idle();
    EXPECT_EQ(rgb(380, 305), rgbOf(kBarBackH));
    // x = 401 lies within the two-pixel base at the right edge; x = 380 lies outside it.
    EXPECT_EQ(rgb(401, 305), rgbOf(kVuMetreGreen));
}

} // namespace
} // namespace velto::test
