// PresetFolderListing — the preset numbers that have an information file name (".inf" or ".init") in one
// folder, read once from the folder's listing, so that a scan opens only the names that are there instead of
// trying every number of its range.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto
{

class PresetFolderListing
{
public:
    /// Lists the folder (a path ending with its separator, or empty for an absent folder).
    explicit PresetFolderListing(const std::string& folder);

    /// False only when no entry of any kind carries the number's information file names. A folder that
    /// could not be listed may hold every number: its names are then tried one by one.
    bool mayHold(int number) const;

    /// The number whose information file is called `name` ("preset" + at least four digits, no leading
    /// zero beyond four, + ".inf" or ".init"); -1 for any other name.
    static int numberOfName(std::string_view name);

private:
    std::vector<int> numbers_; // sorted, unique
    bool listed_ = false;
};

} // namespace velto
