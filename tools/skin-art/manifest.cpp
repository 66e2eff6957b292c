/*
 * Reads the tab-separated picture manifest into a list of Picture records and maps each picture
 * onto the file numbers it occupies in the bundle. readManifest checks every row and rejects the
 * whole file on the first bad or repeated one. filesOf lists the files a picture produces when
 * drawing or sheeting. fileNumber picks the one file an editor setting shows. find and fileOwner
 * search the list linearly, and both return pointers into pictures, so those pointers last only
 * while the vector is left unchanged.
 */
#include "skin-art/manifest.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace velto::skinart
{
namespace
{

// std::getline drops the empty cell after a trailing tab. For example, "a\tb\t" yields "a" and
// "b", and the check below adds the third, empty cell.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

// Succeeds only when the whole text is a number. An empty string, a leading '+' or space, or
// trailing text such as "12x" all fail, and so does an out-of-range value.
bool toInt(const std::string& text, int& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::optional<PictureSet> toSet(const std::string& text)
{
    if (text == "window")
        return PictureSet::Window;
    if (text == "page")
        return PictureSet::Page;
    if (text == "skin")
        return PictureSet::Skin;
    if (text == "knob")
        return PictureSet::Knob;
    if (text == "common")
        return PictureSet::Common;
    return std::nullopt;
}

} // namespace

// Linear search that returns the first picture with the id. readManifest relies on it to reject
// repeated ids.
const Picture* Manifest::find(int id) const
{
    for (const Picture& picture : pictures)
        if (picture.id == id)
            return &picture;
    return nullptr;
}

// Scans every file of every picture, so the cost grows with the whole bundle. The variant returned
// is the one filesOf pairs with that number.
std::optional<std::pair<const Picture*, int>> Manifest::fileOwner(int number) const
{
    for (const Picture& picture : pictures)
        for (const PictureFile& file : filesOf(picture))
            if (file.number == number)
                return std::make_pair(&picture, file.variant);
    return std::nullopt;
}

std::optional<Manifest> readManifest(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    Manifest manifest;
    std::string line;
    int lineNumber = 0;
    // The first line that is neither blank nor a '#' comment holds the column names and is skipped
    // unread.
    bool header = true;
    while (std::getline(in, line))
    {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        if (header) // the column names
        {
            header = false;
            continue;
        }
        const std::vector<std::string> cells = splitTabs(line);
        Picture picture;
        // The set column is looked at only when the row has exactly nine cells, so a short row is
        // never indexed past its end.
        const std::optional<PictureSet> set = cells.size() == 9 ? toSet(cells[5]) : std::nullopt;
        // Besides positive sizes, a row must say "v" exactly when it has more than one frame. So
        // frames 1 with "v", or frames 4 with "-", are both malformed.
        const bool ok = cells.size() == 9 && toInt(cells[0], picture.id) && toInt(cells[1], picture.width) &&
                        toInt(cells[2], picture.height) && toInt(cells[3], picture.frames) &&
                        (cells[4] == "v" || cells[4] == "-") && set && picture.width > 0 &&
                        picture.height > 0 && picture.frames > 0 && (cells[4] == "v") == (picture.frames > 1);
        if (!ok)
        {
            error = path + ":" + std::to_string(lineNumber) + ": malformed line";
            return std::nullopt;
        }
        picture.vertical = cells[4] == "v";
        picture.set = *set;
        picture.art = cells[6];
        picture.args = cells[7];
        picture.what = cells[8];
        // The id is checked only after the row parses, so a bad row is reported as malformed even
        // if its id repeats.
        if (manifest.find(picture.id))
        {
            error = path + ":" + std::to_string(lineNumber) + ": picture " + cells[0] + " listed twice";
            return std::nullopt;
        }
        manifest.pictures.push_back(std::move(picture));
    }
    return manifest;
}

// Window and page pictures get three files (id, id + 10000, id + 20000), skin and knob pictures
// get two, and common pictures get one. Each file's variant is its position in that list.
std::vector<PictureFile> filesOf(const Picture& picture)
{
    switch (picture.set)
    {
    case PictureSet::Window:
        return {{picture.id, 0}, {picture.id + 10000, 1}, {picture.id + 20000, 2}};
    case PictureSet::Page:
        return {{picture.id, 0}, {picture.id + 10000, 1}, {picture.id + 20000, 2}};
    case PictureSet::Skin:
    case PictureSet::Knob:
        return {{picture.id, 0}, {picture.id + 10000, 1}};
    case PictureSet::Common:
        break;
    }
    return {{picture.id, 0}};
}

// A skin other than 1 or 2 counts as skin 0. For id 500, skin 2 gives 20500 for a window or page
// picture but 10500 for a skin picture. A knob picture uses the second file for any nonzero knob
// set.
int fileNumber(const Picture& picture, int skin, int knobSet)
{
    const bool alternate = skin == 1 || skin == 2;
    switch (picture.set)
    {
    case PictureSet::Window:
        return picture.id + 10000 * (alternate ? skin : 0);
    case PictureSet::Page:
        return picture.id + 10000 * (alternate ? skin : 0);
    case PictureSet::Skin:
        return picture.id + (alternate ? 10000 : 0);
    case PictureSet::Knob:
        return picture.id + (knobSet != 0 ? 10000 : 0);
    case PictureSet::Common:
        break;
    }
    return picture.id;
}

} // namespace velto::skinart
