// Drawing helpers of the picture generator: fonts, colours of the skins and control looks, and the shapes
// every picture is made of. Everything is drawn with fixed cairo settings so the output never varies.
#pragma once

#include "skin-art/layout.h"
#include "skin-art/manifest.h"

#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::skinart
{

struct Rgb
{
    double r, g, b;
};

Rgb hex(unsigned value);
Rgb mix(Rgb a, Rgb b, double t);

/// Colours of a background in one skin.
struct Scheme
{
    Rgb top, bottom;    // panel gradient
    Rgb section, edge;  // section panels and their outline
    Rgb title, caption; // section titles and control labels
    Rgb accent, logo;
};

const Scheme& scheme(int skin); // 0 Orange, 1 Rust, 2 Ice

/// Colours of a control picture: look 0 goes with Orange, look 1 with Rust and Ice (and the common ones).
struct Look
{
    Rgb lit;  // a lit lamp or a chosen cell
    Rgb glow; // halo around it
    Rgb face; // button face
    Rgb text; // unlit text
};

const Look& look(int variant);

enum class Face
{
    Sans,
    SansBold,
    Narrow,
    NarrowBold,
};

enum class Align
{
    Left,
    Centre,
    Right,
};

/// Loads the four faces from a folder of Liberation fonts; answers false when one is missing.
bool loadFonts(const std::string& folder, std::string& error);
void releaseFonts();

void setColour(cairo_t* cr, Rgb colour, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
/// Draws text with its vertical centre at y; answers the text width.
double text(cairo_t* cr, std::string_view s, double x, double y, double size, Face face, Rgb colour,
            Align align = Align::Centre, double alpha = 1.0);
double textWidth(cairo_t* cr, std::string_view s, double size, Face face);
/// As text, but a text wider than maxWidth is drawn in the narrow face of the same weight and, when still
/// too wide, smaller (down to 7 px), so that it is never cut by the picture's edge.
double fittedText(cairo_t* cr, std::string_view s, double x, double y, double size, Face face, Rgb colour,
                  double maxWidth, Align align = Align::Centre, double alpha = 1.0);
void led(cairo_t* cr, double cx, double cy, double r, bool lit, const Look& look);
/// A waveform or arrow symbol in the box.
void symbol(cairo_t* cr, std::string_view shape, double x, double y, double w, double h, Rgb colour,
            double width);
void insetField(cairo_t* cr, double x, double y, double w, double h, double r);
void raisedButton(cairo_t* cr, double x, double y, double w, double h, double r, const Look& look,
                  bool pressed);
std::vector<std::string> split(std::string_view s, char separator);

/// Draws one picture of the manifest in the given variant into a new surface of its size.
cairo_surface_t* drawPicture(const Manifest& manifest, const Picture& picture, int variant);

// The drawing of each kind of picture (controls_art.cpp, panels_art.cpp).
void drawControl(cairo_t* cr, const Picture& picture, int variant);
void drawPanel(cairo_t* cr, const Manifest& manifest, const Picture& picture, int variant);
bool isPanel(const Picture& picture);

/// The box a text covers on a picture, in its pixels (a text's box spans its capitals).
struct TextBox
{
    double left, top, right, bottom;
    /// Whether the two share more than a pixel each way; boxes that merely touch do not.
    bool overlaps(const TextBox& o) const
    {
        return left < o.right - 1 && o.left < right - 1 && top < o.bottom - 1 && o.top < bottom - 1;
    }
};

/// Where a page's background of that size draws the control's label: on the side its layout row names or,
/// when another control covers that spot or it would leave the picture, on the first free side (below,
/// right, above, left). Nothing when the control has no label or no side is free (the background then draws
/// it on its own side all the same).
std::optional<TextBox> labelBox(cairo_t* cr, const Manifest& manifest, const Page& page,
                                const Control& control, int width, int height);
/// The box of a legend (a title, a caption of its own or the logo) on its page's background.
TextBox legendBox(cairo_t* cr, const Legend& legend);
/// The box a control covers on its page: its picture's frame, or nothing without a picture.
std::optional<TextBox> controlBox(const Manifest& manifest, const Control& control);

/// Program version and vendor shown on the about panel.
void setAboutText(std::string version);
const std::string& aboutVersion();

} // namespace velto::skinart
