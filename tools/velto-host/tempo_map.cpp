/*
 * Converts MIDI ticks to sample positions and back through constant-tempo segments built once in
 * the constructor. Each segment holds its first tick, the sample at that tick and its samples per
 * tick. Both lookups use a binary search for the last segment that starts at or before the
 * position, so the segments must be sorted by tick and by sample alike. positionAt then scans the
 * file's time signatures in order to place the bar.
 */
#include "velto-host/tempo_map.h"

#include <algorithm>
#include <cmath>

namespace velto::host
{

namespace
{

constexpr double kMicrosecondsPerMinute = 60.0e6;

} // namespace

TempoMap::TempoMap(const MidiFile& file, double sampleRate, double defaultTempo)
    : ticksPerQuarter_(file.ticksPerQuarter()), signatures_(file.timeSignatures())
{
    // Example: 44100 Hz at 120 BPM with 480 ticks per quarter gives 2646000 / 57600 = 45.9375
    // samples per tick.
    const auto samplesPerTick = [&](double tempo) { return sampleRate * 60.0 / (tempo * ticksPerQuarter_); };
    segments_.push_back({0, 0.0, samplesPerTick(defaultTempo), defaultTempo});
    for (const TempoChange& change : file.tempoChanges())
    {
        // Example: 500000 microseconds per quarter gives 60e6 / 500000 = 120 BPM.
        const double tempo = kMicrosecondsPerMinute / change.microsecondsPerQuarter;
        Segment& last = segments_.back();
        // So a change at tick 0 replaces the default tempo instead of adding a segment.
        if (change.tick == last.tick)
        {
            // Several changes at one tick: the last one holds.
            last.samplesPerTick = samplesPerTick(tempo);
            last.tempo = tempo;
            continue;
        }
        // The new segment starts where the previous segment's rate reaches the change's tick,
        // which relies on the changes coming in tick order.
        const double start = last.sample + static_cast<double>(change.tick - last.tick) * last.samplesPerTick;
        segments_.push_back({change.tick, start, samplesPerTick(tempo), tempo});
    }
}

const TempoMap::Segment& TempoMap::segmentAtTick(int64_t tick) const
{
    auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                  [](int64_t t, const Segment& s) { return t < s.tick; });
    // A tick before the first segment's tick uses the first segment, counting back from it.
    return after == segments_.begin() ? segments_.front() : *(after - 1);
}

const TempoMap::Segment& TempoMap::segmentAtSample(double sample) const
{
    auto after = std::upper_bound(segments_.begin(), segments_.end(), sample,
                                  [](double x, const Segment& s) { return x < s.sample; });
    return after == segments_.begin() ? segments_.front() : *(after - 1);
}

double TempoMap::samplePositionOf(int64_t tick) const
{
    const Segment& s = segmentAtTick(tick);
    return s.sample + static_cast<double>(tick - s.tick) * s.samplesPerTick;
}

int64_t TempoMap::frameOf(int64_t tick) const
{
    // Rounds half up: 45.9375 and 45.5 both become frame 46.
    return static_cast<int64_t>(std::floor(samplePositionOf(tick) + 0.5));
}

MusicalPosition TempoMap::positionAt(double samplePosition) const
{
    const Segment& s = segmentAtSample(samplePosition);
    MusicalPosition position;
    position.tempo = s.tempo;
    // Inverts samplePositionOf inside the segment, which gives a fractional tick.
    const double tick = static_cast<double>(s.tick) + (samplePosition - s.sample) / s.samplesPerTick;
    position.ppq = tick / ticksPerQuarter_;

    // Bars count from the last time signature at or before this position (4/4 from the start without one).
    double signaturePpq = 0.0;
    // The loop stops at the first signature past the position, so it needs the signatures in tick
    // order.
    for (const TimeSignature& signature : signatures_)
    {
        const double at = static_cast<double>(signature.tick) / ticksPerQuarter_;
        if (at > position.ppq)
            break;
        signaturePpq = at;
        position.numerator = signature.numerator;
        position.denominator = signature.denominator;
    }
    // Bar length in quarter notes: 4/4 gives 4 and 6/8 gives 3. Example: in 3/4 from ppq 0, ppq
    // 7.5 lies in bar 2 (floor of 2.5), which starts at ppq 6.
    const double barLength = position.numerator * 4.0 / position.denominator;
    // The small allowance keeps a position that lands on a bar line, give or take rounding, in that bar.
    const double bars = std::floor((position.ppq - signaturePpq) / barLength + 1e-9);
    position.barStartPpq = signaturePpq + bars * barLength;
    return position;
}

} // namespace velto::host
