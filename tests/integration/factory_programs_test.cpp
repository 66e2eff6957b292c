// Every factory program of the built bundle, picked the way a host picks it (bank select and program change),
// plays a chord: finite samples below full scale, a level within the bank's band, no DC offset, and silence
// soon after the release.
#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "integration/private_module.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kRate = 22050;
constexpr double kTempo = 120.0;
// Held for two beats at 120 BPM, long enough for the slowest attack and for arpeggios and sequences to run.
constexpr double kHoldSeconds = 1.0;
constexpr double kTailSeconds = 1.75;
// The bank's band: the held chord's RMS lies within 6 dB of -20 dBFS.
constexpr double kTargetRmsDb = -20.0;
constexpr double kRmsBandDb = 6.0;
constexpr double kMaxDc = 1e-3;
// A program without echoes is silent (below -90 dBFS) from 1.5 s after the release; one with the delay on
// rings out with its echoes, which must fall by at least 30 dB over the tail.
constexpr double kSilentAfterSeconds = 1.5;
constexpr double kSilenceDb = -90.0;
constexpr double kEchoFallDb = 30.0;

const std::vector<uint8_t> kChord = {48, 55, 60, 64};

struct FactoryProgram
{
    int number = 0;
    std::string name, type, style;
    bool echoes = false;
    int msb = 0, lsb = 0, program = 0;
};

std::string bundleFactory()
{
    return std::filesystem::path(VELTO_PLUGIN_MODULE).parent_path().string() + "/Factory/";
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of "!KEY#value#" in an information file.
std::string field(const std::string& info, const std::string& key)
{
    const std::string start = "!" + key + "#";
    const auto at = info.find(start);
    if (at == std::string::npos)
        return {};
    const auto from = at + start.size();
    return info.substr(from, info.find('#', from) - from);
}

// The programs with their host positions under the plug-in's first grouping: types, then styles, then names,
// each in byte order.
std::vector<FactoryProgram> factoryPrograms()
{
    std::vector<FactoryProgram> programs;
    for (int n = 0; n < 1000; ++n)
    {
        char base[32];
        std::snprintf(base, sizeof base, "preset%04d", n);
        const std::string info = readText(bundleFactory() + base + ".inf");
        if (info.empty())
            break;
        FactoryProgram p;
        p.number = n;
        p.name = field(info, "NOM_PRESET");
        p.type = field(info, "NOM_TYPE");
        p.style = field(info, "NOM_GENRE");
        p.echoes =
            readText(bundleFactory() + base + ".prt").find("!DELAY_ON#1#1.000000e+00#") != std::string::npos;
        programs.push_back(p);
    }
    std::vector<FactoryProgram*> order;
    for (FactoryProgram& p : programs)
        order.push_back(&p);
    std::sort(order.begin(), order.end(),
              [](const FactoryProgram* a, const FactoryProgram* b)
              { return std::tie(a->type, a->style, a->name) < std::tie(b->type, b->style, b->name); });
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        if (i == 0)
            continue;
        const FactoryProgram& prev = *order[i - 1];
        FactoryProgram& p = *order[i];
        if (p.type != prev.type)
        {
            p.msb = prev.msb + 1;
            continue;
        }
        p.msb = prev.msb;
        p.lsb = p.style != prev.style ? prev.lsb + 1 : prev.lsb;
        p.program = p.style != prev.style ? 0 : prev.program + 1;
    }
    return programs;
}

