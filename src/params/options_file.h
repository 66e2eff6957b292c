// The options file "options" in the user folder: the per-user settings of the plug-in and its editor,
// one "!KEY#value#" entry per line, and the option defaults of a new state zone.
#pragma once

#include "params/param_context.h"
#include "params/program_record.h"
#include "platform/system/shared_file.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <mutex>
#include <string>

namespace velto
{

inline constexpr const char* kOptionsFileName = "options";

/// Fills the whole zone with zero bytes, then gives the options of the file their defaults (1 for
/// LAYER_LOCKED, the pop-up and follow-preset options, 0 for the others). [control]
void InitZoneOptions(ZoneChunk_2_0& zone) noexcept;

/// The options file's writer of one plug-in object, through platform::SharedFile: the options changed here
/// go into the file over the values that other instances wrote, or, while another process holds the
/// folder's lock, into a waiting file of their own that the next holder of the lock merges. No call waits
/// for another process. Its calls may come from several control threads; it never touches the zone it was
/// given. [control]
class OptionsWriter
{
public:
    static constexpr int kFirstOption = 319;
    static constexpr int kLastOption = 332;

    /// Notes the change of option `index` with the zone's values of every option now; false, and nothing
    /// noted, for any other index. Takes no file lock: it may run under the store lock.
    bool Change(const ZoneChunk_2_0& zone, int index);
    /// Notes every option as changed: the next flush writes this object's options whole.
    void ChangeAll(const ZoneChunk_2_0& zone);
    /// Stores the changes noted so far, or merges this object's waiting changes when none are noted: 0 when
    /// the file holds them (or nothing waits), 1 when they wait in their file for the lock, -1 when the
    /// file could not be written.
    int Flush(const std::string& userFolder);
    /// Merges whatever waits in the folder, any instance's, when the folder's lock is free at once.
    void Merge(const std::string& userFolder);
    /// Changes noted, or changes of this object that wait in their file.
    bool Pending() const;
    /// Changes noted that no file holds yet: a read of the file would miss them.
    bool Noted() const;

private:
    static constexpr std::size_t kCount = kLastOption - kFirstOption + 1;
    void copyValues(const ZoneChunk_2_0& zone);
    int merge(const std::string& userFolder);
    int outcome(platform::SharedResult result);

    mutable std::mutex mutex_;
    std::array<float, kCount> values_{};
    bool hasValues_ = false;
    std::bitset<kCount> changed_;
    bool waiting_ = false; // a store or merge of this object left changes waiting
};

/// Reads the options file of userFolder, then the changes that wait beside it, into the zone's option values
/// and the mirrors of context. A missing or unreadable file, one that is not a regular file or is far larger
/// than the format, leaves everything as it was; non-finite numbers and whole numbers outside their option's
/// choices (0 or 1, 0 to 2 for the skin) are refused. False when merges of other instances kept overtaking
/// the read while another holder had the folder's lock: the zone may then lack some of the latest changes,
/// and the caller reads again later (platform::SharedFile::read). [control]
[[nodiscard]] bool LectureOptions(ZoneChunk_2_0& zone, ParamContext& context, const std::string& userFolder);

} // namespace velto
