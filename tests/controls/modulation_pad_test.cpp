// The modulation pad: picking, grab offsets, the centre gesture, square selection, sub-pictures, and the
// trajectories, keys and fine mode that callers may switch on.
#include "controls/modulation_pad.h"

#include "controls_fixture.h"
#include "support/scoped_locale.h"

#include <algorithm>
#include <cmath>

namespace velto::test
{
namespace
{

constexpr int32_t kPadTag = 442;
constexpr int32_t kStickX1 = 79;
constexpr int32_t kStickX2 = 80;
constexpr int32_t kStickY = 78;
constexpr int32_t kZ = 81;
constexpr int32_t kLeft = 100; // where the pad lies in the window (200 x 100)
constexpr int32_t kTop = 100;
constexpr float kRangeW = 180.0f; // pad width less the element's 20 pixels
constexpr float kRangeH = 80.0f;
// The element's centre at (0.5, 0.5), in the window.
constexpr CCoord kCentreX = kLeft + 100;
constexpr CCoord kCentreY = kTop + 50;

class Pad : public ControlsTest
{
protected:
    Pad() : pad(skins.InitComposant2D(kLeft, kTop, kPadTag, 1, &log, nullptr))
    {
        plugin.values[kStickX1] = 0.5f;
        plugin.values[kStickX2] = 0.5f;
        plugin.values[kStickY] = 0.5f;
    }

    /// An element of the 20 x 20 test picture (four sub-pictures).
    void add(int32_t x, int32_t y, int32_t z = -1, int32_t zInverted = 0, int32_t hitHeight = 0,
             CBitmap* picture = TestSkins::picture(kPadElement))
    {
        pad->AddElement(picture, picture, x, y, z, picture == TestSkins::picture(kPadElement) ? 4 : 1,
                        zInverted, 0, hitHeight, 1, 0);
    }

    std::vector<std::string> sentLog() const
    {
        std::vector<std::string> out;
        for (const std::string& line : plugin.log)
            if (line.rfind("automated", 0) == 0 || line.rfind("matrix", 0) == 0)
                out.push_back(line);
        return out;
    }

    /// Selects every element whose centre lies in the square dragged from (x1, y1) to (x2, y2).
    void square(CCoord x1, CCoord y1, CCoord x2, CCoord y2)
    {
        window.mouseDown(x1, y1);
        window.mouseMove(x2, y2, kLButton);
        window.mouseUp(x2, y2);
    }

    CComposant2D* pad;
};

TEST_F(Pad, APressSendsTheCurrentPositionAndTheElementFollowsThePointerFromItsGrabPoint)
{
    add(kStickX1, kStickY);
    idle();
    window.mouseDown(kCentreX + 5, kCentreY); // five pixels right of the centre
    EXPECT_EQ(sentLog(), (std::vector<std::string>{"automated 79", "automated 78"}));
    EXPECT_FLOAT_EQ(plugin.values[kStickX1], 0.5f);
    EXPECT_FLOAT_EQ(plugin.values[kStickY], 0.5f);
    EXPECT_NEAR(pad->grabX(0), -5.0f / kRangeW, 1e-6f);
    window.mouseMove(kCentreX + 23, kCentreY - 8, kLButton);
    EXPECT_NEAR(plugin.values[kStickX1], 0.5f + 18.0f / kRangeW, 1e-6f);
    EXPECT_NEAR(plugin.values[kStickY], 0.5f + 8.0f / kRangeH, 1e-6f);
    // Far past the right edge the element stops short by the grab distance.
    window.mouseMove(kLeft + 500, kCentreY, kLButton);
    EXPECT_NEAR(plugin.values[kStickX1], 1.0f - 5.0f / kRangeW, 1e-6f);
    // A step at the same place sends nothing.
    const std::size_t sent = plugin.sent.size();
    window.mouseMove(kLeft + 500, kCentreY, kLButton);
    EXPECT_EQ(plugin.sent.size(), sent);
    window.mouseUp(kLeft + 500, kCentreY);
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"begin 442", "host begin 442", "end 442", "host end 442"}));
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kPadTag));
}

