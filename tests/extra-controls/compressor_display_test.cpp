/*
 * Tests CAffichageNivComp, which plots per-channel pairs of levels over a background scale and
 * draws each channel's threshold curve on top. SetValueComp writes pairs into per-channel
 * histories that share one write position. The first ReinitValueComp clears one channel and
 * rewinds that position; later calls do nothing. Channels and point indices out of range are
 * refused, and a point count above what the curve holds is capped. The last test checks type
 * changes, mouse reporting and attaching through the skin set.
 */
#include "extra-controls/compressor_display.h"
#include "extra-controls/extra_builders.h"

#include "extra_controls_fixture.h"

#include <cmath>

namespace velto::test
{
namespace
{

// The tag for every display in this file.
constexpr int32_t kTag = 19;

class CompressorDisplay : public ExtraControlsTest
{
protected:
    CAffichageNivComp* make() { return InitAffichageNivComp(skins, 100, 50, kTag, 0, &log, nullptr); }
    // The background picture's colour without its top byte; a pixel equal to it has nothing drawn
    // over it.
    uint32_t back() const { return pictureColor(kCompBack) & 0xffffffu; }
};

// The scale here is 200 pixels wide and 50 high, with y counted from the bottom. For example,
// (0.5, 0.2) gives x = 0.5 × 200 = 100 and y = 50 - 0.2 × 50 = 40. NaN and infinity land on the
// origin (0, 50).
TEST_F(CompressorDisplay, PointsArePlacedOnTheBackgroundScaleWithYUpward)
{
    CAffichageNivComp* display = make();
    EXPECT_EQ(display->place(0.5f, 0.2f), CPoint(100, 40));
    EXPECT_EQ(display->place(0.0f, 0.0f), CPoint(0, 50));
    EXPECT_EQ(display->place(1.0f, 1.0f), CPoint(200, 0));
    EXPECT_EQ(display->place(NAN, INFINITY), CPoint(0, 50));
}

// Each write takes the slot at the shared position and advances it, whatever the channel. Channel
// 0 gets slot 0, channel 1 slot 1, and channel 0 slot 2, so channel 0's slot 1 stays zero.
TEST_F(CompressorDisplay, ChannelsShareOneWritePosition)
{
    CAffichageNivComp* display = make();
    display->SetValueComp(0, 0.1f, 0.2f);
    display->SetValueComp(1, 0.3f, 0.4f);
    display->SetValueComp(0, 0.5f, 0.6f);
    EXPECT_EQ(display->historyEntry(0, 0), std::make_pair(0.1f, 0.2f));
    EXPECT_EQ(display->historyEntry(1, 1), std::make_pair(0.3f, 0.4f));
    EXPECT_EQ(display->historyEntry(0, 1), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(display->historyEntry(0, 2), std::make_pair(0.5f, 0.6f));
    EXPECT_EQ(display->writePosition(), 3);
    display->SetValueComp(8, 0.9f, 0.9f); // no such channel: refused
    display->SetValueComp(-1, 0.9f, 0.9f);
    // Refused channels do not advance the position.
    EXPECT_EQ(display->writePosition(), 3);
}

// The first reset zeroes only that channel's history and rewinds the shared position to 0. Any
// later reset, of that channel or another, changes nothing.
TEST_F(CompressorDisplay, ResetClearsOnceInTheDisplaysLife)
{
    CAffichageNivComp* display = make();
    display->SetValueComp(0, 0.1f, 0.2f);
    display->SetValueComp(1, 0.3f, 0.4f);
    display->ReinitValueComp(0);
    EXPECT_EQ(display->historyEntry(0, 0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(display->historyEntry(1, 1), std::make_pair(0.3f, 0.4f)); // other channels keep theirs
    EXPECT_EQ(display->writePosition(), 0);
    // Lands in slot 0 after the rewind, so the position becomes 1.
    display->SetValueComp(0, 0.7f, 0.7f);
    display->ReinitValueComp(0);
    display->ReinitValueComp(1);
    EXPECT_EQ(display->historyEntry(0, 0), std::make_pair(0.7f, 0.7f));
    EXPECT_EQ(display->writePosition(), 1);
}

// Pair k goes to x = (10k + 5) / 200 and y = 0.5, which place puts at (10k + 5, 25) in the
// display. The oldest and newest pairs stay undrawn, while pairs 1 to 18 each cover their point.
TEST_F(CompressorDisplay, TrailLeavesOutTheOldestAndNewestPairs)
{
    CAffichageNivComp* display = make();
    for (int k = 0; k < 20; ++k)
        display->SetValueComp(0, (10.0f * static_cast<float>(k) + 5.0f) / 200.0f, 0.5f);
    // Invalidates the frame so the next idle() redraws the display.
    window.frame()->invalid();
    idle();
    // Pair k lies at (105 + 10 k, 75) in the window.
    EXPECT_EQ(rgb(105, 75), back());
    EXPECT_EQ(rgb(295, 75), back());
    for (int k = 1; k < 19; ++k)
        EXPECT_NE(rgb(105 + 10 * k, 75), back()) << k;
}

// Points 0 and 1 sit at height 0.3 at x = 0 and x = 1, and (150, 85) is expected to be drawn over.
// Once the point count is 0 and the display redraws, that pixel shows the background again.
TEST_F(CompressorDisplay, CurveIsABlackPolylineOfItsPointCount)
{
    CAffichageNivComp* display = make();
    display->SetThreshold(0, 0, 0.0f, 0.3f);
    display->SetThreshold(0, 1, 1.0f, 0.3f);
    display->SetThreshold(0, 8, 0.5f, 0.9f); // no such point
    display->SetNbThrehold(0, 20);           // more than the curve holds: its eight points
    // There is no channel 9, so this call is ignored.
    display->SetNbThrehold(9, 2);
    window.frame()->invalid();
    idle();
    EXPECT_NE(rgb(150, 85), back()); // y = 50 - 0.3 x 50 = 35 below the top at 50
    display->SetNbThrehold(0, 0);
    // A value update alone gets the display redrawn; nothing is invalidated before this idle().
    display->MiseAJourComposant(kTag, 0.4f);
    idle();
    EXPECT_EQ(rgb(150, 85), back());
}

// ChangementTypeComposant makes the picture set for type 1 the background, yet the drawn pixel at
// (120, 60) keeps the original colour. A click is handled and reported to the plugin as (0, kTag).
// AddRemoveComposant detaches and reattaches the display by tag.
TEST_F(CompressorDisplay, ControlTypeChangesTheKitBackgroundButNotTheDrawing)
{
    CAffichageNivComp* display = make();
    display->setImageBouton(1, picture(kCompOther));
    // A null picture does not replace the one just set, as getBackground shows below.
    display->setImageBouton(1, nullptr);
    display->ChangementTypeComposant(kTag, 1);
    EXPECT_EQ(display->getBackground(), picture(kCompOther));
    window.frame()->invalid();
    idle();
    EXPECT_EQ(rgb(120, 60), back());
    EXPECT_EQ(window.mouseDown(120, 60), kMouseEventHandled);
    window.mouseUp(120, 60);
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kTag));
    skins.AddRemoveComposant(kTag, 0);
    EXPECT_FALSE(display->isAttached());
    skins.AddRemoveComposant(kTag, 1);
    EXPECT_TRUE(display->isAttached());
}

} // namespace
} // namespace velto::test
