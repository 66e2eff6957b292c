/*
 * Holds and draws a level meter in one of two modes, chosen by ModifVuMetre. With a segment count
 * of 1 or more, it builds an ascending list of decibel thresholds, converts them to linear
 * amplitudes and draws a column of bitmaps, one per segment. With a count below 1, it clears the
 * thresholds and draws a filled bar instead. MiseAJourComposant stores the level and asks for a
 * redraw; draw then reads that level through segmentState for each segment, or through barPosition
 * and barRect for the bar.
 */
#include "extra-controls/bar_meter.h"

#include "controls/control_helpers.h"
#include "extra-controls/level_tables.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{

// Both drawing tables hold 11 ascending linear levels, which TableVersParam hands to
// extra_controls::tableToPosition; the first table ends at 2.0, the second at 1.0.
const float sTableVumetreDessin1[kVuMetreTableSize] = {
    3.16e-05f, 0.003981f, 0.063f, 0.1259f, 0.2511f, 0.3548f, 0.5f, 0.7079f, 1.0f, 1.41254f, 2.0f};
const float sTableVumetreDessin2[kVuMetreTableSize] = {
    3.16e-05f, 0.003981f, 0.063f, 0.0891f, 0.1259f, 0.21877f, 0.2511f, 0.3548f, 0.5f, 0.7079f, 1.0f};

namespace
{

// Fixed threshold lists, lowest first, one entry per segment for the counts in their names.
constexpr float kScale12[] = {-100, -80, -50, -30, -15, -12, -9, -6, -3, 0, 3, 6};
constexpr float kScale14[] = {-100, -80, -60, -50, -40, -30, -20, -15, -12, -9, -6, -3, -1, 0};
constexpr float kScale25[] = {-140, -100, -90, -80, -70, -60, -50, -45, -40, -35, -30, -25, -20,
                              -15,  -10,  -7,  -5,  -4,  -3,  -2,  -1,  0,   1,   3,   6};
constexpr float kScale29[] = {-100, -80, -60, -50, -45, -40,  -35, -30,  -25, -20,  -15, -13, -10, -9, -8,
                              -7,   -6,  -5,  -4,  -3,  -2.5, -2,  -1.5, -1,  -0.5, 0,   0.5, 1,   3};
constexpr float kTable0Clip = 0.8f;   // where the first drawing table's bar turns red (0 dB)
constexpr float kBarEndMargin = 2.0f; // the bar's fixed base and the pixels its scale leaves out
constexpr float kBarSideMargin = 4.0f;

template <std::size_t N> void copyScale(const float (&scale)[N], std::vector<float>& into)
{
    into.assign(scale, scale + N);
}

/// The thresholds in decibels of a column of count segments, the lowest first.
void fillDecibels(int32_t count, int32_t variant, std::vector<float>& into)
{
    // Counts 12, 14 and 25 always take their fixed list. Count 29 takes its fixed list only when
    // the variant is non-zero; otherwise it gets even 3 dB steps from −84 (segment 0) to 0
    // (segment 28). Any other count asks plainSegmentDecibels for each segment.
    if (count == 12)
        return copyScale(kScale12, into);
    if (count == 14)
        return copyScale(kScale14, into);
    if (count == 25)
        return copyScale(kScale25, into);
    if (count == 29 && variant != 0)
        return copyScale(kScale29, into);
    into.resize(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        float db = 0.0f;
        if (count == 29)
            db = -84.0f + 3.0f * static_cast<float>(i);
        else
            db = extra_controls::plainSegmentDecibels(i);
        into[static_cast<std::size_t>(i)] = db;
    }
}

} // namespace

// left_ and top_ fix the meter's corner for good; ModifVuMetre, called here and later by the
// owner, sizes the view from that corner to the background's size.
CVuMetre::CVuMetre(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst*,
                   CViewContainer* container, int32_t scaleVariant, int32_t segments, int32_t pitch,
                   int32_t columnOffsetX, int32_t columnOffsetY, int32_t referenceX, int32_t referenceY,
                   CBitmap* background, CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds, CBitmap* full)
    : CControl(size, listener, tag, background), container_(container), ownRect_(size),
      left_(static_cast<int32_t>(size.left)), top_(static_cast<int32_t>(size.top))
{
    ModifVuMetre(scaleVariant, segments, pitch, columnOffsetX, columnOffsetY, referenceX, referenceY,
                 background, unlit, oneThird, twoThirds, full);
    barColour_ = kVuMetreGreen;
    clipColour_ = kVuMetreGreen;
}

