/*
 * Draws a piano keyboard over a range of octaves and notes, plays a note for the key under the
 * pointer and lights keys as the plug-in reports notes. The constructor lays the keys out once:
 * for each key a click zone in control coordinates, with two notches cut out where the
 * neighbouring black keys lie, and a drawing rectangle in window coordinates. A press opens an
 * edit and plays at once; moves switch notes, and the release or a cancel ends the note unless a
 * right-button press holds it. Key numbers count from the first shown note, and conversion to MIDI
 * notes goes through the first octave and first note.
 */
#include "controls/on_screen_keyboard.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>

namespace velto
{

namespace
{

constexpr int32_t kNotesPerOctave = 12;
constexpr int32_t kLastCShape = 12;

} // namespace

bool ZoneClicNouveau::contains(const CPoint& p) const
{
    // Left edges belong to the zone and right edges do not, while both the top and bottom edges
    // are outside.
    const auto inside = [&](const CRect& r)
    { return r.left <= p.x && p.x < r.right && r.top < p.y && p.y < r.bottom; };
    if (!inside(Zone))
        return false;
    // Only as many exclusions as both the count and the array allow are tested.
    for (int32_t e = 0; e < std::min<int32_t>(NbrExclusions, static_cast<int32_t>(Exclusions.size())); ++e)
        if (inside(Exclusions[static_cast<std::size_t>(e)]))
            return false;
    return true;
}

CElementClavierNouveau::CElementClavierNouveau(const CRect& size, IControlListener* listener, int32_t tag,
                                               CInterfaceEffetVst* proxy, int32_t firstOctave,
                                               int32_t lastOctave, int32_t firstNote, int32_t lastNote,
                                               CTypeClavierNouveau* type, CBitmap* background)
    : CControl(size, listener, tag, background), proxy_(proxy), type_(type), background_(background),
      left_(static_cast<int32_t>(size.left)), top_(static_cast<int32_t>(size.top)), firstOctave_(firstOctave),
      lastOctave_(lastOctave), firstNote_(firstNote), lastNote_(lastNote)
{
    for (int32_t s = 0; s < kKeyShapeCount; ++s)
    {
        const stFormeTouche& shape = type_->Formes[static_cast<std::size_t>(s)];
        subImages_[static_cast<std::size_t>(s)] = shape.SubImages;
        bitmaps_[static_cast<std::size_t>(s)] = shape.Bitmap;
        const double height = shape.Bitmap ? shape.Bitmap->getHeight() : 0.0;
        // Each shape's bitmap is a vertical strip of equal sub-images; a shape without sub-images
        // gets height 0.
        subImageHeights_[static_cast<std::size_t>(s)] =
            shape.SubImages > 0 ? static_cast<int32_t>(height / shape.SubImages) : 0;
    }
    // Octaves 3 to 5 from note 0 to note 0 give 12 * 2 - 0 + 0 + 1 = 25 keys; an inverted range
    // gives 0.
    keyCount_ = std::max(0, kNotesPerOctave * (lastOctave_ - firstOctave_) - firstNote_ + lastNote_ + 1);
    lit_.assign(static_cast<std::size_t>(keyCount_), 0);
    zones_.assign(static_cast<std::size_t>(keyCount_), ZoneClicNouveau{});
    images_.assign(static_cast<std::size_t>(keyCount_), CRect{});

    float x = 0.0f;
    for (int32_t o = firstOctave_; o <= lastOctave_; ++o)
        for (int32_t k = 0; k < kNotesPerOctave; ++k)
        {
            if ((o == firstOctave_ && k < firstNote_) || (o == lastOctave_ && k > lastNote_))
                continue;
            const int32_t i = kNotesPerOctave * (o - firstOctave_) + k - firstNote_;
            if (i < 0 || i >= keyCount_)
                continue;
            const stFormeTouche& shape = type_->Formes[static_cast<std::size_t>(k)];
            ZoneClicNouveau& zone = zones_[static_cast<std::size_t>(i)];
            // Zones are in control coordinates, which is what the mouse handlers compare them
            // with, while images below add the control's origin.
            const double zoneLeft = static_cast<int32_t>(x + 0.5f) + type_->OriginX - shape.ZoneX;
            const double zoneTop = type_->OriginY;
            zone.Zone = CRect(zoneLeft, zoneTop, zoneLeft + shape.ZoneWidth, zoneTop + shape.ZoneHeight);
            // The two exclusions are the top-left and top-right notches of a white key's shape, so
            // a click there finds the black key instead.
            zone.Exclusions[0] =
                CRect(zoneLeft, zoneTop, zoneLeft + shape.LeftNotchWidth, zoneTop + shape.LeftNotchHeight);
            zone.Exclusions[1] = CRect(zone.Zone.right - shape.RightNotchWidth, zoneTop, zone.Zone.right,
                                       zoneTop + shape.RightNotchHeight);
            zone.NbrExclusions = 2;
            const double imageLeft =
                static_cast<int32_t>(x - static_cast<float>(shape.LeftNotchWidth) +
                                     static_cast<float>(left_) + static_cast<float>(type_->OriginX) + 0.5f);
            const double imageTop = top_ + type_->OriginY - shape.ImageY;
            const double width = shape.Bitmap ? shape.Bitmap->getWidth() : 0.0;
            images_[static_cast<std::size_t>(i)] =
                CRect(imageLeft, imageTop, imageLeft + width,
                      imageTop + subImageHeights_[static_cast<std::size_t>(k)]);
            // The layout position advances by each shape's own width, so white and black keys can
            // overlap.
            x += shape.Advance;
        }
}

CView* CElementClavierNouveau::newCopy() const
{
    return controls::copyView(*this);
}

int32_t CElementClavierNouveau::NoteMidiToNoteAffiche(int32_t note) const
{
    if (note < 0)
        return -1;
    const int32_t octave = note / kNotesPerOctave;
    if (octave < firstOctave_ || octave > lastOctave_)
        return -1;
    // With first octave 3 and first note 0, MIDI 60 gives 12 * (5 - 3) + 0 = key 24. Notes before
    // the first note or after the last note of the edge octaves give numbers out of range, which
    // callers check.
    return kNotesPerOctave * (octave - firstOctave_) + note % kNotesPerOctave - firstNote_;
}

int32_t CElementClavierNouveau::NoteAfficheToNoteMidi(int32_t key) const
{
    // The inverse of the conversion above: key 24 gives 36 + 0 + 24 = 60.
    return kNotesPerOctave * firstOctave_ + firstNote_ + key;
}

int32_t CElementClavierNouveau::noteInOctave(int32_t key) const
{
    return (key + firstNote_) % kNotesPerOctave;
}

int32_t CElementClavierNouveau::subImage(int32_t key, int32_t shape) const
{
    const auto litAt = [&](int32_t i)
    { return i >= 0 && i < keyCount_ && lit_[static_cast<std::size_t>(i)] ? 1 : 0; };
    const int32_t lit = litAt(key);
    const int32_t count = subImages_[static_cast<std::size_t>(shape)];
    // Two sub-images mean unlit and lit; three add a lit key whose left neighbour is lit too.
    if (count == 2)
        return lit;
    if (key == 0)
        return lit;
    if (count == 3)
        return lit ? (litAt(key - 1) ? 2 : 1) : 0;
    if (key == 1)
        return 4 * lit + litAt(0);
    // Otherwise the index adds 4 for the key, 2 for the key two to the left and 1 for the key to
    // the left: key 5 lit with key 4 lit and key 3 unlit gives 5.
    return 4 * lit + 2 * litAt(key - 2) + litAt(key - 1);
}

void CElementClavierNouveau::RechercheImageTouche(CDrawContext* context, int32_t k, int32_t key)
{
    // A C that is the last key uses shape 12, since no black key sits to its right.
    const int32_t shape = (key == keyCount_ - 1 && k == 0) ? kLastCShape : k;
    CBitmap* bitmap = bitmaps_[static_cast<std::size_t>(shape)];
    if (!bitmap)
        return;
    const int32_t n = subImage(key, shape);
    context->drawBitmap(bitmap, images_[static_cast<std::size_t>(key)],
                        CPoint(0, n * subImageHeights_[static_cast<std::size_t>(shape)]), 1.0f);
}

void CElementClavierNouveau::DessinImage(CDrawContext* context, CBitmap* bitmap, const CRect& rect,
                                         const CPoint& offset)
{
    context->drawBitmap(bitmap, rect, offset, 1.0f);
}

void CElementClavierNouveau::draw(CDrawContext* context)
{
    // Per octave, the black keys first, then the white keys over them.
    for (int32_t o = firstOctave_; o <= lastOctave_; ++o)
        for (int32_t black : {1, 0})
            for (int32_t k = 0; k < kNotesPerOctave; ++k)
            {
                if (sTableNoire[static_cast<std::size_t>(k)] != black)
                    continue;
                if ((o == firstOctave_ && k < firstNote_) || (o == lastOctave_ && k > lastNote_))
                    continue;
                const int32_t key = kNotesPerOctave * (o - firstOctave_) + k - firstNote_;
                if (key >= 0 && key < keyCount_)
                    RechercheImageTouche(context, k, key);
            }
    setDirty(false);
}

bool CElementClavierNouveau::isRightOrShiftButton(const CButtonState& buttons)
{
    // True only when the button state is exactly the right button alone.
    return buttons.getButtonState() == kRButton;
}

int32_t CElementClavierNouveau::keyAt(const CPoint& local) const
{
    // Searched in key order, so where zones overlap the lowest key number wins.
    for (int32_t i = 0; i < keyCount_; ++i)
        if (zones_[static_cast<std::size_t>(i)].contains(local))
            return i;
    return -1;
}

CMouseEventResult CElementClavierNouveau::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Another button pressed while a key is held: the press goes on with the key it holds, whose note the
    // first release ends.
    if (isEditing())
        return onMouseMoved(where, buttons);
    // An impossible last point makes the first move handle the press point and play at once.
    lastProcessed_ = CPoint(-1, -1);
    pressed_ = -1;
    recorded_ = CPoint(where.x - left_, where.y - top_);
    buttons_ = buttons;
    previousButtons_ = buttons;
    hold_ = 0;
    beginEdit();
    invalid();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CElementClavierNouveau::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Only a press of the keyboard plays: a drag that began elsewhere passes over it without a note, since
    // no release would end one.
    if (buttons.getButtonState() == 0 || !isEditing())
        return kMouseEventHandled;
    proxy_->IndiqueBoutons(buttons, getTag());
    // Intended: the key search looks at the position recorded by the previous event, so a key change is
    // played one pointer event late.
    if (recorded_ != lastProcessed_)
    {
        const int32_t key = keyAt(recorded_);
        if (key >= 0 && key != pressed_)
        {
            // Switching keys releases the previous note unless a right-button press holds it.
            if (pressed_ >= 0 && hold_ == 0)
                proxy_->NoteOnOff(NoteAfficheToNoteMidi(pressed_), 0, kAnyChannel, buttons);
            hold_ = 0;
            pressed_ = key;
            noteResult_ = proxy_->NoteOnOff(NoteAfficheToNoteMidi(key), kNoteVelocity, kAnyChannel, buttons);
            if (isRightOrShiftButton(buttons_))
                hold_ = noteResult_;
        }
        lastProcessed_ = recorded_;
    }
    else if (buttons != previousButtons_)
        previousButtons_ = buttons;
    recorded_ = CPoint(where.x - left_, where.y - top_);
    buttons_ = buttons;
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CElementClavierNouveau::onMouseUp(CPoint&, const CButtonState& buttons)
{
    endPress(buttons, false);
    return kMouseEventHandled;
}

CMouseEventResult CElementClavierNouveau::onMouseCancel()
{
    if (pressed_ < 0 && !isEditing())
        return kMouseEventNotHandled;
    endPress(buttons_, true);
    return kMouseEventHandled;
}

void CElementClavierNouveau::endPress(const CButtonState& buttons, bool cancelled)
{
    proxy_->IndiqueBoutons(0, getTag());
    // A cancel ends even a held note, so nothing keeps sounding once the press is taken away.
    if (pressed_ >= 0 && (hold_ == 0 || cancelled))
        proxy_->NoteOnOff(NoteAfficheToNoteMidi(pressed_), 0, kAnyChannel, buttons);
    // The note has ended: nothing of this press is left to end.
    pressed_ = -1;
    if (isDirty())
        invalid();
    endOpenEdit();
}

void CElementClavierNouveau::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

void CElementClavierNouveau::MiseAJourClavier(int32_t, int32_t note, int32_t state)
{
    // A negative note clears every light; it then converts to -1, so no key is set.
    if (note < 0)
        std::fill(lit_.begin(), lit_.end(), 0);
    const int32_t key = NoteMidiToNoteAffiche(note);
    if (key >= 0 && key < keyCount_)
        lit_[static_cast<std::size_t>(key)] = state;
    invalid();
    setDirty(true);
}

CBitmap* CElementClavierNouveau::GetBackground()
{
    return background_;
}

} // namespace velto
