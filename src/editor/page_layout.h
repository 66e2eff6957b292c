// The editor's page layouts: every control's place, kind, skin record and tags, with the caption and the
// sections and titles its background picture shows. The editor builds its pages from these tables and the
// picture generator draws the backgrounds from them, so the pictures never drift from the controls.
#pragma once

#include <span>
#include <string_view>

namespace velto::layout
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
    int tag2 = -1; // a dual knob's second tag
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
    std::string_view tab = {}; // the caption of the page's tab, for a page a tab strip shows
};

std::span<const Page> pages();
const Page* findPage(std::string_view name);

} // namespace velto::layout
