/*
 * Draws a time grid of elements, each an in handle, an out handle, a body and one or two level
 * bands, and lets the user edit them with the mouse. A plug-in proxy holds every value as a
 * parameter. MiseAJourComposant turns those parameters into pixel geometry, and the mouse handlers
 * turn pixel drags back into parameter writes. A separate feed of play positions and sample values
 * fills a fading trace, which draw stamps over the grid. Two coordinate spaces are in use: model x
 * spans 0..W_ of the strip, and TraiteZoomInH and TraiteZoomOutH convert between model x and
 * on-screen x under the current zoom.
 */
#include "controls/mask_grid.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// Indexes into a ColourSet: one colour for each visual part, with hovered, playing and selected
// variants where the drawing code picks between them.
enum Role : int32_t
{
    kIn = 0,
    kOut,
    kInHovered,
    kOutHovered,
    kLevel1,
    kLevel1Hovered,
    kLevel2,
    kLevel2Hovered,
    kMeasure,
    kBeat,
    kSubBeat,
    kBody,
    kBodyPlaying,
    kBodySelected,
    kBodySelectedPlaying,
};

using ColourSet = std::array<CColor, CAffichageGrid::kColourRoles>;

// Three palettes. The constructor can choose only the first two (colourFlag zero or non-zero);
// setColorMasque can choose any of the three.
const std::array<ColourSet, 3> kColourSets = {{
    {{{255, 255, 255, 255},
      {255, 255, 255, 255},
      {0, 132, 35, 255},
      {219, 88, 157, 255},
      {204, 0, 0, 255},
      {204, 125, 0, 255},
      {255, 255, 255, 255},
      {15, 69, 145, 255},
      {215, 39, 67, 255},
      {255, 255, 255, 125},
      {0, 132, 52, 255},
      {167, 241, 255, 150},
      {167, 241, 255, 200},
      {167, 211, 255, 150},
      {167, 211, 255, 200}}},
    {{{139, 0, 0, 255},
      {178, 34, 34, 255},
      {220, 20, 60, 255},
      {233, 150, 122, 255},
      {204, 0, 0, 255},
      {204, 125, 0, 255},
      {255, 255, 255, 255},
      {255, 125, 255, 255},
      {215, 39, 67, 255},
      {125, 125, 125, 125},
      {150, 8, 9, 255},
      {105, 105, 105, 150},
      {200, 200, 200, 150},
      {180, 180, 180, 150},
      {240, 240, 240, 150}}},
    {{{255, 0, 0, 255},
      {220, 20, 60, 255},
      {255, 99, 71, 255},
      {255, 20, 60, 255},
      {204, 0, 0, 255},
      {204, 125, 0, 255},
      {255, 255, 255, 255},
      {255, 125, 255, 255},
      {229, 169, 127, 255},
      {125, 125, 125, 125},
      {150, 8, 9, 255},
      {254, 181, 127, 75},
      {255, 225, 191, 150},
      {255, 225, 191, 90},
      {255, 255, 191, 150}}},
}};

constexpr int32_t kHorizontalLines = 12; // on each side of the centre line
// Per-pixel fade of the trace used until SetMesure supplies a measure-dependent one; fillDecay
// turns it into the powers 1, 0.95, 0.9025, and so on.
constexpr float kConstructionDecay = 0.95f;
// Used when SetMesure receives fewer than one beat.
constexpr int32_t kDefaultBeats = 4;

// Narrows the double to float and passes it through controls::sendable before it is used as a
// fraction or sent to the proxy.
float clamp01(double v)
{
    return controls::sendable(static_cast<float>(v));
}

/// Decay per measure count as SetMesure chooses it.
float decayFor(int32_t measures)
{
    // SetMesure passes its raw argument here, so a count of 0 or below, or above 4, gets 1.0, and
    // the trace then keeps full alpha along its whole length.
    switch (measures)
    {
    case 1:
        return 0.994f;
    case 2:
        return 0.991f;
    case 3:
        return 0.99f;
    case 4:
        return 0.97f;
    default:
        return 1.0f;
    }
}

/// The model rule of the level bands and handles: left <= x < right, top < y <= bottom.
bool inRows(const CRect& r, double y)
{
    // Top is exclusive and bottom inclusive, so a band from 45 to 55 accepts y = 55 but not y =
    // 45.
    return r.top < y && y <= r.bottom;
}

// Alpha arithmetic in the draw loops can fall outside a byte, so it is clamped to 0..255 before
// narrowing.
CColor withAlpha(CColor c, int32_t alpha)
{
    c.alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    return c;
}

} // namespace

// W_ and H_ come from the background bitmap and are 0 without one. A negative capacity gives no
// element slots, so every AddElement call is then ignored.
CAffichageGrid::CAffichageGrid(const CRect& size, IControlListener* listener, int32_t tag,
                               CInterfaceEffetVst* proxy, CBitmap* background, int32_t capacity,
                               int32_t colourFlag)
    : CControl(size, listener, tag, background), proxy_(proxy), background_(background),
      W_(background ? static_cast<int32_t>(background->getWidth()) : 0),
      H_(background ? static_cast<int32_t>(background->getHeight()) : 0), capacity_(std::max(0, capacity)),
      elements_(static_cast<std::size_t>(std::max(0, capacity))),
      // The history spans the strip and the decay table, so that no index of either runs past it.
      trace_(static_cast<std::size_t>(std::max(W_, kDecaySize) + 1), 0.0f)
{
    // Derives step_ from the initial measure, beat and sub-beat counts; after this, SetMesure
    // keeps it current.
    recomputeStep();
    fillDecay(kConstructionDecay);
    // A non-zero flag selects the second palette.
    colours_ = kColourSets[colourFlag ? 1 : 0];
}

CAffichageGrid::~CAffichageGrid()
{
    count_ = 0;
}

CView* CAffichageGrid::newCopy() const
{
    return controls::copyView(*this);
}

