// The mask-sequencer grid: geometry from the locator parameters, the zoom mapping, colours, the play
// position, and the mouse editing of the locators against a plug-in that stores what it receives.
#include "controls/mask_grid.h"

#include "controls_fixture.h"

#include <cmath>

namespace velto::test
{
namespace
{

constexpr int32_t kGridTag = 444;
constexpr int32_t kLeft = 10; // where the grid lies in the window
constexpr int32_t kTop = 20;
constexpr int32_t kW = 320;
constexpr int32_t kH = 106; // usable level height 100

// Each locator k owns five consecutive tags starting at 237 + 5k, so the 16 locators use 237 to
// 316; their selection tags run separately from 346.
int32_t on(int32_t k)
{
    return 237 + 5 * k;
}
int32_t off(int32_t k)
{
    return 238 + 5 * k;
}
int32_t actif(int32_t k)
{
    return 239 + 5 * k;
}
int32_t level1(int32_t k)
{
    return 240 + 5 * k;
}
int32_t level2(int32_t k)
{
    return 241 + 5 * k;
}
int32_t selection(int32_t k)
{
    return 346 + k;
}

class Grid : public ControlsTest
{
protected:
    // Registers all 16 locators' tags with the grid before any test runs.
    Grid() : grid(skins.InitAffichageGrid(kLeft, kTop, kGridTag, 0, &log, nullptr))
    {
        for (int32_t k = 0; k < 16; ++k)
            grid->AddElement(on(k), off(k), actif(k), selection(k), level1(k), level2(k));
        // The plug-in answers every stored value with an update of the grid's tag.
        plugin.echo = [this] { skins.MiseAjourComposantGraphique(kGridTag, 0.0f); };
    }

    // Seeds one locator's parameters, marks it active, and asks the grid to rebuild its geometry
    // from the plug-in's values.
    void locator(int32_t k, float start, float end, float l1, float l2)
    {
        plugin.values[on(k)] = start;
        plugin.values[off(k)] = end;
        plugin.values[level1(k)] = l1;
        plugin.values[level2(k)] = l2;
        plugin.values[actif(k)] = 1.0f;
        grid->MiseAJourComposant(kGridTag, 0.0f);
    }

    /// A move with no button over model point (x, y): the kit's frame sends such moves to no view, so the
    /// test hands it to the grid as the editor's hover tracking would.
    void hover(double x, double y)
    {
        CPoint where(wx(x), wy(y));
        grid->onMouseMoved(where, 0);
    }

    /// Window point of a model point at zoom 1.
    static CCoord wx(double x) { return kLeft + x; }
    static CCoord wy(double y) { return kTop + y; }

    CAffichageGrid* grid;
};

TEST_F(Grid, BuildsTheLocatorRectanglesFromItsParameters)
{
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getViewSize(), CRect(kLeft, kTop, kLeft + kW, kTop + kH));
    // Start and end scale by the width: 0.25 * 320 = 80 and 0.5 * 320 = 160, with 6-pixel handles
    // inside them and the body between.
    locator(0, 0.25f, 0.5f, 0.5f, 0.6f);
    // Levels map to y = 3 + (1 - level) * 100 with three pixels each way, so 0.5 gives 53 (rect
    // 50..56) and 0.6 gives 43.
    const CAffichageGrid::Geometry& g = grid->geometry(0);
    EXPECT_EQ(g.in, CRect(80, 0, 86, kH));
    EXPECT_EQ(g.out, CRect(154, 0, 160, kH));
    EXPECT_EQ(g.body, CRect(86, 0, 154, kH));
    EXPECT_EQ(g.level1, CRect(86, 50, 154, 56)); // level 0.5 at y 53
    EXPECT_EQ(g.level2, CRect(86, 40, 154, 46)); // level 0.6 at y 43
    EXPECT_EQ(g.overlap, 0);
    EXPECT_TRUE(grid->isActive(0));
    EXPECT_FALSE(grid->isActive(1));

