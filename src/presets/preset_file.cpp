#include "presets/preset_file.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velto
{
namespace
{
constexpr mode_t kPresetFileMode = 0644;
} // namespace

FilePtr openForReading(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    struct stat info
    {
    };
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    return file;
}

bool isRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path))
{
    if (path_.empty())
        return;
    std::string pattern = path_ + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return;
    fchmod(fd, kPresetFileMode);
    file_.reset(fdopen(fd, "wb"));
    if (!file_)
    {
        close(fd);
        unlink(pattern.c_str());
        return;
    }
    temporary_ = pattern;
}

ReplacingFile::~ReplacingFile()
{
    if (!temporary_.empty())
    {
        file_.reset();
        unlink(temporary_.c_str());
    }
}

bool ReplacingFile::commit()
{
    if (!file_)
        return false;
    const bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    const bool closed = std::fclose(file_.release()) == 0;
    if (!written || !closed || std::rename(temporary_.c_str(), path_.c_str()) != 0)
        return false; // the destructor removes the temporary file
    temporary_.clear();
    return true;
}

bool replaceFileWith(const std::string& path, const char* text)
{
    ReplacingFile out(path);
    if (out.file() == nullptr)
        return false;
    std::fputs(text, out.file());
    return out.commit();
}

} // namespace velto
