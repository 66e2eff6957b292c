#include "editor/skin_style.h"

namespace velto
{

namespace
{

// Static kit objects: they keep their first reference for the life of the process, so no record or view
// that forgets its own reference can destroy them.
CFontDesc smallFont{"Arial", 11, kNormalFace};
CFontDesc smallerFont{"Arial", 10, kNormalFace};
CFontDesc verySmallFont{"Arial", 9, kNormalFace};
CFontDesc narrowFont{"Arial Narrow", 9, kNormalFace};

} // namespace

CFontDesc* const kNormalFontSmall = &smallFont;
CFontDesc* const kNormalFontSmaller = &smallerFont;
CFontDesc* const kNormalFontVerySmall = &verySmallFont;
CFontDesc* const gNormalFontVeryVerySmall = &narrowFont;

CColor kColorAffValue{255, 255, 255, 255};
CColor kColorFondValue{0, 0, 0, 255};
CColor kCColorBlanc{255, 255, 255, 255};

CFontDesc* skinFont(skins::Font font)
{
    switch (font)
    {
    case skins::Font::Normal:
        return kNormalFont;
    case skins::Font::Small:
        return kNormalFontSmall;
    case skins::Font::Smaller:
        return kNormalFontSmaller;
    case skins::Font::VerySmall:
        return kNormalFontVerySmall;
    case skins::Font::VeryVerySmall:
        return gNormalFontVeryVerySmall;
    }
    return kNormalFont;
}

CColor skinColour(skins::Colour colour)
{
    switch (colour)
    {
    case skins::Colour::AffValue:
        return kColorAffValue;
    case skins::Colour::FondValue:
        return kColorFondValue;
    case skins::Colour::Blanc:
        return kCColorBlanc;
    case skins::Colour::Red:
        return kRedCColor;
    case skins::Colour::Green:
        return kGreenCColor;
    }
    return kColorAffValue;
}

} // namespace velto
