// HostRig — plays a part through a fresh plug-in (PluginRig, the factory library) as one kind of host plays
// it: offline on the thread that made the plug-in, or on an audio thread of its own at the clock, as fast as
// it goes, slowly, stopped at random, after a second of real-time play, or with a long pause in it. The host
// answers the process-level question as its kind says and 0 to everything else, so the plug-in's timer runs
// on its own thread. In its next call after the part's change the host may make a request (a restored state,
// a pick under the control lock, a suspend and resume), and a thread of the test may keep the timer away by
// holding the control lock from the change on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velto::test
{

inline constexpr double kHostRate = 44100.0;

/// The frame of a time in the part, in seconds.
constexpr int64_t frameAt(double seconds)
{
    return static_cast<int64_t>(seconds * kHostRate + 0.5);
}

/// MIDI bytes at a frame of the part.
struct PartEvent
{
    int64_t frame;
    std::array<unsigned char, 3> bytes;
};
using Part = std::vector<PartEvent>;

/// When the host's calls come.
enum class Pace
{
    AsFastAsItGoes,
    AtTheClock,        // a block every period, slept for
    Slow,              // a block every two periods: half real time
    StoppedAtRandom,   // runs of blocks as fast as they go, then pauses of 20 to 300 ms
    AfterRealTimePlay, // the blocks of the part's first second at the clock, then as fast as it goes
    LongPause,         // as fast as it goes, with 1.5 s without any call right after the change's block
};

struct HostKind
{
    const char* name;
    int32_t processLevel; // the answer to audioMasterGetCurrentProcessLevel
    Pace pace;
    bool ownThread; // processes on an audio thread of its own, not on the one that made the plug-in
};

/// What the host asks in its next call after the change, between the change's processing call and the next.
/// A second change is MIDI only (it is in the part); the others are requests.
enum class Request
{
    None,
    SecondChange,
    Restore,       // effSetChunk of a saved state
    Pick,          // CVelto::ChangeGroupePreset under the control lock, as the editor does
    SuspendResume, // effMainsChanged 0, then 1
};

/// Host threads that keep the parameter store busy all through a render.
struct StoreThreads
{
    int readers = 0; // each reads every parameter, over and over
    int writers = 0; // each reads a global knob and sets it back, over and over
};

/// One render of a part.
struct Session
{
    Part part;
    int64_t frames = 0;
    int32_t block = 512;
    HostKind host{};
    Request request = Request::None;
    int64_t changeFrame = -1;         // the change that the request follows, and the timer's outage starts at
    std::vector<unsigned char> state; // Restore: the state restored
    std::array<int32_t, 3> pick{};    // Pick: the library's group7 (bank LSB), group8 (bank MSB), number
    double timerAway = 0.0;           // seconds the control lock is held from the change on, at most
    unsigned seed = 1;                // the runs and pauses of a host stopped at random
    StoreThreads storeThreads{};
    // A host thread holds the parameter store from the call of the block that holds the first frame to the
    // call of the block that holds the second (none while the first is negative).
    std::array<int64_t, 2> storeHeld{-1, -1};
};

struct Rendered
{
    bool ok = false; // rendered to its end (a child that failed leaves it false)
    std::vector<float> left, right;
    // Read once the render has ended.
    int32_t waitingEvents = -1;
    uint32_t changesReceived = 0;
    uint32_t changesHeard = 0;
    // The frames of the processing calls under way while the store threads' writers held the store, whole,
    // for each hold that the machine stalled (one that lasted as long as the render takes for tens of frames
    // at its usual pace, where a store operation lasts a few), in the order the holds began.
    std::vector<std::pair<int64_t, int64_t>> stalledWrites{};
};

#if defined(__SANITIZE_THREAD__)
#define VELTO_HOST_RIG_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELTO_HOST_RIG_TSAN 1
#endif
#endif
#ifdef VELTO_HOST_RIG_TSAN
// ThreadSanitizer lets no forked copy of a process that ran threads start threads of its own: each render
// runs in a fresh run of the test's own program instead.
inline constexpr bool kRendersInForkedCopies = false;
#else
inline constexpr bool kRendersInForkedCopies = true;
#endif

// Renders run in processes of their own, so many at a time: most hosts sleep most of the time. A sanitizer's
// process holds much more memory.
#if defined(__SANITIZE_ADDRESS__) || defined(VELTO_HOST_RIG_TSAN)
inline constexpr int kRendersAtOnce = 12;
#else
inline constexpr int kRendersAtOnce = 24;
#endif

/// Renders a session in this process, from the random values that voices and oscillators share across the
/// process put back to where they start. Only the process's first render (or one in a forked copy of a
/// process that made all its plug-ins before) starts from the same state as any other: the plug-in's other
/// shared random sequences (its LFOs', its routing's, its delay lines' and more) cannot be put back.
Rendered renderHere(const Session& session);

/// Renders every session, each in a process of its own, up to `parallel` at a time: a forked copy of this
/// process (which must run no other thread meanwhile), or under ThreadSanitizer a fresh run of the test
/// program that is running, given only the test that calls this (which must call renderIfAsked first).
std::vector<Rendered> renderAll(const std::vector<Session>& sessions, int parallel);

/// In a fresh run started by renderAll: renders the session it was given, and true. Otherwise false.
bool renderIfAsked();

/// The state that a fresh plug-in saves once it has taken the program of a bank and number.
std::vector<unsigned char> stateWithProgram(int msb, int lsb, int number);

/// Bank select (MSB then LSB) and the program change at a frame.
Part bankAndProgramAt(int64_t frame, int msb, int lsb, int program);
/// Keys struck (velocity 100) at one frame and let go at another.
Part keysAt(int64_t on, int64_t off, const std::vector<int>& keys);
/// The sustain pedal at a frame.
Part pedalAt(int64_t frame, bool down);
Part operator+(Part a, const Part& b);
/// The events in time order; those of one frame in the part's order (a bank select before its program
/// change).
Part inTimeOrder(const Part& part);

/// RMS of one channel in dBFS between two frames.
double rmsDb(const std::vector<float>& x, int64_t from, int64_t to);

/// The first frame at or after `at` where a render departs from another by more than -100 dBFS; -1 for none.
int64_t departure(const Rendered& a, const Rendered& from, int64_t at);

/// Both channels of played, window by window from its onset, within 1.5 dB of reference's from its own onset,
/// for `windows` windows of `window` frames; what the failures say names `what`.
void expectWindowLevels(const Rendered& played, int64_t onset, const Rendered& reference,
                        int64_t referenceOnset, int64_t windows, int64_t window, const std::string& what);

} // namespace velto::test