    // Levels within three pixels share the width half and half.
    locator(0, 0.25f, 0.5f, 0.5f, 0.51f);
    // 0.5 and 0.51 map to 53 and 52, and the split falls at 120, the middle of the body 86..154.
    EXPECT_EQ(grid->geometry(0).overlap, 1);
    EXPECT_EQ(grid->geometry(0).level1.right, 120);
    EXPECT_EQ(grid->geometry(0).level2.left, 120);

    // A locator whose start and end share a pixel still has both handles.
    locator(1, 0.5f, 0.5f, 0.5f, 0.5f);
    // At 0.5 both ends are pixel 160, so IN starts at 160 and OUT ends there, leaving IN to the
    // right of OUT.
    EXPECT_EQ(grid->geometry(1).in, CRect(160, 0, 166, kH));
    EXPECT_EQ(grid->geometry(1).out, CRect(154, 0, 160, kH));
    idle(); // draws with an inverted body without harm
}

TEST_F(Grid, AnswersTheLevelUnderThePointInTheParentsCoordinates)
{
    locator(0, 0.25f, 0.5f, 0.5f, 0.6f);
    // Window point (110, 72) is model (100, 52), inside level 1's 50..56 band, and (110, 62) falls
    // in level 2's 40..46.
    EXPECT_EQ(grid->GetIndexVST(wx(100), wy(52)), level1(0));
    EXPECT_EQ(grid->GetIndexVST(wx(100), wy(42)), level2(0));
    EXPECT_EQ(grid->GetIndexVST(wx(100), wy(80)), -1); // over the body, away from both lines
    // Read as window coordinates, (100, 52) is model (90, 32), on no level line.
    EXPECT_EQ(grid->GetIndexVST(100, 52), -1);         // the same point in the grid's own pixels
}

TEST_F(Grid, MapsModelAndScreenThroughZoomAndPosition)
{
    struct Case
    {
        float zoom, position;
        double model;
        int32_t screen;
        double screenIn;
        int32_t model2;
    };
    // The visible width is 320 / zoom, shifted by offset = (320 - 320 / zoom) * position; screen =
    // (model - offset) * zoom and model = offset + screen / zoom. At zoom 8 and position 1 the
    // offset is 280, so model 320 shows at 320 and screen 160 is model 300.
    for (const Case c : {Case{0.5f, 0.7f, 100, 100, 100, 100}, Case{1.0f, 0.0f, 320, 320, 0, 0},
                         Case{8.0f, 1.0f, 280, 0, 0, 280}, Case{8.0f, 1.0f, 320, 320, 160, 300},
                         Case{4.0f, 0.0f, 40, 160, 320, 80}})
    {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.position);
        grid->setZoom(c.zoom, c.position);
        EXPECT_EQ(grid->TraiteZoomInH(c.model), c.screen);
        EXPECT_EQ(grid->TraiteZoomOutH(c.screenIn), c.model2);
    }
    // A zoom below 1 is raised to 1 and the offset becomes 0, which is why the 0.5 case above maps
    // as identity.
    grid->setZoom(0.5f, 0.3f);
    EXPECT_EQ(grid->zoom(), 1.0f);
    EXPECT_EQ(grid->offset(), 0.0f);
}

TEST_F(Grid, TakesItsStepFromTheSignatureAndNeverAZeroDivision)
{
    struct Case
    {
        int32_t measures, subBeats, beats;
        float step;
    };
    // The step is 320 divided by measures * sub-beats * beats, so 4, 4, 4 gives 5; zero and
    // negative counts still give a finite width, and 2, 2, 0 gives 20, as if beats were 4.
    for (const Case c : {Case{4, 4, 4, 5.0f}, Case{1, 1, 4, 80.0f}, Case{2, 2, 0, 20.0f},
                         Case{1, 0, 4, 80.0f}, Case{0, 1, 4, 80.0f}, Case{1, -3, -1, 80.0f}})
    {
        grid->SetMesure(c.measures, c.subBeats, c.beats, 0);
        EXPECT_EQ(grid->stepWidth(), c.step) << c.measures << " " << c.subBeats << " " << c.beats;
        EXPECT_TRUE(std::isfinite(grid->stepWidth()));
        idle();
    }
}

