// CAfficheTexte and CEditTexte — the text label that shows a fixed prefix and the plug-in's display text of
// its tag, and the text field that shows that text and lets the user type a new one, reported to its
// listener at every end of editing. [control]
#pragma once

#include "controls/control_types.h"
#include "controls/update_receiver.h"
#include "platform/gui/param_display.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CAfficheTexte : public CParamDisplay, public CReceptionMiseAJourComposant
{
public:
    /// The listener is not kept: a label reports nothing. text may be null.
    CAfficheTexte(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background, long style,
                  CInterfaceEffetVst* proxy, CViewContainer* container, const char* text);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    void drawBack(CDrawContext* context, CBitmap* background = nullptr) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;

    /// The text of the last drawing: the prefix and the display text, 255 characters at most.
    const char* shownText() const { return shown_; }
    bool isPresent() const { return present_ != 0; }

private:
    CRect rect_;
    CInterfaceEffetVst* proxy_;
    CViewContainer* container_;
    int32_t present_ = 1;
    char shown_[kTexteTypeSize] = {};
    char prefix_[kTexteTypeSize] = {};
};

class CEditTexte : public CTextEdit, public CReceptionMiseAJourComposant
{
public:
    CEditTexte(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background, long style,
               CInterfaceEffetVst* proxy, CViewContainer* container);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    /// Any button gives the field the focus, which starts the editing.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;

    void setNewPosition(int32_t x, int32_t y);
    bool isPresent() const { return present_ != 0; }

private:
    CInterfaceEffetVst* proxy_;
    CViewContainer* container_;
    int32_t present_ = 1;
    int32_t x_;
    int32_t y_;
};

} // namespace velto
