// Folders — where the plug-in keeps the user's files (the "User" folder and its "Sequencer"
// subfolder under the user's configuration folder) and where its own bundle lies (the folder of
// Velto.so, with the factory library and the resources beside it).
#pragma once

#include <optional>
#include <string>

namespace velto::platform
{

inline constexpr const char* kMakerFolder = "Dorn-lab";
inline constexpr const char* kProductFolder = "Velto";

enum class FolderStatus
{
    Ready,        // the folders exist (found or made)
    NoHome,       // no configuration folder could be found: no paths at all
    NotAFolder,   // something other than a folder stands where a folder must be
    CannotCreate, // a missing folder could not be made (a parent refuses it, say)
};

struct UserFolders
{
    FolderStatus status = FolderStatus::NoHome;
    std::string user;       // <config>/Dorn-lab/Velto/User/ (ends with "/"); empty only for NoHome
    std::string sequencer;  // user + "Sequencer/"
    std::string failedPath; // the folder in the way or not made (NotAFolder, CannotCreate)
};

/// The user's configuration folder, without a trailing "/" (unless it is the root): $XDG_CONFIG_HOME
/// when absolute, else $HOME/.config when HOME is absolute, else the account's home folder +
/// "/.config"; empty when there is no home at all. Nothing is created. [any]
std::string configFolder();

/// The same rule on given values, for callers that hold them already. accountHome is asked only
/// when neither variable will do, and may return an empty text. [any]
std::string configFolderFrom(const char* xdgConfigHome, const char* home, std::string (*accountHome)());

/// Finds the user folders and makes every missing level (mode 0700). The paths are filled whenever
/// a configuration folder exists, even when a level could not be made. [control]
UserFolders prepareUserFolders();

struct BundleFolder
{
    std::string module;    // real path of the loaded module
    std::string folder;    // its folder, ends with "/"
    std::string factory;   // folder + "Factory/"
    std::string resources; // folder + "Resources/"
};

/// The bundle of the module that holds address (dladdr, then realpath). Nothing when the address
/// lies in no loaded module or its file cannot be resolved. [any]
std::optional<BundleFolder> locateBundle(const void* address);

/// Locates the bundle of the module holding address and keeps it for the process; once one has
/// been found, later calls change nothing. Call it from the entry function, with an address of the
/// module itself, before the host can change the working folder. [any]
void rememberBundle(const void* address);

/// The bundle folder override when set, else the remembered bundle, else nothing. [any]
std::optional<BundleFolder> bundleFolder();

/// Replaces the bundle folder for the whole process (tests); an empty text removes the override. [any]
void setBundleFolderOverride(const std::string& folder);

} // namespace velto::platform
