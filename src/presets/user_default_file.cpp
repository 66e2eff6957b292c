#include "presets/user_default_file.h"

#include "platform/system/number_text.h"
#include "platform/system/shared_file.h"
#include "presets/preset_body.h"
#include "presets/preset_file.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace velto
{

namespace
{

bool writeVersionLine(std::FILE* file)
{
    return std::fputs(
               platform::formatC("!%s#%e#\n", "VERSION_PRESET", static_cast<double>(PresetBody::kVersion))
                   .c_str(),
               file) != EOF;
}

bool writeTable(std::FILE* file, const ParamProgramme_2_0& table)
{
    // Intended: the body brings its own version line, so the file starts with two of them.
    if (!writeVersionLine(file))
        return false;
    PresetBody::EcritureParametresGen(file, table);
    return std::ferror(file) == 0;
}

bool usableFolder(const std::string& userFolder)
{
    return !userFolder.empty() && userFolder.size() <= UserDefaultFile::kMaxFolderLength;
}

platform::SharedFile defaultsFile(const std::string& userFolder)
{
    return platform::SharedFile(userFolder, UserDefaultFile::kFileName, kBodyFileLimit);
}

/// The lines of a table's body, in the writer's order.
std::vector<std::string> bodyLines(const ParamProgramme_2_0& table)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::vector<std::string> lines;
    if (std::FILE* memory = open_memstream(&buffer, &size))
    {
        PresetBody::EcritureParametresGen(memory, table);
        std::fclose(memory);
        std::size_t start = 0;
        for (std::size_t i = 0; i < size; ++i)
            if (buffer[i] == '\n')
            {
                lines.emplace_back(buffer + start, i + 1 - start);
                start = i + 1;
            }
    }
    std::free(buffer);
    return lines;
}

/// The defaults as a reader takes them: the built-in table, under the file and the waiting changes.
class DefaultsReading final : public platform::SharedContent
{
public:
    DefaultsReading(DefaultPrograms& defaults, const ParamContext& context)
        : defaults_(defaults), context_(context)
    {
    }
    void begin(bool) override
    {
        defaults_.InitValeurDefaut();
        read_ = false;
    }
    void apply(std::FILE* file) override
    {
        PresetBody::LectureParametreGen(file, defaults_.ProgrammeDefaut, context_);
        read_ = true;
    }
    bool write(std::FILE* file) override { return writeTable(file, defaults_.ProgrammeDefaut); }
    bool read() const { return read_; }

private:
    DefaultPrograms& defaults_;
    const ParamContext& context_;
    bool read_ = false;
};

/// A merge reads into a table of its own: the instance's table keeps what it stored. It keeps every value
/// the files hold, whatever this instance's options let it take into its own table.
class DefaultsMerge final : public platform::SharedContent
{
public:
    DefaultsMerge() : reading_(*table_, everyKey_) {}
    void begin(bool fileRead) override { reading_.begin(fileRead); }
    void apply(std::FILE* file) override { reading_.apply(file); }
    bool write(std::FILE* file) override { return reading_.write(file); }

private:
    std::unique_ptr<DefaultPrograms> table_ = std::make_unique<DefaultPrograms>();
    ParamContext everyKey_; // the follow options on: no key is left out
    DefaultsReading reading_;
};

} // namespace

int UserDefaultFile::LectureFichierDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                          const ParamContext& context, bool* complete)
{
    if (complete != nullptr)
        *complete = true;
    if (userFolder.size() > kMaxFolderLength)
        return 0;
    defaults.InitValeurDefaut();
    if (userFolder.empty())
        return 0;
    DefaultsReading reading(defaults, context);
    const bool whole = defaultsFile(userFolder).read(reading);
    if (complete != nullptr)
        *complete = whole;
    return reading.read() ? 1 : 0;
}

void UserDefaultWriter::Change(DefaultPrograms& defaults, int index, float value, int layer, int block)
{
    defaults.SetValeurDefaut(index, value, layer, block);
    for (const StoredDefault& stored : changes_)
        if (stored.index == index && stored.layer == layer && stored.block == block)
            return;
    changes_.push_back({index, layer, block});
}

void UserDefaultWriter::ChangeAll()
{
    whole_ = true;
    changes_.clear(); // the table holds them, and the whole table goes into the file
}

bool UserDefaultWriter::writeChanges(std::FILE* file, const DefaultPrograms& defaults) const
{
    if (whole_)
        return writeTable(file, defaults.ProgrammeDefaut);
    // The body lines that carry the values stored: those that change when the values do.
    auto marked = std::make_unique<DefaultPrograms>(defaults);
    for (const StoredDefault& stored : changes_)
        marked->SetValeurDefaut(stored.index, std::numeric_limits<float>::quiet_NaN(), stored.layer,
                                stored.block);
    const std::vector<std::string> lines = bodyLines(defaults.ProgrammeDefaut);
    const std::vector<std::string> markedLines = bodyLines(marked->ProgrammeDefaut);
    if (lines.size() != markedLines.size() || !writeVersionLine(file))
        return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != markedLines[i] && std::fputs(lines[i].c_str(), file) == EOF)
            return false;
    return true;
}

int UserDefaultWriter::Flush(const std::string& userFolder, const DefaultPrograms& defaults)
{
    if (!whole_ && changes_.empty())
        return waiting_ ? merge(userFolder) : 0;
    platform::SharedResult result = platform::SharedResult::Lost;
    if (usableFolder(userFolder))
    {
        DefaultsMerge merged;
        result = defaultsFile(userFolder)
                     .store([&](std::FILE* file) { return writeChanges(file, defaults); }, merged);
    }
    changes_.clear(); // kept in its waiting file, or given up as after any failed write
    whole_ = false;
    return outcome(result);
}

void UserDefaultWriter::Merge(const std::string& userFolder)
{
    if (usableFolder(userFolder))
        merge(userFolder);
}

int UserDefaultWriter::merge(const std::string& userFolder)
{
    DefaultsMerge merged;
    return outcome(defaultsFile(userFolder).merge(merged));
}

int UserDefaultWriter::outcome(platform::SharedResult result)
{
    waiting_ = result == platform::SharedResult::Waiting;
    return result == platform::SharedResult::Written ? 0 : waiting_ ? 1 : -1;
}

} // namespace velto
