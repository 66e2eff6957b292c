// What the plug-in's benchmarks share: an instance on the built bundle made as a host makes it, and MIDI sent
// as a host sends it.
#pragma once

#include "plugin/velto.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velto::bench
{

/// An instance on the built bundle, its configuration in the folder `configName` of the temporary folder,
/// `host` answering its questions, at `rate` and switched on.
std::unique_ptr<CVelto> makePlugin(const std::string& configName, vst2::HostCallback host, double rate);

/// The messages (status and two data bytes each) in one effProcessEvents call, all at the start of the next
/// block.
void sendMidi(CVelto& plugin, const std::vector<std::array<unsigned char, 3>>& messages);

/// A note-on at velocity 100 (on) or a note-off for each key, on channel 1.
std::vector<std::array<unsigned char, 3>> chordMessages(const std::vector<unsigned char>& keys, bool on);

/// Both channels of a block hold a sample above -120 dBFS.
bool bothSidesSound(const std::vector<float>& left, const std::vector<float>& right);

/// A library of kLibraryPresets user presets, numbered from kFirstLibraryPreset: copies of the factory
/// presets of the built bundle under names and identifiers of their own, in 50 banks, all of them marked in
/// the favourites. With ownAuthors, each copy also has an author and a project of its own, so that the
/// library's author and project lists are as long as it can make them.
inline constexpr int kLibraryPresets = 5000;
inline constexpr int kFirstLibraryPreset = 1001;

/// Fills the user folder of configuration folder config with that library; the user folder, with its
/// separator.
std::string userFolderWithLibrary(const std::string& config, bool ownAuthors = false);

/// The information text of a factory preset as user preset number of the library, with a name, bank and
/// identifier of its own (and an author and a project, with ownAuthors).
std::string userInformation(const std::string& factory, int number, bool ownAuthors = false);

/// The favourites' lines marking every user preset of the library with mark.
std::string markLines(int mark);

std::string readWhole(const std::filesystem::path& path);

} // namespace velto::bench
