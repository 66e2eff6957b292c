// The CType skin records — one plain value record per control kind: the bitmaps, sub-images, zones, centres,
// angles, colours and fonts a control is built from. The skin table fills one list per kind and the control
// factory's builders read them. A record borrows its bitmaps (the bitmap cache owns them) and its font.
// Sizes are taken from the bitmaps when a record is made; a missing bitmap gives sizes of 0.
#pragma once

#include "platform/gui/bitmap.h"
#include "platform/gui/color.h"
#include "platform/gui/font.h"

#include <array>
#include <cstdint>

namespace velto
{

/// Fader: a handle that slides along a track.
struct CTypeBoutonLineaire
{
    CTypeBoutonLineaire(CBitmap* handle, CBitmap* track, int32_t handleOffset, int32_t endMargin,
                        int32_t startMargin, int32_t bipolar, float fineFactor, int32_t horizontal);

    CBitmap* Handle = nullptr;
    CBitmap* Track = nullptr;
    int32_t HandleOffset = 0;
    int32_t Bipolar = 0;
    bool Transparent = true; // always set
    float FineFactor = 1.0f;
    int32_t Horizontal = 0; // non-zero: the handle moves along the width
    /// Where the handle's centre lies at the start and at the end of its travel (pixels along the track).
    int32_t StartPosition = 0;
    int32_t EndPosition = 0;
};

/// Text button (never built by the editor).
struct CTypeBoutonText
{
    CTypeBoutonText(CBitmap* background, CBitmap* alternate, float sensitivity, int32_t blankAtZero);

    CBitmap* Background = nullptr;
    CBitmap* Alternate = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    float Sensitivity = 0.0f;
    int32_t BlankAtZero = 0;
    int32_t Width2 = 0;
    int32_t Height2 = 0;
    bool Unused = false;
    float UnusedHalf = 0.5f;
    void* UnusedPointer = nullptr;
};

/// Rotary knob: a film strip of frames stacked top to bottom.
struct CTypeBoutonRotatif
{
    /// -1 for a half size or a centre coordinate asks for half the strip width or half the frame height.
    CTypeBoutonRotatif(CBitmap* strip, CBitmap* alternativeStrip, int32_t frameCount, bool transparent,
                       int32_t halfWidth, int32_t halfHeight, int32_t centreX, int32_t centreY,
                       float fineFactor, int32_t invertedStrip);

    CBitmap* Strip = nullptr;
    CBitmap* AlternativeStrip = nullptr;
    int32_t StripWidth = 0;
    int32_t FrameHeight = 0;
    int32_t FrameCount = 0;
    bool Transparent = false;
    int32_t HalfWidth = 0;
    int32_t HalfHeight = 0;
    int32_t CentreX = 0;
    int32_t CentreY = 0;
    float FineFactor = 1.0f;
    bool InvertedStrip = false;
};

/// Dual knob: a ring picture of several frames around an inner knob strip.
struct CTypeBoutonRotatifDouble
{
    CTypeBoutonRotatifDouble(CBitmap* ring, CBitmap* knobStrip, int32_t ringFrameCount,
                             int32_t knobFrameCount, bool transparent, int32_t zoneHalfWidth,
                             int32_t zoneHalfHeight, int32_t innerHalfSize, int32_t centreX, int32_t centreY,
                             int32_t spare, int32_t ringInversion, float fineFactor);

    CBitmap* Ring = nullptr;
    CBitmap* KnobStrip = nullptr;
    int32_t RingWidth = 0;
    int32_t RingFrameHeight = 0;
    int32_t RingFrameCount = 0;
    int32_t KnobWidth = 0;
    int32_t KnobFrameHeight = 0;
    int32_t KnobFrameCount = 0;
    bool Transparent = false;
    int32_t ZoneHalfWidth = 0;
    int32_t ZoneHalfHeight = 0;
    int32_t InnerHalfSize = 0;
    int32_t CentreX = -1; // kept as given: a negative value asks the control for its default
    int32_t CentreY = -1;
    int32_t Spare = 0;
    int32_t RingInversion = 0;
    float FineFactor = 1.0f;
};

/// Two-state switch: pictures of all positions stacked top to bottom, and up to three other looks.
struct CTypeSwitch
{
    CTypeSwitch(CBitmap* strip, CBitmap* second, int32_t pictureCount, int32_t reversed, int32_t hover,
                CBitmap* spare, CBitmap* third, CBitmap* fourth);

