// LibraryRescan — the rescans of both preset libraries that the plug-in's timer asks for (another instance's
// change notice, the favourites read again after an incomplete read): reading copies of the libraries read
// the files on the process's background thread (platform::BackgroundWork), holding none of the plug-in's
// locks, and a later tick swaps what they read in under a short hold of the store. The editor's own actions
// rescan at once (CGestionPreset::InitImageDisquePresets): a read that such a change overtook never goes over
// it.
#pragma once

#include "platform/system/background_work.h"
#include "platform/system/claimable_mutex.h"
#include "presets/preset_libraries.h"

#include <functional>
#include <memory>
#include <mutex>

namespace velto
{

/// Every operation runs under the plug-in's control lock. [control]
class LibraryRescan
{
public:
    /// store: the lock that guards the libraries (the plug-in's store).
    LibraryRescan(PresetLibraries& libraries, platform::ClaimableMutex& store);
    /// A read under way is asked to stop and waited for: it reads through the libraries' callback.
    ~LibraryRescan();
    LibraryRescan(const LibraryRescan&) = delete;
    LibraryRescan& operator=(const LibraryRescan&) = delete;

    /// A rescan is wanted; one asked for while a read is under way follows that read.
    void request();
    /// A tick's part: the read that has ended is taken under the store (or read again, when a change of this
    /// instance overtook it), and the read wanted begins. With waitHere (a host that drives the timer) the
    /// tick waits for the reads it began and takes them, so that what it takes never depends on the clock.
    void tick(bool waitHere);
    /// A read has begun and has not been taken yet.
    bool underWay() const { return reading_ != nullptr; }
    /// Runs on the reading thread once a read has read the files, before it ends (tests hold the plug-in's
    /// locks there).
    void setReadHook(std::function<void()> hook) { readHook_ = std::move(hook); }

private:
    struct Reading;
    /// Reads the copies of reading, unless it was asked to stop first; on the reading thread. [any]
    static void read(Reading& reading, const std::stop_token& stop);
    void takeEnded();
    void beginWanted();

    PresetLibraries& libraries_;
    platform::ClaimableMutex& store_;
    const platform::BackgroundWork::User user_;
    bool wanted_ = false;
    std::shared_ptr<Reading> reading_; // shared with its job
    std::function<void()> readHook_;
};

} // namespace velto
