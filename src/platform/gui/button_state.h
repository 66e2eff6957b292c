// CButtonState — the mouse buttons and modifier keys of an event as one set of bits, and the answers a view
// gives to mouse events.
#pragma once

#include <cstdint>

namespace velto
{

enum CButton : int32_t
{
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5, // the command role; on Linux the Control key
    kAlt = 1 << 6,
    kApple = 1 << 7, // the control role; on Linux the Super key
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

/// The bits that are mouse buttons (left, middle, right, fourth, fifth).
inline constexpr int32_t kMouseButtonMask = kLButton | kMButton | kRButton | kButton4 | kButton5;
inline constexpr int32_t kModifierMask = kShift | kControl | kAlt | kApple;

class CButtonState
{
public:
    CButtonState(int32_t state = 0) : state_(state) {}

    int32_t getButtonState() const { return state_ & kMouseButtonMask; }
    int32_t getModifierState() const { return state_ & kModifierMask; }
    bool isLeftButton() const { return (state_ & kLButton) != 0; }
    bool isRightButton() const { return (state_ & kRButton) != 0; }
    bool isDoubleClick() const { return (state_ & kDoubleClick) != 0; }

    operator int32_t() const { return state_; }
    int32_t operator&(int32_t mask) const { return state_ & mask; }
    bool operator==(const CButtonState& other) const { return state_ == other.state_; }
    bool operator!=(const CButtonState& other) const { return state_ != other.state_; }

private:
    int32_t state_;
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    /// The press was used up at once: the view wants no moves and no release for it.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

enum CMouseWheelAxis
{
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY,
};

} // namespace velto
