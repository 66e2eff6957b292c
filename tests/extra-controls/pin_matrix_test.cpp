/*
 * Checks the 3 × 4 pin matrix built by InitMatriceSwitch. It covers clicks that step a pin's
 * amount, hit areas offset from the pin image, drags that set the amount from the value before the
 * press, and right-button gestures that edit nothing. It also checks how amounts pick pin images,
 * drawing with the lit row and column bars, disabled rows, the single-pin record and rebuilding
 * with a new layout. Every edit sends the whole 12-value grid, row by row, to the plug-in.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/pin_matrix.h"

#include "extra_controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 20;

class PinMatrix : public ExtraControlsTest
{
protected:
    // Record 0 is the 3 × 4 grid; record 1 is the single-pin grid.
    CMatriceSwitch* make(int record = 0)
    {
        return InitMatriceSwitch(skins, 100, 100, kTag, record, &log, nullptr);
    }
    /// Where the pointer presses the centre of pin (row, column) of a matrix at (100, 100).
    static CPoint pin(int32_t row, int32_t column) { return {112.0 + 20 * column, 114.0 + 20 * row}; }
    // pin(r, c) is (112 + 20c, 114 + 20r), so pin(1, 2) is (152, 134).
    void click(const CPoint& p, int32_t buttons = kLButton)
    {
        window.mouseDown(p.x, p.y, buttons);
        window.mouseUp(p.x, p.y, buttons);
    }
};

// From 0 a click gives 1, each later click takes 0.25 off down to 0, and the click after 0 wraps
// back to 1. Index 1 × 4 + 2 = 6 of each sent grid holds pin (1, 2).
TEST_F(PinMatrix, ClicksStepAConnectedPinDown)
{
    CMatriceSwitch* matrix = make();
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 1.0f};
    for (float amount : expected)
    {
        click(pin(1, 2));
        EXPECT_FLOAT_EQ(matrix->amount(1, 2), amount);
        ASSERT_FALSE(plugin.matrices.empty());
        EXPECT_FLOAT_EQ(plugin.matrices.back()[1 * 4 + 2], amount); // the whole grid, row by row
        EXPECT_EQ(plugin.matrices.back().size(), 12u);
    }
    EXPECT_EQ(matrix->amount(0, 0), 0.0f);
    // A double click sets the pin straight to 0.
    click(pin(1, 2), kLButton | kDoubleClick);
    EXPECT_EQ(matrix->amount(1, 2), 0.0f);
}

// Pointer x 4 to 19 and y 7 to 22 hit pin (0, 0): the pin's pixels 2 to 18 shifted by 2 right and
// 4 down, keeping the left and bottom edges and dropping the right and top edges. x 24 minus 2 is
// 22, the start of column 1.
TEST_F(PinMatrix, HitAreasKeepTheLeftAndBottomEdges)
{
    // Pin (0, 0) takes pixels 2 to 18 of the control; the pointer's tip lies 2 right and 4 below it.
    CMatriceSwitch* matrix = make();
    struct Case
    {
        double x, y; // control coordinates of the pointer
        int32_t row, column;
    };
    const Case cases[] = {
        {4, 22, 0, 0},    // 2 px right of the left edge, 4 px below the bottom edge
        {20, 14, -1, -1}, // 2 px right of the right edge
        {12, 6, -1, -1},  // 4 px below the top edge
        {12, 7, 0, 0},    {24, 14, 0, 1},
    };
    for (const Case& c : cases)
    {
        // The lit cell is reset before each case so a miss cannot keep the previous case's result.
        matrix->SetLigneColonneEclairee(-1, -1, -1);
        EXPECT_EQ(matrix->EclaireLigneColonne(0, 0, CPoint(100 + c.x, 100 + c.y)), 1);
        EXPECT_EQ(matrix->GetLigneEclairee(), c.row) << c.x << " " << c.y;
        EXPECT_EQ(matrix->GetColonneEclairee(), c.column) << c.x << " " << c.y;
    }
    EXPECT_EQ(matrix->EclaireLigneColonne(0, 0, CPoint(50, 50)), -1);
    EXPECT_EQ(matrix->lighting(), -1);
    // With 1 as the first argument only the column is lit and the row stays −1.
    EXPECT_EQ(matrix->EclaireLigneColonne(1, 0, pin(2, 3)), 1);
    EXPECT_EQ(matrix->GetLigneEclairee(), -1);
    EXPECT_EQ(matrix->GetColonneEclairee(), 3);
}

// The first move re-tests the press point, so only the second move changes the amount. The
// expected value is 2 × 0.1 − 1 = −0.8, with 0.1 = 8 / 80 added to a value of 0 before the press.
// The pointer can move much further than that, yet the amount stays within −1 and +1.
TEST_F(PinMatrix, DragSetsTheDraggedPinFromTheValueBeforeThePress)
{
    CMatriceSwitch* matrix = make();
    const CPoint p = pin(1, 1);
    window.mouseDown(p.x, p.y);
    EXPECT_FLOAT_EQ(matrix->amount(1, 1), 1.0f);
    window.mouseMove(p.x + 4, p.y - 4, kLButton); // tests the press position again: no change
    EXPECT_FLOAT_EQ(matrix->amount(1, 1), 1.0f);
    window.mouseMove(p.x + 4, p.y - 4, kLButton);
    EXPECT_FLOAT_EQ(matrix->amount(1, 1), 2.0f * 0.1f - 1.0f); // value 0 before the press, + 8 / 80
    window.mouseMove(p.x + 200, p.y - 4, kLButton);            // the press position ...
    window.mouseMove(p.x + 6, p.y - 200, kLButton);            // ... then far: kept within -1 and +1
    window.mouseUp(p.x + 6, p.y - 200);
    EXPECT_GE(matrix->amount(1, 1), -1.0f);
    EXPECT_LE(matrix->amount(1, 1), 1.0f);
    EXPECT_EQ(log.entries.front(), "begin 20");
    EXPECT_EQ(log.entries.back(), "host end 20");
    // The reports bracket the gesture: the pressed buttons first and 0 on the release.
    EXPECT_EQ(plugin.reports.front(), std::make_pair(int32_t{kLButton}, kTag));
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kTag));
}

// A right press still opens an edit and reports kRButton, but no amount changes and no grid is
// sent.
TEST_F(PinMatrix, RightButtonGesturesEditNothing)
{
    CMatriceSwitch* matrix = make();
    const CPoint p = pin(0, 0);
    window.mouseDown(p.x, p.y, kRButton);
    window.mouseMove(p.x + 10, p.y, kRButton);
    window.mouseMove(p.x + 10, p.y, kRButton);
    window.mouseUp(p.x + 10, p.y, kRButton);
    EXPECT_EQ(matrix->amount(0, 0), 0.0f);
    EXPECT_TRUE(plugin.matrices.empty());
    EXPECT_EQ(log.entries.front(), "begin 20");
    EXPECT_EQ(plugin.reports.front(), std::make_pair(int32_t{kRButton}, kTag));
}

TEST_F(PinMatrix, AmountsPickTheirImageBySignAndSize)
{
    CMatriceSwitch* matrix = make();
    const std::pair<float, CBitmap*> cases[] = {
        {1.0f, picture(kPinFirst)},
        {0.76f, picture(kPinFirst)},
        {0.75f, picture(kPinFirst + 1)},
        {0.3f, picture(kPinFirst + 2)},
        {0.25f, picture(kPinFirst + 3)},
        {0.01f, picture(kPinFirst + 3)},
        {0.0f, nullptr},
        {-0.25f, picture(kPinFirst + 7)},
        {-0.3f, picture(kPinFirst + 6)},
        {-0.75f, picture(kPinFirst + 5)},
        {-1.0f, picture(kPinFirst + 4)},
    };
    for (const auto& [amount, image] : cases)
        EXPECT_EQ(matrix->pinImage(amount), image) << amount;
}

TEST_F(PinMatrix, DrawsPinsAndTheLitBarsOverTheBackground)
{
    CMatriceSwitch* matrix = make();
    idle();
    const auto colour = [](int32_t id) { return pictureColor(id) & 0xffffffu; };
    EXPECT_EQ(rgb(110, 110), colour(kMatBack)); // every amount reads back as 0
    // Row-major, so value 0 is pin (0, 0) and value 5 is pin (1, 1) in a 4-column grid.
    plugin.row.assign(12, 0.0f);
    plugin.row[0] = -0.5f;
    plugin.row[5] = 0.9f;
    skins.MiseAjourComposantGraphique(kTag, 0.0f);
    // This lights row 2 and column 3 together, so both bars are drawn.
    matrix->SetLigneColonneEclairee(2, 3, 1);
    idle();
    EXPECT_EQ(rgb(110, 110), colour(kPinFirst + 6)); // pin (0, 0) at -0.5
    EXPECT_EQ(rgb(130, 130), colour(kPinFirst));     // pin (1, 1) at 0.9
    EXPECT_EQ(rgb(101, 150), colour(kRowBar));       // row 2's bar, centred on x 40 and y 50
    EXPECT_EQ(rgb(170, 101), colour(kColumnBar));    // column 3's bar, centred on x 70 and y 30
}

TEST_F(PinMatrix, DisabledRowsAreDrawnButIgnoreClicksAndLighting)
{
    CMatriceSwitch* matrix = make();
    // The second argument 1 disables the row and 0 enables it again.
    matrix->DisableLigne(1, 1);
    matrix->DisableLigne(7, 1); // outside the grid: refused
    click(pin(1, 0));
    EXPECT_EQ(matrix->amount(1, 0), 0.0f);
    matrix->EclaireLigneColonne(0, 0, pin(1, 0));
    EXPECT_EQ(matrix->GetLigneEclairee(), -1);
    matrix->DisableLigne(1, 0);
    click(pin(1, 0));
    EXPECT_EQ(matrix->amount(1, 0), 1.0f);
}

// Record 1 handles the lighting call (it returns 1) but lights neither a row nor a column.
TEST_F(PinMatrix, SinglePinGridsNeverLightARowOrColumn)
{
    CMatriceSwitch* matrix = make(1);
    EXPECT_EQ(matrix->EclaireLigneColonne(0, 0, pin(0, 0)), 1);
    EXPECT_EQ(matrix->GetLigneEclairee(), -1);
    EXPECT_EQ(matrix->GetColonneEclairee(), -1);
    matrix->SetLigneColonneEclairee(3, 0, 1); // outside the grid: refused
    EXPECT_EQ(matrix->GetLigneEclairee(), -1);
}

// The rebuild clears every amount, so (2, 3) reads 0 again. Row 3 now exists, as the click at pin
// (3, 2) shows, and the sent grid still holds 12 values.
TEST_F(PinMatrix, ReshapingRebuildsTheGrid)
{
    CMatriceSwitch* matrix = make();
    click(pin(2, 3));
    stMatriceLayout layout{4, 3, 10, 10, 10, 10, 0, 10, 10, 10, 20, 20, 16, 16};
    stMatriceBitmaps bitmaps;
    bitmaps.positive = {picture(kPinFirst), nullptr, nullptr, nullptr};
    bitmaps.background = picture(kMatBack);
    matrix->ModifMatriceSwitch(100, 100, layout, bitmaps);
    EXPECT_EQ(matrix->amount(2, 3), 0.0f);
    click(pin(3, 2));
    EXPECT_EQ(matrix->amount(3, 2), 1.0f);
    EXPECT_EQ(plugin.matrices.back().size(), 12u);
}

} // namespace
} // namespace velto::test
