#include "presets/user_default_file.h"

#include "platform/system/number_text.h"
#include "presets/preset_body.h"
#include "presets/preset_file.h"

namespace velto
{

namespace
{

bool writeTable(const std::string& userFolder, const ParamProgramme_2_0& table)
{
    ReplacingFile out(userFolder + UserDefaultFile::kFileName);
    if (out.file() == nullptr)
        return false;
    // Intended: the body brings its own version line, so the file starts with two of them.
    std::fputs(
        platform::formatC("!%s#%e#\n", "VERSION_PRESET", static_cast<double>(PresetBody::kVersion)).c_str(),
        out.file());
    PresetBody::EcritureParametresGen(out.file(), table);
    return out.commit();
}

bool usableFolder(const std::string& userFolder)
{
    return !userFolder.empty() && userFolder.size() <= UserDefaultFile::kMaxFolderLength;
}

} // namespace

bool UserDefaultFile::EcritureFichierDefaut(const std::string& userFolder, const ParamProgramme_2_0& table)
{
    if (!usableFolder(userFolder))
        return false;
    const platform::FolderLock lock(userFolder);
    return writeTable(userFolder, table);
}

bool UserDefaultFile::EcritureValeurDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                           const ParamContext& context, int index, float value, int layer,
                                           int block)
{
    if (!usableFolder(userFolder))
    {
        defaults.SetValeurDefaut(index, value, layer, block);
        return false;
    }
    const platform::FolderLock lock(userFolder);
    LectureFichierDefaut(userFolder, defaults, context);
    defaults.SetValeurDefaut(index, value, layer, block);
    return writeTable(userFolder, defaults.ProgrammeDefaut);
}

int UserDefaultFile::LectureFichierDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                          const ParamContext& context)
{
    if (userFolder.size() > kMaxFolderLength)
        return 0;
    defaults.InitValeurDefaut();
    if (userFolder.empty())
        return 0;
    FilePtr file = openForReading(userFolder + kFileName, kBodyFileLimit);
    if (!file)
        return 0;
    PresetBody::LectureParametreGen(file.get(), defaults.ProgrammeDefaut, context);
    return 1;
}

} // namespace velto
