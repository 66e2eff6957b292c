#include "bench_cases.h"

#include "platform/vst2/abi.h"

#include <cstdio>
#include <cstdlib>

namespace velto::bench
{
namespace
{

constexpr int32_t kPpq = 480;
constexpr int32_t kLowestNote = 36; // C2
constexpr int32_t kNoteStep = 3;    // minor thirds
constexpr uint8_t kVelocity = 100;

constexpr int32_t kParamSawOscillator1 = 111;
constexpr int32_t kParamVoiceCount = 221; // stored voices - 1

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

host::MidiFile midiOf(const std::vector<uint8_t>& events)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kPpq >> 8, kPpq & 0xFF};
    const auto size = static_cast<uint32_t>(events.size());
    file.insert(file.end(),
                {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    file.insert(file.end(), events.begin(), events.end());
    host::MidiFile midi;
    std::string error;
    if (!midi.parse(file.data(), file.size(), error))
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    return midi;
}

} // namespace

const std::vector<BenchCase>& benchCases()
{
    // The init program selects no waveform: oscillator 1's saw is switched on, and all sixteen voices are
    // allowed (the program holds eight). Once the factory bank's preset 0 sounds, this case becomes
    // {"Init", 0, 0, 0, {{kParamVoiceCount, 15.0f}}}.
    static const std::vector<BenchCase> cases = {
        {"Init program, saw", -1, -1, -1, {{kParamSawOscillator1, 1.0f}, {kParamVoiceCount, 15.0f}}},
        {"Stacked Layer Pad", 7, 1, 1, {}},
        {"Octave Brass Stack", 2, 3, 0, {}},
        {"Bowed Glass Strings", 2, 0, 0, {}},
    };
    return cases;
}

host::MidiFile heldNotes(int32_t notes, double seconds, bool release)
{
    std::vector<uint8_t> events;
    for (int32_t i = 0; i < notes; ++i)
    {
        appendVariable(events, 0);
        events.insert(events.end(), {0x90, static_cast<uint8_t>(kLowestNote + kNoteStep * i), kVelocity});
    }
    const auto hold = static_cast<uint32_t>(seconds * kTempo / 60.0 * kPpq);
    if (release)
        for (int32_t i = 0; i < notes; ++i)
        {
            appendVariable(events, i == 0 ? hold : 0);
            events.insert(events.end(), {0x80, static_cast<uint8_t>(kLowestNote + kNoteStep * i), 0});
        }
    appendVariable(events, release ? 0 : hold);
    events.insert(events.end(), {0xFF, 0x2F, 0x00});
    return midiOf(events);
}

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
    return {bytes, bytes + size};
}

host::RenderSettings renderSettings(const std::vector<uint8_t>& state)
{
    host::RenderSettings settings;
    settings.tempo = kTempo;
    settings.tailSeconds = 0.0;
    settings.useChunk = !state.empty();
    settings.chunk = state;
    return settings;
}

} // namespace velto::bench
