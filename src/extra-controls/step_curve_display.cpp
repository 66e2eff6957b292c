/*
 * Shows and edits a set of step curves over a grid: each curve holds one value per step, and
 * trigger rows mark which steps sound as a note or a tie. The host pushes and pulls whole rows
 * through the MiseAJour and Extraction calls, and each valid call also resets the step count
 * shared by all of them. The Select calls choose which curves are shown and edited, with curves
 * paired by a velocity mode. layout derives the plot geometry from the current zoom zone and must
 * run before rowOf and columnOf, so draw and onMouseDown call it first. A press sets or clears the
 * trigger of the step under the pointer, and the drag that follows sets that step's value.
 */
#include "extra-controls/step_curve_display.h"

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

// A trigger is read by band: at or below 0.4 the step is silent, above 0.6 it is a plain note, and
// in between it is a tie. kNote and kTie are the values a click writes into those bands.
constexpr float kNoteThreshold = 0.4f; // a trigger above it sounds a note
constexpr float kTieThreshold = 0.6f;  // ... and below this one ties the step to the previous one
constexpr float kNote = 1.0f;
constexpr float kTie = 0.5f;
constexpr float kPartnerDefault = 0.5f; // a new note's velocity (or value) on the partner curve
// A drag keeps v truncated to a multiple of 1/96: 0.5049 gives 48.47, kept as 48, which is 0.5.
constexpr int32_t kValueSteps = 96;     // a drag's grid, unless Alt was held at the press
constexpr uint8_t kGreyedAlpha = 100;

bool tied(float t)
{
    return t > kNoteThreshold && t < kTieThreshold;
}

// Non-finite input becomes 0, and otherwise the fraction is dropped toward zero, so -0.7 gives 0
// and 2.9 gives 2.
int32_t truncated(double v)
{
    return std::isfinite(v) ? static_cast<int32_t>(v) : 0;
}

} // namespace

CAffichageCourbe::CAffichageCourbe(const CRect& size, IControlListener* listener, int32_t tag,
                                   CInterfaceEffetVst* proxy, int32_t capacity, int32_t curves,
                                   int32_t triggerRows, int32_t leftOffset1, int32_t leftOffset2,
                                   int32_t leftOffset4, int32_t legendX, int32_t legendY,
                                   int32_t legendSpacing, int32_t legendLength, CBitmap* background)
    : CControl(size, listener, tag, background), proxy_(proxy), left_(truncated(size.left)),
      top_(truncated(size.top)), backgrounds_{background, nullptr, nullptr},
      width_(background ? truncated(background->getWidth()) : 0),
      height_(background ? truncated(background->getHeight()) : 0), leftOffsets_{leftOffset1, leftOffset2,
                                                                                 leftOffset4},
      legendX_(legendX), legendY_(legendY), legendSpacing_(legendSpacing), legendLength_(legendLength),
      capacity_(std::max(capacity, 0)), curves_(std::max(curves, 0)), triggerRows_(std::max(triggerRows, 0)),
      ownRect_(size)
{
    // The sizes were clamped to zero or more above, so every row here has exactly capacity_
    // entries. Only curve 0 starts shown, and every duration starts at one full step.
    const auto p = static_cast<std::size_t>(capacity_);
    values_.assign(static_cast<std::size_t>(curves_), std::vector<float>(p, 0.0f));
    triggers_.assign(static_cast<std::size_t>(triggerRows_), std::vector<float>(p, 0.0f));
    shownCurves_.assign(static_cast<std::size_t>(curves_), 0);
    if (curves_ > 0)
        shownCurves_[0] = 1;
    durations_.assign(static_cast<std::size_t>(curves_), 1.0f);
    SetCouleurGUI(0);
}

CView* CAffichageCourbe::newCopy() const
{
    return controls::copyView(*this);
}

