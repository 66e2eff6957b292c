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

void UserDefaultWriter::Change(DefaultPrograms& defaults, int index, float value, int layer, int block)
{
    defaults.SetValeurDefaut(index, value, layer, block);
    for (StoredDefault& stored : changes_)
    {
        if (stored.index == index && stored.layer == layer && stored.block == block)
        {
            stored.value = value;
            return;
        }
    }
    changes_.push_back({index, value, layer, block});
}

void UserDefaultWriter::ChangeAll()
{
    whole_ = true;
    changes_.clear(); // the table holds them, and the whole table goes into the file
}

int UserDefaultWriter::Flush(const std::string& userFolder, DefaultPrograms& defaults,
                             const ParamContext& context, platform::LockWait wait)
{
    if (!Pending())
        return 0;
    int result = -1;
    if (usableFolder(userFolder))
    {
        const platform::FolderLock lock(userFolder, wait);
        if (lock.busy() && wait == platform::LockWait::None)
            return 1;
        if (!whole_)
        {
            // Another instance may have written defaults since this one read the file: they stay in it.
            UserDefaultFile::LectureFichierDefaut(userFolder, defaults, context);
            for (const StoredDefault& stored : changes_)
                defaults.SetValeurDefaut(stored.index, stored.value, stored.layer, stored.block);
        }
        result = writeTable(userFolder, defaults.ProgrammeDefaut) ? 0 : -1;
    }
    changes_.clear();
    whole_ = false;
    return result;
}

} // namespace velto
