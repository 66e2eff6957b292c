/*
 * Renders a MIDI file through a loaded plug-in. render checks the settings and builds a timeline
 * of the file's events on frames from a TempoMap, adding a program change at frame 0 for an
 * export-like render. It then opens and starts the plug-in, plays an optional pre-roll that
 * carries the program change, and walks the timeline block by block. For each block it sets the
 * transport in the HostContext, sends the block's events through BlockEvents and copies the first
 * two outputs into the interleaved result. The context's process level is switched around every
 * processReplacing call, and timer ticks are counted from rendered frames, never from the clock.
 */
#include "velto-host/renderer.h"

#include "velto-host/tempo_map.h"

#include "platform/vst2/timer_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace velto::host
{

using namespace velto::vst2;

namespace
{

// One entry of the render's timeline: the frame it falls on, counted from the start of the render,
// and the message delivered there.
struct TimedMessage
{
    int64_t frame;
    MidiMessage message;
};

// An event list the size of one block's events: the count, the reserved word, then the pointers.
class BlockEvents
{
public:
    void clear() { events_.clear(); }
    void add(int32_t deltaFrames, const MidiMessage& message)
    {
        // Zero-initialised, so every field not set here is zero, and so is any part of midiData
        // past a short message's bytes.
        MidiEvent event{};
        event.type = kMidiEventType;
        event.byteSize = sizeof(MidiEvent);
        event.deltaFrames = deltaFrames;
        std::memcpy(event.midiData, message.bytes.data(), static_cast<std::size_t>(message.size));
        events_.push_back(event);
    }
    bool empty() const { return events_.empty(); }
    // Builds the list in words_: the first word holds the event count in its leading bytes, the
    // second is the reserved word, and the pointers follow. The pointers point into events_, so
    // the returned list holds only until the next add or clear.
    EventList* list()
    {
        // Reassigning with nulls on each call leaves zero in the bytes of the first word that the
        // 32-bit count does not cover.
        words_.assign(2 + events_.size(), nullptr);
        const auto count = static_cast<int32_t>(events_.size());
        std::memcpy(words_.data(), &count, sizeof count);
        for (std::size_t i = 0; i < events_.size(); ++i)
            words_[2 + i] = &events_[i];
        return reinterpret_cast<EventList*>(words_.data());
    }

private:
    std::vector<MidiEvent> events_;
    std::vector<void*> words_;
};

// Guards the cast in list(): the pointer array must begin right after the count word and the
// reserved word.
static_assert(offsetof(EventList, events) == 2 * sizeof(void*));

// Status bytes for MIDI channel 1 (low nibble zero); bank select is controller 0 for the high byte
// and controller 32 for the low byte.
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kBankSelectMsb = 0;
constexpr uint8_t kBankSelectLsb = 32;

// More channels than any instrument has: a descriptor that says so is not believed.
constexpr int32_t kMaxChannels = 64;

// Stores the reason and returns false, so each check in render ends with a single return.
bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

/// The chosen program as a keyboard sends it: bank select (when a bank is chosen), then the program change.
std::vector<MidiMessage> programChange(const RenderSettings& settings)
{
    // A program change counts two bytes, so its third byte is carried as 0 but not sent.
    const auto message = [](uint8_t status, uint8_t data1, uint8_t data2, int32_t size)
    {
        MidiMessage m;
        m.bytes = {status, data1, data2};
        m.size = size;
        return m;
    };
    std::vector<MidiMessage> messages;
    // A bank goes out only when both bytes are chosen; with just one of them set, only the program
    // change is sent.
    if (settings.bankMsb >= 0 && settings.bankLsb >= 0)
    {
        messages.push_back(
            message(kControlChange, kBankSelectMsb, static_cast<uint8_t>(settings.bankMsb), 3));
        messages.push_back(
            message(kControlChange, kBankSelectLsb, static_cast<uint8_t>(settings.bankLsb), 3));
    }
    messages.push_back(message(kProgramChange, static_cast<uint8_t>(settings.program), 0, 2));
    return messages;
}

} // namespace

bool render(LoadedPlugin& plugin, HostContext& context, const MidiFile& midi, const RenderSettings& settings,
            RenderedAudio& out, std::string& error)
{
    const Descriptor* effect = plugin.descriptor();
    if (!effect)
        return fail(error, "the plug-in is not loaded");
    // Written as !(x > 0) and the like, so NaN fails too; a negative program or bank means none,
    // so only the upper bound of 127 is checked.
    if (settings.sampleRate <= 0 || settings.blockSize <= 0 || !(settings.tempo > 0.0) ||
        !(settings.tailSeconds >= 0.0) || settings.program > 127 || settings.bankMsb > 127 ||
        settings.bankLsb > 127 || !(settings.exportPace >= 0.0) || !(settings.realTimeBefore >= 0.0) ||
        settings.realTimeBefore > kMaxRenderSeconds)
        return fail(error, "bad render settings");
    // Pace, play before the export and the DAW thread are rejected for a driven render rather than
    // ignored.
    if (!settings.exportLike && (settings.exportPace > 0.0 || settings.realTimeBefore > 0.0 || settings.daw))
        return fail(error,
                    "a pace, real-time play before and a DAW's thread belong to an export-like render");
    const int32_t numOutputs = effect->numOutputs;
    // A negative input count is taken as no inputs.
    const int32_t numInputs = std::max(effect->numInputs, 0);
    if (numOutputs < 1)
        return fail(error, "the plug-in has no audio outputs");
    if (numOutputs > kMaxChannels || numInputs > kMaxChannels)
        return fail(error, "the plug-in declares more channels than a render takes");
    if (settings.exportLike && context.drivesTimer())
        return fail(error, "an export-like render needs a host that leaves the timer to the plug-in");

    const double rate = settings.sampleRate;
    const TempoMap tempoMap(midi, rate, settings.tempo);
    std::vector<TimedMessage> timeline;
    // Room for the file's messages plus up to three program-change messages: bank MSB, bank LSB
    // and program.
    timeline.reserve(midi.messages().size() + 3);
    // The program change goes in ahead of the file's events, at frame 0, which keeps the timeline
    // in frame order.
    if (settings.exportLike && settings.program >= 0)
        for (const MidiMessage& message : programChange(settings))
            timeline.push_back({0, message});
    // The block loop walks the timeline with one forward cursor, so it relies on these frames
    // never decreasing.
    for (const MidiMessage& message : midi.messages())
        timeline.push_back({tempoMap.frameOf(message.tick), message});
    const double endSeconds = tempoMap.samplePositionOf(midi.endTick()) / rate + settings.tailSeconds;
    // Written as !(x <= max), so NaN and infinity are rejected too.
    if (!(endSeconds <= kMaxRenderSeconds))
        return fail(error, "the render would last longer than an hour");
    // The tail follows the file's end; the render also reaches every event's frame, even without a tail.
    int64_t totalFrames =
        tempoMap.frameOf(midi.endTick()) + static_cast<int64_t>(std::ceil(settings.tailSeconds * rate));
    // Example at 44100 Hz: a file ending on frame 88200 with a 2 s tail gives 176400 frames; an
    // event on frame 176400 or later stretches the render to include that frame.
    if (!timeline.empty())
        totalFrames = std::max(totalFrames, timeline.back().frame + 1);
    // At least one frame is rendered, even for an empty file with no tail.
    totalFrames = std::max<int64_t>(totalFrames, 1);

    context.setSampleRate(rate);
    context.setBlockSize(settings.blockSize);
    // The transport between renders: stopped at position zero, in 4/4 at the given tempo; it is
    // set back at the end.
    TimeInfo stopped{};
    stopped.sampleRate = rate;
    stopped.tempo = settings.tempo;
    stopped.timeSigNumerator = 4;
    stopped.timeSigDenominator = 4;
    stopped.flags = kTempoValid | kTimeSigValid | kPpqPosValid | kBarsValid;
    context.setTimeInfo(stopped);

    // The startup order: open, sample rate, block size, optional state, resume (effMainsChanged
    // 1), then start process.
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    plugin.dispatch(effSetBlockSize, 0, settings.blockSize);
    if (settings.useChunk)
    {
        std::vector<uint8_t> chunk = settings.chunk; // the plug-in gets a buffer it may not keep
        // The copy is destroyed when this block ends; settings, being const, could not supply the
        // non-const pointer this call takes.
        plugin.dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
    }
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.dispatch(effStartProcess);

    // Only a driven render ticks the timer, through effVendorSpecific; for an export-like render
    // tick does nothing.
    const bool driven = !settings.exportLike;
    const auto tick = [&]
    {
        if (driven)
            plugin.dispatch(effVendorSpecific, kTimerRequestVendor, kTimerRequestTick);
    };
    // A host that drives the timer plays in real time. A command-line export says that it renders offline,
    // from its events to its blocks, and that it plays in real time while it stands; a DAW's export says
    // nothing of its thread.
    const int32_t exportLevel = settings.daw ? kProcessLevelUnknown : kProcessLevelOffline;
    const int32_t standingLevel = settings.daw ? kProcessLevelUnknown : kProcessLevelRealtime;
    // A driven render answers real time inside processReplacing and user between blocks; an
    // export-like render gives its export level at both times.
    const int32_t processLevel = driven ? kProcessLevelRealtime : exportLevel;
    const int32_t idleLevel = driven ? kProcessLevelUser : exportLevel;
    // The level stays at idleLevel except while processReplacing runs, when it is switched to
    // processLevel and back.
    context.setProcessLevel(idleLevel);
    // The timer interval in frames, against which ticks are counted from the rendered audio.
    const double tickFrames = kTimerTickSeconds * rate;
    // One tick before the first block is processed.
    tick();

    const auto block = static_cast<std::size_t>(settings.blockSize);
    std::vector<float> outputSamples(static_cast<std::size_t>(numOutputs) * block);
    std::vector<float> inputSamples(static_cast<std::size_t>(numInputs) * block, 0.0f);
    std::vector<float*> outputs(static_cast<std::size_t>(numOutputs));
    // The extra null entry keeps inputs.data() pointing at a valid array even when the plug-in has
    // no inputs.
    std::vector<float*> inputs(static_cast<std::size_t>(numInputs) + 1, nullptr);
    for (std::size_t c = 0; c < outputs.size(); ++c)
        outputs[c] = outputSamples.data() + c * block;
    for (std::size_t c = 0; c < static_cast<std::size_t>(numInputs); ++c)
        inputs[c] = inputSamples.data() + c * block;

    // Only a driven render has a pre-roll; an export-like render sends the program at frame 0 of
    // the timeline instead.
    if (settings.program >= 0 && driven)
    {
        // The program change plays into discarded audio with the transport stopped; the timer ticks
        // after every block there, so that its work after a load (the editor's description of the program,
        // the library's match) is done too when the render starts.
        BlockEvents change;
        for (const MidiMessage& message : programChange(settings))
            change.add(0, message);
        plugin.dispatch(effProcessEvents, 0, 0, change.list());
        // Example: 0.25 s at 44100 Hz is 11025 frames, played as 22 full blocks of 512 (11264
        // frames), since no block here is shortened.
        const auto preRoll = static_cast<int64_t>(std::ceil(kProgramChangeSeconds * rate));
        for (int64_t done = 0; done < preRoll; done += settings.blockSize)
        {
            // Outputs are cleared before each call, so a plug-in that writes nothing leaves
            // silence rather than the last block's samples.
            std::fill(outputSamples.begin(), outputSamples.end(), 0.0f);
            context.setProcessLevel(processLevel);
            plugin.processReplacing(inputs.data(), outputs.data(), settings.blockSize);
            context.setProcessLevel(idleLevel);
            tick();
        }
    }

    using Clock = std::chrono::steady_clock;
    // The time point a given number of seconds after from; each sleep aims at a fixed start, so
    // waits do not add up into drift.
    const auto clockAt = [](Clock::time_point from, double seconds)
    { return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)); };
    out.frames = totalFrames;
    // Sized and zeroed beforehand: each block writes its frames from index 2 * start.
    out.interleaved.assign(static_cast<std::size_t>(totalFrames) * 2, 0.0f);
    const auto play = [&]
    {
        // The transport is still the stopped one set before startup; no events and no ticks are
        // sent in this stretch.
        if (settings.realTimeBefore > 0.0)
        {
            // The host stands and plays in real time: silent blocks, each when the device would ask for it.
            context.setProcessLevel(standingLevel);
            const Clock::time_point standing = Clock::now();
            const auto frames = static_cast<int64_t>(std::ceil(settings.realTimeBefore * rate));
            for (int64_t done = 0; done < frames; done += settings.blockSize)
            {
                // Each block waits until its first frame's audio time has passed since standing,
                // so the first block runs at once.
                std::this_thread::sleep_until(clockAt(standing, static_cast<double>(done) / rate));
                std::fill(outputSamples.begin(), outputSamples.end(), 0.0f);
                plugin.processReplacing(inputs.data(), outputs.data(), settings.blockSize);
            }
            context.setProcessLevel(idleLevel);
        }

        // The pace is measured from here, after any real-time stretch.
        const Clock::time_point exportStart = Clock::now();
        BlockEvents events;
        std::size_t next = 0;
        for (int64_t start = 0; start < totalFrames;)
        {
            // The last block is shortened to the frames left, so the result holds exactly
            // totalFrames frames.
            const auto frames =
                static_cast<int32_t>(std::min<int64_t>(settings.blockSize, totalFrames - start));
            const int64_t end = start + frames;
            // Example: with exportPace 2 at 44100 Hz, a block starting on frame 88200 waits until
            // one second after exportStart.
            if (settings.exportPace > 0.0)
                std::this_thread::sleep_until(
                    clockAt(exportStart, static_cast<double>(start) / (rate * settings.exportPace)));

            const MusicalPosition position = tempoMap.positionAt(static_cast<double>(start));
            TimeInfo info{};
            info.samplePos = static_cast<double>(start);
            info.sampleRate = rate;
            info.ppqPos = position.ppq;
            info.tempo = position.tempo;
            info.barStartPos = position.barStartPpq;
            info.timeSigNumerator = position.numerator;
            info.timeSigDenominator = position.denominator;
            // kTransportChanged is set only on the first block, where playback begins.
            info.flags = kTransportPlaying | kPpqPosValid | kTempoValid | kBarsValid | kTimeSigValid |
                         (start == 0 ? kTransportChanged : 0);
            context.setTimeInfo(info);

            events.clear();
            // Each event whose frame falls before this block's end goes in, at its offset inside
            // the block; the clamp keeps every offset at zero or above.
            for (; next < timeline.size() && timeline[next].frame < end; ++next)
                events.add(static_cast<int32_t>(std::max<int64_t>(timeline[next].frame - start, 0)),
                           timeline[next].message);
            if (!events.empty())
                plugin.dispatch(effProcessEvents, 0, 0, events.list());

            std::fill(outputSamples.begin(), outputSamples.end(), 0.0f);
            context.setProcessLevel(processLevel);
            plugin.processReplacing(inputs.data(), outputs.data(), frames);
            context.setProcessLevel(idleLevel);

            const float* left = outputs[0];
            // A mono plug-in's only output goes to both sides; outputs past the second are
            // dropped.
            const float* right = numOutputs > 1 ? outputs[1] : outputs[0];
            float* dest = out.interleaved.data() + static_cast<std::size_t>(start) * 2;
            for (int32_t i = 0; i < frames; ++i)
            {
                dest[2 * i] = left[i];
                dest[2 * i + 1] = right[i];
            }

            // One tick for every timer interval that this block completed.
            const auto ticksBefore =
                static_cast<int64_t>(std::floor(static_cast<double>(start) / tickFrames));
            const auto ticksAfter = static_cast<int64_t>(std::floor(static_cast<double>(end) / tickFrames));
            // Example: with tickFrames 1000 and 512-frame blocks, the block from 512 to 1024 gives
            // floors 0 and 1, so one tick; a block that crosses no multiple gives none.
            for (int64_t t = ticksBefore; t < ticksAfter; ++t)
                tick();
            start = end;
        }
    };
    // A DAW processes on its engine's own thread, not on the one that created the plug-in.
    if (settings.daw)
        std::thread(play).join();
    else
        play();

    // Stop and suspend, the startup order reversed; the plug-in stays open, since effClose is left
    // to LoadedPlugin::close.
    plugin.dispatch(effStopProcess);
    plugin.dispatch(effMainsChanged, 0, 0);
    // The context is left as it stands between renders: transport stopped, user process level.
    context.setTimeInfo(stopped);
    context.setProcessLevel(kProcessLevelUser);
    return true;
}

} // namespace velto::host
