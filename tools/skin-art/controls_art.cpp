// The control pictures: knobs and rings, faders, switches, buttons, fields, pad, grid and keyboard.
#include "skin-art/art.h"

#include <cmath>
#include <numbers>

namespace velto::skinart
{
namespace
{

// Knob pointer angle of a frame, radians clockwise from straight up: 270 degrees of travel.
double knobAngle(int frame, int frames)
{
    // Frame 0 points to -135 degrees and the last frame to +135 degrees, in even steps; for
    // example, with 5 frames, frame 2 gives -135 + 270 * 2 / 4 = 0, straight up. It needs at least
    // two frames, since it divides by frames - 1.
    return (-135.0 + 270.0 * frame / (frames - 1)) * std::numbers::pi / 180.0;
}

// Screen point at angle a (clockwise from up) and radius r.
void polar(double cx, double cy, double a, double r, double& x, double& y)
{
    // Screen y grows downward, so the cosine is subtracted. For example, a = 0 gives (cx, cy - r),
    // the top, and a = pi / 2 gives (cx + r, cy), the right.
    x = cx + std::sin(a) * r;
    y = cy - std::cos(a) * r;
}

// Draws one knob frame centred on (cx, cy) in this order: shadow, body, then the optional centre
// mark. Design 0 is the black knob; any other value gives the aluminium one.
void knobBody(cairo_t* cr, double cx, double cy, double r, double angle, int design, bool bipolar)
{
    const double pi2 = 2 * std::numbers::pi;
    // drop shadow
    cairo_pattern_t* shadow = cairo_pattern_create_radial(cx, cy + 1.5, r * 0.8, cx, cy + 1.5, r + 3);
    cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
    cairo_set_source(cr, shadow);
    cairo_arc(cr, cx, cy + 1.5, r + 3, 0, pi2);
    cairo_fill(cr);
    // cairo_set_source holds its own reference to the pattern, so our reference can be released
    // once the fill is done.
    cairo_pattern_destroy(shadow);

    double px, py;
    if (design == 0)
    {
        // machined black knob with a knurled skirt and a satin cap
        setColour(cr, hex(0x0c0c0d));
        cairo_arc(cr, cx, cy, r, 0, pi2);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1);
        // The 48 knurl ticks start at the pointer angle, so the knurling turns with the knob from
        // frame to frame. All ticks are collected into one path and stroked together below.
        for (int i = 0; i < 48; ++i)
        {
            const double a = angle + i * pi2 / 48;
            double x0, y0, x1, y1;
            polar(cx, cy, a, r - 2.5, x0, y0);
            polar(cx, cy, a, r - 0.5, x1, y1);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
        }
        setColour(cr, hex(0x3a3b3f), 0.9);
        cairo_stroke(cr);
        // The diagonal gradient is light at the top left and dark at the bottom right; the sheen
        // below adds a soft highlight offset toward the same corner.
        cairo_pattern_t* cap = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
        cairo_pattern_add_color_stop_rgb(cap, 0, 0.30, 0.31, 0.33);
        cairo_pattern_add_color_stop_rgb(cap, 1, 0.07, 0.07, 0.08);
        cairo_set_source(cr, cap);
        cairo_arc(cr, cx, cy, r - 3, 0, pi2);
        cairo_fill(cr);
        cairo_pattern_destroy(cap);
        cairo_pattern_t* sheen = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.45, 0, cx, cy, r - 3);
        cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.18);
        cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0);
        cairo_set_source(cr, sheen);
        cairo_arc(cr, cx, cy, r - 3, 0, pi2);
        cairo_fill(cr);
        cairo_pattern_destroy(sheen);
        double x0, y0;
        // The pointer runs from 0.28 r out to just inside the rim. Its width is r / 8 but never
        // under 2 px; for example, r = 24 gives 3.
        polar(cx, cy, angle, r * 0.28, x0, y0);
        polar(cx, cy, angle, r - 1.5, px, py);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, std::max(2.0, r / 8));
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, px, py);
        setColour(cr, hex(0xf4f1ea));
        cairo_stroke(cr);
    }
    else
    {
        // aluminium skirt knob with a dark cap and a pointer notch
        cairo_pattern_t* skirt = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
        cairo_pattern_add_color_stop_rgb(skirt, 0, 0.86, 0.87, 0.89);
        cairo_pattern_add_color_stop_rgb(skirt, 1, 0.47, 0.48, 0.51);
        cairo_set_source(cr, skirt);
        cairo_arc(cr, cx, cy, r, 0, pi2);
        cairo_fill(cr);
        cairo_pattern_destroy(skirt);
        cairo_set_line_width(cr, 1);
        setColour(cr, hex(0x1a1a1c), 0.9);
        cairo_arc(cr, cx, cy, r - 0.5, 0, pi2);
        cairo_stroke(cr);
        cairo_pattern_t* cap = cairo_pattern_create_radial(cx - r * 0.2, cy - r * 0.3, 0, cx, cy, r * 0.68);
        cairo_pattern_add_color_stop_rgb(cap, 0, 0.33, 0.34, 0.37);
        cairo_pattern_add_color_stop_rgb(cap, 1, 0.10, 0.10, 0.12);
        cairo_set_source(cr, cap);
        cairo_arc(cr, cx, cy, r * 0.68, 0, pi2);
        cairo_fill(cr);
        cairo_pattern_destroy(cap);
        double x0, y0;
        // The dark notch starts at 0.72 r, just outside the cap's 0.68 r, so it lies on the
        // aluminium skirt only.
        polar(cx, cy, angle, r * 0.72, x0, y0);
        polar(cx, cy, angle, r - 1.5, px, py);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, std::max(2.0, r / 7));
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, px, py);
        setColour(cr, hex(0x141416));
        cairo_stroke(cr);
        // A white line across the dark cap: the position reads at a glance, even on small knobs.
        polar(cx, cy, angle, r * 0.16, x0, y0);
        polar(cx, cy, angle, r * 0.6, px, py);
        cairo_set_line_width(cr, std::max(2.0, r / 7));
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, px, py);
        setColour(cr, hex(0xf4f1ea));
        cairo_stroke(cr);
    }
    // The mark is a small downward triangle whose tip sits 1 px above the rim at the top, where
    // the pointer of the middle frame points. drawKnob leaves extra margin for it.
    if (bipolar)
    {
        // centre mark above the knob
        setColour(cr, hex(0xdedbd4), 0.9);
        cairo_move_to(cr, cx - 2, cy - r - 3.5);
        cairo_line_to(cr, cx + 2, cy - r - 3.5);
        cairo_line_to(cr, cx, cy - r - 1);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void drawKnob(cairo_t* cr, const Picture& p, int design)
{
    // Frames are stacked vertically, each fh tall, and frame f is centred at f * fh + fh / 2.
    const int fh = p.frameHeight();
    const bool bipolar = p.args == "bipolar";
    // The radius is half the smaller side minus a margin, which is larger for bipolar knobs to fit
    // the centre mark. For example, width 40 and fh 44 give 20 - 3 = 17, or 15.5 when bipolar.
    const double r = std::min(p.width, fh) / 2.0 - (bipolar ? 4.5 : 3.0);
    for (int f = 0; f < p.frames; ++f)
        knobBody(cr, p.width / 2.0, f * fh + fh / 2.0, r, knobAngle(f, p.frames), design, bipolar);
}

// Angle (clockwise from up) of a ring value: the dual knob reads the ring clockwise from straight below.
double ringAngle(double value, bool inverted)
{
    // Value 0 lands at pi (straight below), and rising values move clockwise on screen, so 0.25
    // gives 1.5 pi, the left side. When inverted, 0.25 maps to 0.75, giving 2.5 pi, the right
    // side. Results above 2 pi are fine because polar only takes sin and cos.
    const double fromBelow = 2 * std::numbers::pi * (inverted ? 1 - value : value);
    return std::numbers::pi + fromBelow;
}

void drawRing5(cairo_t* cr, const Picture& p, int design)
{
    // Args are "cx,cy,inverted|label0,...,label4": the ring centre within the first frame, a flag
    // where "1" inverts the direction, and at least five labels.
    const std::vector<std::string> parts = split(p.args, '|');
    const std::vector<std::string> centre = split(parts[0], ',');
    const std::vector<std::string> labels = split(parts[1], ',');
    const double cx = std::stod(centre[0]), cy0 = std::stod(centre[1]);
    const bool inverted = centre[2] == "1";
    const int fh = p.frameHeight();
    const double radius = std::min(p.width, fh) / 2.0;
    // The lit colour depends on the design, matching the knob drawn for the same variant.
    const Rgb lit = design == 0 ? hex(0xfff6e6) : hex(0xe9f3ff);
    for (int f = 0; f < p.frames; ++f)
    {
        // The centre given in args belongs to the first frame, so each later frame shifts it down
        // by f * fh.
        const double cy = cy0 + f * fh;
        // the ring track between the knob and the marks
        cairo_set_line_width(cr, 5);
        setColour(cr, hex(0x0e0e10), 0.85);
        cairo_arc(cr, cx, cy, radius - 22, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
        // Each of the five marks sits at the middle of its fifth of the ring. For example, k = 0
        // gives value 0.1, which is angle 1.2 pi. Frame f lights mark f, so frames past the fifth
        // show no lit mark.
        for (int k = 0; k < 5; ++k)
        {
            const double a = ringAngle((k + 0.5) / 5, inverted);
            const bool on = k == f;
            double x, y;
            polar(cx, cy, a, radius - 22, x, y);
            cairo_arc(cr, x, y, on ? 3.2 : 1.8, 0, 2 * std::numbers::pi);
            setColour(cr, on ? lit : hex(0x6c6d72));
            cairo_fill(cr);
            // Labels sit 13 px further out than the dots, at radius - 9.
            polar(cx, cy, a, radius - 9, x, y);
            text(cr, labels[k], x, y, 9, on ? Face::SansBold : Face::Sans, on ? lit : hex(0x9c9da2));
        }
    }
}

void drawRing65(cairo_t* cr, const Picture& p, int design)
{
    // Args are just "cx,cy", the ring centre in the first frame.
    const std::vector<std::string> centre = split(p.args, ',');
    const double cx = std::stod(centre[0]), cy0 = std::stod(centre[1]);
    const int fh = p.frameHeight();
    const double r = std::min(p.width, fh) / 2.0 - 4.5;
    const Rgb lit = design == 0 ? hex(0xf4f1ea) : hex(0xd9ecff);
    for (int f = 0; f < p.frames; ++f)
    {
        const double cy = cy0 + f * fh;
        cairo_set_line_width(cr, 4);
        setColour(cr, hex(0x0d0d0f), 0.9);
        cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
        // Each frame's value runs from 0 to 1 across the frames. For example, with 65 frames,
        // frame 16 gives 0.25.
        const double v = static_cast<double>(f) / (p.frames - 1);
        // cairo angles run clockwise from the positive x axis; straight below is pi / 2
        if (f > 0)
        {
            cairo_set_line_width(cr, 2.5);
            setColour(cr, lit);
            cairo_arc(cr, cx, cy, r, std::numbers::pi / 2, std::numbers::pi / 2 + v * 2 * std::numbers::pi);
            cairo_stroke(cr);
        }
        double x, y;
        polar(cx, cy, ringAngle(v, false), r, x, y);
        cairo_arc(cr, x, y, 2.6, 0, 2 * std::numbers::pi);
        setColour(cr, f > 0 ? lit : hex(0x77787d));
        cairo_fill(cr);
    }
}

void drawFaderTrack(cairo_t* cr, const Picture& p, bool vertical)
{
    if (vertical)
    {
        const double cx = p.width / 2.0;
        cairo_set_line_width(cr, 1);
        // There are 11 ticks, spread from y = 6 to height - 6, and ticks 0, 5 and 10 are longer.
        // For example, height 112 gives ticks every 10 px from 6 to 106. Each y is rounded and
        // moved to a pixel centre so the 1 px lines stay sharp.
        for (int i = 0; i <= 10; ++i)
        {
            const double y = 6 + i * (p.height - 12) / 10.0;
            const double len = i % 5 == 0 ? 5 : 3;
            cairo_move_to(cr, 1, std::round(y) + 0.5);
            cairo_line_to(cr, 1 + len, std::round(y) + 0.5);
            cairo_move_to(cr, p.width - 1 - len, std::round(y) + 0.5);
            cairo_line_to(cr, p.width - 1, std::round(y) + 0.5);
        }
        setColour(cr, hex(0x8c8d92), 0.8);
        cairo_stroke(cr);
        // The slot is 5 px wide, centred between the two tick columns.
        insetField(cr, cx - 2.5, 3, 5, p.height - 6, 2.5);
    }
    else
        insetField(cr, 0.5, 2.5, p.width - 1, p.height - 5, 2.5);
}

void drawFaderHandle(cairo_t* cr, const Picture& p, const Look& lk, bool vertical)
{
    // The handle reuses the look's lit, glow and text colours with a fixed grey face, and is never
    // drawn pressed.
    raisedButton(cr, 0, 0, p.width, p.height, 2.5, Look{lk.lit, lk.glow, hex(0x6b6d72), lk.text}, false);
    cairo_set_line_width(cr, 1.5);
    setColour(cr, lk.lit);
    if (vertical)
    {
        cairo_move_to(cr, 2, p.height / 2.0);
        cairo_line_to(cr, p.width - 2, p.height / 2.0);
    }
    else
    {
        // A horizontal handle gets three vertical grip lines, 4 px apart and centred. A vertical
        // handle gets one centre line.
        for (int i = -1; i <= 1; ++i)
        {
            cairo_move_to(cr, p.width / 2.0 + i * 4, 2.5);
            cairo_line_to(cr, p.width / 2.0 + i * 4, p.height - 2.5);
        }
    }
    cairo_stroke(cr);
}

// A selector: cells of labels, one of them lit per frame.
void drawCells(cairo_t* cr, const Picture& p, const Look& lk, bool tabs)
{
    // Args are "orientation|litOrder|labels", where "h" means cells side by side and anything else
    // means stacked cells. Character f of litOrder is the digit of the cell lit in frame f, so it
    // needs at least one character per frame.
    const std::vector<std::string> parts = split(p.args, '|');
    const bool horizontal = parts[0] == "h";
    const std::string& litOrder = parts[1];
    std::vector<std::string> labels = split(parts[2], ',');
    // A tab strip names its pages: each cell shows the caption of the page its click opens.
    if (tabs)
        for (std::string& label : labels)
            if (const Page* page = findPage(label))
                label = std::string(page->tab);
    // Cells split the frame width (side by side) or the frame height (stacked) evenly among the
    // labels.
    const int n = static_cast<int>(labels.size());
    const int fh = p.frameHeight();
    const double cellW = horizontal ? static_cast<double>(p.width) / n : p.width;
    const double cellH = horizontal ? fh : static_cast<double>(fh) / n;
    // Short stacked cells give their text all of their height, so that it stays legible.
    const double size = std::min(9.0, horizontal ? cellH - 3 : cellH - 1);
    for (int f = 0; f < p.frames; ++f)
    {
        // A digit of n or more matches no cell, so that frame shows nothing lit.
        const int litCell = litOrder[f] - '0';
        const double top = f * fh;
        // Selectors get one sunk field behind all the cells of a frame. Tabs instead draw a raised
        // button per cell and skip the rest of the loop.
        if (!tabs)
            insetField(cr, 0.5, top + 0.5, p.width - 1, fh - 1, 3);
        for (int c = 0; c < n; ++c)
        {
            const double x = horizontal ? c * cellW : 0;
            const double y = top + (horizontal ? 0 : c * cellH);
            const bool on = c == litCell;
            if (tabs)
            {
                raisedButton(cr, x + 1, y + 1, cellW - 2, cellH - 2, 3, lk, on);
                if (on)
                {
                    // The lit tab gets a 2 px bar in the lit colour along its bottom edge.
                    roundedRect(cr, x + 3, y + cellH - 4.5, cellW - 6, 2, 1);
                    setColour(cr, lk.lit);
                    cairo_fill(cr);
                }
                const bool vertical = !horizontal;
                if (vertical)
                {
                    // Stacked tabs rotate their caption a quarter turn about the cell centre, so
                    // it reads along the cell's height.
                    cairo_save(cr);
                    cairo_translate(cr, x + cellW / 2, y + cellH / 2);
                    cairo_rotate(cr, -std::numbers::pi / 2);
                    text(cr, labels[c], 0, -1, 9, Face::NarrowBold, on ? lk.lit : lk.text);
                    cairo_restore(cr);
                }
                else
                    text(cr, labels[c], x + cellW / 2, y + cellH / 2 - 1, 9, Face::NarrowBold,
                         on ? lk.lit : lk.text);
                continue;
            }
            if (on)
            {
                roundedRect(cr, x + 2, y + 2, cellW - 4, cellH - 4, 2);
                setColour(cr, lk.lit, 0.16);
                cairo_fill(cr);
            }
            // Stacked cells at least 11 px tall get a lamp at x + 6, and their text is centred on
            // the rest of the cell, shifted 5 px right of the cell centre.
            if (!horizontal && cellH >= 11)
            {
                led(cr, x + 6, y + cellH / 2, 2, on, lk);
                text(cr, labels[c], x + (cellW + 10) / 2, y + cellH / 2, size, Face::NarrowBold,
                     on ? lk.lit : lk.text);
            }
            else
                text(cr, labels[c], x + cellW / 2, y + cellH / 2, size, Face::NarrowBold,
                     on ? lk.lit : lk.text);
            // A divider is drawn at the left edge of every side-by-side cell except the first.
            if (horizontal && c > 0)
            {
                cairo_set_line_width(cr, 1);
                cairo_move_to(cr, std::round(x) + 0.5, y + 4);
                cairo_line_to(cr, std::round(x) + 0.5, y + cellH - 4);
                setColour(cr, hex(0x45464b));
                cairo_stroke(cr);
            }
        }
    }
}

// A two-position switch: a lamp with its name in one of several shapes.
void drawLed(cairo_t* cr, const Picture& p, const Look& lk)
{
    // Args are "name|order|mode". Character f of order is '1' when frame f is on, and mode is
    // empty when absent.
    const std::vector<std::string> parts = split(p.args, '|');
    const std::string& name = parts[0];
    const std::string& order = parts[1];
    const std::string mode = parts.size() > 2 ? parts[2] : "";
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
    {
        const bool on = order[f] == '1';
        const double top = f * fh;
        // Modes "bar", "small" and "text" draw only their single element with no button behind it,
        // then move to the next frame.
        if (mode == "bar")
        {
            roundedRect(cr, 1.5, top + fh / 2.0 - 2, p.width - 3, 4, 2);
            setColour(cr, on ? lk.lit : hex(0x18191b));
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1);
            setColour(cr, hex(0x000000), 0.7);
            cairo_stroke(cr);
            continue;
        }
        if (mode == "small")
        {
            led(cr, p.width / 2.0, top + fh / 2.0, 3, on, lk);
            continue;
        }
        if (mode == "text")
        {
            text(cr, name, p.width / 2.0, top + fh / 2.0, 8, Face::NarrowBold, on ? lk.lit : lk.text);
            continue;
        }
        double x = 0, w = p.width;
        // "right" keeps only a 22 px button at the right edge of the picture. Every other mode
        // uses the full width.
        if (mode == "right")
        {
            x = p.width - 22;
            w = 22;
        }
        raisedButton(cr, x, top, w, fh, 3, lk, false);
        if (mode == "column")
        {
            led(cr, x + w / 2, top + 6, 2.2, on, lk);
            cairo_save(cr);
            cairo_translate(cr, x + w / 2, top + (fh + 10) / 2.0);
            cairo_rotate(cr, -std::numbers::pi / 2);
            text(cr, name, 0, 0, 8, Face::NarrowBold, on ? lk.lit : lk.text);
            cairo_restore(cr);
        }
        else if (name.empty())
            led(cr, x + w / 2, top + fh / 2.0, 2.6, on, lk);
        else
        {
            // The lamp and name are centred together as one group. The lamp sits 2 px into the
            // group and the text starts at 7. For example, w = 60 with 30 px of text gives total
            // 37, left 11.5, the lamp at 13.5 and the text from 18.5.
            const double size = fh >= 16 ? 9 : 8;
            const double textW = textWidth(cr, name, size, Face::NarrowBold);
            const double total = 7 + textW;
            const double left = x + (w - total) / 2;
            led(cr, left + 2, top + fh / 2.0, 2.2, on, lk);
            text(cr, name, left + 7, top + fh / 2.0, size, Face::NarrowBold,
                 on ? mix(lk.lit, lk.text, 0.2) : lk.text, Align::Left);
        }
    }
}

void drawWave(cairo_t* cr, const Picture& p, const Look& lk)
{
    const std::vector<std::string> parts = split(p.args, '|');
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
    {
        // Args are "symbolName|order", with order holding '1' for each frame drawn on.
        const bool on = parts[1][f] == '1';
        const double top = f * fh;
        raisedButton(cr, 0, top, p.width, fh, 3, lk, on);
        // The margin is a quarter of the smaller side, and the icon box is at most 14 x 8. For
        // example, width 30 and fh 20 give m = 5, iw = min(20, 14) = 14 and ih = min(10, 8) = 8.
        const double m = std::min(p.width, fh) * 0.25;
        const double iw = std::min(p.width - 2 * m, 14.0), ih = std::min(fh - 2 * m, 8.0);
        const double ix = (p.width - iw) / 2, iy = top + (fh - ih) / 2;
        // When on, the symbol is first drawn in the glow colour with 3.5 as its last argument,
        // under the main pass with 1.4.
        if (on)
        {
            cairo_save(cr);
            setColour(cr, lk.glow, 0.35);
            symbol(cr, parts[0], ix, iy, iw, ih, lk.glow, 3.5);
            cairo_restore(cr);
        }
        symbol(cr, parts[0], ix, iy, iw, ih, on ? mix(lk.lit, hex(0xffffff), 0.3) : lk.text, 1.4);
    }
}

void drawButton(cairo_t* cr, const Picture& p, const Look& lk)
{
    const std::vector<std::string> parts = split(p.args, '|');
    // Args are "caption" or "caption|toggle". Only frame 1 differs: it is sunk for a momentary
    // button and lit for a toggle. Frame 0 and any later frames are drawn idle.
    const bool toggle = parts.size() > 1 && parts[1] == "toggle";
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
    {
        const bool pressed = f == 1 && !toggle;
        const bool on = f == 1 && toggle;
        const double top = f * fh;
        raisedButton(cr, 1, top + 1, p.width - 2, fh - 2, 4, lk, pressed);
        const double size = fh >= 22 ? 10 : 9;
        // A pressed button's caption drops 1 px to follow the sunk face.
        const double shift = pressed ? 1 : 0;
        if (toggle)
        {
            // A toggle's state bar sits 7 px above the frame bottom, and its caption is raised 2
            // px to clear it.
            roundedRect(cr, 6, top + fh - 7, p.width - 12, 2.5, 1.2);
            setColour(cr, on ? lk.lit : hex(0x161719));
            cairo_fill(cr);
        }
        fittedText(cr, parts[0], p.width / 2.0, top + fh / 2.0 - (toggle ? 2 : 0) + shift, size,
                   Face::SansBold, on || pressed ? lk.lit : hex(0xe4e2dc), p.width - 8);
    }
}

// A lamp with its word: flat and sunk, never raised, and the same in every frame, so that it shows a state
// and never looks pressable.
void drawBadge(cairo_t* cr, const Picture& p, const Look& lk)
{
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
    {
        const double top = f * fh;
        // The field is inset 4.5 px top and bottom. The lamp is always lit, 7 px above the centre,
        // and the word sits 6 px below it.
        insetField(cr, 1.5, top + 4.5, p.width - 3, fh - 9, 3);
        led(cr, p.width / 2.0, top + fh / 2.0 - 7, 2.4, true, lk);
        fittedText(cr, p.args, p.width / 2.0, top + fh / 2.0 + 6, 8, Face::NarrowBold, lk.text, p.width - 6);
    }
}

void drawMenuButton(cairo_t* cr, const Picture& p, const Look& lk)
{
    const std::vector<std::string> parts = split(p.args, '|');
    // Args are "caption" or "caption|open". There is one picture, sunk and lit when open.
    const bool open = parts.size() > 1 && parts[1] == "open";
    raisedButton(cr, 0, 0, p.width, p.height, 4, lk, open);
    // The caption is centred 5 px left and limited to width - 16 so it clears the down arrow drawn
    // at width - 12.
    fittedText(cr, parts[0], p.width / 2.0 - 5, p.height / 2.0, p.height >= 22 ? 10 : 9, Face::SansBold,
               open ? lk.lit : hex(0xe4e2dc), p.width - 16);
    symbol(cr, "down", p.width - 12, p.height / 2.0 - 1.5, 6, 3.5, open ? lk.lit : lk.text, 1);
}

void drawField(cairo_t* cr, const Picture& p, const Look& lk)
{
    // Args "line" round the corners at 2 and anything else at 3. "open" also adds the lit outline
    // below.
    const double radius = p.args == "line" ? 2 : 3;
    insetField(cr, 0.5, 0.5, p.width - 1, p.height - 1, radius);
    if (p.args == "open")
    {
        // A menu whose list is open is outlined in the lit colour.
        roundedRect(cr, 1.5, 1.5, p.width - 3, p.height - 3, radius - 1);
        cairo_set_line_width(cr, 1);
        setColour(cr, lk.lit, 0.8);
        cairo_stroke(cr);
    }
}

void drawPad(cairo_t* cr, const Picture& p, const Look& lk)
{
    insetField(cr, 0.5, 0.5, p.width - 1, p.height - 1, 4);
    cairo_set_line_width(cr, 1);
    // Seven faint lines in each direction mark the eighths. Each is rounded to a pixel centre; for
    // example, width 100 puts the first at round(12.5) + 0.5 = 13.5.
    for (int i = 1; i < 8; ++i)
    {
        const double x = std::round(i * p.width / 8.0) + 0.5, y = std::round(i * p.height / 8.0) + 0.5;
        cairo_move_to(cr, x, 3);
        cairo_line_to(cr, x, p.height - 3);
        cairo_move_to(cr, 3, y);
        cairo_line_to(cr, p.width - 3, y);
    }
    setColour(cr, hex(0xffffff), 0.06);
    cairo_stroke(cr);
    // The centre cross is stroked again on top of the faint grid in the lit colour, so the middle
    // stands out.
    cairo_move_to(cr, std::round(p.width / 2.0) + 0.5, 3);
    cairo_line_to(cr, std::round(p.width / 2.0) + 0.5, p.height - 3);
    cairo_move_to(cr, 3, std::round(p.height / 2.0) + 0.5);
    cairo_line_to(cr, p.width - 3, std::round(p.height / 2.0) + 0.5);
    setColour(cr, lk.lit, 0.35);
    cairo_stroke(cr);
    if (p.args == "joystick")
    {
        text(cr, "H -", p.width / 4.0, p.height - 8, 8, Face::NarrowBold, lk.text, Align::Centre, 0.7);
        text(cr, "H +", 3 * p.width / 4.0, p.height - 8, 8, Face::NarrowBold, lk.text, Align::Centre, 0.7);
    }
}

void drawDot(cairo_t* cr, const Picture& p, const Look& lk)
{
    // "plus" keeps the lit colour; anything else mixes it with 0x5ab0ff at 0.6. The lamp fills the
    // picture less 2.5 px and is always on.
    const Look element{p.args == "plus" ? lk.lit : mix(lk.lit, hex(0x5ab0ff), 0.6), lk.glow, lk.face,
                       lk.text};
    led(cr, p.width / 2.0, p.height / 2.0, p.width / 2.0 - 2.5, true, element);
}

void drawGrid(cairo_t* cr, const Picture& p, const Look& lk)
{
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, p.height);
    // The fill darkens to 60% of the tint toward the bottom; "alt" picks a second tint.
    const Rgb tint = p.args == "alt" ? hex(0x10141a) : hex(0x121315);
    cairo_pattern_add_color_stop_rgb(fill, 0, tint.r, tint.g, tint.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, tint.r * 0.6, tint.g * 0.6, tint.b * 0.6);
    cairo_set_source(cr, fill);
    cairo_rectangle(cr, 0, 0, p.width, p.height);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, p.width - 1, p.height - 1);
    setColour(cr, lk.lit, 0.25);
    cairo_stroke(cr);
}

