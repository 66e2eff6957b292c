// CVelto's processing: the host's blocks in sub-blocks of one engine frame with their MIDI events, the
// program-change fade, and the events that wait for a MIDI program change under way (doc/threads.md).
#include "plugin/velto.h"

#include "dsp/denormal_scope.h"
#include "plugin/processing_driver.h"

#include <algorithm>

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
constexpr int32_t kBankStride = 128;              // a program change's bank: MSB x 128 + LSB

// A note that a program change made late and that is held this long or less keeps its length
// (WaitingEvents).
constexpr double kShortNoteSeconds = 0.25;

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

    // The host is asked for the block's transport before the block takes any lock: the host may take a lock
    // of its own to answer.
    readHostTime();
    // The engine is this thread's for the whole call. Taken without waiting, only a control call that hosts
    // make while suspended (a sample-rate change, start-up, shutdown) can hold it: the block is then silent,
    // and its MIDI and editor events wait for the next one.
    const CAlgoVarn::AudioSession session(Algo);
    if (!session)
    {
        writeSilence(outputs, n);
        return;
    }
    storeParkedPerformance();
    replayTempoParameters();
    const int32_t frame = Algo.RetourneLongueurTrame();
    TraitementTimeInfo(0, n);
    const int64_t blockStart = processedSamples_;
    const auto rate = static_cast<double>(FrequenceEchantillonnage.load());
    storeLock_.setProcessingPeriod(std::chrono::duration<double>(n / rate));
    waitingEvents_.keepShortNotes(static_cast<int64_t>(kShortNoteSeconds * rate));
    joinWindow_ = ProgramFade::fadeLength(static_cast<float>(rate)) + int64_t{kReprogramSteps} * frame;
    // The editor's notes sound before the block's MIDI events, after a program change a control thread made
    // since the last block.
    noteRequestedChange(blockStart);
    for (EditorEvent event; editorEvents_.pop(event);)
        handOver({event.note, event.velocity, event.channel, event.pedal, blockStart});
    const auto play = [this](const WaitingEvent& e) { playEvent(e.note, e.velocity, e.channel, e.pedal, 0); };
    const auto start = [this](const WaitingEvent& change) { return startProgramChange(change); };
    MidiEventQueue& queue = FileEvenementsMidi;
    driveSubBlocks(
        queue, n, frame,
        [&](int32_t slot)
        {
            handOver({queue.note[slot], queue.velocity[slot], queue.channel[slot], queue.pedal[slot],
                      blockStart + std::clamp(queue.deltaFrames[slot], 0, n - 1), queue.bank[slot],
                      queue.changes[slot]});
        },
        [&](int32_t position, int32_t length)
        {
            const int64_t now = blockStart + position;
            // A fade-out that has ended (or a restored state) has the engine take the program here, in audio
            // time; what the reprogramming asked of the mask sequencer (a start or a stop) is taken at once,
            // as the start of a block takes it, before the notes that it frees.
            takeJoiningChange();
            if (reprogramWhenDue())
                TraitementTimeInfo(position, n);
            noteRequestedChange(now);
            noteProgramChangeHeard();
            waitingEvents_.release(changeUnderWay_, now, play, start);
            LissageControlMIDI();
            const float* inL = nIn > 0 ? inputs[0] + position : nullptr;
            const float* inR = nIn > 1 ? inputs[1] + position : nullptr;
            float* outL = outputs[0] + position;
            float* outR = nOut > 1 ? outputs[1] + position : nullptr;
            Algo.Replace(inL, inR, outL, outR, length, nIn, nOut);
            // While notes wait for the program of a change under way, its fade-out over silence ends at once,
            // unless a voice is still alive: a gated or filtered note, or one whose release the change's
            // all-notes-off is starting, may sound again before the reprogramming restarts the voices.
            const bool cutWhenSilent = changeUnderWay_ && !waitingEvents_.empty() && !Algo.voicesAlive();
            Fondu.apply(outL, outR, length, cutWhenSilent);
        });
    processedSamples_ += n;
}

void CVelto::handOver(const WaitingEvent& event) noexcept
{
    if (event.isProgramChange())
        offerProgramChange(event);
    else if (!changeUnderWay_ && waitingEvents_.empty())
        waitingEvents_.deliver(event, false,
                               [this](const WaitingEvent& e)
                               { playEvent(e.note, e.velocity, e.channel, e.pedal, 0); });
    else
        waitingEvents_.push(event);
}

void CVelto::offerProgramChange(const WaitingEvent& change) noexcept
{
    // Changes close together act as one: a change that falls due within the fade-out and steps of the change
    // before it, counted from where that one fell due, joins it, however long that one waited (for the notes
    // before it, or for the store). The group plays the program of its last change, and the events between
    // them wait for it. A change that falls due later waits for its own turn, and the notes sent with each
    // change sound with its program.
    if (waitingEvents_.joinWaitingChange(change, joinWindow_))
        return;
    if (!changeUnderWay_ || change.time > joinsUntil_)
    {
        // Its turn comes after the events that wait, and after the change under way has been heard.
        waitingEvents_.push(change);
        return;
    }
    if (joining_)
        joiningChange_.join(change);
    else if (!startProgramChange(change))
    {
        // The store is taken: the change is taken before the reprogramming goes on.
        joiningChange_ = change;
        joining_ = true;
    }
}

void CVelto::takeJoiningChange() noexcept
{
    if (joining_ && startProgramChange(joiningChange_))
        joining_ = false;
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
        switch (kind)
        {
        case kMidiNoteOn:
            FileEvenementsMidi.append(data1, data2, delta, channel, kNoPedal);
            break;
        case kMidiNoteOff:
            FileEvenementsMidi.append(data1, 0, delta, channel, kNoPedal);
            break;
        case kMidiController:
            // A host's panic sends all notes off or all sound off: either ends every note.
            if (data1 == kCcAllSoundOff || (data1 >= kCcFirstAllNotesOff && data1 <= kCcLastAllNotesOff))
                FileEvenementsMidi.append(-1, 0, delta, channel, kNoPedal);
            else if (data1 == kCcSustain)
                FileEvenementsMidi.append(-1, 0, delta, channel, data2 >= kPedalDownFrom ? 1 : 0);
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
            // Taken where it falls due, in its order among the notes, with the bank selected before it.
            FileEvenementsMidi.append(kProgramChangeNote, data1, delta, channel, kNoPedal,
                                      BanqueMidiMSB.load(std::memory_order_relaxed) * kBankStride +
                                          BanqueMidiLSB.load(std::memory_order_relaxed));
            ++changesReceived_;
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

} // namespace velto
