// CControl — a view with a value that the user edits: tag, value within a range, default value, the
// listener that hears of every edit, and the edit brackets that also reach the editor binding.
#pragma once

#include "platform/gui/view.h"

#include <cstdint>

namespace velto
{

class CControl;

/// Hears a control's edits.
class IControlListener
{
public:
    virtual ~IControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

class CControl : public CView
{
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    CControl(const CControl& other);

    /// Stores value as it is; the control draws it at the next redraw.
    virtual void setValue(float value) { value_ = value; }
    float getValue() const { return value_; }
    virtual void setMin(float value) { min_ = value; }
    float getMin() const { return min_; }
    virtual void setMax(float value) { max_ = value; }
    float getMax() const { return max_; }
    void setDefaultValue(float value) { default_ = value; }
    float getDefaultValue() const { return default_; }
    /// Brings the value into min..max (a value that is not a number becomes min).
    virtual void bounceValue();

    void setTag(int32_t tag) { tag_ = tag; }
    int32_t getTag() const { return tag_; }
    void setListener(IControlListener* listener) { listener_ = listener; }
    IControlListener* getListener() const { return listener_; }

    /// Hands the value to the listener, brought into min..max first: no value that is not a finite number
    /// in the range ever leaves a control.
    virtual void valueChanged();
    /// Opens an edit: the first of nested brackets tells the listener, then the editor binding.
    virtual void beginEdit();
    /// Closes an edit; without an open edit it does nothing.
    virtual void endEdit();
    bool isEditing() const { return editing_ > 0; }
    /// Closes the edit left open, however deeply its brackets nest: the listener and the editor binding hear
    /// one end, as they heard one begin; without an open edit it does nothing.
    void endOpenEdit();
    /// A press cut short (its window closes): the edit it left open ends (endOpenEdit), the value as it
    /// stands; kMouseEventNotHandled when no edit was open.
    CMouseEventResult onMouseCancel() override;

    /// With false the drawn value becomes the current one; with true the control redraws.
    void setDirty(bool state = true) override;
    /// True when the view is marked or the value differs from the one last drawn.
    bool isDirty() const override;

    /// The default-value gesture: a left press with only the command modifier (Control on Linux) sets the
    /// default value and reports it. True when the press was that gesture.
    bool checkDefaultValue(const CButtonState& buttons);

protected:
    /// The start of a press that edits: a left press opens an edit and takes the default-value gesture,
    /// which closes it again (kMouseDownEventHandledButDontNeedMovedOrUpEvents); kMouseEventHandled when the
    /// press goes on with its edit open; any other button is not handled.
    CMouseEventResult beginPressEdit(const CButtonState& buttons);
    /// Reports and redraws a value that differs from the one last drawn.
    void reportChange();
    /// The end of a press: sets value, reports it, redraws and closes the edit.
    void closeEditAt(float value);
    /// A press cut short puts back found, the value it found: reported inside the press's edit, which then
    /// ends however deeply it nests, or inside an edit of its own when the press changed the value without
    /// leaving one open (a click that acts at the press).
    void putBackPressValue(float found);

    float value_ = 0.0f;
    float drawnValue_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float default_ = 0.5f;

private:
    IControlListener* listener_;
    int32_t tag_;
    int32_t editing_ = 0;
    bool forceDraw_ = true;
};

} // namespace velto
