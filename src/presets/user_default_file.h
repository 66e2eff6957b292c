// UserDefaultFile — the user default-program file "InitSettings" in the user folder: the default-value
// table written as a program body behind one more version line, and read back over the built-in defaults.
#pragma once

#include "params/default_programs.h"
#include "params/param_context.h"

#include <string>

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

    /// Stores one default by parameter index (SetValeurDefaut with the given layer and keyboard block) and
    /// writes the file: under the folder's lock the table first takes the file again, so that the defaults
    /// another instance wrote meanwhile stay in it. False when nothing could be written. [control]
    static bool EcritureValeurDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                     const ParamContext& context, int index, float value, int layer,
                                     int block);

    /// Resets the table to the built-in defaults and reads the file over it; 1 when the file was read,
    /// 0 otherwise (a folder path that is too long leaves the table untouched). [control]
    static int LectureFichierDefaut(const std::string& userFolder, DefaultPrograms& defaults,
                                    const ParamContext& context);
};

} // namespace velto
