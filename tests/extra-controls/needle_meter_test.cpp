/*
 * Checks the needle meter built by InitVuMetreAiguille: the record chooses a scale, a value sent
 * through MiseAJourComposant picks an image index on that scale, each scale's decibel table has a
 * fixed length, and the chosen frame is drawn over the background. Every case builds its own meter
 * under the same tag and drops it before the next one is built.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/needle_meter.h"

#include "extra_controls_fixture.h"

#include <cmath>

namespace velto::test
{
namespace
{

// The tag the meter is built with and that the skins' updates address.
constexpr int32_t kTag = 18;

// Converts decibels to linear amplitude: dB(0) = 1, dB(−6) = 10^−0.3 ≈ 0.501.
float dB(float decibels)
{
    return std::pow(10.0f, 0.05f * decibels);
}

class NeedleMeter : public ExtraControlsTest
{
};

// Values at or below a scale's bottom, negative values and NaN all give image 0, while values past
// the top stay on the top image (record 1 gives 26 for both 10 and 50; record 5 gives 11 for both
// dB(3) and 9).
TEST_F(NeedleMeter, EachCasePicksTheImageOfItsScale)
{
    struct Case
    {
        int record; // the case number; 7 is a case outside the scales
        float value;
        int32_t image;
    };
    const Case cases[] = {
        {0, 1.0f, 42},      {0, 1.349f, 52},   {0, 2.0f, 63},      {0, 0.0f, 0},      {0, 1e-6f, 0},
        {1, 9.7f, 19},      {1, 10.0f, 26},    {1, 50.0f, 26},     {1, 0.2f, 0},      {2, 0.5f, 32},
        {2, 0.999f, 64},    {2, 1.0f, 64},     {2, -0.5f, 0},      {2, NAN, 0},       {3, 1.0f, 63},
        {3, dB(-0.5f), 62}, {4, dB(3.0f), 12}, {4, dB(-70.0f), 1}, {5, dB(-7.0f), 7}, {5, dB(-6.0f), 8},
        {5, dB(-4.0f), 8},  {5, 1.0f, 10},     {5, dB(3.0f), 11},  {5, 9.0f, 11},     {6, 1.0f, 62},
        {6, dB(-0.5f), 61}, {7, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        // ASSERT_NE ends the test here rather than dereferencing a null meter.
        CVuMetreAiguille* meter = InitVuMetreAiguille(skins, 100, 50, kTag, c.record, &log, nullptr);
        ASSERT_NE(meter, nullptr);
        meter->MiseAJourComposant(kTag, c.value);
        EXPECT_EQ(meter->imageIndex(), c.image) << c.record << " " << c.value;
        // The meter is dropped so the next case's meter is the only one under kTag.
        drop(meter, meter, kTag);
    }
}

// Records 1 and 2 have empty tables and still pick images from the value itself, as the cases
// above show (record 2: 0.5 gives 32).
TEST_F(NeedleMeter, ScalesHaveTheLengthsOfTheirStrips)
{
    const std::pair<int, std::size_t> lengths[] = {{0, 64}, {3, 65}, {4, 13}, {5, 12},
                                                   {6, 64}, {1, 0},  {2, 0}};
    for (const auto& [record, length] : lengths)
    {
        CVuMetreAiguille* meter = InitVuMetreAiguille(skins, 100, 50, kTag, record, &log, nullptr);
        EXPECT_EQ(meter->decibels().size(), length) << record;
        drop(meter, meter, kTag);
    }
}

// KitResources::frameColor(k) is the colour painted into frame k, so the pixel at (110, 60) shows
// which frame is on screen: 0 at rest and 7 after a dB(−7) update.
TEST_F(NeedleMeter, DrawsTheNeedleImageOverTheBackground)
{
    InitVuMetreAiguille(skins, 100, 50, kTag, 5, &log, nullptr);
    idle();
    EXPECT_EQ(window.pixel(110, 60), KitResources::frameColor(0));
    skins.MiseAjourComposantGraphique(kTag, dB(-7.0f));
    idle();
    EXPECT_EQ(window.pixel(110, 60), KitResources::frameColor(7));
    EXPECT_EQ(window.mouseDown(110, 60), kMouseEventNotHandled);
}

} // namespace
} // namespace velto::test
