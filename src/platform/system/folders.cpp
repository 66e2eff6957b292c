#include "platform/system/folders.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velto::platform
{
namespace
{

// New folders are private to the user.
constexpr mode_t kFolderMode = 0700;
// Buffer for the account lookup when the system suggests none, and how often it may double.
constexpr std::size_t kAccountBufferSize = 1024;
constexpr int kAccountBufferDoublings = 8;

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// Without trailing separators, except for the root itself.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string accountHomeFolder()
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : kAccountBufferSize;
    for (int attempt = 0; attempt <= kAccountBufferDoublings; ++attempt, size *= 2)
    {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE)
            continue;
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return {};
        return found->pw_dir;
    }
    return {};
}

enum class FolderCheck
{
    IsFolder,
    Missing,
    NotAFolder,
    Unreachable,
};

FolderCheck checkFolder(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? FolderCheck::IsFolder : FolderCheck::NotAFolder;
    if (errno == ENOENT)
        return FolderCheck::Missing;
    return errno == ENOTDIR ? FolderCheck::NotAFolder : FolderCheck::Unreachable;
}

// Makes path a folder when it is missing; an existing folder is left as it is.
FolderStatus ensureFolder(const std::string& path)
{
    switch (checkFolder(path))
    {
    case FolderCheck::IsFolder:
        return FolderStatus::Ready;
    case FolderCheck::NotAFolder:
        return FolderStatus::NotAFolder;
    case FolderCheck::Unreachable:
        return FolderStatus::CannotCreate;
    case FolderCheck::Missing:
        break;
    }
    if (mkdir(path.c_str(), kFolderMode) == 0)
        return FolderStatus::Ready;
    if (errno == EEXIST) // made meanwhile by another instance, or a file appeared
        return checkFolder(path) == FolderCheck::IsFolder ? FolderStatus::Ready : FolderStatus::NotAFolder;
    return FolderStatus::CannotCreate;
}

BundleFolder bundleAt(std::string module, const std::string& folder)
{
    BundleFolder bundle;
    bundle.module = std::move(module);
    bundle.folder = withTrailingSlash(folder);
    bundle.factory = bundle.folder + "Factory/";
    bundle.resources = bundle.folder + "Resources/";
    return bundle;
}

std::mutex gBundleMutex; // guards the two below
std::optional<BundleFolder> gRemembered;
std::optional<BundleFolder> gOverride;

} // namespace

std::string configFolderFrom(const char* xdgConfigHome, const char* home, std::string (*accountHome)())
{
    // A relative or empty value is not usable and falls through to the next source.
    if (isAbsolute(xdgConfigHome))
        return withoutTrailingSlash(xdgConfigHome);
    if (isAbsolute(home))
        return joined(withoutTrailingSlash(home), ".config");
    const std::string account = accountHome != nullptr ? accountHome() : std::string();
    if (isAbsolute(account.c_str()))
        return joined(withoutTrailingSlash(account), ".config");
    return {};
}

std::string configFolder()
{
    return configFolderFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), accountHomeFolder);
}

UserFolders prepareUserFolders()
{
    UserFolders result;
    const std::string config = configFolder();
    if (config.empty())
        return result;
    result.user = joined(config, kMakerFolder) + "/" + kProductFolder + "/User/";
    result.sequencer = result.user + "Sequencer/";
    result.status = FolderStatus::Ready;

    const std::string deepest = result.user + "Sequencer";
    if (checkFolder(deepest) == FolderCheck::IsFolder)
        return result;
    // Every level from the root down, so that missing parents of the configuration folder are
    // made too.
    for (std::size_t end = deepest.find('/', 1);; end = deepest.find('/', end + 1))
    {
        const std::string level = deepest.substr(0, end);
        if (level.back() != '/') // "//" in a configured path names no new level
        {
            const FolderStatus status = ensureFolder(level);
            if (status != FolderStatus::Ready)
            {
                result.status = status;
                result.failedPath = level;
                return result;
            }
        }
        if (end == std::string::npos)
            break;
    }
    return result;
}

std::optional<BundleFolder> locateBundle(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return std::nullopt;
    // The name is the one the host gave dlopen, possibly relative or through links.
    char* real = realpath(info.dli_fname, nullptr);
    if (real == nullptr)
        return std::nullopt;
    std::string module(real);
    std::free(real);
    const std::size_t slash = module.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string folder = module.substr(0, slash + 1);
    return bundleAt(std::move(module), folder);
}

void rememberBundle(const void* address)
{
    std::lock_guard guard(gBundleMutex);
    if (!gRemembered)
        gRemembered = locateBundle(address);
}

std::optional<BundleFolder> bundleFolder()
{
    std::lock_guard guard(gBundleMutex);
    return gOverride ? gOverride : gRemembered;
}

void setBundleFolderOverride(const std::string& folder)
{
    std::lock_guard guard(gBundleMutex);
    if (folder.empty())
        gOverride.reset();
    else
        gOverride = bundleAt(std::string(), folder);
}

} // namespace velto::platform
