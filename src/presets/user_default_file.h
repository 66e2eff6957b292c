// UserDefaultFile — the user default-program file "InitSettings" in the user folder: the default-value
// table written as a program body behind one more version line, and read back over the built-in defaults.
#pragma once

#include "params/default_programs.h"
#include "params/param_context.h"
#include "platform/system/shared_file.h"

#include <string>
#include <vector>

namespace velto
{

class UserDefaultFile
{
public:
    static constexpr const char* kFileName = "InitSettings";
    static constexpr std::size_t kMaxFolderLength = 200; // longer user folders are left alone

    /// Resets the table to the built-in defaults and reads the file, then the changes that wait beside it,
    /// over it; 1 when any of them was read, 0 otherwise (a folder path that is too long leaves the table
    /// untouched). complete, when given, is set false when merges of other instances kept overtaking the read
    /// while another holder had the folder's lock: the table may then lack some of the latest changes, and
    /// the caller reads again later (platform::SharedFile::read); true otherwise. [control]
    static int LectureFichierDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                    const ParamContext& context, bool* complete = nullptr);
};

/// The user default-program file's writer of one plug-in object, through platform::SharedFile. A stored
/// default takes effect in the table at once; the file takes it over the defaults other instances wrote, or,
/// while another process holds the folder's lock, a waiting file of its own (the lines of the values
/// stored, in the file's format) keeps it until the next holder of the lock merges it. No call waits for
/// another process. [control]
class UserDefaultWriter
{
public:
    /// Stores one default by parameter index (SetValeurDefaut with the given layer and keyboard block) and
    /// notes it for the file.
    void Change(DefaultPrograms& defaults, int index, float value, int layer, int block);
    /// Notes the whole table for the file: the next flush replaces the file with it.
    void ChangeAll();
    /// Stores what was noted, with its values from the table, or merges this object's waiting changes when
    /// nothing is noted: 0 when the file holds them (or nothing waits), 1 when they wait in their file for
    /// the lock, -1 when the file could not be written. The table is left as it is.
    int Flush(const std::string& userFolder, const DefaultPrograms& defaults);
    /// Merges whatever waits in the folder, any instance's, when the folder's lock is free at once.
    void Merge(const std::string& userFolder);
    /// Changes noted, or changes of this object that wait in their file.
    bool Pending() const { return whole_ || !changes_.empty() || waiting_; }

private:
    struct StoredDefault
    {
        int index;
        int layer;
        int block;
    };
    bool writeChanges(std::FILE* file, const DefaultPrograms& defaults) const;
    int merge(const std::string& userFolder);
    int outcome(platform::SharedResult result);

    std::vector<StoredDefault> changes_;
    bool whole_ = false;
    bool waiting_ = false; // a store or merge of this object left changes waiting
};

} // namespace velto
