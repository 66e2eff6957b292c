// CVelto's processing: the host's blocks in sub-blocks of one engine frame with their MIDI events, the
// program-change fade, and the events that wait for a MIDI program change (doc/threads.md).
#include "plugin/velto.h"

#include "dsp/denormal_scope.h"
#include "plugin/processing_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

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

// How long the notes after a MIDI program change wait for its load at most, in seconds of audio (and, in a
// host that may play live, on the clock too: loadWaitLimit): a timer that does not come (a host that never
// drives it) lets them play on the program in use rather than never. Once the load has come they wait for
// the reprogramming, which would end them had they gone before it.
constexpr double kProgramChangeWaitSeconds = 1.0;
// A note that the wait made late and that is held this long or less keeps its length (WaitingEvents).
constexpr double kShortNoteSeconds = 0.25;
// A host that may play live does not hear notes again that waited for a program change longer than this: a
// timer kept away for seconds would otherwise replay all that was played meanwhile, late by as much. Held
// keys sound when the wait ends; an export plays every note.
constexpr double kStaleNoteSeconds = 0.5;
// How often the audio thread looks whether the timer's work is done while it waits for it.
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
    pace_.blockStarts(paceClock_(), n, FrequenceEchantillonnage.load(), std::exchange(waitedInFull_, 0.0));
    // The host is asked what it has to say of this block (its process level, its transport) before the block
    // takes any lock: the host may take a lock of its own to answer.
    if (!waitRuleFresh_)
        updateWaitRule();
    waitRuleFresh_ = false;
    readHostTime();
    waitBudget_ =
        kRealtimeWaitShare * static_cast<double>(n) / static_cast<double>(FrequenceEchantillonnage.load());
    waitedThisBlock_ = 0.0;

    // The engine is this thread's for the whole call (waitForTimer lets it go while it waits). Taken without
    // waiting, only a control call that hosts make while suspended (a sample-rate change, start-up, shutdown)
    // can hold it: the block is then silent, and its MIDI and editor events wait for the next one.
    std::unique_lock<platform::WaitCountingMutex> store(storeLock_, std::defer_lock);
    std::optional<CAlgoVarn::AudioSession> session;
    holdAndReadAnswer(store, session);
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
    waitingEvents_.dropStaleAfter(
        waitRule_ == TimerWait::Share ? static_cast<int64_t>(kStaleNoteSeconds * rate) : 0);
    waitingEvents_.takePedalAsInverted(pedalInverted_.load(std::memory_order_relaxed));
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
            releaseProgramChange(now);
            letControlThreadsIn(store, session);
            waitForTimer(store, session, now);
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
            waitingEvents_.release(answeredAtBlock_, programChangesLoaded_.load(std::memory_order_acquire),
                                   now, loadWaitLimit(waitLimit), play);
            LissageControlMIDI();
            const float* inL = nIn > 0 ? inputs[0] + position : nullptr;
            const float* inR = nIn > 1 ? inputs[1] + position : nullptr;
            Algo.Replace(inL, inR, outL, outR, length, nIn, nOut);
            // While notes wait for the program, a fade-out over silence ends at once, unless a voice is still
            // alive: a gated or filtered note, or one whose release the program's all-notes-off is starting,
            // may sound again before the reprogramming restarts the voices.
            const bool cutWhenSilent = !waitingEvents_.empty() && !Algo.voicesAlive();
            // The fade-out has ended and the engine awaits its reprogramming: the timer is asked to come now
            // rather than at its next tick.
            if (Fondu.apply(outL, outR, length, cutWhenSilent) && TimerIdle)
                TimerIdle->requestTick();
        });
    engineHeld_ = false;
    processedSamples_ += n;
    outputSilent_.store(silent(outputs, nOut, n), std::memory_order_relaxed);
    if (waitedThisBlock_ > longestBlockWait_.load(std::memory_order_relaxed))
        longestBlockWait_.store(waitedThisBlock_, std::memory_order_relaxed);
}