CColor CAffichageCourbe::paletteColour(int32_t index, int32_t variant)
{
    static constexpr std::array<CColor, 8> kPalette = {kCouleur1, kCouleur2, kCouleur3, kCouleur4,
                                                       kCouleur5, kCouleur6, kCouleur7, kCouleur8};
    // A nonzero variant changes only slot 0's colour, and indices past 7 reuse the last palette
    // colour.
    if (index == 0 && variant)
        return kCouleur1bis;
    return kPalette[static_cast<std::size_t>(std::clamp(index, 0, 7))];
}

void CAffichageCourbe::SetCouleurGUI(int32_t variant)
{
    variant_ = variant;
    colours_.resize(static_cast<std::size_t>(curves_));
    greyed_.resize(static_cast<std::size_t>(curves_));
    for (int32_t c = 0; c < curves_; ++c)
    {
        CColor colour = paletteColour(c, variant_);
        colours_[static_cast<std::size_t>(c)] = colour;
        // Each greyed colour is the solid one with alpha 100. draw paints it over the part of a
        // step that lies past the note's duration.
        colour.alpha = kGreyedAlpha;
        greyed_[static_cast<std::size_t>(c)] = colour;
    }
}

// With velocity curves on, the number picks a pair and the mode picks its member, so number 3 in
// mode 1 is curve 7. With velocity off, the number is the curve index itself.
int32_t CAffichageCourbe::curveOf(int32_t number) const
{
    return velocityOff_ ? number : 2 * number + velocityMode_;
}

// Both members of a pair read one trigger row, so curve 5 uses row 2.
int32_t CAffichageCourbe::triggerRowOf(int32_t curve) const
{
    return pairingOff_ ? curve : curve / 2;
}

// Returns the other member of the pair, so 4 and 5 map to each other, or the curve itself when
// pairing is off.
int32_t CAffichageCourbe::partnerOf(int32_t curve) const
{
    if (pairingOff_)
        return curve;
    return curve % 2 == 0 ? curve + 1 : curve - 1;
}

int32_t CAffichageCourbe::colourNumber(int32_t curve) const
{
    // Paired curves share the colour and legend slot of their trigger row. The clamp keeps the
    // index inside colours_, which has curves_ entries.
    const int32_t d = velocityOff_ ? curve : triggerRowOf(curve);
    return std::clamp(d, 0, std::max(curves_ - 1, 0));
}

int32_t CAffichageCourbe::shownCurve(int32_t curve) const
{
    return curve >= 0 && curve < curves_ ? shownCurves_[static_cast<std::size_t>(curve)] : 0;
}

float CAffichageCourbe::curveValue(int32_t curve, int32_t step) const
{
    if (curve < 0 || curve >= curves_ || step < 0 || step >= capacity_)
        return 0.0f;
    return values_[static_cast<std::size_t>(curve)][static_cast<std::size_t>(step)];
}

float CAffichageCourbe::trigger(int32_t row, int32_t step) const
{
    if (row < 0 || row >= triggerRows_ || step < 0 || step >= capacity_)
        return 0.0f;
    return triggers_[static_cast<std::size_t>(row)][static_cast<std::size_t>(step)];
}

void CAffichageCourbe::MiseAJourCourbe(int32_t curve, const float* values, int32_t count)
{
    if (curve < 0 || curve >= curves_ || !values)
        return;
    // steps_ is one count for every curve and row, so the latest call decides how many steps all
    // curves draw and edit. Input past capacity_ is cut, and entries past count keep their old
    // values.
    steps_ = std::clamp(count, 0, capacity_);
    std::copy(values, values + steps_, values_[static_cast<std::size_t>(curve)].begin());
    setDirty(true);
    invalid();
}

void CAffichageCourbe::MiseAJourTrigg(int32_t row, const float* values, int32_t count)
{
    if (row < 0 || row >= triggerRows_ || !values)
        return;
    steps_ = std::clamp(count, 0, capacity_);
    std::copy(values, values + steps_, triggers_[static_cast<std::size_t>(row)].begin());
    // Unlike MiseAJourCourbe, this only marks the view dirty and does not request a redraw.
    setDirty(true);
}

