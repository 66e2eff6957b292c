// CVelto's processing: the host's blocks in sub-blocks of one engine frame with their MIDI events, the
// program-change fade, and the events that wait for a MIDI program change (doc/threads.md).
#include "plugin/velto.h"

#include "dsp/denormal_scope.h"
#include "plugin/processing_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace velto
{

namespace
{

constexpr int kMidiFirstStatus = 0x80; // status bytes have the high bit set, data bytes do not
constexpr int kMidiDataMask = 0x7f;
constexpr int kMidiNoteOn = 0x90;
constexpr int kMidiNoteOff = 0x80;
constexpr int kMidiController = 0xB0;
constexpr int kMidiProgramChange = 0xC0;
constexpr int kMidiPolyPressure = 0xA0;
constexpr int kMidiChannelPressure = 0xD0;
constexpr int kMidiPitchBend = 0xE0;
constexpr int kCcSustain = 64;
constexpr int kCcAllSoundOff = 120;
constexpr int kCcFirstAllNotesOff = 123; // all notes off, then the mode messages that end every note too
constexpr int kCcLastAllNotesOff = 127;
constexpr int kPedalDownFrom = 64;
constexpr int kCcModulationWheel = 1;
constexpr int kCcPerformance2 = 2;
constexpr float kMidiStep = 1.0f / 127.0f;        // a 7-bit controller value to 0..1
constexpr float kPitchBendStep = 1.0f / 16384.0f; // a 14-bit bend value to 0..1

// How long the notes after a MIDI program change wait for its load at most, in seconds of audio: a timer that
// does not come (a host that never drives it) lets them play on the program in use rather than never.
constexpr double kProgramChangeWaitSeconds = 1.0;
// A note that the wait made late and that is held this long or less keeps its length (WaitingEvents).
constexpr double kShortNoteSeconds = 0.25;
// How long, in all, the audio thread of a host that renders faster than real time may wait for the timer's
// work on one program change, and how often it looks whether the work is done.
constexpr double kTimerWaitSeconds = 2.0;
constexpr auto kTimerLook = std::chrono::microseconds(100);

void silence(float* left, float* right, int32_t n) noexcept
{
    std::fill_n(left, n, 0.0f);
    if (right)
        std::fill_n(right, n, 0.0f);
}

bool silent(float* const* outputs, int32_t channels, int32_t n) noexcept
{
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < n; ++i)
            if (std::fabs(outputs[c][i]) >= ProgramFade::kSilentLevel)
                return false;
    return true;
}

} // namespace

