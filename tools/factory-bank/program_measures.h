// Program measures — what a musician hears of a rendered program, in numbers: level and peak, the balance
// and correlation of the two channels, the fundamental of a held note, the step of a rhythm and the depth
// of a gate. The factory programs test and the measuring tool share them.
#pragma once

#include <cstdint>
#include <vector>

namespace velto::factory
{

/// A stereo render, split into its two channels.
struct Stereo
{
    int32_t rate = 44100;
    std::vector<float> left, right;

    static Stereo fromInterleaved(const std::vector<float>& interleaved, int32_t rate);
    /// Index of the sample at seconds, held inside the render.
    std::size_t at(double seconds) const;
    /// The mid signal (L + R) / 2 over [from, to) seconds.
    std::vector<float> mid(double from, double to) const;
};

/// Level in dBFS (-400 for silence).
double dbOf(double amplitude);

/// RMS of both channels together over [from, to) seconds, dBFS.
double rmsDb(const Stereo& audio, double from, double to);
/// Largest absolute sample of either channel over [from, to) seconds, dBFS.
double peakDb(const Stereo& audio, double from, double to);

struct Balance
{
    double leftDb = -400.0, rightDb = -400.0;
    double correlation = 0.0; // of the two channels, -1 to 1
};
Balance balanceOf(const Stereo& audio, double from, double to);

/// The fundamental of a held tone over [from, to) seconds: the lowest spectral peak from lowestHz upwards
/// that stands well above its neighbourhood and within 30 dB of the strongest (the median over quarter-second
/// stretches), refined by the median turning of that partial's phase; 0 when there is none.
double fundamentalHz(const Stereo& audio, double from, double to, double lowestHz);

/// Cents from the key's equal-tempered pitch (A 440 Hz at key 69) to hz.
double centsFromKey(double hz, int key);

/// The period of the rhythm over [from, to) seconds, in seconds: the shortest lag, between shortest and
/// longest, at which the onsets of the sound repeat (its spectral flux correlates with itself); 0 when no
/// rhythm stands out.
double stepSeconds(const Stereo& audio, double from, double to, double shortest, double longest);

/// How deep the level dips over [from, to) seconds: the loud level (95th percentile of a 5 ms RMS) above
/// the quiet one (5th percentile), dB.
double dipDb(const Stereo& audio, double from, double to);

} // namespace velto::factory
