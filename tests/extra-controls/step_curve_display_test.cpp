#include "extra-controls/extra_builders.h"
#include "extra-controls/step_curve_display.h"

#include "extra_controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 25;

uint32_t rgbOf(const CColor& c)
{
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

class StepCurves : public ExtraControlsTest
{
protected:
    /// 300 x 120 at (100, 100) showing 16 steps: the plot starts at (127, 103), 267 x 110, steps of 16.6875.
    CAffichageCourbe* make()
    {
        CAffichageCourbe* display = InitAffichageCourbe(skins, 100, 100, kTag, 0, &log, nullptr);
        const std::vector<float> zeros(16, 0.0f);
        display->MiseAJourTrigg(0, zeros.data(), 16);
        return display;
    }
    /// The x of the middle of step i.
    static double stepX(int i) { return 127 + 16.6875 * i + 8; }
    std::vector<float> triggers(CAffichageCourbe* display, int32_t row)
    {
        std::vector<float> out(16);
        display->ExtractionTrigg(row, out.data(), 16);
        return out;
    }
};

TEST_F(StepCurves, NothingIsDrawnWithoutSteps)
{
    InitAffichageCourbe(skins, 100, 100, kTag, 0, &log, nullptr);
    idle();
    EXPECT_NE(rgb(200, 150), pictureColor(kCurveBack) & 0xffffffu);
    CAffichageCourbe* display = make();
    display->invalid();
    idle();
    EXPECT_EQ(rgb(200, 150), pictureColor(kCurveBack) & 0xffffffu);
}

TEST_F(StepCurves, ClicksCreateTieAndDeleteNotes)
{
    CAffichageCourbe* display = make();
    display->SelectEdit(0); // curve 0; its partner is curve 1, both on trigger row 0
    const std::pair<int32_t, float> sequence[] = {
        {kLButton, 1.0f},            // a new note
        {kLButton, 1.0f},            // stays
        {kLButton | kControl, 0.5f}, // a tie
        {kRButton, 0.0f},            // deleted
        {kLButton | kControl, 0.5f}, // a tie straight away
    };
    for (const auto& [buttons, trigger] : sequence)
    {
        window.click(stepX(5), 160, buttons);
        EXPECT_EQ(triggers(display, 0)[5], trigger) << buttons;
        EXPECT_FLOAT_EQ(display->curveValue(0, 5), 0.5f) << buttons; // every press sets the value
    }
    EXPECT_FLOAT_EQ(display->curveValue(1, 5), 0.5f); // the partner of a new note
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kTag));
    // Left of the plot and past the last step nothing changes.
    window.click(110, 160);
    window.click(127 + 267 + 2, 160);
    EXPECT_EQ(triggers(display, 0)[0], 0.0f);
    EXPECT_EQ(triggers(display, 0)[15], 0.0f);
}

TEST_F(StepCurves, DragsSetThePressedStepOnTheGridUnlessAlt)
{
    CAffichageCourbe* display = make();
    display->SelectEdit(0);
    window.mouseDown(stepX(2), 160);
    window.mouseMove(stepX(6), 150, kLButton); // 1 - 45 / 110, on the grid of 1/96
    window.mouseUp(stepX(6), 150);
    EXPECT_FLOAT_EQ(display->curveValue(0, 2), 56.0f / 96.0f);
    EXPECT_EQ(display->curveValue(0, 6), 0.0f);
    EXPECT_FALSE(log.values.empty()); // the listener hears of every change
    window.mouseDown(stepX(2), 160, kLButton | kAlt);
    window.mouseMove(stepX(2), 150, kLButton);
    window.mouseUp(stepX(2), 150);
    EXPECT_FLOAT_EQ(display->curveValue(0, 2), 1.0f - 45.0f / 110.0f);
}

TEST_F(StepCurves, VelocityModeMovesShownAndEditedCurves)
{
    CAffichageCourbe* display = make();
    display->SelectCourbe(0, 1);
    display->SelectEdit(0);
    display->SelectVelocite(1);
    EXPECT_EQ(display->shownCurve(0), 0);
    EXPECT_EQ(display->shownCurve(1), 1);
    EXPECT_EQ(display->editedCurve(), 1);
    display->SelectVelocite(0);
    EXPECT_EQ(display->shownCurve(0), 1);
    EXPECT_EQ(display->editedCurve(), 0);
    display->SelectEdit(40); // limited to the last curve
    EXPECT_EQ(display->editedCurve(), 15);
    display->SelectEdit(-1);
    EXPECT_EQ(display->editedCurve(), -1);
    display->SelectVelocite(1); // no curve edited: none becomes edited
    EXPECT_EQ(display->editedCurve(), -1);
}

TEST_F(StepCurves, OctaveZoomChoices)
{
    CAffichageCourbe* display = make();
    const std::tuple<int32_t, float, int32_t, float> cases[] = {
        {3, 0.7f, 1, 0.0f}, {2, 0.7f, 2, 0.7f}, {1, 0.3f, 4, 0.3f}, {4, 0.9f, 1, 0.0f}};
    for (const auto& [octaves, position, zoom, expected] : cases)
    {
        display->SelectZoomOctave(octaves, position);
        EXPECT_EQ(display->zoomFactor(), zoom) << octaves;
        EXPECT_EQ(display->zoomPosition(), expected) << octaves;
    }
    display->setImageBouton(1, picture(kCurveHalf));
    display->SelectZoomOctave(2, 1.0f); // the top of the doubled range: no scroll
    ASSERT_TRUE(display->layout());
    EXPECT_EQ(display->plotHeight(), 240 - 9 - 8 - 4);
    EXPECT_EQ(display->plotOrigin(), CPoint(123, 109));
    display->SelectZoomOctave(1, 0.5f); // no quarter-range background: drawn over the full one
    idle();
}

TEST_F(StepCurves, ColoursByCurveAndVariant)
{
    CAffichageCourbe* display = make();
    display->DisableSelectVelocite(1);
    for (int32_t c = 8; c < 16; ++c)
        EXPECT_EQ(display->colour(display->colourNumber(c)), kCouleur8) << c;
    EXPECT_EQ(display->colour(0), kCouleur1);
    display->SetCouleurGUI(1);
    EXPECT_EQ(display->colour(0), kCouleur1bis);
    display->DisableSelectVelocite(0);
    EXPECT_EQ(display->colourNumber(5), 2); // the trigger row's colour
}

TEST_F(StepCurves, ANoteBeforeATieFillsItsWholeStep)
{
    CAffichageCourbe* display = make();
    std::vector<float> row(16, 0.0f);
    row[0] = 1.0f;
    row[1] = 0.5f; // tied to step 0
    row[2] = 1.0f;
    display->MiseAJourTrigg(0, row.data(), 16);
    display->MiseAJourCourbe(0, std::vector<float>(16, 0.5f).data(), 16); // row 57 below 103
    display->SetTemps(0, 0.5f);
    idle();
    EXPECT_EQ(rgb(141, 160), rgbOf(kCouleur1));         // step 0: the whole step
    EXPECT_EQ(rgb(164, 160), rgbOf(kCouleur1));         // step 2 (from 160): half a step ...
    EXPECT_NE(rgb(173, 160), rgbOf(kCouleur1));         // ... then greyed
    EXPECT_EQ(rgb(200, 160), rgbOf(kCouleurNoirMoyen)); // the middle range line
}

} // namespace
} // namespace velto::test