TEST_F(Pad, ACommandClickCentresEveryElementAndOpensNoEdit)
{
    add(kStickX1, kStickY);
    add(kStickX2, kStickY);
    plugin.values[kStickX1] = 0.1f;
    window.click(kLeft + 3, kTop + 3, kLButton | kControl);
    EXPECT_EQ(sentLog(),
              (std::vector<std::string>{"automated 79", "automated 78", "automated 80", "automated 78"}));
    EXPECT_EQ(plugin.sent, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(Pad, OverlappingElementsArePickedInTurnTheLaterOneFirst)
{
    add(kStickX1, kStickY);
    add(kStickX2, kStickY);
    idle();
    for (int32_t expected : {1, 0, 1, 0})
    {
        window.mouseDown(kCentreX, kCentreY);
        EXPECT_EQ(pad->selectionCount(), 1);
        EXPECT_EQ(pad->selected(0), expected);
        window.mouseUp(kCentreX, kCentreY);
        EXPECT_EQ(pad->selectionCount(), 0);
    }
}

TEST_F(Pad, AHitHeightOfTwoIsABandTwoPixelsHigh)
{
    add(kStickX1, kStickY, -1, 0, 2);
    idle();
    EXPECT_EQ(pad->hitRect(0), CRect(90, 49, 110, 51));
    struct Case
    {
        CCoord y;
        int32_t picked;
    };
    for (const Case c :
         {Case{kCentreY, 1}, Case{kCentreY + 1, 1}, Case{kCentreY - 1, 0}, Case{kCentreY + 5, 0}})
    {
        window.mouseDown(kCentreX, c.y);
        EXPECT_EQ(pad->selectionCount(), c.picked) << c.y;
        window.mouseUp(kCentreX, c.y);
        pad->SelectElementSquare(CRect()); // forget a square's selection
    }
}

TEST_F(Pad, ASquareSelectsTheElementsInsideItAndTheNextPressMovesThemTogether)
{
    add(kStickX1, kStickY);
    add(kStickX2, kStickY);
    plugin.values[kStickX2] = 0.2f;
    idle();
    square(kLeft + 20, kTop + 20, kLeft + 190, kTop + 90);
    EXPECT_EQ(pad->selectionCount(), 2);
    EXPECT_EQ(window.frame()->getFocusView(), pad);
    EXPECT_TRUE(log.entries.empty()) << "drawing a square opens no edit";
    window.mouseDown(kLeft + 50, kTop + 30); // anywhere: both move, each from its own place
    window.mouseMove(kLeft + 68, kTop + 30, kLButton);
    window.mouseUp(kLeft + 68, kTop + 30);
    EXPECT_NEAR(plugin.values[kStickX1], 0.5f + 18.0f / kRangeW, 1e-6f);
    EXPECT_NEAR(plugin.values[kStickX2], 0.2f + 18.0f / kRangeW, 1e-6f);
    EXPECT_EQ(pad->selectionCount(), 0);

    // Dragged up and to the left: nothing.
    square(kLeft + 190, kTop + 90, kLeft + 20, kTop + 20);
    EXPECT_EQ(pad->selectionCount(), 0);
}

TEST_F(Pad, ASquaresOutlineShowsWhileItIsDrawnAndGoesAtItsRelease)
{
    add(kStickX1, kStickY);
    idle();
    // The square's left side, where the empty pad shows before the press.
    constexpr CCoord kSideX = kLeft + 20;
    constexpr CCoord kSideY = kTop + 50;
    const uint32_t empty = window.pixel(kSideX, kSideY);
    window.mouseDown(kSideX, kTop + 80);
    window.mouseMove(kSideX, kTop + 20, kLButton); // straight up, as wide as nothing: selects nothing
    idle();
    EXPECT_NE(window.pixel(kSideX, kSideY), empty) << "the outline while the button is held";
    window.mouseUp(kSideX, kTop + 20);
    idle();
    EXPECT_EQ(pad->selectionCount(), 0);
    EXPECT_EQ(window.pixel(kSideX, kSideY), empty) << "no outline once released";
}

// A press cut short (the window hidden or its pointer taken, the editor closing) ends as a release where
// the pointer was last: the handle lets go and its edit ends, so the next press on the empty pad draws a
// square rather than moving the handle again; a square being drawn goes, selecting nothing.
TEST_F(Pad, ACancelledPressLetsGoAsAReleaseAndASquareItDrewSelectsNothing)
{
    struct Case
    {
        const char* name;
        CCoord x, y; // the press, then dragged right and up
    };
    const Case cases[] = {{"a press on the handle", kCentreX, kCentreY},
                          {"a square around the handle", kLeft + 60, kTop + 90}};
    // Points of the empty pad: on the second case's square, and where a later press starts.
    constexpr CCoord kOutlineX = kLeft + 60;
    constexpr CCoord kOutlineY = kTop + 80;
    constexpr CCoord kSideX = kLeft + 20;
    constexpr CCoord kSideY = kTop + 80;
    add(kStickX1, kStickY);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plugin.values[kStickX1] = 0.5f;
        plugin.values[kStickY] = 0.5f;
        window.frame()->setFocusView(nullptr);
        idle();
        const uint32_t empty = window.pixel(kOutlineX, kOutlineY);
        window.mouseDown(c.x, c.y);
        window.mouseMove(c.x + 20, c.y - 20, kLButton);
        window.mouseMove(c.x + 90, c.y - 80, kLButton);
        idle();
        window.frame()->endGesture();
        idle();
        EXPECT_EQ(pad->selectionCount(), 0);
        EXPECT_FALSE(pad->squareActive());
        EXPECT_EQ(window.pixel(kOutlineX, kOutlineY), empty) << "no outline left";
        EXPECT_NE(window.frame()->getFocusView(), pad) << "no square selection took the keys";
        EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kPadTag)) << "the plug-in hears the button go";
        EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "host begin 442"),
                  std::count(log.entries.begin(), log.entries.end(), "host end 442"));

        const float x = plugin.values[kStickX1];
        const float y = plugin.values[kStickY];
        window.mouseDown(kSideX, kSideY);
        window.mouseMove(kSideX + 10, kSideY + 10, kLButton);
        window.mouseUp(kSideX + 10, kSideY + 10);
        EXPECT_EQ(plugin.values[kStickX1], x) << "the empty pad moves no handle";
        EXPECT_EQ(plugin.values[kStickY], y);
        pad->SelectElementSquare(CRect()); // forget that square's selection
    }
}

