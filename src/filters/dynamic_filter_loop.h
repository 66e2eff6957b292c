// CFiltreDynamique — the constants of the oversampled loop that its scalar parts (saturation, resonance,
// block-rate form) and its lane loop share.
#pragma once

namespace velto::cem3320
{

inline constexpr double kSatLimit = 13.99;                  // beyond this the saturation is flat at ±1
inline constexpr double kSatIndexScale = 585.1428571428571; // 8192 / 14: table points per unit
inline constexpr double kSatCentre = 8192.0;
inline constexpr double kOutputDrive = 0.1;    // the output saturation's input scale
inline constexpr double kHighPassNoise = 0.01; // the high-pass hears a hundredth of the model noise
inline constexpr double kBandPass12Gain = 1.25;
inline constexpr double kStateLimit = 20.0; // loop output states at a frame boundary
inline constexpr double kLogisticGain = 4.0;
inline constexpr double kNoiseLow = 1e-16; // the model noise's logistic state stays inside (0, 1)
inline constexpr double kNoiseHigh = 0.9999999999999999;
inline constexpr double kModDriveScale = 10.0; // drive added per unit of the drive port
inline constexpr float kDriveMin = 0.1f;
inline constexpr float kDriveMax = 10.0f;
inline constexpr double kBlockLP24MaxResonance = 2.0; // the block-rate 24 dB low-pass's resonance limit

} // namespace velto::cem3320
