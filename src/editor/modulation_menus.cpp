#include "editor/modulation_menus.h"

#include <array>

namespace velto
{
namespace
{

constexpr int32_t S = kSeparatorEntry;

constexpr std::array<int32_t, 23> kSources = {0, S, 1, 2,  3,  S,  5, 6,  7,  S,  13, 14,
                                              8, S, 9, 10, 11, 12, S, 17, 18, 19, 20};

constexpr std::array<int32_t, 51> kFlatDestinations = {
    0,  S,  1, 2,  3,  4,  S, 5,  6,  7, 8,  S,  9, S,  10, 11, 12, S,  39, 40, S,  34, 13, 14, S, 35,
    15, 16, S, 17, 18, 19, S, 20, 21, S, 23, 24, S, 26, 27, S,  29, 30, 38, 31, 32, 37, S,  33, 36};

constexpr std::array<int32_t, 11> kOscillators = {34, 13, 14, S, 35, 15, 16, S, 18, S, 19};
constexpr std::array<int32_t, 6> kFilters = {10, 11, 12, S, 39, 40};
constexpr std::array<int32_t, 14> kMixLevels = {14, 16, 19, S, 54, 55, S, 48, 49, 50, S, 51, 52, 53};
constexpr std::array<int32_t, 17> kEnvelopes = {1, 2, 3, 4, 41, S, 5, 6, 7, 8, 42, S, 43, 44, 45, 46, 47};
constexpr std::array<int32_t, 8> kLfos = {20, 21, S, 23, 24, S, 26, 27};
constexpr std::array<int32_t, 8> kEffects = {29, 30, 38, S, 31, S, 32, 37};
constexpr std::array<int32_t, 11> kMisc = {17, S, 33, 36, S, 9, S, 56, 58, 57, 59};

// Menu position order: oscillators, filters, mix levels, envelopes, LFOs, effects, miscellaneous.
constexpr std::array<int32_t, kDestinationCategoryCount> kSubMenuTags = {482, 483, 488, 484, 485, 487, 486};

constexpr std::array<int32_t, 14> kDestinationMenuTags = {191, 192, 193, 194, 195, 196, 197,
                                                          198, 208, 210, 212, 214, 216, 218};
constexpr std::array<int32_t, 6> kSourceMenuTags = {207, 209, 211, 213, 215, 217};

} // namespace

std::span<const int32_t> sourceTable()
{
    return kSources;
}

std::span<const int32_t> flatDestinationTable()
{
    return kFlatDestinations;
}

std::span<const int32_t> destinationCategory(int32_t category)
{
    switch (category)
    {
    case 1:
        return kOscillators;
    case 2:
        return kFilters;
    case 3:
        return kMixLevels;
    case 4:
        return kEnvelopes;
    case 5:
        return kLfos;
    case 6:
        return kEffects;
    case 7:
        return kMisc;
    default:
        return {};
    }
}

int32_t destinationSubMenuTag(int32_t category)
{
    if (category < 1 || category > kDestinationCategoryCount)
        return -1;
    return kSubMenuTags[static_cast<std::size_t>(category - 1)];
}

int32_t destinationCategoryOfTag(int32_t tag)
{
    for (int32_t category = 1; category <= kDestinationCategoryCount; ++category)
        if (destinationSubMenuTag(category) == tag)
            return category;
    return 0;
}

int32_t sourceEntry(int32_t source)
{
    for (std::size_t entry = 0; entry < kSources.size(); ++entry)
        if (kSources[entry] == source)
            return static_cast<int32_t>(entry);
    return 0;
}

bool destinationPosition(int32_t destination, int32_t& category, int32_t& entry)
{
    if (destination == 0)
    {
        category = 0;
        entry = 0;
        return true;
    }
    // Intended: the oscillator list is searched before the mix levels, so the levels found in both show
    // under the oscillators.
    for (int32_t c = 1; c <= kDestinationCategoryCount; ++c)
    {
        const std::span<const int32_t> values = destinationCategory(c);
        for (std::size_t e = 0; e < values.size(); ++e)
            if (values[e] == destination)
            {
                category = c;
                entry = static_cast<int32_t>(e);
                return true;
            }
    }
    return false;
}

bool isDestinationMenuTag(int32_t tag)
{
    for (int32_t t : kDestinationMenuTags)
        if (t == tag)
            return true;
    return false;
}

bool isSourceMenuTag(int32_t tag)
{
    for (int32_t t : kSourceMenuTags)
        if (t == tag)
            return true;
    return false;
}

} // namespace velto
