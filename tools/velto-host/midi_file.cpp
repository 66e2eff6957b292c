/*
 * Parses a standard MIDI file into one tick-ordered list of channel messages, plus lists of tempo
 * changes and time signatures. MidiFile::load reads the whole file into memory and hands it to
 * parse. parse checks the MThd header, walks the chunks with a bounds-checked Reader and gives
 * each MTrk chunk to readTrack. readTrack turns delta times into absolute ticks, follows running
 * status and fills a TrackContent. parse then merges all tracks, sorts each list by tick, and only
 * then replaces the object's fields.
 */
#include "velto-host/midi_file.h"

#include <algorithm>
#include <fstream>

namespace velto::host
{

namespace
{

// Time signatures store the denominator as a power of two; 6 is the largest power accepted, giving
// 1 << 6 = 64.
constexpr int32_t kMaxTimeSignatureDenominatorPower = 6; // down to sixty-fourth notes

bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

// A cursor over one chunk that refuses to move past its end.
class Reader
{
public:
    // Reader does not own the bytes, which must outlive it. Fixed-size reads check the remaining
    // length first and leave the position unchanged when they fail.
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    std::size_t remaining() const { return size_ - pos_; }

    bool byte(uint8_t& out)
    {
        if (pos_ >= size_)
            return false;
        out = data_[pos_++];
        return true;
    }
    bool peek(uint8_t& out) const
    {
        if (pos_ >= size_)
            return false;
        out = data_[pos_];
        return true;
    }
    bool big16(uint32_t& out)
    {
        if (remaining() < 2)
            return false;
        // Big-endian: the bytes 0x01 0x02 give 0x0102 = 258.
        out = (uint32_t{data_[pos_]} << 8) | data_[pos_ + 1];
        pos_ += 2;
        return true;
    }
    bool big32(uint32_t& out)
    {
        if (remaining() < 4)
            return false;
        out = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) |
              (uint32_t{data_[pos_ + 2]} << 8) | data_[pos_ + 3];
        pos_ += 4;
        return true;
    }
    // A variable-length quantity: at most four bytes, 28 bits.
    bool variable(uint32_t& out)
    {
        // Seven bits per byte, most significant first, with the high bit set on every byte but the
        // last: 0x81 0x00 gives (1 << 7) | 0 = 128. A fourth byte that still has its high bit set
        // makes the read fail, so a result never exceeds 28 bits.
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t b = 0;
            if (!byte(b))
                return false;
            out = (out << 7) | (b & 0x7fu);
            if ((b & 0x80u) == 0)
                return true;
        }
        return false;
    }
    bool skip(std::size_t count)
    {
        if (remaining() < count)
            return false;
        pos_ += count;
        return true;
    }
    // Pointer to the next unread byte; whoever reads through it must check remaining() first.
    const uint8_t* here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Status 0xC0–0xDF (program change, channel pressure) carries one data byte, and the other channel
// types carry two. It is only called for status bytes below 0xF0.
int32_t dataBytesOf(uint8_t status)
{
    switch (status & 0xf0u)
    {
    case 0xc0:
    case 0xd0:
        return 1;
    default:
        return 2;
    }
}

// One track's events with absolute ticks; readTrack fills it and parse merges it with the others.
struct TrackContent
{
    std::vector<MidiMessage> messages;
    std::vector<TempoChange> tempos;
    std::vector<TimeSignature> signatures;
    int64_t endTick = 0;
};

// The Reader is taken by value, so the track has its own cursor. The track index is zero-based,
// and messages show track + 1.
bool readTrack(Reader in, int32_t track, TrackContent& out, std::string& error)
{
    const std::string where = "track " + std::to_string(track + 1) + ": ";
    int64_t tick = 0;
    uint8_t runningStatus = 0;
    while (!in.atEnd())
    {
        uint32_t delta = 0;
        if (!in.variable(delta))
            return fail(error, where + "bad or truncated delta time");
        // tick is 64-bit, so summing 28-bit deltas cannot overflow within a file of kMaxFileBytes.
        tick += delta;
        uint8_t status = 0;
        if (!in.peek(status))
            return fail(error, where + "event missing after its delta time");
        // A byte with its high bit set is a new status and is consumed. Otherwise it stays in
        // place as the first data byte under running status.
        if (status & 0x80u)
            in.byte(status);
        else if (runningStatus)
            status = runningStatus;
        else
            return fail(error, where + "data byte without a status (running status not set)");

        if (status == 0xff)
        {
            // Meta and system-exclusive events cancel running status, so a data byte straight
            // after one of them is an error.
            runningStatus = 0;
            uint8_t type = 0;
            uint32_t length = 0;
            // The length is checked before here() is taken, so body points at length valid bytes
            // and the skip after it cannot fail.
            if (!in.byte(type) || !in.variable(length) || in.remaining() < length)
                return fail(error, where + "truncated meta event");
            const uint8_t* body = in.here();
            in.skip(length);
            // End-of-track stops the track; any bytes after it in the chunk are ignored.
            if (type == 0x2f)
            {
                out.endTick = tick;
                return true;
            }
            if (type == 0x51)
            {
                if (length != 3)
                    return fail(error, where + "tempo event of the wrong length");
                // Three bytes, big-endian, microseconds per quarter note: 0x01 0x00 0x00 gives
                // 65536.
                const int32_t us = (int32_t{body[0]} << 16) | (int32_t{body[1]} << 8) | body[2];
                if (us <= 0)
                    return fail(error, where + "tempo of zero");
                out.tempos.push_back({tick, us});
            }
            else if (type == 0x58)
            {
                if (length != 4)
                    return fail(error, where + "time signature of the wrong length");
                // body[0] is the numerator and body[1] the power of two of the denominator, so 3
                // and 3 give 3/8. The last two bytes are not kept.
                if (body[0] == 0 || body[1] > kMaxTimeSignatureDenominatorPower)
                    return fail(error, where + "time signature out of range");
                out.signatures.push_back({tick, body[0], int32_t{1} << body[1]});
            }
        }
        else if (status == 0xf0 || status == 0xf7)
        {
            runningStatus = 0;
            uint32_t length = 0;
            // System-exclusive bodies are skipped, not kept.
            if (!in.variable(length) || !in.skip(length))
                return fail(error, where + "truncated system-exclusive event");
        }
        else if (status >= 0xf0)
        {
            // This covers 0xF1–0xF6 and 0xF8–0xFE, which are not valid events in a file.
            return fail(error, where + "unexpected status byte in a file");
        }
        else
        {
            runningStatus = status;
            MidiMessage message;
            message.tick = tick;
            message.track = track;
            message.bytes[0] = status;
            // Under running status the first data byte was only peeked, so this loop reads all
            // data bytes in both cases.
            message.size = 1 + dataBytesOf(status);
            for (int32_t i = 1; i < message.size; ++i)
            {
                if (!in.byte(message.bytes[static_cast<std::size_t>(i)]))
                    return fail(error, where + "truncated channel message");
                if (message.bytes[static_cast<std::size_t>(i)] & 0x80u)
                    return fail(error, where + "status byte where a data byte belongs");
            }
            out.messages.push_back(message);
        }
        out.endTick = tick;
    }
    // A track chunk that ends without its end-of-track event still ends at its last event.
    return true;
}

} // namespace

