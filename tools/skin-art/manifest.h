// The picture manifest: every picture number with its size, frames and how it is drawn, and the files each
// number stands for in the three skins and two knob sets.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velto::skinart
{

enum class PictureSet
{
    Window, // 10000, 20000, 30000
    Page,   // id, id + 10000, id + 20000
    Skin,   // id (Orange), id + 10000 (Rust and Ice)
    Knob,   // id (first knob set), id + 10000 (second)
    Common, // id
};

struct Picture
{
    int id = 0;
    int width = 0;
    int height = 0;
    int frames = 1;
    bool vertical = false; // frames stacked top to bottom
    PictureSet set = PictureSet::Common;
    std::string art;
    std::string args;
    std::string what;

    int frameHeight() const { return frames > 0 ? height / frames : 0; }
};

/// One file of the bundle: its number and which variant of its picture it holds (the skin 0 to 2 for
/// windows and pages, the control look 0 or 1 for skin pictures, the knob set 0 or 1 for knob pictures).
struct PictureFile
{
    int number;
    int variant;
};

struct Manifest
{
    std::vector<Picture> pictures;

    const Picture* find(int id) const;
    /// The picture a file number belongs to, with the variant it holds; none for a number not in the bundle.
    std::optional<std::pair<const Picture*, int>> fileOwner(int number) const;
};

/// Reads the manifest; on a malformed line reports it in error and answers nothing.
std::optional<Manifest> readManifest(const std::string& path, std::string& error);

std::vector<PictureFile> filesOf(const Picture& picture);

/// File number of a picture for a skin (0 Orange, 1 Rust, 2 Ice) and knob set, as the editor maps it.
int fileNumber(const Picture& picture, int skin, int knobSet);

} // namespace velto::skinart
