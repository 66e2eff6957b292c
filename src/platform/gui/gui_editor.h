// AEffGUIEditor — binds a kit frame to a plug-in's editor: the window rectangle the host reads, open, idle
// and close, keys and the wheel handed to the frame, the knob mode, and the begin and end of an edit told
// to the host.
#pragma once

#include "platform/gui/frame.h"

#include "platform/vst2/audio_effect.h"
#include "platform/vst2/editor.h"

#include <cstddef>
#include <vector>

namespace velto
{

/// Every operation runs on the thread that opens, idles and closes the editor. [control]
class AEffGUIEditor : public vst2::AEffEditor, public EditorInterface
{
public:
    explicit AEffGUIEditor(vst2::AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(vst2::ERect** rect) override;
    /// Remembers the host's window; a derived editor then makes and opens its frame.
    bool open(void* parentWindow) override;
    /// Tells the host the end of every edit still open (endOpenEdits), then forgets the host's window.
    void close() override;
    /// Idles the frame: its window's events, then the redraw.
    void idle() override;
    bool onKeyDown(vst2::VstKeyCode& key) override;
    bool onKeyUp(vst2::VstKeyCode& key) override;
    /// The wheel at the pointer's last place in the window.
    bool onWheel(float distance) override;
    /// 0 circular, 1 relative circular, 2 linear; other modes are refused.
    bool setKnobMode(int32_t mode) override;
    int32_t getKnobMode() const override { return knobMode_; }

    /// Tells the host that the user grabbed or let go of the control of parameter index, once the editor's
    /// work has let go of the control lock (tellHost). Each begin told is an open edit until its end: an end
    /// goes only for an open edit of that index, once.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    /// Tells the end of every open edit, the latest begun first: a window that closes (or an editor that
    /// goes) in the middle of a gesture leaves the host no edit without its end.
    void endOpenEdits();
    std::size_t openEditCount() const { return openEdits_.size(); }

    CFrame* getFrame() const { return frame; }
    vst2::AudioEffect* getAudioEffect() const { return effect_; }

protected:
    vst2::ERect rect{};      // the window rectangle
    CFrame* frame = nullptr; // one reference, while the window is open

private:
    vst2::AudioEffect* effect_;
    int32_t knobMode_ = 0;
    std::vector<int32_t> openEdits_; // the indices of the edits told begun and not ended, in order
};

} // namespace velto
