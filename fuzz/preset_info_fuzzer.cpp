// Fuzzes the reading of a preset information file through the program library and the plug-in's key
// reader: every text of the record ends inside its field, whatever the file holds.
#include "fuzz_support.h"

#include "presets/preset_manager.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{

template <std::size_t N> void requireTerminated(const char (&text)[N])
{
    if (std::memchr(text, '\0', N) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    constexpr int kNumber = 5;
    static const std::string folder = fuzz::scratchFolder() + "/info/";
    static const bool made = std::filesystem::create_directories(folder) || true;
    (void)made;
    CGestionPreset& library = fuzz::plugin().libraries().GestionPresetProgramme;
    if (!fuzz::writeFile(CGestionPreset::presetPath(folder, kNumber, ".inf"), data, size))
        return 0;

    InfoPreset record;
    std::memset(&record, 'x', sizeof record); // a text the reader leaves alone would show as unterminated
    const int state = library.LectureInformationPreset(kNumber, &record, folder);
    if (state != 0)
        return 0; // refused (a damaged entry is removed): nothing of it was read
    requireTerminated(record.NomPreset);
    requireTerminated(record.NomBanque);
    requireTerminated(record.NomAuteur);
    requireTerminated(record.NomProjet);
    requireTerminated(record.NomGenre);
    requireTerminated(record.NomType);
    requireTerminated(record.NomFeeling);
    requireTerminated(record.DateCreation);
    requireTerminated(record.DateModification);
    requireTerminated(record.Commentaires);
    return 0;
}
