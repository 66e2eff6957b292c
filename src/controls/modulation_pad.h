// CComposant2D — the two-dimensional modulation pad: element pictures dragged over a background, each
// element's horizontal and vertical positions being two plug-in parameters (a third may pick its picture).
// The pad reads the positions from the plug-in at every drawing and sends every new position itself; its
// listener hears only the edit bracket. It also records trajectories, nudges a selection with the arrow keys,
// has a locked fine-drag mode and draws decorations, all switched off until a caller sets them. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

inline constexpr CColor kColorRayOr{255, 255, 255, 255};
inline constexpr CColor kColorRoom{255, 255, 255, 50};
inline constexpr CColor kColorRoom1{255, 255, 255, 30};

class CComposant2D : public CControl, public CReceptionMiseAJourComposant
{
public:
    /// Moves and presses closer than this (in pad units) to the last recorded point record nothing.
    static constexpr float kRecordDistanceSquared = 0.0009f;

    /// Where an element lies and moves for one of its pictures.
    struct Geometry
    {
        int32_t hw = 0, hh = 0;
        int32_t rangeW = 0, rangeH = 0;
        int32_t offX = 0, offY = 0;
    };

    CComposant2D(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                 CBitmap* background, CBitmap* second, int32_t capacity);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    /// The press cut short (the window hidden, the pointer taken, the editor closing): as a release where the
    /// pointer was last, the handles let go and the edit ends, but a selection square being drawn selects
    /// nothing, and a fine drag ends too.
    CMouseEventResult onMouseCancel() override;
    int32_t onKeyDown(VstKeyCode& key) override;

    void MiseAJourComposant(int32_t index, float value) override;
    int32_t GetTagVST() override;

    void AddElement(CBitmap* first, CBitmap* second, int32_t xParam, int32_t yParam, int32_t zParam,
                    int32_t subCount, int32_t zInverted, int32_t hitWidth, int32_t hitHeight, int32_t movable,
                    int32_t layout);
    void ActifElement(int32_t xParam, int32_t yParam, int32_t active);
    void AlphaElement(int32_t xParam, int32_t yParam, uint8_t alpha);
    void ChangementImageSource(int32_t element, int32_t flag);
    void AddImage3(int32_t element, CBitmap* picture);

    // Trajectories and decorations.
    void SetTailleTraject(int32_t n);
    void SetTrajectOn(int32_t on) { trajectOn_ = on; }
    void SetDrawTrajectOn(int32_t on) { drawTraject_ = on; }
    void SetTrajectoire(int32_t element, const float* xs, const float* ys, int32_t count);
    void SetTrajectoireInit(int32_t element, float x, float y);
    void EnregistrerTrajectoire(const CPoint& point, int32_t element);
    void ModifTrajectoire(const CPoint& point);
    void SetLockMouse(int32_t on) { lock_ = on; }
    void SetDrawRay(int32_t xParam, int32_t yParam, int32_t on);
    void SetDrawNumber(int32_t on, int32_t first);
    void SetDrawCircle(float fraction);
    void SetDrawRoom(float size) { roomSize_ = size; }

    // Internal steps.
    /// False (and nothing computed) when the element's range is zero or negative.
    bool CalculNewXY(const CPoint& point, int32_t element);
    bool IsElementClicked(int32_t element) const;
    bool IsOtherElementClicked(int32_t element, int32_t lastClicked) const;
    int32_t traiteMouseDownElement(int32_t element, const CPoint& where, const CButtonState& buttons);
    void traiteMouse(const CPoint& where, const CButtonState& buttons);
    void SelectElementSquare(const CRect& square);
    int32_t IsElementSelected(int32_t element) const;
    static bool isRightOrShiftButton(const CButtonState& buttons);
    /// The coordinates written for a selected element: its number, then x and y (downwards) with two
    /// decimals.
    static std::string coordinatesText(int32_t number, float x, float yDown);

