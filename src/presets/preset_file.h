// PresetFile — opening preset-side text files for bounded reading, and replacing them without ever leaving
// half a file behind (a temporary sibling renamed over the target).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace velto
{

struct FileCloser
{
    void operator()(FILE* file) const noexcept
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

/// Opens a regular file for plain byte reading ("rb"). Null when it is missing, unreadable or not a
/// regular file (a folder carrying a preset's name reads as nothing).
FilePtr openForReading(const std::string& path);

/// True when the path names a regular file.
bool isRegularFile(const std::string& path);

/// True when anything (file, folder, link) stands under that path.
bool pathExists(const std::string& path);

/// True at the end of the file and after a read error: every reader loop stops on both.
inline bool readEnded(FILE* file) noexcept
{
    return std::feof(file) != 0 || std::ferror(file) != 0;
}

/// Writes a new content for a file through a temporary file in the same folder; commit() renames it over
/// the target, and a writer destroyed without a successful commit removes the temporary file.
class ReplacingFile
{
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// The open temporary file, or null when it could not be created.
    FILE* file() const { return file_.get(); }
    /// Flushes, closes and renames; false (and the target untouched) on any write or rename error.
    bool commit();

private:
    std::string path_;
    std::string temporary_;
    FilePtr file_;
};

/// Writes a whole text through ReplacingFile; false when it could not be written.
bool replaceFileWith(const std::string& path, const char* text);

} // namespace velto
