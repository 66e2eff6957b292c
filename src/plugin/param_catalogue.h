// Parameter catalogue — the long name (editor), the host name and the unit of every parameter index 0 to
// 520. Texts go into the caller's buffer; the plug-in passes its shared TexteParametre. [control]
#pragma once

#include "plugin/param_conversions.h"
#include "plugin/param_text_source.h"
#include "controls/parameter_indices.h"

#include <cstdint>

namespace velto
{

/// The fixed long name of an index; empty for an index without one (and for the rate shortcuts 460 to 462,
/// whose name depends on the program). Never null. [any]
const char* catalogueLongName(int32_t index) noexcept;
/// The host name of an index; "none" for an index without one. Three names have nine characters. [any]
const char* catalogueHostName(int32_t index) noexcept;

/// The LFO rate index (33, 37 or 41) that the rate shortcut 460 (tremolo), 461 (auto-wah) or 462 (vibrato)
/// shows, chosen by its effect's source selector in the first layer. [control]
int32_t lfoRateOfShortcut(int32_t index, ParamTextSource& source);

/// The long name of an index into text. [control]
void ParamName(int32_t index, ParamTextSource& source, TextOut text);
/// The unit of an index into text: "semi-tone", "Hz", "Bpm", "ms", "%" or empty. [control]
void ParamToUnit(int32_t index, ParamTextSource& source, int freqEnBpm, TextOut text);

} // namespace velto
