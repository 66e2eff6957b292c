// A program picked again and again with bank select and a program change, its keys played after each pick,
// rendered by velto-host through the built plug-in as a host that drives the timer plays it. Every pick
// sounds as the first, but for the variation that each load draws anew for every voice (the program's
// "Vintage Effect": a slight detune, the spread of its envelope times, levels and LFO rates, the depth of its
// filter envelope): with that variation at 0, the picks' levels of every half-second window while the keys
// are held lie within 0.5 dB; with the program's own, a sound that decays decays a little differently at each
// load.
#include "integration/timed_part.h"

#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::bankAndProgram;
using test::keysHeld;
using test::TimedPart;

constexpr int kPicks = 6; // enough loads for what moves a little at each load to move far
constexpr double kPickEvery = 4.0;
constexpr double kKeysAfter = 0.5; // seconds from a pick to its keys
constexpr double kHeld = 3.0;
constexpr double kWindow = 0.5;
constexpr double kFirstWindow = 0.05; // seconds after the keys
constexpr double kAudible = -60.0;    // dBFS: quieter windows of the first pick are not compared
constexpr double kSameLevel = 0.5;    // dB

struct Program
{
    const char* name;
    int msb, lsb, number;
    std::vector<int> keys;
    bool variationHeard; // the variation that each load draws shows in the level
};

/// A copy of the built bundle whose factory programs draw no variation at their loads: the detune of each
/// (the "Vintage Effect") stands at 0, so whatever a load draws for the voices changes nothing.
class BundleWithoutVariation
{
public:
    BundleWithoutVariation()
    {
        namespace fs = std::filesystem;
        const fs::path bundle = fs::path(velto::build::kPluginModule).parent_path();
        fs::copy_file(velto::build::kPluginModule, module());
        fs::create_directory_symlink(bundle / "Resources", folder_.file("Resources"));
        const fs::path factory = folder_.file("Factory");
        fs::copy(bundle / "Factory", factory, fs::copy_options::recursive);
        for (const fs::directory_entry& entry : fs::directory_iterator(factory))
        {
            if (entry.path().extension() == ".prt")
            {
                EXPECT_TRUE(withoutVariation(entry.path())) << entry.path();
            }
        }
    }

    std::string module() const { return folder_.file("Velto.so"); }

private:
    /// Sets the program's detune to 0; false when the body has no detune line.
    static bool withoutVariation(const std::filesystem::path& body)
    {
        std::ifstream in(body);
        std::ostringstream out;
        bool found = false;
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind("!DETUNE#", 0) == 0)
            {
                line = "!DETUNE#1#0.000000e+00#";
                found = true;
            }
            out << line << '\n';
        }
        in.close();
        std::ofstream(body, std::ios::trunc) << out.str();
        return found;
    }

    test::TempDir folder_;
};

/// The program picked kPicks times, its keys held after each pick.
TimedPart picksOf(const Program& p)
{
    TimedPart part;
    for (int pick = 0; pick < kPicks; ++pick)
    {
        const double at = pick * kPickEvery;
        part = part + bankAndProgram(at, p.msb, p.lsb, p.number);
        for (const int key : p.keys)
            part = part + keysHeld(at + kKeysAfter, kHeld, {key});
    }
    return part;
}

/// The level of each window while the keys of each pick are held, dBFS: [pick][window].
std::vector<std::vector<double>> windowLevels(const factory::Stereo& audio)
{
    std::vector<std::vector<double>> levels(kPicks);
    for (int pick = 0; pick < kPicks; ++pick)
    {
        const double keys = pick * kPickEvery + kKeysAfter;
        for (double from = keys + kFirstWindow; from + kWindow <= keys + kHeld; from += kWindow)
            levels[static_cast<std::size_t>(pick)].push_back(factory::rmsDb(audio, from, from + kWindow));
    }
    return levels;
}

/// How far apart the picks' levels of each window lie (the loudest pick's less the quietest's), dB; 0 for
/// the windows where the first pick is quieter than kAudible.
std::vector<double> spreads(const std::vector<std::vector<double>>& levels)
{
    std::vector<double> spread(levels[0].size(), 0.0);
    for (std::size_t w = 0; w < spread.size(); ++w)
    {
        if (levels[0][w] <= kAudible)
            continue;
        double low = levels[0][w];
        double high = low;
        for (const std::vector<double>& pick : levels)
        {
            low = std::min(low, pick[w]);
            high = std::max(high, pick[w]);
        }
        spread[w] = high - low;
    }
    return spread;
}

host::RenderSettings settings()
{
    host::RenderSettings s;
    s.sampleRate = 44100;
    s.blockSize = 512;
    s.tailSeconds = 0.0;
    return s;
}

TEST(ProgramRepick, EveryPickSoundsAsTheFirstButForTheVariationEachLoadDraws)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const Program programs[] = {
        // Hard sync: the second oscillator's cycles restart with the first one's.
        {"Sync Punch Bass", 1, 3, 2, {36}, false},
#ifdef VELTO_FACTORY_SOUND_CHECK // where the plug-in plays at speed
        {"Soft Felt Keys", 5, 0, 1, {48, 55, 60, 64}, true},
        {"Marimba Pluck", 8, 0, 0, {60, 64, 67}, true},
#endif
    };
    const BundleWithoutVariation noVariation;
    for (const Program& p : programs)
    {
        SCOPED_TRACE(velto::test::rowTrace(programs, p));
        SCOPED_TRACE(p.name);
        const TimedPart part = picksOf(p);

        const test::PlayedPart fixed = test::playPart(part, settings(), noVariation.module());
        ASSERT_EQ(fixed.programName, p.name);
        const std::vector<double> same = spreads(windowLevels(fixed.audio));
        for (std::size_t w = 0; w < same.size(); ++w)
            EXPECT_LE(same[w], kSameLevel) << "dB without the variation, window " << w;

        const test::PlayedPart stored = test::playPart(part, settings());
        ASSERT_EQ(stored.programName, p.name);
        const std::vector<double> own = spreads(windowLevels(stored.audio));
        const double largest = *std::max_element(own.begin(), own.end());
        if (p.variationHeard)
        {
            EXPECT_GT(largest, 0.1) << "dB: each load draws the voices' variation anew";
        }
        else
        {
            EXPECT_LT(largest, kSameLevel) << "dB with the program's own variation";
        }
    }
}

} // namespace
} // namespace velto
