// SharedFile — a file of the user folder that instances in this and other processes change a few keys at a
// time (the options, the user default program, the favourites). No change waits for another process and
// none is lost: each change first goes into a waiting file of its own beside the file ("<name>.waiting-"
// followed by a time stamp and the process number), written whole through a temporary and renamed, with no
// lock. Whoever holds the folder's lock next (the same instance at once when it is free, or any instance
// at a later tick or at its start) reads the file and then the waiting files in the order of their stamps,
// writes the file whole and removes the waiting files it read. A reader without the lock takes the file
// and then every waiting file the same way, so it sees every change stored; when a merge ran meanwhile, it
// reads again, and when merges keep overtaking it, it reads once more under the lock if that is free at
// once, or tells its caller that the read is incomplete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace velto::platform
{

/// What a shared file holds, as its user reads and writes it. A merge or a read calls begin, then apply
/// for the file (when there is one) and for each waiting change in order; a merge then calls finish and
/// write.
class SharedContent
{
public:
    virtual ~SharedContent() = default;
    /// Starts over; fileRead tells whether the file itself will be applied.
    virtual void begin(bool fileRead) = 0;
    /// Reads one file of the shared format (the file, or a waiting change) over what came before.
    virtual void apply(std::FILE* file) = 0;
    /// Settles what was read before it is written (drops what no longer belongs in the file).
    virtual void finish() {}
    /// True when what was read is nothing worth a file: a merge then makes none where there was none.
    virtual bool empty() const { return false; }
    /// Writes the whole file from what was read; false on an error.
    virtual bool write(std::FILE* file) = 0;
};

enum class SharedResult
{
    Written, // the file holds the changes (or nothing was waiting)
    Waiting, // changes wait in their files: another process holds the lock, or more wait than one merge takes
    Failed,  // the file could not be written: the changes stay in their files for a later merge
    Lost,    // a store could not write its change anywhere
};

class SharedFile
{
public:
    /// maxBytes bounds every read, of the file and of each waiting change.
    SharedFile(std::string folder, std::string name, std::size_t maxBytes);

    /// Stores a change: change writes it in the file's format (the keys changed, or the whole file) into a
    /// new waiting file, then the waiting files are merged when the folder's lock is free at once (the result
    /// of that merge, or Lost). Never waits for another process. [control]
    SharedResult store(const std::function<bool(std::FILE*)>& change, SharedContent& content) const;

    enum class Rewrite
    {
        WhenWaiting, // only when there are waiting changes
        Always,      // also rewrites the file from content when nothing waits
    };
    /// Merges the waiting changes into the file when the folder's lock is free at once, at most
    /// kWaitingPerMerge of the oldest (Waiting when more remain). [control]
    SharedResult merge(SharedContent& content, Rewrite rewrite = Rewrite::WhenWaiting) const;

    /// Reads the file and every waiting change, in the order of their stamps, into content, without the lock
    /// (content may see begin more than once: a merge that took changes meanwhile makes it read again, a
    /// few times at most). When merges overtook every one of these reads, it reads once more under the
    /// folder's lock if that is free at once. True when content holds every change stored in the folder
    /// before the read; false when the lock was busy too: content then holds the last read, which may lack
    /// changes that a merge took into the file after it had read the file, and the caller reads again
    /// later. [control]
    [[nodiscard]] bool read(SharedContent& content) const;

    /// Changes wait in their files beside the file, any instance's: a merge has work. [control]
    bool waiting() const;

    /// The waiting changes one merge takes, and one reader holds open at a time.
    static constexpr std::size_t kWaitingPerMerge = 32;

private:
    struct Reading;
    Reading listWaiting(std::size_t most) const;
    bool readInto(SharedContent& content, Reading& reading) const;
    std::string inFolder(const std::string& name) const;

    std::string folder_;
    std::string name_;
    std::size_t maxBytes_;
};

} // namespace velto::platform
