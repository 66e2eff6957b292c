#include "plugin_bench.h"

#include "platform/system/folders.h"
#include "support/build_paths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace velto::bench
{

std::unique_ptr<CVelto> makePlugin(const std::string& configName, vst2::HostCallback host, double rate)
{
    const std::string config = std::filesystem::temp_directory_path() / configName;
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    platform::setBundleFolderOverride(velto::build::kBundleDir);
    auto plugin = std::make_unique<CVelto>(host);
    vst2::Descriptor* d = plugin->getDescriptor();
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

} // namespace velto::bench
