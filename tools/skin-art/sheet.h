// The contact sheet of every picture and the composed previews of the window in each skin.
#pragma once

#include "tools/skin-art/manifest.h"

#include <string>

namespace velto::skinart
{

/// Writes one PNG showing every picture file of the folder (sampled frames of strips), numbered.
bool writeContactSheet(const Manifest& manifest, const std::string& folder, const std::string& path);

/// Composes the window of a skin and knob set from the pictures of the folder, with the given settings-area
/// and keyboard-area pages attached and every control at a sample value, and writes it as a PNG.
bool writePreview(const Manifest& manifest, const std::string& folder, int skin, int knobSet,
                  const std::string& settingsPage, const std::string& keyboardPage, const std::string& path);

} // namespace velto::skinart
