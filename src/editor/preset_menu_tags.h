// The preset menus' numbers: the tags of their sub-menus, how a tag names its groups, and where the command
// entries sit behind the groups. Shared by the menu builders and the actions on their choices. [any]
#pragma once

#include "controls/parameter_indices.h"

#include <algorithm>
#include <cstdint>

namespace velto::presetmenu
{

inline constexpr int32_t kProgramType = 1;    // the program library
inline constexpr int32_t kSequencerType = 24; // the sequencer-pattern library
inline constexpr int32_t kPatternSubMenuTag =
    467; // every pattern group's sub-menu; its global tag is the group
inline constexpr int32_t kSortEntryCount = 7;
inline constexpr int32_t kClearedSortEntries = 5;

/// Level-7 group sub-menus take 491 + group; a level-8 group i takes 982 + 491 × i, and its level-7 group j
/// 982 + 491 × i + j. So 491 level-7 and 489 level-8 groups are the most a menu can list with tags that
/// still name one group each.
inline constexpr int32_t kTagStride = kGuiParameterCount;
inline constexpr int32_t kFirstGroupTag = kTagStride;
inline constexpr int32_t kFirstBankTag = 2 * kTagStride;
inline constexpr int32_t kMaxListedGroups7 = kTagStride;
inline constexpr int32_t kMaxListedGroups8 = 489;
inline constexpr int32_t kBankTagLimit = kFirstBankTag + kTagStride * kMaxListedGroups8; // 241081

constexpr int32_t groupSubMenuTag(int32_t group7)
{
    return kFirstGroupTag + group7;
}

constexpr int32_t bankSubMenuTag(int32_t group8)
{
    return kFirstBankTag + kTagStride * group8;
}

struct BankTag
{
    int32_t group8;
    int32_t group7;
};

/// The groups of a bank-menu preset tag (982 up to 241080).
constexpr BankTag decodeBankTag(int32_t tag)
{
    const int32_t group8 = tag / kTagStride - 2;
    return {group8, tag - kTagStride * (group8 + 2)};
}

// Command entries behind the groups: entry = group count + offset.
inline constexpr int32_t kRenameOffset = 1;
inline constexpr int32_t kDeleteOffset = 2;
inline constexpr int32_t kGroupSortOffset = 4;
inline constexpr int32_t kBankExportOffset = 4;
inline constexpr int32_t kBankImportOffset = 5;
inline constexpr int32_t kBankSortOffset = 7;
inline constexpr int32_t kBankUseFactoryOffset = 9;
// Behind the presets of the program preset menu.
inline constexpr int32_t kPresetInformationOffset = 1;
inline constexpr int32_t kPresetExportOffset = 3;
inline constexpr int32_t kPresetDeleteOffset = 5;
// Behind the pattern groups of the sequencer menu.
inline constexpr int32_t kSequencerSaveOffset = 1;
inline constexpr int32_t kSequencerSaveAsOffset = 2;
inline constexpr int32_t kSequencerDeleteOffset = 4;
inline constexpr int32_t kSequencerViewOffset = 8;
inline constexpr int32_t kSequencerSortOffset = 9;

/// Where the sequencer menu's commands start: without groups the single " No Preset" entry takes the
/// first place, so the base is at least 1.
constexpr int32_t sequencerCommandBase(int32_t groups)
{
    return std::max(groups, 1);
}

} // namespace velto::presetmenu
