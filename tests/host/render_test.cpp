// Rendering a MIDI file through an instrument: event frames, transport, life-cycle, driven timer,
// byte-identical output, and what an export tells the instrument of its processing.
#include "host/midi_bytes.h"
#include "platform/vst2/test_instrument_record.h"

#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "velto-host/renderer.h"
#include "velto-host/tempo_map.h"
#include "velto-host/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{

using namespace velto::test;
using namespace velto::vst2;
using velto::host::HostContext;
using velto::host::LoadedPlugin;
using velto::host::MidiFile;
using velto::host::RenderedAudio;
using velto::host::RenderSettings;

MidiFile parsed(const Bytes& bytes)
{
    MidiFile midi;
    std::string error;
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

// One loaded test instrument, its host context and what it records.
struct Instrument
{
    Instrument()
    {
        std::string error;
        plugin = LoadedPlugin::load(velto::build::kTestInstrument, context, error);
        EXPECT_TRUE(plugin) << error;
        if (plugin)
            plugin->dispatch(effVendorSpecific, kRecordRequest, 0, &record);
    }

    RenderedAudio render(const MidiFile& midi, const RenderSettings& settings)
    {
        RenderedAudio audio;
        std::string error;
        EXPECT_TRUE(velto::host::render(*plugin, context, midi, settings, audio, error)) << error;
        return audio;
    }

    HostContext context;
    std::unique_ptr<LoadedPlugin> plugin;
    TestInstrumentRecord* record = nullptr;
};

// At 44100 Hz, 120 BPM and 480 ticks per quarter a tick is 45.9375 frames, so ticks 32, 64 and 96 fall on
// frames 1470, 2940 and 4410.
const Bytes kThreeEvents = midiFile(0, 480,
                                    {concat({event(32, {0x90, 69, 100}), event(32, {0x80, 69, 0}),
                                             event(32, {0x90, 76, 100}), endOfTrack(64)})});

TEST(Render, EventsLandOnTheirExactFrameInsideTheirBlock)
{
    Instrument instrument;
    ASSERT_NE(instrument.record, nullptr);
    RenderSettings settings;
    settings.blockSize = 100;
    settings.tailSeconds = 0.1;
    instrument.render(parsed(kThreeEvents), settings);

    const auto& events = instrument.record->events;
    ASSERT_EQ(events.size(), 3u);
    const struct
    {
        int32_t processCall;
        int32_t deltaFrames;
        unsigned char status;
    } expected[] = {{14, 70, 0x90}, {29, 40, 0x80}, {44, 10, 0x90}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].processCall, expected[i].processCall);
        EXPECT_EQ(events[i].deltaFrames, expected[i].deltaFrames);
        EXPECT_EQ(events[i].midiData[0], expected[i].status);
    }
}

TEST(Render, OutputIsTheSameWhateverTheBlockSize)
{
    const MidiFile midi = parsed(kThreeEvents);
    RenderSettings settings;
    settings.tailSeconds = 0.05;
    std::vector<float> reference;
    for (int32_t block : {512, 1, 7, 64, 4410})
    {
        SCOPED_TRACE(block);
        Instrument instrument;
        settings.blockSize = block;
        const RenderedAudio audio = instrument.render(midi, settings);
        for (const auto& e : instrument.record->events)
            EXPECT_LT(e.deltaFrames, block);
        if (reference.empty())
            reference = audio.interleaved;
        else
            EXPECT_TRUE(audio.interleaved == reference);
    }
    // The note sounds from frame 1470 to 2940 and again from 4410.
    EXPECT_EQ(reference[2 * 1469], 0.0f);
    EXPECT_EQ(reference[2 * 1470], 0.0f); // sine phase 0
    EXPECT_NE(reference[2 * 1471], 0.0f);
    EXPECT_EQ(reference[2 * 2941], 0.0f);
    EXPECT_NE(reference[2 * 4412 + 1], 0.0f);
}

