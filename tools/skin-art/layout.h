// The editor's page layouts as the pictures see them: every control's place, kind, skin record and label, the
// sections that group them, and which pictures each skin record draws from.
#pragma once

#include <span>
#include <string_view>

namespace velto::skinart
{

enum class Kind
{
    Knob,
    Dual,
    Fader,
    Selector, // multi-position switch
    Toggle,   // two-state switch
    Button,   // push button
    Menu,
    Label,
    Field, // text field (same records as labels)
    Pad,
    Grid,
    Keyboard,
};

/// Where a control's label goes on the background, around the control's rectangle.
enum class Place
{
    None,
    Below,
    Above,
    Left,
    Right,
};

struct Control
{
    Kind kind;
    int x, y; // inside the page
    int record;
    int tag;
    std::string_view label;
    Place place;
};

/// A panel that groups controls on a background.
struct Section
{
    int left, top, right, bottom; // inside the page
};

enum class Style
{
    Caption, // a control's or group's name
    Title,   // a section's name, in the skin's accent colour
    Logo,
};

/// A text drawn on a background at a place of its own.
struct Legend
{
    int x, y; // centre of the text
    std::string_view text;
    Style style = Style::Caption;
};

struct Page
{
    std::string_view name;
    int background; // picture number before the skin mapping
    int x, y;       // origin in the window; a dialog's x is centred on the window at run time
    bool dialog;    // centred horizontally; picture common to every skin
    std::span<const Control> controls;
    std::span<const Section> sections;
    std::span<const Legend> legends;
};

std::span<const Page> pages();
const Page* findPage(std::string_view name);

/// The pictures of one skin record of a kind (before the skin mapping); -1 where the record has none.
struct RecordPictures
{
    int first;
    int second;
    int frames; // frame count of the first picture
};

/// Record counts per kind and their pictures, read from the skin table's record tables.
int recordCount(Kind kind);
RecordPictures recordPictures(Kind kind, int record);

/// Knob strips and dual-knob rings follow the knob set; every other control picture follows the skin.
bool followsKnobSet(Kind kind);

} // namespace velto::skinart
