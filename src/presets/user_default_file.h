// UserDefaultFile — the user default-program file "InitSettings" in the user folder: the default-value
// table written as a program body behind one more version line, and read back over the built-in defaults.
#pragma once

#include "params/default_programs.h"
#include "params/param_context.h"
#include "platform/system/file_access.h"

#include <string>
#include <vector>

namespace velto
{

class UserDefaultFile
{
public:
    static constexpr const char* kFileName = "InitSettings";
    static constexpr std::size_t kMaxFolderLength = 200; // longer user folders are left alone

    /// Writes the table (replacing the file whole, under the folder's lock); false when nothing could be
    /// written. [control]
    static bool EcritureFichierDefaut(const std::string& userFolder, const ParamProgramme_2_0& table);

    /// Resets the table to the built-in defaults and reads the file over it; 1 when the file was read,
    /// 0 otherwise (a folder path that is too long leaves the table untouched). [control]
    static int LectureFichierDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                    const ParamContext& context);
};

/// The user default-program file's writer of one plug-in object. A stored default takes effect in the table
/// at once; the file takes it under the folder's lock, over the defaults other instances wrote meanwhile. No
/// call waits for another process unless asked to: while one holds the lock, the changes wait here and a
/// later Flush (the plug-in's timer) writes them; the last flush, at the object's end, waits for the lock.
/// [control]
class UserDefaultWriter
{
public:
    /// Stores one default by parameter index (SetValeurDefaut with the given layer and keyboard block) and
    /// notes it for the file.
    void Change(DefaultPrograms& defaults, int index, float value, int layer, int block);
    /// Notes the whole table for the file: the next flush replaces the file with it.
    void ChangeAll();
    /// Writes what was noted: 0 when it is written (or nothing waits), 1 when another process holds the lock
    /// and it waits on, -1 when the file could not be written (given up, as after any failed write). A merge
    /// first reads the file again into the table, then stores the noted defaults over it.
    int Flush(const std::string& userFolder, DefaultPrograms& defaults, const ParamContext& context,
              platform::LockWait wait = platform::LockWait::None);
    bool Pending() const { return whole_ || !changes_.empty(); }

private:
    struct StoredDefault
    {
        int index;
        float value;
        int layer;
        int block;
    };
    std::vector<StoredDefault> changes_;
    bool whole_ = false;
};

} // namespace velto