TEST(Render, TransportFollowsTheFilesTempoAndMetre)
{
    // 120 BPM, then 60 BPM from quarter 2; 3/4 from quarter 4.
    const MidiFile midi = parsed(midiFile(
        1, 480,
        {concat({tempoEvent(960, 1000000), event(960, {0xff, 0x58, 0x04, 3, 2, 24, 8}), endOfTrack(2400)})}));
    Instrument instrument;
    RenderSettings settings;
    settings.blockSize = 441;
    settings.tailSeconds = 0.0;
    instrument.render(midi, settings);

    const velto::host::TempoMap map(midi, 44100.0, 120.0);
    const auto& infos = instrument.record->timeInfos;
    ASSERT_GT(infos.size(), 500u);
    for (std::size_t k = 0; k < infos.size(); ++k)
    {
        SCOPED_TRACE(k);
        const TimeInfo& info = infos[k];
        const double start = 441.0 * static_cast<double>(k);
        const auto position = map.positionAt(start);
        ASSERT_EQ(info.samplePos, start);
        ASSERT_EQ(info.sampleRate, 44100.0);
        ASSERT_EQ(info.ppqPos, position.ppq);
        ASSERT_EQ(info.tempo, position.tempo);
        ASSERT_EQ(info.barStartPos, position.barStartPpq);
        ASSERT_EQ(info.timeSigNumerator, position.numerator);
        ASSERT_EQ(info.timeSigDenominator, 4);
        const int32_t valid = kTransportPlaying | kPpqPosValid | kTempoValid | kBarsValid | kTimeSigValid;
        ASSERT_EQ(info.flags, valid | (k == 0 ? kTransportChanged : 0));
    }
    // Spot values: quarter 3 is one second into the 60 BPM part; the 3/4 bars start at quarters 4 and 7.
    EXPECT_DOUBLE_EQ(infos[200].ppqPos, 3.0);
    EXPECT_EQ(infos[200].tempo, 60.0);
    EXPECT_EQ(infos[500].barStartPos, 4.0);
    EXPECT_EQ(infos[700].barStartPos, 7.0);
    EXPECT_EQ(infos[700].timeSigNumerator, 3);
}

TEST(Render, HostLifeCycleInOrderWithTheChunkBeforeResume)
{
    Instrument instrument;
    RenderSettings settings;
    settings.sampleRate = 48000;
    settings.blockSize = 256;
    settings.tailSeconds = 0.01;
    settings.useChunk = true;
    settings.chunk = {0x56, 0x00, 0x7f, 0xff};
    instrument.render(parsed(kThreeEvents), settings);

    std::vector<std::string> lifeCycle;
    for (const std::string& call : instrument.record->calls)
        lifeCycle.push_back(call);
    const std::vector<std::string> expected = {
        "open",   "setSampleRate 48000.0", "setBlockSize 256", "setChunk 4 0",
        "resume", "startProcess",          "stopProcess",      "suspend"};
    EXPECT_EQ(lifeCycle, expected);
    EXPECT_EQ(instrument.record->chunkReceived, settings.chunk);
}

TEST(Render, TimerTicksBeforeTheFirstBlockAndEveryFifthOfASecond)
{
    const MidiFile emptyPiece = parsed(midiFile(0, 480, {endOfTrack()}));
    for (int32_t block : {512, 44100, 100000})
    {
        SCOPED_TRACE(block);
        Instrument instrument;
        RenderSettings settings;
        settings.blockSize = block;
        settings.tailSeconds = 1.0; // 44100 frames: marks at 8820, 17640, 26460, 35280 and 44100
        instrument.render(emptyPiece, settings);
        EXPECT_EQ(instrument.record->timerTicks.load(), 6);
    }
}

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Render, SameInputsGiveTheSameFileBytes)
{
    TempDir dir;
    const MidiFile midi = parsed(kThreeEvents);
    RenderSettings settings;
    settings.tailSeconds = 0.2;
    for (auto format : {velto::host::WavFormat::Float32, velto::host::WavFormat::Pcm24})
    {
        std::vector<char> files[2];
        for (int i = 0; i < 2; ++i)
        {
            Instrument instrument;
            const RenderedAudio audio = instrument.render(midi, settings);
            const std::string path = dir.file("render" + std::to_string(i) + ".wav");
            std::string error;
            ASSERT_TRUE(velto::host::writeWav(path, audio, settings.sampleRate, format, error)) << error;
            files[i] = fileBytes(path);
        }
        EXPECT_GT(files[0].size(), 44u);
        EXPECT_TRUE(files[0] == files[1]);
    }
}

TEST(Render, WithoutATailTheRenderStillReachesTheLastEvent)
{
    // The note off sits on the end-of-track tick: frame 44100.
    const MidiFile midi = parsed(
        midiFile(0, 480, {concat({event(0, {0x90, 60, 1}), event(960, {0x80, 60, 0}), endOfTrack()})}));
    Instrument instrument;
    RenderSettings settings;
    settings.tailSeconds = 0.0;
    const RenderedAudio audio = instrument.render(midi, settings);
    EXPECT_EQ(audio.frames, 44101);
    ASSERT_EQ(instrument.record->events.size(), 2u);
    EXPECT_EQ(instrument.record->events[1].midiData[0], 0x80);
    EXPECT_EQ(instrument.record->events[1].processCall * settings.blockSize +
                  instrument.record->events[1].deltaFrames,
              44100);
}