// Entry i is the alpha for the trace point i pixels behind the cursor, so decay_[i] = factor^i,
// with the newest point at full alpha.
void CAffichageGrid::fillDecay(float factor)
{
    decay_[0] = 1.0f;
    for (std::size_t i = 1; i < decay_.size(); ++i)
        decay_[i] = decay_[i - 1] * factor;
}

void CAffichageGrid::recomputeStep()
{
    // Pixel width of the finest grid division. For example, W_ = 480 with 2 measures, 4 beats and
    // 2 sub-beats gives 480 / 16 = 30 px, which is the snapping unit.
    step_ = static_cast<float>(W_) / static_cast<float>(measures_ * beats_ * subBeats_);
}

// Fills the next free slot with parameter indices. Once count_ reaches capacity_, further calls
// are dropped without notice.
void CAffichageGrid::AddElement(int32_t on, int32_t off, int32_t actif, int32_t select, int32_t level1,
                                int32_t level2)
{
    if (count_ >= capacity_)
        return;
    Element& e = elements_[static_cast<std::size_t>(count_)];
    e = Element{};
    e.on = on;
    e.off = off;
    e.actif = actif;
    e.select = select;
    e.level1 = level1;
    e.level2 = level2;
    // A level2 index of -1 turns the second level off. The flag belongs to the whole grid, so the
    // last element added decides it for every element.
    secondLevel_ = level2 == -1 ? 0 : 1;
    ++count_;
}

void CAffichageGrid::SetMesure(int32_t measures, int32_t subBeats, int32_t beats, int32_t snap)
{
    // A signature of 0 beats would make the step infinite.
    measures_ = std::max(1, measures);
    // Sub-beats below 1 become 1, while beats below 1 fall back to kDefaultBeats. Together with
    // the measure clamp above, this keeps the divisor in recomputeStep positive.
    subBeats_ = subBeats < 1 ? 1 : subBeats;
    beats_ = beats < 1 ? kDefaultBeats : beats;
    snap_ = snap;
    recomputeStep();
    // The fade uses the unclamped argument, so decayFor can see values the stored measures_ never
    // holds.
    fillDecay(decayFor(measures));
    redrawAll_ = true;
    setDirty(true);
}

void CAffichageGrid::setZoom(float zoom, float position)
{
    // A zoom below 1 or one that is not finite resets to 1, so the strip never renders narrower
    // than W_.
    zoom_ = std::isfinite(zoom) && zoom >= 1.0f ? zoom : 1.0f;
    const float p = std::isfinite(position) ? position : 0.0f;
    // Position 0..1 picks which part of the zoomed strip is visible. For example, W_ = 400, zoom 2
    // and position 0.5 give offset -200, so model x 200 lands at screen x 200.
    offset_ = -p * (static_cast<float>(W_) * zoom_ - static_cast<float>(W_));
    redrawAll_ = true;
    setDirty(true);
}

// draw shows level bands only when levels is 0 or 2. A non-zero trace enables the scope and forces
// a full redraw whenever the cursor moves backwards.
void CAffichageGrid::setOnlyRefresh(int32_t levels, int32_t trace)
{
    onlyLevels_ = levels;
    onlyTrace_ = trace;
}

void CAffichageGrid::setColorMasque(int32_t n)
{
    // Indices outside the palette table leave the current colours unchanged.
    if (n >= 0 && n < static_cast<int32_t>(kColourSets.size()))
        colours_ = kColourSets[static_cast<std::size_t>(n)];
}

void CAffichageGrid::ReDrawAll()
{
    redrawAll_ = true;
    // Clearing the hover stops a stale highlight from surviving the forced redraw.
    hovered_ = -1;
    setDirty(true);
}

int32_t CAffichageGrid::TraiteZoomInH(double x) const
{
    // Model x to screen x, rounded and clamped to 0..W_. Because of the clamp, points past either
    // edge collapse onto that edge.
    return std::clamp(static_cast<int32_t>(x * zoom_ + offset_ + 0.5), 0, W_);
}

int32_t CAffichageGrid::TraiteZoomOutH(double x) const
{
    // Inverse of TraiteZoomInH, mapping a screen x back into model x and clamping it the same way.
    return std::clamp(static_cast<int32_t>((x - offset_) / zoom_ + 0.5), 0, W_);
}

// Handles are kHandleWidth wide and full height. The body lies between them, and each level band
// is 2 * kLevelHalfHeight tall, centred on its y and spanning the body.
CAffichageGrid::Geometry CAffichageGrid::build(double xOn, double xOff, double y1, double y2) const
{
    const double lw = kHandleWidth;
    const double m = kLevelHalfHeight;
    Geometry g;
    g.in = CRect(xOn, 0, xOn + lw, H_);
    g.out = CRect(xOff - lw, 0, xOff, H_);
    g.body = CRect(g.in.right, 0, g.out.left, H_);
    g.level1 = CRect(g.in.right, y1 - m, g.out.left, y1 + m);
    g.level2 = CRect(g.in.right, y2 - m, g.out.left, y2 + m);
    // Levels less than half a band apart would hide one another, so the body is split at its
    // midpoint: level1 takes the left half and level2 the right. For example, in.right 110 and
    // out.left 290 split at 200.
    g.overlap = secondLevel_ && std::fabs(y2 - y1) < m ? 1 : 0;
    if (g.overlap)
    {
        const double middle = (g.in.right + g.out.left) / 2;
        g.level1.right = middle;
        g.level2.left = middle;
    }
    return g;
}

