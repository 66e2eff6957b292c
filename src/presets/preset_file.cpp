/*
 * Answers path questions with stat and lstat, and leaves bounded opening to the platform layer.
 */
#include "presets/preset_file.h"

#include <sys/stat.h>

namespace velto
{

FilePtr openForReading(const std::string& path, std::size_t maxBytes)
{
    return platform::openRegularFile(path, maxBytes);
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
    // lstat does not follow a final link, so a dangling link still counts as present.
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

} // namespace velto