// A plug-in linked into the test that asks its host, at each events call and each block, for its process
// level and its transport, and notes the thread it was called on.
struct ProcessCall
{
    bool events; // effProcessEvents, or else processReplacing
    bool playing;
    intptr_t level;
    std::thread::id thread;
};
std::vector<ProcessCall> sProcessCalls;
HostCallback sAskerHost = nullptr;
Descriptor sAsker{};

void noteProcessCall(Descriptor* effect, bool events)
{
    const auto* info =
        reinterpret_cast<const TimeInfo*>(sAskerHost(effect, audioMasterGetTime, 0, 0, nullptr, 0));
    sProcessCalls.push_back({events, info && (info->flags & kTransportPlaying) != 0,
                             sAskerHost(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0),
                             std::this_thread::get_id()});
}

Descriptor* enterAsker(HostCallback host)
{
    sAskerHost = host;
    sProcessCalls.clear();
    sAsker = {};
    sAsker.magic = kDescriptorMagic;
    sAsker.numOutputs = 2;
    sAsker.flags = effFlagsCanReplacing | effFlagsIsSynth;
    sAsker.dispatcher = [](Descriptor* effect, int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t
    {
        if (opcode == effProcessEvents)
            noteProcessCall(effect, true);
        return 0;
    };
    sAsker.processReplacing = [](Descriptor* effect, float**, float**, int32_t)
    { noteProcessCall(effect, false); };
    return &sAsker;
}

// An export as a command-line renderer runs it says that it renders offline from its first events to its last
// block, and that it plays in real time while it stands before; an export as a DAW runs it says nothing, and
// processes events and blocks on an audio thread of its own, so that the plug-in knows it only by its pace.
TEST(Render, AnExportSaysHowItProcessesAndADawsExportProcessesOnAThreadOfItsOwn)
{
    const struct
    {
        const char* name;
        bool daw;
        double realTimeBefore;
        intptr_t standingLevel; // while the transport stands before the export
        intptr_t exportLevel;   // events and blocks of the export
    } cases[] = {
        {"command-line export", false, 0.0, -1, kProcessLevelOffline},
        {"command-line export after real-time play", false, 0.05, kProcessLevelRealtime,
         kProcessLevelOffline},
        {"DAW's export", true, 0.0, -1, kProcessLevelUnknown},
        {"DAW's export after real-time play", true, 0.05, kProcessLevelUnknown, kProcessLevelUnknown},
    };
    const MidiFile midi = parsed(kThreeEvents);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        HostContext context;
        context.setDrivesTimer(false);
        std::string error;
        auto plugin = LoadedPlugin::enter(&enterAsker, context, error);
        ASSERT_TRUE(plugin) << error;
        RenderSettings settings;
        settings.tailSeconds = 0.0;
        settings.exportLike = true;
        settings.daw = c.daw;
        settings.realTimeBefore = c.realTimeBefore;
        RenderedAudio audio;
        ASSERT_TRUE(velto::host::render(*plugin, context, midi, settings, audio, error)) << error;

        const std::thread::id loader = std::this_thread::get_id();
        int standing = 0;
        int events = 0;
        for (std::size_t i = 0; i < sProcessCalls.size(); ++i)
        {
            SCOPED_TRACE("call " + std::to_string(i));
            const ProcessCall& call = sProcessCalls[i];
            standing += call.playing ? 0 : 1;
            events += call.events ? 1 : 0;
            EXPECT_EQ(call.level, call.playing ? c.exportLevel : c.standingLevel);
            EXPECT_EQ(call.thread, sProcessCalls.front().thread) << "events and blocks on one thread";
            if (c.daw)
                EXPECT_NE(call.thread, loader) << "a DAW processes on its engine's own thread";
            else
                EXPECT_EQ(call.thread, loader);
        }
        // The stand's 2205 frames in blocks of 512, then the export's blocks, with the three events of the
        // file in three of them.
        EXPECT_EQ(standing, c.realTimeBefore > 0.0 ? 5 : 0);
        EXPECT_EQ(events, 3);
        EXPECT_EQ(static_cast<int64_t>(sProcessCalls.size()), standing + events + (audio.frames + 511) / 512);
    }
}

TEST(Render, RefusesAPieceLongerThanAnHour)
{
    // Three delta times of 2^28 - 1 ticks at 480 per quarter and 120 BPM: far beyond an hour.
    const MidiFile midi =
        parsed(midiFile(0, 480,
                        {concat({event(0x0fffffff, {0x90, 60, 1}), event(0x0fffffff, {0x80, 60, 0}),
                                 endOfTrack(0x0fffffff)})}));
    Instrument instrument;
    RenderedAudio audio;
    std::string error;
    EXPECT_FALSE(
        velto::host::render(*instrument.plugin, instrument.context, midi, RenderSettings{}, audio, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
