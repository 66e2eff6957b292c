// CDrawContext — drawing onto an ARGB32 cairo image: bitmaps with a source offset and alpha, lines with a
// width and a dash, filled and stroked rectangles and ellipses, points, and text with alignment. Coordinates
// are those of the view being drawn: the context's offset places them in the image. COffscreenContext draws
// into a bitmap of its own.
#pragma once

#include "platform/gui/base_object.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/color.h"
#include "platform/gui/font.h"
#include "platform/gui/geometry.h"

#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace velto
{

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

/// Solid, or dashed with lengths in units of the line width.
struct CLineStyle
{
    std::vector<double> dashes;
    bool operator==(const CLineStyle& other) const { return dashes == other.dashes; }
};

inline const CLineStyle kLineSolid{};
inline const CLineStyle kLineOnOffDash{{1.0, 1.0}};

class CDrawContext
{
public:
    /// Draws onto target (borrowed; an ARGB32 image surface that outlives the context).
    explicit CDrawContext(cairo_surface_t* target);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void setLineWidth(CCoord width);
    CCoord getLineWidth() const { return lineWidth_; }
    void setLineStyle(const CLineStyle& style) { lineStyle_ = style; }
    const CLineStyle& getLineStyle() const { return lineStyle_; }
    void setFrameColor(const CColor& color) { frameColor_ = color; }
    const CColor& getFrameColor() const { return frameColor_; }
    void setFillColor(const CColor& color) { fillColor_ = color; }
    const CColor& getFillColor() const { return fillColor_; }
    void setFontColor(const CColor& color) { fontColor_ = color; }
    const CColor& getFontColor() const { return fontColor_; }
    /// The context keeps a reference on the font.
    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font_.get(); }
    /// 0 to 1; multiplies every drawing.
    void setGlobalAlpha(float alpha);
    float getGlobalAlpha() const { return globalAlpha_; }

    void drawLine(const CPoint& start, const CPoint& end);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    /// One pixel.
    void drawPoint(const CPoint& point, const CColor& color);
    /// One line of text in the font and font colour, vertically centred in rect and cut at its edges.
    void drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                    bool antialias = true);
    /// Text whose baseline starts at point.
    void drawString(const std::string& text, const CPoint& point, bool antialias = true);
    /// Advance width of text in the current font.
    CCoord getStringWidth(const std::string& text);
    /// Draws the bitmap's picture from offset into dest, with alpha times the global alpha.
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = {}, float alpha = 1.0f);

    /// Limits drawing to rect (current coordinates); replaces any earlier clip.
    void setClipRect(const CRect& rect);
    /// The clip in current coordinates.
    CRect& getClipRect(CRect& rect) const;
    void resetClipRect();

    /// Where the current coordinates' origin lies in the image.
    const CPoint& getOffset() const { return offset_; }
    void setOffset(const CPoint& offset);

    /// Saves and restores the settings and the clip (nested). [control]
    void saveGlobalState();
    void restoreGlobalState();

    cairo_t* cairo() const { return cr_; }
    /// Size of the image in view units.
    CPoint getSurfaceSize() const;

protected:
    /// Pixels per view unit, for contexts over scaled bitmaps.
    void setScale(double scale);

    void applyColor(const CColor& color) const;
    void applyStroke() const;
    void applyFont(bool antialias) const;

private:
    struct State
    {
        CCoord lineWidth;
        CLineStyle lineStyle;
        CColor frameColor, fillColor, fontColor;
        SharedPointer<CFontDesc> font;
        float globalAlpha;
        CPoint offset;
        CRect clip;
    };

    cairo_t* cr_;
    double scale_ = 1.0;
    CCoord lineWidth_ = 1;
    CLineStyle lineStyle_;
    CColor frameColor_ = kBlackCColor;
    CColor fillColor_ = kWhiteCColor;
    CColor fontColor_ = kBlackCColor;
    SharedPointer<CFontDesc> font_;
    float globalAlpha_ = 1.0f;
    CPoint offset_;
    CRect clip_; // image coordinates
    std::vector<State> saved_;
};

/// Advance width of text in font (the kit's normal font when null), measured without a view to draw in.
/// [control]
CCoord measureStringWidth(CFontDesc* font, const std::string& text);

/// The font to draw text in within width: font itself when the text fits; otherwise its narrow face of the
/// same size and style and, when that is still too wide, smaller in half pixels down to 7 (or font's own
/// size when smaller), so that a text is shrunk before it is ever cut. Measured in context. [control]
SharedPointer<CFontDesc> fitFont(CDrawContext& context, CFontDesc* font, const std::string& text,
                                 CCoord width);

/// A drawing context over a bitmap of its own.
class COffscreenContext : public CBaseObject, public CDrawContext
{
public:
    /// A context of width x height view units at scale (pixels per unit); null when the size is not usable.
    static SharedPointer<COffscreenContext> create(CCoord width, CCoord height, double scale = 1.0);

    void beginDraw() {}
    /// Finishes pending drawing so that the bitmap holds it.
    void endDraw();
    /// The bitmap drawn into; it stays the context's.
    CBitmap* getBitmap() const { return bitmap_.get(); }

private:
    explicit COffscreenContext(SharedPointer<CBitmap> bitmap);
    SharedPointer<CBitmap> bitmap_;
};

} // namespace velto
