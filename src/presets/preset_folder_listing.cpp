#include "presets/preset_folder_listing.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <memory>

#include <dirent.h>

namespace velto
{
namespace
{
constexpr std::string_view kPrefix = "preset";
constexpr std::string_view kExtensions[] = {".inf", ".init"};
constexpr std::size_t kMinDigits = 4; // numbers are written with at least four digits
} // namespace

PresetFolderListing::PresetFolderListing(const std::string& folder)
{
    if (folder.empty())
    {
        listed_ = true; // an absent folder holds nothing
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
    {
        // A folder that is not there holds nothing; one that is there but cannot be listed may hold anything.
        listed_ = errno == ENOENT || errno == ENOTDIR;
        return;
    }
    for (;;)
    {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr)
            break;
        const int number = numberOfName(entry->d_name);
        if (number >= 0)
            numbers_.push_back(number);
    }
    listed_ = errno == 0; // a listing cut short by an error proves nothing missing
    std::sort(numbers_.begin(), numbers_.end());
    numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
}

bool PresetFolderListing::mayHold(int number) const
{
    return !listed_ || std::binary_search(numbers_.begin(), numbers_.end(), number);
}

int PresetFolderListing::numberOfName(std::string_view name)
{
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return -1;
    name.remove_prefix(kPrefix.size());
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == std::string_view::npos || digits < kMinDigits || (digits > kMinDigits && name[0] == '0'))
        return -1;
    if (std::find(std::begin(kExtensions), std::end(kExtensions), name.substr(digits)) ==
        std::end(kExtensions))
        return -1;
    int64_t number = 0;
    for (std::size_t i = 0; i < digits; ++i)
    {
        number = 10 * number + (name[i] - '0');
        if (number > INT_MAX)
            return -1;
    }
    return static_cast<int>(number);
}

} // namespace velto
