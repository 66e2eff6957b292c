// CBitmap — a picture of the kit: a platform picture (an ARGB32 cairo image with a scale factor) and the
// resource it came from. Pictures are read by resource number from the resource folder.
#pragma once

#include "platform/gui/base_object.h"
#include "platform/gui/geometry.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace velto
{

class CDrawContext;

/// Names a resource by number (the form every picture of the editor uses) or by file name.
struct CResourceDescription
{
    enum Type
    {
        kUnknownType,
        kIntegerType,
        kStringType,
    };

    CResourceDescription() = default;
    CResourceDescription(int32_t id) : type(kIntegerType) { u.id = id; }
    CResourceDescription(const char* fileName) : type(kStringType), name(fileName ? fileName : "") {}

    Type type = kUnknownType;
    union
    {
        int32_t id;
    } u{0};
    std::string name;
};

/// One picture in pixels. Its scale factor says how many pixels make one unit of the views that draw it.
class CPlatformBitmap
{
public:
    /// A cleared picture; null for a size that is not positive or too large.
    static std::shared_ptr<CPlatformBitmap> create(int32_t width, int32_t height);
    /// The PNG file at path; null when it cannot be read.
    static std::shared_ptr<CPlatformBitmap> loadPng(const std::string& path);

    ~CPlatformBitmap();
    CPlatformBitmap(const CPlatformBitmap&) = delete;
    CPlatformBitmap& operator=(const CPlatformBitmap&) = delete;

    /// Size in pixels.
    CPoint getSize() const;
    double getScaleFactor() const { return scaleFactor_; }
    /// Only positive, finite factors are taken.
    void setScaleFactor(double factor);
    cairo_surface_t* surface() const { return surface_; }
    /// Writes the picture as PNG; false when it cannot. [control]
    bool writePng(const std::string& path) const;

private:
    explicit CPlatformBitmap(cairo_surface_t* surface) : surface_(surface) {}
    cairo_surface_t* surface_;
    double scaleFactor_ = 1.0;
};

/// Makes platform pictures.
class PlatformFactory
{
public:
    /// The picture of a resource: bmpNNNNN.png (or bmpNNNNNNN.png) for a number, the file name as given
    /// (no folders) for a name; null when there is none.
    std::shared_ptr<CPlatformBitmap> createBitmap(const CResourceDescription& description) const;
    std::shared_ptr<CPlatformBitmap> createBitmap(const CPoint& size) const;
};

const PlatformFactory& getPlatformFactory();

class CBitmap : public CBaseObject
{
public:
    /// An empty bitmap (no picture), to be given one with addBitmap.
    CBitmap() = default;
    /// Loads the resource; a missing resource leaves the bitmap empty (width and height 0).
    explicit CBitmap(const CResourceDescription& description);
    /// A cleared picture of that size at scale 1.
    CBitmap(CCoord width, CCoord height);
    explicit CBitmap(std::shared_ptr<CPlatformBitmap> picture) : picture_(std::move(picture)) {}

    /// Width and height in view units: pixels divided by the picture's scale factor; 0 without picture.
    CCoord getWidth() const;
    CCoord getHeight() const;
    const CResourceDescription& getResourceDescription() const { return description_; }
    void setResourceDescription(const CResourceDescription& description) { description_ = description; }

    const std::shared_ptr<CPlatformBitmap>& getPlatformBitmap() const { return picture_; }
    /// Makes picture the one this bitmap shows.
    void addBitmap(std::shared_ptr<CPlatformBitmap> picture) { picture_ = std::move(picture); }
    void setPlatformBitmap(std::shared_ptr<CPlatformBitmap> picture) { addBitmap(std::move(picture)); }
    bool isLoaded() const { return picture_ != nullptr; }

    /// Draws the part of the picture that starts at offset (view units) into dest. [control]
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = {}, float alpha = 1.0f);

private:
    CResourceDescription description_;
    std::shared_ptr<CPlatformBitmap> picture_;
};

} // namespace velto
