// Fuzzes the favourites file of the program library: read over the fixture library, a mark lands only on
// the preset of the number and identifier it names, and the file the library writes back reads as the same
// marks again.
#include "fuzz_support.h"

#include "platform/system/number_text.h"
#include "presets/preset_manager.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace
{

using velto::CGestionPreset;

bool writeText(const std::string& path, const std::string& text)
{
    return velto::fuzz::writeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Reads a file that gives every preset of the library mark 0, so each input starts without marks.
void clearMarks(CGestionPreset& library, const std::string& path)
{
    std::string text;
    for (const auto& [number, info] : library.presets())
        text += velto::platform::formatC("!NUM#%d#%d#0#\n", number, info.Identificateur);
    if (writeText(path, text))
        library.InitFavoriPreset();
}

std::map<int, int> readMarks(CGestionPreset& library)
{
    library.InitFavoriPreset();
    std::map<int, int> marks;
    for (const auto& [number, info] : library.presets())
        marks[number] = info.Favori;
    return marks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    CGestionPreset& library = fuzz::plugin().libraries().GestionPresetProgramme;
    const std::string path = fuzz::pluginUserFolder() + "Favorite";
    clearMarks(library, path);
    if (!fuzz::writeFile(path, data, size))
        return 0;
    const std::map<int, int> read = readMarks(library);

    library.EcriturePresetFavori();
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    clearMarks(library, path);
    if (!writeText(path, written))
        return 0;
    if (readMarks(library) != read)
        std::abort();                 // the marks written back are the marks that were read
    library.InitVecteurPresetTries(); // the sorted and grouped list is rebuilt with the marks
    return 0;
}
