/*
 * Tests the shared bitmap cache and the scaled XBitmap. Cache lookups are keyed only by the id
 * asked for, whatever variant argument is passed. A missing picture is cached as an empty bitmap
 * by getBitmap but not by getSizeBitmap. The cache is emptied when the last registered editor is
 * released. XBitmap divides each frame's size by the scale and rounds it to whole pixels.
 */
#include "controls/bitmap_cache.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

class BitmapCache : public ControlsTest
{
};

TEST_F(BitmapCache, KeysByTheIdAskedForWhateverTheVariant)
{
    resources.writeStrip(100020, 33, 11, 1); // the first variant of picture 20
    resources.writeStrip(20, 50, 10, 1);
    // Variant 1 loads the 33-pixel-wide strip written under 100020, not the 50-pixel one under 20.
    CBitmap* first = CGestionBitMap::getBitmap(20, 1, 0, 1.0, nullptr, 1);
    // Variant 0 still returns the bitmap cached for id 20, so the variant is not part of the key.
    CBitmap* second = CGestionBitMap::getBitmap(20, 0, 0, 1.0, nullptr, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getWidth(), 33);
    EXPECT_EQ(CGestionBitMap::IsBitMapLoaded(20, 7, 7), 1);
    EXPECT_EQ(CGestionBitMap::getSizeBitmap(21, 0, 0), CPoint(0, 0)); // missing: nothing cached
    EXPECT_EQ(CGestionBitMap::IsBitMapLoaded(21, 0, 0), 0);
    EXPECT_EQ(CGestionBitMap::getBitmap(22, 0, 0, 1.0, nullptr, 1)->getWidth(), 0); // missing: cached empty
    EXPECT_EQ(CGestionBitMap::IsBitMapLoaded(22, 0, 0), 1);
}

TEST_F(BitmapCache, TheLastEditorGoneEmptiesTheCache)
{
    // The bitmap is cached before any editor registers, yet it stays until the registration count
    // drops back to zero.
    CGestionBitMap::getBitmap(kHandle, 0, 0, 1.0, nullptr, 1);
    CGestionBitMap::EnregistrementInstance();
    CGestionBitMap::EnregistrementInstance();
    CGestionBitMap::LiberationInstance();
    EXPECT_EQ(CGestionBitMap::IsBitMapLoaded(kHandle, 0, 0), 1);
    CGestionBitMap::LiberationInstance();
    EXPECT_EQ(CGestionBitMap::IsBitMapLoaded(kHandle, 0, 0), 0);
}

TEST_F(BitmapCache, PreScalesEachFrameToWholePixels)
{
    // At scale 1.5 each 100-pixel frame becomes 66.67, rounded to 67. So 64 frames give 67 x 64 =
    // 4288 rows, and the pixels are resized, leaving a platform scale factor of 1.
    resources.writeStrip(30, 100, 100, 64); // 100 x 6400, 64 frames
    const SharedPointer<XBitmap> scaled =
        makeOwned<XBitmap>(CResourceDescription(30), 1.5, window.frame(), 64);
    EXPECT_EQ(scaled->getWidth(), 67);
    EXPECT_EQ(scaled->getHeight(), 4288);
    EXPECT_EQ(scaled->getPlatformBitmap()->getScaleFactor(), 1.0);

    resources.writeStrip(31, 100, 50, 1);
    // With no frame, the reported size is still divided by the scale: 100 / 2 = 50 and 50 / 2 =
    // 25.
    const SharedPointer<XBitmap> atDraw = makeOwned<XBitmap>(CResourceDescription(31), 2.0, nullptr, 1);
    EXPECT_EQ(CPoint(atDraw->getWidth(), atDraw->getHeight()), CPoint(50, 25));
    const SharedPointer<XBitmap> unscaled =
        makeOwned<XBitmap>(CResourceDescription(31), 1.0, window.frame(), 4);
    // At scale 1.0 the pixels keep their size, even though 50 rows do not split evenly into 4
    // frames.
    EXPECT_EQ(unscaled->getPlatformBitmap()->getSize(), CPoint(100, 50));

    const SharedPointer<XBitmap> missing =
        makeOwned<XBitmap>(CResourceDescription(32), 1.5, window.frame(), 64);
    // A missing resource gives an empty bitmap that still keeps the id it was asked for.
    EXPECT_EQ(missing->getWidth(), 0);
    EXPECT_EQ(missing->getResourceDescription().u.id, 32);
}

} // namespace
} // namespace velto::test