int64_t CVelto::loadWaitLimit(int64_t audioLimit) noexcept
{
    if (waitRule_ != TimerWait::Share || !waitingEvents_.firstWaitsForProgram(answeredAtBlock_))
    {
        loadWaitFirst_ = -1;
        return audioLimit;
    }
    const RenderPace::Clock::time_point now = paceClock_();
    if (waitingEvents_.firstTime() != loadWaitFirst_)
    {
        loadWaitFirst_ = waitingEvents_.firstTime();
        loadWaitSince_ = now;
    }
    const std::chrono::duration<double> waited = now - loadWaitSince_;
    return waited.count() >= kProgramChangeWaitSeconds ? audioLimit : std::numeric_limits<int64_t>::max();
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
    // MIDI values program the engine only while this thread holds it (see processReplacing). After a resume
    // nothing is known of the pace any more, for these events as for the block after them.
    if (paceRestart_.exchange(false, std::memory_order_acq_rel))
        pace_.restart();
    updateWaitRule();
    waitRuleFresh_ = true;
    std::unique_lock<platform::WaitCountingMutex> store(storeLock_, std::defer_lock);
    std::optional<CAlgoVarn::AudioSession> session;
    holdAndReadAnswer(store, session);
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
            programChangeTime_ = processedSamples_ + std::max(delta, 0);
            // A host that drives the timer ticks it between its calls: the load is its to run now. Any other
            // host's timer takes it when it falls due in the audio (processReplacing).
            if (TimerIdle && timerDriven())
                releaseProgramChange(programChangeTime_);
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

void CVelto::updateWaitRule() noexcept
{
    waitRule_ =
        !TimerIdle ? TimerWait::None : timerWaitFor(timerDriven(), getCurrentProcessLevel(), pace_.ahead());
}

double CVelto::waitAllowance() const noexcept
{
    switch (waitRule_)
    {
    case TimerWait::None:
        return 0.0;
    case TimerWait::Share:
        return waitBudget_;
    case TimerWait::Full:
        return timerOutageBound_ - waitSpent_;
    }
    return 0.0;
}

template <class Done> bool CVelto::waitWithin(Done done) noexcept
{
    using Clock = RenderPace::Clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // The bound counts once for as long as the timer stays away: a tick that ended since the last look shows
    // that it came, however many changes fell due and however many locks were waited for meanwhile.
    noteTimerTicks();
    const Clock::time_point start = Clock::now();
    Clock::time_point at = start;
    bool ok = done();
    while (!ok)
    {
        // One wait lasts the bound at most, even where ticks that end start its count again.
        const double left = std::min(waitAllowance(), timerOutageBound_ - seconds(at - start));
        if (left <= 0.0)
            break;
        std::this_thread::sleep_for(std::min<Clock::duration>(
            kTimerLook, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(left))));
        const Clock::time_point now = Clock::now();
        const double waited = seconds(now - at);
        at = now;
        waitBudget_ = std::max(0.0, waitBudget_ - waited);
        waitedThisBlock_ += waited;
        if (waitRule_ == TimerWait::Full)
            waitedInFull_ += waited;
        waitSpent_ += waited;
        noteTimerTicks();
        ok = done();
    }
    return ok;
}

void CVelto::holdAndReadAnswer(std::unique_lock<platform::WaitCountingMutex>& store,
                               std::optional<CAlgoVarn::AudioSession>& session) noexcept
{
    // A host that is waited for takes the store for the whole call, so that no MIDI value, tempo replay or
    // option read lands a block later because a control thread held it; it takes the store first, as every
    // thread takes the two. An export has no deadline: a control thread that waits for the store has it
    // first. Past the outage's bound the call goes on as a real-time host's does: with tries.
    const bool wait = waitRule_ == TimerWait::Full;
    if (wait && !store.owns_lock())
    {
        const uint32_t served = storeLock_.waitedTakes();
        waitWithin(
            [&]
            { return (!storeLock_.awaited() || storeLock_.waitedTakes() != served) && store.try_lock(); });
    }
    // Raised under the store: from here on the timer leaves the work the sound follows to this thread's
    // waits.
    timerAwaited_.store(store.owns_lock(), std::memory_order_release);
    // The answer to the MIDI program changes is read before the session applies the engine calls queued
    // meanwhile: the reprogramming that an answer follows is then in the engine before the notes it frees.
    // (Where the store is held, the timer answers no more until this thread waits for it.)
    answeredAtBlock_ = programChangesAnswered_.load(std::memory_order_acquire);
    session.emplace(Algo);
    if (wait && !*session)
        waitWithin(
            [&]
            {
                session.emplace(Algo);
                return static_cast<bool>(*session);
            });
}

