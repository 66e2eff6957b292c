/*
 * Starts a child process that takes an exclusive flock on the folder's .lock file and holds it
 * until told to go, over two pipes: the child reports 'L' or 'E' on ready, then blocks reading go.
 * release() writes to go, closes it and waits for the child, so the lock is gone and any file is
 * written before it returns. The destructor calls it, and later calls do nothing.
 */
#include "support/outside_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::test
{

OutsideLockHolder::OutsideLockHolder(const std::string& folder, const std::string& writePath,
                                     const std::string& writeText)
{
    int ready[2];
    int go[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(go) != 0)
    {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    // E.g. "/tmp/u" and "/tmp/u/" both give "/tmp/u/.lock".
    const std::string lockPath = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + ".lock";
    child_ = fork();
    if (child_ == 0)
    {
        // Only plain system calls between fork and exit.
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'L' : 'E';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
        if (!writePath.empty())
        {
            const int out = ::open(writePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            (void)!::write(out, writeText.data(), writeText.size());
            ::close(out);
        }
        _exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char byte = 0;
    // ready[1] is closed just above, so a child that ends without writing gives end of file here
    // rather than a hang.
    held_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'L';
    ::close(ready[0]);
}

OutsideLockHolder::~OutsideLockHolder()
{
    release();
}

void OutsideLockHolder::release()
{
    if (go_ >= 0)
    {
        (void)!::write(go_, "g", 1);
        ::close(go_);
        go_ = -1;
    }
    if (child_ > 0)
    {
        int status = 0;
        waitpid(child_, &status, 0);
        child_ = -1;
    }
    held_ = false;
}

} // namespace velto::test
