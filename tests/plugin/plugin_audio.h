// Playing a plug-in made by PluginRig: notes through processEvents, blocks through processReplacing, and
// what the tests measure of the output (level, fundamental).
#pragma once

#include "plugin/plugin_rig.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace velto::test
{

inline constexpr float kRenderRate = 44100.0f; // the plug-in's rate unless a host sets another

/// Up to eight short MIDI messages (status and two data bytes) through processEvents in one list, as a host
/// sends them, at delta samples into the next block.
inline void sendMidi(CVelto& plugin, std::initializer_list<std::array<unsigned char, 3>> messages,
                     int32_t delta = 0)
{
    constexpr std::size_t kMost = 8;
    assert(messages.size() <= kMost);
    std::array<vst2::MidiEvent, kMost> events{};
    vst2::EventListStorage<kMost> list;
    list.numEvents = 0;
    for (const auto& bytes : messages)
    {
        vst2::MidiEvent& event = events[static_cast<std::size_t>(list.numEvents)];
        event.type = vst2::kMidiEventType;
        event.byteSize = sizeof(vst2::MidiEvent);
        event.deltaFrames = delta;
        event.midiData[0] = bytes[0];
        event.midiData[1] = bytes[1];
        event.midiData[2] = bytes[2];
        list.events[static_cast<std::size_t>(list.numEvents++)] = reinterpret_cast<vst2::Event*>(&event);
    }
    dispatch(plugin, vst2::effProcessEvents, 0, 0, list.list());
}

/// A note on (velocity above 0) or off through processEvents, as a host sends it, at delta samples into the
/// next block.
inline void playNote(CVelto& plugin, int key, int velocity, int32_t delta = 0)
{
    sendMidi(plugin,
             {{static_cast<unsigned char>(velocity > 0 ? 0x90 : 0x80), static_cast<unsigned char>(key),
               static_cast<unsigned char>(velocity)}},
             delta);
}

/// n samples of the left output (the right one when `right` is given), in host blocks of `block`.
inline std::vector<float> renderOutput(CVelto& plugin, int32_t n, int32_t block = 512,
                                       std::vector<float>* right = nullptr)
{
    std::vector<float> left(static_cast<std::size_t>(n), std::numeric_limits<float>::quiet_NaN());
    std::vector<float> r(left);
    vst2::Descriptor* d = plugin.getDescriptor();
    for (int32_t done = 0; done < n; done += block)
    {
        float* outputs[2] = {left.data() + done, r.data() + done};
        d->processReplacing(d, nullptr, outputs, std::min(block, n - done));
    }
    if (right)
        *right = r;
    return left;
}

/// Plays until a program-change fade has run out and the engine took the new program (a load's fade-out, the
/// reprogramming at its end and the fade-in take 0.125 s of audio; the timer plays no part).
inline void settleProgramChange(CVelto& plugin)
{
    renderOutput(plugin, 17640);
}

inline double rmsFrom(const std::vector<float>& x, std::size_t from)
{
    double e = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        e += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return std::sqrt(e / static_cast<double>(x.size() - from));
}

/// Fundamental from the autocorrelation of 4096 samples from `from` on: the shortest lag (50 Hz to 2 kHz)
/// whose correlation comes within 5 % of the best one, refined by a parabola through its neighbours.
inline double fundamentalHz(const std::vector<float>& x, std::size_t from)
{
    const std::size_t n = 4096;
    const int32_t minLag = static_cast<int32_t>(kRenderRate / 2000.0f);
    const int32_t maxLag = static_cast<int32_t>(kRenderRate / 50.0f);
    std::vector<double> r(static_cast<std::size_t>(maxLag + 2), 0.0);
    double best = 0.0;
    for (int32_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (std::size_t i = from; i < from + n; ++i)
            sum += static_cast<double>(x[i]) * static_cast<double>(x[i + static_cast<std::size_t>(lag)]);
        r[static_cast<std::size_t>(lag)] = sum;
        if (lag >= minLag && lag <= maxLag)
            best = std::max(best, sum);
    }
    for (int32_t lag = minLag; lag <= maxLag; ++lag)
    {
        const std::size_t l = static_cast<std::size_t>(lag);
        if (r[l] >= 0.95 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1])
        {
            const double denom = r[l - 1] - 2.0 * r[l] + r[l + 1];
            const double shift = denom != 0.0 ? 0.5 * (r[l - 1] - r[l + 1]) / denom : 0.0;
            return static_cast<double>(kRenderRate) / (lag + shift);
        }
    }
    return 0.0;
}

} // namespace velto::test
