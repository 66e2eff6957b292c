// Parameter display texts — the text that the editor and a host show for a parameter index and a
// normalised value: a number in the index's unit, a switch state, a tempo fraction, a menu text, a preset
// library name or a program description line. [control]
#pragma once

#include "plugin/param_conversions.h"
#include "plugin/param_text_source.h"

#include <cstdint>

namespace velto
{

inline constexpr int32_t kModulationDestinationEntries = 60;

/// The full-scale amount of a modulation destination menu entry (0 to 59), as the engine's modulation
/// menus scale it; 0 for any other entry. [any]
float modulationMenuFullScale(int32_t entry) noexcept;

/// The display text of index for value v into text. Conversions run on a copy of v: nothing stored
/// changes. An index outside 0 to 520, or without a rule, gives the empty text. [control]
void ConvertParamToValue(int32_t index, float v, ParamTextSource& source, const ConversionState& state,
                         TextOut text);

} // namespace velto
