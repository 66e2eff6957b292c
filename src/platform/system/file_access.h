// File access — how the plug-in opens the small files it shares with the user and with other instances, in
// this process or another: a read takes a regular file of a bounded size only, stops at that bound and never
// waits on a FIFO or a device; a replacement is written beside the target and renamed over it, so that no
// reader ever sees half a file; a lock file orders the read-merge-write of the files that several instances
// change.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace velto::platform
{

struct FileCloser
{
    void operator()(std::FILE* file) const noexcept
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

enum class FinalLink
{
    Follow, // a symbolic link at the path is followed to its target
    Refuse, // a symbolic link at the path is not opened
};

/// Opens path for plain byte reading when it is a regular file of at most maxBytes; null when it is missing,
/// unreadable, larger, or anything but a regular file. The open itself never waits (a FIFO, a device), and
/// the stream ends after maxBytes whatever the file's reported size (0 for the files of /proc) or its growth
/// while it is read. [any]
FilePtr openRegularFile(const std::string& path, std::size_t maxBytes, FinalLink link = FinalLink::Follow);

/// Opens path for appending when it is a regular file of at most maxBytes with no other name (a hard link
/// would lead the writes elsewhere), never through a symbolic link and never waiting; null otherwise
/// (nothing is created). [any]
FilePtr openRegularFileForAppending(const std::string& path, std::size_t maxBytes);

/// Writes a new content for a file through a temporary file in the same folder (the target's name followed
/// by ".velto-tmp-" and six characters); commit() renames it over the target, and a writer destroyed without
/// a successful commit removes the temporary file. [any]
class ReplacingFile
{
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// The open temporary file, or null when it could not be created.
    std::FILE* file() const { return file_.get(); }
    /// Flushes, closes and renames; false (and the target untouched) on any write or rename error.
    bool commit();

private:
    std::string path_;
    std::string temporary_;
    FilePtr file_;
};

/// Writes a whole text through ReplacingFile; false when it could not be written. [any]
bool replaceFileWith(const std::string& path, const char* text);

/// Removes the temporary files of ReplacingFile that an interrupted process left in folder: regular files
/// named like one and untouched for longer than any replacement takes. Other files stay. [control]
void removeStaleTemporaries(const std::string& folder);

/// An exclusive lock on the lock file of a folder (".lock" in it), held while the object lives, so that
/// instances in this and other processes read, merge and write a shared file one after the other. Whatever
/// stands at ".lock" where a lock file belongs (a FIFO, a device, a symbolic link, a file this process may
/// not open) gives way to a new lock file, under a lock on the folder itself so that nothing gives way on
/// the strength of an earlier look; a folder or a read-only file there is locked as it is. The lock counts
/// as taken only while ".lock" still names the file locked, so there is one holder at a time. It never waits
/// for another holder, which may keep the lock for as long as it likes: held() tells whether the lock was
/// taken, busy() that another holder has it; a folder that cannot hold a lock file at all leaves it neither
/// held nor busy. [control]
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return descriptor_ >= 0; }
    bool busy() const { return busy_; }

private:
    int descriptor_ = -1;
    bool busy_ = false;
};

} // namespace velto::platform
