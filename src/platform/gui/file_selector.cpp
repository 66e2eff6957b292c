/*
 * Runs an external chooser program as a child process, using the command line that chooserCommand
 * builds for the first chooser found on the PATH. runModal spawns it with stdin and stderr on
 * /dev/null and stdout on a pipe. It then polls the pipe while servicing the frame, waits for the
 * child, and splits its output into lines that become the selected paths.
 */
#include "platform/gui/file_selector.h"

#include "platform/gui/frame.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velto
{

namespace
{

// After each 30 ms without output, the frame's serviceModal is called so the editor keeps being
// drawn.
constexpr int kPollMs = 30;             // how often the window is served while the chooser runs
constexpr size_t kMaxOutput = 1u << 20; // no chooser answer is longer than this

// The program's full path when it lies on the PATH.
std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string entries = path;
    size_t start = 0;
    // Using <= lets a trailing colon give a final empty entry. Empty and relative entries are
    // skipped, so only absolute folders are searched, in PATH order.
    while (start <= entries.size())
    {
        size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        const std::string folder = entries.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/')
        {
            const std::string candidate = folder + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

CNewFileSelector* CNewFileSelector::create(CFrame* frame, Style style)
{
    return new CNewFileSelector(frame, style);
}

const char* CNewFileSelector::getSelectedFile(int32_t index) const
{
    return index >= 0 && index < getNumSelectedFiles() ? selected_[static_cast<size_t>(index)].c_str()
                                                       : nullptr;
}

std::vector<std::string> CNewFileSelector::chooserCommand() const
{
    if (std::string zenity = findOnPath("zenity"); !zenity.empty())
    {
        std::vector<std::string> command{zenity, "--file-selection", "--title=" + title_};
        if (style_ == kSelectSaveFile)
            command.emplace_back("--save");
        if (style_ == kSelectDirectory)
            command.emplace_back("--directory");
        // Multiple selection is requested only when opening files, with one path per line so the
        // parser below can split the output on newlines.
        if (multiple_ && style_ == kSelectFile)
        {
            command.emplace_back("--multiple");
            command.emplace_back("--separator=\n");
        }
        return command;
    }
    if (std::string kdialog = findOnPath("kdialog"); !kdialog.empty())
    {
        std::vector<std::string> command{kdialog, "--title", title_};
        if (style_ == kSelectSaveFile)
            command.emplace_back("--getsavefilename");
        else if (style_ == kSelectDirectory)
            command.emplace_back("--getexistingdirectory");
        else
        {
            command.emplace_back("--getopenfilename");
            if (multiple_)
            {
                command.emplace_back("--multiple");
                command.emplace_back("--separate-output");
            }
        }
        return command;
    }
    return {};
}

bool CNewFileSelector::runModal()
{
    selected_.clear();
    const std::vector<std::string> command = chooserCommand();
    if (command.empty())
        return false;

    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the child, except that the spawn actions dup the write end
    // onto the child's stdout.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The full path found on the PATH is passed, so posix_spawn does no search of its own.
    const int spawned = posix_spawn(&child, command.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end now; otherwise the read loop would never see end of file
    // after the child exits.
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        return false;
    }

    // The chooser is modal: wait for it, keeping the editor drawn but taking no input.
    std::string output;
    bool overflow = false;
    for (;;)
    {
        pollfd entry{pipeFds[0], POLLIN, 0};
        const int ready = poll(&entry, 1, kPollMs);
        // An interrupted poll is retried; any other poll error stops reading, but the child is
        // still reaped below.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0)
        {
            if (frame_ && frame_->getPlatformFrame())
                frame_->getPlatformFrame()->serviceModal();
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Output beyond 1 MiB is still read, which drains the pipe so the child can finish, but it
        // is discarded and the run reports no selection.
        if (output.size() + static_cast<size_t>(got) > kMaxOutput)
            overflow = true;
        else
            output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    // waitpid is retried on EINTR. A signal or a nonzero exit status counts as no selection.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (overflow || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;

    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        // A trailing carriage return is dropped and empty lines are skipped, so the output
        // "/a\n\n/b\n" yields two paths.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            selected_.push_back(line);
        start = end + 1;
    }
    // Without multi-selection, only the first path is kept.
    if (!multiple_ && selected_.size() > 1)
        selected_.resize(1);
    return !selected_.empty();
}

} // namespace velto
