// What the plug-in's benchmarks share: an instance on the built bundle made as a host makes it, and MIDI sent
// as a host sends it.
#pragma once

#include "plugin/velto.h"

#include <array>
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

} // namespace velto::bench