// Rebuilds geometry for every element from the proxy's parameters and schedules a full redraw.
void CAffichageGrid::MiseAJourComposant(int32_t, float)
{
    loaded_ = true;
    // onMouseDown sets locked_ while it writes a new element's parameters, so its hand-built
    // geometry is not rebuilt halfway through. loaded_ is still set first.
    if (locked_)
        return;
    // Level parameter 1 maps to the top band centre and 0 to the bottom one. For example, H_ = 100
    // and a half height of 5 give usable = 90, and 0.5 maps to 45 + 5 = 50.
    const double usable = H_ - 2 * kLevelHalfHeight;
    const auto level = [&](int32_t index)
    {
        return static_cast<int32_t>((1.0 - clamp01(proxy_->getParameter(index))) * usable + 0.5) +
               kLevelHalfHeight;
    };
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        // An element whose actif parameter is 0.5 or below is marked inactive and keeps its old
        // geometry; every hit test and draw pass skips it.
        if (proxy_->getParameter(e.actif) <= 0.5f)
        {
            e.active = 0;
            continue;
        }
        e.active = 1;
        e.selected = proxy_->getParameter(e.select) > 0.5f ? 1 : 0;
        const auto xOn = static_cast<int32_t>(clamp01(proxy_->getParameter(e.on)) * W_ + 0.5);
        const auto xOff = static_cast<int32_t>(clamp01(proxy_->getParameter(e.off)) * W_ + 0.5);
        const int32_t y1 = level(e.level1);
        // Without a second level, level2 is placed on level1 so build never sees an overlap.
        const int32_t y2 = secondLevel_ ? level(e.level2) : y1;
        e.rects = build(xOn, xOff, y1, y2);
    }
    redrawAll_ = true;
    setDirty(true);
    invalid();
}

// x and y are frame coordinates. The result is the parameter index of the level band under the
// point, or -1 when no band is there.
int32_t CAffichageGrid::GetIndexVST(int32_t x, int32_t y)
{
    const CPoint where(x, y);
    if (!size_.pointInside(where))
        return -1;
    const CPoint p(TraiteZoomOutH(where.x - size_.left), where.y - size_.top);
    // The first active element that matches wins, and level1 is tested before level2 within each
    // element.
    for (int32_t i = 0; i < count_; ++i)
    {
        const Element& e = elements_[static_cast<std::size_t>(i)];
        if (!e.active)
            continue;
        if (e.rects.level1.pointInside(p))
            return e.level1;
        if (secondLevel_ && e.rects.level2.pointInside(p))
            return e.level2;
    }
    return -1;
}

int32_t CAffichageGrid::GetTagVST()
{
    return getTag();
}

// Every element sharing this actif index is updated, not just the first one.
void CAffichageGrid::ActifElement(int32_t actif, int32_t value)
{
    for (int32_t i = 0; i < count_; ++i)
        if (elements_[static_cast<std::size_t>(i)].actif == actif)
        {
            elements_[static_cast<std::size_t>(i)].active = value;
            redrawAll_ = true;
            setDirty(true);
        }
}

// Stores the bitmap in its slot and also makes it the stamp used by the scope, so the most recent
// valid call decides the scope's image whatever n is.
void CAffichageGrid::setImagePoint(CBitmap* bitmap, int32_t n)
{
    if (n < 0 || n >= kPointImages)
        return;
    points_[static_cast<std::size_t>(n)] = bitmap;
    // Only pointImage_ is read when drawing; the slot array is not.
    pointImage_ = bitmap;
}

void CAffichageGrid::MajPositionCourante(float position, float value)
{
    MajPositionCouranteWithPtr(position, &value, 0, 0, 0);
}

// position is 0..1 along the strip, and a negative position clears the trace. With count 0 only
// samples[0] is used; otherwise the peak absolute value of every sampleStep-th sample, up to span
// samples, becomes the new trace value.
void CAffichageGrid::MajPositionCouranteWithPtr(float position, const float* samples, int32_t count,
                                                int32_t sampleStep, int32_t span)
{
    if (!std::isfinite(position))
        return;
    if (position < 0.0f)
    {
        // cleared_ makes the clear happen once per run of negative positions rather than on every
        // call.
        if (!cleared_)
        {
            cleared_ = 1;
            redrawAll_ = true;
            std::fill(trace_.begin(), trace_.end(), 0.0f);
            cursor_positions_ = {};
            setDirty(true);
        }
        return;
    }
    position = std::min(position, 1.0f);
    cleared_ = 0;
    const auto x = static_cast<int32_t>(position * static_cast<float>(W_) + 0.5f);
    // An unchanged pixel records nothing, so the value history only advances when the cursor
    // moves.
    if (x == cursor_positions_[0])
        return;
    const int32_t previous = cursor_positions_[0];
    // Keeps the three latest cursor pixels, newest first.
    cursor_positions_ = {x, cursor_positions_[0], cursor_positions_[1]};
    // One value, or the peak of the block per newly covered pixel.
    float value = samples && count == 0 ? samples[0] : 0.0f;
    // The single-value path keeps the sign, while the block path takes absolute values starting
    // from 0, so a block's value is never negative.
    if (samples && count > 0)
    {
        const int32_t stride = std::max(1, sampleStep);
        const int32_t last = span > 0 ? std::min(count, span) : count;
        for (int32_t i = 0; i < last; i += stride)
            value = std::max(value, std::fabs(samples[i]));
    }
    values_ = {value, values_[0], values_[1]};
    // d counts pixels crossed since the last call, in either direction, so jumping back from 470
    // to 10 also gives d = 460.
    int32_t d = std::abs(x - previous);
    const auto size = static_cast<int32_t>(trace_.size());
    // Shifts the older samples d places further from the cursor, but only while the shifted window
    // stays inside both the strip and the history. For example, previous 100 and x 103 move
    // trace_[i] to trace_[i+3].
    if (kDecaySize + d < W_ && kDecaySize + d < size)
        for (int32_t i = kDecaySize; i >= 1; --i)
            trace_[static_cast<std::size_t>(i + d)] = trace_[static_cast<std::size_t>(i)];
    trace_[0] = value;
    // The pixels just crossed are filled with the new value; d is clamped so the fill cannot run
    // past the strip or the history.
    d = std::min({d, W_ - 1, size - 1});
    for (int32_t i = 1; i <= d; ++i)
        trace_[static_cast<std::size_t>(i)] = value;

    // The last active element whose span strictly contains the cursor is marked as playing; a
    // change in which element that is forces a full redraw.
    int32_t playing = -1;
    for (int32_t i = 0; i < count_; ++i)
    {
        const Element& e = elements_[static_cast<std::size_t>(i)];
        if (e.active && e.rects.in.left < x && x < e.rects.out.right)
            playing = i;
    }
    if (playing != playing_)
    {
        playing_ = playing;
        redrawAll_ = true;
    }
    // A backward jump usually means playback looped, so the whole scope is redrawn rather than
    // only the trace.
    if (onlyTrace_ && x < previous)
        redrawAll_ = true;
    setDirty(true);
    invalid();
}

