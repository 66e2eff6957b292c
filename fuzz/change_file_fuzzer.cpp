// Fuzzes the change file "Modif" that instances sharing a user folder use to tell each other to rescan:
// the plug-in's timer reads it (and rescans when told to) as in a host, and the program in use keeps its
// name and its place in the library.
#include "fuzz_support.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    CVelto& plugin = fuzz::plugin();
    if (!fuzz::writeFile(fuzz::pluginUserFolder() + "Modif", data, size))
        return 0;
    char before[kInfoNameSize] = {};
    fuzz::dispatch(vst2::effGetProgramName, 0, 0, before);
    fuzz::tick(kTimerTicksPerPoll); // one poll of the change file
    char after[kInfoNameSize] = {};
    fuzz::dispatch(vst2::effGetProgramName, 0, 0, after);
    if (std::strcmp(before, after) != 0 || !plugin.isReady())
        std::abort(); // a rescan finds the same library: the program in use stays what it was
    return 0;
}
