/*
 * Draws draggable pictures over a background image and edits the plug-in parameters they stand
 * for: x and y from two parameters (y drawn upside down), and an optional third that picks a row
 * of the picture. The values live only in the proxy, so the pad keeps just geometry, the selection
 * and recorded trajectories. A press either grabs one element or starts a selection square. Moves
 * map the pointer through geometryFor and CalculNewXY into values sent with setParameterAutomated,
 * or, while the right button records, into trajectory points. Release hands trajectories to the
 * proxy, turns the square into a selection, or clears the selection. Hit rectangles are rebuilt by
 * draw, so hit tests follow the last draw.
 */
#include "controls/modulation_pad.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"
#include "platform/system/number_text.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr int32_t kFineDivisor = 4;      // fine mode moves at a quarter of the pointer's speed
constexpr int32_t kGrabBox = 10;         // half size of the box that grabs a trajectory point
constexpr float kPushRadius = 0.03f;     // trajectory points nearer the pointer are pushed away
constexpr float kPushDistance = 0.1f;    // to this distance
constexpr int32_t kCoordinatesLeft = 35; // where the selection's coordinates are written
constexpr int32_t kCoordinatesWidth = 20;
constexpr int32_t kCoordinatesTop = 10;
// Read as one mask so that traiteMouse notices a change in either the right-button bit or the
// shift bit while fine mode is on.
constexpr int32_t kRightAndShift = kRButton | kShift;

float clamp01(float v)
{
    return controls::sendable(v);
}

// A missing bitmap counts as zero wide; the constructor's max(1, ...) then keeps width_ at 1 at
// least, so divisions by width_ stay defined.
double widthOf(const CBitmap* b)
{
    return b ? b->getWidth() : 0.0;
}

/// left <= x < right and top < y <= bottom.
bool inHit(const CRect& r, const CPoint& p)
{
    // For r = (0, 0, 10, 10): x = 0 hits and x = 10 misses, while y = 0 misses and y = 10 hits.
    return r.left <= p.x && p.x < r.right && r.top < p.y && p.y <= r.bottom;
}

} // namespace

// Without a background, height_ is 0 and width_ is 1. elements_ and selection_ both get capacity_
// slots, and every selection slot starts at -1.
CComposant2D::CComposant2D(const CRect& size, IControlListener* listener, int32_t tag,
                           CInterfaceEffetVst* proxy, CBitmap* background, CBitmap* second, int32_t capacity)
    : CControl(size, listener, tag, background), proxy_(proxy), left_(static_cast<int32_t>(size.left)),
      top_(static_cast<int32_t>(size.top)), background_(background), second_(second),
      width_(std::max(1, static_cast<int32_t>(widthOf(background)))),
      height_(background ? static_cast<int32_t>(background->getHeight()) : 0),
      capacity_(std::max(1, capacity)), elements_(static_cast<std::size_t>(capacity_)),
      selection_(static_cast<std::size_t>(capacity_), -1), own_(size)
{
    // Intended: the room angle is the tangent of the size ratio, not its arc tangent.
    roomAngle_ = std::tan(static_cast<float>(height_) / static_cast<float>(width_));
    // For a 200 by 100 background: sqrt(50000) is about 223.6, giving 111.8. draw scales the room
    // outline by this value.
    halfDiagonal_ = 0.5f * std::sqrt(static_cast<float>(width_ * width_ + height_ * height_));
    halfAngle_ = roomAngle_ / 2.0f;
    // Reaches two pad sizes past each side, clamped at 0 on the left and top. For a pad at left 50
    // that is 100 wide, it spans 0 to 350. It becomes the mouseable area in fine mode, so the drag
    // keeps arriving while the pointer, which moves four times faster than the element, is outside
    // the pad.
    extended_ = CRect(std::max(0.0, size.left - 2.0 * width_), std::max(0.0, size.top - 2.0 * height_),
                      size.left + 3.0 * width_, size.top + 3.0 * height_);
}

CView* CComposant2D::newCopy() const
{
    return controls::copyView(*this);
}

float CComposant2D::value(int32_t index) const
{
    // Nothing is cached: every read goes to the proxy, so draw always shows the plug-in's current
    // values.
    return proxy_->getParameter(index);
}

void CComposant2D::send(int32_t index, float v)
{
    proxy_->setParameterAutomated(index, clamp01(v));
}

// hw is half the picture's width, hh is half of one row's height, and rangeH is the vertical
// travel. For a pad 200 wide and a picture 20 wide: layout 0 gives rangeW 180 and offX 10; layout
// 1 gives rangeW 80 and offX 0 (the left half); layout 2 gives rangeW 80 and offX 100 (the right
// half). Only the default branch sets offY.
CComposant2D::Geometry CComposant2D::geometryFor(int32_t element, CBitmap* picture) const
{
    const Element& e = elements_[static_cast<std::size_t>(element)];
    Geometry g;
    g.hw = static_cast<int32_t>(widthOf(picture) / 2);
    g.hh = e.subHeight / 2;
    g.rangeH = height_ - 2 * g.hh;
    switch (e.layout)
    {
    case 1:
        g.rangeW = width_ / 2 - 2 * g.hw;
        break;
    case 2:
        g.rangeW = width_ / 2 - 2 * g.hw;
        g.offX = width_ / 2;
        break;
    default: // layout 0, and any layout the pad does not know
        g.rangeW = width_ - 2 * g.hw;
        g.offX = g.hw;
        g.offY = g.hh;
        break;
    }
    return g;
}

