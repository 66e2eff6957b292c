// Shared DSP constants — the frame length, port capacities and thresholds every module, filter and effect
// agrees on. Modules size their buffers and input lists from these.
#pragma once

#include <cstdint>
#include <numbers>

namespace velto
{

// The one set of math constants, from <numbers>.
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr float kPiF = std::numbers::pi_v<float>;
inline constexpr float kHalfPiF = std::numbers::pi_v<float> / 2.0f;

inline constexpr int32_t kFrameLength = 44; // samples per engine frame
inline constexpr int32_t kVoiceCount = 16;  // voices per engine

// Input-list capacities: a list of capacity N keeps at most N - 1 live entries.
inline constexpr int32_t kPortCapacity = 16;        // most modules and ports
inline constexpr int32_t kLfoPortCapacity = 5;      // the LFO family
inline constexpr int32_t kKeyboardPortCapacity = 2; // keyboard and second note controller
inline constexpr int32_t kPanListCapacity = 8;      // the engine's per-voice pan lists

// Denormal flushing: values strictly inside (-threshold, threshold) become 0.
inline constexpr double kFlushFloatThreshold = 1e-37;  // float values (compared in double)
inline constexpr double kFlushDoubleThreshold = 1e-38; // double values

// A smoothed amount closer than this to its target snaps to it.
inline constexpr double kAmountSnapThreshold = 1e-4;

// Gate signals count as on above this level and as off below the other.
inline constexpr float kGateOnLevel = 0.4f;
inline constexpr float kGateOffLevel = 0.1f;

// Intended: the semitone ratio is this ten-digit value, not 2^(1/12); stored sounds are tuned with it.
inline constexpr double kSemitoneBase = 1.059463094;

} // namespace velto
