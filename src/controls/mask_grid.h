// CAffichageGrid — the mask sequencer's loop strip: measure, beat and sub-beat lines, up to sixteen
// locators drawn from their plug-in parameters (start, end, active, selection, one or two levels), the play
// position with its trace, and the mouse editing of the locators. The grid keeps no values of its own: every
// edit goes to the plug-in, whose update of the grid's tag reloads the geometry. [control]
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

class CAffichageGrid : public CControl, public CReceptionMiseAJourComposant
{
public:
    static constexpr int32_t kHandleWidth = 6;     // lw
    static constexpr int32_t kLevelHalfHeight = 3; // m
    static constexpr int32_t kDecaySize = 300;     // decay table and trace length
    static constexpr int32_t kPointImages = 8;

    enum Part : int32_t
    {
        kPartNone = 0,
        kPartIn,
        kPartOut,
        kPartLevel1,
        kPartLevel2,
    };

    /// The locator rectangles of one element, in model pixels.
    struct Geometry
    {
        CRect in, out, body, level1, level2;
        int32_t overlap = 0;
    };

    CAffichageGrid(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                   CBitmap* background, int32_t capacity, int32_t colourFlag);
    ~CAffichageGrid() override;

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    void MiseAJourComposant(int32_t index, float value) override;
    /// x, y in the parent's coordinates: the level index under the point, else -1.
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;

    /// level2 -1: no second level (for the whole grid: the last call decides).
    void AddElement(int32_t on, int32_t off, int32_t actif, int32_t select, int32_t level1, int32_t level2);
    /// Beats or sub-beats below 1 are taken as 4 and 1, measures below 1 as 1.
    void SetMesure(int32_t measures, int32_t subBeats, int32_t beats, int32_t snap);
    void setZoom(float zoom, float position);
    void setOnlyRefresh(int32_t levels, int32_t trace);
    void setColorMasque(int32_t n);
    void ReDrawAll();
    void MajPositionCourante(float position, float value);
    void MajPositionCouranteWithPtr(float position, const float* samples, int32_t count, int32_t sampleStep,
                                    int32_t span);
    void setImagePoint(CBitmap* bitmap, int32_t n);
    void ActifElement(int32_t actif, int32_t value);
    int32_t GetIndiqueCurseur() const { return cursor_; }

    // Model (0..W) and screen (zoomed strip) coordinates.
    int32_t TraiteZoomInH(double x) const;
    int32_t TraiteZoomOutH(double x) const;

    // The editing steps.
    void traiteMouse(const CPoint& where, const CButtonState& buttons);
    bool TestMouseLocatorIN(int32_t e, const CPoint& p);
    bool TestMouseLocatorOUT(int32_t e, const CPoint& p);
    bool TestMouseLocatorINT(int32_t e, const CPoint& p);
    void TestMouseOverLocatorLevel(int32_t e, const CPoint& p);
    void TestMouseOverLocatorINT(int32_t e, const CPoint& p);
    static bool isRightOrShiftButton(const CButtonState& buttons);

    // What the tests look at.
    int32_t width() const { return W_; }
    int32_t height() const { return H_; }
    int32_t elementCount() const { return count_; }
    float stepWidth() const { return step_; }
    float zoom() const { return zoom_; }
    float offset() const { return offset_; }
    bool isActive(int32_t e) const { return elements_[static_cast<std::size_t>(e)].active != 0; }
    bool isSelected(int32_t e) const { return elements_[static_cast<std::size_t>(e)].selected != 0; }
    const Geometry& geometry(int32_t e) const { return elements_[static_cast<std::size_t>(e)].rects; }
    /// Role r of the current colour set (IN, OUT, their hovered looks, level 1 and 2 with theirs, measure,
    /// beat, sub-beat, body, body playing, body selected, body selected and playing).
    const CColor& colour(int32_t role) const { return colours_[static_cast<std::size_t>(role)]; }
    int32_t hovered() const { return hovered_; }
    int32_t hoveredPart() const { return hoveredPart_; }
    int32_t playing() const { return playing_; }
    int32_t cursorPosition() const { return cursor_positions_[0]; }
    float traceValue(int32_t i) const { return trace_[static_cast<std::size_t>(i)]; }
    std::size_t traceSize() const { return trace_.size(); }

    static constexpr int32_t kColourRoles = 15;

private:
    struct Element
    {
        int32_t on = 0, off = 0, actif = 0, select = 0, level1 = 0, level2 = -1;
        Geometry rects;
        int32_t active = 0;
        int32_t selected = 0;
    };

    Geometry build(double xOn, double xOff, double y1, double y2) const;
    CPoint toModel(const CPoint& where) const;
    void fillDecay(float factor);
    void recomputeStep();
    void deleteElement(int32_t e);
    void write(int32_t index, float value);
    void AfficheScope(CDrawContext* context);
    void DrawLineTo(CDrawContext* context, const CPoint& to, float alpha);

    CInterfaceEffetVst* proxy_;
    CBitmap* background_;
    int32_t W_;
    int32_t H_;
    int32_t capacity_;
    int32_t count_ = 0;
    std::vector<Element> elements_; // capacity entries; a copy owns its own
    int32_t secondLevel_ = 0;
    int32_t measures_ = 4;
    int32_t beats_ = 4;
    int32_t subBeats_ = 2;
    int32_t snap_ = 0;
    float step_ = 0.0f;
    float zoom_ = 1.0f;
    float offset_ = 0.0f;
    int32_t onlyLevels_ = 0;
    int32_t onlyTrace_ = 0;
    int32_t playing_ = -1;
    std::array<int32_t, 3> cursor_positions_{};
    std::array<float, 3> values_{};
    int32_t cleared_ = 0;
    std::vector<float> trace_; // at least W and the decay length
    std::array<float, kDecaySize> decay_{};
    std::array<CBitmap*, kPointImages> points_{};
    CBitmap* pointImage_ = nullptr;
    CPoint pen_;
    // Editing.
    int32_t hovered_ = -1;
    int32_t hoveredPart_ = kPartNone;
    int32_t cursor_ = 0;
    int32_t grabbed_ = -1;
    bool dragIn_ = false, dragOut_ = false, dragLevel1_ = false, dragLevel2_ = false, dragWhole_ = false;
    int32_t grabOffset_ = 0;
    int32_t grabbedWidth_ = 0;
    CPoint mouse_;
    CPoint lastProcessed_{-1, -1};
    CButtonState buttons_;
    CButtonState previousButtons_;
    bool created_ = false;
    bool locked_ = false;
    bool guard_ = false;
    bool redrawAll_ = true;
    bool loaded_ = false;
    std::array<CColor, kColourRoles> colours_{};
};

} // namespace velto
