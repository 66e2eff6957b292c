/*
 * Draws the pieces that the skin pictures are made of: text in four Liberation faces, rounded
 * boxes, lamps, waveform symbols, inset fields and buttons, all with fixed cairo settings.
 * loadFonts must succeed before any text helper runs, because each one reads its face from
 * gCairoFaces. textWidth also leaves that face and size set on the context, and text then draws
 * with them. drawPicture makes a transparent image surface of the picture's size and passes it to
 * the panel or control drawing.
 */
#include "skin-art/art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <numbers>

namespace velto::skinart
{
namespace
{

// cairo keeps a font face after its last user lets go, and hands it back for a new FreeType face at the
// same address: each FreeType face is therefore done only when cairo drops the font face made on it, and
// the library that owns the faces lives as long as the process.
FT_Library gLibrary = nullptr;
// Indexed by the Face enum, in the same order as the file names in loadFonts; the entries are null
// until loadFonts fills them and again after releaseFonts.
std::array<cairo_font_face_t*, 4> gCairoFaces{};
// Holds its initial value until setAboutText replaces it.
std::string gVersion = "0.0.0";

// Indexed by skin number through scheme(); the fields follow Scheme's order: gradient top and
// bottom, section and edge, title and caption, accent and logo.
const std::array<Scheme, 3> kSchemes = {{
    // Orange: graphite with amber titles
    {hex(0x34353a), hex(0x242529), hex(0x2c2d32), hex(0x4a4b52), hex(0xff9126), hex(0xd8d5cc), hex(0xff8a1c),
     hex(0xf2efe8)},
    // Rust: oxblood and copper
    {hex(0x4a2c24), hex(0x2f1b16), hex(0x3d241e), hex(0x6a4236), hex(0xe8824f), hex(0xf0e2d4), hex(0xd96a3a),
     hex(0xf6e6d8)},
    // Ice: cold slate and frost blue
    {hex(0x33414f), hex(0x1f2a35), hex(0x2a3744), hex(0x4d6175), hex(0x8ad8ff), hex(0xe2eef7), hex(0x6cc8f5),
     hex(0xf0f8ff)},
}};

/// A cairo face over a FreeType face of the file, which cairo frees with it; null when the file does not
/// load.
cairo_font_face_t* openFace(const std::string& path)
{
    FT_Face ftFace = nullptr;
    if (FT_New_Face(gLibrary, path.c_str(), 0, &ftFace) != 0)
        return nullptr;
    // The cairo face does not take over the FreeType face, so the user data below ties
    // FT_Done_Face to the moment cairo frees this font face.
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    // Only the key's address matters to cairo, so one static key serves every face made here.
    static const cairo_user_data_key_t kFreeTypeFace{};
    if (cairo_font_face_set_user_data(face, &kFreeTypeFace, ftFace,
                                      [](void* data)
                                      { FT_Done_Face(static_cast<FT_Face>(data)); }) != CAIRO_STATUS_SUCCESS)
    {
        // On failure no destroy callback is attached, so the FreeType face has to be freed by hand
        // after the cairo face is dropped.
        cairo_font_face_destroy(face);
        FT_Done_Face(ftFace);
        return nullptr;
    }
    return face;
}

// Indexed through look(): entry 0 for variant 0, entry 1 for every other variant; the fields are
// lit, glow, face and text.
const std::array<Look, 2> kLooks = {{
    {hex(0xff8a1c), hex(0xff6a00), hex(0x2e2f33), hex(0xa9a69f)},
    {hex(0xf4f7fa), hex(0xa8d4ff), hex(0x2b2e33), hex(0xa3a8ae)},
}};

cairo_font_face_t* face(Face f)
{
    return gCairoFaces[static_cast<int>(f)];
}

void setFont(cairo_t* cr, double size, Face f)
{
    cairo_set_font_face(cr, face(f));
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // With metrics hinting off, advances are not rounded to whole pixels, so textWidth gives the
    // same fractional widths that are used for alignment.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    // cairo copies the options into the context, so the local object can be destroyed right after.
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

} // namespace

Rgb hex(unsigned value)
{
    // For example 0xff8000 gives r = 1, g = 128/255 ≈ 0.502 and b = 0; bits above the low 24 are
    // ignored.
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

Rgb mix(Rgb a, Rgb b, double t)
{
    // This is linear interpolation per channel: t = 0 gives a, t = 1 gives b, and mix(x, white,
    // 0.55) moves x 55% of the way to white.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

const Scheme& scheme(int skin)
{
    // Any skin outside 0..2 falls back to the first scheme.
    return kSchemes[skin >= 0 && skin < 3 ? skin : 0];
}

const Look& look(int variant)
{
    return kLooks[variant == 0 ? 0 : 1];
}

bool loadFonts(const std::string& folder, std::string& error)
{
    static const char* const kFiles[4] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                          "LiberationSansNarrow-Regular.ttf",
                                          "LiberationSansNarrow-Bold.ttf"};
    // The FreeType library is started once and kept across later calls; if it fails to start, the
    // pointer is reset so that the next call tries again.
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0)
    {
        gLibrary = nullptr;
        error = "cannot start FreeType";
        return false;
    }
    // Faces from an earlier load are dropped first, so loading twice does not keep two sets alive.
    releaseFonts();
    for (int i = 0; i < 4; ++i)
    {
        const std::string path = folder + "/" + kFiles[i];
        gCairoFaces[i] = openFace(path);
        // The first file that fails stops the loop; faces opened before it stay in gCairoFaces.
        if (!gCairoFaces[i])
        {
            error = "cannot load " + path;
            return false;
        }
    }
    return true;
}

void releaseFonts()
{
    for (cairo_font_face_t*& face : gCairoFaces)
    {
        // Destroying only drops this reference; cairo frees the FreeType face once no other user
        // holds the font face.
        if (face)
            cairo_font_face_destroy(face);
        face = nullptr;
    }
}

void setColour(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is clamped to half the shorter side: with w = 20, h = 10 and r = 8, r becomes 5
    // and the short ends turn into semicircles.
    r = std::min(r, std::min(w, h) / 2);
    const double pi = std::numbers::pi;
    // A new sub-path keeps the box from joining whatever path is already on the context, so
    // several boxes can be filled together.
    cairo_new_sub_path(cr);
    // The corners are traced clockwise in cairo's downward y space, starting at the top right;
    // each arc is joined to the previous one by a straight edge.
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

double textWidth(cairo_t* cr, std::string_view s, double size, Face f)
{
    setFont(cr, size, f);
    const std::string str(s);
    cairo_text_extents_t extents;
    // This also leaves the face and size set on cr, and text() relies on that when it shows the
    // string.
    cairo_text_extents(cr, str.c_str(), &extents);
    // It returns the advance, which includes the side bearings, rather than the ink width, so
    // strings placed one after another line up.
    return extents.x_advance;
}

double text(cairo_t* cr, std::string_view s, double x, double y, double size, Face f, Rgb colour, Align align,
            double alpha)
{
    // An empty string returns before anything on the context is changed.
    if (s.empty())
        return 0;
    const double width = textWidth(cr, s, size, f);
    const std::string str(s);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    double left = x;
    if (align == Align::Centre)
        left = x - width / 2;
    else if (align == Align::Right)
        left = x - width;
    // Cap height of the Liberation faces is about 0.73 em: centre capitals on y.
    cairo_move_to(cr, std::round(left * 2) / 2, std::round(y + size * 0.36));
    setColour(cr, colour, alpha);
    cairo_show_text(cr, str.c_str());
    // This clears the current point that show_text leaves behind, so the next path does not start
    // from the end of the text.
    cairo_new_path(cr);
    return width;
}

double fittedText(cairo_t* cr, std::string_view s, double x, double y, double size, Face f, Rgb colour,
                  double maxWidth, Align align, double alpha)
{
    constexpr double kSmallest = 7.0;
    // Text that already fits is drawn unchanged; only over-wide text first changes to the narrow
    // face of the same weight, while faces that are already narrow stay.
    if (textWidth(cr, s, size, f) > maxWidth)
    {
        if (f == Face::Sans)
            f = Face::Narrow;
        else if (f == Face::SansBold)
            f = Face::NarrowBold;
        // The size shrinks in half-pixel steps until the text fits or the size is 7 or less. From
        // 10 the sizes go 9.5, 9, and so on; if it still does not fit, the text is drawn at the
        // last size tried.
        while (size > kSmallest && textWidth(cr, s, size, f) > maxWidth)
            size -= 0.5;
    }
    return text(cr, s, x, y, size, f, colour, align, alpha);
}

void led(cairo_t* cr, double cx, double cy, double r, bool lit, const Look& lk)
{
    const double pi2 = 2 * std::numbers::pi;
    if (lit)
    {
        // The halo fades from 55% glow at half the radius to nothing at 2.6 radii and is painted
        // before the body, so the body covers its centre.
        cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, r * 0.5, cx, cy, r * 2.6);
        cairo_pattern_add_color_stop_rgba(halo, 0, lk.glow.r, lk.glow.g, lk.glow.b, 0.55);
        cairo_pattern_add_color_stop_rgba(halo, 1, lk.glow.r, lk.glow.g, lk.glow.b, 0);
        cairo_set_source(cr, halo);
        cairo_arc(cr, cx, cy, r * 2.6, 0, pi2);
        cairo_fill(cr);
        cairo_pattern_destroy(halo);
    }
    // A near-black disc one pixel wider than the lamp forms its rim in both states.
    setColour(cr, hex(0x0b0b0c), 0.9);
    cairo_arc(cr, cx, cy, r + 1, 0, pi2);
    cairo_fill(cr);
    // The inner circle of the gradient is shifted up and to the left, which puts the highlight on
    // that side of the lamp.
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
    const Rgb centre = lit ? mix(lk.lit, hex(0xffffff), 0.55) : hex(0x4a4b4f);
    const Rgb rim = lit ? lk.lit : hex(0x1e1f22);
    cairo_pattern_add_color_stop_rgb(body, 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(body, 1, rim.r, rim.g, rim.b);
    cairo_set_source(cr, body);
    cairo_arc(cr, cx, cy, r, 0, pi2);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
}

void symbol(cairo_t* cr, std::string_view shape, double x, double y, double w, double h, Rgb colour,
            double width)
{
    // Line width, joins, caps and source are set inside save/restore, so the caller's settings
    // come back after the symbol.
    cairo_save(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, colour);
    const double top = y, bottom = y + h, mid = y + h / 2, right = x + w;
    // Each shape is matched by its exact name; an unknown name builds no path, so the stroke at
    // the end draws nothing.
    if (shape == "saw")
    {
        cairo_move_to(cr, x, bottom);
        cairo_line_to(cr, x + w / 2, top);
        cairo_line_to(cr, x + w / 2, bottom);
        cairo_line_to(cr, right, top);
    }
    else if (shape == "ramp")
    {
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x + w / 2, bottom);
        cairo_line_to(cr, x + w / 2, top);
        cairo_line_to(cr, right, bottom);
    }
    else if (shape == "triangle")
    {
        cairo_move_to(cr, x, mid);
        cairo_line_to(cr, x + w / 4, top);
        cairo_line_to(cr, x + 3 * w / 4, bottom);
        cairo_line_to(cr, right, mid);
    }
    else if (shape == "square")
    {
        cairo_move_to(cr, x, bottom);
        cairo_line_to(cr, x, top);
        cairo_line_to(cr, x + w / 2, top);
        cairo_line_to(cr, x + w / 2, bottom);
        cairo_line_to(cr, right, bottom);
        cairo_line_to(cr, right, top);
    }
    else if (shape == "pulse")
    {
        cairo_move_to(cr, x, bottom);
        cairo_line_to(cr, x, top);
        cairo_line_to(cr, x + w * 0.25, top);
        cairo_line_to(cr, x + w * 0.25, bottom);
        cairo_line_to(cr, right, bottom);
        cairo_line_to(cr, right, top);
    }
    else if (shape == "sine")
    {
        // The 25 points cover one full period; the curve first rises, since y grows downward.
        for (int i = 0; i <= 24; ++i)
        {
            const double t = i / 24.0;
            const double py = mid - std::sin(t * 2 * std::numbers::pi) * h / 2;
            if (i == 0)
                cairo_move_to(cr, x + t * w, py);
            else
                cairo_line_to(cr, x + t * w, py);
        }
    }
    else if (shape == "sh")
    {
        // Each level is a fraction of h measured from the top; every step is w/5 wide, and each
        // step after the first is joined to the one before by a vertical line.
        const double levels[] = {0.6, 0.1, 0.85, 0.35, 0.7};
        for (int i = 0; i < 5; ++i)
        {
            const double py = top + levels[i] * h;
            if (i == 0)
                cairo_move_to(cr, x, py);
            else
                cairo_line_to(cr, x + i * w / 5, py);
            cairo_line_to(cr, x + (i + 1) * w / 5, py);
        }
    }
    else if (shape == "up" || shape == "down")
    {
        const bool up = shape == "up";
        cairo_move_to(cr, x, up ? bottom : top);
        cairo_line_to(cr, x + w / 2, up ? top : bottom);
        cairo_line_to(cr, right, up ? bottom : top);
        // Arrows are closed and filled rather than stroked, so this branch restores the context
        // and returns on its own.
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void insetField(cairo_t* cr, double x, double y, double w, double h, double r)
{
    roundedRect(cr, x, y, w, h, r);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.035, 0.037, 0.042);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.085, 0.09, 0.1);
    cairo_set_source(cr, fill);
    // fill_preserve keeps the same rounded path for the black outline stroked next.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    // The line width set here also serves the lower-edge highlight; neither it nor the source is
    // restored afterwards.
    cairo_set_line_width(cr, 1);
    setColour(cr, hex(0x000000), 0.8);
    cairo_stroke(cr);
    // light catch on the lower edge
    cairo_move_to(cr, x + r, y + h - 0.5);
    cairo_line_to(cr, x + w - r, y + h - 0.5);
    setColour(cr, hex(0xffffff), 0.12);
    cairo_stroke(cr);
}

void raisedButton(cairo_t* cr, double x, double y, double w, double h, double r, const Look& lk, bool pressed)
{
    // Insetting by half a pixel puts the 1-pixel outline on whole pixels, so it stays sharp.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
    const Rgb hi = mix(lk.face, hex(0xffffff), pressed ? 0.04 : 0.16);
    const Rgb lo = mix(lk.face, hex(0x000000), pressed ? 0.1 : 0.35);
    // When pressed, the gradient is reversed and its contrast reduced, so the button reads as
    // pushed in.
    cairo_pattern_add_color_stop_rgb(fill, 0, pressed ? lo.r : hi.r, pressed ? lo.g : hi.g,
                                     pressed ? lo.b : hi.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, pressed ? hi.r : lo.r, pressed ? hi.g : lo.g,
                                     pressed ? hi.b : lo.b);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    setColour(cr, hex(0x000000), 0.85);
    cairo_stroke(cr);
    if (!pressed)
    {
        cairo_move_to(cr, x + r + 1, y + 1.5);
        cairo_line_to(cr, x + w - r - 1, y + 1.5);
        setColour(cr, hex(0xffffff), 0.18);
        cairo_stroke(cr);
    }
}

std::vector<std::string> split(std::string_view s, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // An empty string gives one empty part, and "a,,b" gives "a", "" and "b"; a separator at the
    // end adds a final empty part.
    while (true)
    {
        const std::size_t at = s.find(separator, start);
        parts.emplace_back(
            s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            break;
        start = at + 1;
    }
    return parts;
}

cairo_surface_t* drawPicture(const Manifest& manifest, const Picture& picture, int variant)
{
    // An ARGB32 image surface starts fully transparent; the caller owns the returned surface and
    // must destroy it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    if (isPanel(picture))
        drawPanel(cr, manifest, picture, variant);
    else
        drawControl(cr, picture, variant);
    cairo_destroy(cr);
    // Flushing completes cairo's pending drawing, so the pixel data can be read or written out
    // directly.
    cairo_surface_flush(surface);
    return surface;
}

void setAboutText(std::string version)
{
    gVersion = std::move(version);
}

const std::string& aboutVersion()
{
    // The reference points to the stored string, so it shows any later setAboutText.
    return gVersion;
}

} // namespace velto::skinart
