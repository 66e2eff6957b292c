/*
 * Constructors for the skin records. Each stores the bitmaps and settings it is given and derives
 * pixel sizes from one chosen bitmap. Helpers measure the bitmaps, giving 0 for a missing bitmap.
 * Strip-based kinds divide the strip's height by its frame count to get one frame's height.
 * Several kinds accept -1 for a zone half-size or centre, meaning "derive it from the measured
 * bitmap". No constructor here validates counts, offsets or ranges against the bitmaps, and none
 * calls remember on a bitmap.
 */
#include "controls/control_types.h"

#include <cstring>

namespace velto
{

namespace
{

// Bitmap sizes are CCoord values, so the cast truncates any fraction. A missing bitmap counts as
// 0, so a record without a picture still constructs.
int32_t widthOf(const CBitmap* bitmap)
{
    return bitmap ? static_cast<int32_t>(bitmap->getWidth()) : 0;
}

int32_t heightOf(const CBitmap* bitmap)
{
    return bitmap ? static_cast<int32_t>(bitmap->getHeight()) : 0;
}

/// Height of one of count frames stacked in bitmap; 0 without a bitmap or frames.
int32_t frameHeightOf(const CBitmap* bitmap, int32_t count)
{
    if (!bitmap || count <= 0)
        return 0;
    // The division is done in floating point and truncated afterwards. Example: a 100-pixel strip
    // of 3 frames gives 33.33, stored as 33; a 90-pixel strip of 3 gives 30.
    return static_cast<int32_t>(bitmap->getHeight() / count);
}

} // namespace

CTypeBoutonLineaire::CTypeBoutonLineaire(CBitmap* handle, CBitmap* track, int32_t handleOffset,
                                         int32_t endMargin, int32_t startMargin, int32_t bipolar,
                                         float fineFactor, int32_t horizontal)
    : Handle(handle), Track(track), HandleOffset(handleOffset), Bipolar(bipolar), FineFactor(fineFactor),
      Horizontal(horizontal)
{
    // The track is measured along the direction of travel: its width when horizontal is non-zero,
    // its height otherwise. Without a track the length is 0.
    const double trackLength = horizontal ? widthOf(track) : heightOf(track);
    double halfHandle = 0.0;
    if (handle)
        halfHandle = (horizontal ? handle->getWidth() : handle->getHeight()) / 2.0;
    // Half the handle's size is taken off both ends after the margins. Example: vertical, track
    // 200 high, handle 20 high, startMargin 6 and endMargin 4 give StartPosition 16 and
    // EndPosition 186. With a handle 21 high, 16.5 truncates to 16. The margins themselves are not
    // stored.
    StartPosition = static_cast<int32_t>(startMargin + halfHandle);
    EndPosition = static_cast<int32_t>(trackLength - endMargin - halfHandle);
}

CTypeBoutonText::CTypeBoutonText(CBitmap* background, CBitmap* alternate, float sensitivity,
                                 int32_t blankAtZero)
    : Background(background), Alternate(alternate), Width(widthOf(background)), Height(heightOf(background)),
      Sensitivity(sensitivity), BlankAtZero(blankAtZero), Width2(Width), Height2(Height)
{
}

CTypeBoutonRotatif::CTypeBoutonRotatif(CBitmap* strip, CBitmap* alternativeStrip, int32_t frameCount,
                                       bool transparent, int32_t halfWidth, int32_t halfHeight,
                                       int32_t centreX, int32_t centreY, float fineFactor,
                                       int32_t invertedStrip)
    : Strip(strip), AlternativeStrip(alternativeStrip), StripWidth(widthOf(strip)),
      FrameHeight(frameHeightOf(strip, frameCount)), FrameCount(frameCount), Transparent(transparent),
      FineFactor(fineFactor), InvertedStrip(invertedStrip != 0)
{
    // -1 asks for a value derived from the strip; any other value, 0 included, is kept. Example: a
    // strip 64 wide and 3200 high with 50 frames gives FrameHeight 64, so -1 everywhere gives 32
    // for all four fields. Halving drops the remainder: width 65 gives 32.
    HalfWidth = halfWidth == -1 ? StripWidth / 2 : halfWidth;
    HalfHeight = halfHeight == -1 ? FrameHeight / 2 : halfHeight;
    CentreX = centreX == -1 ? StripWidth / 2 : centreX;
    CentreY = centreY == -1 ? FrameHeight / 2 : centreY;
}

// Ring and knob strip are measured separately, each with its own frame count.
CTypeBoutonRotatifDouble::CTypeBoutonRotatifDouble(CBitmap* ring, CBitmap* knobStrip, int32_t ringFrameCount,
                                                   int32_t knobFrameCount, bool transparent,
                                                   int32_t zoneHalfWidth, int32_t zoneHalfHeight,
                                                   int32_t innerHalfSize, int32_t centreX, int32_t centreY,
                                                   int32_t spare, int32_t ringInversion, float fineFactor)
    : Ring(ring), KnobStrip(knobStrip), RingWidth(widthOf(ring)),
      RingFrameHeight(frameHeightOf(ring, ringFrameCount)), RingFrameCount(ringFrameCount),
      KnobWidth(widthOf(knobStrip)), KnobFrameHeight(frameHeightOf(knobStrip, knobFrameCount)),
      KnobFrameCount(knobFrameCount), Transparent(transparent), InnerHalfSize(innerHalfSize),
      CentreX(centreX), CentreY(centreY), Spare(spare), RingInversion(ringInversion), FineFactor(fineFactor)
{
    // Only the zone halves have a -1 default, taken from the ring. InnerHalfSize, CentreX and
    // CentreY are stored as passed, so -1 there stays -1.
    ZoneHalfWidth = zoneHalfWidth == -1 ? RingWidth / 2 : zoneHalfWidth;
    ZoneHalfHeight = zoneHalfHeight == -1 ? RingFrameHeight / 2 : zoneHalfHeight;
}

// Only Strip is measured; Second, Third, Fourth and the spare picture are stored without sizes. A
// pictureCount of 0 or less gives PictureHeight 0.
CTypeSwitch::CTypeSwitch(CBitmap* strip, CBitmap* second, int32_t pictureCount, int32_t reversed,
                         int32_t hover, CBitmap* spare, CBitmap* third, CBitmap* fourth)
    : Strip(strip), Second(second), Third(third), Fourth(fourth), SparePicture(spare), Width(widthOf(strip)),
      PictureHeight(frameHeightOf(strip, pictureCount)), PictureCount(pictureCount), Hover(hover),
      Reversed(reversed)
{
}

CTypeSwitchXPos::CTypeSwitchXPos(CBitmap* strip, CBitmap* second, int32_t pictureCount, int32_t reversed,
                                 int32_t hover, int32_t zoneHalfWidth, int32_t zoneHalfHeight,
                                 int32_t positionMode, int32_t horizontal, int32_t discontinue)
    : Strip(strip), Second(second), Width(widthOf(strip)), PictureHeight(frameHeightOf(strip, pictureCount)),
      PictureCount(pictureCount), Reversed(reversed), PositionMode(positionMode), Discontinue(discontinue),
      Horizontal(horizontal), Hover(hover)
{
    // Same -1 convention as the rotary knob. Example: Width 40 and PictureHeight 25 give
    // ZoneHalfWidth 20 and ZoneHalfHeight 12.
    ZoneHalfWidth = zoneHalfWidth == -1 ? Width / 2 : zoneHalfWidth;
    ZoneHalfHeight = zoneHalfHeight == -1 ? PictureHeight / 2 : zoneHalfHeight;
}

CTypeLed::CTypeLed(CBitmap* strip, CBitmap* secondStrip, int32_t imageCount, int32_t inverted, bool flag,
                   CBitmap* background)
    : Strip(strip), SecondStrip(secondStrip), Background(background), Width(widthOf(strip)),
      ImageHeight(frameHeightOf(strip, imageCount)), ImageCount(imageCount), Flag(flag), Inverted(inverted)
{
}

CTypeComposant2D::CTypeComposant2D(CBitmap* background, CBitmap* second, int32_t capacity, bool flag)
    : Background(background), Second(second), Width(widthOf(background)), Height(heightOf(background)),
      Capacity(capacity), Flag(flag ? 1 : 0)
{
}

// Only the background is measured. Offsets and legend values are stored as given, with no check
// against the background size.
CTypeAffichageCourbe::CTypeAffichageCourbe(CBitmap* background, int32_t capacity, int32_t curves,
                                           int32_t triggerRows, int32_t leftOffset1, int32_t leftOffset2,
                                           int32_t leftOffset4, int32_t legendX, int32_t legendY,
                                           int32_t legendSpacing, int32_t legendLength)
    : Background(background), Width(widthOf(background)), Height(heightOf(background)), Capacity(capacity),
      TriggerRows(triggerRows), Curves(curves), LeftOffset1(leftOffset1), LeftOffset2(leftOffset2),
      LeftOffset4(leftOffset4), LegendX(legendX), LegendY(legendY), LegendSpacing(legendSpacing),
      LegendLength(legendLength)
{
}

CTypeAffichageNivComp::CTypeAffichageNivComp(CBitmap* background, int32_t channels)
    : Background(background), Width(widthOf(background)), Height(heightOf(background)), Channels(channels)
{
}

CTypeAffichageGrid::CTypeAffichageGrid(CBitmap* background, int32_t capacity, int32_t colourFlag)
    : Background(background), Width(widthOf(background)), Height(heightOf(background)), Capacity(capacity),
      ColourFlag(colourFlag)
{
}

CTypeAffichageStepSeq::CTypeAffichageStepSeq(CBitmap* background, int32_t lines, int32_t steps, int32_t spare)
    : Background(background), Width(widthOf(background)), Height(heightOf(background)), Lines(lines),
      Steps(steps), Spare(spare)
{
}

CTypeChoix::CTypeChoix(CFontDesc* font, long number, long style, const CColor& colour1, const CColor& colour2,
                       CBitmap* bitmap1, CBitmap* bitmap2, CBitmap* bitmap3)
    : Font(font), Number(number), Style(style), Colour1(colour1), Colour2(colour2), Bitmap1(bitmap1),
      Bitmap2(bitmap2), Bitmap3(bitmap3), Width(widthOf(bitmap1)), Height(heightOf(bitmap1))
{
}

CTypeAfficheTexte::CTypeAfficheTexte(CBitmap* background, long style, CFontDesc* font,
                                     const CColor& fontColour, const CColor& secondColour, const char* text)
    : Background(background), Width(widthOf(background)), Height(heightOf(background)), Style(style),
      Font(font), FontColour(fontColour), SecondColour(secondColour)
{
    // strncpy copies at most kTexteTypeSize - 1 characters and pads with zeros when text is
    // shorter. The final byte is never written here, and with null text all of Texte keeps the
    // value from its declaration.
    if (text)
        std::strncpy(Texte, text, kTexteTypeSize - 1);
}

CTypePopUp::CTypePopUp(CBitmap* first, CBitmap* second, CBitmap* third, CBitmap* fourth)
    : Bitmap1(first), Bitmap2(second), Bitmap3(third), Bitmap4(fourth)
{
}

// Width and Height are taken as given numbers, not measured from a bitmap.
CTypeAnimation::CTypeAnimation(int32_t width, int32_t height, int32_t tileWidth)
    : Width(width), Height(height), TileWidth(tileWidth)
{
}

CTypeClavierNouveau::CTypeClavierNouveau(CBitmap* background,
                                         const std::array<stFormeTouche, kKeyShapeCount>& shapes,
                                         int32_t originX, int32_t originY, int32_t firstOctave,
                                         int32_t lastOctave, int32_t firstNote, int32_t lastNote, bool flag)
    : Background(background), Formes(shapes), OriginX(originX), OriginY(originY), FirstOctave(firstOctave),
      LastOctave(lastOctave), FirstNote(firstNote), LastNote(lastNote), Flag(flag),
      Width(widthOf(background)), Height(heightOf(background))
{
}

// The black key is kept as scalar fields. Of lastC only the bitmap is kept; its sizes and offsets
// are dropped.
CTypeClavier::CTypeClavier(CBitmap* background, const stToucheClavier& black, float blackShiftX,
                           const std::array<stToucheClavier, kOldKeyboardWhiteTypes>& whites,
                           const stToucheClavier& lastC, int32_t originX, int32_t originY,
                           int32_t firstOctave, int32_t lastOctave, int32_t firstSemitone,
                           int32_t lastSemitone, bool flag)
    : Background(background), BlackBitmap(black.Bitmap), LastCBitmap(lastC.Bitmap), OriginX(originX),
      OriginY(originY), BlackWidth(black.Width), BlackHitHeight(black.HitHeight), BlackOffsetX(black.OffsetX),
      BlackOffsetY(black.OffsetY), BlackShiftX(blackShiftX), Width(widthOf(background)),
      Height(heightOf(background)), FirstOctave(firstOctave), LastOctave(lastOctave),
      FirstSemitone(firstSemitone), LastSemitone(lastSemitone), Flag(flag)
{
    // Each white key type is split across parallel arrays: entry k of whites feeds entry k of each
    // array, and the key's Width lands in WhiteAdvance.
    for (int32_t k = 0; k < kOldKeyboardWhiteTypes; ++k)
    {
        WhiteBitmaps[k] = whites[k].Bitmap;
        WhiteAdvance[k] = whites[k].Width;
        WhiteHitHeight[k] = whites[k].HitHeight;
        WhiteOffsetX[k] = whites[k].OffsetX;
        WhiteOffsetY[k] = whites[k].OffsetY;
    }
}

// The parameter order differs from the member order (the hit centre comes before the bars), so
// call sites must follow the parameter list, not the field layout. Nothing is measured.
CTypeMatriceSwitch::CTypeMatriceSwitch(CBitmap* background, const std::array<CBitmap*, 4>& positive,
                                       const std::array<CBitmap*, 4>& negative, CBitmap* spare,
                                       CBitmap* rowBar, CBitmap* columnBar, int32_t rows, int32_t columns,
                                       int32_t hitCentreY, int32_t hitCentreX, int32_t rowBarCentreY,
                                       int32_t rowBarBaseX, int32_t columnBarBaseY, int32_t columnBarCentreX,
                                       int32_t pinCentreY, int32_t pinCentreX, int32_t columnPitch,
                                       int32_t rowPitch, int32_t hitHeight, int32_t hitWidth,
                                       bool transparent)
    : Background(background), Positive(positive), Negative(negative), Spare(spare), RowBar(rowBar),
      ColumnBar(columnBar), Rows(rows), Columns(columns), RowBarCentreY(rowBarCentreY),
      RowBarBaseX(rowBarBaseX), ColumnBarBaseY(columnBarBaseY), ColumnBarCentreX(columnBarCentreX),
      PinCentreY(pinCentreY), PinCentreX(pinCentreX), HitCentreY(hitCentreY), HitCentreX(hitCentreX),
      ColumnPitch(columnPitch), RowPitch(rowPitch), HitHeight(hitHeight), HitWidth(hitWidth),
      Transparent(transparent)
{
}

// Nothing is measured: cell size, pin offsets and the first cell's position come only from the
// caller, and the spare values are stored untouched.
CTypeMatriceSwitchNouvelle::CTypeMatriceSwitchNouvelle(CBitmap* background, CBitmap* pin, CBitmap* pinStrip,
                                                       int32_t frames, int32_t rows, int32_t columns,
                                                       int32_t firstCellY, int32_t firstCellX,
                                                       int32_t pinOffsetX, int32_t pinOffsetY,
                                                       int32_t cellWidth, int32_t cellHeight, int32_t spare1,
                                                       int32_t spare2, bool transparent)
    : Background(background), Pin(pin), PinStrip(pinStrip), Frames(frames), Rows(rows), Columns(columns),
      PinOffsetX(pinOffsetX), PinOffsetY(pinOffsetY), FirstCellY(firstCellY), FirstCellX(firstCellX),
      CellWidth(cellWidth), CellHeight(cellHeight), Spare1(spare1), Spare2(spare2), Transparent(transparent)
{
}

// No size is derived. scaleVariant comes early in the parameter list but is stored as ScaleVariant
// after the reference fields.
CTypeVuMetre::CTypeVuMetre(CBitmap* background, CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds,
                           CBitmap* full, int32_t segmentPitch, int32_t segmentCount, int32_t scaleVariant,
                           int32_t columnOffsetX, int32_t columnOffsetY, int32_t referenceX,
                           int32_t referenceY, bool transparent)
    : Background(background), Unlit(unlit), OneThird(oneThird), TwoThirds(twoThirds), Full(full),
      SegmentPitch(segmentPitch), SegmentCount(segmentCount), ColumnOffsetX(columnOffsetX),
      ColumnOffsetY(columnOffsetY), ReferenceX(referenceX), ReferenceY(referenceY),
      ScaleVariant(scaleVariant), Transparent(transparent)
{
}

CTypeVuMetreMulti::CTypeVuMetreMulti(CBitmap* background, CBitmap* unlit, CBitmap* low, CBitmap* high,
                                     CBitmap* top, int32_t channels, int32_t segments, bool transparent)
    : Background(background), Unlit(unlit), Low(low), High(high), Top(top), Channels(channels),
      Segments(segments), Transparent(transparent)
{
}

// scaleCase is stored in Case. Unlike the knob and switch records, no frame height is derived from
// the needle strip.
CTypeVuMetreAiguille::CTypeVuMetreAiguille(CBitmap* background, CBitmap* needle, int32_t imageCount,
                                           int32_t scaleCase)
    : Background(background), Needle(needle), ImageCount(imageCount), Case(scaleCase)
{
}

// Sizes come from Background only; Second is stored unmeasured.
CTypeAffichageDisplay::CTypeAffichageDisplay(CBitmap* background, CBitmap* second, int32_t columnsPerPixel,
                                             int32_t lineMode)
    : Background(background), Second(second), Width(widthOf(background)), Height(heightOf(background)),
      ColumnsPerPixel(columnsPerPixel), LineMode(lineMode)
{
}

} // namespace velto