// White and black keys, with transparent notches where the neighbouring black keys lie.
struct KeyShape
{
    bool black;
    int leftNotch, rightNotch; // widths
};

// drawKey picks an entry by the number in args, so it must be 0 to 12. Entry 12 is a white key
// with no notches.
constexpr KeyShape kShapes[13] = {{false, 0, 10}, {true, 0, 0},   {false, 5, 5}, {true, 0, 0}, {false, 13, 0},
                                  {false, 0, 13}, {true, 0, 0},   {false, 4, 7}, {true, 0, 0}, {false, 7, 4},
                                  {true, 0, 0},   {false, 12, 0}, {false, 0, 0}};
// Notches run 115 px down from the top of a white key, so white key frames need to be taller than
// this.
constexpr int kNotchHeight = 115;

void whiteKey(cairo_t* cr, const KeyShape& s, double w, double top, double h, bool lit, bool prevLit,
              bool beforeLit, const Look& lk)
{
    // The save, restore and new path keep this path and the gradient source from leaking into
    // later drawing on the same context.
    cairo_save(cr);
    cairo_new_path(cr);
    // outline with the notches cut away
    cairo_move_to(cr, s.leftNotch + 0.5, top);
    cairo_line_to(cr, w - s.rightNotch - 0.5, top);
    cairo_line_to(cr, w - s.rightNotch - 0.5, top + kNotchHeight);
    cairo_line_to(cr, w - 1, top + kNotchHeight);
    cairo_line_to(cr, w - 1, top + h - 4);
    cairo_arc(cr, w - 4, top + h - 4, 3, 0, std::numbers::pi / 2);
    cairo_line_to(cr, 4, top + h - 1);
    cairo_arc(cr, 4, top + h - 4, 3, std::numbers::pi / 2, std::numbers::pi);
    cairo_line_to(cr, 1, top + kNotchHeight);
    cairo_line_to(cr, s.leftNotch + 0.5, top + kNotchHeight);
    cairo_close_path(cr);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, top + h);
    const Rgb ivory = hex(0xf3efe6), base = hex(0xd9d4c8);
    // A lit key is mixed toward the look's lit colour. The top 8% of the gradient is darkened to
    // 0.92 so the key's top edge reads as shaded.
    const Rgb a = lit ? mix(ivory, lk.lit, 0.55) : ivory, b = lit ? mix(base, lk.lit, 0.7) : base;
    cairo_pattern_add_color_stop_rgb(fill, 0, a.r * 0.92, a.g * 0.92, a.b * 0.92);
    cairo_pattern_add_color_stop_rgb(fill, 0.08, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, b.r, b.g, b.b);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    setColour(cr, hex(0x1c1c1e), 0.9);
    cairo_stroke(cr);
    // a lit neighbour throws its colour on the key's left edge
    if (prevLit && s.leftNotch > 0)
    {
        cairo_rectangle(cr, 1, top + kNotchHeight + 1, 3, 14);
        setColour(cr, lk.lit, 0.45);
        cairo_fill(cr);
    }
    if (beforeLit)
    {
        // The thin strip runs down the left edge from 16 px below the notch to 6 px above the
        // bottom.
        cairo_rectangle(cr, 1, top + kNotchHeight + 16, 1.5, h - kNotchHeight - 22);
        setColour(cr, lk.lit, 0.35);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void blackKey(cairo_t* cr, double w, double top, double h, bool lit, const Look& lk)
{
    // The body extends from 2 px above the frame top and is filled, then outlined in black.
    roundedRect(cr, 0.5, top - 2, w - 1, h + 1.5, 2);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, top + h);
    const Rgb t = lit ? mix(hex(0x2a2a2d), lk.lit, 0.55) : hex(0x2a2a2d);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.05, 0.05, 0.06);
    cairo_pattern_add_color_stop_rgb(fill, 0.85, t.r, t.g, t.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.08, 0.08, 0.09);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    setColour(cr, hex(0x000000));
    cairo_stroke(cr);
    // An inset highlight 3 px in from the sides and ending 10 px above the bottom is brighter when
    // the key is lit.
    roundedRect(cr, 3, top + 2, w - 6, h - 12, 1.5);
    setColour(cr, hex(0xffffff), lit ? 0.18 : 0.09);
    cairo_fill(cr);
}

