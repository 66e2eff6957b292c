#include "tools/skin-art/sheet.h"

#include "tools/skin-art/art.h"
#include "tools/skin-art/layout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace velto::skinart
{
namespace
{

struct SurfaceDeleter
{
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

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
    if (!s)
        return;
    const int fh = p.frameHeight();
    cairo_save(cr);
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

int sampleFrame(int tag, int frames)
{
    return frames <= 1 ? 0 : (tag * 37 + 11) % frames;
}

// The keys of the on-screen keyboard, laid out as the control lays them out: advance, notch and image offset.
void drawKeys(cairo_t* cr, const Manifest& m, Files& files, int skin, double left, double top)
{
    const double advance[13] = {16, 16, 16, 16, 12, 16, 14, 14, 14, 16, 14, 14, 25};
    const int leftNotch[13] = {0, 0, 5, 0, 13, 0, 0, 4, 0, 7, 0, 12, 0};
    const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    const int lit[] = {12, 16, 19, 31}; // a chord, to show lit keys
    for (int pass = 0; pass < 2; ++pass)
    {
        double x = 0;
        for (int i = 0; i < 49; ++i)
        {
            const int k = i % 12;
            const int shape = i == 48 ? 12 : k;
            const Picture* p = m.find(4100 + shape);
            const bool isLit = std::find(std::begin(lit), std::end(lit), i) != std::end(lit);
            if (p && black[k] == (pass == 0))
            {
                const int frame = isLit ? (p->frames == 8 ? 4 : 1) : 0;
                blitFrame(cr, files.get(fileNumber(*p, skin, 0)), *p, frame,
                          std::floor(left + x - leftNotch[shape] + 0.5), top);
            }
            x += advance[shape];
        }
    }
}

void drawControl(cairo_t* cr, const Manifest& m, Files& files, const Control& c, int skin, int knobSet,
                 double ox, double oy, int pageFrame)
{
    const RecordPictures rec = recordPictures(c.kind, c.record);
    const Picture* first = rec.first >= 0 ? m.find(rec.first) : nullptr;
    const double x = ox + c.x, y = oy + c.y;
    switch (c.kind)
    {
    case Kind::Keyboard:
        drawKeys(cr, m, files, skin, x, y);
        return;
    case Kind::Fader:
    {
        const Picture* track = m.find(rec.second);
        if (!track || !first)
            return;
        blitFrame(cr, files.get(fileNumber(*track, skin, knobSet)), *track, 0, x, y);
        const double v = ((c.tag * 29) % 100) / 100.0;
        if (first->width >= track->width) // the scroll handle at zoom 1 covers the whole track
            blitFrame(cr, files.get(fileNumber(*first, skin, knobSet)), *first, 0, x, y);
        else
        {
            const double travel = track->height - first->height;
            blitFrame(cr, files.get(fileNumber(*first, skin, knobSet)), *first, 0, x,
                      y + std::floor((1 - v) * travel));
        }
        return;
    }
    case Kind::Dual:
    {
        static const int centres[4][2] = {{52, 49}, {57, 55}, {35, 33}, {35, 33}};
        const Picture* strip = m.find(rec.second);
        if (!first || !strip)
            return;
        blitFrame(cr, files.get(fileNumber(*first, skin, knobSet)), *first, sampleFrame(c.tag, first->frames),
                  x, y);
        const int* centre = centres[c.record];
        blitFrame(cr, files.get(fileNumber(*strip, skin, knobSet)), *strip,
                  sampleFrame(c.tag + 3, strip->frames), x + centre[0] - strip->width / 2,
                  y + centre[1] - strip->frameHeight() / 2);
        return;
    }
    case Kind::Pad:
        if (first)
        {
            blitFrame(cr, files.get(fileNumber(*first, skin, knobSet)), *first, 0, x, y);
            for (int id : {112, 111})
                if (const Picture* dot = m.find(id))
                    blitFrame(cr, files.get(fileNumber(*dot, skin, knobSet)), *dot, 0,
                              x + (id == 112 ? 0.3 : 0.7) * first->width - 7, y + 0.4 * first->height - 7);
        }
        return;
    default:
        break;
    }
    if (!first)
        return;
    int frame = 0;
    if (c.kind == Kind::Knob || c.kind == Kind::Selector || c.kind == Kind::Toggle)
        frame = sampleFrame(c.tag, first->frames);
    if (c.tag == 225 || c.tag == 226) // the page tabs show the attached pages
        frame = pageFrame;
    blitFrame(cr, files.get(fileNumber(*first, skin, knobSet)), *first, frame, x, y);
    if (c.kind == Kind::Menu || c.kind == Kind::Label || c.kind == Kind::Field)
    {
        // what the option menus and labels print over their fields
        static const std::map<int, std::string_view> samples = {
            {336, "Factory"},
            {337, "Leads"},
            {338, "Glass Bells"},
            {331, "Bank"},
            {330, "Type"},
            {204, "EQ LP 12"},
            {220, "Unison Off"},
            {219, "POLY Reset"},
            {221, "16"},
            {222, "2"},
            {223, "Free"},
            {224, "c c c c"},
            {451, "Soft glassy bells with a slow vowel sweep."},
            {452, "Mod wheel opens the filter; aftertouch adds vibrato."}};
        auto it = samples.find(c.tag);
        std::string_view s = it != samples.end() ? it->second : std::string_view{};
        if (c.kind == Kind::Menu && c.record == 9)
            s = c.tag >= 207 && c.tag <= 217 && c.tag % 2 == 1 ? "LFO1" : "Osc1 Freq";
        if (!s.empty())
        {
            const double size =
                c.record == 9 ? 9 : (c.record == 14 || c.record == 2 || c.record == 7 ? 11 : 12);
            text(cr, s, x + 4, y + first->frameHeight() / 2.0, size,
                 c.record == 9 ? Face::Narrow : Face::Sans, hex(0xffffff), Align::Left);
        }
    }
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
        const int shown = std::min(p->frames, 6);
        const int fh = p->frameHeight();
        const double scale =
            std::min({1.0, kThumb / double(p->width * shown + 4 * (shown - 1)), (kThumb - 10.0) / fh});
        cairo_save(cr);
        cairo_translate(cr, cx + 10, cy + 8);
        cairo_scale(cr, scale, scale);
        for (int k = 0; k < shown; ++k)
        {
            const int frame = shown == 1 ? 0 : k * (p->frames - 1) / (shown - 1);
            blitFrame(cr, s, *p, frame, k * (p->width + 4 / scale), 0);
        }
        cairo_restore(cr);
        text(cr,
             std::to_string(f.number) + "  " + std::to_string(p->width) + "x" + std::to_string(fh) +
                 (p->frames > 1 ? " x" + std::to_string(p->frames) : ""),
             cx + 10, cy + kCell - 12, 10, Face::Sans, hex(0xffffff), Align::Left);
    }
    cairo_destroy(cr);
    return writePng(sheet.get(), path);
}

bool writePreview(const Manifest& manifest, const std::string& folder, int skin, int knobSet,
                  const std::string& settingsPage, const std::string& keyboardPage, const std::string& path)
{
    Files files(folder);
    const Page* main = findPage("main");
    const Picture* window = manifest.find(10000);
    if (!main || !window)
        return false;
    Surface out(cairo_image_surface_create(CAIRO_FORMAT_RGB24, window->width, window->height));
    cairo_t* cr = cairo_create(out.get());
    blitFrame(cr, files.get(fileNumber(*window, skin, knobSet)), *window, 0, 0, 0);
    for (const std::string& name : {settingsPage, keyboardPage, std::string("series1")})
    {
        const Page* page = findPage(name);
        const Picture* back = page ? manifest.find(page->background) : nullptr;
        if (!back)
            continue;
        blitFrame(cr, files.get(fileNumber(*back, skin, knobSet)), *back, 0, page->x, page->y);
        for (const Control& c : page->controls)
            drawControl(cr, manifest, files, c, skin, knobSet, page->x, page->y, 0);
    }
    const auto third = [](const std::string& name, const char* a, const char* b)
    { return name == a ? 0 : (name == b ? 1 : 2); };
    for (const Control& c : main->controls)
        drawControl(cr, manifest, files, c, skin, knobSet, 0, 0,
                    c.tag == 225 ? third(settingsPage, "envelopes", "mask")
                                 : third(keyboardPage, "keyboard", "effects"));
    cairo_destroy(cr);
    return writePng(out.get(), path);
}

} // namespace velto::skinart
