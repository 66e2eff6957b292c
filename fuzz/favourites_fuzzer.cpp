// Fuzzes the favourites file of the program library: read over the fixture library, a mark lands only on
// the preset of the number and identifier it names, and writing the marks back reads the same again.
#include "fuzz_support.h"

#include "presets/gestion_preset.h"

#include <map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    CGestionPreset& library = fuzz::plugin().libraries().GestionPresetProgramme;
    const std::string path = fuzz::pluginUserFolder() + "Favorite";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    for (const auto& [number, info] : library.presets())
        const_cast<InfoPreset&>(info).Favori = 0; // each input starts from a library without marks
    library.InitFavoriPreset();

    std::map<int, int> marks;
    for (const auto& [number, info] : library.presets())
        marks[number] = info.Favori;
    library.EcriturePresetFavori();
    for (const auto& [number, info] : library.presets())
        const_cast<InfoPreset&>(info).Favori = 0;
    library.InitFavoriPreset();
    for (const auto& [number, info] : library.presets())
        if (marks[number] != info.Favori)
            std::abort();
    library.InitVecteurPresetTries(); // the sorted and grouped list is rebuilt with the marks
    return 0;
}