TEST_F(Grid, ChoosesAmongThreeColourSets)
{
    const CColor set1In{139, 0, 0, 255};
    EXPECT_EQ(grid->colour(0), set1In); // colour flag 1
    // setColorMasque switches sets: 2 and 0 choose other sets, and the 3 that follows leaves set 2
    // in place.
    grid->setColorMasque(2);
    EXPECT_EQ(grid->colour(0), (CColor{255, 0, 0, 255}));
    EXPECT_EQ(grid->colour(11), (CColor{254, 181, 127, 75}));
    grid->setColorMasque(3); // keeps the set
    EXPECT_EQ(grid->colour(0), (CColor{255, 0, 0, 255}));
    grid->setColorMasque(0);
    EXPECT_EQ(grid->colour(3), (CColor{219, 88, 157, 255}));
    CAffichageGrid* other = skins.InitAffichageGrid(0, 300, 445, 1, &log, nullptr); // colour flag 0
    EXPECT_EQ(other->colour(0), kWhiteCColor);
}

TEST_F(Grid, FollowsThePlayPositionAndClearsOnce)
{
    locator(0, 0.25f, 0.5f, 0.5f, 0.5f);
    // 0.3 of 320 is pixel 96, inside locator 0's 80..160, so locator 0 is playing, and
    // traceValue(0) reads 0.7.
    grid->MajPositionCourante(0.3f, 0.7f);
    EXPECT_EQ(grid->cursorPosition(), 96);
    EXPECT_EQ(grid->playing(), 0);
    EXPECT_FLOAT_EQ(grid->traceValue(0), 0.7f);
    // Positions past 1 clamp to the right edge, where no locator plays, so playing is -1.
    grid->MajPositionCourante(1.3f, 0.2f);
    EXPECT_EQ(grid->cursorPosition(), kW);
    EXPECT_EQ(grid->playing(), -1);
    // A negative position clamps to 0 and resets traceValue(0) to 0, while the trace still holds
    // at least one entry per pixel of width.
    grid->MajPositionCourante(-1.0f, 0.0f);
    EXPECT_EQ(grid->cursorPosition(), 0);
    EXPECT_FLOAT_EQ(grid->traceValue(0), 0.0f);
    EXPECT_GE(grid->traceSize(), static_cast<std::size_t>(kW));
}

TEST_F(Grid, ANarrowGridKeepsEveryTraceIndexInside)
{
    // 100 pixels wide, narrower than the trace's 300 points.
    CAffichageGrid* narrow = skins.InitAffichageGrid(0, 300, 445, 1, &log, nullptr);
    narrow->setOnlyRefresh(2, 1);
    CBitmap* point = TestSkins::picture(kPadElement);
    narrow->setImagePoint(point, 0);
    narrow->setImagePoint(point, 8); // ignored
    // Positions jump forwards and backwards and touch both 0 and 1, each drawn by idle, so trace
    // indices at both edges are reached.
    for (float p : {0.0f, 0.9f, 0.1f, 1.0f, 0.5f, 0.99f})
    {
        narrow->MajPositionCourante(p, 0.5f);
        idle();
    }
    EXPECT_GE(narrow->traceSize(), 300u);
}

// Editing.

TEST_F(Grid, APressOnEmptyGroundCreatesALocatorOneStepWideAndDragsItsEnd)
{
    // 4 * 2 * 4 = 32 steps in 320 pixels give a step of 10, and the last argument 1 turns snapping
    // on.
    grid->SetMesure(4, 2, 4, 1); // snap, step 10
    // A press at model 123 on empty ground creates locator 0 from 120 to 130, one step wide, with
    // both levels at the middle.
    window.mouseDown(wx(123), wy(30));
    EXPECT_FLOAT_EQ(plugin.values[on(0)], 120.0f / kW); // snapped down to the grid line
    EXPECT_FLOAT_EQ(plugin.values[off(0)], 130.0f / kW);
    EXPECT_FLOAT_EQ(plugin.values[level1(0)], 0.5f);
    EXPECT_FLOAT_EQ(plugin.values[level2(0)], 0.5f);
    EXPECT_EQ(plugin.values[actif(0)], 1.0f);
    EXPECT_EQ(plugin.values[selection(0)], 0.0f);
    EXPECT_TRUE(grid->isActive(0));
    // The end moves by the pointer's distance from the press: 130 + (163 - 123) = 170.
    window.mouseMove(wx(163), wy(30), kLButton);
    EXPECT_FLOAT_EQ(plugin.values[off(0)], 170.0f / kW);
    window.mouseUp(wx(163), wy(30));
    // The gesture opens and closes one edit, each reported both to the fixture's log and to the
    // host.
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"begin 444", "host begin 444", "end 444", "host end 444"}));
    // The reports pair the buttons with the grid tag: the left button at the press and 0 at the
    // release.
    EXPECT_EQ(plugin.reports.front(), std::make_pair(static_cast<int32_t>(kLButton), kGridTag));
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kGridTag));
}

