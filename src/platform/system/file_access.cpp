#include "platform/system/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::platform
{
namespace
{

constexpr mode_t kReplacedFileMode = 0644;
constexpr mode_t kLockFileMode = 0600;
// Ours alone: start-up removes stale files under this mark, so a user's "notes.tmp-backup" must not match.
constexpr const char* kTemporaryMark = ".velto-tmp-";
constexpr std::size_t kTemporaryTail = 6; // the characters mkstemp puts in place of XXXXXX
constexpr const char* kLockFileName = ".lock";
// A replacement takes milliseconds; a temporary file untouched for this long belongs to a process that died.
constexpr std::time_t kStaleSeconds = 60;
constexpr int kLockFileAttempts = 4; // another instance may replace or create the lock file meanwhile

std::string inFolder(const std::string& folder, const char* name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

enum class Names
{
    Any,
    One, // refused when the file has another name, a hard link that may lie anywhere
};

/// A descriptor of a regular file of at most maxBytes, opened with flags; -1 otherwise.
int openRegular(const std::string& path, int flags, std::size_t maxBytes, Names names = Names::Any)
{
    if (path.empty())
        return -1;
    // Without O_NONBLOCK the open of a FIFO waits for a writer; a regular file ignores the flag.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > maxBytes ||
        (names == Names::One && info.st_nlink != 1))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

FilePtr streamOf(int fd, const char* mode)
{
    if (fd < 0)
        return nullptr;
    FilePtr file(fdopen(fd, mode));
    if (!file)
        ::close(fd);
    return file;
}

/// A read stream that ends after `limit` bytes: the size a file reports is no bound (the files of /proc
/// report 0 and never end), nor is the size it had when it was opened.
struct BoundedReader
{
    int fd;
    off64_t position;
    off64_t limit;
};

ssize_t readBounded(void* cookie, char* buffer, std::size_t size)
{
    auto* reader = static_cast<BoundedReader*>(cookie);
    const off64_t left = reader->limit - reader->position;
    if (left <= 0)
        return 0;
    const std::size_t wanted = std::min(size, static_cast<std::size_t>(left));
    ssize_t got = 0;
    do
        got = ::read(reader->fd, buffer, wanted);
    while (got < 0 && errno == EINTR);
    if (got > 0)
        reader->position += got;
    return got;
}

int seekBounded(void* cookie, off64_t* offset, int whence)
{
    auto* reader = static_cast<BoundedReader*>(cookie);
    const off64_t at = lseek64(reader->fd, *offset, whence);
    if (at < 0)
        return -1;
    reader->position = at;
    *offset = at;
    return 0;
}

int closeBounded(void* cookie)
{
    auto* reader = static_cast<BoundedReader*>(cookie);
    const int result = ::close(reader->fd);
    std::free(reader);
    return result;
}

FilePtr boundedStreamOf(int fd, std::size_t maxBytes)
{
    if (fd < 0)
        return nullptr;
    // A plain record, in plain memory: the stream's close releases it.
    auto* reader = static_cast<BoundedReader*>(std::malloc(sizeof(BoundedReader)));
    FilePtr file;
    if (reader != nullptr)
    {
        *reader = BoundedReader{fd, 0, static_cast<off64_t>(maxBytes)};
        file.reset(fopencookie(reader, "rb",
                               cookie_io_functions_t{readBounded, nullptr, seekBounded, closeBounded}));
    }
    if (!file)
    {
        std::free(reader);
        ::close(fd);
    }
    return file;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Whether two looks saw the same thing: a file removed meanwhile may pass its number on to the next one
/// made, so the kind and the change time must agree too.
bool sameLook(const struct stat& a, const struct stat& b)
{
    return sameFile(a, b) && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

enum class Opened
{
    File, // the descriptor is the lock file's
    Busy, // another process is putting a lock file in place of something else right now
    None, // the folder holds no lock file
};

struct LockFile
{
    Opened state = Opened::None;
    int fd = -1;
};

/// The folder's own lock, held while what stands at ".lock" gives way to a lock file: a look and the
/// removal that follows it happen under it, so that no process removes a lock file that another has just
/// put there on the strength of an earlier look.
class RepairGuard
{
public:
    explicit RepairGuard(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // A folder that takes no lock of its own (some network file systems) is repaired unguarded.
        busy_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ~RepairGuard()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RepairGuard(const RepairGuard&) = delete;
    RepairGuard& operator=(const RepairGuard&) = delete;
    bool busy() const { return busy_; }

private:
    int fd_;
    bool busy_ = false;
};

/// Opens the lock file at path, first putting a lock file in place of whatever stands there that no one can
/// lock: a FIFO, a socket or a device (opening one could wait or act), a symbolic link (its target may lie
/// anywhere), a file this process may not open. A folder, or a file it may only read, is locked as it is:
/// flock needs no write access.
LockFile openLockFile(const std::string& folder, const std::string& path)
{
    for (int attempt = 0; attempt < kLockFileAttempts; ++attempt)
    {
        struct stat seen
        {
        };
        if (lstat(path.c_str(), &seen) != 0)
        {
            if (errno != ENOENT)
                return {};
            const int fd =
                ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
            if (fd >= 0)
                return {Opened::File, fd};
            if (errno != EEXIST)
                return {};
            continue; // another instance made it first
        }
        if (S_ISREG(seen.st_mode) || S_ISDIR(seen.st_mode))
        {
            const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
            int fd = S_ISREG(seen.st_mode) ? ::open(path.c_str(), O_RDWR | flags) : -1;
            if (fd < 0)
                fd = ::open(path.c_str(), O_RDONLY | flags);
            const bool refused = fd < 0 && (errno == EACCES || errno == EPERM);
            struct stat opened
            {
            };
            if (fd >= 0 && fstat(fd, &opened) == 0 && sameFile(opened, seen))
                return {Opened::File, fd};
            if (fd >= 0)
            {
                ::close(fd); // something else took its place meanwhile: look again
                continue;
            }
            if (S_ISDIR(seen.st_mode) || !refused)
                return {};
        }
        const RepairGuard guard(folder);
        if (guard.busy())
            return {Opened::Busy, -1};
        // Only what is still there now gives way: another process may have put its lock file in its place
        // since the look above.
        struct stat now
        {
        };
        if (lstat(path.c_str(), &now) == 0 && sameLook(now, seen) && unlink(path.c_str()) != 0 &&
            errno != ENOENT)
            return {};
    }
    return {Opened::Busy, -1}; // others keep changing it
}

/// Whether path still names the file open at fd: a lock taken on a file that has lost its name locks
/// nothing that others will take.
bool stillNamed(const std::string& path, int fd)
{
    struct stat named
    {
    };
    struct stat held
    {
    };
    return lstat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && sameFile(named, held);
}

bool isTemporaryName(const char* name)
{
    const std::size_t length = std::strlen(name);
    const std::size_t mark = std::strlen(kTemporaryMark);
    if (length <= mark + kTemporaryTail)
        return false;
    const char* tail = name + length - kTemporaryTail;
    if (std::strncmp(tail - mark, kTemporaryMark, mark) != 0)
        return false;
    for (std::size_t i = 0; i < kTemporaryTail; ++i)
    {
        const char c = tail[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

FilePtr openRegularFile(const std::string& path, std::size_t maxBytes, FinalLink link)
{
    const int noFollow = link == FinalLink::Refuse ? O_NOFOLLOW : 0;
    return boundedStreamOf(openRegular(path, O_RDONLY | noFollow, maxBytes), maxBytes);
}

FilePtr openRegularFileForAppending(const std::string& path, std::size_t maxBytes)
{
    return streamOf(openRegular(path, O_WRONLY | O_APPEND | O_NOFOLLOW, maxBytes, Names::One), "ab");
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path))
{
    if (path_.empty())
        return;
    std::string pattern = path_ + kTemporaryMark + "XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    fchmod(fd, kReplacedFileMode);
    file_.reset(fdopen(fd, "wb"));
    if (!file_)
    {
        ::close(fd);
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

void removeStaleTemporaries(const std::string& folder)
{
    if (folder.empty())
        return;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing))
    {
        if (!isTemporaryName(entry->d_name))
            continue;
        const std::string path = inFolder(folder, entry->d_name);
        struct stat info
        {
        };
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > kStaleSeconds)
            unlink(path.c_str());
    }
    closedir(listing);
}

FolderLock::FolderLock(const std::string& folder)
{
    if (folder.empty())
        return;
    const std::string path = inFolder(folder, kLockFileName);
    for (int attempt = 1;; ++attempt)
    {
        const LockFile lockFile = openLockFile(folder, path);
        if (lockFile.state == Opened::None)
            return;
        if (lockFile.state == Opened::Busy)
        {
            busy_ = true; // another process is putting a lock file in place
            return;
        }
        const int fd = lockFile.fd;
        int result = 0;
        do
            result = flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        const bool locked = result == 0;
        const bool heldElsewhere = !locked && errno == EWOULDBLOCK;
        if (locked && stillNamed(path, fd))
        {
            descriptor_ = fd;
            return;
        }
        ::close(fd);
        if (!locked)
        {
            busy_ = heldElsewhere;
            return;
        }
        // The name went to another file meanwhile: that one is the lock now.
        if (attempt >= kLockFileAttempts)
        {
            busy_ = true;
            return;
        }
    }
}

FolderLock::~FolderLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_); // closing the descriptor releases the lock
}

} // namespace velto::platform
