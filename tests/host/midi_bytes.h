// Small builders for standard MIDI file bytes, so that each test writes the file it needs in a few lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace velto::test
{

using Bytes = std::vector<uint8_t>;

// Variable-length quantity: 7-bit groups with the most significant first, and the high bit set on
// every byte but the last. 480 gives {0x83, 0x60}, 960 gives {0x87, 0x40} and 0 gives {0x00}.
inline Bytes vlq(uint32_t value)
{
    Bytes out{static_cast<uint8_t>(value & 0x7f)};
    while (value >>= 7)
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7f)));
    return out;
}

/// One event: its delta time, then its bytes.
inline Bytes event(uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    Bytes out = vlq(delta);
    out.insert(out.end(), bytes);
    return out;
}

inline Bytes tempoEvent(uint32_t delta, uint32_t microsecondsPerQuarter)
{
    // Set-tempo meta event: FF 51 03, then the value as 24 bits big-endian. 500000 becomes 07 A1
    // 20, and any bits above 24 are dropped.
    return event(delta, {0xff, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
                         static_cast<uint8_t>(microsecondsPerQuarter >> 8),
                         static_cast<uint8_t>(microsecondsPerQuarter)});
}

inline Bytes endOfTrack(uint32_t delta = 0)
{
    return event(delta, {0xff, 0x2f, 0x00});
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Chunk: a four-byte id (id must have at least four chars), a 32-bit big-endian body length, then
// the body.
inline Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    const auto size = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(size >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return chunk("MThd", {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                          static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                          static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
}

/// A whole file: the header, then one track chunk per body.
inline Bytes midiFile(uint16_t format, uint16_t division, std::initializer_list<Bytes> trackBodies)
{
    // The header's track count is the number of bodies passed.
    Bytes out = header(format, static_cast<uint16_t>(trackBodies.size()), division);
    for (const Bytes& body : trackBodies)
    {
        const Bytes track = chunk("MTrk", body);
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

} // namespace velto::test
