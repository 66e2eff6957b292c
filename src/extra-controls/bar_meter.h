// CVuMetre — a level meter for one linear amplitude (1.0 is 0 dB): a column of segments drawn from
// bitmaps, each unlit, a third, two thirds or fully lit between its decibel threshold and the one below,
// or, with no segments, a filled bar over the background with its part beyond a clip point in a second
// colour. An update of exactly 0 halves the shown level, so a source that sends 0 between peaks gets a
// falling meter. The meter ignores the mouse. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

inline constexpr int32_t kVuMetreTableSize = 11;
extern const float sTableVumetreDessin1[kVuMetreTableSize];
extern const float sTableVumetreDessin2[kVuMetreTableSize];

inline constexpr CColor kVuMetreGreen{0, 132, 57, 255};
inline constexpr CColor kVuMetreRed{228, 60, 34, 255};
inline constexpr CColor kVuMetrePink{240, 63, 205, 255};

class CVuMetre : public CControl, public CReceptionMiseAJourComposant
{
public:
    /// What a segment shows.
    enum Lit : int32_t
    {
        kUnlit = 0,
        kOneThird,
        kTwoThirds,
        kFull,
    };

    CVuMetre(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
             CViewContainer* container, int32_t scaleVariant, int32_t segments, int32_t pitch,
             int32_t columnOffsetX, int32_t columnOffsetY, int32_t referenceX, int32_t referenceY,
             CBitmap* background, CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds, CBitmap* full);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    void ModifVuMetre(int32_t scaleVariant, int32_t segments, int32_t pitch, int32_t columnOffsetX,
                      int32_t columnOffsetY, int32_t referenceX, int32_t referenceY, CBitmap* background,
                      CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds, CBitmap* full);
    /// horizontal sets the bar's direction; flag 0 marks it left-anchored (drawn the same way).
    void SetHorizontalGauche(int32_t flag, int32_t horizontal);
    /// 0 the first drawing table, 1 the second, any other value none.
    void SetDessinTabledB(int32_t table) { table_ = table; }
    void ClipBitmapVuMetre(CBitmap* unlit, CBitmap* oneThird, CBitmap* twoThirds, CBitmap* full,
                           int32_t count);
    static float TableVersParam(float value, const float* table, int32_t count);
    static float ParamVersTable(float position, const float* table, int32_t count);

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;

    float level() const { return level_; }
    /// The state segment i (0 the lowest) shows for the current level.
    Lit segmentState(int32_t i) const;
    const std::vector<float>& decibels() const { return decibels_; }
    /// The bar's position and clip point of the continuous mode for the current level.
    void barPosition(float& position, float& clip) const;

private:
    void drawSegments(CDrawContext* context);
    void drawBar(CDrawContext* context);
    CRect barRect(float from, float to) const;

    CViewContainer* container_;
    int32_t present_ = 1;
    CRect ownRect_;
    CBitmap* background_ = nullptr;
    std::array<CBitmap*, 4> segmentBitmaps_{};
    int32_t clipCount_ = 0;
    std::array<CBitmap*, 4> clipBitmaps_{};
    int32_t columnOffsetY_ = 0;
    int32_t columnOffsetX_ = 0;
    int32_t pitch_ = 0;
    int32_t referenceX_ = 0;
    int32_t referenceY_ = 0;
    int32_t segmentHeight_ = 0;
    int32_t segmentWidth_ = 0;
    int32_t left_;
    int32_t top_;
    int32_t segments_ = 0;
    int32_t scaleVariant_ = 0;
    int32_t horizontal_ = 0;
    int32_t leftAnchored_ = 0;
    int32_t table_ = 0;
    float level_ = 0.0f;
    std::vector<float> decibels_;
    std::vector<float> amplitudes_;
    CColor barColour_ = kVuMetreGreen;
    CColor clipColour_ = kVuMetreGreen;
};

} // namespace velto
