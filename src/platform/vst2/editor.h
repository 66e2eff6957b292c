// AEffEditor — the base of a plug-in's editor: window rectangle, open/close/idle from the host's GUI thread,
// and the drawing, mouse, wheel, key and knob-mode hooks the effect routes to it.
#pragma once

#include "platform/vst2/abi.h"

#include <cstdint>

namespace velto::vst2
{

class AudioEffect;

/// Every operation runs on the host's GUI thread under the effect's control lock. [control]
class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect_(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    /// Stores a pointer to the editor's own rectangle at *rect; false when there is none. [control]
    virtual bool getRect(ERect** rect);
    /// parentWindow is the host's X11 window id cast to a pointer. [control]
    virtual bool open(void* parentWindow);
    virtual void close();  // [control]
    virtual void idle() {} // [control]

    virtual void draw(ERect* rect) { (void)rect; } // [control]
    virtual int32_t mouse(int32_t x, int32_t y)    // [control]
    {
        (void)x;
        (void)y;
        return 0;
    }
    virtual bool onWheel(float distance) // [control]
    {
        (void)distance;
        return false;
    }
    /// True when the key was used; the host may act on keys the editor leaves. [control]
    virtual bool onKeyDown(VstKeyCode& key)
    {
        (void)key;
        return false;
    }
    virtual bool onKeyUp(VstKeyCode& key) // [control]
    {
        (void)key;
        return false;
    }
    /// 0 circular, 1 relative circular, 2 linear. [control]
    virtual bool setKnobMode(int32_t mode)
    {
        (void)mode;
        return false;
    }
    virtual bool isOpen() const { return systemWindow_ != nullptr; } // [control]

    AudioEffect* getEffect() const { return effect_; } // [any]
    /// The parent window given to the last open, null while closed. [control]
    void* getSystemWindow() const { return systemWindow_; }

private:
    AudioEffect* effect_;
    void* systemWindow_ = nullptr;
};

} // namespace velto::vst2
