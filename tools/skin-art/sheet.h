// The contact sheet of every picture.
#pragma once

#include "skin-art/manifest.h"

#include <string>

namespace velto::skinart
{

/// Writes one PNG showing every picture file of the folder (sampled frames of strips), numbered.
bool writeContactSheet(const Manifest& manifest, const std::string& folder, const std::string& path);

} // namespace velto::skinart