TEST_F(Grid, HandlesKeepTheirDistanceWithoutSnapAndOneStepWithIt)
{
    // Without snap the handles stop 18 pixels apart (160 - 142 and 98 - 80); with snap they stop
    // one 10-pixel step apart (150 and 90). Otherwise a handle moves by the pointer's distance: 80
    // + (40 - 82) = 38.
    struct Case
    {
        int32_t snap;
        double pressX, dragX;
        int32_t index; // which parameter moves
        float expected;
    };
    // Locator 80..160: IN 80..86, OUT 154..160.
    for (const Case c : {Case{0, 82, 200, on(0), 142.0f / kW}, Case{0, 158, 10, off(0), 98.0f / kW},
                         Case{1, 82, 200, on(0), 150.0f / kW}, Case{1, 158, 10, off(0), 90.0f / kW},
                         Case{0, 82, 40, on(0), 38.0f / kW}})
    {
        SCOPED_TRACE(testing::Message() << c.snap << " " << c.pressX << " " << c.dragX);
        // The signature gives steps of 10, and the locator is reseeded in every case because the
        // previous drag changed it.
        grid->SetMesure(4, 2, 4, c.snap);
        locator(0, 0.25f, 0.5f, 0.5f, 0.5f);
        window.mouseDown(wx(c.pressX), wy(90));
        window.mouseMove(wx(c.dragX), wy(90), kLButton);
        window.mouseUp(wx(c.dragX), wy(90));
        EXPECT_FLOAT_EQ(plugin.values[c.index], c.expected);
    }
}

TEST_F(Grid, AWholeLocatorKeepsItsWidthAtBothEdges)
{
    // Dragging the body from model 100 moves both ends by the pointer's distance, then clamps so
    // the width of 80 stays. Dragging to 400 would put the start at 380, so it stops at 240..320;
    // -100 stops at 0..80; 130 moves by 30, to 110..190.
    struct Case
    {
        double dragX;
        float start, end;
    };
    for (const Case c :
         {Case{400, 240.0f / kW, 1.0f}, Case{-100, 0.0f, 80.0f / kW}, Case{130, 110.0f / kW, 190.0f / kW}})
    {
        locator(0, 0.25f, 0.5f, 0.5f, 0.5f);
        window.mouseDown(wx(100), wy(90)); // the body, away from the level line
        window.mouseMove(wx(c.dragX), wy(90), kLButton);
        window.mouseUp(wx(c.dragX), wy(90));
        EXPECT_FLOAT_EQ(plugin.values[on(0)], c.start) << c.dragX;
        EXPECT_FLOAT_EQ(plugin.values[off(0)], c.end) << c.dragX;
    }
}

TEST_F(Grid, ARightPressDeletesALocatorButGrabsALevel)
{
    struct Case
    {
        double x, y;
        float active;
    };
    // Right presses on IN (82), on OUT (158) and on the body away from the level (100, 90) clear
    // the active flag; one on the level line at y 53 keeps it and drags the level.
    for (const Case c : {Case{82, 90, 0.0f}, Case{158, 90, 0.0f}, Case{100, 90, 0.0f}, Case{100, 53, 1.0f}})
    {
        locator(0, 0.25f, 0.5f, 0.5f, 0.5f);
        window.mouseDown(wx(c.x), wy(c.y), kRButton);
        // The ten-pixel move matters only in the last case, where it raises level 1 by 10 / 100 =
        // 0.1.
        window.mouseMove(wx(c.x), wy(c.y - 10), kRButton);
        window.mouseUp(wx(c.x), wy(c.y - 10), kRButton);
        EXPECT_EQ(plugin.values[actif(0)], c.active) << c.x << "," << c.y;
        EXPECT_FALSE(grid->isActive(1)) << "nothing is created on a deleting press";
    }
    // The level drag of the last case moved level 1 up by ten pixels.
    EXPECT_FLOAT_EQ(plugin.values[level1(0)], 0.6f);
}