void CAffichageCourbe::ExtractionCourbe(int32_t curve, float* values, int32_t count)
{
    if (curve < 0 || curve >= curves_ || !values)
        return;
    // Reading also resets steps_, so an extraction with a different count changes what draw shows.
    steps_ = std::clamp(count, 0, capacity_);
    const auto& source = values_[static_cast<std::size_t>(curve)];
    std::copy(source.begin(), source.begin() + steps_, values);
}

void CAffichageCourbe::ExtractionTrigg(int32_t row, float* values, int32_t count)
{
    if (row < 0 || row >= triggerRows_ || !values)
        return;
    steps_ = std::clamp(count, 0, capacity_);
    const auto& source = triggers_[static_cast<std::size_t>(row)];
    std::copy(source.begin(), source.begin() + steps_, values);
}

void CAffichageCourbe::SelectEdit(int32_t number)
{
    // A negative number, or no curves at all, leaves -1, which makes onMouseDown ignore presses.
    // An index past the end falls back to the last curve. The mapping uses the current velocity
    // mode.
    edited_ = number < 0 || curves_ == 0 ? -1 : std::min(curveOf(number), curves_ - 1);
}

void CAffichageCourbe::SelectCourbe(int32_t number, int32_t shown)
{
    if (number >= 0)
    {
        const int32_t curve = curveOf(number);
        if (curve < curves_)
            shownCurves_[static_cast<std::size_t>(curve)] = shown;
    }
    // An out-of-range number changes no flag but still redraws.
    setDirty(true);
    invalid();
}

void CAffichageCourbe::SelectVelocite(int32_t mode)
{
    if (velocityOff_ || mode == velocityMode_)
        return;
    // A mode switch moves each pair's shown flag to the other member: going to mode 1, flag 4
    // moves to 5 and 4 is cleared. With an odd curves_, the last, unpaired curve is left alone,
    // and the edited curve steps by one in the same direction.
    const int32_t from = mode == 1 ? 0 : 1;
    const int32_t to = 1 - from;
    for (int32_t k = 0; k < curves_ / 2; ++k)
    {
        shownCurves_[static_cast<std::size_t>(2 * k + to)] =
            shownCurves_[static_cast<std::size_t>(2 * k + from)];
        shownCurves_[static_cast<std::size_t>(2 * k + from)] = 0;
    }
    // With no curve edited there is nothing to move.
    if (edited_ >= 0)
        edited_ = std::clamp(edited_ + (mode == 1 ? 1 : -1), 0, curves_ - 1);
    velocityMode_ = mode;
}

void CAffichageCourbe::SetTemps(int32_t curve, float duration)
{
    if (curve >= 0 && curve < curves_)
        durations_[static_cast<std::size_t>(curve)] = duration;
    setDirty(true);
}

void CAffichageCourbe::SelectZoomOctave(int32_t octaves, float position)
{
    // Two octaves select zoom 2 and one octave selects zoom 4, each keeping position for the
    // vertical scroll. Any other value returns to full range and resets the position.
    if (octaves == 2)
    {
        zoom_ = 2;
        zoomPosition_ = position;
    }
    else if (octaves == 1)
    {
        zoom_ = 4;
        zoomPosition_ = position;
    }
    else
    {
        zoom_ = 1;
        zoomPosition_ = 0.0f;
    }
    setDirty(true);
    invalid();
}

void CAffichageCourbe::setImageBouton(int32_t which, CBitmap* bitmap)
{
    // A null bitmap or an out-of-range slot is ignored, so a slot once set cannot be cleared here.
    if (bitmap && which >= 0 && which < 3)
        backgrounds_[static_cast<std::size_t>(which)] = bitmap;
}

void CAffichageCourbe::SetMarge(int32_t zone, int32_t right, int32_t top, int32_t bottom, int32_t thickness)
{
    // Each zone keeps its right, top and bottom margins and its line thickness, in the order
    // layout reads them.
    if (zone >= 0 && zone < 3)
        zones_[static_cast<std::size_t>(zone)] = {right, top, bottom, thickness};
}

