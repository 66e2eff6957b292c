// Fuzzes the reading of the options file: whatever the file holds, every option ends finite and each
// whole-number option inside its menu's range, and the mirrors agree with the zone.
#include "fuzz_support.h"

#include "params/options_file.h"

#include <cmath>
#include <filesystem>
#include <cstdlib>

namespace
{

bool within(float value, float low, float high)
{
    return value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    static const std::string folder = fuzz::scratchFolder() + "/options/";
    static const bool made = std::filesystem::create_directories(folder) || true;
    (void)made;
    if (!fuzz::writeFile(folder + kOptionsFileName, data, size))
        return 0;

    ZoneChunk_2_0 zone;
    InitZoneOptions(zone);
    ParamContext context;
    if (!LectureOptions(zone, context, folder))
        std::abort(); // nothing merges in this folder: every read is complete

    const float options[] = {zone.sustainPedal,
                             zone.incrWheel,
                             zone.choixTailleGui,
                             zone.popUpActive,
                             zone.nomPopUpActive,
                             zone.guiFollowPreset,
                             zone.outputLevelFollowPreset,
                             zone.freqAsBpm,
                             zone.rafraichissementVumetre,
                             zone.popUpSwitchActive,
                             zone.layerLocked,
                             zone.choixKnobGui};
    for (float value : options)
        if (!std::isfinite(value))
            std::abort();
    const float switches[] = {zone.sustainPedal,
                              zone.popUpActive,
                              zone.nomPopUpActive,
                              zone.guiFollowPreset,
                              zone.outputLevelFollowPreset,
                              zone.freqAsBpm,
                              zone.popUpSwitchActive,
                              zone.choixKnobGui};
    for (float value : switches)
        if (!within(value, 0.0f, 1.0f))
            std::abort();
    if (!within(zone.choixTailleGui, 0.0f, 2.0f))
        std::abort();
    if (context.ChoixTailleGui != static_cast<int>(zone.choixTailleGui) ||
        context.ChoixKnobGui != static_cast<int>(zone.choixKnobGui) ||
        context.GuiFollowPreset != static_cast<int>(zone.guiFollowPreset) ||
        context.FreqAsBpm != static_cast<int>(zone.freqAsBpm))
        std::abort();

    // Written back as the plug-in writes them, the options read the same again.
    OptionsWriter writer;
    writer.ChangeAll(zone);
    if (writer.Flush(folder) != 0)
        std::abort(); // nothing else holds this folder's lock: the file always takes them
    ZoneChunk_2_0 again;
    InitZoneOptions(again);
    ParamContext againContext;
    if (!LectureOptions(again, againContext, folder))
        std::abort();
    if (again.choixTailleGui != zone.choixTailleGui || again.choixKnobGui != zone.choixKnobGui)
        std::abort();
    return 0;
}
