// MidiFile — reads a standard MIDI file of format 0 or 1: channel messages with running status, tempo and
// time-signature meta events. Every length is checked against the bytes that are there, so a damaged,
// truncated or foreign file ends the read with a reason instead of reading past its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velto::host
{

struct MidiMessage
{
    int64_t tick = 0;
    int32_t track = 0;
    std::array<uint8_t, 3> bytes{};
    int32_t size = 0; // 2 or 3
};

struct TempoChange
{
    int64_t tick = 0;
    int32_t microsecondsPerQuarter = 500000;
};

struct TimeSignature
{
    int64_t tick = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
};

class MidiFile
{
public:
    /// Largest file accepted.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    /// Reads the file at path; false with a reason when it cannot be read safely. [control]
    bool load(const std::string& path, std::string& error);
    /// The same from bytes in memory. On failure the previous content is kept. [control]
    bool parse(const uint8_t* data, std::size_t size, std::string& error);

    int32_t format() const { return format_; }
    int32_t trackCount() const { return trackCount_; }
    int32_t ticksPerQuarter() const { return ticksPerQuarter_; }
    /// Channel messages of every track, by tick; messages of one tick keep track order, then file order.
    const std::vector<MidiMessage>& messages() const { return messages_; }
    /// Tempo changes by tick (of every track; the last of one tick wins).
    const std::vector<TempoChange>& tempoChanges() const { return tempoChanges_; }
    const std::vector<TimeSignature>& timeSignatures() const { return timeSignatures_; }
    /// Tick of the last event of any track, end-of-track included.
    int64_t endTick() const { return endTick_; }

private:
    int32_t format_ = 0;
    int32_t trackCount_ = 0;
    int32_t ticksPerQuarter_ = 480;
    std::vector<MidiMessage> messages_;
    std::vector<TempoChange> tempoChanges_;
    std::vector<TimeSignature> timeSignatures_;
    int64_t endTick_ = 0;
};

} // namespace velto::host
