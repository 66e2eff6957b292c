// The backgrounds: the window, its pages and the dialog panels, with their sections, titles and labels
// taken from the layout tables.
#include "skin-art/art.h"
#include "skin-art/layout.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace velto::skinart
{
namespace
{

// A zero width marks a control whose picture could not be found.
struct Size
{
    int width = 0, height = 0;
};

// A fader is sized by its record's second picture and every other kind by its first. The height is
// one frame's height: a 40x400 strip of 10 frames gives 40x40.
Size controlSize(const Manifest& manifest, const Control& control)
{
    const RecordPictures pictures = recordPictures(control.kind, control.record);
    const int id = control.kind == Kind::Fader ? pictures.second : pictures.first;
    const Picture* picture = id >= 0 ? manifest.find(id) : nullptr;
    if (!picture)
        return {};
    return {picture->width, picture->frameHeight()};
}

// Fine grain so large areas do not look flat; a fixed generator keeps it identical on every run.
void grain(cairo_t* cr, int width, int height, double strength)
{
    // The seed is fixed, so every run, skin and page gets the same grain pattern.
    std::uint32_t state = 0x2545f491u;
    cairo_set_line_width(cr, 1);
    // One line per two rows. The top byte of the state becomes a shade in -0.5 to 0.5 times
    // strength. A positive shade lightens with white, a negative one darkens with black. With
    // strength 0.05, a top byte of 255 gives white at about 0.025 alpha.
    for (int y = 0; y < height; y += 2)
    {
        state = state * 1664525u + 1013904223u;
        const double shade = ((state >> 24) / 255.0 - 0.5) * strength;
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, width, y + 0.5);
        if (shade > 0)
            cairo_set_source_rgba(cr, 1, 1, 1, shade);
        else
            cairo_set_source_rgba(cr, 0, 0, 0, -shade);
        cairo_stroke(cr);
    }
}

void fillGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom)
{
    // The pattern spans y to y + h, so the gradient follows the rectangle rather than the whole
    // surface.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, fill);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

void section(cairo_t* cr, const Section& s, const Scheme& sc)
{
    // The half-pixel offset and the one-pixel shrink put the one-pixel edge on pixel centres
    // inside the section's bounds, so it stays sharp.
    const double x = s.left + 0.5, y = s.top + 0.5, w = s.right - s.left - 1, h = s.bottom - s.top - 1;
    roundedRect(cr, x, y, w, h, 5);
    setColour(cr, sc.section, 0.85);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColour(cr, sc.edge);
    cairo_stroke(cr);
    // A second, darker outline one pixel inside gives the edge depth.
    roundedRect(cr, x + 1, y + 1, w - 2, h - 2, 4);
    setColour(cr, hex(0x000000), 0.25);
    cairo_stroke(cr);
}

void screw(cairo_t* cr, double cx, double cy)
{
    // The highlight centre is offset up and left of the head, so the screw looks lit from that
    // side. The stroke below is its slot.
    cairo_pattern_t* head = cairo_pattern_create_radial(cx - 1, cy - 1, 0, cx, cy, 4);
    cairo_pattern_add_color_stop_rgb(head, 0, 0.75, 0.76, 0.78);
    cairo_pattern_add_color_stop_rgb(head, 1, 0.28, 0.29, 0.31);
    cairo_set_source(cr, head);
    cairo_arc(cr, cx, cy, 4, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(head);
    cairo_set_line_width(cr, 1.2);
    setColour(cr, hex(0x1b1b1d));
    cairo_move_to(cr, cx - 2.5, cy - 1.5);
    cairo_line_to(cr, cx + 2.5, cy + 1.5);
    cairo_stroke(cr);
}

// Scale marks around a knob, over the same 270 degrees as its pointer.
void knobScale(cairo_t* cr, double cx, double cy, double r, Rgb colour)
{
    cairo_set_line_width(cr, 1);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks 27 degrees apart, from -135 to +135, with the angle measured clockwise from
        // straight up (hence sin for x and -cos for y). Marks 0, 5 and 10 reach 4 px out, the rest
        // 2.5 px.
        const double a = (-135.0 + 27.0 * i) * std::numbers::pi / 180.0;
        const double r1 = r + (i % 5 == 0 ? 4 : 2.5);
        cairo_move_to(cr, cx + std::sin(a) * (r + 1), cy - std::cos(a) * (r + 1));
        cairo_line_to(cr, cx + std::sin(a) * r1, cy - std::cos(a) * r1);
    }
    setColour(cr, colour, 0.7);
    cairo_stroke(cr);
}

// Labels on the main pages. Dialog labels use kDialogLabelSize and a different face, chosen by
// labelStyle.
constexpr double kLabelSize = 9;
// Half the capital height of the Liberation faces, in em: text() centres capitals on its y.
constexpr double kCapHalf = 0.37;
constexpr double kDialogLabelSize = 11;

// Where a label's text sits for a place: the anchor of its text and the box it covers.
struct LabelSpot
{
    double x, y;
    Align align;
    TextBox box;
};

// Starts at the control's centre and moves out for the place. Example: a 40x40 control at (100,
// 50) placed Below gets y = 96 and x = 120, centred. With size 9 its box runs from about 92.7 to
// 99.3.
LabelSpot labelSpot(const Control& c, Size size, Place place, double width, double fontSize)
{
    const double half = fontSize * kCapHalf;
    double x = c.x + size.width / 2.0, y = c.y + size.height / 2.0;
    Align align = Align::Centre;
    switch (place)
    {
    case Place::Below:
        y = c.y + size.height + 6;
        break;
    case Place::Above:
        y = c.y - 8; // clear of a knob's top scale mark
        break;
    case Place::Left:
        x = c.x - 6;
        align = Align::Right;
        break;
    case Place::Right:
    // A control with no place is measured as if its label sat on the right. controlLabel never
    // draws such a label, and labelBox returns nothing for it.
    case Place::None:
        x = c.x + size.width + 4;
        align = Align::Left;
        break;
    }
    // The box's left edge follows the alignment, so the box always covers the measured text width.
    const double left = align == Align::Centre ? x - width / 2 : align == Align::Right ? x - width : x;
    // The box height is twice the half capital height, so it covers capitals but not descenders.
    return {x, y, align, {left, y - half, left + width, y + half}};
}

struct LabelStyle
{
    double size;
    Face face;
};

LabelStyle labelStyle(const Page& page)
{
    return page.dialog ? LabelStyle{kDialogLabelSize, Face::Sans} : LabelStyle{kLabelSize, Face::NarrowBold};
}

// The spot of a control's label, and whether it is free of the other controls and inside the picture.
std::pair<LabelSpot, bool> placeLabel(cairo_t* cr, const Manifest& manifest, const Page& page,
                                      const Control& c, int width, int height)
{
    const LabelStyle style = labelStyle(page);
    const double textW = textWidth(cr, c.label, style.size, style.face);
    const Size size = controlSize(manifest, c);
    // A spot fits when its box keeps 2 px from the left and right edges and 1 px from the top and
    // bottom, and misses every other control's picture box. Controls without a picture are not
    // obstacles.
    auto fits = [&](const LabelSpot& spot)
    {
        if (spot.box.left < 2 || spot.box.top < 1 || spot.box.right > width - 2 ||
            spot.box.bottom > height - 1)
            return false;
        for (const Control& other : page.controls)
        {
            // Controls are compared by address, so the label never collides with its own control,
            // even when another control has equal fields.
            const std::optional<TextBox> box = &other == &c ? std::nullopt : controlBox(manifest, other);
            if (box && spot.box.overlaps(*box))
                return false;
        }
        return true;
    };
    // The control's own place is tried first, then Below, Right, Above and Left, skipping the one
    // already tried. If none fit, the own spot comes back marked not free.
    const LabelSpot own = labelSpot(c, size, c.place, textW, style.size);
    if (fits(own))
        return {own, true};
    for (Place other : {Place::Below, Place::Right, Place::Above, Place::Left})
    {
        const LabelSpot candidate = labelSpot(c, size, other, textW, style.size);
        if (other != c.place && fits(candidate))
            return {candidate, true};
    }
    return {own, false};
}

void controlLabel(cairo_t* cr, const Manifest& manifest, const Page& page, const Control& c, Rgb colour,
                  int width, int height)
{
    // An empty label or Place::None draws nothing. A label that fits nowhere is still drawn at its
    // own place.
    if (c.label.empty() || c.place == Place::None)
        return;
    const LabelStyle style = labelStyle(page);
    const LabelSpot spot = placeLabel(cr, manifest, page, c, width, height).first;
    text(cr, c.label, spot.x, spot.y, style.size, style.face, colour, spot.align);
}

struct LegendStyle
{
    double size;
    Face face;
};

// Title and Logo get larger bold Sans; Caption and any other style fall back to size 9, narrow
// bold.
LegendStyle legendStyle(Style style)
{
    switch (style)
    {
    case Style::Title:
        return {10, Face::SansBold};
    case Style::Logo:
        return {20, Face::SansBold};
    case Style::Caption:
        break;
    }
    return {9, Face::NarrowBold};
}

void legends(cairo_t* cr, const Page& page, const Scheme& sc)
{
    for (const Legend& legend : page.legends)
    {
        const LegendStyle style = legendStyle(legend.style);
        if (legend.style == Style::Title)
            text(cr, legend.text, legend.x, legend.y, style.size, style.face, sc.title);
        else if (legend.style == Style::Logo)
        {
            text(cr, legend.text, legend.x, legend.y, style.size, style.face, sc.logo);
            // A 1.5 px accent underline, 68 px wide, centred under the logo and 11 px below its
            // text line.
            cairo_rectangle(cr, legend.x - 34, legend.y + 11, 68, 1.5);
            setColour(cr, sc.accent);
            cairo_fill(cr);
        }
        else
            text(cr, legend.text, legend.x, legend.y, style.size, style.face, sc.caption, Align::Centre,
                 0.85);
    }
}

void pageBackground(cairo_t* cr, const Manifest& manifest, const Page& page, int width, int height,
                    const Scheme& sc)
{
    // Paint order matters: gradient, grain, sections, knob scales and labels, then legends, each
    // drawn over what came before.
    fillGradient(cr, 0, 0, width, height, sc.top, sc.bottom);
    grain(cr, width, height, 0.05);
    for (const Section& s : page.sections)
        section(cr, s, sc);
    for (const Control& c : page.controls)
    {
        const Size size = controlSize(manifest, c);
        // Only knobs get a scale. Its radius is half the smaller side of the knob's frame, and its
        // marks start 1 px outside that.
        if (c.kind == Kind::Knob)
            knobScale(cr, c.x + size.width / 2.0, c.y + size.height / 2.0,
                      std::min(size.width, size.height) / 2.0, sc.caption);
        controlLabel(cr, manifest, page, c, sc.caption, width, height);
    }
    legends(cr, page, sc);
}

void windowBackground(cairo_t* cr, const Manifest& manifest, const Page& page, int width, int height,
                      const Scheme& sc)
{
    pageBackground(cr, manifest, page, width, height, sc);
    // top bar
    fillGradient(cr, 0, 0, width, 33, hex(0x1b1c1f), hex(0x111214));
    cairo_rectangle(cr, 0, 33, width, 1);
    setColour(cr, sc.accent, 0.8);
    cairo_fill(cr);
    legends(cr, page, sc); // the logo sits on the bar
    // the page areas are recessed
    for (const Section& s : page.sections)
        if (s.left == 372 || s.left == 207)
        {
            roundedRect(cr, s.left + 0.5, s.top + 0.5, s.right - s.left - 1, s.bottom - s.top - 1, 5);
            setColour(cr, hex(0x000000), 0.35);
            cairo_fill(cr);
        }
    // One screw near each corner of the window.
    for (const auto& [x, y] : {std::pair{8, 42}, std::pair{width - 8, 42}, std::pair{8, height - 6},
                               std::pair{width - 8, height - 6}})
        screw(cr, x, y);
}

// A line starting with '#' is a heading: the '#' is dropped, and the line is drawn white and a
// little larger, with 2 px more space after it. An empty line still advances by step, leaving a
// gap.
void paragraph(cairo_t* cr, const std::vector<std::string_view>& lines, double x, double y, double step,
               Rgb colour)
{
    for (std::string_view line : lines)
    {
        const bool heading = !line.empty() && line[0] == '#';
        text(cr, heading ? line.substr(1) : line, x, y, heading ? 11 : 10.5,
             heading ? Face::SansBold : Face::Sans, heading ? hex(0xffffff) : colour, Align::Left);
        y += heading ? step + 2 : step;
    }
}

// The text is chosen by the page's name. A name not listed here gets no extra text, only its frame
// and labels.
void dialogText(cairo_t* cr, std::string_view name, int width, int height)
{
    const Rgb body = hex(0xd2d4d8);
    // Titles are centred across the dialog, 18 px down unless a caller gives another y.
    auto title = [&](std::string_view t, double y = 18)
    { text(cr, t, width / 2.0, y, 12, Face::SansBold, hex(0xffffff)); };
    if (name == "midi")
    {
        title("MIDI CONTROLLER");
        text(cr, "Parameter", 73, 80, 10, Face::Sans, body, Align::Left);
        text(cr, "Controller", 175, 66, 10, Face::Sans, body, Align::Left);
        text(cr, "Learn", 347, 102, 10, Face::Sans, body);
        text(cr, "MIDI controller assignment and learning are not available in this version.", width / 2.0,
             height - 14, 9, Face::Sans, hex(0x9a9da3));
    }
    else if (name == "information")
        title("PRESET INFORMATION", 24);
    else if (name == "help")
    {
        title("HOW TO PLAY VELTO", 20);
        paragraph(
            cr,
            {"#Editing",
             "Drag a knob, fader or dual knob up or right to raise its value, down or left to lower it.",
             "Shift or the right button gives fine steps (a dual knob: the right button); the wheel steps "
             "too.",
             "A dual knob holds two settings: its centre turns one, its outer ring the other.",
             "Click a switch to flip it; click a selector's cell to choose that position.",
             "",
             "#Default values",
             "Double-click a knob or fader, or Ctrl-click it or a dual knob, to bring back its stored "
             "default.",
             "Ctrl-click with the right button (or Ctrl+Shift-click) stores the current value as default.",
             "Options > Misc > Init settings from current settings makes the current values the defaults.",
             "",
             "#Presets",
             "Choose a bank, a group and a preset in the top bar; the arrow buttons (or the Up and Down "
             "keys,",
             "once the window has been clicked) step through the current group. INFO shows the preset's "
             "details.",
             "A and B hold two programs (the lit one plays); the middle button copies it into the other.",
             "",
             "#Pages",
             "The tabs above the right panel show the envelopes and LFOs, the mask sequencer or modulation.",
             "The tabs at the lower right show the keyboard, the effects or the arpeggiator.",
             "Rest the mouse on a knob, fader, switch or menu to see its name and value.",
             "",
             "#Mouse and keys on Linux",
             "Ctrl is the modifier named above; a Ctrl-click stays a left click. Ctrl+Super-click changes",
             "no value (it is the MIDI-learn gesture; this version has no MIDI learn).",
             "Options > Display sets the pop-ups, update speed, skin and knob set (a new skin or knob set",
             "shows when the plug-in is loaded again); Options > Misc sets the wheel step and sustain "
             "pedal."},
            40, 60, 17, body);
    }
    else if (name == "about")
    {
        // The logo sits left of the version label that the editor places at (340, 61).
        text(cr, "VELTO", 200, 60, 34, Face::SansBold, hex(0xffffff));
        text(cr, "Polyphonic analogue-modelled synthesizer", width / 2.0, 92, 12, Face::Sans, body);
        text(cr, "Version", 332, 69, 10, Face::Sans, hex(0x9a9da3), Align::Right);
        paragraph(cr,
                  {"#Velto " + aboutVersion() + " by Dorn-lab",
                   "Two oscillators with ring modulation and sync, noise, a chip-modelled voice filter",
                   "and a vowel equaliser, three envelopes, three LFOs, the rhythmic mask sequencer,",
                   "an arpeggiator, chorus, delay, phaser and a two-band equaliser.", "",
                   "Sixteen voices, eight layers per program, programs A and B.", "",
                   "Linux VST 2.4 instrument. Fonts: Liberation Sans (SIL Open Font License)."},
                  40, 130, 18, body);
    }
    else if (name == "new-preset")
    {
        title("NEW PRESET");
        text(cr, "Start from the init sound", 120, 70, 10, Face::Sans, body);
        text(cr, "Start from the current sound", 327, 70, 10, Face::Sans, body);
    }
    else if (name == "confirm")
    {
        title("DELETE");
        text(cr, "Delete the chosen preset or group? This cannot be undone.", width / 2.0, 55, 10.5,
             Face::Sans, body);
    }
    else if (name == "relaunch")
    {
        title("RESTART NEEDED");
        text(cr, "The new skin or knob set is used the next time the plug-in is loaded.", width / 2.0, 55,
             10.5, Face::Sans, body);
    }
    else if (name == "folder-error")
    {
        title("PRESET FOLDER");
        text(cr, "The user preset folder could not be found or created; presets cannot be saved.",
             width / 2.0, 55, 10.5, Face::Sans, body);
    }
    else if (name == "browser")
    {
        title("PRESET BROWSER", 12);
        // The browser's lower area is an inset field, 14.5 px from each side, that leaves room
        // below the title.
        insetField(cr, 14.5, 110.5, width - 29, height - 125, 4);
    }
}

// Dialogs take no scheme, so they look the same in every skin, and drawPanel passes them no
// variant.
void dialogBackground(cairo_t* cr, const Manifest& manifest, const Page& page, int width, int height)
{
    roundedRect(cr, 0.5, 0.5, width - 1, height - 1, 7);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.20, 0.21, 0.23);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.12, 0.125, 0.14);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    setColour(cr, hex(0x6e7178));
    cairo_stroke(cr);
    roundedRect(cr, 1.5, 1.5, width - 3, height - 3, 6);
    setColour(cr, hex(0x000000), 0.5);
    cairo_stroke(cr);
    // Dialog labels use one fixed light grey instead of a scheme caption colour.
    for (const Control& c : page.controls)
        controlLabel(cr, manifest, page, c, hex(0xc4c7cc), width, height);
    dialogText(cr, page.name, width, height);
}

} // namespace

