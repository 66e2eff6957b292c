// Fuzzes the bank import: a program library on a user folder of its own imports the input as a bank file,
// with the plug-in reading each information block; whatever was imported must then be a whole preset
// (information and body) that the library lists and a rescan finds again.
#include "fuzz_support.h"

#include "presets/preset_manager.h"

#include <cstdlib>
#include <filesystem>

namespace
{

constexpr const char* kExportKind = "USER";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    static const std::string folder = fuzz::scratchFolder() + "/import/";
    static const bool made = std::filesystem::create_directories(folder) || true;
    (void)made;
    CVelto& plugin = fuzz::plugin();
    fuzz::emptyFolder(folder);

    CGestionPreset library(&plugin, kTypeProgramme);
    InfoPreset slot{};
    library.SetPtInstall(nullptr, folder.c_str());
    library.SetPtrZoneChunk(&slot);
    library.InitImageDisquePresets();

    auto file = fuzz::openBytes(data, size);
    library.ReadImportFile(library.typeWord(), 0, kExportKind, nullptr, nullptr, nullptr, file.get());

    const std::size_t imported = library.presets().size();
    for (const auto& [number, info] : library.presets())
        if (!std::filesystem::is_regular_file(CGestionPreset::presetPath(folder, number, ".prt")) ||
            !std::filesystem::is_regular_file(CGestionPreset::presetPath(folder, number, ".inf")))
            std::abort(); // listed without its files
    library.InitImageDisquePresets();
    if (library.presets().size() != imported)
        std::abort(); // what was imported is what the folder holds
    return 0;
}