void CVelto::processReplacing(float** inputs, float** outputs, int32_t n)
{
    const DenormalScope flushDenormals; // the host's mode is back when the call returns
    if (ChangementFrequence.load(std::memory_order_acquire))
    {
        writeSilence(outputs, n);
        return;
    }
    if (!Pret.load(std::memory_order_acquire) || !outputs || !outputs[0])
    {
        writeSilence(outputs, n);
        FileEvenementsMidi.drop();
        EditorEvent dropped;
        while (editorEvents_.pop(dropped))
            continue; // the editor's events go with the block's MIDI events
        return;
    }

    // The plug-in declares no inputs, so the host's input array may be empty: it is only read when inputs
    // were declared.
    const bool inputsDeclared = getDescriptor()->numInputs > 0 && inputs;
    const int32_t nIn = !inputsDeclared || !inputs[0] ? 0 : (!inputs[1] ? 1 : 2);
    const int32_t nOut = outputs[1] ? 2 : 1;
    NbrVoiesEntree.store(nIn, std::memory_order_relaxed);
    NbrVoiesSortie.store(nOut, std::memory_order_relaxed);

    if (paceRestart_.exchange(false, std::memory_order_acq_rel))
        pace_.restart();
    pace_.blockStarts(RenderPace::Clock::now(), n, FrequenceEchantillonnage.load());

    // The answer to the MIDI program changes is read before the session applies the engine calls queued
    // meanwhile: the reprogramming that an answer follows is then in the engine before the notes it frees.
    answeredAtBlock_ = programChangesAnswered_.load(std::memory_order_acquire);
    // The engine is this thread's for the whole call, taken without waiting (waitForTimer lets it go while
    // it waits). Only a control call that hosts make while suspended (a sample-rate change, start-up,
    // shutdown) can hold it: the block is then silent, and its MIDI and editor events wait for the next one.
    std::optional<CAlgoVarn::AudioSession> session;
    session.emplace(Algo);
    if (!*session)
    {
        writeSilence(outputs, n);
        return;
    }
    engineHeld_ = true;
    storeParkedPerformance();
    replayTempoParameters();
    const int32_t frame = Algo.RetourneLongueurTrame();
    TraitementTimeInfo(0, n);
    // The editor's notes sound before the block's MIDI events.
    const int64_t blockStart = processedSamples_;
    programChangeTime_ = std::min(programChangeTime_, blockStart + std::max(n - 1, 0));
    const uint32_t received = programChangesReceived_.load(std::memory_order_relaxed);
    const auto rate = static_cast<double>(FrequenceEchantillonnage.load());
    const auto waitLimit = static_cast<int64_t>(kProgramChangeWaitSeconds * rate);
    waitingEvents_.keepShortNotes(static_cast<int64_t>(kShortNoteSeconds * rate));
    for (EditorEvent event; editorEvents_.pop(event);)
        handOver({event.note, event.velocity, event.channel, event.pedal, received, blockStart});
    const auto play = [this](const WaitingEvent& e) { playEvent(e.note, e.velocity, e.channel, e.pedal, 0); };
    MidiEventQueue& queue = FileEvenementsMidi;
    driveSubBlocks(
        queue, n, frame,
        [&](int32_t slot)
        {
            handOver({queue.note[slot], queue.velocity[slot], queue.channel[slot], queue.pedal[slot],
                      queue.programChanges[slot],
                      blockStart + std::clamp(queue.deltaFrames[slot], 0, n - 1)});
        },
        [&](int32_t position, int32_t length)
        {
            const int64_t now = blockStart + position;
            const uint32_t answered = answeredAtBlock_;
            waitForTimer(session, now);
            // An answer that came while waiting: what the reprogramming asked of the mask sequencer (a
            // start or a stop) is taken here, as the start of a block takes it, before the notes it frees.
            if (engineHeld_ && answeredAtBlock_ != answered)
                TraitementTimeInfo(position, n);
            float* outL = outputs[0] + position;
            float* outR = nOut > 1 ? outputs[1] + position : nullptr;
            if (!engineHeld_)
            {
                silence(outL, outR, length);
                return;
            }
            waitingEvents_.release(answeredAtBlock_, now, waitLimit, play);
            LissageControlMIDI();
            const float* inL = nIn > 0 ? inputs[0] + position : nullptr;
            const float* inR = nIn > 1 ? inputs[1] + position : nullptr;
            Algo.Replace(inL, inR, outL, outR, length, nIn, nOut);
            // While notes wait for the program, a fade-out over silence ends at once, unless a voice is still
            // alive: a gated or filtered note, or one whose release the program's all-notes-off is starting,
            // may sound again before the reprogramming restarts the voices.
            const bool cutWhenSilent = !waitingEvents_.empty() && !Algo.voicesAlive();
            // The fade-out has ended and the engine awaits its reprogramming: while a MIDI program change
            // waits for it too, the timer is asked to come now rather than at its next tick.
            if (Fondu.apply(outL, outR, length, cutWhenSilent) && received != answeredAtBlock_ && TimerIdle)
                TimerIdle->requestTick();
        });
    engineHeld_ = false;
    processedSamples_ += n;
    outputSilent_.store(silent(outputs, nOut, n), std::memory_order_relaxed);
}

void CVelto::handOver(const WaitingEvent& event) noexcept
{
    const bool answered = static_cast<int32_t>(event.programChanges - answeredAtBlock_) <= 0;
    if (answered && waitingEvents_.empty() && engineHeld_)
        waitingEvents_.deliver(event, false,
                               [this](const WaitingEvent& e)
                               { playEvent(e.note, e.velocity, e.channel, e.pedal, 0); });
    else
        waitingEvents_.push(event);
}

