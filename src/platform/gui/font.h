// CFontDesc — a font of the kit by name, size and style. "Arial" and "Arial Narrow" are drawn with the
// metric-compatible Liberation Sans and Liberation Sans Narrow files of the bundle (Resources/fonts/), loaded
// with FreeType; the process's font configuration is never consulted or changed.
#pragma once

#include "platform/gui/base_object.h"
#include "platform/gui/geometry.h"

#include <cstdint>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace velto
{

enum CTxtFace : int32_t
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
};

class CFontDesc : public CBaseObject
{
public:
    CFontDesc(const std::string& name = "Arial", CCoord size = 12, int32_t style = kNormalFace)
        : name_(name), size_(size), style_(style)
    {
    }

    const std::string& getName() const { return name_; }
    CCoord getSize() const { return size_; }
    void setSize(CCoord size) { size_ = size; }
    int32_t getStyle() const { return style_; }
    void setStyle(int32_t style) { style_ = style; }

    /// The cairo face of this font, loaded once per file for the process; null when no font file could be
    /// read (drawing then falls back to cairo's own sans face). [control]
    cairo_font_face_t* fontFace() const;
    /// The file this font is drawn from, whether or not it exists. [any]
    std::string fontFile() const;

private:
    std::string name_;
    CCoord size_;
    int32_t style_;
};

/// The kit's standard text font: Arial, 12 pixels.
extern CFontDesc* const kNormalFont;

} // namespace velto
