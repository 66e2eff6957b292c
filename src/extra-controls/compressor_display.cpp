/*
 * Draws, for each of its channels, a threshold curve from up to eight stored points and a trail of
 * recent level pairs, all mapped from 0..1 axes onto the background's size. The owner writes the
 * points with SetThreshold, sets how many of them to draw with SetNbThrehold, and pushes level
 * pairs with SetValueComp into ring buffers of 20 that draw reads back. Channel, point and history
 * indexes out of range are ignored rather than written.
 */
#include "extra-controls/compressor_display.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr CColor kGreenCColor{0, 255, 0, 255};

bool validChannel(int32_t channel)
{
    return channel >= 0 && channel < kNivCompChannels;
}

} // namespace

// The channel count is clamped to 0..8, and the size of the first bitmap fixes the drawing scale
// for good.
CAffichageNivComp::CAffichageNivComp(const CRect& size, IControlListener* listener, int32_t tag,
                                     CInterfaceEffetVst* proxy, int32_t channels, CBitmap* bitmap)
    : CControl(size, listener, tag, bitmap), proxy_(proxy), bitmaps_{bitmap, nullptr, nullptr},
      width_(bitmap ? static_cast<int32_t>(bitmap->getWidth()) : 0),
      height_(bitmap ? static_cast<int32_t>(bitmap->getHeight()) : 0),
      channels_(std::clamp(channels, 0, kNivCompChannels)), ownRect_(size)
{
}

CView* CAffichageNivComp::newCopy() const
{
    return controls::copyView(*this);
}

void CAffichageNivComp::SetNbThrehold(int32_t channel, int32_t count)
{
    // A count beyond the curve's points would draw past them: it is kept within 0..8.
    if (validChannel(channel))
        pointCount_[static_cast<std::size_t>(channel)] = std::clamp(count, 0, kNivCompPoints);
}

void CAffichageNivComp::SetThreshold(int32_t channel, int32_t point, float x, float y)
{
    if (!validChannel(channel) || point < 0 || point >= kNivCompPoints)
        return;
    curveX_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(point)] = x;
    curveY_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(point)] = y;
}

void CAffichageNivComp::SetValueComp(int32_t channel, float first, float second)
{
    // Channels outside the display are refused rather than written past its histories.
    if (!validChannel(channel))
        return;
    // write_ is one position shared by all channels, so each call advances it whatever the
    // channel: two channels fed in turn each fill every other slot.
    first_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(write_)] = first;
    second_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(write_)] = second;
    write_ = (write_ + 1) % kNivCompHistory;
}

void CAffichageNivComp::ReinitValueComp(int32_t channel)
{
    if (cleared_ || !validChannel(channel))
        return;
    // Intended: the trail is cleared once in the display's life; later calls keep it.
    cleared_ = 1;
    first_[static_cast<std::size_t>(channel)].fill(0.0f);
    second_[static_cast<std::size_t>(channel)].fill(0.0f);
    write_ = 0;
}

std::pair<float, float> CAffichageNivComp::historyEntry(int32_t channel, int32_t k) const
{
    if (!validChannel(channel) || k < 0 || k >= kNivCompHistory)
        return {0.0f, 0.0f};
    return {first_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(k)],
            second_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(k)]};
}

void CAffichageNivComp::setImageBouton(int32_t kind, CBitmap* bitmap)
{
    // A null bitmap is ignored, so a slot, once set, can only be replaced.
    if (bitmap && kind >= 0 && kind < static_cast<int32_t>(bitmaps_.size()))
        bitmaps_[static_cast<std::size_t>(kind)] = bitmap;
}

CPoint CAffichageNivComp::place(float u, float v) const
{
    const auto w = static_cast<float>(width_);
    const auto h = static_cast<float>(height_);
    // A point that is not a number is drawn at 0 rather than handed to the drawing.
    u = std::isfinite(u) ? u : 0.0f;
    v = std::isfinite(v) ? v : 0.0f;
    // u scales by the width and v by the height measured up from the bottom: with a 100 × 50
    // background, (0.25, 0.2) lands at (25, 40).
    return {static_cast<CCoord>(u * w), static_cast<CCoord>(h - v * h)};
}

void CAffichageNivComp::draw(CDrawContext* context)
{
    if (bitmaps_[0])
        context->drawBitmap(bitmaps_[0], ownRect_, CPoint(0, 0), 1.0f);
    const CPoint origin(ownRect_.left, ownRect_.top);
    auto at = [&](float u, float v) { return place(u, v) + origin; };
    context->setFrameColor(kBlackCColor);
    context->setLineWidth(1);
    for (int32_t c = 0; c < channels_; ++c)
    {
        const auto& xs = curveX_[static_cast<std::size_t>(c)];
        const auto& ys = curveY_[static_cast<std::size_t>(c)];
        // The polyline starts at point 0, so its first line runs from point 0 to itself; a count
        // of 0 draws nothing.
        CPoint previous = at(xs[0], ys[0]);
        for (int32_t j = 0; j < pointCount_[static_cast<std::size_t>(c)]; ++j)
        {
            const CPoint next = at(xs[static_cast<std::size_t>(j)], ys[static_cast<std::size_t>(j)]);
            context->drawLine(previous, next);
            previous = next;
        }
    }
    context->setFrameColor(kGreenCColor);
    for (int32_t c = 0; c < channels_; ++c)
    {
        // The oldest entry (at the write position) and the newest (just before it) are left out.
        for (int32_t k = 1; k <= kNivCompDrawn; ++k)
        {
            // With write_ at 5, the trail reads entries 6 to 19 and then 0 to 3.
            const int32_t entry = (write_ + k) % kNivCompHistory;
            const auto [first, second] = historyEntry(c, entry);
            const CPoint p = at(first, second);
            // Each mark is a small plus of four one-pixel lines.
            context->drawLine(p, p + CPoint(1, 0));
            context->drawLine(p, p - CPoint(1, 0));
            context->drawLine(p, p + CPoint(0, 1));
            context->drawLine(p, p - CPoint(0, 1));
        }
    }
    setDirty(false);
}

CMouseEventResult CAffichageNivComp::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return onMouseMoved(where, buttons);
}

CMouseEventResult CAffichageNivComp::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

CMouseEventResult CAffichageNivComp::onMouseUp(CPoint&, const CButtonState&)
{
    // proxy_ must be non-null by the time a press is released.
    proxy_->IndiqueBoutons(0, getTag());
    if (isDirty())
        invalid();
    endEdit(); // closes nothing: the press opened no edit
    return kMouseEventHandled;
}

void CAffichageNivComp::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

void CAffichageNivComp::AddRemoveComposant(int32_t, int32_t present)
{
    // container_ stays null until setContainer is called.
    controls::addRemove(this, container_, shown_, present);
}

void CAffichageNivComp::ChangementTypeComposant(int32_t, long type)
{
    // Types 0 to 2 pick one of the stored bitmaps as the control's background; a type whose slot
    // is empty leaves the background as it was, but the display is still marked dirty.
    if (type >= 0 && type <= 2 && bitmaps_[static_cast<std::size_t>(type)])
        CControl::setBackground(bitmaps_[static_cast<std::size_t>(type)]);
    setDirty(true);
}

int32_t CAffichageNivComp::GetTagVST()
{
    return getTag();
}

} // namespace velto
