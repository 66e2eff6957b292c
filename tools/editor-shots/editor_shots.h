// The real plug-in's editor opened on a headless frame in one skin and knob set, with a picture of the main
// window, of every page shown by its selector and of every dialog shown through the editor's own paths.
#pragma once

#include <string>
#include <vector>

namespace velto::shots
{

struct Shot
{
    std::string name; // what it shows, e.g. "page-effects"
    std::string file; // the PNG written
};

/// "orange", "rust", "ice" for skins 0, 1, 2.
const char* skinName(int skin);

/// Writes one PNG per page and dialog of skin (0 to 2) and knob set (0 or 1) into outDir, named
/// SKIN-knobsN-WHAT.png, and appends them to shots. bundle is the built bundle folder (Resources/ with the
/// pictures and fonts, Factory/). False with a reason when the editor does not open, a page or dialog does
/// not show, or a picture cannot be written.
bool shootEditor(const std::string& bundle, int skin, int knob, const std::string& outDir,
                 std::vector<Shot>& shots, std::string& error);

} // namespace velto::shots
