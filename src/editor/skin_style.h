// The fonts and colours the skin records draw their texts with: the kit's smaller Arial sizes, the file-level
// narrow font of the modulation menus, and the three program-wide colours of values and their backgrounds.
// Records share these objects; none of them owns one.
#pragma once

#include "editor/skin_records.h"
#include "platform/gui/color.h"
#include "platform/gui/font.h"

namespace velto
{

/// Arial 11, 10 and 9, beside the kit's kNormalFont (Arial 12).
extern CFontDesc* const kNormalFontSmall;
extern CFontDesc* const kNormalFontSmaller;
extern CFontDesc* const kNormalFontVerySmall;
/// Arial Narrow 9, plain; lives as long as the plug-in's code is loaded.
extern CFontDesc* const gNormalFontVeryVerySmall;

inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};

// Program-wide colours that only the skin table reads. [control]
extern CColor kColorAffValue;  // text of values: white
extern CColor kColorFondValue; // behind values: opaque black
extern CColor kCColorBlanc;    // white

/// The font a record names.
CFontDesc* skinFont(skins::Font font);
/// The colour a record names, as it is when the record is made.
CColor skinColour(skins::Colour colour);

} // namespace velto
