// The options file "options" in the user folder: the per-user settings of the plug-in and its editor,
// one "!KEY#value#" entry per line, and the option defaults of a new state zone.
#pragma once

#include "params/param_context.h"
#include "params/program_record.h"

#include <string>

namespace velto
{

inline constexpr const char* kOptionsFileName = "options";

/// Fills the whole zone with zero bytes, then gives the options of the file their defaults (1 for
/// LAYER_LOCKED, the pop-up and follow-preset options, 0 for the others). [control]
void InitZoneOptions(ZoneChunk_2_0& zone) noexcept;

/// Writes the options file of userFolder (with or without a trailing "/") from the zone: the thirteen
/// lines in their fixed order, through a temporary file renamed over the old one, under the folder's lock.
/// Returns 0 when the file was written, -1 when it could not be. [control]
int EcritureOptions(const ZoneChunk_2_0& zone, const std::string& userFolder);

/// Writes the change of one option (its parameter index, 319 to 332) into the options file: under the
/// folder's lock, the file's values of the other options (another instance's changes) are kept and the
/// zone gives the rest. The zone itself is not changed. 0 when written, -1 otherwise. [control]
int EcritureOption(const ZoneChunk_2_0& zone, const std::string& userFolder, int index);

/// Reads the options file of userFolder into the zone's option values and the mirrors of context.
/// A missing or unreadable file, one that is not a regular file or is far larger than the format, leaves
/// everything as it was; non-finite numbers and whole numbers outside their option's choices (0 or 1, 0 to
/// 2 for the skin) are refused. [control]
void LectureOptions(ZoneChunk_2_0& zone, ParamContext& context, const std::string& userFolder);

} // namespace velto