void CComposant2D::AddElement(CBitmap* first, CBitmap* second, int32_t xParam, int32_t yParam, int32_t zParam,
                              int32_t subCount, int32_t zInverted, int32_t hitWidth, int32_t hitHeight,
                              int32_t movable, int32_t layout)
{
    // The slot at count_ is reset whole, which drops any trajectory arrays it held. Until the
    // first draw, its hit and drawn rectangles sit at the background's centre.
    Element& e = elements_[static_cast<std::size_t>(count_)];
    e = Element{};
    e.first = first;
    e.second = second;
    e.movable = movable;
    e.xParam = xParam;
    e.yParam = yParam;
    e.zParam = zParam;
    e.subCount = subCount;
    // For a picture 400 high with 8 rows, each row is 50 high. Without rows or without a picture,
    // subHeight is 0.
    e.subHeight = subCount > 0 && first ? static_cast<int32_t>(first->getHeight() / subCount) : 0;
    e.zInverted = zInverted;
    e.hitHeight = hitHeight;
    e.hitWidth = hitWidth;
    const int32_t hh = e.subHeight / 2;
    const auto hw = static_cast<int32_t>(widthOf(first) / 2);
    // The largest half sizes over all elements added so far place the numbers, the coordinate
    // texts and EnregistrerTrajectoire's mapping.
    largestHalfHeight_ = std::max(largestHalfHeight_, hh);
    largestHalfWidth_ = std::max(largestHalfWidth_, hw);
    const auto bw = static_cast<int32_t>(widthOf(background_) / 2);
    const auto bh = static_cast<int32_t>((background_ ? background_->getHeight() : 0.0) / 2);
    e.hit = e.drawn = CRect(bw - hw, bh - hh, bw + hw, bh + hh);
    e.active = 1;
    e.layout = layout;
    selection_[static_cast<std::size_t>(count_)] = -1;
    // Intended: the last slot is a spare that the next element replaces; it is never counted.
    if (++count_ == capacity_)
        count_ = capacity_ - 1;
}

// Every element with this x and y pair changes. Only the dirty flag is set here; no repaint is
// asked for.
void CComposant2D::ActifElement(int32_t xParam, int32_t yParam, int32_t active)
{
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        if (e.xParam == xParam && e.yParam == yParam)
        {
            e.active = active;
            setDirty(true);
        }
    }
}

void CComposant2D::AlphaElement(int32_t xParam, int32_t yParam, uint8_t alpha)
{
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        if (e.xParam == xParam && e.yParam == yParam)
        {
            e.alpha = alpha;
            setDirty(true);
        }
    }
}

void CComposant2D::ChangementImageSource(int32_t element, int32_t flag)
{
    // Bounded by capacity_ rather than count_, so the uncounted last slot can also be set. A
    // repaint is asked for only when the flag actually changes.
    if (element < 0 || element >= capacity_)
        return;
    Element& e = elements_[static_cast<std::size_t>(element)];
    if (e.imageSource != flag)
    {
        e.imageSource = flag;
        setDirty(true);
        invalid();
    }
}

void CComposant2D::AddImage3(int32_t element, CBitmap* picture)
{
    // draw shows this third picture in place of the second one while the element is selected.
    if (element >= 0 && element <= count_ && element < capacity_)
        elements_[static_cast<std::size_t>(element)].third = picture;
}

// Index and value are ignored: draw reads every value from the proxy, so a repaint is enough.
void CComposant2D::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

int32_t CComposant2D::GetTagVST()
{
    return getTag();
}

// The position found is used by draw to stack the coordinate texts one below another.
int32_t CComposant2D::IsElementSelected(int32_t element) const
{
    for (int32_t i = 0; i < selectionCount_; ++i)
        if (selection_[static_cast<std::size_t>(i)] == element)
            return i;
    return -1;
}

bool CComposant2D::isRightOrShiftButton(const CButtonState& buttons)
{
    // Intended: the shift bit is not a mouse button, so only the right button alone counts.
    const int32_t pressed = buttons.getButtonState();
    return pressed == kRButton || pressed == kShift;
}

std::string CComposant2D::coordinatesText(int32_t number, float x, float yDown)
{
    // For example, number 2 with x 0.5 and yDown 0.25 gives "2 [0.50 0.25]".
    return platform::formatC("%d [%.2f %.2f]", number, static_cast<double>(x), static_cast<double>(yDown));
}

// Drawing.