void CAffichageGrid::draw(CDrawContext* context)
{
    // Without a background nothing is drawn, and the dirty flag stays set.
    if (!background_)
        return;
    const double left = size_.left;
    const double top = size_.top;
    context->drawBitmap(background_, CRect(left, top, left + W_, top + H_), CPoint(0, 0), 1.0f);
    // The first draw loads the geometry if no parameter update has arrived yet.
    if (!loaded_)
        MiseAJourComposant(getTag(), 0.0f);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    const auto vertical = [&](int32_t X)
    { context->drawLine(CPoint(left + X, top), CPoint(left + X, top + H_)); };
    // Draws one line every stepWidth model pixels, mapped through the zoom. Every skipEvery-th
    // line is left out because a coarser line already sits there. A step that is not positive,
    // including NaN, draws nothing.
    const auto lines = [&](const CColor& c, float stepWidth, int32_t skipEvery)
    {
        if (!(stepWidth > 0.0f))
            return;
        context->setFrameColor(c);
        int32_t n = 0;
        for (float x = 0.0f; x < static_cast<float>(W_); x += stepWidth, ++n)
            if (skipEvery == 0 || n % skipEvery != 0)
                vertical(TraiteZoomInH(static_cast<int32_t>(x + 0.5f)));
    };
    const auto w = static_cast<float>(W_);
    lines(colours_[kMeasure], w / static_cast<float>(measures_), 0);
    // For example, W_ = 480 with 2 measures of 4 beats gives beat lines every 60 px. Lines n = 0
    // and 4 (x 0 and 240) are skipped, since measure lines are drawn there.
    lines(colours_[kBeat], w / static_cast<float>(measures_ * beats_), beats_);
    if (subBeats_ > 1)
        lines(colours_[kSubBeat], w / static_cast<float>(measures_ * beats_ * subBeats_), subBeats_);

    context->setFrameColor(colours_[kBeat]);
    // Twelve horizontal lines are spaced evenly above and below the centre line at half + 1. For
    // example, H_ = 101 gives a spacing of 4 and first lines at y 55 and 46.
    const double d = (H_ - 5) / 24.0;
    const int32_t half = H_ / 2;
    for (int32_t j = 1; j <= kHorizontalLines; ++j)
    {
        const auto below = static_cast<int32_t>(d * j + (half + 1) + 0.5);
        const auto above = static_cast<int32_t>(-d * j + half + 0.5);
        context->drawLine(CPoint(left, top + below), CPoint(left + W_, top + below));
        context->drawLine(CPoint(left, top + above), CPoint(left + W_, top + above));
    }
    context->setFrameColor(kWhiteCColor);
    context->drawLine(CPoint(left, top + half + 1), CPoint(left + W_, top + half + 1));

    // Handles fade over as many one-pixel lines as the zoomed handle width holds, truncated toward
    // zero.
    const int32_t lines_per_handle = static_cast<int32_t>(zoom_ * kHandleWidth);
    for (int32_t i = 0; i < count_; ++i)
    {
        const Element& e = elements_[static_cast<std::size_t>(i)];
        if (!e.active)
            continue;
        // Selection or hover lights the body. The handle and level hover colours additionally
        // require the hovered part to match.
        const bool lit = e.selected || hovered_ == i;
        const int32_t X1 = TraiteZoomInH(e.rects.body.left);
        const int32_t X2 = TraiteZoomInH(e.rects.body.right);
        if (X1 != X2)
        {
            const bool playing = playing_ == i;
            const CColor body = colours_[lit ? (playing ? kBodySelectedPlaying : kBodySelected)
                                             : (playing ? kBodyPlaying : kBody)];
            context->setFillColor(body);
            context->setFrameColor(body);
            context->drawRect(CRect(left + X1, top, left + X2, top + H_), kDrawFilledAndStroked);
        }
        const CColor inColour = colours_[lit && hoveredPart_ == kPartIn ? kInHovered : kIn];
        const CColor outColour = colours_[lit && hoveredPart_ == kPartOut ? kOutHovered : kOut];
        int32_t xIn = TraiteZoomInH(e.rects.in.right);
        int32_t xOut = TraiteZoomInH(e.rects.out.left);
        // Lines move outward from the body edge and grow more opaque. For example, with 4 lines
        // and alpha 255 the alphas are 51, 102, 153 and 204.
        for (int32_t j = 0; j < lines_per_handle; ++j)
        {
            const int32_t alpha = inColour.alpha * (j + 1) / (lines_per_handle + 2);
            context->setFrameColor(withAlpha(inColour, alpha));
            vertical(xIn);
            context->setFrameColor(withAlpha(outColour, alpha));
            vertical(xOut);
            --xIn;
            ++xOut;
        }
        // A selected element gets a dashed black frame between its inner handle edges. Width and
        // style are restored afterwards so later lines stay solid and one pixel wide.
        if (e.selected)
        {
            context->setLineStyle(kLineOnOffDash);
            context->setLineWidth(3);
            context->setFrameColor(kBlackCColor);
            const double a = left + TraiteZoomInH(e.rects.in.right);
            const double b = left + TraiteZoomInH(e.rects.out.left);
            context->drawLine(CPoint(a, top + 1), CPoint(b, top + 1));
            context->drawLine(CPoint(b, top + 1), CPoint(b, top + H_ - 1));
            context->drawLine(CPoint(b, top + H_ - 1), CPoint(a, top + H_ - 1));
            context->drawLine(CPoint(a, top + H_ - 1), CPoint(a, top + 1));
            context->setLineWidth(1);
            context->setLineStyle(kLineSolid);
        }
        if (onlyLevels_ == 0 || onlyLevels_ == 2)
        {
            // Draws pairs of lines spreading up and down from the band centre with falling alpha.
            // At j = 0 both lines fall on the centre row.
            const auto levelLines = [&](const CRect& band, const CColor& colour)
            {
                const int32_t a = TraiteZoomInH(band.left);
                const int32_t b = TraiteZoomInH(band.right);
                auto yDown = static_cast<int32_t>(band.top + kLevelHalfHeight);
                int32_t yUp = yDown;
                for (int32_t j = 0; j < kLevelHalfHeight; ++j)
                {
                    context->setFrameColor(
                        withAlpha(colour, colour.alpha * (kLevelHalfHeight - j) / (kLevelHalfHeight + 2)));
                    context->drawLine(CPoint(left + a, top + yDown), CPoint(left + b, top + yDown));
                    context->drawLine(CPoint(left + a, top + yUp), CPoint(left + b, top + yUp));
                    ++yDown;
                    --yUp;
                }
            };
            levelLines(e.rects.level1,
                       colours_[lit && hoveredPart_ == kPartLevel1 ? kLevel1Hovered : kLevel1]);
            if (secondLevel_)
                levelLines(e.rects.level2,
                           colours_[lit && hoveredPart_ == kPartLevel2 ? kLevel2Hovered : kLevel2]);
        }
        context->setFrameColor(kWhiteCColor);
    }
    // Only when the scope has been enabled through setOnlyRefresh.
    if (onlyTrace_)
        AfficheScope(context);
    // A completed draw clears both the full-redraw request and the dirty flag.
    redrawAll_ = false;
    setDirty(false);
}

