// The skin records of every control kind, as plain numbers: picture numbers before the skin mapping, frame
// counts and the other constructor arguments, record by record. The skin table builds its records from these
// tables and the picture generator draws from them, so the pictures and the controls cannot drift apart.
// Header only, with no dependency, so that the generator can read it without the editor.
#pragma once

#include <array>
#include <cstdint>

namespace velto::skins
{

inline constexpr int32_t kNone = -1; // a record without this picture

/// Which font a menu or label record uses.
enum class Font
{
    Normal,        // Arial 12
    Small,         // Arial 11
    Smaller,       // Arial 10
    VerySmall,     // Arial 9
    VeryVerySmall, // Arial Narrow 9
};

/// Which colour a menu or label record uses.
enum class Colour
{
    AffValue,  // white
    FondValue, // opaque black
    Blanc,     // white
    Red,
    Green,
};

// ---- knobs, dual knobs, faders, pop-up ----

struct KnobDef
{
    int32_t strip; // also the alternative strip
    int32_t frames;
    bool transparent;
    int32_t halfWidth, halfHeight, centreX, centreY; // -1: the record's default
    float fineFactor;
    int32_t inverted;
};

inline constexpr std::array<KnobDef, 4> kKnobs = {{
    {9, 65, true, -1, -1, -1, -1, 20.0f, 0},
    {7, 65, true, -1, -1, -1, -1, 20.0f, 0},
    {8, 65, true, -1, -1, -1, -1, 20.0f, 0},
    {6, 65, true, -1, -1, -1, -1, 20.0f, 0}, // holds its place; no panel uses it
}};

struct DualKnobDef
{
    int32_t ring, knobStrip;
    int32_t ringFrames, knobFrames;
    bool transparent;
    int32_t zoneHalfWidth, zoneHalfHeight, innerHalfSize, centreX, centreY, spare, ringInversion;
    float fineFactor;
};

inline constexpr std::array<DualKnobDef, 4> kDualKnobs = {{
    {10, 8, 5, 65, true, 33, 35, 28, 52, 49, 0, 1, 20.0f},
    {11, 8, 5, 65, true, 33, 35, 28, 57, 55, 0, 0, 20.0f},
    {12, 9, 65, 65, true, 33, 35, 20, 35, 33, 0, 0, 20.0f},
    {13, 7, 65, 65, true, 33, 35, 20, 35, 33, 0, 0, 20.0f},
}};

struct FaderDef
{
    int32_t handle, track;
    int32_t handleOffset, endMargin, startMargin, bipolar;
    float fineFactor;
    int32_t horizontal;
};

inline constexpr std::array<FaderDef, 2> kFaders = {{
    {22, 21, 0, 0, 0, 0, 20.0f, 1},
    {5, 4, 0, 0, 0, 0, 20.0f, 0},
}};

inline constexpr std::array<std::array<int32_t, 4>, 1> kPopUps = {{{8100, 8101, 8102, 8103}}};

// ---- two-state switches and push buttons (one record layout) ----

struct SwitchDef
{
    int32_t strip, second, pictures, reversed, hover, spare, third, fourth;
    int32_t subImages; // what the bitmap cache is told about each picture
};

inline constexpr std::array<SwitchDef, 3> kSwitches = {{
    {9006, 9007, 2, 0, 0, kNone, kNone, kNone, 1},
    {9007, 9006, 2, 0, 0, kNone, kNone, kNone, 1},
    {9001, kNone, 2, 0, 0, kNone, kNone, kNone, 1},
}};

inline constexpr std::array<SwitchDef, 22> kKicks = {{
    {9008, 9009, 2, 0, 0, kNone, kNone, kNone, 1}, // 0
    {9010, 9011, 2, 0, 0, kNone, kNone, kNone, 1},  {8008, kNone, 1, 0, 1, kNone, kNone, kNone, 1},
    {8011, kNone, 2, 0, 1, kNone, kNone, kNone, 1}, {8010, kNone, 2, 0, 1, kNone, kNone, kNone, 1},
    {9016, kNone, 2, 0, 1, kNone, kNone, kNone, 1}, // 5
    {9017, kNone, 2, 0, 1, kNone, kNone, kNone, 1}, {5004, kNone, 2, 0, 1, kNone, kNone, kNone, 1},
    {5005, kNone, 2, 0, 1, kNone, kNone, kNone, 1}, {9014, kNone, 2, 0, 0, kNone, kNone, kNone, 1},
    {8012, kNone, 2, 0, 0, kNone, kNone, kNone, 1}, // 10
    {15, kNone, 2, 0, 0, kNone, kNone, kNone, 1},   {16, kNone, 2, 0, 0, kNone, kNone, kNone, 1},
    {9021, kNone, 2, 0, 0, kNone, kNone, kNone, 1}, {8032, kNone, 2, 0, 0, kNone, kNone, kNone, 2},
    {8037, kNone, 2, 0, 1, kNone, kNone, kNone, 2}, // 15
    {8033, kNone, 2, 0, 1, kNone, kNone, kNone, 2}, {8032, kNone, 2, 0, 1, kNone, kNone, kNone, 2},
    {8016, kNone, 2, 0, 0, kNone, kNone, kNone, 2}, {8017, kNone, 2, 0, 0, kNone, kNone, kNone, 2},
    {8059, kNone, 2, 0, 1, kNone, kNone, kNone, 2}, // 20
    {8060, kNone, 2, 0, 1, kNone, kNone, kNone, 2},
}};

// ---- multi-position switches ----

/// Every multi-position record has no second picture, hover 1 and position mode 0.
struct SwitchXPosDef
{
    int32_t strip;
    int32_t pictures;
    int32_t reversed;
    int32_t zoneHalf; // half-width and half-height; -1: half the strip width and half the picture height
    int32_t horizontal;
    int32_t discontinue;
    int32_t subImages;
};

inline constexpr int32_t kSwitchXPosCount = 78;

inline constexpr std::array<int32_t, kSwitchXPosCount> kSwitchXPosStrips = {
    3,  20, 20, 1,  2,  30, 31, 32, 33, 34, 35, 37, 38, 39, 36,   40,   41,   42,  43, 44,
    45, 46, 47, 48, 49, 50, 51, 53, 54, 55, 56, 57, 58, 59, 60,   52,   61,   62,  63, 64,
    65, 66, 67, 68, 69, 90, 70, 71, 72, 73, 74, 75, 76, 17, 18,   95,   77,   78,  79, 80,
    81, 82, 83, 84, 85, 86, 87, 88, 89, 14, 96, 97, 98, 99, 8041, 8042, 8057, 8058};

namespace detail
{

constexpr bool within(int32_t record, int32_t first, int32_t last)
{
    return record >= first && record <= last;
}

constexpr int32_t selectorPictures(int32_t r)
{
    if (r == 0 || r == 3 || r == 4 || r == 45 || r == 55 || r == 69)
        return 3;
    if (r == 53 || r == 54)
        return 4;
    return 2;
}

constexpr bool selectorReversed(int32_t r)
{
    return r == 4 || within(r, 25, 29) || within(r, 32, 41) || r == 43 || r == 44 || within(r, 46, 51) ||
           r == 56 || within(r, 70, 73);
}

constexpr bool selectorHorizontal(int32_t r)
{
    return r == 44 || r == 45 || r == 53 || r == 54 || within(r, 69, 72) || r == 76 || r == 77;
}

constexpr bool selectorDiscontinue(int32_t r)
{
    return within(r, 69, 72) || within(r, 74, 77);
}

constexpr std::array<SwitchXPosDef, kSwitchXPosCount> makeSwitchXPos()
{
    std::array<SwitchXPosDef, kSwitchXPosCount> table{};
    for (int32_t r = 0; r < kSwitchXPosCount; ++r)
        table[r] = {kSwitchXPosStrips[r],       selectorPictures(r),           selectorReversed(r) ? 1 : 0,
                    r == 1 || r == 2 ? 10 : -1, selectorHorizontal(r) ? 1 : 0, selectorDiscontinue(r) ? 1 : 0,
                    within(r, 74, 77) ? 2 : 1};
    return table;
}

} // namespace detail

inline constexpr std::array<SwitchXPosDef, kSwitchXPosCount> kSwitchXPos = detail::makeSwitchXPos();

// ---- option menus and labels ----

struct MenuDef
{
    Font font;
    long number; // kept by the record, used for nothing
    long style;  // 512 check style; 1032 multiple-check without text; 1048 with bit 16; 8 no text
    Colour colour1, colour2;
    int32_t bitmap1, bitmap2, bitmap3; // normal background, kept, background while open
};

inline constexpr std::array<MenuDef, 16> kMenus = {{
    {Font::Normal, 10, 512, Colour::AffValue, Colour::FondValue, 205, kNone, kNone}, // 0
    {Font::Normal, 10, 1032, Colour::AffValue, Colour::FondValue, 9003, 9002, 9002},
    {Font::Small, 4, 512, Colour::Blanc, Colour::FondValue, 9005, 9004, 9004},
    {Font::Normal, 10, 1048, Colour::AffValue, Colour::FondValue, kNone, kNone, kNone},
    {Font::Normal, 10, 1032, Colour::AffValue, Colour::FondValue, 9012, 9013, 9013},
    {Font::Normal, 10, 1032, Colour::AffValue, Colour::FondValue, 91, kNone, kNone}, // 5
    {Font::Smaller, 8, 512, Colour::AffValue, Colour::FondValue, 205, kNone, kNone},
    {Font::Smaller, 8, 512, Colour::AffValue, Colour::FondValue, 205, kNone, kNone},
    {Font::Normal, 10, 8, Colour::Red, Colour::Green, 93, 94, 94},
    {Font::VeryVerySmall, 4, 512, Colour::AffValue, Colour::FondValue, 203, kNone, kNone},
    {Font::Small, 4, 512, Colour::AffValue, Colour::FondValue, 204, kNone, kNone}, // 10
    {Font::Normal, 10, 8, Colour::AffValue, Colour::FondValue, 9018, kNone, kNone},
    {Font::Small, 4, 512, Colour::AffValue, Colour::FondValue, 205, kNone, kNone},
    {Font::Small, 4, 512, Colour::AffValue, Colour::FondValue, 206, kNone, kNone},
    {Font::Small, 4, 512, Colour::Blanc, Colour::Blanc, 9015, kNone, kNone},
    {Font::Normal, 10, 512, Colour::AffValue, Colour::FondValue, 9102, kNone, kNone}, // 15
}};

struct LabelDef
{
    int32_t background;
    long style; // 1 shadowed text; 5 adds the raised frame
    Font font;
    Colour fontColour, secondColour;
};

inline constexpr std::array<LabelDef, 12> kLabels = {{
    {205, 1, Font::Small, Colour::AffValue, Colour::FondValue}, // 0
    {9101, 1, Font::Small, Colour::Blanc, Colour::FondValue},
    {205, 1, Font::VerySmall, Colour::AffValue, Colour::FondValue},
    {205, 1, Font::VerySmall, Colour::AffValue, Colour::FondValue},
    {205, 1, Font::Small, Colour::AffValue, Colour::FondValue},
    {205, 1, Font::Small, Colour::AffValue, Colour::FondValue}, // 5
    {205, 1, Font::Small, Colour::AffValue, Colour::FondValue},
    {412, 5, Font::Small, Colour::Blanc, Colour::FondValue},
    {413, 5, Font::Small, Colour::AffValue, Colour::FondValue},
    {205, 1, Font::VerySmall, Colour::AffValue, Colour::FondValue},
    {207, 1, Font::Small, Colour::Blanc, Colour::FondValue}, // 10
    {208, 1, Font::Small, Colour::AffValue, Colour::FondValue},
}};

// ---- on-screen keyboard ----

/// One key shape, with its dimensions as designed; the skin table scales each one with TraiteFactor.
struct KeyShapeDef
{
    int32_t bitmap;
    int32_t subImages; // pictures stacked in the key's strip
    int32_t zoneHeight, zoneWidth, zoneX, advance, stored, imageY;
    int32_t leftNotchWidth, leftNotchHeight, rightNotchWidth, rightNotchHeight;
};

struct KeyboardDef
{
    int32_t background;
    std::array<KeyShapeDef, 13> shapes; // C to B, then a last C
    int32_t originX, originY, firstOctave, lastOctave, firstNote, lastNote;
    bool flag;
};

inline constexpr std::array<KeyboardDef, 1> kKeyboards = {{{
    4000,
    {{
        {4100, 3, 220, 29, 0, 18, 0, 0, 0, 0, 12, 134},
        {4101, 2, 134, 18, 0, 18, 0, 0, 0, 0, 0, 0},
        {4102, 8, 220, 29, 6, 18, 7, 0, 6, 134, 6, 134},
        {4103, 2, 134, 18, 0, 18, 0, 0, 0, 0, 0, 0},
        {4104, 8, 220, 29, 15, 14, 15, 0, 15, 134, 0, 0},
        {4105, 3, 220, 29, 0, 18, 0, 0, 0, 0, 15, 134},
        {4106, 2, 134, 16, 0, 16, 0, 0, 0, 0, 0, 0},
        {4107, 8, 220, 29, 5, 16, 5, 0, 5, 134, 8, 134},
        {4108, 2, 134, 16, 0, 16, 0, 0, 0, 0, 0, 0},
        {4109, 8, 220, 29, 8, 18, 8, 0, 8, 134, 5, 134},
        {4110, 2, 134, 16, 0, 16, 0, 0, 0, 0, 0, 0},
        {4111, 8, 220, 29, 14, 16, 14, 0, 14, 134, 0, 0},
        {4112, 3, 220, 29, 0, 29, 0, 0, 0, 0, 0, 0},
    }},
    0,
    0,
    3,
    7,
    0,
    0,
    true,
}}};

// ---- modulation pad, grid, and the two records of controls the editor never builds ----

struct PadDef
{
    int32_t background, second, capacity;
    bool flag;
};

inline constexpr std::array<PadDef, 2> kPads = {{{110, kNone, 3, true}, {100, kNone, 19, false}}};

struct GridDef
{
    int32_t background, capacity, colourFlag;
};

inline constexpr std::array<GridDef, 2> kGrids = {{{500, 16, 1}, {501, 16, 1}}};

struct LedDef
{
    int32_t strip, secondStrip, images, inverted;
    bool flag;
    int32_t background;
};

inline constexpr std::array<LedDef, 1> kLeds = {{{29, kNone, 2, 0, true, kNone}}};

struct CurveDef
{
    int32_t background;
    std::array<int32_t, 10>
        values; // capacity, curves, trigger rows, three offsets, legend x, y, spacing, length
};

inline constexpr std::array<CurveDef, 1> kCurves = {{{5000, {128, 16, 8, 27, 23, 24, 2, 30, 17, 4}}}};

} // namespace velto::skins