void CComposant2D::draw(CDrawContext* context)
{
    if (background_)
        context->drawBitmap(background_, own_, CPoint(0, 0), 1.0f);
    if (count_ == 0)
    {
        setDirty(false);
        return;
    }
    const auto L = static_cast<double>(left_);
    const auto T = static_cast<double>(top_);
    const auto W = static_cast<double>(width_);
    // As roomSize_ goes from 0 to 1, r goes from roomMinimum_ to roomMaximum_ times the half
    // diagonal. dx and dy place the back wall's corners, and k is the height where the two
    // slanting lines meet the pad's side edges.
    if (roomSize_ > 0.0f)
    {
        const float r = (roomMinimum_ + roomSize_ * (roomMaximum_ - roomMinimum_)) * halfDiagonal_;
        const double dx = std::cos(roomAngle_) * r;
        const double dy = std::sin(roomAngle_) * r;
        const double k = dy + dx / std::cos(halfAngle_);
        for (const CColor& colour : {kColorRoom, kColorRoom1})
        {
            context->setFrameColor(colour);
            context->drawLine(CPoint(L + dx, T + dy), CPoint(L + dx, T));
            context->drawLine(CPoint(L + W - dx, T + dy), CPoint(L + W - dx, T));
            context->drawLine(CPoint(L + dx, T + dy), CPoint(L + W - dx, T + dy));
            context->drawLine(CPoint(L + dx, T + dy), CPoint(L, T + k));
            context->drawLine(CPoint(L + W - dx, T + dy), CPoint(L + W, T + k));
        }
    }
    if (squareActive_)
    {
        // square_ holds frame coordinates taken straight from the mouse, so no offset by left_ and
        // top_ is applied.
        context->setFrameColor(kColorRayOr);
        context->drawRect(square_, kDrawStroked);
    }
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        if (!e.active)
            continue;
        // The picture is chosen in this order: imageSource picks the first picture; otherwise a
        // selected element with a third picture uses that; otherwise the second picture is used.
        CBitmap* picture = e.second;
        if (e.imageSource)
            picture = e.first;
        else if (selectionCount_ > 0 && IsElementSelected(i) >= 0 && e.third)
            picture = e.third;
        float x = clamp01(value(e.xParam));
        // y is inverted so that a parameter of 1 sits at the top. With rangeH 80 and offY 10, a y
        // value of 0.25 gives yDown 0.75 and cy 70.
        const float yDown = clamp01(1.0f - value(e.yParam));
        const Geometry g = geometryFor(i, picture);
        const float cx = x * static_cast<float>(g.rangeW) + static_cast<float>(g.offX);
        const float cy = yDown * static_cast<float>(g.rangeH) + static_cast<float>(g.offY);
        // Trajectory points are stored relative to startX and startY, and are drawn only once
        // SetTailleTraject has made storage.
        if (storage_ && drawTraject_)
            for (int32_t j = 0; j < e.length && j < static_cast<int32_t>(e.xs.size()); ++j)
                context->drawPoint(
                    CPoint((e.xs[static_cast<std::size_t>(j)] + e.startX) * g.rangeW + g.offX + L,
                           (1.0f - (e.ys[static_cast<std::size_t>(j)] + e.startY)) * g.rangeH + g.offY + T),
                    kWhiteCColor);
        // The hit box falls back to the picture's size when the given hit size halves to zero; for
        // example, hitWidth 1 gives 0 and so takes g.hw.
        const int32_t hhw = e.hitWidth / 2 == 0 ? g.hw : e.hitWidth / 2;
        const int32_t hhh = e.hitHeight / 2 == 0 ? g.hh : e.hitHeight / 2;
        // hit and drawn are relative to the pad, as the mouse code's current_ is. Only the
        // destination is moved into frame coordinates.
        e.hit = CRect(static_cast<int32_t>(cx - hhw), static_cast<int32_t>(cy - hhh),
                      static_cast<int32_t>(cx + hhw), static_cast<int32_t>(cy + hhh));
        e.drawn = CRect(static_cast<int32_t>(cx - g.hw), static_cast<int32_t>(cy - g.hh),
                        static_cast<int32_t>(cx + g.hw), static_cast<int32_t>(cy + g.hh));
        CRect destination = e.drawn;
        destination.offset(L, T);
        CPoint source(0, 0);
        if (e.zParam >= 0)
        {
            float z = value(e.zParam);
            if (e.zInverted)
                z = 1.0f - z;
            z = clamp01(z);
            // The row is picked from z. With 8 rows 50 high and z 0.5, int(3.5) gives row 3, so
            // source.y is 150. x then takes z, so the coordinate text and the ray show z.
            source.y = e.subHeight * static_cast<int32_t>(z * static_cast<float>(e.subCount - 1));
            x = z;
        }
        if (picture)
            context->drawBitmap(picture, destination, source, static_cast<float>(e.alpha) / 255.0f);
        // Labels start at 1 for firstNumbered_ and are raised by the largest half height.
        if (numbers_ && i >= firstNumbered_)
        {
            CRect box = destination;
            box.offset(0, -largestHalfHeight_);
            context->drawString(std::to_string(i - firstNumbered_ + 1), box, kCenterText, true);
            if (const int32_t j = IsElementSelected(i); j >= 0)
            {
                const std::string text = coordinatesText(i - firstNumbered_ + 1, x, yDown);
                // Each selected element's text moves down by twice the largest half width for each
                // place it holds in the selection.
                const double top = T + kCoordinatesTop + 2.0 * j * largestHalfWidth_;
                // Centred on its 20-pixel box, but as wide as the text: the box alone would cut it to its
                // middle characters.
                const double half =
                    std::max<double>(kCoordinatesWidth, context->getStringWidth(text) + 2.0) / 2.0;
                const double centre = L + kCoordinatesLeft + kCoordinatesWidth / 2.0;
                context->drawString(text, CRect(centre - half, top, centre + half, top + kCoordinatesWidth),
                                    kCenterText, true);
            }
        }
        if (e.ray)
        {
            context->setFillColor(kColorRayOr);
            context->drawRect(CRect(L + x * g.rangeW + g.hw, T + height_ + 2 - g.hh - g.hh / 2,
                                    L + width_ / 2, T + height_ - 2 - g.hh / 2),
                              kDrawFilled);
        }
        // Kept across draws; the circle uses this element's geometry.
        lastDrawn_ = i;
    }
    if (circle_ > 0 && lastDrawn_ >= 0)
    {
        const Geometry g = geometryFor(lastDrawn_, elements_[static_cast<std::size_t>(lastDrawn_)].second);
        // The circle's radius is circle_ pixels. Its centre is rangeW / 2 + hw from the pad's left
        // edge, at half the pad's height.
        const double c = L + g.rangeW / 2 + g.hw;
        const double middle = T + height_ / 2.0;
        context->drawEllipse(CRect(c - circle_, middle - circle_, c + circle_, middle + circle_),
                             kDrawStroked);
    }
    setDirty(false);
}

