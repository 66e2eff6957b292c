/*
 * Makes, loads and saves the cairo ARGB32 pictures behind CBitmap. PlatformFactory turns a
 * resource description into a file inside the resource folder and hands it to loadPng, which reads
 * the PNG and copies it into a fresh picture made by create. CBitmap takes its picture from the
 * process-wide factory when it is built, and it reports sizes in view units by dividing pixels by
 * the picture's scale factor. Drawing is passed on to the draw context.
 */
#include "platform/gui/bitmap.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/resources.h"

#include <cairo.h>

#include <cmath>

namespace velto
{

namespace
{

constexpr int32_t kMaxPictureSide = 32767; // cairo's limit for an image side

} // namespace

std::shared_ptr<CPlatformBitmap> CPlatformBitmap::create(int32_t width, int32_t height)
{
    // Zero, negative and oversized sides give null before cairo is asked for anything.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo returns an error surface rather than null, and that surface must still be
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<CPlatformBitmap>(new CPlatformBitmap(surface));
}

std::shared_ptr<CPlatformBitmap> CPlatformBitmap::loadPng(const std::string& path)
{
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    // A missing or unreadable file also comes back as an error surface, which is destroyed before
    // returning null.
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(loaded);
        return nullptr;
    }
    // Every picture is kept as ARGB32, whatever the file held, so drawing never meets another format.
    const int width = cairo_image_surface_get_width(loaded);
    const int height = cairo_image_surface_get_height(loaded);
    // When create refuses the size, picture is null; the loaded surface is still destroyed and
    // null is returned.
    auto picture = create(width, height);
    if (picture)
    {
        cairo_t* cr = cairo_create(picture->surface());
        // SOURCE copies the pixels, alpha included, instead of blending them over the cleared
        // picture.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, loaded, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(picture->surface());
    }
    cairo_surface_destroy(loaded);
    return picture;
}

CPlatformBitmap::~CPlatformBitmap()
{
    cairo_surface_destroy(surface_);
}

CPoint CPlatformBitmap::getSize() const
{
    return {static_cast<CCoord>(cairo_image_surface_get_width(surface_)),
            static_cast<CCoord>(cairo_image_surface_get_height(surface_))};
}

void CPlatformBitmap::setScaleFactor(double factor)
{
    // NaN, infinity, zero and negative factors leave the old factor in place, so the divisions in
    // getWidth and getHeight never divide by zero.
    if (std::isfinite(factor) && factor > 0.0)
        scaleFactor_ = factor;
}

bool CPlatformBitmap::writePng(const std::string& path) const
{
    // Finishes pending drawing so that the file holds every stroke made so far.
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<CPlatformBitmap> PlatformFactory::createBitmap(const CResourceDescription& description) const
{
    const std::string folder = gui::resourceFolder();
    // Without a resource folder, no picture can be found.
    if (folder.empty())
        return nullptr;
    std::string file;
    if (description.type == CResourceDescription::kIntegerType)
        file = gui::bitmapFileName(description.u.id);
    else if (description.type == CResourceDescription::kStringType &&
             description.name.find('/') == std::string::npos && description.name != "." &&
             description.name != "..")
        file = description.name;
    // An unknown type, a name with a slash, "." or ".." all leave file empty, so only a file
    // directly inside the folder is read.
    if (file.empty())
        return nullptr;
    return CPlatformBitmap::loadPng(folder + file);
}

std::shared_ptr<CPlatformBitmap> PlatformFactory::createBitmap(const CPoint& size) const
{
    // The casts truncate the size: 10.7 by 3.2 gives a 10 by 3 picture, and a side below 1 gives
    // null.
    return CPlatformBitmap::create(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
}

const PlatformFactory& getPlatformFactory()
{
    // The factory is built once, on first use, and that first build is thread-safe.
    static const PlatformFactory factory;
    return factory;
}

CBitmap::CBitmap(const CResourceDescription& description)
    : description_(description), picture_(getPlatformFactory().createBitmap(description))
{
}

CBitmap::CBitmap(CCoord width, CCoord height)
    : picture_(getPlatformFactory().createBitmap(CPoint(width, height)))
{
}

CCoord CBitmap::getWidth() const
{
    // Worked case: a picture 200 pixels wide at scale 2 gives a width of 100 units.
    return picture_ ? picture_->getSize().x / picture_->getScaleFactor() : 0;
}

CCoord CBitmap::getHeight() const
{
    return picture_ ? picture_->getSize().y / picture_->getScaleFactor() : 0;
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset, float alpha)
{
    // A null context draws nothing.
    if (context)
        context->drawBitmap(this, dest, offset, alpha);
}

} // namespace velto