void drawKey(cairo_t* cr, const Picture& p, const Look& lk)
{
    // Args hold the index into kShapes as a decimal number.
    const KeyShape& s = kShapes[std::stoi(p.args)];
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
    {
        const double top = f * fh;
        if (s.black)
        {
            // Black keys are lit only in frame 1; every other frame is dark.
            blackKey(cr, p.width, top, fh, f == 1, lk);
            continue;
        }
        // three pictures: dark, lit, lit after a lit key; eight: 4 x lit + 2 x before-previous + previous
        bool lit = false, prev = false, before = false;
        if (p.frames == 3)
        {
            lit = f >= 1;
            before = f == 2;
        }
        else
        {
            // With any frame count other than 3, frame bits are read as flags: 4 lit, 2 before, 1
            // prev. For example, frame 5 (binary 101) is lit with a lit left neighbour.
            lit = (f & 4) != 0;
            before = (f & 2) != 0;
            prev = (f & 1) != 0;
        }
        whiteKey(cr, s, p.width, top, fh, lit, prev, before, lk);
    }
}

void drawKeybed(cairo_t* cr, const Picture& p)
{
    cairo_rectangle(cr, 0, 0, p.width, p.height);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, p.height);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.05, 0.05, 0.055);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.11, 0.11, 0.12);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    // A 3 px strip across the top is painted over the gradient.
    cairo_rectangle(cr, 0, 0, p.width, 3);
    setColour(cr, hex(0x7a1f1f), 0.85); // felt strip
    cairo_fill(cr);
}