void CAffichageGrid::AfficheScope(CDrawContext* context)
{
    // Needs a stamp image and a non-empty strip.
    if (!pointImage_ || W_ <= 0)
        return;
    const int32_t amplitude = static_cast<int32_t>(0.33 * H_);
    const int32_t centre = static_cast<int32_t>(0.5 * H_);
    int32_t cursor = cursor_positions_[0];
    // A cursor outside the strip, including the initial history, starts the trace at pixel 0.
    if (cursor < 0 || cursor > W_ - 1)
        cursor = 0;
    // Returns when the whole window of kDecaySize pixels is zoomed out of view, whether wholly to
    // the right or wholly to the left.
    if (TraiteZoomInH(cursor - (kDecaySize - 1)) >= W_ || TraiteZoomInH(cursor) <= 0)
        return;
    // A trace value of 1 sits 0.33 * H_ above the centre. For example, H_ = 90 and value 0.5 give
    // y = 45 - 14.5 + 0.5, truncated to 31.
    const auto y = [&](int32_t i)
    { return static_cast<int32_t>(centre - trace_[static_cast<std::size_t>(i)] * amplitude + 0.5f); };
    pen_ = CPoint(TraiteZoomInH(cursor), y(0));
    // trace_[i] holds the value i pixels behind the cursor and is drawn with alpha decay_[i], so
    // older points fade. Points clamped onto the right edge are skipped.
    for (int32_t i = 0; i < kDecaySize; ++i)
    {
        const int32_t x = TraiteZoomInH(cursor - i);
        if (x < W_)
            DrawLineTo(context, CPoint(x, y(i)), decay_[static_cast<std::size_t>(i)]);
    }
}

// Joins pen_ to the target by stamping pointImage_, left edge at x and centred vertically on y,
// relative to the control's origin. pen_ then moves to the target.
void CAffichageGrid::DrawLineTo(CDrawContext* context, const CPoint& to, float alpha)
{
    const double w = pointImage_->getWidth();
    const double h = pointImage_->getHeight();
    const auto stamp = [&](double x, double y)
    {
        if (alpha <= 0.0f)
            return;
        const double l = size_.left + x;
        const double t = size_.top + y - h / 2;
        context->drawBitmap(pointImage_, CRect(l, t, l + w, t + h), CPoint(0, 0), alpha);
    };
    const double dx = to.x - pen_.x;
    const double dy = to.y - pen_.y;
    // The step count is |dx| when dx spans at least 2 pixels, otherwise |dy| when dy does,
    // otherwise 0, which stamps the target once. For example, (10,40) to (14,30) stamps at x
    // 11..14 with y 37.5, 35, 32.5 and 30.
    const auto steps =
        static_cast<int32_t>(std::max(std::fabs(dx) >= 2 ? std::fabs(dx) : 0.0,
                                      std::fabs(dx) >= 2 ? 0.0 : (std::fabs(dy) >= 2 ? std::fabs(dy) : 0.0)));
    if (steps == 0)
        stamp(to.x, to.y);
    for (int32_t s = 1; s <= steps; ++s)
        stamp(pen_.x + dx * s / steps, pen_.y + dy * s / steps);
    pen_ = to;
}

// Editing.

CPoint CAffichageGrid::toModel(const CPoint& where) const
{
    // Frame coordinates to model coordinates: x is unzoomed and y is made relative to the
    // control's top.
    return CPoint(TraiteZoomOutH(static_cast<int32_t>(where.x - size_.left)), where.y - size_.top);
}

bool CAffichageGrid::isRightOrShiftButton(const CButtonState& buttons)
{
    // Compares the button part of the state with kRButton only.
    return buttons.getButtonState() == kRButton;
}

