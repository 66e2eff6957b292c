/*
 * Holds the modulation source menu and seven destination sub-menus as constant tables of display
 * text and stored number, and derives from each a number array in entry order. The lookups convert
 * in both directions: a stored source or destination number becomes a menu row or a (category,
 * entry) pair, and a category becomes its sub-menu, title or editor tag. Separator rows carry
 * kSeparatorEntry and occupy row indices like real entries. storedMenuNumber turns a parameter
 * value into a whole stored number, and the tag tests tell source menus from destination menus.
 */
#include "editor/modulation_menus.h"

#include <array>

namespace velto
{
namespace
{

// Short alias so the separator rows stay readable in the tables below.
constexpr int32_t S = kSeparatorEntry;

// The texts each menu shows with the number the plug-in stores for them.
constexpr std::array<MenuEntry, 23> sTableMenuSource = {{
    {"none", 0},  {"-", S},        {"Amp Env", 1},  {"Filter Env", 2}, {"Aux Env", 3},  {"-", S},
    {"LFO1", 5},  {"LFO2", 6},     {"LFO3", 7},     {"-", S},          {"Osc1", 13},    {"Osc2", 14},
    {"Noise", 8}, {"-", S},        {"Velocity", 9}, {"Pressure", 10},  {"Keyb", 11},    {"ModWheel", 12},
    {"-", S},     {"MsqFix1", 17}, {"MsqFix2", 18}, {"MsqEnv1", 19},   {"MsqEnv2", 20},
}};

constexpr std::array<MenuEntry, 11> sTableSubMenuOscDestination = {{
    {"Osc1 Freq", 34},
    {"Osc1 PulsWdt", 13},
    {"Osc1 Level", 14},
    {"-", S},
    {"Osc2 Freq", 35},
    {"Osc2 PulsWdt", 15},
    {"Osc2 Level", 16},
    {"-", S},
    {"Osc1/2Freq", 18},
    {"-", S},
    {"Noise Level", 19},
}};
constexpr std::array<MenuEntry, 6> sTableSubMenuFilterDestination = {{
    {"VCF Freq", 10},
    {"VCF Res", 11},
    {"VCF Drv", 12},
    {"-", S},
    {"Frq12/FmtV", 39},
    {"Res12/FmtA", 40},
}};
// Osc1 Level, Osc2 Level and Noise Level reuse the numbers 14, 16 and 19 from the oscillator list,
// so destinationPosition reports those three under category 1, not 3.
constexpr std::array<MenuEntry, 14> sTableSubMenuMixDestination = {{
    {"Osc1 Level", 14},
    {"Osc2 Level", 16},
    {"Noise Level", 19},
    {"-", S},
    {"Fltr1 Level", 54},
    {"Fltr2 Level", 55},
    {"-", S},
    {"Osc1-Flt1 Lv", 48},
    {"Osc2-Flt1 Lv", 49},
    {"Nois-Flt1 Lv", 50},
    {"-", S},
    {"Osc1-Flt2 Lv", 51},
    {"Osc2-Flt2 Lv", 52},
    {"Nois-Flt2 Lv", 53},
}};
constexpr std::array<MenuEntry, 17> sTableSubMenuEnvDestination = {{
    {"Amp Env Att", 1},
    {"Amp Env Dec", 2},
    {"Amp Env Sus", 3},
    {"Amp Env Rel", 4},
    {"Amp Env Lev", 41},
    {"-", S},
    {"Flt Env Att", 5},
    {"Flt Env Dec", 6},
    {"Flt Env Sus", 7},
    {"Flt Env Rel", 8},
    {"Flt Env Lev", 42},
    {"-", S},
    {"Aux Env Att", 43},
    {"Aux Env Dec", 44},
    {"Aux Env Sus", 45},
    {"Aux Env Rel", 46},
    {"Aux Env Lev", 47},
}};
constexpr std::array<MenuEntry, 8> sTableSubMenuLfoDestination = {{
    {"LFO1 Freq", 20},
    {"LFO1 Level", 21},
    {"-", S},
    {"LFO2 Freq", 23},
    {"LFO2 Level", 24},
    {"-", S},
    {"LFO3 Freq", 26},
    {"LFO3 Level", 27},
}};
constexpr std::array<MenuEntry, 8> sTableSubMenuEffectDestination = {{
    {"Delay LTime", 29},
    {"Delay RTime", 30},
    {"Delay Dry/Wet", 38},
    {"-", S},
    {"Chorus Rate", 31},
    {"-", S},
    {"Phaser Rate", 32},
    {"Phaser Sweep", 37},
}};
// Intended: "Glide " keeps its trailing space, as the menu has always shown it.
constexpr std::array<MenuEntry, 11> sTableSubMenuMiscDestination = {{
    {"Glbl Pitch", 17},
    {"-", S},
    {"Glide ", 33},
    {"Balance", 36},
    {"-", S},
    {"VCA Level", 9},
    {"-", S},
    {"LeMsq Att1", 56},
    {"LeMsq Rel1", 58},
    {"LeMsq Att2", 57},
    {"LeMsq Rel2", 59},
}};

// The top destination menu: "None", then the categories' titles in menu position order.
constexpr std::array<const char*, kDestinationCategoryCount + 1> sTableSubMenuDestination = {
    "None", "Oscillators", "Filters", "Mix Levels", "Envelopes", "LFOs", "Effects", "Misc"};

/// The numbers of a menu's entries, in entry order.
template <std::size_t N> constexpr std::array<int32_t, N> valuesOf(const std::array<MenuEntry, N>& entries)
{
    // Zero-initialised because a constexpr function may not leave an array element unset.
    std::array<int32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = entries[i].value;
    return values;
}

// Entry i of kSources is the number of row i of the source menu, so the index that sourceEntry
// finds is a menu row.
constexpr auto kSources = valuesOf(sTableMenuSource);

// Written out by hand rather than derived with valuesOf, so editing a sub-menu table leaves this
// list as it is.
constexpr std::array<int32_t, 51> kFlatDestinations = {
    0,  S,  1, 2,  3,  4,  S, 5,  6,  7, 8,  S,  9, S,  10, 11, 12, S,  39, 40, S,  34, 13, 14, S, 35,
    15, 16, S, 17, 18, 19, S, 20, 21, S, 23, 24, S, 26, 27, S,  29, 30, 38, 31, 32, 37, S,  33, 36};

constexpr auto kOscillators = valuesOf(sTableSubMenuOscDestination);
constexpr auto kFilters = valuesOf(sTableSubMenuFilterDestination);
constexpr auto kMixLevels = valuesOf(sTableSubMenuMixDestination);
constexpr auto kEnvelopes = valuesOf(sTableSubMenuEnvDestination);
constexpr auto kLfos = valuesOf(sTableSubMenuLfoDestination);
constexpr auto kEffects = valuesOf(sTableSubMenuEffectDestination);
constexpr auto kMisc = valuesOf(sTableSubMenuMiscDestination);

// Menu position order: oscillators, filters, mix levels, envelopes, LFOs, effects, miscellaneous.
constexpr std::array<int32_t, kDestinationCategoryCount> kSubMenuTags = {482, 483, 488, 484, 485, 487, 486};

// Destination menus are tags 191 to 198 and the even tags 208 to 218; source menus are the odd
// tags 207 to 217, as listed in the hover texts.
constexpr std::array<int32_t, 14> kDestinationMenuTags = {191, 192, 193, 194, 195, 196, 197,
                                                          198, 208, 210, 212, 214, 216, 218};
constexpr std::array<int32_t, 6> kSourceMenuTags = {207, 209, 211, 213, 215, 217};

} // namespace

// Every span returned in this file points into static constexpr storage and stays valid for the
// whole run.
std::span<const int32_t> sourceTable()
{
    return kSources;
}

std::span<const MenuEntry> sourceMenu()
{
    return sTableMenuSource;
}

// Categories 1 to 7 follow the order of sTableSubMenuDestination; 0 ("None") and any other value
// get an empty span, because "None" has no sub-menu.
std::span<const MenuEntry> destinationSubMenu(int32_t category)
{
    switch (category)
    {
    case 1:
        return sTableSubMenuOscDestination;
    case 2:
        return sTableSubMenuFilterDestination;
    case 3:
        return sTableSubMenuMixDestination;
    case 4:
        return sTableSubMenuEnvDestination;
    case 5:
        return sTableSubMenuLfoDestination;
    case 6:
        return sTableSubMenuEffectDestination;
    case 7:
        return sTableSubMenuMiscDestination;
    default:
        return {};
    }
}

// The title array has count + 1 entries, so 0 through kDestinationCategoryCount inclusive are
// valid and 0 gives "None".
const char* destinationMenuTitle(int32_t category)
{
    if (category < 0 || category > kDestinationCategoryCount)
        return nullptr;
    return sTableSubMenuDestination[static_cast<std::size_t>(category)];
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

// For example, category 3 (mix levels) gives kSubMenuTags[2] = 488; the tags do not rise with the
// category number.
int32_t destinationSubMenuTag(int32_t category)
{
    if (category < 1 || category > kDestinationCategoryCount)
        return -1;
    return kSubMenuTags[static_cast<std::size_t>(category - 1)];
}

// A tag that is no sub-menu's gives 0, the same value as the "None" category.
int32_t destinationCategoryOfTag(int32_t tag)
{
    for (int32_t category = 1; category <= kDestinationCategoryCount; ++category)
        if (destinationSubMenuTag(category) == tag)
            return category;
    return 0;
}

// Truncates toward zero and clamps to the last number. With count 5: 2.7 gives 2, 7.0 gives 4, and
// -1 or NaN gives 0.
int32_t storedMenuNumber(float value, int32_t count)
{
    if (!(value >= 0.0f)) // NaN and negatives
        return 0;
    if (value >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int32_t>(value);
}

// For example, source 13 (Osc1) is found at row 10, because the separators count as rows. An
// unknown source falls back to row 0, "none". The separator check is needed because without it
// kSeparatorEntry would match row 1.
int32_t sourceEntry(int32_t source)
{
    if (source == kSeparatorEntry)
        return 0; // no source: never a separator line
    for (std::size_t entry = 0; entry < kSources.size(); ++entry)
        if (kSources[entry] == source)
            return static_cast<int32_t>(entry);
    return 0;
}

// category and entry are written only when the function returns true. On false, the caller's
// values stay as they were.
bool destinationPosition(int32_t destination, int32_t& category, int32_t& entry)
{
    if (destination == kSeparatorEntry)
        return false; // no destination: never a separator line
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
        // Entry indices count separator rows. For example, destination 39 gives category 2, entry
        // 4, because "-" sits at entry 3 of the filter list.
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
