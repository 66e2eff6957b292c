// Plug-in report — what a loaded plug-in declares in its descriptor and answers to the host's questions
// (names, versions, category, capabilities, output pins, program name), as text for `velto-host info`.
#pragma once

#include "velto-host/plugin_loader.h"

#include <string>

namespace velto::host
{

/// The capability strings asked of every plug-in.
inline constexpr const char* kStandardCanDos[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents",
                                                  "sendVstMidiEvent", "receiveVstTimeInfo",  "offline",
                                                  "bypass",           "midiProgramNames"};

/// Opens the plug-in (effOpen) and describes it, one "name: value" line each. [control]
std::string describePlugin(LoadedPlugin& plugin);

} // namespace velto::host
