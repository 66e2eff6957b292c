/*
 * Tests the spectrum display control that InitDisplay places on the fixture's 600 x 600 headless
 * window. The static checks cover the amplitude-to-position scale, its inverse over the pseudo-dB
 * tables, and the piecewise log compression. The TEST_F cases each build a fresh display through
 * make and lay out curves and bins with setNbrCourbe. They then hand over value arrays per curve
 * with setPointeurZone and call idle to draw. After that they read back the rows the drawing
 * produced, pixels of the window, remanence levels, text, zoom and hit tests.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/frequency_display.h"

#include "extra_controls_fixture.h"

#include <cmath>

namespace velto::test
{
namespace
{

// Parameter index the display is registered under; GetIndexVST answers it for points inside the
// control.
constexpr int32_t kTag = 24;

class SpectrumDisplay : public ExtraControlsTest
{
protected:
    /// 220 x 60 at (100, 100), two columns per pixel; margins 10 and 10, so 200 pixels of plot.
    CAffichageDisplay* make(int record = 0)
    {
        // Record 0 of the fixture's display records draws traces and record 1 draws lines.
        return InitDisplay(skins, 100, 100, kTag, record, 0, 0, &log, nullptr);
    }
};

TEST(CAffichageDisplayScale, TablePositionsAndLogChords)
{
    struct Case
    {
        float amplitude;
        const float* table;
        float position;
    };
    // Amplitude, table and expected position per case: 0.001 and below map to 0, 1 and above to 1,
    // and NAN falls to 0.
    const Case cases[] = {
        {0.0005f, sTablePseudodB1, 0.0f},
        {0.001f, sTablePseudodB1, 0.0f},
        {1.0f, sTablePseudodB1, 1.0f},
        {7.0f, sTablePseudodB1, 1.0f},
        {0.01389f, sTablePseudodB1, 4.5f / 12.0f}, // halfway between -40 and -35 dB
        {0.1f, sTablePseudodB1, 8.0f / 12.0f},
        {1.0f, sTablePseudodB2, 8.0f / 12.0f},
        {NAN, sTablePseudodB1, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CAffichageDisplay::TableVersParam(c.amplitude, c.table, kDisplayTableSize), c.position,
                    1e-4f)
            << c.amplitude;
    EXPECT_NEAR(CAffichageDisplay::ParamVersTable(4.5f / 12.0f, sTablePseudodB1, kDisplayTableSize), 0.01389f,
                1e-5f);
    // ParamVersTable is the inverse lookup; a position of 2, past the top of the scale, gives 10
    // with the second table.
    EXPECT_EQ(CAffichageDisplay::ParamVersTable(2.0f, sTablePseudodB2, kDisplayTableSize), 10.0f);
}

TEST_F(SpectrumDisplay, LogChordsFollowTheCompressionCurve)
{
    CAffichageDisplay* display = make();
    // Input and expected output pairs: 0.05, 0.25 and -1 follow log(1000x + 1) with the sign kept,
    // while 0.1 and 2.0 lie on straight chords a·x + b.
    const std::pair<float, float> cases[] = {
        {0.01f, 0.7863651f},
        {0.05f, std::log(51.0f)},
        {0.25f, std::log(251.0f)},
        {-1.0f, -std::log(1001.0f)},
        {0.1f, 7.9681363f * 0.1f + 3.533419f},
        {2.0f, 1.8444024f * 2.0f + 5.0643525f},
    };
    for (const auto& [x, y] : cases)
        EXPECT_NEAR(display->PseudoLog(x), y, 1e-4f) << x;
}

TEST_F(SpectrumDisplay, LaysBinsOnALogarithmicAxis)
{
    CAffichageDisplay* display = make();
    // Seven curves are asked for at 512 bins and 44.1 kHz.
    display->setNbrCourbe(7, 512, 44100.0f);
    EXPECT_EQ(display->curveCount(), 5); // more than six asks give five
    EXPECT_EQ(display->binPosition(0), -1.0f);
    const double low = std::log10(20.0);
    // Bin 1 sits at 44100 / 1024 = 43.07 Hz, and the axis runs three decades up from 20 Hz over
    // 400 columns: (1.634 - 1.301) / 3 × 400 ≈ 44.4.
    const double expected = (std::log10(44100.0 / 1024.0) - low) / 3.0 * 400.0;
    EXPECT_NEAR(display->binPosition(1), expected, 1e-3);
    // 465 × 43.07 ≈ 20026 Hz is past the axis, while bin 464 at about 19983 Hz lands just under
    // column 400.
    EXPECT_EQ(display->binPosition(465), -1.0f); // above 20 kHz
    EXPECT_GT(display->binPosition(464), 399.0f);
    // (3 - 1.301) / 3 × 200 plotted pixels = 113.3, cut to 113.
    EXPECT_EQ(display->gridColumn(2), 113); // 1 kHz, in pixels without margin
    display->setNbrOtherGrad(17);           // too many: ignored
    display->setNbrOtherGrad(1);
    display->setOtherGrad(0, 100.0f);
    display->setOtherGrad(5, 100.0f); // beyond the count: ignored
    EXPECT_EQ(display->otherGradColumn(0), display->gridColumn(0));
    EXPECT_EQ(display->otherGradColumn(5), 0);
}

TEST_F(SpectrumDisplay, ValuesArriveOnlyForKnownCurvesAndSurviveASameSizeLayout)
{
    CAffichageDisplay* display = make();
    display->setNbrCourbe(2, 4, 44100.0f);
    const float values[] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The second argument is the curve index; with two curves only 0 and 1 exist.
    display->setPointeurZone(values, 1);
    display->setPointeurZone(values, 2); // no such curve
    EXPECT_EQ(display->value(1, 3), 0.4f);
    EXPECT_EQ(display->value(2, 3), 0.0f);
    // The bin count is unchanged, so stored values remain even for curve 1, which is now past the
    // count.
    display->setNbrCourbe(1, 4, 44100.0f);
    EXPECT_EQ(display->curveCount(), 1);
    EXPECT_EQ(display->value(1, 3), 0.4f);
    display->setPointeurZone(nullptr, 0);
}

TEST_F(SpectrumDisplay, FlatCurveLiesOnItsScaleRow)
{
    CAffichageDisplay* display = make();
    display->setNbrCourbe(1, 64, 44100.0f);
    display->setEchelLog(0, 0);
    // Picture, then two further arguments whose meaning this test does not check.
    display->setImagePoint(picture(kDispPoint), 1, 0); // -60 to 0 dB
    const std::vector<float> flat(64, 0.1f);           // -20 dB: two thirds up
    display->setPointeurZone(flat.data(), 0);
    idle();
    // One row per pixel of the 220-pixel width.
    ASSERT_EQ(display->lastRows().size(), 220u);
    for (int p = 5; p < 220; ++p) // right of the last point too: the curve carries on flat
        EXPECT_NEAR(display->lastRows()[static_cast<std::size_t>(p)], 20.0f, 0.01f) << p;
    // Row 20 of the display at y 100 is window row 120.
    EXPECT_EQ(rgb(130, 120), pictureColor(kDispPoint) & 0xffffffu); // the point picture on row 20
    EXPECT_EQ(rgb(130, 140), pictureColor(kDispBack) & 0xffffffu);
}

TEST_F(SpectrumDisplay, BinsOnOneColumnAreAveragedBeforeTheirRows)
{
    CAffichageDisplay* display = make();
    // 800 bins on 400 columns.
    display->setNbrCourbe(1, 800, 44100.0f); // two points per column
    display->setEchelLog(0, 0);
    display->setImagePoint(picture(kDispPoint), 1, 0);
    std::vector<float> values(800);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i % 2 ? 1.0f : 0.01f;
    display->setPointeurZone(values.data(), 0);
    idle();
    // On each column 0.01 (row 40) and the mean 0.505 (row 6.15) meet: the higher wins. Unaveraged, the
    // 0 dB point would reach row 0.
    EXPECT_EQ(display->lastRows()[150], 6.0f);
}

TEST_F(SpectrumDisplay, RemanenceFreezesAndFadesACurve)
{
    CAffichageDisplay* display = make();
    display->setNbrCourbe(1, 4, 44100.0f);
    display->setImagePoint(picture(kDispPoint), 1, 0);
    const float first[] = {0.1f, 0.1f, 0.1f, 0.1f};
    const float second[] = {0.5f, 0.5f, 0.5f, 0.5f};
    display->setPointeurZone(first, 0);
    // Freezes curve 0, so the next array for it is not taken in.
    display->StartRemanence(1, 0);
    display->setPointeurZone(second, 0);
    EXPECT_EQ(display->value(0, 0), 0.1f);
    float expected = 1.0f;
    // Each redraw multiplies the level by 0.9, so after five it is 0.9^5 ≈ 0.590.
    for (int n = 0; n < 5; ++n)
    {
        display->invalid();
        idle();
        expected *= 0.9f;
        EXPECT_NEAR(display->remanenceLevel(0), expected, 1e-6f) << n;
    }
    // Ending remanence sets the level back to 1 and lets new values in again.
    display->StartRemanence(0, 0);
    EXPECT_EQ(display->remanenceLevel(0), 1.0f);
    display->setPointeurZone(second, 0);
    EXPECT_EQ(display->value(0, 0), 0.5f);
}

TEST_F(SpectrumDisplay, TextBoxAndZoom)
{
    CAffichageDisplay* display = make();
    display->SetPopupPosition(-1, -1, 40, 12);
    // A box of the asked 40 × 12 size; with -1 coordinates the control chooses the place.
    EXPECT_EQ(display->textBox(), CRect(90, 48, 130, 60));
    // A second argument of 1 puts the parameter name and " : " before the value and unit, and 0
    // leaves the name out.
    display->SetIndexParametre(7, 1);
    EXPECT_EQ(display->text(), "Vco1 Coarse Tune : 12 semi-tone");
    display->SetIndexParametre(7, 0);
    EXPECT_EQ(display->text(), "12 semi-tone");
    // A negative index leaves the previous text unchanged.
    display->SetIndexParametre(-1, 1);
    EXPECT_EQ(display->text(), "12 semi-tone");
    plugin.name.assign(300, 'x'); // longer than the box holds: cut
    display->SetIndexParametre(7, 1);
    // The 300-character name is cut, so the whole text holds 127 characters.
    EXPECT_EQ(display->text().size(), 127u);
    display->setZoom(2.0f, 1.0f);
    // At horizontal zoom 2 the two conversions undo each other: 150 → 80 → 150.
    EXPECT_EQ(display->TraiteZoomInH(150), 80);
    EXPECT_EQ(display->TraiteZoomOutH(80), 150);
    EXPECT_EQ(display->GetIndexVST(100, 100), kTag);
    // The display spans x 100 to 319, so 320 is outside.
    EXPECT_EQ(display->GetIndexVST(320, 100), -1);
    EXPECT_EQ(window.mouseDown(150, 120), kMouseEventHandled);
}

TEST_F(SpectrumDisplay, LineModeJoinsTheColumns)
{
    // Record 1 draws lines between columns.
    CAffichageDisplay* display = make(1);
    display->setNbrCourbe(1, 64, 44100.0f);
    display->setEchelLog(0, 0);
    display->setImagePoint(nullptr, 1, 0); // lines need no point picture
    const std::vector<float> flat(64, 0.1f);
    display->setPointeurZone(flat.data(), 0);
    idle();
    // Row 20 at y 120 is drawn on, while ten rows lower the background shows.
    EXPECT_NE(rgb(130, 120), pictureColor(kDispBack) & 0xffffffu);
    EXPECT_EQ(rgb(130, 130), pictureColor(kDispBack) & 0xffffffu);
}

} // namespace
} // namespace velto::test