TEST_F(Pad, TheZParameterPicksTheSubPicture)
{
    struct Case
    {
        float z;
        int32_t inverted;
        int32_t frame;
    };
    add(kStickX1, kStickY, kZ, 0);
    for (const Case c : {Case{1.0f, 0, 3}, Case{0.5f, 0, 1}, Case{0.25f, 1, 2}, Case{0.0f, 1, 3}})
    {
        drop(pad, pad, kPadTag);
        pad = skins.InitComposant2D(kLeft, kTop, kPadTag, 1, &log, nullptr);
        add(kStickX1, kStickY, kZ, c.inverted);
        plugin.values[kZ] = c.z;
        idle();
        EXPECT_EQ(window.pixel(static_cast<int32_t>(kCentreX), static_cast<int32_t>(kCentreY)),
                  KitResources::frameColor(c.frame))
            << c.z << " " << c.inverted;
    }
}

TEST_F(Pad, APictureAsWideAsThePadMapsNothingAndSendsNoValue)
{
    add(kStickX1, kStickY, -1, 0, 0, TestSkins::picture(kWidePadElement));
    idle();
    window.mouseDown(kCentreX, kCentreY);
    window.mouseMove(kCentreX + 30, kCentreY + 10, kLButton);
    window.mouseUp(kCentreX + 30, kCentreY + 10);
    EXPECT_TRUE(sentLog().empty());
    for (float v : plugin.sent)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Pad, WithoutStorageARightDragMovesLikeALeftDrag)
{
    add(kStickX1, kStickY);
    idle();
    window.mouseDown(kCentreX, kCentreY, kRButton);
    window.mouseMove(kCentreX + 18, kCentreY, kRButton);
    window.mouseUp(kCentreX + 18, kCentreY, kRButton);
    EXPECT_NEAR(plugin.values[kStickX1], 0.6f, 1e-6f);
}

// Trajectories, keys and fine mode.

