/*
 * AEffGUIEditor binds a frame to the host, forwarding idle, keys and the wheel to it. Each edit
 * begun is pushed on a stack, so an end is sent only for an open edit; close and destruction send
 * the ends still owed, newest first.
 */
#include "platform/gui/gui_editor.h"

#include <algorithm>
#include <iterator>

namespace velto
{

AEffGUIEditor::AEffGUIEditor(vst2::AudioEffect* effect) : AEffEditor(effect), effect_(effect) {}

AEffGUIEditor::~AEffGUIEditor()
{
    // Ends go to the host before the frame reference is dropped; exchange nulls the member before
    // forget runs.
    endOpenEdits();
    if (frame)
        std::exchange(frame, nullptr)->forget();
}

bool AEffGUIEditor::getRect(vst2::ERect** rectOut)
{
    if (!rectOut)
        return false;
    *rectOut = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    return AEffEditor::open(parentWindow);
}

void AEffGUIEditor::close()
{
    endOpenEdits();
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    if (frame)
        frame->idle();
}

bool AEffGUIEditor::onKeyDown(vst2::VstKeyCode& key)
{
    // Only a result of 1 counts as used.
    return frame && frame->platformKeyDown(key) == 1;
}

bool AEffGUIEditor::onKeyUp(vst2::VstKeyCode& key)
{
    return frame && frame->platformKeyUp(key) == 1;
}

bool AEffGUIEditor::onWheel(float distance)
{
    // The host gives no position, so the last pointer location is used with no buttons.
    return frame && frame->platformWheel(frame->getCurrentMouseLocation(), kMouseWheelAxisY, distance, 0);
}

bool AEffGUIEditor::setKnobMode(int32_t mode)
{
    // A mode out of range leaves the current one in place.
    if (mode < 0 || mode > 2)
        return false;
    knobMode_ = mode;
    return true;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    openEdits_.push_back(index);
    if (effect_)
        effect_->tellHost(vst2::audioMasterBeginEdit, index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    // The latest open edit of that index ends; none open (an end that comes after the close ended it): none.
    const auto open = std::find(openEdits_.rbegin(), openEdits_.rend(), index);
    if (open == openEdits_.rend())
        return;
    // next(open).base() is the forward iterator of the found element: with [3,5,3], endEdit(3)
    // leaves [3,5].
    openEdits_.erase(std::next(open).base());
    if (effect_)
        effect_->tellHost(vst2::audioMasterEndEdit, index);
}

void AEffGUIEditor::endOpenEdits()
{
    while (!openEdits_.empty())
    {
        const int32_t index = openEdits_.back();
        openEdits_.pop_back();
        if (effect_)
            effect_->tellHost(vst2::audioMasterEndEdit, index);
    }
}

} // namespace velto