void CAffichageCourbe::MiseAJourTimeSlotCourant(int32_t slot)
{
    slot_ = slot;
    setDirty(true);
    invalid();
}

CBitmap* CAffichageCourbe::zoomBackground() const
{
    // A zoom without a background of its own keeps the full-range one.
    CBitmap* zoomed = backgrounds_[static_cast<std::size_t>(zoneIndex())];
    return zoomed ? zoomed : backgrounds_[0];
}

// With width_ 500, a left offset of 20 and a right margin of 16, the plot is 464 wide, and 16
// steps give a step width of 29. With no steps, the old step width stays. Returns false when there
// is nothing to plot.
bool CAffichageCourbe::layout()
{
    const auto& zone = zones_[static_cast<std::size_t>(zoneIndex())];
    rightMargin_ = zone[0];
    topMargin_ = zone[1];
    bottomMargin_ = zone[2];
    thickness_ = zone[3];
    const CBitmap* background = zoomBackground();
    const int32_t zoomedHeight = zoom_ == 1 || !background ? height_ : truncated(background->getHeight());
    plotWidth_ = width_ - leftOffsets_[static_cast<std::size_t>(zoneIndex())] - rightMargin_;
    plotHeight_ = zoomedHeight - topMargin_ - bottomMargin_ - thickness_;
    if (steps_ > 0)
        stepWidth_ = static_cast<float>(plotWidth_) / static_cast<float>(steps_);
    // scroll_ is how far down the taller zoomed background the view starts. With a 400-pixel
    // bitmap, a 100-pixel view and position 0.25, it is 0.75 times 300, which is 225; position 1
    // gives 0.
    scroll_ = zoom_ == 1 ? 0.0f : (1.0f - zoomPosition_) * static_cast<float>(zoomedHeight - height_);
    originX_ = left_ + leftOffsets_[static_cast<std::size_t>(zoneIndex())];
    originY_ = top_ + topMargin_;
    return steps_ > 0 && plotWidth_ > 0 && plotHeight_ > 0;
}

int32_t CAffichageCourbe::rowOf(float value) const
{
    // Value 1 maps to the top and 0 to the bottom, relative to originY_. With height 200,
    // thickness 2, scroll 0 and value 0.75, the sum is 50.5, kept as 50, plus 2 gives 52.
    return truncated(static_cast<float>(plotHeight_) * (1.0f - value) - scroll_ + 0.5f) + thickness_;
}

int32_t CAffichageCourbe::columnOf(int32_t step) const
{
    // Rounds to the nearest pixel: step 3 at width 29.4 gives 88.2 plus 0.5, kept as 88.
    return truncated(static_cast<float>(step) * stepWidth_ + 0.5f);
}

