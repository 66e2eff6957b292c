// Factory phrases — the held chord, single notes and phrases the factory programs are measured with.
#include "factory-bank/factory_phrases.h"

#include <algorithm>
#include <map>

namespace velto::factory
{
namespace
{

// At 480 ticks a quarter, a note starting at beat 1.5 lands on tick 720.
constexpr int32_t kTicksPerQuarter = 480;
constexpr uint8_t kNoteOn = 0x90, kNoteOff = 0x80;

// Writes n as a MIDI variable-length number, seven bits a byte with the most significant group
// first and the top bit set on every byte but the last. For 200 (0xC8) it collects 0x48 then 0x01
// and writes 0x81, 0x48. Five bytes hold 35 bits, enough for any uint32_t, and the do-while writes
// a single 0x00 for zero.
void putVariable(std::vector<uint8_t>& out, uint32_t n)
{
    uint8_t bytes[5];
    int count = 0;
    do
    {
        bytes[count++] = static_cast<uint8_t>(n & 0x7f);
        n >>= 7;
    } while (n != 0);
    while (count > 1)
        out.push_back(static_cast<uint8_t>(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

// The track chunk's length is a big-endian 32-bit number, so the bytes are written from the top
// shift down.
void putBig32(std::vector<uint8_t>& out, uint32_t n)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(n >> shift));
}

// Start i plays chord i modulo the number of chords for lengths[i] beats, at velocity 100. So
// lengths needs at least as many entries as starts, and chords must not be empty.
std::vector<Note> chordsOf(const std::vector<std::vector<uint8_t>>& chords, const std::vector<double>& starts,
                           const std::vector<double>& lengths)
{
    std::vector<Note> notes;
    for (std::size_t i = 0; i < starts.size(); ++i)
        for (uint8_t key : chords[i % chords.size()])
            notes.push_back({starts[i], lengths[i], key, 100});
    return notes;
}

// Key i starts at i times step beats; with step 0.5 and length 0.45, each note ends 0.05 beat
// before the next starts.
std::vector<Note> lineOf(const std::vector<uint8_t>& keys, double step, double length)
{
    std::vector<Note> notes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        notes.push_back({static_cast<double>(i) * step, length, keys[i], 100});
    return notes;
}

} // namespace

host::MidiFile midiOf(const std::vector<Note>& notes)
{
    struct Event
    {
        uint32_t tick;
        uint8_t status, key, velocity;
    };
    std::vector<Event> events;
    for (const Note& n : notes)
    {
        // Beats become ticks rounded to the nearest, so a 0.45-beat note starting at 0 ends on
        // tick 216.
        const auto on = static_cast<uint32_t>(n.beat * kTicksPerQuarter + 0.5);
        const auto off = static_cast<uint32_t>((n.beat + n.beats) * kTicksPerQuarter + 0.5);
        events.push_back({on, kNoteOn, n.key, n.velocity});
        events.push_back({off, kNoteOff, n.key, 0});
    }
    // Offs before ons at one tick, so that a repeated key is released before it is struck again.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) {
                         // Events on one tick with the same status compare equal, and stable_sort
                         // then keeps them in the order they were pushed.
                         return a.tick != b.tick ? a.tick < b.tick
                                                 : (a.status == kNoteOff && b.status == kNoteOn);
                     });
    std::vector<uint8_t> track;
    uint32_t now = 0;
    for (const Event& e : events)
    {
        // The events are sorted by tick, so e.tick is never below now and the delta never wraps.
        putVariable(track, e.tick - now);
        now = e.tick;
        track.insert(track.end(), {e.status, e.key, e.velocity});
    }
    // The end-of-track meta event, after a zero delta.
    track.insert(track.end(), {0x00, 0xff, 0x2f, 0x00});
    // The header chunk: length 6, format 0 and one track, followed by the ticks-a-quarter division
    // in two big-endian bytes.
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    bytes.push_back(static_cast<uint8_t>(kTicksPerQuarter >> 8));
    bytes.push_back(static_cast<uint8_t>(kTicksPerQuarter & 0xff));
    bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
    putBig32(bytes, static_cast<uint32_t>(track.size()));
    bytes.insert(bytes.end(), track.begin(), track.end());
    host::MidiFile midi;
    std::string error;
    midi.parse(bytes.data(), bytes.size(), error);
    return midi;
}