    CBitmap* Strip = nullptr;  // look 0
    CBitmap* Second = nullptr; // look 1, also the hover picture
    CBitmap* Third = nullptr;  // look 2
    CBitmap* Fourth = nullptr; // look 3
    CBitmap* SparePicture = nullptr;
    int32_t Width = 0;
    int32_t PictureHeight = 0;
    int32_t PictureCount = 0;
    int32_t Hover = 0;
    int32_t Reversed = 0;
    int32_t Spare = 0;
};

/// Multi-position switch: n pictures stacked top to bottom and a zone cut into n cells.
struct CTypeSwitchXPos
{
    /// -1 for a zone half size asks for half the strip width or half the picture height.
    CTypeSwitchXPos(CBitmap* strip, CBitmap* second, int32_t pictureCount, int32_t reversed, int32_t hover,
                    int32_t zoneHalfWidth, int32_t zoneHalfHeight, int32_t positionMode, int32_t horizontal,
                    int32_t discontinue);

    CBitmap* Strip = nullptr;
    CBitmap* Second = nullptr;
    int32_t Width = 0;
    int32_t PictureHeight = 0;
    int32_t PictureCount = 0;
    int32_t Reversed = 0;
    int32_t PositionMode = 0;
    int32_t Discontinue = 0;
    int32_t Horizontal = 0;
    int32_t Hover = 0;
    int32_t ZoneHalfWidth = 0;
    int32_t ZoneHalfHeight = 0;
};

/// LED (never built by the editor).
struct CTypeLed
{
    CTypeLed(CBitmap* strip, CBitmap* secondStrip, int32_t imageCount, int32_t inverted, bool flag,
             CBitmap* background);

    CBitmap* Strip = nullptr;
    CBitmap* SecondStrip = nullptr;
    CBitmap* Background = nullptr;
    int32_t Width = 0;
    int32_t ImageHeight = 0;
    int32_t ImageCount = 0;
    bool Flag = false;
    int32_t Inverted = 0;
};

/// Push button: the layout and constructor of the two-state switch's record.
struct CTypeKick : CTypeSwitch
{
    using CTypeSwitch::CTypeSwitch;
};

/// Modulation pad.
struct CTypeComposant2D
{
    CTypeComposant2D(CBitmap* background, CBitmap* second, int32_t capacity, bool flag);

    CBitmap* Background = nullptr;
    CBitmap* Second = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Capacity = 0;
    int32_t Flag = 0;
};

/// Multi-curve step display (never built by the editor).
struct CTypeAffichageCourbe
{
    CTypeAffichageCourbe(CBitmap* background, int32_t capacity, int32_t curves, int32_t triggerRows,
                         int32_t leftOffset1, int32_t leftOffset2, int32_t leftOffset4, int32_t legendX,
                         int32_t legendY, int32_t legendSpacing, int32_t legendLength);

    CBitmap* Background = nullptr;
    int64_t Width = 0;
    int64_t Height = 0;
    int32_t Capacity = 0;
    int32_t TriggerRows = 0;
    int32_t Curves = 0;
    int32_t LeftOffset1 = 0;
    int32_t LeftOffset2 = 0;
    int32_t LeftOffset4 = 0;
    int32_t LegendX = 0;
    int32_t LegendY = 0;
    int32_t LegendSpacing = 0;
    int32_t LegendLength = 0;
    CColor Colour1{};
    CColor Colour2{};
};

/// Compressor level display (never built by the editor).
struct CTypeAffichageNivComp
{
    CTypeAffichageNivComp(CBitmap* background, int32_t channels);

    CBitmap* Background = nullptr;
    int64_t Width = 0;
    int64_t Height = 0;
    int32_t Channels = 0;
};

/// Mask-sequencer grid.
struct CTypeAffichageGrid
{
    CTypeAffichageGrid(CBitmap* background, int32_t capacity, int32_t colourFlag);

    CBitmap* Background = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Capacity = 0;
    int32_t ColourFlag = 0; // 0 colour set 0, any other value colour set 1
};

/// Step-sequencer display (never built by the editor).
struct CTypeAffichageStepSeq
{
    CTypeAffichageStepSeq(CBitmap* background, int32_t lines, int32_t steps, int32_t spare);

    CBitmap* Background = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Lines = 0;
    int32_t Steps = 0;
    int32_t Spare = 0;
};

/// Option menu.
struct CTypeChoix
{
    CTypeChoix(CFontDesc* font, long number, long style, const CColor& colour1, const CColor& colour2,
               CBitmap* bitmap1, CBitmap* bitmap2, CBitmap* bitmap3);

    CFontDesc* Font = nullptr;
    long Number = 0; // kept, used for nothing
    long Style = 0;  // the kit's option-menu and display style bits
    CColor Colour1{};
    CColor Colour2{};
    CBitmap* Bitmap1 = nullptr; // normal background
    CBitmap* Bitmap2 = nullptr; // kept, used for nothing
    CBitmap* Bitmap3 = nullptr; // background while open, and the alternative background
    int32_t Width = 0;          // of the first bitmap; 0 without one
    int32_t Height = 0;
};

inline constexpr int32_t kTexteTypeSize = 256; // a label record's text with its terminator

/// Text label and text field.
struct CTypeAfficheTexte
{
    /// text may be null (stored as the empty text); a longer text is cut to 255 characters.
    CTypeAfficheTexte(CBitmap* background, long style, CFontDesc* font, const CColor& fontColour,
                      const CColor& secondColour, const char* text);