// Reads the whole file in 64 KiB pieces, stopping once it passes kMaxFileBytes, then parses it. A
// parse error gets the path put in front of it.
bool MidiFile::load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(error, "cannot open " + path);
    std::vector<uint8_t> bytes;
    char buffer[65536];
    while (file)
    {
        file.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > kMaxFileBytes)
            return fail(error, path + ": larger than a MIDI file may be here");
    }
    if (file.bad())
        return fail(error, "cannot read " + path);
    if (!parse(bytes.data(), bytes.size(), error))
        return fail(error, path + ": " + error);
    return true;
}

bool MidiFile::parse(const uint8_t* data, std::size_t size, std::string& error)
{
    if (!data || size > kMaxFileBytes)
        return fail(error, "no data, or too much");
    Reader file(data, size);
    uint32_t id = 0;
    uint32_t headerLength = 0;
    // The header must be at least 6 bytes; a longer header is accepted, and its extra bytes are
    // skipped along with it.
    if (!file.big32(id) || id != 0x4d546864 /* MThd */ || !file.big32(headerLength) || headerLength < 6 ||
        file.remaining() < headerLength)
        return fail(error, "not a standard MIDI file (no MThd header)");
    Reader header(file.here(), headerLength);
    file.skip(headerLength);
    uint32_t format = 0;
    uint32_t tracks = 0;
    uint32_t division = 0;
    // These three reads cannot fail, because headerLength is at least 6.
    header.big16(format);
    header.big16(tracks);
    header.big16(division);
    if (format > 1)
        return fail(error, "MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)");
    // Format 0 must have exactly one track; format 1 may have any number from 1 up.
    if (tracks == 0 || (format == 0 && tracks != 1))
        return fail(error, "bad track count");
    // With bit 15 clear, division is the number of ticks per quarter note, for example 480.
    if (division & 0x8000u)
        return fail(error, "SMPTE time division is not supported");
    if (division == 0)
        return fail(error, "time division of zero");

    std::vector<TrackContent> content;
    // Exactly trackCount MTrk chunks are read. Anything after the last one is ignored, and a file
    // with fewer chunks fails.
    while (content.size() < tracks)
    {
        uint32_t chunkId = 0;
        uint32_t length = 0;
        if (!file.big32(chunkId) || !file.big32(length))
            return fail(error, "file ends before track " + std::to_string(content.size() + 1));
        if (file.remaining() < length)
            return fail(error, "truncated chunk");
        Reader chunk(file.here(), length);
        file.skip(length);
        if (chunkId != 0x4d54726b /* MTrk */)
            continue; // unknown chunks are skipped
        TrackContent track;
        if (!readTrack(chunk, static_cast<int32_t>(content.size()), track, error))
            return false;
        content.push_back(std::move(track));
    }

    std::vector<MidiMessage> messages;
    std::vector<TempoChange> tempos;
    std::vector<TimeSignature> signatures;
    int64_t endTick = 0;
    for (const TrackContent& track : content)
    {
        messages.insert(messages.end(), track.messages.begin(), track.messages.end());
        tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
        signatures.insert(signatures.end(), track.signatures.begin(), track.signatures.end());
        endTick = std::max(endTick, track.endTick);
    }
    // Stable: a tick's messages keep track order, then the order within the track.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.tick < b.tick; });
    // Tempo changes at the same tick keep track order, so the later track's change comes last.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const TimeSignature& a, const TimeSignature& b) { return a.tick < b.tick; });

    // Fields are set only after every check has passed, so a failed parse leaves the object as it
    // was.
    format_ = static_cast<int32_t>(format);
    trackCount_ = static_cast<int32_t>(tracks);
    ticksPerQuarter_ = static_cast<int32_t>(division);
    messages_ = std::move(messages);
    tempoChanges_ = std::move(tempos);
    timeSignatures_ = std::move(signatures);
    endTick_ = endTick;
    return true;
}

} // namespace velto::host
