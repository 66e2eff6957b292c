/*
 * Builds one overview image of every file in the bundle. Each picture file gets a cell in a
 * 12-column grid, showing up to six sampled frames and a caption with its number, size and frame
 * count. Files holds each PNG read from the folder, reading a number at most once. blitFrame clips
 * one frame out of a strip. Pictures without a readable file leave their cell empty apart from the
 * caption.
 */
#include "skin-art/sheet.h"

#include "skin-art/art.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <memory>

namespace velto::skinart
{
namespace
{

// Lets unique_ptr destroy cairo surfaces, so each cached file and the sheet are released however
// the function ends.
struct SurfaceDeleter
{
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Names the files as main writes them: five digits below 100000, seven from there on.
std::string fileName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, number < 100000 ? "bmp%05d.png" : "bmp%07d.png", number);
    return name;
}

class Files
{
public:
    explicit Files(std::string folder) : folder_(std::move(folder)) {}

    // A file that is missing or cannot be read is cached as null. It is tried only once, and
    // blitFrame then draws nothing for it.
    cairo_surface_t* get(int number)
    {
        auto it = cache_.find(number);
        if (it == cache_.end())
        {
            Surface s(cairo_image_surface_create_from_png((folder_ + "/" + fileName(number)).c_str()));
            if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
                s.reset();
            it = cache_.emplace(number, std::move(s)).first;
        }
        return it->second.get();
    }

private:
    std::string folder_;
    std::map<int, Surface> cache_;
};

// Draws frame `frame` of a strip at (x, y).
void blitFrame(cairo_t* cr, cairo_surface_t* s, const Picture& p, int frame, double x, double y)
{
    // A null surface, which is a file that could not be read, leaves the cell blank.
    if (!s)
        return;
    const int fh = p.frameHeight();
    cairo_save(cr);
    // The clip keeps only one frame's rectangle. The source is shifted up by frame times the frame
    // height, so that frame lands at (x, y).
    cairo_rectangle(cr, x, y, p.width, fh);
    cairo_clip(cr);
    cairo_set_source_surface(cr, s, x, y - frame * fh);
    cairo_paint(cr);
    cairo_restore(cr);
}

bool writePng(cairo_surface_t* surface, const std::string& path)
{
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace

bool writeContactSheet(const Manifest& manifest, const std::string& folder, const std::string& path)
{
    Files files(folder);
    constexpr int kCell = 170, kColumns = 12, kThumb = 150;
    std::vector<std::pair<const Picture*, PictureFile>> all;
    for (const Picture& p : manifest.pictures)
        for (const PictureFile& f : filesOf(p))
            all.emplace_back(&p, f);
    // Rounded-up division gives enough rows: 25 files in 12 columns need 3 rows.
    const int rows = (static_cast<int>(all.size()) + kColumns - 1) / kColumns;
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kColumns * kCell, rows * kCell));
    cairo_t* cr = cairo_create(sheet.get());
    setColour(cr, hex(0x5a5c60));
    cairo_paint(cr);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const auto& [p, f] = all[i];
        const double cx = (i % kColumns) * kCell, cy = (i / kColumns) * kCell;
        cairo_surface_t* s = files.get(f.number);
        // At most six frames are shown. The scale fits them side by side with 4 px gaps into 150
        // px wide and 140 px high, and never enlarges. Example: 10 frames 40 px wide gives 6
        // shown, 6*40 + 20 = 260 px, so the scale is 150/260, about 0.58.
        const int shown = std::min(p->frames, 6);
        const int fh = p->frameHeight();
        const double scale =
            std::min({1.0, kThumb / double(p->width * shown + 4 * (shown - 1)), (kThumb - 10.0) / fh});
        cairo_save(cr);
        cairo_translate(cr, cx + 10, cy + 8);
        cairo_scale(cr, scale, scale);
        for (int k = 0; k < shown; ++k)
        {
            // Frames are spread evenly from first to last: 10 frames sampled 6 times gives 0, 1,
            // 3, 5, 7 and 9.
            const int frame = shown == 1 ? 0 : k * (p->frames - 1) / (shown - 1);
            // The gap is divided by the scale, so it stays 4 px on the sheet after scaling.
            blitFrame(cr, s, *p, frame, k * (p->width + 4 / scale), 0);
        }
        cairo_restore(cr);
        // The caption gives the file number, the frame size, and the frame count when there is
        // more than one frame.
        text(cr,
             std::to_string(f.number) + "  " + std::to_string(p->width) + "x" + std::to_string(fh) +
                 (p->frames > 1 ? " x" + std::to_string(p->frames) : ""),
             cx + 10, cy + kCell - 12, 10, Face::Sans, hex(0xffffff), Align::Left);
    }
    cairo_destroy(cr);
    return writePng(sheet.get(), path);
}

} // namespace velto::skinart