    CBitmap* Background = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    long Style = 0; // the kit's display style bits
    CFontDesc* Font = nullptr;
    CColor FontColour{};
    CColor SecondColour{}; // a text field's back colour
    char Texte[kTexteTypeSize] = {};
};

/// Parameter pop-up: four backgrounds, of which the first is drawn.
struct CTypePopUp
{
    CTypePopUp(CBitmap* first, CBitmap* second, CBitmap* third, CBitmap* fourth);

    CBitmap* Bitmap1 = nullptr;
    CBitmap* Bitmap2 = nullptr;
    CBitmap* Bitmap3 = nullptr;
    CBitmap* Bitmap4 = nullptr;
};

/// Scrolling animation (never built by the editor).
struct CTypeAnimation
{
    CTypeAnimation(int32_t width, int32_t height, int32_t tileWidth);

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t TileWidth = 0;
};

inline constexpr int32_t kKeyShapeCount = 13; // the twelve notes of an octave and a last C

/// One key shape of the on-screen keyboard.
struct stFormeTouche
{
    CBitmap* Bitmap = nullptr;
    int32_t SubImages = 1;
    int32_t ZoneHeight = 0;
    int32_t ZoneWidth = 0;
    int32_t ZoneX = 0;
    float Advance = 0.0f;
    int32_t Unused = 0; // given as a float, kept as an integer
    int32_t ImageY = 0;
    int32_t LeftNotchWidth = 0; // given as a float; also the image's x offset
    int32_t LeftNotchHeight = 0;
    int32_t RightNotchWidth = 0;
    int32_t RightNotchHeight = 0;
};

/// On-screen keyboard.
struct CTypeClavierNouveau
{
    CTypeClavierNouveau(CBitmap* background, const std::array<stFormeTouche, kKeyShapeCount>& shapes,
                        int32_t originX, int32_t originY, int32_t firstOctave, int32_t lastOctave,
                        int32_t firstNote, int32_t lastNote, bool flag);

    CBitmap* Background = nullptr;
    std::array<stFormeTouche, kKeyShapeCount> Formes{};
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t FirstOctave = 0;
    int32_t LastOctave = 0;
    int32_t FirstNote = 0;
    int32_t LastNote = 0;
    bool Flag = false;
    int32_t Width = 0;
    int32_t Height = 0;
};

/// A pressed-key picture of the older keyboard and where it goes.
struct stToucheClavier
{
    CBitmap* Bitmap = nullptr;
    int32_t HitHeight = 0;
    float Width = 0.0f; // the advance width of a white key
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

inline constexpr int32_t kOldKeyboardWhiteTypes = 7; // D, G, A, C, F, E, B

/// Older on-screen keyboard (never built by the editor).
struct CTypeClavier
{
    /// whites: D, G, A, C, F, E, B; of lastC only the bitmap is kept.
    CTypeClavier(CBitmap* background, const stToucheClavier& black, float blackShiftX,
                 const std::array<stToucheClavier, kOldKeyboardWhiteTypes>& whites,
                 const stToucheClavier& lastC, int32_t originX, int32_t originY, int32_t firstOctave,
                 int32_t lastOctave, int32_t firstSemitone, int32_t lastSemitone, bool flag);

    CBitmap* Background = nullptr;
    CBitmap* BlackBitmap = nullptr;
    std::array<CBitmap*, kOldKeyboardWhiteTypes> WhiteBitmaps{};
    CBitmap* LastCBitmap = nullptr;
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    float BlackWidth = 0.0f;
    int32_t BlackHitHeight = 0;
    int32_t BlackOffsetX = 0;
    int32_t BlackOffsetY = 0;
    float BlackShiftX = 0.0f;
    std::array<float, kOldKeyboardWhiteTypes> WhiteAdvance{};
    std::array<int32_t, kOldKeyboardWhiteTypes> WhiteHitHeight{};
    std::array<int32_t, kOldKeyboardWhiteTypes> WhiteOffsetX{};
    std::array<int32_t, kOldKeyboardWhiteTypes> WhiteOffsetY{};
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FirstOctave = 0;
    int32_t LastOctave = 0;
    int32_t FirstSemitone = 0;
    int32_t LastSemitone = 0;
    bool Flag = false;
};

/// Older pin matrix (never built by the editor).
struct CTypeMatriceSwitch
{
    /// positive: images above 0.75, 0.5, 0.25 and 0; negative: below -0.75, -0.5, -0.25 and 0.
    CTypeMatriceSwitch(CBitmap* background, const std::array<CBitmap*, 4>& positive,
                       const std::array<CBitmap*, 4>& negative, CBitmap* spare, CBitmap* rowBar,
                       CBitmap* columnBar, int32_t rows, int32_t columns, int32_t hitCentreY,
                       int32_t hitCentreX, int32_t rowBarCentreY, int32_t rowBarBaseX, int32_t columnBarBaseY,
                       int32_t columnBarCentreX, int32_t pinCentreY, int32_t pinCentreX, int32_t columnPitch,
                       int32_t rowPitch, int32_t hitHeight, int32_t hitWidth, bool transparent);

