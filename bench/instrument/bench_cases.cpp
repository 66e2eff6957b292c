/*
 * Builds the material for the instrument benchmarks: the list of programs to test, small standard
 * MIDI files of struck chords made in memory, a program's saved state taken from a loaded plug-in,
 * and renders of that state. benchCases names each case, and caseState turns a case into a state
 * chunk. renderFresh loads the plug-in anew and renders a file with that chunk, timing only the
 * render. soundingNotes counts how many notes of a chord actually sound. It renders the held chord
 * once, then once more per note with that note let go, and each render runs in a forked child
 * through renderForked and runForked, returning its samples over a pipe.
 */
#include "bench_cases.h"

#include "platform/vst2/abi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::bench
{
namespace
{

// Ticks per quarter note, written into the file header as the division.
constexpr int32_t kPpq = 480;
constexpr int32_t kLowestNote = 36; // C2
constexpr int32_t kNoteStep = 3;    // minor thirds
constexpr uint8_t kVelocity = 100;

constexpr int32_t kParamVoiceCount = 221; // stored voices - 1

constexpr double kLetGoSeconds = 0.2;  // when the census lets one note of the chord go
constexpr double kCensusSeconds = 0.3; // the end of each census render
constexpr float kChangeLevel = 1e-5f;  // -100 dBFS: a smaller difference is no change

// Counts CPU time for this thread only, so time spent waiting or in other threads is left out.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Writes a MIDI variable-length number: 7 bits per byte, most significant first, with the top bit
// set on every byte but the last. For example, 200 becomes 0x81 0x48. Up to five bytes cover 32
// bits.
void appendVariable(std::vector<uint8_t>& out, uint32_t n)
{
    uint8_t bytes[5];
    int count = 0;
    bytes[count++] = n & 0x7F;
    while ((n >>= 7) != 0)
        bytes[count++] = static_cast<uint8_t>((n & 0x7F) | 0x80);
    while (count > 0)
        out.push_back(bytes[--count]);
}

uint32_t ticks(double seconds)
{
    // Seconds become beats (tempo / 60) and then ticks, truncated. At tempo 120, 0.2 s gives 192
    // ticks.
    return static_cast<uint32_t>(seconds * kTempo / 60.0 * kPpq);
}

struct TimedEvent
{
    uint32_t tick;
    uint8_t status, note, velocity;
};

// Every note is struck at tick 0 with a note-on on channel 1, at pitches 36, 39, 42 and so on; the
// sixteenth note is 81.
std::vector<TimedEvent> strike(int32_t notes)
{
    std::vector<TimedEvent> events;
    for (int32_t i = 0; i < notes; ++i)
        events.push_back({0, 0x90, static_cast<uint8_t>(kLowestNote + kNoteStep * i), kVelocity});
    return events;
}

// A note-off for the pitch that strike gave to the same index.
TimedEvent noteOff(int32_t index, double seconds)
{
    return {ticks(seconds), 0x80, static_cast<uint8_t>(kLowestNote + kNoteStep * index), 0};
}

/// A one-track file of `events` (in time order), ending `seconds` after its start.
host::MidiFile midiOf(const std::vector<TimedEvent>& timed, double seconds)
{
    std::vector<uint8_t> events;
    uint32_t now = 0;
    for (const TimedEvent& e : timed)
    {
        // Deltas are unsigned differences from the previous event, so the events must be in time
        // order.
        appendVariable(events, e.tick - now);
        events.insert(events.end(), {e.status, e.note, e.velocity});
        now = e.tick;
    }
    // The end-of-track event sits at `seconds`, which sets the length of the file. That time must
    // not come before the last event.
    appendVariable(events, ticks(seconds) - now);
    events.insert(events.end(), {0xFF, 0x2F, 0x00});

    // A header of length 6: format 0, one track, and the division split into high and low bytes.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kPpq >> 8, kPpq & 0xFF};
    const auto size = static_cast<uint32_t>(events.size());
    // The track length is written as four big-endian bytes.
    file.insert(file.end(),
                {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    file.insert(file.end(), events.begin(), events.end());
    host::MidiFile midi;
    std::string error;
    // A file that fails to parse ends the whole process.
    if (!midi.parse(file.data(), file.size(), error))
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    return midi;
}

/// Renders in a forked copy of this process and keeps the samples from `from` on: every render starts from
/// the same process state, whatever the renders before left in it (a plug-in may share a random source
/// among the instances of a process, and a module stays loaded once it was).
bool renderForked(const std::string& path, const host::MidiFile& midi, const std::vector<uint8_t>& state,
                  std::size_t from, std::vector<float>& samples)
{
    std::string bytes;
    const bool done = runForked(
        [&]
        {
            host::RenderedAudio audio;
            if (!renderFresh(path, midi, state, audio))
                return 1;
            const auto* data = reinterpret_cast<const char*>(audio.interleaved.data());
            // from counts interleaved values. It is clamped to the rendered count and then
            // converted to bytes.
            std::size_t at = std::min(from, audio.interleaved.size()) * sizeof(float);
            const std::size_t end = audio.interleaved.size() * sizeof(float);
            // Loops until everything is written, since a pipe write may take only part of the
            // data. An error makes the child exit with 1.
            while (at < end)
            {
                const ssize_t n = write(STDOUT_FILENO, data + at, end - at);
                if (n <= 0)
                    return 1;
                at += static_cast<std::size_t>(n);
            }
            return 0;
        },
        bytes);
    // Any trailing partial float is dropped, and the samples are returned even when the child
    // failed.
    samples.resize(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return done;
}

} // namespace

const std::vector<BenchCase>& benchCases()
{
    // Every case plays with sixteen voices (Init and Bowed Glass Strings hold seven and are raised), so that
    // sixteen single-voice notes sound whole. A two-layer program sounds eight notes whole and holds no more:
    // of more notes struck at once, some lose a layer and others their voice.
    static const std::vector<BenchCase> cases = {
        {"Init", 4, 0, 0, {{kParamVoiceCount, 15.0f}}, {1, 4, 8, 16}},
        {"Stacked Layer Pad", 7, 1, 1, {}, {1, 4, 8}},
        {"Octave Brass Stack", 2, 3, 0, {}, {1, 4, 8}},
        {"Bowed Glass Strings", 2, 0, 0, {{kParamVoiceCount, 15.0f}}, {1, 4, 8, 16}},
    };
    // Built once, on the first call.
    return cases;
}

// Without release, no note-offs are written and the notes hold to the end.
host::MidiFile heldNotes(int32_t notes, double seconds, bool release)
{
    std::vector<TimedEvent> events = strike(notes);
    if (release)
        for (int32_t i = 0; i < notes; ++i)
            events.push_back(noteOff(i, seconds));
    return midiOf(events, seconds);
}

// Only the note at index letGo is released, at letGoAt; the rest hold to the end.
host::MidiFile heldNotesLettingGo(int32_t notes, int32_t letGo, double letGoAt, double seconds)
{
    std::vector<TimedEvent> events = strike(notes);
    events.push_back(noteOff(letGo, letGoAt));
    return midiOf(events, seconds);
}

// Renders a zero-length file with no notes to select the case's program and bank, then sets the
// case's parameters on top, then reads the state chunk. On failure it returns an empty vector and
// sets error.
std::vector<uint8_t> caseState(host::LoadedPlugin& plugin, host::HostContext& context, const BenchCase& c,
                               std::string& error)
{
    host::RenderSettings settings = renderSettings({});
    settings.program = c.program;
    settings.bankMsb = c.bankMsb;
    settings.bankLsb = c.bankLsb;
    host::RenderedAudio silence;
    if (!host::render(plugin, context, heldNotes(0, 0.0), settings, silence, error))
        return {};
    vst2::Descriptor* d = plugin.descriptor();
    for (const ParameterSetting& s : c.settings)
        d->setParameter(d, s.index, s.value);
    void* data = nullptr;
    const intptr_t size = plugin.dispatch(vst2::effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
    {
        error = "the instrument gave no state";
        return {};
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The chunk is copied out of the plug-in's memory into the returned vector.
    return {bytes, bytes + size};
}

host::RenderSettings renderSettings(const std::vector<uint8_t>& state)
{
    host::RenderSettings settings;
    settings.tempo = kTempo;
    settings.tailSeconds = 0.0;
    // An empty state means no chunk is sent, so the plug-in keeps its own state.
    settings.useChunk = !state.empty();
    settings.chunk = state;
    return settings;
}

// Loads the plug-in anew on every call. cpuSeconds, when given, covers only the render, not the
// load.
bool renderFresh(const std::string& path, const host::MidiFile& midi, const std::vector<uint8_t>& state,
                 host::RenderedAudio& audio, double* cpuSeconds)
{
    host::HostContext context;
    std::string error;
    auto plugin = host::LoadedPlugin::load(path, context, error);
    bool done = false;
    if (plugin)
    {
        const double start = threadCpuSeconds();
        done = host::render(*plugin, context, midi, renderSettings(state), audio, error);
        if (cpuSeconds != nullptr)
            *cpuSeconds = threadCpuSeconds() - start;
    }
    if (!done)
        std::fprintf(stderr, "bench: %s\n", error.c_str());
    return done;
}

bool runForked(const std::function<int()>& child, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    // Flushes before fork, so any buffered output is not written by both processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        // The child's stdout goes into the pipe. _exit skips stdio flushing and exit handlers in
        // the child.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        _exit(child());
    }
    // Closing the parent's write end lets read return 0 once the child has exited.
    close(pipeEnds[1]);
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Returns true only if the child exited normally with code 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int32_t soundingNotes(const std::string& path, const std::vector<uint8_t>& state, int32_t notes)
{
    // Skips the first 2 x 0.2 x rate interleaved values: 17640 at 44.1 kHz, which for two channels
    // is the 0.2 s point where a note is let go.
    const auto from = static_cast<std::size_t>(2.0 * kLetGoSeconds * renderSettings(state).sampleRate);
    std::vector<float> held;
    // The reference render holds every note for the full 0.3 s.
    if (!renderForked(path, heldNotes(notes, kCensusSeconds, false), state, from, held))
        return -1;
    int32_t sounding = 0;
    // One render per note with that note let go at 0.2 s. If it differs anywhere from the
    // reference by more than the threshold, the note was sounding. A note whose voice was taken
    // changes nothing when released. Any render failure or length mismatch returns -1.
    for (int32_t note = 0; note < notes; ++note)
    {
        std::vector<float> letGo;
        if (!renderForked(path, heldNotesLettingGo(notes, note, kLetGoSeconds, kCensusSeconds), state, from,
                          letGo) ||
            letGo.size() != held.size())
            return -1;
        for (std::size_t i = 0; i < held.size(); ++i)
            if (std::fabs(held[i] - letGo[i]) > kChangeLevel)
            {
                ++sounding;
                // The first difference is enough to count the note.
                break;
            }
    }
    return sounding;
}

} // namespace velto::bench