// Mouse.

bool CComposant2D::CalculNewXY(const CPoint& point, int32_t element)
{
    const Element& e = elements_[static_cast<std::size_t>(element)];
    const Geometry g = geometryFor(element, e.first);
    // A picture as wide or as high as its pad leaves no range to map onto.
    if (g.rangeW <= 0 || g.rangeH <= 0)
        return false;
    const int32_t divisor = fine_ ? kFineDivisor : 1;
    // Example: with rangeW 180 and offX 10, point.x 100 gives 0.5; in fine mode it gives 0.125.
    // The results go to workX_ and workY_, with y measured downward.
    const float x =
        (static_cast<float>(point.x) - static_cast<float>(g.offX)) / static_cast<float>(g.rangeW * divisor);
    const float y =
        (static_cast<float>(point.y) - static_cast<float>(g.offY)) / static_cast<float>(g.rangeH * divisor);
    workX_ = clamp01(x);
    workY_ = clamp01(y);
    return true;
}

bool CComposant2D::IsElementClicked(int32_t element) const
{
    const Element& e = elements_[static_cast<std::size_t>(element)];
    // Only movable, active elements can be grabbed, tested against current_, which is relative to
    // the pad.
    return e.movable && e.active && inHit(e.hit, current_);
}

bool CComposant2D::IsOtherElementClicked(int32_t element, int32_t lastClicked) const
{
    // True when any active element after both element and lastClicked also holds current_.
    for (int32_t j = element + 1; j < count_; ++j)
    {
        const Element& e = elements_[static_cast<std::size_t>(j)];
        if (e.active && inHit(e.hit, current_) && j > lastClicked)
            return true;
    }
    return false;
}

int32_t CComposant2D::traiteMouseDownElement(int32_t element, const CPoint& where,
                                             const CButtonState& buttons)
{
    Element& e = elements_[static_cast<std::size_t>(element)];
    // A right-button press with storage restarts the trajectory at the element's present position:
    // the write index goes back to 0, and the last point becomes the start.
    if (recording_ && storage_)
    {
        recordingStarted_ = 1;
        e.write = 0;
        const float x = clamp01(value(e.xParam));
        const float yDown = clamp01(1.0f - value(e.yParam));
        e.startX = x;
        e.startY = 1.0f - yDown;
        e.lastX = e.lastY = 0.0f;
    }
    current_ = CPoint(where.x - left_, where.y - top_);
    const float x0 = value(e.xParam);
    const float y0 = value(e.yParam);
    if (CalculNewXY(current_, element))
    {
        // The grab offsets stop the element from jumping to the pointer. If x is 0.6 and the
        // pointer maps to 0.5, grabX is 0.1, and later moves send workX_ + 0.1.
        e.grabX = x0 - workX_;
        e.grabY = workY_ - (1.0f - y0);
    }
    // In lock mode, pressing the right button alone enters fine mode and widens the mouseable
    // area; any other press keeps the pad's own area.
    if (lock_)
    {
        pressModifiers_ = buttons & kRightAndShift;
        if (isRightOrShiftButton(buttons))
        {
            fine_ = 1;
            setMouseableArea(extended_);
        }
        else
        {
            setMouseableArea(own_);
            fine_ = 0;
        }
    }
    return 2;
}