    CBitmap* Background = nullptr;
    std::array<CBitmap*, 4> Positive{};
    std::array<CBitmap*, 4> Negative{};
    CBitmap* Spare = nullptr;
    CBitmap* RowBar = nullptr;
    CBitmap* ColumnBar = nullptr;
    int32_t Rows = 0;
    int32_t Columns = 0;
    int32_t RowBarCentreY = 0;
    int32_t RowBarBaseX = 0;
    int32_t ColumnBarBaseY = 0;
    int32_t ColumnBarCentreX = 0;
    int32_t PinCentreY = 0;
    int32_t PinCentreX = 0;
    int32_t HitCentreY = 0;
    int32_t HitCentreX = 0;
    int32_t ColumnPitch = 0;
    int32_t RowPitch = 0;
    int32_t HitHeight = 0;
    int32_t HitWidth = 0;
    bool Transparent = false;
};

/// Newer pin matrix (never built by the editor).
struct CTypeMatriceSwitchNouvelle
{
    CTypeMatriceSwitchNouvelle(CBitmap* background, CBitmap* pin, CBitmap* pinStrip, int32_t frames,
                               int32_t rows, int32_t columns, int32_t firstCellY, int32_t firstCellX,
                               int32_t pinOffsetX, int32_t pinOffsetY, int32_t cellWidth, int32_t cellHeight,
                               int32_t spare1, int32_t spare2, bool transparent);

    CBitmap* Background = nullptr;
    CBitmap* Pin = nullptr;
    CBitmap* PinStrip = nullptr; // null: single-image mode
    int32_t Frames = 0;
    int32_t Rows = 0;
    int32_t Columns = 0;
    int32_t PinOffsetX = 0;
    int32_t PinOffsetY = 0;
    int32_t FirstCellY = 0;
    int32_t FirstCellX = 0;
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    int32_t Spare1 = 0;
    int32_t Spare2 = 0;
    bool Transparent = false;
};

/// Bar meter (never built by the editor).
struct CTypeVuMetre
{
    CTypeVuMetre(CBitmap* background, CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds, CBitmap* full,
                 int32_t segmentPitch, int32_t segmentCount, int32_t scaleVariant, int32_t columnOffsetX,
                 int32_t columnOffsetY, int32_t referenceX, int32_t referenceY, bool transparent);

    CBitmap* Background = nullptr;
    CBitmap* Unlit = nullptr;
    CBitmap* OneThird = nullptr;
    CBitmap* TwoThirds = nullptr;
    CBitmap* Full = nullptr;
    int32_t SegmentPitch = 0;
    int32_t SegmentCount = 0; // below 1: continuous
    int32_t ColumnOffsetX = 0;
    int32_t ColumnOffsetY = 0;
    int32_t ReferenceX = 0;
    int32_t ReferenceY = 0;
    int32_t ScaleVariant = 0;
    bool Transparent = false;
};

/// Multi meter (never built by the editor).
struct CTypeVuMetreMulti
{
    CTypeVuMetreMulti(CBitmap* background, CBitmap* unlit, CBitmap* low, CBitmap* high, CBitmap* top,
                      int32_t channels, int32_t segments, bool transparent);

    CBitmap* Background = nullptr;
    CBitmap* Unlit = nullptr;
    CBitmap* Low = nullptr;
    CBitmap* High = nullptr;
    CBitmap* Top = nullptr;
    int32_t Channels = 0;
    int32_t Segments = 0;
    bool Transparent = false;
};

/// Needle meter (never built by the editor).
struct CTypeVuMetreAiguille
{
    CTypeVuMetreAiguille(CBitmap* background, CBitmap* needle, int32_t imageCount, int32_t scaleCase);

    CBitmap* Background = nullptr;
    CBitmap* Needle = nullptr;
    int32_t ImageCount = 0;
    int32_t Case = 0;
};

/// Spectrum and level display (never built by the editor).
struct CTypeAffichageDisplay
{
    CTypeAffichageDisplay(CBitmap* background, CBitmap* second, int32_t columnsPerPixel, int32_t lineMode);

    CBitmap* Background = nullptr;
    CBitmap* Second = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ColumnsPerPixel = 0;
    int32_t LineMode = 0;
};

} // namespace velto
