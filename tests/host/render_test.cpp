// Rendering a MIDI file through an instrument: event frames, transport, life-cycle, driven timer, and
// byte-identical output.
#include "host/midi_bytes.h"
#include "platform/vst2/test_instrument_record.h"

#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "velto-host/renderer.h"
#include "velto-host/tempo_map.h"
#include "velto-host/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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

// A tick the instrument asks for (the test instrument asks at a program change) runs at once, outside the
// schedule.
TEST(Render, ATickAskedForRunsAtOnce)
{
    const MidiFile withChange = parsed(midiFile(0, 480, {concat({event(0, {0xC0, 5}), endOfTrack()})}));
    Instrument instrument;
    RenderSettings settings;
    settings.tailSeconds = 1.0;
    instrument.render(withChange, settings);
    EXPECT_EQ(instrument.record->timerTicks.load(), 7) << "the six of the schedule and the one asked for";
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