    // What the tests look at.
    int32_t elementCount() const { return count_; }
    int32_t selectionCount() const { return selectionCount_; }
    int32_t selected(int32_t i) const { return selection_[static_cast<std::size_t>(i)]; }
    const CRect& hitRect(int32_t e) const { return elements_[static_cast<std::size_t>(e)].hit; }
    float workingX() const { return workX_; }
    float workingY() const { return workY_; }
    float grabX(int32_t e) const { return elements_[static_cast<std::size_t>(e)].grabX; }
    float grabY(int32_t e) const { return elements_[static_cast<std::size_t>(e)].grabY; }
    int32_t trajectoryLength(int32_t e) const { return elements_[static_cast<std::size_t>(e)].length; }
    float trajectoryX(int32_t e, int32_t i) const
    {
        return elements_[static_cast<std::size_t>(e)].xs[static_cast<std::size_t>(i)];
    }
    float trajectoryY(int32_t e, int32_t i) const
    {
        return elements_[static_cast<std::size_t>(e)].ys[static_cast<std::size_t>(i)];
    }
    bool squareActive() const { return squareActive_ != 0; }
    bool fineMode() const { return fine_ != 0; }
    int32_t circleRadius() const { return circle_; }
    Geometry geometryFor(int32_t element, CBitmap* picture) const;

private:
    struct Element
    {
        uint8_t alpha = 255;
        CBitmap* first = nullptr;
        CBitmap* second = nullptr;
        CBitmap* third = nullptr;
        int32_t imageSource = 0;
        int32_t movable = 0;
        float lastX = 0.0f, lastY = 0.0f;
        CRect hit, drawn;
        int32_t xParam = 0, yParam = 0, zParam = -1;
        int32_t subCount = 1, subHeight = 0;
        int32_t hitHeight = 0, hitWidth = 0;
        int32_t zInverted = 0;
        int32_t active = 0;
        int32_t layout = 0;
        int32_t ray = 0;
        float grabX = 0.0f, grabY = 0.0f;
        // Trajectory: points relative to the start, in the plug-in's sense (1 at the top).
        std::vector<float> xs, ys;
        float startX = 0.0f, startY = 0.0f;
        int32_t length = 0;
        int32_t write = 0;
    };

    float value(int32_t index) const;
    void send(int32_t index, float value);
    void handOver(int32_t element);
    void recordPoint(int32_t element, float x, float yDown);

    CInterfaceEffetVst* proxy_;
    int32_t left_;
    int32_t top_;
    CBitmap* background_;
    CBitmap* second_; // kept, never read
    int32_t width_;
    int32_t height_;
    int32_t largestHalfWidth_ = 0;
    int32_t largestHalfHeight_ = 0;
    int32_t lastClicked_ = -1;
    // Decorations and trajectories.
    int32_t circle_ = 0;
    float roomSize_ = 0.0f;
    float roomMinimum_ = 0.15f;
    float roomMaximum_ = 0.5f;
    float roomAngle_;
    float halfDiagonal_;
    float halfAngle_;
    int32_t storage_ = 0;
    int32_t drawTraject_ = 0;
    int32_t trajectOn_ = 0;
    int32_t trajectCapacity_ = -1;
    int32_t recording_ = 0;
    int32_t recordingStarted_ = 0;
    int32_t numbers_ = 0;
    int32_t firstNumbered_ = 0;
    std::vector<float> copyX_;
    int32_t copyCount_ = 0;
    std::vector<float> copyY_;
    // Elements and selection; a copy of the pad owns copies of its own.
    int32_t capacity_;
    int32_t count_ = 0;
    std::vector<Element> elements_;
    std::vector<int32_t> selection_;
    int32_t selectionCount_ = 0;
    int32_t previousSelectionCount_ = 0;
    CRect square_;
    int32_t squareActive_ = 0;
    CRect own_;
    CRect extended_;
    int32_t lock_ = 0;
    int32_t fine_ = 0;
    int32_t pressModifiers_ = 0;
    CView* savedFocus_ = nullptr;
    CButtonState buttons_;
    CPoint lastProcessed_;
    CPoint current_;
    int32_t currentElement_ = -1;
    float workX_ = 0.0f;
    float workY_ = 0.0f;
    int32_t lastDrawn_ = -1; // the last active element drawn, for the circle
};

} // namespace velto