CMouseEventResult CComposant2D::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Resetting lastProcessed_ makes the onMouseMoved call at the end of this method process the
    // press even without motion.
    lastProcessed_ = CPoint(-1, -1);
    current_ = CPoint(where.x - left_, where.y - top_);
    buttons_ = buttons;
    // Recording happens only with the right button pressed alone.
    recording_ = buttons.getButtonState() == kRButton ? 1 : 0;
    proxy_->IndiqueBoutons(buttons, getTag());

    // Control with the left button centres every movable, active element at 0.5 and drops the
    // selection, without beginEdit.
    if ((buttons & kControl) && buttons.getButtonState() == kLButton)
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            const Element& e = elements_[static_cast<std::size_t>(i)];
            if (e.movable && e.active)
            {
                proxy_->setParameterAutomated(e.xParam, 0.5f);
                proxy_->setParameterAutomated(e.yParam, 0.5f);
            }
        }
        setDirty(true);
        currentElement_ = -1;
        selectionCount_ = 0;
        return kMouseEventHandled;
    }
    // A double click right after a selection, with trajectories on, erases those elements'
    // trajectories and sends empty arrays of length 0 to the proxy.
    if ((buttons & kDoubleClick) && previousSelectionCount_ > 0 && trajectOn_)
    {
        for (int32_t s = 0; s < previousSelectionCount_; ++s)
        {
            const int32_t i = selection_[static_cast<std::size_t>(s)];
            if (i < 0 || i >= count_)
                continue;
            Element& e = elements_[static_cast<std::size_t>(i)];
            recording_ = 0;
            std::fill(e.xs.begin(), e.xs.end(), 0.0f);
            std::fill(e.ys.begin(), e.ys.end(), 0.0f);
            e.length = 0;
            proxy_->SetMatriceFloat(e.xParam, e.xs.data(), 0);
            proxy_->SetMatriceFloat(e.yParam, e.ys.data(), 0);
        }
        return kMouseEventHandled;
    }
    previousSelectionCount_ = 0;
    // With no selection, the first element hit is found, but a later overlapping element after
    // lastClicked_ is taken first. With elements 1 and 3 overlapping, successive clicks take 3,
    // then 1, then 3. When a selection already exists, the press prepares every selected element,
    // so they move together.
    if (selectionCount_ == 0 && buttons.getButtonState() != 0)
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            if (!IsElementClicked(i))
                continue;
            int32_t taken = i;
            // Overlapping elements are taken in turn, the later one first.
            for (int32_t j = i + 1; j < count_; ++j)
            {
                const Element& other = elements_[static_cast<std::size_t>(j)];
                if (other.active && inHit(other.hit, current_) && j > lastClicked_)
                {
                    taken = j;
                    break;
                }
            }
            lastClicked_ = taken;
            selection_[0] = taken;
            selectionCount_ = 1;
            traiteMouseDownElement(taken, where, buttons);
            break;
        }
    }
    else if (selectionCount_ > 0)
        for (int32_t s = 0; s < selectionCount_; ++s)
            traiteMouseDownElement(selection_[static_cast<std::size_t>(s)], where, buttons);
    // When nothing was grabbed, a selection square starts at the press point, in frame
    // coordinates.
    if (selectionCount_ == 0)
    {
        square_.left = where.x;
        square_.top = where.y;
        square_.right = where.x;
        square_.bottom = where.y;
        squareActive_ = 1;
    }
    invalid();
    // beginEdit runs only when something is selected; onMouseUp calls endEdit in every case.
    if (selectionCount_ > 0)
        beginEdit();
    // Running a move at once makes the element follow the pointer, and records the first
    // trajectory point, without waiting for motion.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

void CComposant2D::recordPoint(int32_t element, float x, float yDown)
{
    Element& e = elements_[static_cast<std::size_t>(element)];
    // The distance is taken in absolute coordinates, against the last stored point plus the start.
    // The point itself is stored relative to the start, with y pointing up.
    const float dx = x - (e.lastX + e.startX);
    const float dy = (e.lastY + e.startY) - (1.0f - yDown);
    if (dx * dx + dy * dy <= kRecordDistanceSquared)
        return;
    // Elements added after the storage was made have no arrays and record nothing.
    const auto size = static_cast<int32_t>(e.xs.size());
    if (size < 1 || e.write < 0 || e.write >= size)
        return;
    e.xs[static_cast<std::size_t>(e.write)] = x - e.startX;
    e.ys[static_cast<std::size_t>(e.write)] = (1.0f - yDown) - e.startY;
    e.lastX = e.xs[static_cast<std::size_t>(e.write)];
    e.lastY = e.ys[static_cast<std::size_t>(e.write)];
    // The index stops at trajectCapacity_ - 1, so once full the last slot is overwritten. With
    // capacity 100, length then stays at 99.
    e.write = std::min(e.write + 1, trajectCapacity_ - 1);
    e.length = e.write;
}

