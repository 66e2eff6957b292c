// The kit's resource folder: the bundle's Resources/ (pictures "bmpNNNNN.png", fonts in fonts/), or a
// folder set for the whole process by tests and tools.
#pragma once

#include <cstdint>
#include <string>

namespace velto::gui
{

/// Ends with "/"; empty when there is neither an override nor a bundle. [any]
std::string resourceFolder();
/// Replaces the resource folder for the whole process; an empty text removes the override. [any]
void setResourceFolderOverride(const std::string& folder);
/// The picture file of resource id: "bmp%05d.png" below 100000, "bmp%07d.png" from there; empty for a
/// negative id, which names no picture. [any]
std::string bitmapFileName(int32_t id);

} // namespace velto::gui
