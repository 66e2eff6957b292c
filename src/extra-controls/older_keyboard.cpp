/*
 * Shows an on-screen keyboard and plays notes through the plug-in proxy. The constructor counts
 * the keys from the octave and semitone range. It then walks them once, giving every key a hit
 * zone in the keyboard's own coordinates and a picture rectangle in the view's coordinates. White
 * keys advance a running x, and black keys sit back from it. draw lays pressed pictures over the
 * background for the keys marked through MiseAJourClavier, with red lines outside the limits set
 * by MiseAJourLimiteClavier. Mouse down, moved and up share current_, hold_ and the last point to
 * send matching note-on and note-off calls.
 */
#include "extra-controls/older_keyboard.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>

namespace velto
{

namespace
{

constexpr int32_t kSemitones = 12;
constexpr int32_t kVelocity = 60; // every note the keyboard plays
constexpr int32_t kAnyChannel = -1;
constexpr CColor kRedCColor{255, 0, 0, 255};
// The skin lists white keys as D, G, A, C, F, E, B: where each type (C, D, E, F, G, A, B) sits there.
constexpr std::array<int32_t, 7> kSkinSlot = {3, 0, 5, 4, 1, 2, 6};

// Converts toward zero, so 12.7 gives 12 and -3.7 gives -3; with 0.5 added first, a positive width
// rounds to nearest, 9.6 becoming 10.
int32_t truncated(double v)
{
    return static_cast<int32_t>(v);
}

} // namespace

// The key count runs from firstSemitone of firstOctave to lastSemitone of lastOctave inclusive:
// octaves 2 to 4 with semitones 0 and 11 give 2 * 12 - 0 + 11 + 1 = 36 keys.
CElementClavier::CElementClavier(const CRect& size, IControlListener* listener, int32_t tag,
                                 CInterfaceEffetVst* proxy, int32_t firstOctave, int32_t lastOctave,
                                 int32_t firstSemitone, int32_t lastSemitone, const CTypeClavier* skin,
                                 CBitmap* background)
    : CControl(size, listener, tag, background), proxy_(proxy), skin_(skin),
      originX_(static_cast<int32_t>(size.left)), originY_(static_cast<int32_t>(size.top)),
      background_(background), firstOctave_(firstOctave), lastOctave_(lastOctave),
      firstSemitone_(firstSemitone), lastSemitone_(lastSemitone), ownRect_(size)
{
    // A range that ends before it starts has no keys.
    keys_ = std::max((lastOctave - firstOctave) * kSemitones - firstSemitone + lastSemitone + 1, 0);
    // whiteBitmaps_ is filled in type order, so index 0 holds the skin's C picture from slot 3.
    if (skin_)
    {
        blackBitmap_ = skin_->BlackBitmap;
        for (std::size_t t = 0; t < whiteBitmaps_.size(); ++t)
            whiteBitmaps_[t] = skin_->WhiteBitmaps[static_cast<std::size_t>(kSkinSlot[t])];
        lastC_ = skin_->LastCBitmap;
    }
    const auto n = static_cast<std::size_t>(keys_);
    pressed_.assign(n, 0);
    black_.assign(n, 0);
    rects_.assign(n, CRect());
    zones_.assign(n, ZoneClic{});
    low_ = 0;
    // Both limits start at the ends, so no range line shows until MiseAJourLimiteClavier moves
    // them; with no keys high_ is -1.
    high_ = keys_ - 1;
    // Without a skin every zone and rectangle stays empty, so keyAt finds no key.
    if (!skin_)
        return;
    const auto x0 = static_cast<float>(skin_->OriginX);
    const auto y0 = static_cast<float>(skin_->OriginY);
    const auto left = static_cast<float>(originX_);
    const auto top = static_cast<float>(originY_);
    auto widthOf = [](const CBitmap* b) { return b ? truncated(b->getWidth()) : 0; };
    auto heightOf = [](const CBitmap* b) { return b ? truncated(b->getHeight()) : 0; };
    // Sum of the widths of the white keys laid so far. A black key does not add to it and is
    // placed BlackShiftX back from it, over the edge of the previous white key.
    float advance = 0.0f;
    for (int32_t k = 0; k < keys_; ++k)
    {
        const int32_t type = typeOf(k);
        CRect& z = zones_[static_cast<std::size_t>(k)].zone;
        CRect& r = rects_[static_cast<std::size_t>(k)];
        if (type == kKeyTypeBlack)
        {
            black_[static_cast<std::size_t>(k)] = 1;
            // Hit zones are measured from the skin origin only; picture rectangles also add the
            // view's corner and subtract the bitmap's offset.
            z.left = x0 + advance - skin_->BlackShiftX;
            z.right = z.left + truncated(skin_->BlackWidth + 0.5f);
            z.top = y0;
            z.bottom = y0 + static_cast<float>(skin_->BlackHitHeight);
            r.left = left + advance + x0 - static_cast<float>(skin_->BlackOffsetX) - skin_->BlackShiftX;
            r.top = top + y0 - static_cast<float>(skin_->BlackOffsetY);
            r.right = r.left + widthOf(blackBitmap_);
            r.bottom = r.top + heightOf(blackBitmap_);
            continue;
        }
        // The type picks the bitmap directly, but advance, hit height and offsets are read at the
        // skin's own slot for that type.
        const auto slot = static_cast<std::size_t>(kSkinSlot[static_cast<std::size_t>(type)]);
        const float w = skin_->WhiteAdvance[slot];
        const CBitmap* bitmap = whiteBitmaps_[static_cast<std::size_t>(type)];
        // Only C keys start at the whole-pixel part of advance: with advance 23.5 a C begins at x0
        // + 23, any other white key at x0 + 23.5.
        z.left = type == 0 ? x0 + static_cast<float>(truncated(advance)) : x0 + advance;
        z.right = z.left + truncated(w + 0.5f);
        z.top = y0;
        z.bottom = y0 + static_cast<float>(skin_->WhiteHitHeight[slot]);
        if (type == 0)
        {
            r.left = left + advance + x0;
            r.top = top + y0;
        }
        else
        {
            r.left = left + advance + x0 - static_cast<float>(skin_->WhiteOffsetX[slot]);
            r.top = top + y0 - static_cast<float>(skin_->WhiteOffsetY[slot]);
        }
        r.right = r.left + widthOf(bitmap);
        r.bottom = r.top + heightOf(bitmap);
        advance += w;
    }
}

CView* CElementClavier::newCopy() const
{
    return controls::copyView(*this);
}

// Folds the semitone into 0 to 11 even for a negative sum: with firstSemitone 9, key 5 gives 14 %
// 12 = 2, a D of type 1; key -10 gives (-1 % 12 + 12) % 12 = 11, a B.
int32_t CElementClavier::typeOf(int32_t key) const
{
    const int32_t semitone = ((key + firstSemitone_) % kSemitones + kSemitones) % kSemitones;
    return stListeImageTouche[static_cast<std::size_t>(semitone)];
}

// Refuses only notes outside the octave range, so the result can still be negative or reach keys_
// for notes before firstSemitone or after lastSemitone; callers check it. With first octave 4 and
// semitone 0, note 50 gives 0 * 12 + 2 - 0 = 2.
int32_t CElementClavier::NoteMidiToNoteAffiche(int32_t note) const
{
    if (note < 0 || note / kSemitones < firstOctave_ || note / kSemitones > lastOctave_)
        return -1;
    return (note / kSemitones - firstOctave_) * kSemitones + note % kSemitones - firstSemitone_;
}

int32_t CElementClavier::NoteAfficheToNoteMidi(int32_t key) const
{
    return firstOctave_ * kSemitones + firstSemitone_ + key;
}

// A C on the last key takes lastC_; other white types are clamped to 0..6 before indexing. Any of
// these may be null when the skin lacks them.
CBitmap* CElementClavier::RechercheImageTouche(int32_t type, int32_t key) const
{
    if (key == keys_ - 1 && type == 0)
        return lastC_;
    if (type == kKeyTypeBlack)
        return blackBitmap_;
    return whiteBitmaps_[static_cast<std::size_t>(std::clamp(type, 0, 6))];
}

void CElementClavier::DessinImage(CDrawContext* context, CBitmap* bitmap, const CRect& rect)
{
    if (bitmap)
        context->drawBitmap(bitmap, rect, CPoint(0, 0), 1.0f);
}

// Compares the whole state with kRButton, so a right press combined with any other reported bit
// does not count.
bool CElementClavier::isRightOrShiftButton(const CButtonState& buttons)
{
    return buttons.getButtonState() == kRButton;
}

int32_t CElementClavier::pressed(int32_t key) const
{
    return key >= 0 && key < keys_ ? pressed_[static_cast<std::size_t>(key)] : 0;
}

void CElementClavier::draw(CDrawContext* context)
{
    if (background_)
        context->drawBitmap(background_, ownRect_, CPoint(0, 0), 1.0f);
    if (keys_ > 0)
    {
        const CCoord b = ownRect_.bottom;
        const auto at = [&](int32_t k) -> const CRect&
        { return rects_[static_cast<std::size_t>(std::clamp(k, 0, keys_ - 1))]; };
        context->setFrameColor(kRedCColor);
        // A line from the first key to the lower limit's left edge marks the keys below the range;
        // with low_ at 0 it has no length.
        context->drawLine(CPoint(at(0).left, b - 2), CPoint(at(low_).left, b - 2));
        // Two lines, one pixel apart, mark the keys above high_, from its right edge to the last
        // key's right edge.
        context->drawLine(CPoint(at(high_).right, b - 3), CPoint(at(keys_ - 1).right, b - 3));
        context->drawLine(CPoint(at(high_).right, b - 4), CPoint(at(keys_ - 1).right, b - 4));
    }
    for (int32_t k = 0; k < keys_; ++k)
        if (pressed_[static_cast<std::size_t>(k)])
            DessinImage(context, RechercheImageTouche(typeOf(k), k), rects_[static_cast<std::size_t>(k)]);
    setDirty(false);
}

// Black zones overlap the white ones, so they are searched first, and a point on both plays the
// black key. Left edges count as inside; right, top and bottom edges do not.
int32_t CElementClavier::keyAt(const CPoint& local) const
{
    auto inside = [&](int32_t k)
    {
        const CRect& z = zones_[static_cast<std::size_t>(k)].zone;
        return local.x >= z.left && local.x < z.right && local.y > z.top && local.y < z.bottom;
    };
    for (int32_t k = 0; k < keys_; ++k)
        if (black_[static_cast<std::size_t>(k)] && inside(k))
            return k;
    for (int32_t k = 0; k < keys_; ++k)
        if (inside(k))
            return k;
    return -1;
}

// With previous_ at (-1, -1) and current_ at -1, the first move finds and plays the key under the
// press. point_ is measured from the view's corner, and beginEdit pairs with endEdit in onMouseUp.
CMouseEventResult CElementClavier::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    previous_ = CPoint(-1, -1);
    current_ = -1;
    point_ = where - CPoint(originX_, originY_);
    buttons_ = buttons;
    hold_ = 0;
    beginEdit();
    invalid();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CElementClavier::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons.getButtonState() == 0)
        return kMouseEventHandled;
    proxy_->IndiqueBoutons(buttons, getTag());
    if (point_ != previous_)
    {
        // Intended: the key is searched at the previous event's point, so the note follows one event late.
        const int32_t key = keyAt(point_);
        // Moving onto a new key ends the old note unless it is held, then plays the new one;
        // staying on a key or leaving all keys sends nothing.
        if (key >= 0 && key != current_)
        {
            if (current_ >= 0)
            {
                if (!hold_)
                    proxy_->NoteOnOff(NoteAfficheToNoteMidi(current_), 0, kAnyChannel, buttons);
                hold_ = 0;
            }
            current_ = key;
            const int32_t answer =
                proxy_->NoteOnOff(NoteAfficheToNoteMidi(key), kVelocity, kAnyChannel, buttons);
            // buttons_ still holds the previous event's buttons. With a right press, the proxy's
            // answer to note-on becomes hold_, and a nonzero hold_ stops the later note-off for
            // that key.
            if (isRightOrShiftButton(CButtonState(buttons_)))
                hold_ = answer;
        }
        previous_ = point_;
    }
    point_ = where - CPoint(originX_, originY_);
    buttons_ = buttons;
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CElementClavier::onMouseUp(CPoint&, const CButtonState& buttons)
{
    if (current_ >= 0 && !hold_)
        proxy_->NoteOnOff(NoteAfficheToNoteMidi(current_), 0, kAnyChannel, buttons);
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

// A negative note clears every key; NoteMidiToNoteAffiche then returns -1, so no single key is
// set. A note outside the keys changes nothing but still repaints.
void CElementClavier::MiseAJourClavier(int32_t, int32_t note, int32_t state)
{
    if (note < 0)
        std::fill(pressed_.begin(), pressed_.end(), 0);
    const int32_t key = NoteMidiToNoteAffiche(note);
    if (key >= 0 && key < keys_)
        pressed_[static_cast<std::size_t>(key)] = state;
    invalid();
    setDirty(true);
}

// Each limit is taken only if it maps onto a key. An unusable low note leaves both limits
// unchanged, while a usable low with an unusable high moves only low_ and does not mark the
// control dirty.
void CElementClavier::MiseAJourLimiteClavier(int32_t, int32_t lowNote, int32_t highNote)
{
    const int32_t low = NoteMidiToNoteAffiche(lowNote);
    if (low < 0 || low >= keys_)
        return;
    low_ = low;
    const int32_t high = NoteMidiToNoteAffiche(highNote);
    if (high < 0 || high >= keys_)
        return;
    high_ = high;
    setDirty(true);
}

void CElementClavier::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

CBitmap* CElementClavier::GetBackground()
{
    return background_;
}

} // namespace velto
