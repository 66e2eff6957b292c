/*
 * Works out where the kit's resources live and names its picture files. A folder set by tests or
 * tools wins over the bundle's resources folder, and a mutex guards it because any thread may read
 * or set it.
 */
#include "platform/gui/resources.h"

#include "platform/system/folders.h"
#include "platform/system/number_text.h"

#include <mutex>

namespace velto::gui
{

namespace
{

constexpr int32_t kLongNameFrom = 100000;

std::mutex overrideMutex;
std::string overrideFolder;

} // namespace

std::string resourceFolder()
{
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (!overrideFolder.empty())
            return overrideFolder;
    }
    const auto bundle = platform::bundleFolder();
    return bundle ? bundle->resources : std::string();
}

void setResourceFolderOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    overrideFolder = folder;
    // The slash is added once here, so callers can append a file name directly. An empty text
    // stays empty, which removes the override.
    if (!overrideFolder.empty() && overrideFolder.back() != '/')
        overrideFolder += '/';
}

std::string bitmapFileName(int32_t id)
{
    if (id < 0)
        return {};
    // For example, id 42 gives bmp00042.png and id 100000 gives bmp0100000.png.
    return platform::formatC(id < kLongNameFrom ? "bmp%05d.png" : "bmp%07d.png", static_cast<int>(id));
}

} // namespace velto::gui