void CComposant2D::traiteMouse(const CPoint& where, const CButtonState& buttons)
{
    current_ = CPoint(where.x - left_, where.y - top_);
    buttons_ = buttons;
    // Each position is processed only once. While recording, the trajectory grows and no value is
    // sent. Otherwise both values are sent and the start follows the element.
    if (current_ != lastProcessed_)
    {
        for (int32_t s = 0; s < selectionCount_; ++s)
        {
            const int32_t i = selection_[static_cast<std::size_t>(s)];
            if (i < 0 || i >= count_)
                continue;
            currentElement_ = i;
            if (!CalculNewXY(current_, i))
                continue;
            Element& e = elements_[static_cast<std::size_t>(i)];
            const float x = clamp01(workX_ + e.grabX);
            const float yDown = clamp01(workY_ - e.grabY);
            if (recordingStarted_)
                recordPoint(i, x, yDown);
            else
            {
                e.startX = x;
                e.startY = 1.0f - yDown;
                send(e.xParam, x);
                send(e.yParam, 1.0f - yDown);
            }
        }
        if (selectionCount_ == 0 && squareActive_)
        {
            square_.right = where.x;
            square_.bottom = where.y;
        }
        setDirty(true);
        lastProcessed_ = current_;
    }
    // While fine mode is on, a change in the right or shift bits that leaves the right button or
    // shift alone ends fine mode. Otherwise the bits are just tracked.
    if (lock_)
    {
        const int32_t bits = buttons & kRightAndShift;
        if (fine_)
        {
            if (bits != pressModifiers_)
            {
                pressModifiers_ = bits;
                if (isRightOrShiftButton(buttons))
                    fine_ = 0;
            }
        }
        else
            pressModifiers_ = bits;
    }
}

CMouseEventResult CComposant2D::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Moves without a button are ignored, except in fine mode, where the element follows the
    // pointer with no button held.
    if (!fine_ && buttons.getButtonState() == 0)
        return kMouseEventHandled;
    traiteMouse(where, buttons);
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

void CComposant2D::handOver(int32_t element)
{
    Element& e = elements_[static_cast<std::size_t>(element)];
    // The proxy receives both arrays, with the recorded length.
    proxy_->SetMatriceFloat(e.xParam, e.xs.data(), e.length);
    proxy_->SetMatriceFloat(e.yParam, e.ys.data(), e.length);
}

CMouseEventResult CComposant2D::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    // In fine mode a release does not end the gesture: the proxy is told the buttons are up, and
    // the release is treated as a move, so the selection stays.
    if (fine_)
    {
        proxy_->IndiqueBoutons(0, getTag());
        return onMouseMoved(where, buttons);
    }
    // Trajectories are handed over only at the end of a right-button recording, with trajectories
    // on.
    if (recording_ && trajectOn_)
        for (int32_t s = 0; s < selectionCount_; ++s)
            if (const int32_t i = selection_[static_cast<std::size_t>(s)]; i >= 0 && i < count_)
                handOver(i);
    if (squareActive_)
    {
        // The square becomes the selection, and the pad takes focus so that the arrow keys and
        // copy and paste reach onKeyDown; the previous focus view is saved.
        SelectElementSquare(square_);
        setWantsFocus(true);
        if (CFrame* frame = getFrame())
        {
            savedFocus_ = frame->getFocusView();
            frame->setFocusView(this);
        }
        square_.right = where.x;
        square_.bottom = where.y;
        squareActive_ = 0;
        // The outline goes with the square: the pad is drawn again now, as no value it shows may change.
        setDirty(true);
    }
    else
    {
        if (CFrame* frame = getFrame(); frame && savedFocus_)
            frame->setFocusView(savedFocus_);
        // The selection is kept as the previous one, for the double click that erases
        // trajectories.
        previousSelectionCount_ = selectionCount_;
        selectionCount_ = 0;
    }
    proxy_->IndiqueBoutons(0, getTag());
    recording_ = 0;
    recordingStarted_ = 0;
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CComposant2D::onMouseCancel()
{
    // The cancel is ignored when nothing is in progress. Because squareActive_ is cleared before
    // onMouseUp, the square selects nothing, and the release clears the selection.
    if (!isEditing() && !squareActive_ && !fine_ && selectionCount_ == 0)
        return kMouseEventNotHandled;
    if (squareActive_)
    {
        squareActive_ = 0;
        setDirty(true); // the outline goes
    }
    if (fine_)
    {
        fine_ = 0;
        setMouseableArea(own_);
    }
    CPoint last(current_.x + left_, current_.y + top_);
    return onMouseUp(last, CButtonState());
}