void CAffichageGrid::write(int32_t index, float value)
{
    // Values go through clamp01 before the automated write.
    proxy_->setParameterAutomated(index, clamp01(value));
}

// The element is turned off locally at once, so it disappears without waiting for a parameter
// update. grabbed_ still points at it, which keeps later tests in the same press from creating or
// grabbing another element.
void CAffichageGrid::deleteElement(int32_t e)
{
    Element& element = elements_[static_cast<std::size_t>(e)];
    element.active = 0;
    dragWhole_ = dragIn_ = dragOut_ = false;
    grabbed_ = e;
    proxy_->setParameterAutomated(element.actif, 0.0f);
}

bool CAffichageGrid::TestMouseLocatorIN(int32_t i, const CPoint& p)
{
    const Element& e = elements_[static_cast<std::size_t>(i)];
    if (!e.active)
        return false;
    const CRect& r = e.rects.in;
    // The in handle's left edge is inclusive and its right edge exclusive; the out handle in
    // TestMouseLocatorOUT uses the opposite pair, so a shared edge belongs to only one of them.
    if (!(r.left <= p.x && p.x < r.right && inRows(r, p.y)))
        return false;
    grabbed_ = i;
    if (isRightOrShiftButton(buttons_))
    {
        deleteElement(i);
        return true;
    }
    // The offset from the handle's left edge keeps the grip point under the mouse while dragging,
    // since traiteMouse subtracts it.
    grabOffset_ = static_cast<int32_t>(p.x - r.left);
    dragIn_ = true;
    return true;
}

bool CAffichageGrid::TestMouseLocatorOUT(int32_t i, const CPoint& p)
{
    const Element& e = elements_[static_cast<std::size_t>(i)];
    if (!e.active)
        return false;
    const CRect& r = e.rects.out;
    if (!(r.left < p.x && p.x <= r.right && inRows(r, p.y)))
        return false;
    grabbed_ = i;
    if (isRightOrShiftButton(buttons_))
    {
        deleteElement(i);
        return true;
    }
    // The offset is measured from the right edge and is zero or negative. For example, out
    // 286..290 clicked at 288 gives -2, so moving to 300 places the end at 302.
    grabOffset_ = static_cast<int32_t>(p.x - r.right);
    dragOut_ = true;
    return true;
}

bool CAffichageGrid::TestMouseLocatorINT(int32_t i, const CPoint& p)
{
    const Element& e = elements_[static_cast<std::size_t>(i)];
    if (!e.active)
        return false;
    const Geometry& g = e.rects;
    // Matches anywhere from the in handle's left edge to the out handle's right edge, handles
    // included. Because the body's top is 0 and inRows excludes the top, y = 0 does not match.
    if (!(g.in.left <= p.x && p.x <= g.out.right && inRows(g.body, p.y)))
        return false;
    // Stores how far the press was from the band centre so a level drag does not jump.
    const auto levelOffset = [&](const CRect& band)
    { grabOffset_ = static_cast<int32_t>(p.y - (band.top + kLevelHalfHeight)); };
    // With split bands, only level1's rows are tested, and the press's side of the midpoint
    // decides which level is dragged.
    if (secondLevel_ && g.overlap)
    {
        if (inRows(g.level1, p.y))
        {
            if (g.level1.left < p.x && p.x <= g.level1.right)
            {
                dragLevel1_ = true;
                levelOffset(g.level1);
            }
            else
            {
                dragLevel2_ = true;
                levelOffset(g.level2);
            }
            grabbed_ = i;
        }
    }
    else
    {
        // When bands are kLevelHalfHeight to twice that apart they can share rows, and a press
        // there sets both flags. level2's offset is then stored, and both levels receive the same
        // value while dragging.
        if (inRows(g.level1, p.y))
        {
            dragLevel1_ = true;
            levelOffset(g.level1);
            grabbed_ = i;
        }
        if (secondLevel_ && inRows(g.level2, p.y))
        {
            dragLevel2_ = true;
            levelOffset(g.level2);
            grabbed_ = i;
        }
    }
    // The whole element moves only when nothing was grabbed earlier in this press, so handle and
    // level hits take precedence.
    if (grabbed_ == -1)
    {
        grabbed_ = i;
        if (isRightOrShiftButton(buttons_))
        {
            deleteElement(i);
            return true;
        }
        dragWhole_ = true;
        grabOffset_ = static_cast<int32_t>(p.x - g.in.left);
        grabbedWidth_ = static_cast<int32_t>(g.out.right - g.in.left);
    }
    return true;
}

// Later matches override earlier ones, so within an element level2 beats level1, which beats the
// out handle, which beats the in handle. cursor_ is 2 over a handle and 3 over a level.
void CAffichageGrid::TestMouseOverLocatorLevel(int32_t i, const CPoint& p)
{
    const Element& e = elements_[static_cast<std::size_t>(i)];
    if (!e.active)
        return;
    const Geometry& g = e.rects;
    if (g.in.left <= p.x && p.x < g.in.right && inRows(g.in, p.y))
    {
        cursor_ = 2;
        hoveredPart_ = kPartIn;
        hovered_ = i;
    }
    if (g.out.left < p.x && p.x <= g.out.right && inRows(g.out, p.y))
    {
        cursor_ = 2;
        hoveredPart_ = kPartOut;
        hovered_ = i;
    }
    if (g.level1.left <= p.x && p.x <= g.level1.right && inRows(g.level1, p.y))
    {
        cursor_ = 3;
        hoveredPart_ = kPartLevel1;
        hovered_ = i;
    }
    if (secondLevel_ && g.level2.left <= p.x && p.x <= g.level2.right && inRows(g.level2, p.y))
    {
        cursor_ = 3;
        hoveredPart_ = kPartLevel2;
        hovered_ = i;
    }
}

