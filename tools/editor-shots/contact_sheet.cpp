/*
 * Builds one PNG grid of screenshots. Each PNG is loaded into a cairo surface, and the largest
 * scaled width and height set one cell size for all. The pictures are painted scaled into up to
 * kColumns columns, and each name is drawn under its picture in a font read from a file through
 * FreeType. FontFile ties the FreeType face's lifetime to the cairo font face through user data.
 * Every failure ends with a reason in error and a false return.
 */
#include "editor-shots/contact_sheet.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace velto::shots
{
namespace
{

// E.g. an 800x600 picture fills a 256x192 cell: 800*0.32 = 256 and 600*0.32 = 192, truncated to
// int.
constexpr double kScale = 0.32;
constexpr int kColumns = 5;
constexpr int kCaptionHeight = 20;
constexpr int kGap = 10;

struct SurfaceDeleter
{
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A font file opened with FreeType for cairo (the system's font set is never asked). cairo keeps a font face
// after its last user lets go, and hands it back for a new FreeType face at the same address: the FreeType
// face is done only when cairo drops the font face, and the library that owns it lives with the process.
class FontFile
{
public:
    explicit FontFile(const std::string& path)
    {
        // Initialized once per process and never freed, because font faces that cairo keeps may
        // outlive every FontFile; a failed init resets it to null, so the next FontFile tries
        // again.
        static FT_Library library = nullptr;
        if (!library && FT_Init_FreeType(&library) != 0)
        {
            library = nullptr;
            return;
        }
        FT_Face ftFace = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &ftFace) != 0)
            return;
        cairoFace_ = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
        static const cairo_user_data_key_t kFreeTypeFace{};
        // The destroy callback runs FT_Done_Face when cairo finally frees the font face, not when
        // this FontFile is destroyed.
        if (cairo_font_face_set_user_data(cairoFace_, &kFreeTypeFace, ftFace,
                                          [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); }) !=
            CAIRO_STATUS_SUCCESS)
        {
            // Without the user data nothing would free ftFace, so both the cairo face and the
            // FreeType face are freed here and face() stays null.
            cairo_font_face_destroy(cairoFace_);
            cairoFace_ = nullptr;
            FT_Done_Face(ftFace);
        }
    }
    ~FontFile()
    {
        // Drops only this reference; cairo may still hold the face.
        if (cairoFace_)
            cairo_font_face_destroy(cairoFace_);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    cairo_font_face_t* face() const { return cairoFace_; }

private:
    cairo_font_face_t* cairoFace_ = nullptr;
};

} // namespace

bool writeContactSheet(const std::vector<Shot>& shots, const std::string& fontFile, const std::string& path,
                       std::string& error)
{
    if (shots.empty())
    {
        error = "no pictures for " + path;
        return false;
    }
    const FontFile font(fontFile);
    if (!font.face())
    {
        error = "cannot read the font " + fontFile;
        return false;
    }
    std::vector<Surface> pictures;
    int cellWidth = 0;
    int cellHeight = 0;
    for (const Shot& shot : shots)
    {
        // cairo returns an error surface rather than null for an unreadable file, so the status is
        // checked; Surface destroys it either way.
        Surface picture(cairo_image_surface_create_from_png(shot.file.c_str()));
        if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS)
        {
            error = "cannot read " + shot.file;
            return false;
        }
        cellWidth =
            std::max(cellWidth, static_cast<int>(cairo_image_surface_get_width(picture.get()) * kScale));
        cellHeight =
            std::max(cellHeight, static_cast<int>(cairo_image_surface_get_height(picture.get()) * kScale));
        pictures.push_back(std::move(picture));
    }
    const int count = static_cast<int>(pictures.size());
    // E.g. 7 shots with 256x192 cells: columns = min(5, 7) = 5, rows = (7 + 4) / 5 = 2, width = 10
    // + 5 * 266 = 1340, height = 10 + 2 * (192 + 20 + 10) = 454.
    const int columns = std::min(kColumns, count);
    const int rows = (count + columns - 1) / columns;
    const int width = kGap + columns * (cellWidth + kGap);
    const int height = kGap + rows * (cellHeight + kCaptionHeight + kGap);
    // No alpha channel; the whole surface is painted with the background colour before anything
    // else.
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.17);
    cairo_paint(cr);
    cairo_set_font_face(cr, font.face());
    cairo_set_font_size(cr, 12.0);
    for (int i = 0; i < count; ++i)
    {
        const double x = kGap + (i % columns) * (cellWidth + kGap);
        const double y = kGap + (i / columns) * (cellHeight + kCaptionHeight + kGap);
        // save and restore confine the translate and scale to the picture, so the caption below is
        // drawn in unscaled sheet coordinates.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, kScale, kScale);
        cairo_set_source_surface(cr, pictures[static_cast<std::size_t>(i)].get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        // The caption baseline sits 14 px under the cell's picture area, inside the kCaptionHeight
        // strip.
        cairo_move_to(cr, x, y + cellHeight + 14);
        cairo_show_text(cr, shots[static_cast<std::size_t>(i)].name.c_str());
    }
    // The drawing context is destroyed before writing; the sheet surface is still owned by the
    // Surface.
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace velto::shots