void CComposant2D::SelectElementSquare(const CRect& square)
{
    selectionCount_ = 0;
    // Elements before firstNumbered_ are never selected. The centres use integer division, so a
    // hit rectangle from 10 to 21 has its centre at 15, and are then moved into frame coordinates.
    for (int32_t i = std::max(0, firstNumbered_); i < count_; ++i)
    {
        const Element& e = elements_[static_cast<std::size_t>(i)];
        if (!e.active)
            continue;
        const double cx = (e.hit.left + e.hit.right) / 2 + left_;
        const double cy = (e.hit.top + e.hit.bottom) / 2 + top_;
        // Not normalised: a square dragged up or to the left selects nothing.
        if (square.left <= cx && cx < square.right && square.top < cy && cy <= square.bottom)
            selection_[static_cast<std::size_t>(selectionCount_++)] = i;
    }
}

// Keys.

int32_t CComposant2D::onKeyDown(VstKeyCode& key)
{
    // Keys act only on a selection while trajectories are on. The method returns 1 when an arrow
    // key moved something and -1 otherwise, even after a copy or paste.
    if (width_ <= 0 || height_ <= 0 || selectionCount_ == 0 || !trajectOn_)
        return -1;
    float dx = 0.0f;
    float dy = 0.0f;
    switch (key.virt)
    {
    case vst2::kKeyLeft:
        // One pixel of the pad: with width 200 the step is 0.005. Up raises the y parameter, which
        // is drawn upward.
        dx = -1.0f / static_cast<float>(width_);
        break;
    case vst2::kKeyRight:
        dx = 1.0f / static_cast<float>(width_);
        break;
    case vst2::kKeyUp:
        dy = 1.0f / static_cast<float>(height_);
        break;
    case vst2::kKeyDown:
        dy = -1.0f / static_cast<float>(height_);
        break;
    default:
        break;
    }
    if (dx != 0.0f || dy != 0.0f)
    {
        beginEdit();
        for (int32_t s = 0; s < selectionCount_; ++s)
        {
            const Element& e = elements_[static_cast<std::size_t>(selection_[static_cast<std::size_t>(s)])];
            const int32_t index = dx != 0.0f ? e.xParam : e.yParam;
            send(index, value(index) + (dx != 0.0f ? dx : dy));
        }
        endEdit();
        invalid();
        return 1;
    }
    if (key.modifier == vst2::kModifierCommand || key.modifier == vst2::kModifierControl)
    {
        const int32_t c = key.character;
        if (c == 'c' || c == 'C')
        {
            // Copy takes the trajectory of the first selected element, limited by the copy
            // buffer's size.
            const Element& e = elements_[static_cast<std::size_t>(selection_[0])];
            copyCount_ =
                std::min({e.length, static_cast<int32_t>(copyX_.size()), static_cast<int32_t>(e.xs.size())});
            std::copy_n(e.xs.begin(), copyCount_, copyX_.begin());
            std::copy_n(e.ys.begin(), copyCount_, copyY_.begin());
        }
        else if ((c == 'v' || c == 'V') && copyCount_ >= 1)
        {
            // Paste gives every selected element the copied trajectory, cut to each element's own
            // array size, and sends it to the proxy.
            for (int32_t s = 0; s < selectionCount_; ++s)
            {
                const int32_t i = selection_[static_cast<std::size_t>(s)];
                Element& e = elements_[static_cast<std::size_t>(i)];
                const int32_t n = std::min(copyCount_, static_cast<int32_t>(e.xs.size()));
                e.length = n;
                std::copy_n(copyX_.begin(), n, e.xs.begin());
                std::copy_n(copyY_.begin(), n, e.ys.begin());
                handOver(i);
            }
            invalid();
        }
    }
    return -1;
}

// Trajectories and decorations.

void CComposant2D::SetTailleTraject(int32_t n)
{
    // A negative size gives empty arrays. Each call, even with the same size, zeroes the arrays of
    // the elements present now and turns storage on; elements added later get no arrays.
    // copyCount_ is cut down to the new size.
    const auto size = static_cast<std::size_t>(std::max(0, n));
    if (n != trajectCapacity_)
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            elements_[static_cast<std::size_t>(i)].xs.clear();
            elements_[static_cast<std::size_t>(i)].ys.clear();
        }
        copyX_.clear();
        copyY_.clear();
    }
    trajectCapacity_ = n;
    storage_ = 1;
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        e.xs.assign(size, 0.0f);
        e.ys.assign(size, 0.0f);
        e.length = 0;
        e.write = 0;
    }
    copyX_.assign(size, 0.0f);
    copyY_.assign(size, 0.0f);
    copyCount_ = std::min(copyCount_, static_cast<int32_t>(size));
}