void CAffichageGrid::TestMouseOverLocatorINT(int32_t i, const CPoint& p)
{
    const Element& e = elements_[static_cast<std::size_t>(i)];
    if (!e.active)
        return;
    const Geometry& g = e.rects;
    // Only the body between the handles matches; hoveredPart_ is left as it was.
    if (g.in.right <= p.x && p.x <= g.out.left && inRows(g.body, p.y))
    {
        cursor_ = 9;
        hovered_ = i;
    }
}

CMouseEventResult CAffichageGrid::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Resetting the last point forces traiteMouse to act on the first move of this press.
    lastProcessed_ = CPoint(-1, -1);
    const CPoint p = toModel(where);
    buttons_ = buttons;
    proxy_->IndiqueBoutons(buttons, getTag());
    previousButtons_ = buttons;
    grabbed_ = -1;
    created_ = false;
    dragIn_ = dragOut_ = dragLevel1_ = dragLevel2_ = dragWhole_ = false;

    if (buttons.getButtonState() != 0)
    {
        // The hovered element is tried first so that a press on it wins over elements overlapping
        // it.
        if (hovered_ >= 0 && hovered_ < count_)
        {
            const int32_t h = hovered_;
            // Intended: all three tests run, so a press on a handle within the rows of a level line
            // drags the level as well.
            TestMouseLocatorIN(h, p);
            TestMouseLocatorOUT(h, p);
            TestMouseLocatorINT(h, p);
            // Ctrl on a grabbed element that is selected clears the selection of every element;
            // otherwise it selects just that element.
            if (grabbed_ == h && (buttons & kControl))
            {
                if (proxy_->getParameter(elements_[static_cast<std::size_t>(h)].select) > 0.5f)
                {
                    for (int32_t i = 0; i < count_; ++i)
                        proxy_->setParameter(elements_[static_cast<std::size_t>(i)].select, 0.0f);
                }
                else
                    proxy_->setParameter(elements_[static_cast<std::size_t>(h)].select, 1.0f);
            }
        }
        // In each loop the last match wins.
        if (grabbed_ == -1)
            for (int32_t k = 0; k < count_; ++k)
                TestMouseLocatorIN(k, p);
        if (grabbed_ == -1)
            for (int32_t k = 0; k < count_; ++k)
                TestMouseLocatorOUT(k, p);
        if (grabbed_ == -1)
            for (int32_t k = 0; k < count_; ++k)
                TestMouseLocatorINT(k, p);
    }

    // A press that grabs nothing creates an element in the first inactive slot; with no free slot
    // it does nothing.
    if (grabbed_ == -1)
    {
        int32_t free = -1;
        for (int32_t i = 0; i < count_ && free == -1; ++i)
            if (!elements_[static_cast<std::size_t>(i)].active)
                free = i;
        if (free >= 0)
        {
            Element& e = elements_[static_cast<std::size_t>(free)];
            created_ = true;
            // locked_ keeps MiseAJourComposant from rebuilding the geometry below while the
            // parameters are written.
            locked_ = true;
            e.active = 1;
            grabbed_ = free;
            // The new element is grabbed by its out handle, so continuing the drag stretches it.
            dragOut_ = true;
            auto xa = static_cast<int32_t>(p.x);
            // Snapping rounds the start down to the grid. For example, step 30 and a click at 95
            // give 90, with the end at 120, clamped to W_.
            if (snap_ && step_ > 0.0f)
                xa =
                    static_cast<int32_t>(static_cast<int32_t>(static_cast<float>(xa) / step_) * step_ + 0.5f);
            const int32_t xb = std::min(static_cast<int32_t>(static_cast<float>(xa) + step_), W_);
            // Both levels start at the vertical centre, split at the body midpoint when a second
            // level exists, matching how build lays out overlapping levels.
            const double half = H_ / 2;
            const double lw = kHandleWidth;
            const double m = kLevelHalfHeight;
            Geometry g;
            g.in = CRect(xa, 0, xa + lw, H_);
            g.out = CRect(xb - lw, 0, xb, H_);
            g.body = CRect(g.in.right, 0, g.out.left, H_);
            if (secondLevel_)
            {
                const double middle = (g.in.right + g.out.left) / 2;
                g.level1 = CRect(g.in.right, half - m, middle, half + m);
                g.level2 = CRect(middle, half - m, g.out.left, half + m);
            }
            else
                g.level1 = CRect(g.in.right, half - m, g.out.left, half + m);
            e.rects = g;
            // Measured from the right edge, as in TestMouseLocatorOUT.
            grabOffset_ = static_cast<int32_t>(p.x - g.out.right);
            const double usable = H_ - 2 * kLevelHalfHeight;
            if (W_ > 0)
            {
                write(e.on, static_cast<float>(g.in.left / W_));
                write(e.off, static_cast<float>(g.out.right / W_));
            }
            if (usable > 0)
            {
                // This inverts MiseAJourComposant's mapping. For example, H_ = 100 and a half
                // height of 5 give top 45 and usable 90, so the written value is 1 - 45/90 = 0.5.
                write(e.level1, 1.0f - clamp01(g.level1.top / usable));
                if (secondLevel_)
                    write(e.level2, 1.0f - clamp01(g.level2.top / usable));
            }
            // Unlocking after the writes lets later updates rebuild the geometry from the stored
            // parameters.
            proxy_->setParameter(e.actif, 1.0f);
            locked_ = false;
            // The select parameter is pulsed to 1 and back to 0, leaving the new element
            // unselected.
            proxy_->setParameter(e.select, 1.0f);
            proxy_->setParameter(e.select, 0.0f);
        }
    }
    invalid();
    beginEdit();
    // Forwarding to onMouseMoved applies the first drag step and hover state without waiting for
    // motion.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CAffichageGrid::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Hover is only tracked while no element is grabbed, so a drag keeps its highlight.
    if (grabbed_ == -1)
    {
        cursor_ = 0;
        const int32_t before = hovered_;
        hovered_ = -1;
        hoveredPart_ = kPartNone;
        const CPoint p = toModel(where);
        // The previously hovered element is retested first, so the highlight sticks to it where
        // elements overlap.
        if (before >= 0 && before < count_)
        {
            TestMouseOverLocatorLevel(before, p);
            TestMouseOverLocatorINT(before, p);
        }
        if (hovered_ == -1)
        {
            for (int32_t i = 0; i < count_; ++i)
                TestMouseOverLocatorLevel(i, p);
            // Body hover is checked only when no handle or level set a cursor, so those parts win
            // over a body underneath them.
            if (cursor_ == 0)
                for (int32_t i = 0; i < count_; ++i)
                    TestMouseOverLocatorINT(i, p);
        }
        // A redraw is needed when hover starts, changes or ends.
        if (hovered_ >= 0 || before >= 0)
        {
            redrawAll_ = true;
            setDirty(true);
        }
    }
    traiteMouse(where, buttons);
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