void CVelto::letControlThreadsIn(std::unique_lock<platform::WaitCountingMutex>& store,
                                 std::optional<CAlgoVarn::AudioSession>& session) noexcept
{
    if (!store.owns_lock() || !storeLock_.awaited())
        return;
    const uint32_t served = storeLock_.waitedTakes();
    session.reset();
    store.unlock();
    // The waiting thread wakes and takes the store; the timer's work that the sound follows waits meanwhile
    // (audioWaits_ stays down), so it still lands where this thread waits for it.
    waitWithin([&] { return !storeLock_.awaited() || storeLock_.waitedTakes() != served; });
    holdAndReadAnswer(store, session);
    engineHeld_ = static_cast<bool>(*session);
}

void CVelto::releaseProgramChange(int64_t now) noexcept
{
    const uint32_t received = programChangesReceived_.load(std::memory_order_relaxed);
    if (received == programChangesReleased_.load(std::memory_order_relaxed) || now < programChangeTime_)
        return;
    // The program number and the counts go before the pending flag that the timer takes.
    programChangesReleased_.store(received, std::memory_order_relaxed);
    ProgramMidiEnAttente.store(1, std::memory_order_release);
    // The notes after it wait for the load: the timer is asked for it now, not at its next tick.
    TimerIdle->requestTick();
}

bool CVelto::timerOwesWork(int64_t now) const noexcept
{
    if (programChangesLoaded_.load(std::memory_order_acquire) !=
            programChangesReceived_.load(std::memory_order_relaxed) &&
        now >= programChangeTime_)
        return true;
    // The reprogramming after a fade-out that has ended: the engine starts again there, and the notes that
    // wait for the new program follow it.
    if (Fondu.FonduTermine.load(std::memory_order_acquire) > 0 && !Fondu.fadingOut())
        return true;
    return Algo.hasRunAway();
}

void CVelto::waitForTimer(std::unique_lock<platform::WaitCountingMutex>& store,
                          std::optional<CAlgoVarn::AudioSession>& session, int64_t now) noexcept
{
    if (!timerOwesWork(now))
        return;
    noteTimerTicks();
    if (waitAllowance() <= 0.0)
        return;
    // The engine and the store are let go meanwhile, so that the timer's work, which needs both, goes on; the
    // flag goes up first, so that a timer that finds the store free knows that this thread waits for it.
    audioWaits_.store(true, std::memory_order_release);
    session.reset();
    if (store.owns_lock())
        store.unlock();
    timerWaits_.fetch_add(1, std::memory_order_relaxed);
    // A tick that begins after this thread looked at the count sees what it waits for; the request makes
    // sure that one comes. (Looked at after the request, the count could take in a tick that the request
    // started and that served it: none would come for it until the timer's own schedule.)
    const auto ask = [this]
    {
        const uint32_t started = ticksStarted_.load(std::memory_order_acquire);
        TimerIdle->requestTick();
        return started;
    };
    uint32_t asked = ask();
    // A request that did the work meanwhile (a restored state reprograms the engine itself) ends the wait as
    // a tick does.
    waitWithin(
        [&]
        {
            if (!timerOwesWork(now))
                return true;
            if (static_cast<int32_t>(ticksEnded_.load(std::memory_order_acquire) - asked) > 0)
                asked = ask();
            return false;
        });
    holdAndReadAnswer(store, session);
    audioWaits_.store(false, std::memory_order_release);
    engineHeld_ = static_cast<bool>(*session);
}

void CVelto::noteTimerTicks() noexcept
{
    const uint32_t ended = ticksEnded_.load(std::memory_order_acquire);
    if (ended == ticksSeen_)
        return;
    ticksSeen_ = ended;
    waitSpent_ = 0.0;
}

} // namespace velto
