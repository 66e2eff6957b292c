#include "platform/system/shared_file.h"

#include "platform/system/file_access.h"
#include "platform/system/number_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velto::platform
{
namespace
{

constexpr const char* kWaitingMark = ".waiting-";
constexpr std::size_t kStampDigits = 16; // hexadecimal nanoseconds since 1970
constexpr std::size_t kMaxProcessDigits = 10;

/// This process's stamps, strictly increasing: two changes of one process never share a stamp, and a later
/// one never sorts first, whatever the clock's resolution.
std::uint64_t nextStamp()
{
    static std::atomic<std::uint64_t> last{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t clock =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    std::uint64_t previous = last.load();
    std::uint64_t next = 0;
    do
        next = std::max(clock, previous + 1);
    while (!last.compare_exchange_weak(previous, next));
    return next;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Whether entry is a waiting file of the file name: name, the mark, the stamp, "-", the process number.
bool isWaitingName(const char* entry, const std::string& name)
{
    const std::size_t mark = std::strlen(kWaitingMark);
    if (std::strncmp(entry, name.c_str(), name.size()) != 0 ||
        std::strncmp(entry + name.size(), kWaitingMark, mark) != 0)
        return false;
    const char* stamp = entry + name.size() + mark;
    for (std::size_t i = 0; i < kStampDigits; ++i)
        if (!isHex(stamp[i]))
            return false;
    const char* process = stamp + kStampDigits;
    if (*process != '-')
        return false;
    ++process;
    std::size_t digits = 0;
    while (isDigit(process[digits]) && digits <= kMaxProcessDigits)
        ++digits;
    return digits > 0 && digits <= kMaxProcessDigits && process[digits] == '\0';
}

/// What stands at a path, to tell the file a reader took from one a merge put there meanwhile: a file
/// removed may pass its number on to the next one made, so the size and the change time must agree too.
struct Look
{
    bool present = false;
    struct stat info
    {
    };
};

Look lookAt(const std::string& path)
{
    Look look;
    look.present = stat(path.c_str(), &look.info) == 0;
    return look;
}

bool sameLook(const Look& a, const Look& b)
{
    if (!a.present || !b.present)
        return a.present == b.present;
    return a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino &&
           a.info.st_size == b.info.st_size && a.info.st_ctim.tv_sec == b.info.st_ctim.tv_sec &&
           a.info.st_ctim.tv_nsec == b.info.st_ctim.tv_nsec;
}

constexpr int kReadTries = 4; // reads without the lock, which merges of other instances may each disturb

} // namespace

struct SharedFile::Reading
{
    Look file;                        // the file, as it stood before the waiting files were listed
    std::vector<std::string> waiting; // the waiting files, oldest first
    bool complete = true;             // no waiting file was left for a later merge
    bool fileRead = false;
};

SharedFile::SharedFile(std::string folder, std::string name, std::size_t maxBytes)
    : folder_(std::move(folder)), name_(std::move(name)), maxBytes_(maxBytes)
{
}

std::string SharedFile::inFolder(const std::string& name) const
{
    if (folder_.empty() || folder_.back() == '/')
        return folder_ + name;
    return folder_ + "/" + name;
}

SharedFile::Reading SharedFile::listWaiting(std::size_t most) const
{
    Reading reading;
    reading.file = lookAt(inFolder(name_));
    DIR* listing = opendir(folder_.c_str());
    if (listing == nullptr)
        return reading;
    while (const dirent* entry = readdir(listing))
    {
        if (!isWaitingName(entry->d_name, name_))
            continue;
        // Only regular files are ours to read and remove; anything else under such a name stays.
        struct stat info
        {
        };
        if (entry->d_type == DT_REG ||
            (entry->d_type == DT_UNKNOWN && lstat(inFolder(entry->d_name).c_str(), &info) == 0 &&
             S_ISREG(info.st_mode)))
            reading.waiting.emplace_back(entry->d_name);
    }
    closedir(listing);
    // Equal stamps (two processes in the same nanosecond) sort by process number.
    std::sort(reading.waiting.begin(), reading.waiting.end());
    if (reading.waiting.size() > most)
    {
        reading.waiting.resize(most);
        reading.complete = false;
    }
    return reading;
}

bool SharedFile::readInto(SharedContent& content, Reading& reading) const
{
    // The waiting files are opened kWaitingPerMerge at a time, the first of them before the file: one that a
    // merge removes meanwhile was merged into the file read after it, and those still open are the newest of
    // that merge, so applying them again over its result changes nothing. A waiting file gone before it
    // could be opened, or a file replaced while it was read, tells of a merge that this read may have
    // missed the changes of.
    const std::string path = inFolder(name_);
    bool undisturbed = true;
    std::size_t next = 0;
    std::vector<FilePtr> changes;
    const auto openNext = [&]
    {
        changes.clear();
        for (; next < reading.waiting.size() && changes.size() < kWaitingPerMerge; ++next)
        {
            const std::string waiting = inFolder(reading.waiting[next]);
            changes.push_back(openRegularFile(waiting, maxBytes_, FinalLink::Refuse));
            struct stat info
            {
            };
            if (!changes.back() && lstat(waiting.c_str(), &info) != 0 && errno == ENOENT)
                undisturbed = false;
        }
    };
    openNext();
    FilePtr file = openRegularFile(path, maxBytes_);
    reading.fileRead = file != nullptr;
    content.begin(reading.fileRead);
    if (file)
        content.apply(file.get());
    file.reset();
    for (;;)
    {
        for (FilePtr& change : changes)
            if (change)
            {
                content.apply(change.get());
                change.reset();
            }
        if (next == reading.waiting.size())
            break;
        openNext();
    }
    return undisturbed && sameLook(reading.file, lookAt(path));
}

bool SharedFile::read(SharedContent& content) const
{
    if (folder_.empty())
        return true; // no folder, no file: never one in the working folder
    for (int tries = 1; tries <= kReadTries; ++tries)
    {
        Reading reading = listWaiting(std::numeric_limits<std::size_t>::max());
        if (readInto(content, reading))
            return true;
    }
    // Merges kept overtaking the reads: under the lock none can run, so one more read takes everything. The
    // lock is only tried; while another holder has it, the read stays incomplete.
    const FolderLock lock(folder_);
    if (!lock.held())
        return false;
    Reading reading = listWaiting(std::numeric_limits<std::size_t>::max());
    return readInto(content, reading);
}

bool SharedFile::waiting() const
{
    return !folder_.empty() && !listWaiting(1).waiting.empty();
}

SharedResult SharedFile::merge(SharedContent& content, Rewrite rewrite) const
{
    if (folder_.empty())
        return SharedResult::Failed;
    // Nothing waiting, nothing to do: the lock file is not even made.
    if (rewrite == Rewrite::WhenWaiting && listWaiting(kWaitingPerMerge).waiting.empty())
        return SharedResult::Written;
    const FolderLock lock(folder_);
    if (lock.busy())
        return SharedResult::Waiting;
    // A folder that cannot hold a lock file at all is written without one, as every writer there does.
    Reading reading = listWaiting(kWaitingPerMerge);
    if (reading.waiting.empty() && rewrite == Rewrite::WhenWaiting)
        return SharedResult::Written;
    readInto(content, reading);
    content.finish();
    if (reading.fileRead || !content.empty())
    {
        ReplacingFile out(inFolder(name_));
        if (out.file() == nullptr || !content.write(out.file()) || !out.commit())
            return SharedResult::Failed; // the changes stay in their files for a later merge
    }
    // Oldest first, after the file holds them: a crash before the end merges the rest again, in order.
    for (const std::string& waiting : reading.waiting)
        unlink(inFolder(waiting).c_str());
    return reading.complete ? SharedResult::Written : SharedResult::Waiting;
}

SharedResult SharedFile::store(const std::function<bool(std::FILE*)>& change, SharedContent& content) const
{
    if (folder_.empty())
        return SharedResult::Lost;
    {
        const std::string waiting =
            name_ + kWaitingMark +
            formatC("%016llx-%ld", static_cast<unsigned long long>(nextStamp()), static_cast<long>(getpid()));
        ReplacingFile out(inFolder(waiting));
        if (out.file() == nullptr || !change(out.file()) || !out.commit())
            return SharedResult::Lost;
    }
    return merge(content);
}

} // namespace velto::platform
