#include "platform/system/url_opener.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velto::platform
{
namespace
{

// Exit code of the intermediate process when xdg-open could not be started.
constexpr int kSpawnFailed = 127;

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Spawn attributes for a clean child: no blocked signals, every signal at its default (the host may
// ignore some, and an ignored signal would stay ignored in the browser it starts).
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        initialised_ = posix_spawnattr_init(&attributes_) == 0;
        if (!initialised_)
            return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ready_ = posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
                 posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
                 posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnAttributes()
    {
        if (initialised_)
            posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ready() const { return ready_; }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool initialised_ = false;
    bool ready_ = false;
};

} // namespace

bool isWebAddress(std::string_view address) noexcept
{
    std::size_t schemeLength = 0;
    if (startsWithNoCase(address, "http://"))
        schemeLength = 7;
    else if (startsWithNoCase(address, "https://"))
        schemeLength = 8;
    else
        return false;
    if (address.size() == schemeLength)
        return false;
    for (const char c : address)
    {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

bool openUrl(std::string_view address)
{
    if (!isWebAddress(address))
        return false;
    // Everything the child needs is made before fork: after it, a thread of the host may hold the
    // allocator's lock.
    std::string argument(address);
    char program[] = "xdg-open";
    char* const argv[] = {program, argument.data(), nullptr};
    const SpawnAttributes attributes;
    if (!attributes.ready())
        return false;

    // Double start: an intermediate process starts xdg-open and ends at once, so xdg-open is
    // adopted and reaped by the system while we only wait for the short-lived intermediate.
    const pid_t intermediate = fork();
    if (intermediate < 0)
        return false;
    if (intermediate == 0)
    {
        pid_t opener = 0;
        const int error = posix_spawnp(&opener, program, nullptr, attributes.get(), argv, environ);
        _exit(error == 0 ? 0 : kSpawnFailed);
    }
    int status = 0;
    while (waitpid(intermediate, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace velto::platform
