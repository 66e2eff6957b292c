// TempoMap — places the ticks of a MIDI file on the sample timeline and answers the musical position of a
// sample: quarter notes, tempo, time signature and the start of the current bar.
#pragma once

#include "velto-host/midi_file.h"

#include <cstdint>
#include <vector>

namespace velto::host
{

struct MusicalPosition
{
    double ppq = 0.0;     // quarter notes from the start
    double tempo = 120.0; // BPM
    double barStartPpq = 0.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
};

class TempoMap
{
public:
    /// defaultTempo (BPM) holds until the file's first tempo change; without a time signature the file is
    /// in 4/4 from its start.
    TempoMap(const MidiFile& file, double sampleRate, double defaultTempo);

    /// Exact sample position of a tick.
    double samplePositionOf(int64_t tick) const;
    /// The frame an event at this tick is delivered at: the nearest sample.
    int64_t frameOf(int64_t tick) const;
    MusicalPosition positionAt(double samplePosition) const;

private:
    struct Segment
    {
        int64_t tick;
        double sample; // position of the segment's first tick
        double samplesPerTick;
        double tempo;
    };
    const Segment& segmentAtTick(int64_t tick) const;
    const Segment& segmentAtSample(double sample) const;

    int32_t ticksPerQuarter_;
    std::vector<Segment> segments_; // by tick, the first at tick 0
    std::vector<TimeSignature> signatures_;
};

} // namespace velto::host