// An empty list gives 0. The end is the latest start plus length, which need not be the last note
// in the list.
double lengthSeconds(const std::vector<Note>& notes)
{
    double end = 0.0;
    for (const Note& n : notes)
        end = std::max(end, n.beat + n.beats);
    return end * kSecondsPerBeat;
}

// Seconds become beats at 0.5 s a beat, so a 4 s chord is held for 8 beats.
std::vector<Note> heldChord(double seconds)
{
    return chordsOf({{48, 55, 60, 64}}, {0.0}, {seconds / kSecondsPerBeat});
}

std::vector<Note> singleNote(uint8_t key, double seconds)
{
    return {{0.0, seconds / kSecondsPerBeat, key, 100}};
}

// Four chords of eight strikes and four keys make 128 notes over 16 beats. Each 0.4-beat stab ends
// 0.1 beat (50 ms) before the next strike.
std::vector<Note> stabs()
{
    // A chord a bar, struck on every eighth note and let go before the next strike.
    constexpr int kStrikesPerChord = 8;
    constexpr double kStrikeBeats = 0.5, kStabBeats = 0.4;
    constexpr uint8_t kChords[][4] = {{48, 55, 64, 67}, {45, 52, 60, 64}, {53, 60, 65, 69}, {55, 62, 67, 71}};
    std::vector<Note> notes;
    double beat = 0.0;
    for (const auto& chord : kChords)
        for (int strike = 0; strike < kStrikesPerChord; ++strike, beat += kStrikeBeats)
            for (uint8_t key : chord)
                notes.push_back({beat, kStabBeats, key, 100});
    return notes;
}

// The table is built once, on the first call, and each call returns a copy of its entry.
std::vector<Note> phrase(const std::string& kind)
{
    // Two bars of each, at 120 BPM four seconds.
    static const std::map<std::string, std::vector<Note>> kPhrases = {
        {"line", lineOf({36, 36, 48, 36, 43, 36, 46, 36, 41, 41, 53, 41, 39, 39, 43, 46}, 0.5, 0.45)},
        {"melody",
         {{0.0, 1.05, 72},
          {1.0, 0.55, 74},
          {1.5, 0.55, 76},
          {2.0, 1.5, 79},
          {3.5, 0.55, 77},
          {4.0, 1.05, 76},
          {5.0, 1.05, 74},
          {6.0, 1.9, 72}}},
        {"low melody",
         {{0.0, 1.05, 60},
          {1.0, 0.55, 62},
          {1.5, 0.55, 64},
          {2.0, 1.5, 67},
          {3.5, 0.55, 65},
          {4.0, 1.05, 64},
          {5.0, 1.05, 62},
          {6.0, 1.9, 60}}},
        {"chords", chordsOf({{48, 55, 64, 67}, {53, 60, 65, 69}}, {0.0, 4.0}, {3.9, 3.9})},
        {"comping", chordsOf({{48, 55, 64, 71},
                              {48, 55, 64, 71},
                              {48, 55, 64, 71},
                              {53, 60, 64, 69},
                              {53, 60, 64, 69},
                              {53, 60, 64, 69}},
                             {0.0, 1.5, 2.0, 4.0, 5.5, 6.0}, {1.4, 0.4, 1.9, 1.4, 0.4, 1.9})},
        {"plucks", lineOf({60, 64, 67, 72, 67, 64, 60, 64, 62, 65, 69, 74, 69, 65, 62, 65}, 0.5, 0.4)},
        {"held", chordsOf({{48, 51, 55, 60}}, {0.0}, {8.0})},
    };
    // An unknown kind finds nothing and yields an empty list.
    const auto found = kPhrases.find(kind);
    return found == kPhrases.end() ? std::vector<Note>{} : found->second;
}

} // namespace velto::factory
