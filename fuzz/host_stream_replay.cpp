// Replays the history the host-stream harness kept (fuzz/input_history.h) in a fresh process: every input its
// plug-in ran, in order, through the same harness, so that a finding that depends on the inputs before it
// reproduces on its own.
//   host_stream_replay HISTORY
#include "input_history.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s HISTORY\n", argv[0]);
        return 2;
    }
    std::size_t inputs = 0;
    std::string error;
    const bool whole = velto::fuzz::replayHistory(
        argv[1],
        [&inputs](const uint8_t* data, std::size_t size)
        {
            ++inputs;
            LLVMFuzzerTestOneInput(data, size);
        },
        error);
    std::printf("replayed %zu inputs of %s%s%s\n", inputs, argv[1], whole ? "" : ": ", error.c_str());
    return whole ? 0 : 1;
}
