// ExportHost — a host of the tests that leaves the timer to the plug-in and renders a part as a host's export
// does, at a pace the test sets: the plug-in's pace clock reads the host's schedule (a block every so much
// of the clock), not the machine's speed; or as a live device does, on the clock itself. A busy host can be
// added: a thread that takes the plug-in's control lock and its store in bursts, as host requests do, so the
// timer's thread comes late, and pauses of random length between the host's own calls, as a host that does
// other work between its blocks makes, so that the timer's thread finds the audio thread between two calls.
#pragma once

#include "plugin/plugin_rig.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velto::test
{

/// MIDI bytes at a frame of the part.
struct PartEvent
{
    int64_t frame;
    std::vector<unsigned char> bytes;
};
using Part = std::vector<PartEvent>;

/// Bank select (MSB, LSB) and the program change at a time, in seconds at rate.
Part bankAndProgramAt(double seconds, int msb, int lsb, int program, double rate);
/// Keys struck at a time and let go at another, in seconds at rate.
Part keysAt(double from, double to, std::vector<int> keys, double rate);
/// A controller at a time.
Part controllerAt(double seconds, int controller, int value, double rate);
Part operator+(Part a, const Part& b);

/// How the blocks of the part keep to the host's pace.
enum class Timing
{
    Steady,              // each block when the pace says
    StoppedAndContinued, // stopped at random for 20 to 300 ms after runs of as long (a machine whose load
                         // comes and goes), then back to back until the pace is caught up
    DropsOneInThree,     // a device that drops one period in three: no block for it, the next on time
    // A live device on the clock itself, not on a schedule of the test's: a block a period, slept for; a
    // block more than a period late makes the device start again from where it is. The plug-in reads the
    // clock too.
    LiveDevice,
    // The same, held up once for half a second a second in (a stalled thread), after which it renders the
    // periods it owes back to back until it is on the clock again.
    LiveDeviceStalledOnce,
};

struct ExportPace
{
    const char* name;
    int32_t processLevel;  // the host's answer to the process-level question
    double realTimeBefore; // seconds of silent blocks at the pace of the clock before the part
    double pace;           // then seconds of audio per second of the clock
    bool ownThread;        // processes on a thread of its own, not on the one that created the plug-in
    Timing timing = Timing::Steady;
};

/// How the host is made.
struct HostSetup
{
    int32_t block = 512;              // frames a block
    bool madeOnAnEndedThread = false; // the plug-in is made on a thread that ends before the render
};

class ExportHost
{
public:
    /// A fresh plug-in on the bundle's factory library, its pace clock set to the host's schedule.
    explicit ExportHost(HostSetup setup = {});
    ~ExportHost();

    CVelto& plugin() { return *plugin_; }
    int32_t block() const { return setup_.block; }

    /// Renders seconds of part (stereo, interleaved) in blocks at 44.1 kHz as pace says, with a busy host
    /// beside it when busy is set; the host's schedule goes on from where the last render left it. The timer
    /// waits of each block are kept in rules. A host made on a thread that ended renders on a thread of its
    /// own made before any other, so that it may have that thread's id where the system hands it out again.
    std::vector<float> render(const Part& part, double seconds, const ExportPace& pace, bool busy);

    /// How long the audio thread might wait for the timer at the blocks of the part where they changed.
    const std::vector<TimerWait>& rulesAtChanges() const { return rulesAtChanges_; }
    /// The locks the host's audio thread had to wait for during the last render (0 where the build counts
    /// none: see LockWaitCounter::available).
    std::size_t lockWaits() const { return lockWaits_; }

    static constexpr double kRate = 44100.0;

private:
    HostSetup setup_;
    PluginRig rig_;
    std::unique_ptr<CVelto> plugin_;
    std::vector<TimerWait> rulesAtChanges_;
    double clock_ = 0.0; // seconds of the host's schedule
    std::size_t lockWaits_ = 0;
};

struct Rendered
{
    std::vector<float> stereo;             // interleaved
    std::vector<TimerWait> rulesAtChanges; // as ExportHost::rulesAtChanges gives them
};

#if defined(__SANITIZE_THREAD__)
#define VELTO_EXPORT_HOST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELTO_EXPORT_HOST_TSAN 1
#endif
#endif
#ifdef VELTO_EXPORT_HOST_TSAN
// ThreadSanitizer lets no forked copy of a process that ran threads start threads of its own.
inline constexpr bool kRendersApart = false;
#else
inline constexpr bool kRendersApart = true;
#endif

/// An export of a fresh plug-in in a forked copy of this process, as ExportHost::render renders it: every
/// copy starts from the same process-wide state (the logistic map whose next values the plug-in's LFOs take
/// as they are built), as a host's own process does, while this process builds none. Empty when the copy
/// failed. Without kRendersApart the export runs in this process, each from the state the last one left.
Rendered renderApart(const Part& part, double seconds, const ExportPace& pace, bool busy,
                     HostSetup setup = {});

/// The first sample of either channel above -80 dBFS at or after from seconds that follows a frame of
/// silence; -1 for none.
long onsetAfter(const std::vector<float>& stereo, double from);
/// RMS in dBFS of both channels between two times.
double rmsDb(const std::vector<float>& stereo, double from, double to);

} // namespace velto::test
