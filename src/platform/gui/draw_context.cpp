/*
 * Wraps one cairo context over an image surface and keeps the drawing settings (colours, line
 * width and dash, font, global alpha) on the C++ side, handing them to cairo just before each
 * fill, stroke or text call. The cairo matrix is always rebuilt as scale, then offset, so callers
 * draw in view coordinates. The clip is stored with the offset added and is converted back when
 * read. saveGlobalState and restoreGlobalState keep a stack of these settings. An offscreen
 * context makes its own scaled bitmap and draws into its surface.
 */
#include "platform/gui/draw_context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto
{

namespace
{

// Maps a 0–255 channel to cairo's 0–1 range, so 255 becomes 1.0 and 0 stays 0.
double unit(uint8_t component)
{
    return component / 255.0;
}

// Strokes of odd whole widths sit on pixel centres, so that a 1-pixel line covers one pixel row.
double strokeShift(CCoord width)
{
    // Width 1 gives 0.5, which moves a line at y = 10 to 10.5 so that it fills exactly the row
    // from 10 to 11; widths of 2 or 1.5 give 0.
    const double rounded = std::round(width);
    return (rounded == width && static_cast<long>(rounded) % 2 == 1) ? 0.5 : 0.0;
}

} // namespace

CDrawContext::CDrawContext(cairo_surface_t* target) : cr_(cairo_create(target))
{
    clip_ = CRect(CPoint(), getSurfaceSize());
}

CDrawContext::~CDrawContext()
{
    cairo_destroy(cr_);
}

CPoint CDrawContext::getSurfaceSize() const
{
    cairo_surface_t* target = cairo_get_target(cr_);
    // Dividing pixels by scale_ gives view units: a 200-pixel-wide image at scale 2 is 100 units
    // wide.
    return {cairo_image_surface_get_width(target) / scale_, cairo_image_surface_get_height(target) / scale_};
}

void CDrawContext::setScale(double scale)
{
    scale_ = scale;
    // Both the clip and the cairo matrix depend on scale_, so both are rebuilt; setOffset applies
    // the scale again before the offset.
    clip_ = CRect(CPoint(), getSurfaceSize());
    setOffset(offset_);
}

void CDrawContext::setLineWidth(CCoord width)
{
    // Negative or non-finite widths are ignored and the old width stays; zero is accepted and
    // makes drawRect and drawEllipse skip their outlines.
    if (std::isfinite(width) && width >= 0)
        lineWidth_ = width;
}

void CDrawContext::setFont(CFontDesc* font)
{
    font_ = SharedPointer<CFontDesc>(font);
}

void CDrawContext::setGlobalAlpha(float alpha)
{
    // NaN leaves the alpha unchanged; other values are clamped, so 1.5 becomes 1.
    if (std::isfinite(alpha))
        globalAlpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

void CDrawContext::applyColor(const CColor& color) const
{
    // The global alpha multiplies the colour's own alpha: a colour with alpha 255 under global
    // alpha 0.5 is drawn at 0.5.
    cairo_set_source_rgba(cr_, unit(color.red), unit(color.green), unit(color.blue),
                          unit(color.alpha) * globalAlpha_);
}

void CDrawContext::applyStroke() const
{
    cairo_set_line_width(cr_, lineWidth_);
    std::vector<double> dashes;
    // Dash lengths are counted in line widths, with widths under 1 counted as 1. At width 3 the
    // on-off dash becomes 3 on, 3 off; at width 0.5 it stays 1 on, 1 off. An empty list gives a
    // solid line.
    for (double length : lineStyle_.dashes)
        dashes.push_back(length * std::max<CCoord>(lineWidth_, 1));
    cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    applyColor(frameColor_);
}

void CDrawContext::drawLine(const CPoint& start, const CPoint& end)
{
    const double shift = strokeShift(lineWidth_);
    cairo_new_path(cr_);
    cairo_move_to(cr_, start.x + shift, start.y + shift);
    cairo_line_to(cr_, end.x + shift, end.y + shift);
    applyStroke();
    cairo_stroke(cr_);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    if (style != kDrawStroked)
    {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        applyColor(fillColor_);
        cairo_fill(cr_);
    }
    if (style != kDrawFilled && lineWidth_ > 0)
    {
        // The outline lies inside the rectangle.
        const double half = lineWidth_ / 2;
        cairo_new_path(cr_);
        // Insetting by half the width keeps the stroke inside rect: for a rect 10 wide with width
        // 2, the path starts at left + 1 and is 8 wide, so the ink covers left to left + 10.
        cairo_rectangle(cr_, rect.left + half, rect.top + half, rect.getWidth() - lineWidth_,
                        rect.getHeight() - lineWidth_);
        applyStroke();
        cairo_stroke(cr_);
    }
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style)
{
    const double width = rect.getWidth();
    const double height = rect.getHeight();
    // Empty or inverted rectangles draw nothing, so the scale in path below is never built from a
    // zero or negative size.
    if (width <= 0 || height <= 0)
        return;
    // Scales a unit circle into an ellipse. The matrix is restored before filling or stroking, so
    // the line width is not stretched along with the path. Radii stay at least 0.01 when the inset
    // is larger than they are.
    auto path = [&](double inset)
    {
        cairo_new_path(cr_);
        cairo_save(cr_);
        cairo_translate(cr_, rect.left + width / 2, rect.top + height / 2);
        cairo_scale(cr_, std::max(width / 2 - inset, 0.01), std::max(height / 2 - inset, 0.01));
        cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr_);
    };
    if (style != kDrawStroked)
    {
        path(0);
        applyColor(fillColor_);
        cairo_fill(cr_);
    }
    if (style != kDrawFilled && lineWidth_ > 0)
    {
        path(lineWidth_ / 2);
        applyStroke();
        cairo_stroke(cr_);
    }
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color)
{
    cairo_new_path(cr_);
    // Flooring snaps to the pixel the point lies in, so x values of 3.2 and 3.7 both fill the
    // square from 3 to 4.
    cairo_rectangle(cr_, std::floor(point.x), std::floor(point.y), 1, 1);
    applyColor(color);
    cairo_fill(cr_);
}

void CDrawContext::applyFont(bool antialias) const
{
    // A null font falls back to the kit's normal font. When no font file can be loaded, cairo's
    // sans-serif face is selected, in bold only when the style asks for it.
    CFontDesc* font = font_ ? font_.get() : kNormalFont;
    cairo_font_face_t* face = font->fontFace();
    if (face)
        cairo_set_font_face(cr_, face);
    else
        cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               (font->getStyle() & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD
                                                              : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, font->getSize());
    // cairo_set_font_options copies the options, so the object can be destroyed right away.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

CCoord CDrawContext::getStringWidth(const std::string& text)
{
    applyFont(true);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    return extents.x_advance;
}

void CDrawContext::drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align, bool antialias)
{
    if (text.empty() || rect.isEmpty())
        return;
    applyFont(antialias);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(cr_, &font);
    double x = rect.left;
    // Alignment uses the advance width: text 40 wide in a rect 100 wide starting at 10 begins at x
    // = 40.
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - extents.x_advance) / 2;
    else if (align == kRightText)
        x = rect.right - extents.x_advance;
    // Centres the band from ascent to descent: with height 20, ascent 11 and descent 3, the
    // baseline lies at top + 14.
    const double y = rect.top + (rect.getHeight() + font.ascent - font.descent) / 2;
    // The clip to rect is local and cairo_restore drops it, so the context's own clip applies
    // again afterwards.
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr_);
    cairo_move_to(cr_, std::round(x), std::round(y));
    applyColor(fontColor_);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
}