uint32_t be32(uint32_t v)
{
    return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

// A type-0 file: the chord at tick 0, released after seconds at 120 BPM (480 ticks a quarter).
host::MidiFile chordFile(double seconds)
{
    std::vector<uint8_t> track;
    for (uint8_t note : kChord)
        track.insert(track.end(), {0x00, 0x90, note, 100});
    const auto ticks = static_cast<uint32_t>(seconds * 2 * 480);
    track.insert(track.end(),
                 {static_cast<uint8_t>(0x80 | (ticks >> 7)), static_cast<uint8_t>(ticks & 0x7f)});
    track.insert(track.end(), {0x80, kChord[0], 0});
    for (std::size_t i = 1; i < kChord.size(); ++i)
        track.insert(track.end(), {0x00, 0x80, kChord[i], 0});
    track.insert(track.end(), {0x00, 0xff, 0x2f, 0x00});
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k'};
    const uint32_t size = be32(static_cast<uint32_t>(track.size()));
    const auto* sizeBytes = reinterpret_cast<const uint8_t*>(&size);
    bytes.insert(bytes.end(), sizeBytes, sizeBytes + 4);
    bytes.insert(bytes.end(), track.begin(), track.end());
    host::MidiFile midi;
    std::string error;
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

double dbOf(double x)
{
    return x > 0.0 ? 20.0 * std::log10(x) : -400.0;
}

TEST(FactoryPrograms, EachPlaysAChordAtTheBankLevelAndFallsSilent)
{
    const std::vector<FactoryProgram> programs = factoryPrograms();
    ASSERT_GE(programs.size(), 65u);
    const host::MidiFile chord = chordFile(kHoldSeconds);
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The levels depend on the shared random generators: a fresh module plays the same after any test.
    const test::PrivateModule module(VELTO_PLUGIN_MODULE);

    double quietest = 0.0;
    double loudest = -400.0;
    for (const FactoryProgram& p : programs)
    {
        if (p.number == 0)
            continue; // the init program selects no waveform
        SCOPED_TRACE(p.name);
        host::HostContext context;
        std::string error;
        auto plugin = host::LoadedPlugin::load(module.path(), context, error);
        ASSERT_TRUE(plugin) << error;
        host::RenderSettings settings;
        settings.sampleRate = kRate;
        settings.tempo = kTempo;
        settings.tailSeconds = kTailSeconds;
        settings.program = p.program;
        settings.bankMsb = p.msb;
        settings.bankLsb = p.lsb;
        host::RenderedAudio audio;
        ASSERT_TRUE(host::render(*plugin, context, chord, settings, audio, error)) << error;
        char name[256] = {};
        plugin->dispatch(vst2::effGetProgramName, 0, 0, name);
        plugin->close();
        EXPECT_EQ(std::string(name), p.name.substr(0, std::strlen(name)))
            << "the host's pick loads the program";
        EXPECT_GT(std::strlen(name), 0u);

        const auto release = static_cast<std::size_t>(kHoldSeconds * kRate);
        const std::vector<float>& s = audio.interleaved;
        double peak = 0.0, sum = 0.0, squares = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            finite = finite && std::isfinite(s[i]);
            peak = std::max(peak, static_cast<double>(std::fabs(s[i])));
            sum += s[i];
            if (i < 2 * release)
                squares += static_cast<double>(s[i]) * s[i];
        }
        ASSERT_TRUE(finite);
        EXPECT_LT(dbOf(peak), 0.0);
        const double rms = dbOf(std::sqrt(squares / static_cast<double>(2 * release)));
        EXPECT_NEAR(rms, kTargetRmsDb, kRmsBandDb);
        quietest = std::min(quietest, rms);
        loudest = std::max(loudest, rms);
        EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), kMaxDc);

        const auto peakOf = [&](double from, double to)
        {
            double m = 0.0;
            const auto a = std::min(s.size(), 2 * (release + static_cast<std::size_t>(from * kRate)));
            const auto b = std::min(s.size(), 2 * (release + static_cast<std::size_t>(to * kRate)));
            for (std::size_t i = a; i < b; ++i)
                m = std::max(m, static_cast<double>(std::fabs(s[i])));
            return dbOf(m);
        };
        if (p.echoes)
            EXPECT_LT(peakOf(kTailSeconds - 0.25, kTailSeconds), peakOf(0.0, 0.25) - kEchoFallDb);
        else
            EXPECT_LT(peakOf(kSilentAfterSeconds, kTailSeconds), kSilenceDb);
    }
    EXPECT_LT(loudest - quietest, 2 * kRmsBandDb);
    std::printf("held-chord RMS across the bank: %.1f to %.1f dBFS\n", quietest, loudest);
}

} // namespace
} // namespace velto