void drawLamp(cairo_t* cr, const Picture& p, const Look& lk)
{
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
        led(cr, p.width / 2.0, f * fh + fh / 2.0, std::min(p.width, fh) / 2.0 - 3, f == 1, lk);
}

void drawCurve(cairo_t* cr, const Picture& p, const Look& lk)
{
    insetField(cr, 0.5, 0.5, p.width - 1, p.height - 1, 3);
    // The tint covers from x = 27 and y = 3, leaving 6 px on the right and 5 px at the bottom.
    cairo_rectangle(cr, 27, 3, p.width - 33, p.height - 8);
    setColour(cr, lk.lit, 0.05);
    cairo_fill(cr);
}

void drawPopup(cairo_t* cr, const Picture& p)
{
    // The panel is filled at 0.92 alpha, so what lies under it still faintly shows, then outlined.
    roundedRect(cr, 0.5, 0.5, p.width - 1, p.height - 1, 4);
    setColour(cr, hex(0x0d0e10), 0.92);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColour(cr, hex(0x9a9ca2), 0.7);
    cairo_stroke(cr);
}

void drawRows(cairo_t* cr, const Picture& p, const Look& lk)
{
    const int fh = p.frameHeight();
    for (int f = 0; f < p.frames; ++f)
    {
        const double top = f * fh;
        cairo_rectangle(cr, 0, top, p.width, fh);
        // "header" and "alt" choose their own base shade. Frame 1 mixes the base with the lit
        // colour at 0.25, and each row ends in a dark 1 px line at its bottom.
        const Rgb base =
            p.args == "header" ? hex(0x3a3c42) : (p.args == "alt" ? hex(0x1b1c20) : hex(0x16171a));
        setColour(cr, f == 1 ? mix(base, lk.lit, 0.25) : base);
        cairo_fill(cr);
        cairo_move_to(cr, 0, top + fh - 0.5);
        cairo_line_to(cr, p.width, top + fh - 0.5);
        cairo_set_line_width(cr, 1);
        setColour(cr, hex(0x000000), 0.6);
        cairo_stroke(cr);
    }
}

} // namespace