TEST_F(Pad, ARightDragRecordsATrajectoryAndHandsItOverAtTheRelease)
{
    struct Case
    {
        int32_t capacity;
        int32_t moves;
        int32_t points;
    };
    for (const Case c : {Case{100, 5, 5}, Case{5, 10, 4}})
    {
        SCOPED_TRACE(c.capacity);
        drop(pad, pad, kPadTag);
        pad = skins.InitComposant2D(kLeft, kTop, kPadTag, 1, &log, nullptr);
        add(kStickX1, kStickY);
        pad->SetTailleTraject(c.capacity);
        pad->SetTrajectOn(1);
        idle();
        plugin.log.clear();
        plugin.matrices.clear();
        window.mouseDown(kCentreX, kCentreY, kRButton);
        for (int32_t i = 1; i <= c.moves; ++i)
            window.mouseMove(kCentreX + 9 * i, kCentreY, kRButton);       // 0.05 each
        window.mouseMove(kCentreX + 9 * c.moves + 1, kCentreY, kRButton); // too near: not recorded
        window.mouseUp(kCentreX + 9 * c.moves + 1, kCentreY, kRButton);
        const std::string count = std::to_string(c.points);
        EXPECT_EQ(sentLog(), (std::vector<std::string>{"matrix 79 " + count, "matrix 78 " + count}));
        ASSERT_EQ(plugin.matrices.size(), 2u);
        EXPECT_NEAR(plugin.matrices[0].front(), 0.05f, 1e-5f);
        EXPECT_NEAR(plugin.matrices[1].front(), 0.0f, 1e-6f);
        EXPECT_EQ(pad->trajectoryLength(0), c.points);
    }
    // A double click then empties the trajectory of the element last dragged, opening no edit.
    log.entries.clear();
    plugin.log.clear();
    window.mouseDown(kCentreX, kCentreY, kLButton | kDoubleClick);
    window.mouseUp(kCentreX, kCentreY);
    EXPECT_EQ(sentLog(), (std::vector<std::string>{"matrix 79 0", "matrix 78 0"}));
    EXPECT_EQ(pad->trajectoryLength(0), 0);
}

TEST_F(Pad, ArrowKeysNudgeTheSelectionByOnePixel)
{
    add(kStickX1, kStickY);
    idle();
    pad->SetTrajectOn(1);
    square(kLeft + 20, kTop + 20, kLeft + 190, kTop + 90);
    ASSERT_EQ(pad->selectionCount(), 1);
    struct Case
    {
        unsigned char key;
        int32_t index;
        float from, to;
    };
    for (const Case c :
         {Case{vst2::kKeyRight, kStickX1, 0.99f, 0.995f}, Case{vst2::kKeyRight, kStickX1, 1.0f, 1.0f},
          Case{vst2::kKeyLeft, kStickX1, 0.5f, 0.495f}, Case{vst2::kKeyUp, kStickY, 0.5f, 0.51f},
          Case{vst2::kKeyDown, kStickY, 0.0f, 0.0f}})
    {
        plugin.values[c.index] = c.from;
        VstKeyCode key{0, c.key, 0};
        EXPECT_EQ(pad->onKeyDown(key), 1);
        EXPECT_NEAR(plugin.values[c.index], c.to, 1e-6f) << static_cast<int>(c.key);
    }
    pad->SetTrajectOn(0);
    VstKeyCode key{0, vst2::kKeyRight, 0};
    EXPECT_EQ(pad->onKeyDown(key), -1);
}

TEST_F(Pad, CopyAndPasteCarryATrajectoryToEverySelectedElementAndStayUnhandled)
{
    add(kStickX1, kStickY);
    add(kStickX2, kStickY);
    pad->SetTailleTraject(10);
    pad->SetTrajectOn(1);
    const float xs[] = {0.1f, 0.2f, 0.3f};
    const float ys[] = {0.0f, -0.1f, -0.2f};
    pad->SetTrajectoire(0, xs, ys, 3);
    idle();
    square(kLeft + 20, kTop + 20, kLeft + 190, kTop + 90);
    ASSERT_EQ(pad->selectionCount(), 2);
    VstKeyCode copy{'c', 0, vst2::kModifierCommand};
    VstKeyCode paste{'V', 0, vst2::kModifierControl};
    EXPECT_EQ(pad->onKeyDown(copy), -1);
    plugin.log.clear();
    EXPECT_EQ(pad->onKeyDown(paste), -1);
    EXPECT_EQ(sentLog(),
              (std::vector<std::string>{"matrix 79 3", "matrix 78 3", "matrix 80 3", "matrix 78 3"}));
    EXPECT_EQ(pad->trajectoryLength(1), 3);
    EXPECT_FLOAT_EQ(pad->trajectoryY(1, 2), -0.2f);
    // More points than the storage holds are cut to it.
    const float many[20] = {};
    pad->SetTrajectoire(0, many, many, 20);
    EXPECT_EQ(pad->trajectoryLength(0), 10);
}