// The box covers one frame of the control's picture at its position. A control whose picture is
// missing has no box.
std::optional<TextBox> controlBox(const Manifest& manifest, const Control& control)
{
    const Size size = controlSize(manifest, control);
    if (size.width == 0)
        return std::nullopt;
    return TextBox{double(control.x), double(control.y), double(control.x + size.width),
                   double(control.y + size.height)};
}

// Returns a box only for a label that found a free spot. A label left at its own place because it
// fit nowhere returns none, as does a hidden one.
std::optional<TextBox> labelBox(cairo_t* cr, const Manifest& manifest, const Page& page,
                                const Control& control, int width, int height)
{
    if (control.label.empty() || control.place == Place::None)
        return std::nullopt;
    const auto [spot, free] = placeLabel(cr, manifest, page, control, width, height);
    return free ? std::optional<TextBox>(spot.box) : std::nullopt;
}

// The box is centred on the legend's point, with the width measured in the legend's own size and
// face and the height spanning capitals only.
TextBox legendBox(cairo_t* cr, const Legend& legend)
{
    const LegendStyle style = legendStyle(legend.style);
    const double width = textWidth(cr, legend.text, style.size, style.face);
    const double half = style.size * kCapHalf;
    return {legend.x - width / 2, legend.y - half, legend.x + width / 2, legend.y + half};
}

bool isPanel(const Picture& picture)
{
    return picture.art == "window" || picture.art == "page" || picture.art == "dialog";
}

// The page is looked up by the picture's args. An unknown page draws nothing, and the picture
// keeps whatever its surface held. The variant picks the colour scheme for windows and pages only.
void drawPanel(cairo_t* cr, const Manifest& manifest, const Picture& picture, int variant)
{
    const Page* page = findPage(picture.args);
    if (!page)
        return;
    if (picture.art == "dialog")
        dialogBackground(cr, manifest, *page, picture.width, picture.height);
    else if (picture.art == "window")
        windowBackground(cr, manifest, *page, picture.width, picture.height, scheme(variant));
    else
        pageBackground(cr, manifest, *page, picture.width, picture.height, scheme(variant));
}

} // namespace velto::skinart
