/*
 * Helpers that the plug-in benchmarks share: a user library written from the built bundle's
 * factory presets, a favourites text marking all of it, an instance made and switched on as a host
 * makes it, and MIDI packed into one effProcessEvents call. userFolderWithLibrary reads each
 * factory preset once, writes kLibraryPresets copies whose information userInformation rewrites,
 * then marks them all with markLines(1). userInformation and markLines derive a copy's identifier
 * from its index in the same way, so every mark names a copy that was written.
 */
#include "plugin_bench.h"

#include "platform/system/folders.h"
#include "support/build_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

namespace velto::bench
{
namespace
{

// Copies take their bank from the index modulo 50: copy 57 goes to "Bank 7".
constexpr int kBanks = 50;
constexpr int kFirstIdentifier = 700000000;

} // namespace

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string userInformation(const std::string& factory, int number, bool ownAuthors)
{
    // Number 1001 is copy 0 with identifier 700000000; number 6000 is copy 4999 with identifier
    // 700004999.
    const int copy = number - kFirstLibraryPreset;
    // The capture keeps the factory name and appends the copy's index, so every copy's name
    // differs from its source's.
    std::string text = std::regex_replace(factory, std::regex("!NOM_PRESET#([^#]*)#"),
                                          "!NOM_PRESET#$1 " + std::to_string(copy) + "#");
    text = std::regex_replace(text, std::regex("!NOM_BANQUE#[^#]*#"),
                              "!NOM_BANQUE#Bank " + std::to_string(copy % kBanks) + "#");
    text = std::regex_replace(text, std::regex("!IDENTIFICATEUR#[^#]*#"),
                              "!IDENTIFICATEUR#" + std::to_string(kFirstIdentifier + copy) + "#");
    if (ownAuthors)
    {
        text = std::regex_replace(text, std::regex("!NOM_AUTEUR#[^#]*#"),
                                  "!NOM_AUTEUR#Author " + std::to_string(copy) + "#");
        text = std::regex_replace(text, std::regex("!NOM_PROJET#[^#]*#"),
                                  "!NOM_PROJET#Project " + std::to_string(copy) + "#");
    }
    // Every copy gets 00 in this field, whatever its factory preset held.
    text = std::regex_replace(text, std::regex("!USINE#[^#]*#"), "!USINE#00#");
    return std::regex_replace(text, std::regex("!NUMERO_PRESET#[^#]*#"),
                              "!NUMERO_PRESET#" + std::to_string(number) + "#");
}

std::string markLines(int mark)
{
    std::string text = "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n";
    // Each line holds number, identifier and mark; the identifier follows the rule in
    // userInformation, so preset 1001's line carries 700000000.
    for (int copy = 0; copy < kLibraryPresets; ++copy)
        text += "!NUM#" + std::to_string(kFirstLibraryPreset + copy) + "#" +
                std::to_string(kFirstIdentifier + copy) + "#" + std::to_string(mark) + "#\n";
    return text;
}

std::string userFolderWithLibrary(const std::string& config, bool ownAuthors)
{
    namespace fs = std::filesystem;
    const fs::path user = fs::path(config) / "Dorn-lab/Velto/User";
    const fs::path factory = fs::path(velto::build::kBundleDir) / "Factory";
    fs::create_directories(user / "Sequencer");
    std::vector<std::pair<std::string, std::string>> sources; // information and body of each factory preset
    // Factory presets are read from preset0000 upwards until the first missing .inf file.
    for (int n = 0;; ++n)
    {
        char base[24];
        std::snprintf(base, sizeof base, "preset%04d", n);
        if (!fs::exists(factory / (std::string(base) + ".inf")))
            break;
        sources.emplace_back(readWhole(factory / (std::string(base) + ".inf")),
                             readWhole(factory / (std::string(base) + ".prt")));
    }
    // With no factory preset found, the empty check stops the loop before the modulo by zero, and
    // only the favourites file is written.
    for (int copy = 0; copy < kLibraryPresets && !sources.empty(); ++copy)
    {
        const int number = kFirstLibraryPreset + copy;
        char base[24];
        std::snprintf(base, sizeof base, "preset%04d", number);
        // Copies cycle through the sources: with 65 factory presets, copy 65 repeats preset 0.
        const auto& source = sources[static_cast<std::size_t>(copy) % sources.size()];
        std::ofstream(user / (std::string(base) + ".inf"))
            << userInformation(source.first, number, ownAuthors);
        std::ofstream(user / (std::string(base) + ".prt")) << source.second;
    }
    std::ofstream(user / "Favorite") << markLines(1);
    // The trailing separator lets callers append file names such as "Modif" directly.
    return user.string() + "/";
}

std::unique_ptr<CVelto> makePlugin(const std::string& configName, vst2::HostCallback host, double rate)
{
    const std::string config = std::filesystem::temp_directory_path() / configName;
    std::filesystem::create_directories(config);
    // setenv overwrites any earlier value, and both settings stay for the rest of the process, so
    // instances made later use this folder too.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    platform::setBundleFolderOverride(velto::build::kBundleDir);
    auto plugin = std::make_unique<CVelto>(host);
    vst2::Descriptor* d = plugin->getDescriptor();
    // The sample rate is set before effMainsChanged switches the instance on.
    d->dispatcher(d, vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    d->dispatcher(d, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    return plugin;
}

void sendMidi(CVelto& plugin, const std::vector<std::array<unsigned char, 3>>& messages)
{
    std::vector<vst2::MidiEvent> events;
    for (const auto& m : messages)
        events.push_back(
            {vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {m[0], m[1], m[2], 0}, 0, 0, 0, 0});
    // The block's first word holds the count and the second stays null; the pointers follow, and
    // events stays alive until the dispatcher call returns.
    std::vector<vst2::Event*> words(2 + events.size(), nullptr);
    const auto count = static_cast<int32_t>(events.size());
    std::memcpy(words.data(), &count, sizeof count);
    for (std::size_t i = 0; i < events.size(); ++i)
        words[2 + i] = reinterpret_cast<vst2::Event*>(&events[i]);
    vst2::Descriptor* d = plugin.getDescriptor();
    d->dispatcher(d, vst2::effProcessEvents, 0, 0, words.data(), 0.0f);
}

std::vector<std::array<unsigned char, 3>> chordMessages(const std::vector<unsigned char>& keys, bool on)
{
    std::vector<std::array<unsigned char, 3>> messages;
    for (unsigned char key : keys)
        messages.push_back(
            {static_cast<unsigned char>(on ? 0x90 : 0x80), key, static_cast<unsigned char>(on ? 100 : 0)});
    return messages;
}

bool bothSidesSound(const std::vector<float>& left, const std::vector<float>& right)
{
    // 1e-6 in amplitude is -120 dBFS.
    const auto loud = [](float v) { return std::fabs(v) >= 1.0e-6f; };
    return std::any_of(left.begin(), left.end(), loud) && std::any_of(right.begin(), right.end(), loud);
}

} // namespace velto::bench