void CComposant2D::SetTrajectoire(int32_t element, const float* xs, const float* ys, int32_t count)
{
    if (element < 0 || element >= count_ || !xs || !ys)
        return;
    Element& e = elements_[static_cast<std::size_t>(element)];
    // Example: a count of 150 into arrays of 100 keeps 100, and a negative count keeps 0. Nothing
    // is sent to the proxy and no repaint is asked for.
    const int32_t n = std::clamp(count, 0, static_cast<int32_t>(e.xs.size()));
    e.length = n;
    std::copy_n(xs, n, e.xs.begin());
    std::copy_n(ys, n, e.ys.begin());
}

void CComposant2D::SetTrajectoireInit(int32_t element, float x, float y)
{
    if (element < 0 || element >= count_)
        return;
    elements_[static_cast<std::size_t>(element)].startX = x;
    elements_[static_cast<std::size_t>(element)].startY = y;
}

void CComposant2D::EnregistrerTrajectoire(const CPoint& point, int32_t element)
{
    if (element < 0 || element >= count_)
        return;
    Element& e = elements_[static_cast<std::size_t>(element)];
    // Points are mapped with the largest half sizes over all elements, not with this element's own
    // geometry.
    const int32_t rangeW = width_ - 2 * largestHalfWidth_;
    const int32_t rangeH = height_ - 2 * largestHalfHeight_;
    for (int32_t j = 0; j < e.length && j < static_cast<int32_t>(e.xs.size()); ++j)
    {
        const auto px =
            static_cast<int32_t>((e.startX + e.xs[static_cast<std::size_t>(j)]) * rangeW + largestHalfWidth_);
        const auto py = static_cast<int32_t>(
            (1.0f - (e.startY + e.ys[static_cast<std::size_t>(j)])) * rangeH + largestHalfHeight_);
        // This tests current_, the last pointer position, against a box of 10 pixels around each
        // point. The first hit moves current_ to point and takes the grab offsets as a press does.
        if (px - kGrabBox <= current_.x && current_.x < px + kGrabBox && py - kGrabBox < current_.y &&
            current_.y <= py + kGrabBox)
        {
            current_ = CPoint(point.x - left_, point.y - top_);
            const float x0 = value(e.xParam);
            const float y0 = value(e.yParam);
            if (CalculNewXY(current_, element))
            {
                e.grabX = x0 - workX_;
                e.grabY = workY_ - (1.0f - y0);
            }
            return;
        }
    }
}

void CComposant2D::ModifTrajectoire(const CPoint&)
{
    // The argument is ignored; the pointer comes from current_.
    if (currentElement_ < 0 || currentElement_ >= count_)
        return;
    const Geometry g =
        geometryFor(currentElement_, elements_[static_cast<std::size_t>(currentElement_)].first);
    // Intended: the pointer is mapped on half the pad's width, whatever the element's layout.
    const int32_t rangeW = width_ / 2 - 2 * g.hw;
    const int32_t rangeH = height_ - 2 * g.hh;
    if (rangeW <= 0 || rangeH <= 0)
        return;
    const float qx = clamp01(static_cast<float>(current_.x) / static_cast<float>(rangeW));
    const float qy = 1.0f - clamp01(static_cast<float>(current_.y) / static_cast<float>(rangeH));
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        for (int32_t j = 0; j < e.length && j < static_cast<int32_t>(e.xs.size()); ++j)
        {
            const float px = e.startX + e.xs[static_cast<std::size_t>(j)];
            const float py = e.startY + e.ys[static_cast<std::size_t>(j)];
            const float d = std::hypot(px - qx, py - qy);
            // A point within 0.03 of the pointer is pushed out to exactly 0.1, in the same
            // direction. A point at (0.51, 0.5) with the pointer at (0.5, 0.5) has d = 0.01 and
            // moves to (0.6, 0.5). A point exactly on the pointer has d = 0 and stays put, which
            // avoids dividing by zero.
            if (d > 0.0f && d < kPushRadius)
            {
                e.xs[static_cast<std::size_t>(j)] = qx + kPushDistance * (px - qx) / d - e.startX;
                e.ys[static_cast<std::size_t>(j)] = qy + kPushDistance * (py - qy) / d - e.startY;
            }
        }
    }
}

void CComposant2D::SetDrawRay(int32_t xParam, int32_t yParam, int32_t on)
{
    // Every element with this x and y pair changes; only the dirty flag is set.
    for (int32_t i = 0; i < count_; ++i)
    {
        Element& e = elements_[static_cast<std::size_t>(i)];
        if (e.xParam == xParam && e.yParam == yParam)
            e.ray = on;
    }
    setDirty(true);
}

void CComposant2D::SetDrawNumber(int32_t on, int32_t first)
{
    // No repaint is asked for here; the numbers show at the next draw.
    numbers_ = on;
    firstNumbered_ = first;
}

void CComposant2D::SetDrawCircle(float fraction)
{
    // The radius is a fraction of the width: 0.25 on a pad 200 wide gives 50. A value that is not
    // finite gives 0, which turns the circle off.
    circle_ = std::isfinite(fraction) ? static_cast<int32_t>(fraction * static_cast<float>(width_)) : 0;
}

} // namespace velto
