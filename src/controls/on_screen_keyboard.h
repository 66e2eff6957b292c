// CElementClavierNouveau — the on-screen piano keyboard: keys drawn from one picture strip per key shape,
// notes played on the plug-in while the mouse holds a key (with glissando), keys lit only as the plug-in
// reports its sounding notes. [control]
#pragma once

#include "controls/control_types.h"
#include "controls/update_receiver.h"
#include "platform/gui/control.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

/// A key's click zone: a rectangle less the notches where the neighbouring black keys lie.
struct ZoneClicNouveau
{
    CRect Zone;
    int32_t NbrExclusions = 2;
    std::array<CRect, 2> Exclusions{};

    /// left <= x < right and top < y < bottom, outside both exclusions.
    bool contains(const CPoint& p) const;
};

/// 1 for the black keys of an octave, C first.
inline constexpr std::array<int32_t, 12> sTableNoire = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};

class CElementClavierNouveau : public CControl, public CReceptionMiseAJourComposant
{
public:
    static constexpr int32_t kNoteVelocity = 60; // velocity of every note the mouse plays
    static constexpr int32_t kAnyChannel = -1;

    CElementClavierNouveau(const CRect& size, IControlListener* listener, int32_t tag,
                           CInterfaceEffetVst* proxy, int32_t firstOctave, int32_t lastOctave,
                           int32_t firstNote, int32_t lastNote, CTypeClavierNouveau* type,
                           CBitmap* background);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    /// The press cut short (the editor closes): as the release, the key it holds ends its note, through the
    /// plug-in's editor queue as every note of the keyboard, and the edit ends.
    CMouseEventResult onMouseCancel() override;

    void MiseAJourComposant(int32_t index, float value) override;
    void MiseAJourClavier(int32_t index, int32_t note, int32_t state) override;
    CBitmap* GetBackground() override;

    /// The key index of a MIDI note, or -1 outside the octaves (it may still lie outside the keys).
    int32_t NoteMidiToNoteAffiche(int32_t note) const;
    int32_t NoteAfficheToNoteMidi(int32_t key) const;
    /// Draws key `key` (note `k` of its octave).
    void RechercheImageTouche(CDrawContext* context, int32_t k, int32_t key);
    void DessinImage(CDrawContext* context, CBitmap* bitmap, const CRect& rect, const CPoint& offset);
    static bool isRightOrShiftButton(const CButtonState& buttons);

    int32_t keyCount() const { return keyCount_; }
    bool isLit(int32_t key) const { return lit_[static_cast<std::size_t>(key)] != 0; }
    const ZoneClicNouveau& zone(int32_t key) const { return zones_[static_cast<std::size_t>(key)]; }
    const CRect& imageRect(int32_t key) const { return images_[static_cast<std::size_t>(key)]; }
    /// The sub-image drawn for a key as its lit state and its lower neighbours' make it.
    int32_t subImage(int32_t key, int32_t shape) const;

private:
    int32_t keyAt(const CPoint& local) const;
    /// What the release and the cancel share: the mouse let go, the note of the held key ended (at a release
    /// not when the press holds it, which this plug-in's answer never asks for), the edit closed.
    void endPress(const CButtonState& buttons, bool cancelled);
    int32_t noteInOctave(int32_t key) const;

    CInterfaceEffetVst* proxy_;
    CTypeClavierNouveau* type_;
    CBitmap* background_;
    int32_t left_;
    int32_t top_;
    std::array<int32_t, kKeyShapeCount> subImages_{};
    std::array<CBitmap*, kKeyShapeCount> bitmaps_{};
    std::array<int32_t, kKeyShapeCount> subImageHeights_{};
    int32_t firstOctave_;
    int32_t lastOctave_;
    int32_t firstNote_;
    int32_t lastNote_;
    int32_t keyCount_ = 0;
    // Per key; a copy of the keyboard owns copies of its own.
    std::vector<int32_t> lit_;
    std::vector<ZoneClicNouveau> zones_;
    std::vector<CRect> images_;
    int32_t pressed_ = -1;
    int32_t hold_ = 0;
    int32_t noteResult_ = 0;
    CPoint recorded_;
    CPoint lastProcessed_{-1, -1};
    CButtonState buttons_;
    CButtonState previousButtons_;
};

} // namespace velto