// Picks the drawing by the picture's art name and draws nothing for a name it doesn't know. Common
// pictures always use look 1. The variant also chooses the knob and ring design, where 0 is the
// first design and anything else the second.
void drawControl(cairo_t* cr, const Picture& p, int variant)
{
    const Look& lk = look(p.set == PictureSet::Common ? 1 : variant);
    const std::string& art = p.art;
    if (art == "knob")
        drawKnob(cr, p, variant);
    else if (art == "ring5")
        drawRing5(cr, p, variant);
    else if (art == "ring65")
        drawRing65(cr, p, variant);
    else if (art == "vtrack" || art == "htrack")
        drawFaderTrack(cr, p, art == "vtrack");
    else if (art == "vhandle" || art == "hhandle")
        drawFaderHandle(cr, p, lk, art == "vhandle");
    else if (art == "cells" || art == "tabs")
        drawCells(cr, p, lk, art == "tabs");
    else if (art == "led")
        drawLed(cr, p, lk);
    else if (art == "wave")
        drawWave(cr, p, lk);
    else if (art == "button")
        drawButton(cr, p, lk);
    else if (art == "badge")
        drawBadge(cr, p, lk);
    else if (art == "menubtn")
        drawMenuButton(cr, p, lk);
    else if (art == "field")
        drawField(cr, p, lk);
    else if (art == "pad")
        drawPad(cr, p, lk);
    else if (art == "dot")
        drawDot(cr, p, lk);
    else if (art == "grid")
        drawGrid(cr, p, lk);
    else if (art == "key")
        drawKey(cr, p, lk);
    else if (art == "keybed")
        drawKeybed(cr, p);
    else if (art == "lamp")
        drawLamp(cr, p, lk);
    else if (art == "curve")
        drawCurve(cr, p, lk);
    else if (art == "popup")
        drawPopup(cr, p);
    else if (art == "rows")
        drawRows(cr, p, lk);
}

} // namespace velto::skinart
