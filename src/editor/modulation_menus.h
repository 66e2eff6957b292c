// The modulation menus' tables: the source menu's entries, the destination menu's categories with their
// titles and sub-menu tags, and the flat destination table. Each entry holds the text the menu shows and the
// plug-in's source or destination number ("-" and -1 mark a separator line).
#pragma once

#include <cstdint>
#include <span>

namespace velto
{

inline constexpr int32_t kSeparatorEntry = -1;
inline constexpr int32_t kDestinationCategoryCount = 7; // categories 1 to 7 of the destination menus

struct MenuEntry
{
    const char* text;
    int32_t value;
};

/// The source menus' entries (23).
std::span<const MenuEntry> sourceMenu();
/// The entries of destination category 1 to 7; empty for any other category.
std::span<const MenuEntry> destinationSubMenu(int32_t category);
/// The top destination menu's text of category 0 ("None") to 7 (the sub-menus' titles); null otherwise.
const char* destinationMenuTitle(int32_t category);

/// The source menus' values by entry (23 entries).
std::span<const int32_t> sourceTable();
/// The flat destination values by entry (51 entries); only entry 0 can be chosen in the top-level menu.
std::span<const int32_t> flatDestinationTable();
/// The values of destination category 1 to 7 by entry; empty for any other category.
std::span<const int32_t> destinationCategory(int32_t category);
/// The destination sub-menu tag of category 1 to 7; -1 for any other.
int32_t destinationSubMenuTag(int32_t category);
/// The category 1 to 7 of a destination sub-menu tag (482 to 488); 0 for any other tag.
int32_t destinationCategoryOfTag(int32_t tag);

inline constexpr int32_t kSourceNumbers = 24;      // a stored source is one of the numbers 0 to 23
inline constexpr int32_t kDestinationNumbers = 60; // a stored destination is one of the numbers 0 to 59

/// The source or destination number a stored menu value stands for: truncated and held inside 0 .. count - 1
/// (a NaN gives 0), as the plug-in reads it when it programs the engine. A host or a state chunk may store
/// any float there.
int32_t storedMenuNumber(float value, int32_t count);

/// The entry of a source number, 0 when no entry has it (separators have none).
int32_t sourceEntry(int32_t source);
/// Where a destination number is shown: category 0 entry 0 for 0, else the first category (in menu search
/// order) and entry holding it; false when none does (separators hold none).
bool destinationPosition(int32_t destination, int32_t& category, int32_t& entry);

bool isDestinationMenuTag(int32_t tag);
bool isSourceMenuTag(int32_t tag);

} // namespace velto