void CAffichageGrid::traiteMouse(const CPoint& where, const CButtonState& buttons)
{
    // guard_ is raised during the whole-element drag's two writes, so a call arriving in between
    // returns at once.
    if (guard_)
        return;
    const CPoint p = toModel(where);
    // Drags apply only for a grabbed element and a new model point, so repeated events at the same
    // spot do nothing.
    if (p != lastProcessed_ && grabbed_ >= 0 && grabbed_ < count_)
    {
        const Element& e = elements_[static_cast<std::size_t>(grabbed_)];
        const Geometry& g = e.rects;
        const double lw = kHandleWidth;
        const bool snapping = snap_ && step_ > 0.0f;
        // Rounds a position to the nearest grid line.
        const auto nearest = [&](double v)
        { return static_cast<int32_t>(static_cast<int32_t>(v / step_ + 0.5) * step_ + 0.5); };
        // A length in whole steps, never less than one.
        const auto steps = [&](double length)
        { return std::max(1, static_cast<int32_t>(length / step_ + 0.5)); };
        const double usable = H_ - 2 * kLevelHalfHeight;
        if (dragIn_ && W_ > 0)
        {
            auto nx = static_cast<int32_t>(p.x - grabOffset_);
            // Snapping places the start on the grid and then keeps the end fixed with a whole-step
            // length. For example, step 30, out.right 300 and nx 205 give a start of 210 and a
            // length of 90.
            if (snapping)
            {
                nx = nearest(nx);
                auto length = static_cast<int32_t>(g.out.right - nx);
                length = static_cast<int32_t>(steps(length) * step_ + 0.5f);
                nx = static_cast<int32_t>(g.out.right - length);
            }
            else if (static_cast<int32_t>(g.out.left - nx - lw) < lw)
                nx = static_cast<int32_t>(g.out.left - 2 * lw);
            // The in handle's left edge is written as the element's start.
            write(e.on, static_cast<float>(static_cast<double>(nx) / W_));
        }
        if (dragOut_ && W_ > 0)
        {
            auto nx = static_cast<int32_t>(p.x - grabOffset_);
            if (snapping)
            {
                // The same as the in drag, but the start stays fixed and the end moves.
                nx = nearest(nx);
                auto length = static_cast<int32_t>(nx - g.in.left);
                length = static_cast<int32_t>(steps(length) * step_ + 0.5f);
                nx = static_cast<int32_t>(length + g.in.left);
            }
            else if (static_cast<int32_t>(nx - g.in.right - lw) < lw)
                nx = static_cast<int32_t>(g.in.right + 2 * lw);
            write(e.off, static_cast<float>(static_cast<double>(nx) / W_));
        }
        if (usable > 0)
        {
            // ny is the dragged band's centre after removing the grip offset; the level formula
            // inverts the mapping in MiseAJourComposant.
            const auto ny = static_cast<int32_t>(p.y - grabOffset_);
            const float level = 1.0f - clamp01((ny - kLevelHalfHeight) / usable);
            if (dragLevel1_)
                write(e.level1, level);
            if (dragLevel2_)
                write(e.level2, level);
        }
        if (dragWhole_ && W_ > 0)
        {
            guard_ = true;
            auto nx = static_cast<int32_t>(p.x - grabOffset_);
            int32_t length = grabbedWidth_;
            // Snapping rounds the width to whole steps and the start to the grid.
            if (snapping)
            {
                length = static_cast<int32_t>(steps(grabbedWidth_) * step_ + 0.5f);
                nx = nearest(nx);
            }
            // The element is kept inside the strip at its full length. For example, W_ = 480,
            // length 60 and start 450 give 420..480.
            nx = std::max(nx, 0);
            int32_t end = nx + length;
            if (end > W_)
            {
                end = W_;
                nx = end - length;
            }
            write(e.on, static_cast<float>(static_cast<double>(nx) / W_));
            write(e.off, static_cast<float>(static_cast<double>(end) / W_));
            guard_ = false;
        }
        redrawAll_ = true;
        setDirty(true);
        lastProcessed_ = p;
    }
    else if (buttons != previousButtons_)
        previousButtons_ = buttons;
    // The mouse position is kept relative to the control's top-left.
    mouse_ = CPoint(where.x - size_.left, where.y - size_.top);
    buttons_ = buttons;
}

CMouseEventResult CAffichageGrid::onMouseUp(CPoint&, const CButtonState&)
{
    // Reporting buttons as 0 tells the proxy the press has ended.
    proxy_->IndiqueBoutons(0, getTag());
    dragIn_ = dragOut_ = dragLevel1_ = dragLevel2_ = dragWhole_ = false;
    grabbed_ = -1;
    if (isDirty())
        invalid();
    // Pairs with the beginEdit in onMouseDown.
    endEdit();
    return kMouseEventHandled;
}

} // namespace velto