void CAffichageCourbe::draw(CDrawContext* context)
{
    // With no steps nothing is drawn, not even the background, and the dirty flag stays set.
    if (steps_ == 0)
        return;
    const bool laidOut = layout();
    // The background is drawn even when the plot has no room, offset down by the rounded scroll.
    if (CBitmap* background = zoomBackground())
        context->drawBitmap(background, ownRect_, CPoint(0, truncated(scroll_ + 0.5f)), 1.0f);
    if (!laidOut)
    {
        setDirty(false);
        return;
    }
    context->setLineWidth(1);
    const auto ox = static_cast<CCoord>(originX_);
    const auto oy = static_cast<CCoord>(originY_);
    for (int32_t i = 0; i < steps_; ++i)
    {
        // Every 4th step line is medium, every 8th is dark, every 16th is doubled to the right,
        // and every 32nd also gets a line to the left. Step 0 stays light.
        const CColor& colour = i > 0 && i % 8 == 0
                                   ? kCouleurNoirFonce
                                   : (i > 0 && i % 4 == 0 ? kCouleurNoirMoyen : kCouleurNoirClair);
        context->setFrameColor(colour);
        const CCoord x = ox + columnOf(i);
        auto line = [&](CCoord at) { context->drawLine(CPoint(at, oy), CPoint(at, oy + plotHeight_)); };
        line(x);
        if (i > 0 && i % 16 == 0)
            line(x + 1);
        if (i > 0 && i % 32 == 0)
            line(x - 1);
    }
    context->setFrameColor(kCouleurLight);
    // The current slot is marked by a two-pixel bar at the bottom of the view, from one pixel past
    // the slot's column to the next column.
    const CCoord markFrom = ox + truncated(static_cast<float>(slot_) * stepWidth_ + 1.5f);
    const CCoord markTo = ox + truncated(static_cast<float>(slot_ + 1) * stepWidth_ + 0.5f);
    for (int32_t k = 2; k >= 1; --k)
        context->drawLine(CPoint(markFrom, top_ + height_ - k), CPoint(markTo, top_ + height_ - k));
    // The quarter, half and three-quarter guides are drawn only at full range.
    if (zoom_ == 1)
    {
        const std::pair<float, CColor> guides[] = {
            {0.5f, kCouleurNoirMoyen}, {0.75f, kCouleurNoirClair}, {0.25f, kCouleurNoirClair}};
        for (const auto& [v, colour] : guides)
        {
            context->setFrameColor(colour);
            const CCoord y = oy + rowOf(v);
            context->drawLine(CPoint(ox, y), CPoint(ox + plotWidth_, y));
        }
    }
    for (int32_t c = 0; c < curves_; ++c)
    {
        if (!shownCurves_[static_cast<std::size_t>(c)])
            continue;
        const int32_t t = triggerRowOf(c);
        const int32_t d = colourNumber(c);
        const CColor& colour = colours_[static_cast<std::size_t>(d)];
        const CColor& greyed = greyed_[static_cast<std::size_t>(d)];
        context->setFrameColor(colour);
        const CCoord legendLeft = left_ + legendX_;
        // The legend is a two-pixel line in slot d, so both members of a pair draw in the same
        // place.
        const CCoord legendTop = top_ + legendY_ + d * legendSpacing_;
        context->drawLine(CPoint(legendLeft, legendTop), CPoint(legendLeft + legendLength_, legendTop));
        context->drawLine(CPoint(legendLeft, legendTop + 1),
                          CPoint(legendLeft + legendLength_, legendTop + 1));
        // A curve without a trigger row of its own sounds no notes.
        if (t < 0 || t >= triggerRows_)
            continue;
        const auto& trig = triggers_[static_cast<std::size_t>(t)];
        const auto& values = values_[static_cast<std::size_t>(c)];
        const int32_t full = truncated(stepWidth_);
        const int32_t bar = truncated(durations_[static_cast<std::size_t>(c)] * stepWidth_);
        for (int32_t i = 0; i < steps_; ++i)
        {
            const int32_t r = rowOf(values[static_cast<std::size_t>(i)]);
            // Notes and ties both draw, and a value whose row lies above the plot after scrolling
            // is skipped.
            if (!(trig[static_cast<std::size_t>(i)] > kNoteThreshold) || r < 0)
                continue;
            // The last step looks at step 0, so a tie on step 0 lengthens the last step's bar.
            const int32_t next = (i + 1) % steps_;
            // A bar shorter than a step fills the whole step when the next step is tied, so tied
            // notes join up. The rest of the step, from width to full, is painted greyed.
            const int32_t width = bar < stepWidth_ && tied(trig[static_cast<std::size_t>(next)]) ? full : bar;
            const CCoord x = ox + columnOf(i);
            // Draws thickness_ rows upward from r, and with a thickness of 0 or less the min keeps
            // a single row.
            for (int32_t row = r; row >= std::min(r, r - thickness_ + 1); --row)
            {
                context->setFrameColor(colour);
                context->drawLine(CPoint(x + 1, oy + row), CPoint(x + width, oy + row));
                context->setFrameColor(greyed);
                context->drawLine(CPoint(x + width, oy + row), CPoint(x + full, oy + row));
            }
        }
    }
    setDirty(false);
}

