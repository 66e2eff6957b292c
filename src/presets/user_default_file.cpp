#include "presets/user_default_file.h"

#include "platform/system/number_text.h"
#include "presets/preset_body.h"
#include "presets/preset_file.h"

namespace velto
{

bool UserDefaultFile::EcritureFichierDefaut(const std::string& userFolder, const ParamProgramme_2_0& table)
{
    if (userFolder.empty() || userFolder.size() > kMaxFolderLength)
        return false;
    ReplacingFile out(userFolder + kFileName);
    if (out.file() == nullptr)
        return false;
    // Intended: the body brings its own version line, so the file starts with two of them.
    std::fputs(
        platform::formatC("!%s#%e#\n", "VERSION_PRESET", static_cast<double>(PresetBody::kVersion)).c_str(),
        out.file());
    PresetBody::EcritureParametresGen(out.file(), table);
    return out.commit();
}

int UserDefaultFile::LectureFichierDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                          const ParamContext& context)
{
    if (userFolder.size() > kMaxFolderLength)
        return 0;
    defaults.InitValeurDefaut();
    if (userFolder.empty())
        return 0;
    FilePtr file = openForReading(userFolder + kFileName);
    if (!file)
        return 0;
    PresetBody::LectureParametreGen(file.get(), defaults.ProgrammeDefaut, context);
    return 1;
}

} // namespace velto
