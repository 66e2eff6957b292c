// Fuzzes the plug-in as hosts drive it: the input is a stream of host calls through the descriptor —
// MIDI event lists, blocks of 0 to 4096 frames, sample-rate and block-size changes, suspend and resume,
// program changes, parameter changes and reads, text requests into buffers of their exact limits, private
// requests, state save and restore, transport changes and timer ticks. Every block must come out finite.
// One plug-in serves the whole run, as a host keeps an instance: each input starts from the same state, rate
// and block size, but whatever a restore leaves behind carries over to the next input. So a finding may need
// the inputs before it: with VELTO_FUZZ_HISTORY set, every input is kept for host_stream_replay.
#include "fuzz_support.h"
#include "input_history.h"

#include "platform/system/background_work.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace velto;

constexpr float kRates[] = {22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
constexpr int32_t kParameterSpan = 600; // past the last parameter, to reach the refusals too
constexpr int32_t kMaxEvents = 64;
constexpr int32_t kPrivateRequests = 20; // opcodes -1 to -20

// Text requests get a heap buffer of exactly the host's limit plus the terminator, so that any write
// past it is caught.
void textRequest(int32_t opcode, int32_t index, std::size_t limit)
{
    std::vector<char> text(limit + 1, '\0');
    fuzz::dispatch(opcode, index, 0, text.data());
    if (std::memchr(text.data(), '\0', text.size()) == nullptr)
        std::abort(); // the text must end inside the buffer
}

void sendEvents(fuzz::ByteReader& in, int32_t blockSize)
{
    const int32_t count = in.byte() % (kMaxEvents + 1);
    std::vector<vst2::MidiEvent> events(static_cast<std::size_t>(count));
    vst2::EventListStorage<kMaxEvents> list;
    for (int32_t i = 0; i < count; ++i)
    {
        vst2::MidiEvent& e = events[static_cast<std::size_t>(i)];
        e = {};
        const uint8_t kind = in.byte();
        // Mostly MIDI; now and then a type the plug-in does not know, which it must pass over.
        e.type = (kind & 0x0f) != 0 ? vst2::kMidiEventType : kind >> 4;
        e.byteSize = static_cast<int32_t>(sizeof(vst2::MidiEvent));
        // Mostly inside the coming block, as the interface says; sometimes anywhere.
        const uint16_t delta = in.u16();
        e.deltaFrames = (delta & 0x8000) != 0 ? static_cast<int16_t>(delta) : delta % (blockSize + 1);
        e.midiData[0] = in.byte();
        e.midiData[1] = in.byte();
        e.midiData[2] = in.byte();
        e.detune = static_cast<int8_t>(in.byte());
        list.events[i] = reinterpret_cast<vst2::Event*>(&e);
    }
    list.numEvents = count;
    fuzz::dispatch(vst2::effProcessEvents, 0, 0, list.list());
}

void hostTransport(fuzz::ByteReader& in)
{
    vst2::TimeInfo& t = fuzz::hostTime();
    t.flags = static_cast<int32_t>(in.u32());
    t.tempo = in.u16() / 100.0; // 0 to 655 BPM
    const double ppq = in.anyDouble();
    t.ppqPos = std::isfinite(ppq) ? ppq : 0.0;
    t.barStartPos = std::floor(t.ppqPos);
    t.samplePos = static_cast<double>(in.u32());
    t.timeSigNumerator = static_cast<int8_t>(in.byte());
    t.timeSigDenominator = static_cast<int8_t>(in.byte());
}

// Far beyond any range, just past the usual one, and the largest float.
constexpr float kExtremeValues[] = {1e30f, -1e30f, 2.0f, -1.0f, 3.4e38f, -3.4e38f};

float parameterValue(fuzz::ByteReader& in)
{
    const uint8_t how = in.byte();
    if (how < 208)
        return in.u16() / 65535.0f; // what hosts send: 0 to 1
    if (how < 224)
        return kExtremeValues[in.byte() % std::size(kExtremeValues)];
    return in.anyFloat(); // and what a broken automation lane may send
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::recordInput("host_stream", data, size);
    CVelto& plugin = fuzz::plugin();
    static const std::vector<unsigned char> initialState = []
    {
        void* image = nullptr;
        const intptr_t length = fuzz::dispatch(vst2::effGetChunk, 0, 0, &image);
        const auto* bytes = static_cast<const unsigned char*>(image);
        return std::vector<unsigned char>(bytes, bytes + length);
    }();
    // Each input starts from the same state, rate and block size.
    std::vector<unsigned char> start = initialState;
    fuzz::dispatch(vst2::effMainsChanged, 0, 0);
    fuzz::dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    fuzz::dispatch(vst2::effSetBlockSize, 0, 512);
    fuzz::dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(start.size()), start.data());
    fuzz::dispatch(vst2::effMainsChanged, 0, 1);
    int32_t blockSize = 512;

    fuzz::ByteReader in(data, size);
    for (int step = 0; step < 256 && !in.empty(); ++step)
    {
        switch (in.byte() % 16)
        {
        case 0:
            sendEvents(in, blockSize);
            break;
        case 1:
        case 2:
        {
            const int32_t frames = in.u16() % (fuzz::kMaxBlock + 1);
            if (!fuzz::render(frames))
                std::abort(); // a block that is not finite
            break;
        }
        case 3:
        {
            const uint8_t pick = in.byte();
            const float rate =
                pick < 200 ? kRates[pick % std::size(kRates)] : static_cast<float>(8000 + in.u32() % 376001);
            fuzz::dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
            break;
        }
        case 4:
            blockSize = in.u16() % (fuzz::kMaxBlock + 1);
            fuzz::dispatch(vst2::effSetBlockSize, 0, blockSize);
            break;
        case 5:
            fuzz::dispatch(vst2::effMainsChanged, 0, in.byte() & 1);
            break;
        case 6:
            fuzz::dispatch(vst2::effSetProgram, 0, static_cast<int16_t>(in.u16()));
            break;
        case 7:
        {
            const int32_t opcode = -1 - in.byte() % kPrivateRequests;
            const int32_t index = static_cast<int16_t>(in.u16());
            const float opt = parameterValue(in);
            std::array<char, vst2::kTextScratchLength> text{};
            const char* answer = nullptr;
            float delay = 0.0f;
            void* ptr = nullptr;
            switch (opcode)
            {
            case -10:
                ptr = &delay;
                break;
            case -11:
            case -12:
                ptr = &answer;
                break;
            case -14:
            case -15:
                text[static_cast<std::size_t>(in.byte()) % text.size()] = '\0';
                ptr = text.data();
                break;
            default:
                break;
            }
            fuzz::dispatch(opcode, index, 0, ptr, opt);
            if (answer != nullptr && std::memchr(answer, '\0', 256) == nullptr)
                std::abort();
            break;
        }
        case 8:
        {
            const int32_t index = in.u16() % kParameterSpan - 5;
            vst2::Descriptor* d = plugin.getDescriptor();
            d->setParameter(d, index, parameterValue(in));
            break;
        }
        case 9:
        {
            const int32_t index = in.u16() % kParameterSpan - 5;
            vst2::Descriptor* d = plugin.getDescriptor();
            (void)d->getParameter(d, index);
            textRequest(vst2::effGetParamName, index, vst2::kMaxParamTextChars);
            textRequest(vst2::effGetParamLabel, index, vst2::kMaxParamTextChars);
            textRequest(vst2::effGetParamDisplay, index, vst2::kMaxParamTextChars);
            auto properties = std::make_unique<vst2::ParameterProperties>();
            fuzz::dispatch(vst2::effGetParameterProperties, index, 0, properties.get());
            break;
        }
        case 10:
        {
            textRequest(vst2::effGetProgramName, 0, vst2::kMaxProgramNameChars);
            const int32_t index = static_cast<int16_t>(in.u16());
            std::vector<char> text(vst2::kMaxProgramNameChars + 1, '\0');
            fuzz::dispatch(vst2::effGetProgramNameIndexed, index, -1, text.data());
            if (std::memchr(text.data(), '\0', text.size()) == nullptr)
                std::abort();
            break;
        }
        case 11:
        {
            void* image = nullptr;
            const intptr_t length = fuzz::dispatch(vst2::effGetChunk, in.byte() & 1, 0, &image);
            const auto* bytes = static_cast<const unsigned char*>(image);
            std::vector<unsigned char> saved(bytes, bytes + length);
            fuzz::dispatch(vst2::effSetChunk, in.byte() & 1, static_cast<intptr_t>(saved.size()),
                           saved.data());
            break;
        }
        case 12:
            fuzz::tick(1 + in.byte() % 12);
            break;
        case 13:
            fuzz::dispatch(in.byte() & 1 ? vst2::effStartProcess : vst2::effStopProcess);
            break;
        case 14:
            hostTransport(in);
            break;
        case 15:
        {
            std::array<char, 64> name{};
            for (char& c : name)
                c = static_cast<char>(in.byte());
            name.back() = '\0';
            fuzz::dispatch(vst2::effCanDo, 0, 0, name.data());
            fuzz::dispatch(vst2::effSetProgramName, 0, 0, name.data());
            fuzz::dispatch(vst2::effSetBypass, 0, in.byte() & 1);
            break;
        }
        }
    }
    // A restore asks for its programs to be read into memory on the background thread; no read is under way
    // when the fuzzer counts what the input left allocated.
    platform::BackgroundWork::finishPosted();
    return 0;
}
