/*
 * Keeps a grid of lines by steps as parallel tables indexed by entry(), lays the cells out from
 * the beat count and each beat's step count, and paints them in colours picked by their active and
 * highlight flags. layout() is the only place positions are computed. SetNbrBeat and
 * SetNbrStepBeat store its rectangles as hit areas, while draw() recomputes them on every paint so
 * the current zoom shows. A press tests the stored rectangles and sends the hit cell's value
 * through the proxy under its tag. The scope draws a trace of dots, with the newest sample at a
 * given column and older ones to its left.
 */
#include "extra-controls/step_sequencer_display.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velto
{

namespace
{

constexpr int32_t kFirstBeats = 4;       // beats laid out before any SetNbrBeat
constexpr int32_t kDefaultBeatSteps = 4; // steps of every beat at construction
constexpr int32_t kTickTop = 3;          // ticks leave 3 pixels above and 2 below inside a cell
constexpr int32_t kTickBottom = 2;
constexpr double kScopeAmplitude = 0.33; // the trace spans the middle two thirds

// Truncates toward zero and turns NaN or infinity into 0, so a division by a zero size yields
// pixel 0.
int32_t truncated(double v)
{
    return std::isfinite(v) ? static_cast<int32_t>(v) : 0;
}

} // namespace

// Sizes every per-cell table to lines times steps and takes width and height from the background,
// so without one the grid is empty. Until SetNbrBeat or SetNbrStepBeat runs layout, cells_ holds
// empty rectangles and clicks hit nothing.
CAffichageStepSeq::CAffichageStepSeq(const CRect& size, IControlListener* listener, int32_t tag,
                                     CInterfaceEffetVst* proxy, CBitmap* background, int32_t lines,
                                     int32_t steps, int32_t)
    : CControl(size, listener, tag, background), proxy_(proxy),
      width_(background ? static_cast<int32_t>(background->getWidth()) : 0),
      height_(background ? static_cast<int32_t>(background->getHeight()) : 0),
      originX_(static_cast<int32_t>(size.left)), originY_(static_cast<int32_t>(size.top)),
      background_(background), lines_(std::max(lines, 0)), steps_(std::max(steps, 0))
{
    const auto cellCount = static_cast<std::size_t>(lines_) * static_cast<std::size_t>(steps_);
    tags_.assign(cellCount, 0);
    xs_.assign(cellCount, 0);
    ys_.assign(cellCount, 0);
    divisions_.assign(cellCount, 1);
    stepsPerBeat_.assign(cellCount, kDefaultBeatSteps);
    active_.assign(cellCount, 0);
    highlight_.assign(cellCount, 0);
    cells_.assign(cellCount, CRect());
    beats_ = kFirstBeats;
    setTypeColorSeq(0);
}

CView* CAffichageStepSeq::newCopy() const
{
    return controls::copyView(*this);
}

int32_t CAffichageStepSeq::entry(int32_t step, int32_t line) const
{
    if (step < 0 || step >= steps_ || line < 0 || line >= lines_)
        return -1;
    return step * lines_ + line;
}

void CAffichageStepSeq::setTypeColorSeq(int32_t)
{
    colours_ = {kColorMesure_Zorb,         kColorBeat_Zorb,       kColorFond_Zorb,
                kColorFondActif_Zorb,      kColorFondSelect_Zorb, kColorFondActifSelect_Zorb,
                kColorTour_Zorb,           kColorTourActif_Zorb,  kColorTourSelect_Zorb,
                kColorTourActifSelect_Zorb};
}

// Each beat has equal width and holds its own step count, at least 1. Each cell fills
// horizontalFill_ and verticalFill_ of its slot, centred. For width 400, 4 beats and 4 steps a
// beat: step width 25, cell width 20, margin 2, so cells start at x 102, 127, 152 and 177. Only
// left and right edges go through the zoom. j counts steps across the whole line and stops at
// steps_.
template <typename Visit> void CAffichageStepSeq::layout(Visit visit) const
{
    if (lines_ < 1 || beats_ < 1)
        return;
    const float beatWidth = static_cast<float>(width_) / static_cast<float>(beats_);
    // Integer division comes first: height 100 over 3 lines gives 33, not 33.3.
    const auto lineHeight = static_cast<float>(height_ / lines_);
    const float cellHeight = lineHeight * verticalFill_;
    const int32_t verticalMargin = truncated((lineHeight - cellHeight) / 2.0f);
    for (int32_t i = 0; i < lines_; ++i)
    {
        const float top = lineHeight * static_cast<float>(i) + static_cast<float>(verticalMargin);
        int32_t j = 0;
        // A line holds at most its step capacity, whatever its beats ask for.
        for (int32_t k = 0; k < beats_ && k < steps_ && j < steps_; ++k)
        {
            const int32_t n = std::max(stepsPerBeat_[static_cast<std::size_t>(k * lines_ + i)], 1);
            const float stepWidth = beatWidth / static_cast<float>(n);
            const float cellWidth = stepWidth * horizontalFill_;
            const int32_t horizontalMargin = truncated((stepWidth - cellWidth) / 2.0f);
            float x = beatWidth * static_cast<float>(k) + static_cast<float>(horizontalMargin);
            for (int32_t s = 0; s < n && j < steps_; ++s, ++j, x += stepWidth)
            {
                const CRect rect(TraiteZoomInH(truncated(x)), top, TraiteZoomInH(truncated(x + cellWidth)),
                                 top + cellHeight);
                visit(j, i, rect, truncated(x), truncated(top), cellWidth);
            }
        }
    }
}

// Records each reached cell's hit rectangle and unzoomed x and top. Cells the new layout does not
// reach keep their old values.
void CAffichageStepSeq::SetNbrBeat(int32_t beats)
{
    if (beats < 1 || lines_ == 0)
        return;
    beats_ = beats;
    layout(
        [&](int32_t j, int32_t i, const CRect& rect, int32_t x, int32_t y, float)
        {
            const auto e = static_cast<std::size_t>(entry(j, i));
            cells_[e] = rect;
            xs_[e] = x;
            ys_[e] = y;
        });
}

// Relays only the hit rectangles, so GetPositionStep keeps the positions of the last SetNbrBeat. A
// count below 1 is stored but laid out as 1.
void CAffichageStepSeq::SetNbrStepBeat(int32_t count, int32_t beat, int32_t line)
{
    const int32_t e = entry(beat, line);
    if (e < 0)
        return;
    stepsPerBeat_[static_cast<std::size_t>(e)] = count;
    layout([&](int32_t j, int32_t i, const CRect& rect, int32_t, int32_t, float)
           { cells_[static_cast<std::size_t>(entry(j, i))] = rect; });
}

void CAffichageStepSeq::SetTagStep(int32_t tag, int32_t step, int32_t line)
{
    if (const int32_t e = entry(step, line); e >= 0)
        tags_[static_cast<std::size_t>(e)] = tag;
}

void CAffichageStepSeq::SetDivisionStep(int32_t count, int32_t step, int32_t line)
{
    if (const int32_t e = entry(step, line); e >= 0)
        divisions_[static_cast<std::size_t>(e)] = count;
}

void CAffichageStepSeq::SetActifStep(int32_t flag, int32_t step, int32_t line)
{
    if (const int32_t e = entry(step, line); e >= 0)
        active_[static_cast<std::size_t>(e)] = flag;
}

void CAffichageStepSeq::SetHighlightStep(int32_t step, int32_t line, int32_t flag)
{
    if (const int32_t e = entry(step, line); e >= 0)
        highlight_[static_cast<std::size_t>(e)] = flag;
    ReDrawAll();
}

void CAffichageStepSeq::ReDrawAll()
{
    setDirty(true);
    invalid();
}

// which 0 asks for x and any other value asks for the top. Both are unzoomed.
int32_t CAffichageStepSeq::GetPositionStep(int32_t which, int32_t line, int32_t step) const
{
    const int32_t e = entry(step, line);
    if (e < 0)
        return 0;
    return which == 0 ? xs_[static_cast<std::size_t>(e)] : ys_[static_cast<std::size_t>(e)];
}

CRect CAffichageStepSeq::cellRect(int32_t step, int32_t line) const
{
    const int32_t e = entry(step, line);
    return e < 0 ? CRect() : cells_[static_cast<std::size_t>(e)];
}

int32_t CAffichageStepSeq::activeStep(int32_t step, int32_t line) const
{
    const int32_t e = entry(step, line);
    return e < 0 ? 0 : active_[static_cast<std::size_t>(e)];
}

// Position 0 to 1 scrolls the stretched grid. For width 400, zoom 2 and position 0.5, the offset
// is -0.5 * (800 - 400) = -200. A zoom below 1 or not finite becomes 1.
void CAffichageStepSeq::setZoom(float zoom, float position)
{
    zoomFactor_ = zoom < 1.0f || !std::isfinite(zoom) ? 1.0f : zoom;
    const float w = static_cast<float>(width_);
    zoomOffset_ = std::isfinite(position) ? -position * (w * zoomFactor_ - w) : 0.0f;
    setDirty(true);
}

// Rounds and clamps to 0..width. With zoom 2 and offset -200, x 150 gives 150*2 - 200 + 0.5, so
// 100.
int32_t CAffichageStepSeq::TraiteZoomInH(int32_t x) const
{
    const int32_t z = truncated(static_cast<float>(x) * zoomFactor_ + zoomOffset_ + 0.5f);
    return std::clamp(z, 0, std::max(width_, 0));
}

// Inverse of TraiteZoomInH under the same clamp. With zoom 2 and offset -200, 100 gives (100 +
// 200)/2 + 0.5, so 150.
int32_t CAffichageStepSeq::TraiteZoomOutH(int32_t x) const
{
    const int32_t z = truncated(0.5f + (static_cast<float>(x) - zoomOffset_) / zoomFactor_);
    return std::clamp(z, 0, std::max(width_, 0));
}

void CAffichageStepSeq::draw(CDrawContext* context)
{
    const CPoint origin(getViewSize().left, getViewSize().top);
    if (background_)
        context->drawBitmap(background_, CRect(0, 0, width_, height_).offset(origin), CPoint(0, 0), 1.0f);
    // The first paint marks the control updated and asks for another paint.
    if (!updated_)
        MiseAJourComposant(0, 0.0f);
    context->setLineWidth(1);
    if (beats_ >= 1)
    {
        context->setFrameColor(colours_[1]);
        const float beatWidth = static_cast<float>(width_) / static_cast<float>(beats_);
        for (float x = 0.0f; x < static_cast<float>(width_) && beatWidth > 0.0f; x += beatWidth)
        {
            const int32_t X = TraiteZoomInH(truncated(x + 0.5f));
            context->drawLine(CPoint(X, 0) + origin, CPoint(X, height_) + origin);
        }
    }
    layout(
        [&](int32_t j, int32_t i, const CRect& rect, int32_t, int32_t, float cellWidth)
        {
            const auto e = static_cast<std::size_t>(entry(j, i));
            const bool on = active_[e] == 1;
            const bool lit = highlight_[e] != 0;
            // look is 0 for off, 1 for off and highlighted, 2 for on, and 3 for on and
            // highlighted. It picks the fill from colours_[2..5] and the frame from
            // colours_[6..9]. Only an active flag of exactly 1 counts as on.
            const std::size_t look = on ? (lit ? 3 : 2) : (lit ? 1 : 0);
            context->setFillColor(colours_[2 + look]);
            context->setFrameColor(colours_[6 + look]);
            const CRect where = CRect(rect).offset(origin);
            context->drawRect(where, kDrawFilledAndStroked);
            // d ticks split the unzoomed cell width into d+1 parts, so 3 ticks in 20 pixels sit at
            // 5, 10 and 15. A value of 0 or less draws none.
            const int32_t d = divisions_[e];
            const float spacing = cellWidth / static_cast<float>(d + 1);
            for (int32_t m = 1; m <= d && d > 0; ++m)
            {
                const CCoord x = where.left + static_cast<CCoord>(spacing * static_cast<float>(m));
                context->drawLine(CPoint(x, where.top + kTickTop), CPoint(x, where.bottom - kTickBottom));
            }
        });
    setDirty(false);
}

// True only when the left button is the whole state, so any modifier fails it.
bool CAffichageStepSeq::isLeftButton(const CButtonState& buttons)
{
    return buttons.getButtonState() == kLButton;
}

// Makes the point local using the origin taken at construction. Left and bottom edges count as
// inside; right and top edges do not. The sent value is the toggled state, 0 for an active cell
// and 1 otherwise, but only a plain left click flips the flag.
void CAffichageStepSeq::TestMouseStep(int32_t step, int32_t line, const CPoint& where)
{
    const int32_t e = entry(step, line);
    if (e < 0)
        return;
    const CPoint local = where - CPoint(originX_, originY_);
    const CRect& r = cells_[static_cast<std::size_t>(e)];
    if (!(local.x >= r.left && local.x < r.right && local.y > r.top && local.y <= r.bottom))
        return;
    int32_t& on = active_[static_cast<std::size_t>(e)];
    const bool left = isLeftButton(CButtonState(buttons_));
    float value = 0.0f;
    if (on == 1)
    {
        if (left)
            on = 0;
    }
    else
    {
        value = 1.0f;
        if (left)
            on = 1;
    }
    proxy_->setParameterAutomated(tags_[static_cast<std::size_t>(e)], value);
}

// Tests every cell, then repaints through onMouseMoved if the control is dirty.
CMouseEventResult CAffichageStepSeq::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    buttons_ = buttons;
    proxy_->IndiqueBoutons(buttons, getTag());
    if (buttons.getButtonState() != 0)
        for (int32_t i = 0; i < lines_; ++i)
            for (int32_t j = 0; j < steps_; ++j)
                TestMouseStep(j, i, where);
    invalid();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CAffichageStepSeq::onMouseUp(CPoint&, const CButtonState&)
{
    proxy_->IndiqueBoutons(0, getTag());
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CAffichageStepSeq::onMouseMoved(CPoint&, const CButtonState&)
{
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

// Ignores its arguments and only marks the control updated and repaints it.
void CAffichageStepSeq::MiseAJourComposant(int32_t, float)
{
    updated_ = 1;
    setDirty(true);
    invalid();
}

int32_t CAffichageStepSeq::GetIndexVST(int32_t, int32_t)
{
    return -1;
}

int32_t CAffichageStepSeq::GetTagVST()
{
    return getTag();
}

// Cuts both vectors to the shorter length so every value has an opacity.
void CAffichageStepSeq::SetScope(CBitmap* dot, const std::vector<float>& values,
                                 const std::vector<float>& opacities, int32_t position)
{
    dot_ = dot;
    dotWidth_ = dot ? static_cast<int32_t>(dot->getWidth()) : 0;
    dotHeight_ = dot ? static_cast<int32_t>(dot->getHeight()) : 0;
    const std::size_t n = std::min(values.size(), opacities.size());
    trace_.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    opacities_.assign(opacities.begin(), opacities.begin() + static_cast<std::ptrdiff_t>(n));
    tracePosition_ = position;
}

// Stores the dot's top, so each dot is centred on y.
void CAffichageStepSeq::DrawMoveTo(int32_t x, int32_t y)
{
    penX_ = x;
    penY_ = y - dotHeight_ / 2;
}

void CAffichageStepSeq::dot(int32_t u, int32_t v, uint8_t alpha, COffscreenContext* context)
{
    if (alpha == 0 || !dot_ || !context)
        return;
    context->drawBitmap(dot_, CRect(u, v, u + dotWidth_, v + dotHeight_), CPoint(0, 0),
                        static_cast<float>(alpha) / 255.0f);
}

// Opacity is clamped and scaled to 0..255, and alpha 0 draws nothing. When both moves are at least
// 2, it draws one dot per column along the slope. When only one move is, it runs dot by dot along
// that axis. Smaller moves draw one dot at the end. A negative x leaves the pen in place.
void CAffichageStepSeq::DrawLineTo(int32_t x, int32_t y, float opacity, COffscreenContext* context)
{
    if (x < 0)
        return;
    const int32_t y2 = y - dotHeight_ / 2;
    const int32_t dx = x - penX_;
    const int32_t dy = y2 - penY_;
    const auto alpha = static_cast<uint8_t>(truncated(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
    if (std::abs(dx) >= 2 && std::abs(dy) >= 2)
    {
        const double slope = static_cast<double>(dy) / static_cast<double>(dx);
        const int32_t from = x < penX_ ? x : penX_ + 1;
        const int32_t to = x < penX_ ? penX_ - 1 : x;
        for (int32_t u = from; u <= to; ++u)
            dot(u, truncated(penY_ + (u - penX_) * slope), alpha, context);
    }
    else if (std::abs(dy) >= 2)
    {
        const int32_t step = dy > 0 ? 1 : -1;
        for (int32_t v = penY_ + step; v != y2 + step; v += step)
            dot(x, v, alpha, context);
    }
    else if (std::abs(dx) >= 2)
    {
        const int32_t step = dx > 0 ? 1 : -1;
        for (int32_t u = penX_ + step; u != x + step; u += step)
            dot(u, y2, alpha, context);
    }
    else
    {
        dot(x, y2, alpha, context);
    }
    penX_ = x;
    penY_ = y2;
}

// For height 100, the centre is 50 and the amplitude 33, so value 1 lands on row 17 and -1 on row
// 83. A position outside the width resets to 0. Nothing draws when there are no samples, when the
// oldest column is pushed to the right edge, or when the newest is at 0.
void CAffichageStepSeq::AfficheScope(COffscreenContext* context)
{
    if (!context)
        return;
    context->setFrameColor(kWhiteCColor);
    const int32_t centre = truncated(height_ * 0.5);
    const int32_t amplitude = truncated(height_ * kScopeAmplitude);
    auto row = [&](float v) { return truncated(centre - static_cast<double>(v) * amplitude + 0.5); };
    const auto n = static_cast<int32_t>(trace_.size());
    if (tracePosition_ < 0 || tracePosition_ >= width_)
        tracePosition_ = 0;
    if (n == 0 || TraiteZoomInH(tracePosition_ - n + 1) >= width_ || TraiteZoomInH(tracePosition_) < 1)
        return;
    // Starting the pen on the newest sample makes the first DrawLineTo a single dot.
    DrawMoveTo(TraiteZoomInH(tracePosition_), row(trace_[0]));
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t x = TraiteZoomInH(tracePosition_ - i);
        if (x < width_)
            DrawLineTo(x, row(trace_[static_cast<std::size_t>(i)]), opacities_[static_cast<std::size_t>(i)],
                       context);
    }
}

} // namespace velto