CView* CVuMetre::newCopy() const
{
    return controls::copyView(*this);
}

void CVuMetre::ModifVuMetre(int32_t scaleVariant, int32_t segments, int32_t pitch, int32_t columnOffsetX,
                            int32_t columnOffsetY, int32_t referenceX, int32_t referenceY,
                            CBitmap* background, CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds,
                            CBitmap* full)
{
    const CCoord width = background ? background->getWidth() : 0;
    const CCoord height = background ? background->getHeight() : 0;
    setViewSize(CRect(left_, top_, left_ + width, top_ + height), true);
    setMouseableArea(getViewSize());
    background_ = background;
    setBackground(background);
    scaleVariant_ = scaleVariant;
    if (segments < 1)
    {
        // In bar mode the direction comes from the background's shape, with wider than high
        // meaning horizontal. A later SetHorizontalGauche overrides it, but another bar-mode
        // ModifVuMetre sets it again. Emptying the thresholds makes segmentState report every
        // segment unlit.
        horizontal_ = width > height ? 1 : 0;
        segments_ = segments;
        decibels_.clear();
        amplitudes_.clear();
    }
    else
    {
        // The four bitmaps are stored in the order of Lit, so drawSegments indexes them directly
        // with segmentState's result; the segment size comes from the unlit bitmap alone.
        segmentBitmaps_ = {unlit, oneThird, twoThirds, full};
        pitch_ = pitch;
        columnOffsetX_ = columnOffsetX;
        columnOffsetY_ = columnOffsetY;
        referenceX_ = referenceX;
        referenceY_ = referenceY;
        segmentHeight_ = unlit ? static_cast<int32_t>(unlit->getHeight()) : 0;
        segmentWidth_ = unlit ? static_cast<int32_t>(unlit->getWidth()) : 0;
        segments_ = segments;
        fillDecibels(segments_, scaleVariant_, decibels_);
        amplitudes_.resize(decibels_.size());
        std::transform(decibels_.begin(), decibels_.end(), amplitudes_.begin(),
                       extra_controls::decibelsToAmplitude);
    }
    // Every reconfiguration restarts the meter from silence.
    level_ = 0.0f;
}

void CVuMetre::SetHorizontalGauche(int32_t flag, int32_t horizontal)
{
    horizontal_ = horizontal;
    leftAnchored_ = flag == 0 ? 1 : 0;
}

void CVuMetre::ClipBitmapVuMetre(CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds, CBitmap* full,
                                 int32_t count)
{
    // These replace the normal bitmaps, in the same Lit order, for the top count segments; a count
    // above the segment total covers the whole column.
    clipBitmaps_ = {unlit, oneThird, twoThirds, full};
    clipCount_ = count;
}

float CVuMetre::TableVersParam(float value, const float* table, int32_t count)
{
    return extra_controls::tableToPosition(value, table, count);
}

float CVuMetre::ParamVersTable(float position, const float* table, int32_t count)
{
    return extra_controls::positionToTable(position, table, count);
}

void CVuMetre::MiseAJourComposant(int32_t, float value)
{
    // A level that is not a finite number would light nothing sensible: it counts as silence.
    if (!std::isfinite(value))
        value = 0.0f;
    // Any non-zero value replaces the level at once, even a lower one; only exact zeros make it
    // fall, halving on each update: 0.8, 0.4, 0.2.
    if (value != 0.0f)
        level_ = value;
    else
        level_ *= 0.5f;
    setDirty(true);
    invalid();
}

void CVuMetre::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

CMouseEventResult CVuMetre::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

// Segment i fills in thirds of the gap between threshold i − 1 and threshold i. With thresholds
// 0.1 and 0.4, a level of 0.25 is past 0.2 but not past 0.3, so the segment shows two thirds.
// Segment 0 has no lower threshold and is only unlit or full, and a level above the top threshold
// fills every segment.
CVuMetre::Lit CVuMetre::segmentState(int32_t i) const
{
    const auto n = static_cast<int32_t>(amplitudes_.size());
    if (i < 0 || i >= n)
        return kUnlit;
    if (level_ > amplitudes_[static_cast<std::size_t>(n - 1)])
        return kFull;
    const float hi = amplitudes_[static_cast<std::size_t>(i)];
    if (i == 0)
        return level_ <= hi ? kUnlit : kFull;
    const float lo = amplitudes_[static_cast<std::size_t>(i - 1)];
    const float third = (hi - lo) / 3.0f;
    if (level_ <= lo)
        return kUnlit;
    if (level_ > hi)
        return kFull;
    if (level_ <= lo + third)
        return kOneThird;
    if (level_ <= lo + 2.0f * third)
        return kTwoThirds;
    return kFull;
}

