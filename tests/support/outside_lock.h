// OutsideLockHolder — another process that holds a user folder's lock file (".lock") until release(), as
// another instance in its read-merge-write does, or one that never lets go.
#pragma once

#include <string>
#include <sys/types.h>

namespace velto::test
{

class OutsideLockHolder
{
public:
    /// Forks a process that takes folder + ".lock"; when writePath is given, the process writes writeText
    /// there, under the lock, just before it lets go.
    explicit OutsideLockHolder(const std::string& folder, const std::string& writePath = {},
                               const std::string& writeText = {});
    ~OutsideLockHolder();
    OutsideLockHolder(const OutsideLockHolder&) = delete;
    OutsideLockHolder& operator=(const OutsideLockHolder&) = delete;

    /// The other process holds the lock now.
    bool held() const { return held_; }
    /// Lets the other process write its file, let go of the lock and end.
    void release();

private:
    pid_t child_ = -1;
    int go_ = -1;
    bool held_ = false;
};

} // namespace velto::test
