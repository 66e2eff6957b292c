// CSwitchBase, CVerticalSwitch and CKickButton — pictures of a vertical strip chosen by the value. A switch
// takes the position under the pointer (or the default value with the command modifier); a kick button is
// at its maximum while pressed and back at its minimum at the release.
#pragma once

#include "platform/gui/control.h"

namespace velto
{

class CSwitchBase : public CControl
{
public:
    /// subPixmaps pictures of heightOfOneImage, top to bottom; offset is where the strip starts.
    CSwitchBase(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = {});

    void draw(CDrawContext* context) override;
    /// A left press opens an edit and takes the default-value gesture or the position under the pointer;
    /// any other press is not handled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;

    int32_t getNumSubPixmaps() const { return subPixmaps_; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage_; }

protected:
    /// Picture shown for the value (0 .. subPixmaps - 1).
    int32_t pictureIndex() const;
    /// Sets the value of picture index, reporting it when it changed.
    void choose(int32_t index);

    int32_t subPixmaps_;
    CCoord heightOfOneImage_;
    CPoint offset_;

private:
    float startValue_ = 0.0f;
    bool pressed_ = false;
};

class CVerticalSwitch : public CSwitchBase
{
public:
    using CSwitchBase::CSwitchBase;
    /// Up and down step through the pictures.
    int32_t onKeyDown(VstKeyCode& key) override;
};

class CKickButton : public CControl
{
public:
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = {});

    void draw(CDrawContext* context) override;
    /// A left press opens an edit and presses the button; any other press is not handled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    /// Return presses the button, its release lets it go.
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;

    CCoord getHeightOfOneImage() const { return heightOfOneImage_; }

protected:
    CCoord heightOfOneImage_;
    CPoint offset_;

private:
    /// Back at the minimum, reported, and the edit closed; not handled when the button is not pressed.
    CMouseEventResult letGo();

    bool pressed_ = false;
};

} // namespace velto