void CDrawContext::drawString(const std::string& text, const CPoint& point, bool antialias)
{
    if (text.empty())
        return;
    applyFont(antialias);
    cairo_move_to(cr_, point.x, point.y);
    applyColor(fontColor_);
    cairo_show_text(cr_, text.c_str());
}

void CDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
    if (!bitmap || !bitmap->getPlatformBitmap() || dest.isEmpty())
        return;
    const auto& picture = bitmap->getPlatformBitmap();
    // A picture with scale factor 2 holds two pixels per view unit; scaling by 1/2 draws it at its
    // view size, with offset in view units.
    const double scale = picture->getScaleFactor();
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr_);
    cairo_translate(cr_, dest.left - offset.x, dest.top - offset.y);
    cairo_scale(cr_, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr_, picture->surface(), 0, 0);
    // Unscaled pictures are copied pixel for pixel; scaled ones are filtered while they are
    // resampled.
    cairo_pattern_set_filter(cairo_get_source(cr_), scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Non-finite alpha is drawn fully opaque; any other alpha is clamped to 0–1 and then
    // multiplied by the global alpha.
    const float strength = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    cairo_paint_with_alpha(cr_, strength * globalAlpha_);
    cairo_restore(cr_);
}

void CDrawContext::setOffset(const CPoint& offset)
{
    offset_ = offset;
    // The matrix is rebuilt from identity, so offsets replace each other instead of adding up:
    // offset (5, 5) at scale 2 maps view point (0, 0) to image pixel (10, 10).
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, scale_, scale_);
    cairo_translate(cr_, offset_.x, offset_.y);
}

void CDrawContext::setClipRect(const CRect& rect)
{
    // rect comes in current coordinates; clip_ adds the offset and is bounded to the image. For
    // example, offset (10, 0) and rect (0, 0, 50, 50) store (10, 0, 60, 50). cairo gets the clip
    // back without the offset, because its matrix already applies it.
    clip_ = rect;
    clip_.offset(offset_);
    clip_.bound(CRect(CPoint(), getSurfaceSize()));
    // Resetting first makes the new clip replace the old one instead of intersecting with it.
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, clip_.left - offset_.x, clip_.top - offset_.y, clip_.getWidth(), clip_.getHeight());
    cairo_clip(cr_);
}

