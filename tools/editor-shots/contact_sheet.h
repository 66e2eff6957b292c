// A contact sheet: the given pictures scaled down in a grid, each with its name under it.
#pragma once

#include "editor-shots/editor_shots.h"

#include <string>
#include <vector>

namespace velto::shots
{

/// Writes the sheet to path, the names in the font of fontFile; false with a reason when a picture or the
/// font cannot be read or the sheet written.
bool writeContactSheet(const std::vector<Shot>& shots, const std::string& fontFile, const std::string& path,
                       std::string& error);

} // namespace velto::shots