int32_t CVelto::processEvents(vst2::EventList* events)
{
    const DenormalScope flushDenormals;
    if (!events)
        return 1;
    // MIDI values program the engine only while this thread holds it (see processReplacing).
    const CAlgoVarn::AudioSession session(Algo);
    storeParkedPerformance();
    // The host allocates the list to fit its events, beyond the two slots the record declares.
    vst2::Event* const* list = events->events;
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const vst2::Event* event = list[i];
        if (!event || event->type != vst2::kMidiEventType)
            continue;
        const auto* midi = reinterpret_cast<const vst2::MidiEvent*>(event);
        const int status = midi->midiData[0];
        // A data byte where the status belongs (running status) carries no message of its own.
        if (status < kMidiFirstStatus)
            continue;
        const int data1 = midi->midiData[1] & kMidiDataMask;
        const int data2 = midi->midiData[2] & kMidiDataMask;
        const int channel = status & 0x0f;
        const int kind = status & 0xf0;
        const int32_t delta = midi->deltaFrames;
        // Queued events keep the program changes before them, whose load they wait for.
        const uint32_t changes = programChangesReceived_.load(std::memory_order_relaxed);
        switch (kind)
        {
        case kMidiNoteOn:
            FileEvenementsMidi.append(data1, data2, delta, channel, kNoPedal, changes);
            break;
        case kMidiNoteOff:
            FileEvenementsMidi.append(data1, 0, delta, channel, kNoPedal, changes);
            break;
        case kMidiController:
            // A host's panic sends all notes off or all sound off: either ends every note.
            if (data1 == kCcAllSoundOff || (data1 >= kCcFirstAllNotesOff && data1 <= kCcLastAllNotesOff))
                FileEvenementsMidi.append(-1, 0, delta, channel, kNoPedal, changes);
            else if (data1 == kCcSustain)
                FileEvenementsMidi.append(-1, 0, delta, channel, data2 >= kPedalDownFrom ? 1 : 0, changes);
            else
            {
                if (data1 == kCcModulationWheel)
                    storePerformance(kStickMinusSlot, 1.0f - static_cast<float>(data2) * kMidiStep);
                else if (data1 == kCcPerformance2)
                {
                    ToucheAftertouch.store(-1, std::memory_order_relaxed);
                    storePerformance(kStickPlusSlot, static_cast<float>(data2) * kMidiStep);
                }
                ProgrammationControler(data1, data2, channel);
            }
            break;
        case kMidiProgramChange:
            // The program number and the count go before the pending flag that the timer takes.
            ProgramMidi.store(data1, std::memory_order_relaxed);
            programChangesReceived_.store(changes + 1, std::memory_order_release);
            ProgramMidiEnAttente.store(1, std::memory_order_release);
            programChangeTime_ = processedSamples_ + std::max(delta, 0);
            // The notes after it wait for the load: the timer is asked for it now, not at its next tick.
            if (TimerIdle)
                TimerIdle->requestTick();
            break;
        case kMidiPolyPressure:
        case kMidiChannelPressure:
            ToucheAftertouch.store(-1, std::memory_order_relaxed);
            storePerformance(kStickPlusSlot,
                             static_cast<float>(kind == kMidiPolyPressure ? data2 : data1) * kMidiStep);
            break;
        case kMidiPitchBend:
            storePerformance(kStickVerticalSlot,
                             static_cast<float>(((data2 << 7) & 0x3f80) | data1) * kPitchBendStep);
            break;
        default: // system messages, the timing clock among them
            break;
        }
    }
    return 1;
}

bool CVelto::timerOwesWork(int64_t now) const noexcept
{
    if (programChangesLoaded_.load(std::memory_order_acquire) !=
            programChangesReceived_.load(std::memory_order_relaxed) &&
        now >= programChangeTime_)
        return true;
    // After the load, the fade-out needs the audio to end; once it has ended, the reprogramming is owed.
    return waitingEvents_.firstWaitsForProgram(answeredAtBlock_) && waitingEvents_.firstTime() <= now &&
           !Fondu.fadingOut();
}

double CVelto::waitAllowance() noexcept
{
    // A host that drives the timer ticks it between its calls, when asked: a wait here would only hold it up.
    if (!TimerIdle || timerDriven())
        return 0.0;
    const uint32_t change = programChangesReceived_.load(std::memory_order_relaxed);
    if (change != waitChange_)
    {
        waitChange_ = change;
        waitSpent_ = 0.0;
    }
    const double left = kTimerWaitSeconds - waitSpent_;
    if (left <= 0.0)
        return 0.0;
    switch (getCurrentProcessLevel())
    {
    case vst2::kProcessLevelRealtime:
        return 0.0;
    case vst2::kProcessLevelOffline:
        return left;
    default:
        // The host does not say: the plug-in's own clock tells. Before it knows, the host may be one that
        // renders faster than real time from its first block on (an export that starts with the change),
        // unless its blocks have kept to the clock so far.
        if (pace_.known())
            return std::min(left, pace_.spareSeconds());
        return pace_.mayRunAhead() ? left : 0.0;
    }
}

void CVelto::waitForTimer(std::optional<CAlgoVarn::AudioSession>& session, int64_t now) noexcept
{
    if (!timerOwesWork(now))
        return;
    const double allowance = waitAllowance();
    if (allowance <= 0.0)
        return;
    using Clock = RenderPace::Clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(allowance));
    // The engine is let go meanwhile, so that no control call that needs it keeps the timer from its work.
    session.reset();
    timerWaits_.fetch_add(1, std::memory_order_relaxed);
    do
    {
        // A tick that begins after the request sees what it asks for.
        TimerIdle->requestTick();
        const uint32_t asked = ticksStarted_.load(std::memory_order_acquire);
        while (static_cast<int32_t>(ticksEnded_.load(std::memory_order_acquire) - asked) <= 0 &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(kTimerLook);
        answeredAtBlock_ = programChangesAnswered_.load(std::memory_order_acquire);
    } while (timerOwesWork(now) && Clock::now() < deadline);
    waitSpent_ += std::chrono::duration<double>(Clock::now() - start).count();
    // Taken again after the answer was read: the reprogramming it follows goes into the engine first.
    session.emplace(Algo);
    engineHeld_ = static_cast<bool>(*session);
}

} // namespace velto