CRect& CDrawContext::getClipRect(CRect& rect) const
{
    rect = clip_;
    rect.offset(-offset_.x, -offset_.y);
    return rect;
}

void CDrawContext::resetClipRect()
{
    clip_ = CRect(CPoint(), getSurfaceSize());
    cairo_reset_clip(cr_);
}

void CDrawContext::saveGlobalState()
{
    // Only these fields are saved, not the cairo state; restore rebuilds the cairo matrix and clip
    // from them.
    saved_.push_back(
        {lineWidth_, lineStyle_, frameColor_, fillColor_, fontColor_, font_, globalAlpha_, offset_, clip_});
}

void CDrawContext::restoreGlobalState()
{
    // A restore without a matching save does nothing.
    if (saved_.empty())
        return;
    State state = std::move(saved_.back());
    saved_.pop_back();
    lineWidth_ = state.lineWidth;
    lineStyle_ = state.lineStyle;
    frameColor_ = state.frameColor;
    fillColor_ = state.fillColor;
    fontColor_ = state.fontColor;
    font_ = state.font;
    globalAlpha_ = state.globalAlpha;
    // The offset has to be restored first, because the saved clip is turned back into current
    // coordinates with it and setClipRect then adds it again.
    setOffset(state.offset);
    CRect clip = state.clip;
    clip.offset(-offset_.x, -offset_.y);
    setClipRect(clip);
}

SharedPointer<COffscreenContext> COffscreenContext::create(CCoord width, CCoord height, double scale)
{
    // Width and height are checked here only for being finite; a null bitmap from
    // CPlatformBitmap::create also gives an empty pointer.
    if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(width) || !std::isfinite(height))
        return {};
    // Pixel sizes are rounded up, so 10.2 units at scale 1.5 give 16 pixels.
    auto picture = CPlatformBitmap::create(static_cast<int32_t>(std::ceil(width * scale)),
                                           static_cast<int32_t>(std::ceil(height * scale)));
    if (!picture)
        return {};
    picture->setScaleFactor(scale);
    auto bitmap = makeOwned<CBitmap>(picture);
    auto context = SharedPointer<COffscreenContext>::adopt(new COffscreenContext(bitmap));
    // The constructor leaves the context at scale 1; setScale then makes drawing, size and clip
    // work in view units.
    context->setScale(scale);
    return context;
}

COffscreenContext::COffscreenContext(SharedPointer<CBitmap> bitmap)
    : CDrawContext(bitmap->getPlatformBitmap()->surface()), bitmap_(std::move(bitmap))
{
}

void COffscreenContext::endDraw()
{
    // Flushing makes cairo finish pending drawing into the image before the bitmap's pixels are
    // read.
    cairo_surface_flush(cairo_get_target(cairo()));
}

CCoord measureStringWidth(CFontDesc* font, const std::string& text)
{
    // A 1×1 image is enough because only text extents are needed. The inner scope destroys the
    // context before the surface it draws on.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    CCoord width = 0;
    {
        CDrawContext context(scratch);
        context.setFont(font ? font : kNormalFont);
        width = context.getStringWidth(text);
    }
    cairo_surface_destroy(scratch);
    return width;
}

SharedPointer<CFontDesc> fitFont(CDrawContext& context, CFontDesc* font, const std::string& text,
                                 CCoord width)
{
    constexpr CCoord kSmallestFittedSize = 7;
    constexpr CCoord kSizeStep = 0.5;
    if (!font)
        font = kNormalFont;
    // Holds the caller's font so that it outlives the trial fonts set below and can be put back
    // before returning.
    const SharedPointer<CFontDesc> saved(context.getFont());
    auto widthIn = [&](CFontDesc* candidate)
    {
        context.setFont(candidate);
        return context.getStringWidth(text);
    };
    SharedPointer<CFontDesc> chosen(font);
    if (widthIn(font) > width)
    {
        const std::string& name = font->getName();
        // A name that already contains Narrow is kept; otherwise Narrow is appended, which
        // fontFile maps to the narrow file.
        const bool narrow = name.find("Narrow") != std::string::npos;
        chosen = makeOwned<CFontDesc>(narrow ? name : name + " Narrow", font->getSize(), font->getStyle());
        // The size shrinks in half-unit steps while the text is too wide and the next step stays
        // at or above the floor. A 12 font stops at 7 at the latest, a 6 font never shrinks, and
        // text that still does not fit is returned at the floor size.
        const CCoord smallest = std::min(kSmallestFittedSize, font->getSize());
        while (widthIn(chosen.get()) > width && chosen->getSize() - kSizeStep >= smallest)
            chosen->setSize(chosen->getSize() - kSizeStep);
    }
    context.setFont(saved.get());
    return chosen;
}

} // namespace velto