TEST_F(Pad, FineModeMovesAtAQuarterOfThePointersSpeed)
{
    add(kStickX1, kStickY);
    pad->SetLockMouse(1);
    idle();
    window.mouseDown(kCentreX, kCentreY, kRButton);
    EXPECT_TRUE(pad->fineMode());
    const float start = plugin.values[kStickX1];
    window.mouseMove(kCentreX + 40, kCentreY, kRButton);
    EXPECT_NEAR(plugin.values[kStickX1] - start, 10.0f / kRangeW, 1e-5f);
    // The release only reports the buttons: the element keeps following the pointer.
    window.mouseUp(kCentreX + 40, kCentreY, kRButton);
    EXPECT_TRUE(pad->fineMode());
    CPoint where(kCentreX + 80, kCentreY);
    pad->onMouseMoved(where, 0);
    EXPECT_NEAR(plugin.values[kStickX1] - start, 20.0f / kRangeW, 1e-5f);
}

TEST_F(Pad, DecorationsDrawWithoutHarm)
{
    add(kStickX1, kStickY);
    add(kStickX2, kStickY);
    pad->SetDrawRoom(1.0f);
    pad->SetDrawCircle(0.25f);
    EXPECT_EQ(pad->circleRadius(), 50);
    pad->SetDrawNumber(1, 0);
    pad->SetDrawRay(kStickX1, kStickY, 1);
    pad->SetTailleTraject(4);
    pad->SetDrawTrajectOn(1);
    pad->AddImage3(0, TestSkins::picture(kPadElement));
    pad->ChangementImageSource(1, 1);
    pad->AlphaElement(kStickX2, kStickY, 128);
    idle();
    square(kLeft + 20, kTop + 20, kLeft + 190, kTop + 90);
    idle();
    pad->ActifElement(kStickX1, kStickY, 0);
    idle();
    EXPECT_EQ(pad->elementCount(), 2);
}

// The coordinates of a selected element are centred on their 20-pixel box but drawn whole, not cut to the
// box.
TEST_F(Pad, TheCoordinatesOfASelectedElementAreDrawnWhole)
{
    add(kStickX1, kStickY);
    pad->SetDrawNumber(1, 0);
    idle();
    // Beside the box on both sides, where only the ends of "1 [0.50 0.50]" can reach.
    const auto besideTheBox = [&]
    {
        std::vector<decltype(window.pixel(0, 0))> pixels;
        for (int32_t y = kTop + 10; y < kTop + 30; ++y)
            for (int32_t x : {kLeft + 20, kLeft + 25, kLeft + 30, kLeft + 60, kLeft + 65, kLeft + 70})
                pixels.push_back(window.pixel(x, y));
        return pixels;
    };
    const auto unselected = besideTheBox();
    square(kCentreX - 15, kCentreY - 15, kCentreX + 15, kCentreY + 15);
    idle();
    ASSERT_GE(pad->IsElementSelected(0), 0);
    EXPECT_NE(besideTheBox(), unselected);
}

// A host running under a comma-decimal locale still shows decimal points.
TEST(CComposant2DText, SelectedCoordinatesShowTwoDecimals)
{
    for (const char* locale : {"C", kCommaLocale})
    {
        const ScopedLocale scope(locale);
        if (!scope.active())
            GTEST_SKIP() << "locale " << locale << " is not installed";
        EXPECT_EQ(CComposant2D::coordinatesText(1, 0.5f, 0.25f), "1 [0.50 0.25]") << locale;
        EXPECT_EQ(CComposant2D::coordinatesText(12, 1.0f, 0.0f), "12 [1.00 0.00]") << locale;
        EXPECT_EQ(CComposant2D::coordinatesText(3, 0.126f, 0.994f), "3 [0.13 0.99]") << locale;
    }
}

TEST_F(Pad, ACopyOwnsItsTablesAndTheSpareSlotIsNeverCounted)
{
    add(kStickX1, kStickY);
    pad->SetTailleTraject(8);
    const float xs[] = {0.1f, 0.2f};
    pad->SetTrajectoire(0, xs, xs, 2);
    SharedPointer<CView> copy = SharedPointer<CView>::adopt(pad->newCopy());
    drop(pad, pad, kPadTag);
    auto* other = static_cast<CComposant2D*>(copy.get());
    EXPECT_EQ(other->trajectoryLength(0), 2);
    EXPECT_FLOAT_EQ(other->trajectoryX(0, 1), 0.2f);

    // Record 0 holds three elements: two count, the third replaces the spare slot.
    CComposant2D* small = skins.InitComposant2D(0, 300, 443, 0, &log, nullptr);
    for (int32_t i = 0; i < 4; ++i)
        small->AddElement(TestSkins::picture(kPadElement), nullptr, 90 + i, 78, -1, 4, 0, 0, 0, 1, 0);
    EXPECT_EQ(small->elementCount(), 2);
}

} // namespace
} // namespace velto::test