void CVuMetre::barPosition(float& position, float& clip) const
{
    // Table 0 turns to the clip colour past position 0.8, and table 1 only past the end; any other
    // table keeps the bar empty.
    if (table_ == 0)
    {
        position = TableVersParam(level_, sTableVumetreDessin1, kVuMetreTableSize);
        clip = kTable0Clip;
    }
    else if (table_ == 1)
    {
        position = TableVersParam(level_, sTableVumetreDessin2, kVuMetreTableSize);
        clip = 1.0f;
    }
    else
    {
        position = 0.0f;
        clip = 1.0f;
    }
}

void CVuMetre::draw(CDrawContext* context)
{
    if (!present_)
        return;
    if (segments_ >= 1)
        drawSegments(context);
    else
        drawBar(context);
    setDirty(false);
}

void CVuMetre::drawSegments(CDrawContext* context)
{
    const int32_t x0 = left_ + columnOffsetX_ - referenceX_;
    const int32_t y0 = top_ + columnOffsetY_ - referenceY_;
    const auto n = static_cast<int32_t>(amplitudes_.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const bool clipped = clipCount_ > 0 && i >= n - clipCount_;
        CBitmap* bitmap =
            (clipped ? clipBitmaps_ : segmentBitmaps_)[static_cast<std::size_t>(segmentState(i))];
        if (!bitmap)
            continue;
        // Segment 0 is drawn lowest: with 12 segments and pitch 5, it sits at y0 + 55 and segment
        // 11 at y0.
        const int32_t y = y0 + (n - 1 - i) * pitch_;
        context->drawBitmap(bitmap, CRect(x0, y, x0 + segmentWidth_, y + segmentHeight_), CPoint(0, 0), 1.0f);
    }
}

CRect CVuMetre::barRect(float from, float to) const
{
    // from and to are positions 0..1 along the bar. A vertical bar grows up from the bottom edge
    // and a horizontal one leftward from the right edge, with 4 pixels cut from its right or
    // bottom side. ownRect_ keeps the construction rectangle, since ModifVuMetre does not change
    // it, while lengths scale by the background's size: with height 102 and to 0.5, the top lies
    // 50 pixels above the bottom.
    const CRect& r = ownRect_;
    const CCoord width = background_ ? background_->getWidth() : 0;
    const CCoord height = background_ ? background_->getHeight() : 0;
    // Intended: the bar's base reaches two pixels past the meter's edge, as the meter pictures expect.
    if (!horizontal_)
        return {r.left, r.bottom - to * (height - kBarEndMargin), r.right - kBarSideMargin,
                r.bottom + kBarEndMargin - from * (height - kBarEndMargin)};
    return {r.right - to * (width - kBarEndMargin), r.top,
            r.right - kBarEndMargin - from * (width - kBarEndMargin), r.bottom - kBarSideMargin};
}

void CVuMetre::drawBar(CDrawContext* context)
{
    float position = 0.0f;
    float clip = 1.0f;
    barPosition(position, clip);
    // Colours are chosen anew on each draw, so those set by the constructor hold only until then;
    // with table 1 both parts are pink and the clip split does not show.
    if (table_ == 1)
    {
        barColour_ = kVuMetrePink;
        clipColour_ = kVuMetrePink;
    }
    else
    {
        barColour_ = kVuMetreGreen;
        clipColour_ = kVuMetreRed;
    }
    if (background_)
        context->drawBitmap(background_, ownRect_, CPoint(0, 0), 1.0f);
    auto bar = [&](float from, float to, const CColor& colour)
    {
        context->setFrameColor(colour);
        context->setFillColor(colour);
        const CRect rect = barRect(from, to);
        context->drawRect(rect, kDrawFilled);
        context->drawRect(rect, kDrawStroked);
    };
    // On table 0, a position of 0.9 draws green from 0 to 0.8 and red from 0.8 to 0.9; each part
    // is filled and then outlined in its colour.
    if (position <= clip)
    {
        bar(0.0f, position, barColour_);
    }
    else
    {
        bar(0.0f, clip, barColour_);
        bar(clip, position, clipColour_);
    }
}

} // namespace velto