TEST_F(Grid, OverlappingLevelsAreGrabbedByTheHalfUnderThePointer)
{
    // The overlapping levels split at x 120, so a press at 100 takes level 1 and one at 140 takes
    // level 2; each 10-pixel drag changes only the grabbed level, by 0.1.
    locator(0, 0.25f, 0.5f, 0.5f, 0.51f);
    window.mouseDown(wx(100), wy(53)); // left half: level 1
    window.mouseMove(wx(100), wy(43), kLButton);
    window.mouseUp(wx(100), wy(43));
    EXPECT_FLOAT_EQ(plugin.values[level1(0)], 0.6f);
    EXPECT_FLOAT_EQ(plugin.values[level2(0)], 0.51f);
    locator(0, 0.25f, 0.5f, 0.5f, 0.51f);
    window.mouseDown(wx(140), wy(53)); // right half: level 2
    window.mouseMove(wx(140), wy(63), kLButton);
    window.mouseUp(wx(140), wy(63));
    // Ten pixels down lower 0.51 to 0.41.
    EXPECT_FLOAT_EQ(plugin.values[level2(0)], 0.41f);
    EXPECT_FLOAT_EQ(plugin.values[level1(0)], 0.5f);
}

TEST_F(Grid, ACommandClickSelectsAnUnselectedLocatorAndClearsASelectedOne)
{
    locator(0, 0.25f, 0.5f, 0.5f, 0.5f);
    locator(1, 0.6f, 0.8f, 0.5f, 0.5f);
    plugin.values[selection(1)] = 1.0f;
    // Hovering first sets the locator that the command click is checked against.
    hover(100, 90);
    EXPECT_EQ(grid->hovered(), 0);
    window.click(wx(100), wy(90), kLButton | kControl);
    // Locator 0 was unselected, so it becomes selected, and locator 1 keeps its selection.
    EXPECT_EQ(plugin.values[selection(0)], 1.0f);
    EXPECT_EQ(plugin.values[selection(1)], 1.0f);
    hover(100, 90);
    // Clicking locator 0 again, now selected, clears the selection of every locator, not only its
    // own.
    window.click(wx(100), wy(90), kLButton | kControl);
    for (int32_t k = 0; k < 16; ++k)
        EXPECT_EQ(plugin.values[selection(k)], 0.0f) << k;
}

TEST_F(Grid, CreatesNothingWhenEveryLocatorIsActive)
{
    // All 16 locators sit at pixels 288..304, leaving model 20 empty but with no free locator to
    // create there.
    for (int32_t k = 0; k < 16; ++k)
        locator(k, 0.9f, 0.95f, 0.5f, 0.5f);
    plugin.log.clear();
    window.click(wx(20), wy(90));
    for (const std::string& line : plugin.log)
        EXPECT_EQ(line.rfind("automated", 0), std::string::npos) << line;
}

TEST_F(Grid, ACopyOwnsItsElements)
{
    locator(0, 0.25f, 0.5f, 0.5f, 0.5f);
    // The copy is adopted so the smart pointer releases it; dropping the original next shows that
    // the copy does not depend on the original's elements.
    SharedPointer<CView> copy = SharedPointer<CView>::adopt(grid->newCopy());
    drop(grid, grid, kGridTag);
    auto* other = static_cast<CAffichageGrid*>(copy.get());
    EXPECT_EQ(other->geometry(0).in, CRect(80, 0, 86, kH));
    // 0.4 of 320 is 128, inside the copied locator 0.
    other->MajPositionCourante(0.4f, 1.0f);
    EXPECT_EQ(other->playing(), 0);
}

} // namespace
} // namespace velto::test
