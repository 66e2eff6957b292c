// The inputs a harness ran since its plug-in was made. The host-stream harness keeps one plug-in for the
// whole run, as a host keeps an instance, so a finding may depend on every input before it; the history lets
// it replay on its own, in a fresh process (host_stream_replay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velto::fuzz
{

/// Appends the input to the history file of this process, `<folder>/<harness>-<pid>.history`, when the
/// environment variable VELTO_FUZZ_HISTORY names a folder; otherwise does nothing. The file holds every
/// input recorded since the process started, in order; it stays after a crash, for the replay.
void recordInput(const char* harness, const uint8_t* data, std::size_t size);

/// Calls run(data, size) for each input of a history file, in order. False, with the reason in `error`,
/// when the file cannot be read or is not a whole history (the inputs before the fault have run).
bool replayHistory(const std::string& path, const std::function<void(const uint8_t*, std::size_t)>& run,
                   std::string& error);

} // namespace velto::fuzz
