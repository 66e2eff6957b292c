// CElementClavier — the older on-screen keyboard: a background of the keys at rest, a pressed picture over
// every key the plug-in reports sounding, red lines outside the playable range, and notes played with the
// mouse: a press sends a note-on at velocity 60, sliding to another key moves the note, the release ends
// it. Black keys are hit-tested before white keys. [control]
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

/// The hit zone of one key, in the keyboard's own coordinates.
struct ZoneClic
{
    CRect zone;
};

inline constexpr int32_t kKeyTypeBlack = 7;
/// Key type by semitone (0 is C): 0 to 6 the white keys C, D, E, F, G, A, B; 7 a black key.
inline constexpr std::array<int32_t, 12> stListeImageTouche = {0, 7, 1, 7, 2, 3, 7, 4, 7, 5, 7, 6};

class CElementClavier : public CControl, public CReceptionMiseAJourComposant
{
public:
    CElementClavier(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                    int32_t firstOctave, int32_t lastOctave, int32_t firstSemitone, int32_t lastSemitone,
                    const CTypeClavier* skin, CBitmap* background);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    int32_t NoteMidiToNoteAffiche(int32_t note) const;
    int32_t NoteAfficheToNoteMidi(int32_t key) const;
    CBitmap* RechercheImageTouche(int32_t type, int32_t key) const;
    void DessinImage(CDrawContext* context, CBitmap* bitmap, const CRect& rect);
    static bool isRightOrShiftButton(const CButtonState& buttons);

    void MiseAJourClavier(int32_t index, int32_t note, int32_t state) override;
    void MiseAJourLimiteClavier(int32_t index, int32_t lowNote, int32_t highNote) override;
    void MiseAJourComposant(int32_t index, float value) override;
    CBitmap* GetBackground() override;

    int32_t keyCount() const { return keys_; }
    const CRect& zone(int32_t key) const { return zones_[static_cast<std::size_t>(key)].zone; }
    const CRect& keyRect(int32_t key) const { return rects_[static_cast<std::size_t>(key)]; }
    int32_t pressed(int32_t key) const;
    int32_t lowLimit() const { return low_; }
    int32_t highLimit() const { return high_; }
    /// The key a local point lies on (black keys first), else -1.
    int32_t keyAt(const CPoint& local) const;

private:
    int32_t typeOf(int32_t key) const;

    CInterfaceEffetVst* proxy_;
    const CTypeClavier* skin_;
    std::vector<int32_t> pressed_;
    std::vector<int32_t> black_;
    int32_t low_ = 0;
    int32_t high_ = 0;
    std::vector<CRect> rects_;
    std::vector<ZoneClic> zones_;
    int32_t originX_;
    int32_t originY_;
    CBitmap* blackBitmap_ = nullptr;
    std::array<CBitmap*, 7> whiteBitmaps_{}; // by type: C, D, E, F, G, A, B
    CBitmap* lastC_ = nullptr;
    CBitmap* background_;
    int32_t firstOctave_;
    int32_t lastOctave_;
    int32_t firstSemitone_;
    int32_t lastSemitone_;
    int32_t keys_ = 0;
    int32_t current_ = -1;
    int32_t hold_ = 0;
    CRect ownRect_;
    int32_t buttons_ = 0;
    CPoint previous_;
    CPoint point_;
};

} // namespace velto
