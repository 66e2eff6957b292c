/*
 * Checks the newer 4 × 5 pin grid built by InitMatriceSwitchNouvelle in two records. The
 * single-image record toggles a cell on a click, and the strip record draws a frame by amount and
 * lets a drag set the level of the pressed cell. Line mode, switched on with ModeSouris(1), fills
 * or clears a run of cells from the press to the release. The tests also cover lighting of the
 * cell under the pointer and the wheel and keys, which only report to the plug-in. Amounts reach
 * the plug-in as whole 20-value grids stored row by row, and come back from plugin.row on a
 * redraw.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/pin_matrix_grid.h"

#include "extra_controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 21;
// The two records passed to InitMatriceSwitchNouvelle: a frame strip and a single pin image.
constexpr int32_t kStrip = 0;
constexpr int32_t kSingle = 1;

// cell(r, c) points at (122 + 20c, 124 + 20r), so cell(1, 2) is (162, 144) and the pitch is 20 px
// both ways.
class PinMatrixGrid : public ExtraControlsTest
{
protected:
    CMatriceSwitchNouvelle* make(int record)
    {
        return InitMatriceSwitchNouvelle(skins, 100, 100, kTag, record, &log, nullptr);
    }
    /// Where the pointer presses the centre of cell (row, column) of a grid at (100, 100).
    static CPoint cell(int32_t row, int32_t column) { return {122.0 + 20 * column, 124.0 + 20 * row}; }
    // A drag is exactly one press, one move and one release with the same buttons.
    void drag(const CPoint& from, const CPoint& to, int32_t buttons = kLButton)
    {
        window.mouseDown(from.x, from.y, buttons);
        window.mouseMove(to.x, to.y, buttons);
        window.mouseUp(to.x, to.y, buttons);
    }
    /// The amounts of one row.
    static std::vector<float> row(const CMatriceSwitchNouvelle* grid, int32_t r)
    {
        std::vector<float> amounts;
        // Five values, one for each column of the grid.
        for (int32_t c = 0; c < 5; ++c)
            amounts.push_back(grid->amount(r, c));
        return amounts;
    }
};

// The second drag starts on cell (1, 2), so it toggles that cell back to 0 and leaves (3, 4)
// alone. The two clicks send two grids, and index 1 × 5 + 2 = 7 of the first one holds 1.
TEST_F(PinMatrixGrid, SingleImageClicksSwitchACell)
{
    CMatriceSwitchNouvelle* grid = make(kSingle);
    idle();
    const uint32_t back = pictureColor(kGridMatBack) & 0xffffffu;
    EXPECT_EQ(rgb(122, 122), back);
    drag(cell(1, 2), cell(1, 2));
    EXPECT_EQ(grid->amount(1, 2), 1.0f);
    idle();
    EXPECT_EQ(rgb(160, 140), pictureColor(kGridPin) & 0xffffffu); // the cell's centre
    drag(cell(1, 2), cell(3, 4));                                 // a drag is only a click
    EXPECT_EQ(grid->amount(1, 2), 0.0f);
    EXPECT_EQ(grid->amount(3, 4), 0.0f);
    ASSERT_EQ(plugin.matrices.size(), 2u);
    EXPECT_EQ(plugin.matrices[0][1 * 5 + 2], 1.0f);
}

TEST_F(PinMatrixGrid, StripFramesFollowTheAmount)
{
    CMatriceSwitchNouvelle* grid = make(kStrip);
    // The four cases agree with floor((amount + 1) × 2): −0.2 gives floor(1.6) = 1, 0.5 gives 3
    // and 1 gives 4.
    const std::pair<float, int32_t> cases[] = {{-1.0f, 0}, {0.5f, 3}, {1.0f, 4}, {-0.2f, 1}};
    for (const auto& [amount, frame] : cases)
        EXPECT_EQ(grid->frameOf(amount), frame) << amount;
    // A grid of 20 zeros with cell (0, 0) at 0.5 is pulled in by the redraw request, so (120, 120)
    // shows frame 3.
    plugin.row.assign(20, 0.0f);
    plugin.row[0] = 0.5f;
    skins.MiseAjourComposantGraphique(kTag, 0.0f);
    idle();
    EXPECT_EQ(window.pixel(120, 120), KitResources::frameColor(3));
}

// The press sets the captured cell to 1, and moving 40 px down then brings it to 0 even though the
// pointer has left the cell. The last element report names the tag, row 2 and column 1.
TEST_F(PinMatrixGrid, LevelDragsSetTheCapturedCell)
{
    CMatriceSwitchNouvelle* grid = make(kStrip);
    const CPoint p = cell(2, 1);
    window.mouseDown(p.x, p.y);
    EXPECT_EQ(grid->amount(2, 1), 1.0f);
    window.mouseMove(p.x, p.y + 40, kLButton);
    window.mouseUp(p.x, p.y + 40);
    EXPECT_FLOAT_EQ(grid->amount(2, 1), 0.0f);
    EXPECT_EQ(plugin.log.back(), "element 21 11 2 1");
    EXPECT_EQ(plugin.elements.back(), 0.0f);
    // A drag that passes 0.999 in value lands on full amount.
    grid->setAmount(0, 0, 0.974f);
    const CPoint q = cell(0, 0);
    window.mouseDown(q.x, q.y);
    window.mouseMove(q.x + 1, q.y, kLButton);
    window.mouseUp(q.x + 1, q.y);
    EXPECT_EQ(grid->amount(0, 0), 1.0f);
}

// Each case runs on a fresh grid in line mode. A run fills toward higher columns and steps rows
// along the way, so (0, 0) to (1, 3) fills two cells on each row. Within one column it fills every
// row between the two cells, and toward a lower column it fills only the pressed cell.
TEST_F(PinMatrixGrid, LineModeFillsTowardHigherColumnsOnly)
{
    struct Case
    {
        int32_t r0, c0, r1, c1;
        std::vector<std::pair<int32_t, int32_t>> filled; // (row, column)
    };
    const Case cases[] = {
        {1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {1, 4, 1, 1, {{1, 4}}}, // backwards: only the pressed cell
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {0, 2, 3, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases)
    {
        // A fresh grid per case keeps the cells filled by one case out of the next, and it is
        // dropped at the end of the loop.
        CMatriceSwitchNouvelle* grid = make(kStrip);
        grid->ModeSouris(1);
        drag(cell(c.r0, c.c0), cell(c.r1, c.c1));
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t col = 0; col < 5; ++col)
            {
                const bool filled =
                    std::find(c.filled.begin(), c.filled.end(), std::make_pair(r, col)) != c.filled.end();
                EXPECT_EQ(grid->amount(r, col), filled ? 1.0f : 0.0f)
                    << c.r0 << c.c0 << c.r1 << c.c1 << " cell " << r << " " << col;
            }
        drop(grid, grid, kTag);
    }
}

// With every amount at 0.5, a right-button run from column 1 to column 3 of row 1 sets those three
// cells to 0 and keeps columns 0 and 4.
TEST_F(PinMatrixGrid, RightButtonLinesClearTheCells)
{
    CMatriceSwitchNouvelle* grid = make(kStrip);
    plugin.row.assign(20, 0.5f);
    skins.MiseAjourComposantGraphique(kTag, 0.0f);
    grid->ModeSouris(1);
    drag(cell(1, 1), cell(1, 3), kRButton);
    EXPECT_EQ(row(grid, 1), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f, 0.5f}));
    // A release that never hovered a cell fills nothing.
    window.mouseDown(cell(2, 1).x, cell(2, 1).y);
    // The release lands at (10, 10), off the grid, so even the pressed cell (2, 1) keeps its 0.5.
    window.mouseMove(10, 10, kLButton);
    window.mouseUp(10, 10);
    EXPECT_EQ(row(grid, 2), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(PinMatrixGrid, LightingReportsTheCellUnderThePointer)
{
    CMatriceSwitchNouvelle* grid = make(kStrip);
    grid->setAmount(2, 3, -0.5f);
    // The outputs start at 9 so the checks show the call really wrote them.
    int32_t r = 9, c = 9;
    float a = 9.0f;
    // On a cell the call returns 1 and gives back its row, column and amount; off the grid it
    // returns −1.
    EXPECT_EQ(grid->EclaireLigneColonne(0, 0, cell(2, 3), &r, &c, &a), 1);
    EXPECT_EQ(std::make_tuple(r, c, a), std::make_tuple(2, 3, -0.5f));
    EXPECT_EQ(grid->EclaireLigneColonne(0, 0, CPoint(10, 10), &r, &c, &a), -1);
    // Column 3 is disabled, so pointing at cell (1, 3) finds no cell.
    grid->DisableColonne(3, 1);
    grid->EclaireLigneColonne(0, 0, cell(1, 3), &r, &c, &a);
    EXPECT_EQ(std::make_tuple(r, c, a), std::make_tuple(2, 3, 0.0f)); // nothing found: the lit cell stays
    grid->StopEclairage();
    EXPECT_EQ(grid->GetLigneEclairee(), -1);
    // Bands swap the cell's width and height and count the first cell's offset twice.
    EXPECT_EQ(grid->rowBand(0), CRect(10, 10, 120, 30));
}

// The wheel is handled, and both a shift key and a plain key return 1. Each input only sends
// report (0x400, kTag) to the plug-in and changes no amount.
TEST_F(PinMatrixGrid, WheelAndShiftKeysOnlyReport)
{
    CMatriceSwitchNouvelle* grid = make(kStrip);
    EXPECT_TRUE(window.wheel(130, 130, 1.0f));
    VstKeyCode shift{0, 0, 1};
    VstKeyCode plain{'a', 0, 0};
    EXPECT_EQ(grid->onKeyDown(shift), 1);
    EXPECT_EQ(grid->onKeyDown(plain), 1);
    EXPECT_EQ(plugin.reports, (std::vector<std::pair<int32_t, int32_t>>{{0x400, kTag}, {0x400, kTag}}));
    EXPECT_EQ(grid->amount(1, 0), 0.0f);
}

} // namespace
} // namespace velto::test
