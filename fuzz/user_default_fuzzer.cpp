// Fuzzes the user default-program file "InitSettings": it is read over the built-in defaults, an init
// program is built from it, and that program reaches the plug-in as a restored project.
#include "fuzz_support.h"

#include "params/default_programs.h"
#include "params/options_file.h"
#include "presets/user_default_file.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    static const std::string folder = fuzz::scratchFolder() + "/defaults/";
    static const bool made = std::filesystem::create_directories(folder) || true;
    (void)made;
    fuzz::plugin();
    if (!fuzz::writeFile(folder + UserDefaultFile::kFileName, data, size))
        return 0;

    static ParamContext context;
    auto defaults = std::make_unique<DefaultPrograms>();
    if (UserDefaultFile::LectureFichierDefaut(folder, *defaults, context) != 1)
        std::abort(); // a regular file in a short folder is always read
    // A file that changes no default needs no trip through the engine (a full reprogramming is slow).
    static const auto builtIn = []
    {
        auto table = std::make_unique<DefaultPrograms>();
        table->InitValeurDefaut();
        return table;
    }();
    if (std::memcmp(&defaults->ProgrammeDefaut, &builtIn->ProgrammeDefaut, sizeof(ParamProgramme_2_0)) == 0)
        return 0;
    auto zone = std::make_unique<ZoneChunk_2_0>();
    InitZoneOptions(*zone);
    defaults->InitTotalePresetDefault(*zone, 1, context);
    if (!fuzz::restoreAndRender(*zone))
        std::abort(); // whatever the file holds, the instrument's output stays finite
    return 0;
}