CMouseEventResult CAffichageCourbe::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (edited_ < 0)
        return kMouseEventHandled;
    // layout runs again so the hit test uses the current zoom and margins. buttons_ keeps the
    // press's buttons for the whole drag.
    const bool laidOut = layout();
    buttons_ = buttons;
    proxy_->IndiqueBoutons(buttons, getTag());
    pressedStep_ = laidOut && stepWidth_ > 0.0f ? truncated((where.x - originX_) / stepWidth_) : -1;
    // A press left of the plot or past its last step edits nothing.
    if (where.x < originX_ || pressedStep_ < 0 || pressedStep_ >= steps_)
    {
        pressedStep_ = -1;
        return kMouseEventHandled;
    }
    const int32_t t = triggerRowOf(edited_);
    const int32_t partner = partnerOf(edited_);
    const auto step = static_cast<std::size_t>(pressedStep_);
    if (t >= 0 && t < triggerRows_)
    {
        float& trig = triggers_[static_cast<std::size_t>(t)][step];
        auto touchPartner = [&]
        {
            if (!pairingOff_ && partner >= 0 && partner < curves_)
                values_[static_cast<std::size_t>(partner)][step] = kPartnerDefault;
        };
        // A right click clears the step, Ctrl writes a tie, and a plain click turns an empty step
        // into a note. When pairing is on, filling an empty step also resets the partner curve's
        // value there to 0.5.
        if (buttons.getButtonState() == kRButton)
        {
            if (trig != 0.0f)
                trig = 0.0f;
        }
        else if ((static_cast<int32_t>(buttons) & kControl) != 0)
        {
            if (trig == 0.0f)
                touchPartner();
            trig = kTie;
        }
        else if (trig == 0.0f)
        {
            trig = kNote;
            touchPartner();
        }
    }
    invalid();
    // last_ is set where the pointer cannot be, so the forwarded press is not skipped as a repeat
    // and sets the value at its height.
    last_ = CPoint(-1e9, -1e9);
    return onMouseMoved(where, buttons);
}

CMouseEventResult CAffichageCourbe::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Only a held button with a valid pressed step edits, and the whole drag changes that one step
    // however far the pointer moves sideways.
    if (buttons.getButtonState() == 0 || edited_ < 0 || pressedStep_ < 0 || where == last_)
        return kMouseEventHandled;
    last_ = where;
    if (plotHeight_ <= 0)
        return kMouseEventHandled;
    // Inverts rowOf, turning y back into a value from 0 at the plot bottom to 1 at the top before
    // the clamp.
    float v = 1.0f - (static_cast<float>(where.y - originY_ - thickness_) + scroll_) /
                         static_cast<float>(plotHeight_);
    v = std::clamp(v, 0.0f, 1.0f);
    // Alt is read from the buttons saved at the press, not from this move.
    if ((buttons_ & kAlt) == 0)
        v = static_cast<float>(truncated(kValueSteps * v)) / kValueSteps;
    values_[static_cast<std::size_t>(edited_)][static_cast<std::size_t>(pressedStep_)] = v;
    if (getListener())
        getListener()->valueChanged(this);
    setDirty(true);
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CAffichageCourbe::onMouseUp(CPoint&, const CButtonState&)
{
    // Tells the proxy, under this control's tag, that no button is held.
    proxy_->IndiqueBoutons(0, getTag());
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

void CAffichageCourbe::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

void CAffichageCourbe::ChangementTypeComposant(int32_t, long type)
{
    // Types 0 to 2 pick the matching stored background, and a type with no bitmap keeps the
    // current one.
    if (type >= 0 && type < 3 && backgrounds_[static_cast<std::size_t>(type)])
        setBackground(backgrounds_[static_cast<std::size_t>(type)]);
    setDirty(true);
}

void CAffichageCourbe::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, shown_, present);
}

int32_t CAffichageCourbe::GetTagVST()
{
    return getTag();
}

} // namespace velto
