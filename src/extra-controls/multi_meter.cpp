/*
 * Multi-channel segment meter. ModifVuMetreMulti, which the constructor runs, resizes the view to
 * the background, builds one amplitude threshold per segment and reads the levels. Each redraw
 * reads the channels' levels again from the plug-in, paints the background and stacks lit segment
 * images upward for each channel.
 */
#include "extra-controls/multi_meter.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "extra-controls/level_tables.h"
#include "platform/gui/draw_context.h"

#include <algorithm>
#include <iterator>

namespace velto
{

namespace
{

constexpr int32_t kChannelPitch = 6; // pixels per channel column
constexpr int32_t kSegmentPitch = 4; // pixels per segment
constexpr int32_t kBaseMargin = 3;   // pixels above the base row of segment 0
// These thresholds in dB are used when a meter has exactly 14 segments; any other count takes
// plainSegmentDecibels.
constexpr float kScale14[] = {-100, -80, -60, -50, -40, -30, -20, -15, -12, -9, -6, -3, -1, 0};

} // namespace

CVuMetreMulti::CVuMetreMulti(const CRect& size, IControlListener* listener, int32_t tag,
                             CInterfaceEffetVst* proxy, int32_t channels, int32_t segments,
                             CBitmap* background, CBitmap* unlit, CBitmap* low, CBitmap* high, CBitmap* top)
    : CControl(size, listener, tag, background), proxy_(proxy), ownRect_(size),
      left_(static_cast<int32_t>(size.left)), topEdge_(static_cast<int32_t>(size.top))
{
    ModifVuMetreMulti(channels, segments, background, unlit, low, high, top);
}

CView* CVuMetreMulti::newCopy() const
{
    return controls::copyView(*this);
}

void CVuMetreMulti::ModifVuMetreMulti(int32_t channels, int32_t segments, CBitmap* background, CBitmap* unlit,
                                      CBitmap* low, CBitmap* high, CBitmap* top)
{
    const CCoord width = background ? background->getWidth() : 0;
    const CCoord height = background ? background->getHeight() : 0;
    setViewSize(CRect(left_, topEdge_, left_ + width, topEdge_ + height), true);
    setMouseableArea(getViewSize());
    background_ = background;
    setBackground(background);
    unlit_ = unlit;
    low_ = low;
    high_ = high;
    top_ = top;
    channels_ = std::max(channels, 0);
    segments_ = std::max(segments, 0);
    // Segment s occupies the rows from baseY_ - 4(s + 1) to baseY_ - 4s, so the column grows
    // upward. With 14 segments baseY_ is top + 59, and segment 13 starts at top + 3.
    baseY_ = topEdge_ + kBaseMargin + kSegmentPitch * segments_;
    firstX_ = left_ + 1;
    if (segments_ == static_cast<int32_t>(std::size(kScale14)))
    {
        decibels_.assign(std::begin(kScale14), std::end(kScale14));
    }
    else
    {
        decibels_.resize(static_cast<std::size_t>(segments_));
        for (int32_t i = 0; i < segments_; ++i)
            decibels_[static_cast<std::size_t>(i)] = extra_controls::plainSegmentDecibels(i);
    }
    amplitudes_.resize(decibels_.size());
    // Each threshold is stored as a linear amplitude so that draw compares levels without
    // logarithms; -20 dB becomes 0.1.
    std::transform(decibels_.begin(), decibels_.end(), amplitudes_.begin(),
                   extra_controls::decibelsToAmplitude);
    values_.assign(static_cast<std::size_t>(channels_), 0.0f);
    if (channels_ > 0)
        proxy_->GetMatriceFloat(getTag(), values_.data(), channels_);
}

void CVuMetreMulti::MiseAJourComposant(int32_t, float)
{
    // The pushed value is ignored, because draw fetches all channels itself.
    setDirty(true);
}

CMouseEventResult CVuMetreMulti::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CBitmap* CVuMetreMulti::segmentBitmap(int32_t s) const
{
    // With 14 segments, segments 0 to 10 use the low bitmap, 11 and 12 the high one, and 13 the
    // top one.
    if (s == segments_ - 1)
        return top_;
    return s < segments_ - 3 ? low_ : high_;
}

void CVuMetreMulti::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
        context->drawBitmap(background, ownRect_, CPoint(0, 0), 1.0f);
    if (channels_ > 0)
        proxy_->GetMatriceFloat(getTag(), values_.data(), channels_);
    for (int32_t c = 0; c < channels_; ++c)
    {
        const float value = values_[static_cast<std::size_t>(c)];
        for (int32_t s = 0; s < segments_; ++s)
        {
            // Not a number lights nothing, like silence.
            if (!(amplitudes_[static_cast<std::size_t>(s)] < value))
                break;
            if (CBitmap* bitmap = segmentBitmap(s))
                context->drawBitmap(bitmap,
                                    CRect(firstX_ + kChannelPitch * c, baseY_ - kSegmentPitch * (s + 1),
                                          firstX_ + kChannelPitch * (c + 1), baseY_ - kSegmentPitch * s),
                                    CPoint(0, 0), 1.0f);
        }
    }
    setDirty(false);
}

} // namespace velto
