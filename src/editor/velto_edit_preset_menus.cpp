// VeltoEdit: the preset menus — the bank, group and program preset menus of the program library, the
// pattern menu of the sequencer library, the information dialog's six field menus — their rebuilds and
// their check marks.
#include "controls/choice_menu.h"
#include "editor/preset_menu_tags.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "extra-controls/preset_browser.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <string>

namespace velto
{
namespace
{

using namespace presetmenu;

constexpr int32_t kSubMenuRecord = 3; // no picture: the sub-menus are invisible and take no room
// Where the program-library sub-menus are placed in the frame. The pattern sub-menus use 0,0
// inside the information panel.
constexpr int32_t kSubMenuX = 30;
constexpr int32_t kSubMenuY = 10;
constexpr std::size_t kTextSize = 256; // room for any library text (they hold 63 characters at most)

// Position order of the sort sub-menu entries; sortEntryOfCode maps the sort codes onto these
// positions.
constexpr const char* kLongSortTexts[] = {"Bank Name",  "Author Name",  "Project Name", "Type Name",
                                          "Style Name", "Feeling Name", "All Presets"};
constexpr const char* kShortSortTexts[] = {"Bank", "Author", "Project", "Type", "Style", "Feeling", "All"};

// Every library name is listed with one leading blank.
std::string blankBefore(const char* text)
{
    return std::string(" ") + text;
}

/// Checks entry n and makes it current; the check comes last so the multiple-check style keeps it.
void mark(COptionMenu* menu, int32_t n)
{
    // Null-safe, so a missing menu or sub-menu can be passed without checking.
    if (!menu)
        return;
    menu->setCurrent(n);
    menu->checkEntry(n, true);
}

void clear(COptionMenu* menu, int32_t n)
{
    if (menu)
        menu->checkEntry(n, false);
}

// The null test sits in the loop condition, so a null menu clears nothing.
void clearAll(COptionMenu* menu)
{
    for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
        menu->checkEntry(i, false);
}

/// Retitles an entry and sets whether it can be chosen, leaving it a plain entry.
void retitle(COptionMenu* menu, int32_t n, const std::string& title, bool enabled)
{
    // A missing menu or entry index leaves everything unchanged.
    if (CMenuItem* item = menu ? menu->getEntry(n) : nullptr)
    {
        item->setTitle(title);
        item->setEnabled(enabled);
    }
}

/// The sort sub-menu entry that shows a level's sort code; -1 for a code outside 0 to 6.
int32_t sortEntryOfCode(int32_t code)
{
    // Codes 0 to 2 keep their own position. Code 3 maps to entry 6 and code 6 to entry 3. A code
    // of 7 or higher, or a negative one, gives -1.
    constexpr int32_t kEntries[] = {0, 1, 2, 6, 5, 4, 3};
    return code >= 0 && code < 7 ? kEntries[code] : -1;
}

void checkSort(COptionMenu* sortMenu, int32_t code)
{
    if (!sortMenu)
        return;
    // Intended: only the first five sort entries lose their mark; every sort change rebuilds the menus,
    // so a sub-menu never carries an older sort's mark.
    for (int32_t i = 0; i < kClearedSortEntries; ++i)
        clear(sortMenu, i);
    // A code with no entry leaves the sort sub-menu with no mark.
    if (const int32_t entry = sortEntryOfCode(code); entry >= 0)
        sortMenu->checkEntry(entry, true);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Sub-menus

CChoix* VeltoEdit::makeSubMenu(std::vector<SubMenu>& list, int32_t tag, int32_t x, int32_t y,
                               CViewContainer* container, int32_t count, const char* const* texts)
{
    // The menu is recorded with the container it went into, or the frame when none is given, so
    // dropSubMenus removes it from the same parent. A menu that failed to be made is not recorded.
    CChoix* menu = skinTable_->InitChoix(x, y, tag, kSubMenuRecord, count, texts, this, container);
    if (menu)
        list.push_back({menu, container ? container : frame, tag});
    return menu;
}

// Each recorded sub-menu loses its parameter listener and its view. The list is then emptied, so
// the next rebuild starts with no records.
void VeltoEdit::dropSubMenus(std::vector<SubMenu>& list)
{
    for (const SubMenu& sub : list)
    {
        if (skinTable_)
            skinTable_->removeParameterListener(sub.tag, sub.menu);
        if (sub.container)
            sub.container->removeView(sub.menu, true);
    }
    list.clear();
}

// The number of sub-menus still recorded across the bank, group and pattern lists.
std::size_t VeltoEdit::presetSubMenuCount() const
{
    return subMenusGroupe2_.size() + subMenusGroupe1_.size() + subMenusSequencer_.size();
}

// ---------------------------------------------------------------------------------------------------------
// Builders

void VeltoEdit::RemoveAllMenuGroupe2()
{
    // Empties the nested group menus first, then each bank's sub-menu, then the top menu. Only
    // after that are the sub-menu views dropped.
    if (!hasWindow() || !menuGroupe2_)
        return;
    for (int32_t i = 0; i < menuGroupe2_->getNbEntries(); ++i)
        if (COptionMenu* sub = menuGroupe2_->getSubMenu(i))
        {
            for (int32_t j = 0; j < sub->getNbEntries(); ++j)
                if (COptionMenu* subSub = sub->getSubMenu(j))
                    subSub->removeAllEntry();
            sub->removeAllEntry();
        }
    menuGroupe2_->removeAllEntry();
    dropSubMenus(subMenusGroupe2_);
}

void VeltoEdit::ConstructionMenuGroupe2()
{
    if (!hasWindow() || !bridge_ || !menuGroupe2_)
        return;
    // Every rebuild starts from an empty bank menu with no recorded sub-menus.
    RemoveAllMenuGroupe2();
    char text7[kTextSize] = {};
    char text8[kTextSize] = {};
    char name[kTextSize] = {};
    const int32_t groups8 = bridge_->RetourneNombreGroupe(kProgramType, 8, -1);
    const int32_t g8 = bridge_->RetourneGroupeCourant(kProgramType, 8);
    const int32_t g7 = bridge_->RetourneGroupeCourant(kProgramType, 7);
    // Sub-menu tags stay unambiguous only up to these counts; further groups are not listed.
    const int32_t listed8 = std::clamp(groups8, 0, kMaxListedGroups8);
    for (int32_t i = 0; i < listed8; ++i)
    {
        const int32_t groups7 = bridge_->RetourneNombreSousGroupe(kProgramType, 8, i);
        // Group j in bank i gets the tag bankSubMenuTag(i) + j. presetMenuChoice decodes these
        // tags back into the two group indexes.
        CChoix* bank = makeSubMenu(subMenusGroupe2_, bankSubMenuTag(i), kSubMenuX, kSubMenuY, nullptr);
        // A failed sub-menu stops the whole build. countGroupe2_ then keeps its old value, and the
        // later menus are not rebuilt.
        if (!bank)
            return;
        const int32_t listed7 = std::clamp(groups7, 0, kMaxListedGroups7);
        for (int32_t j = 0; j < listed7; ++j)
        {
            bridge_->RetourneNomGroupe(kProgramType, text7, text8, j, i);
            const int32_t presets = bridge_->RetourneNombrePreset(kProgramType, 7, j, i);
            CChoix* group =
                makeSubMenu(subMenusGroupe2_, bankSubMenuTag(i) + j, kSubMenuX, kSubMenuY, nullptr);
            if (!group)
                return;
            for (int32_t k = 0; k < presets; ++k)
            {
                char a[kTextSize] = {};
                char b[kTextSize] = {};
                bridge_->RetourneNomPreset(kProgramType, a, b, name, j, i, k);
                group->AjoutMenu(blankBefore(name).c_str(), 1);
            }
            bank->AjoutSousMenu(group, blankBefore(text7).c_str());
        }
        // A bank's title is the bank name as reported for group 0 of that bank.
        bridge_->RetourneNomGroupe(kProgramType, text7, text8, 0, i);
        menuGroupe2_->AjoutSousMenu(bank, blankBefore(text8).c_str());
    }
    // The first command entry follows the listed banks. CheckMenuGroupe2 adds its offsets to this
    // count.
    countGroupe2_ = listed8;

    // The names of the current bank and group, used for the delete title.
    bridge_->RetourneNomGroupe(kProgramType, text7, text8, g7, g8);
    menuGroupe2_->AjoutMenu("-", 1);
    menuGroupe2_->AjoutMenu("Rename ...", 0);
    menuGroupe2_->AjoutMenu((std::string("Delete : ") + text8).c_str(), 0);
    menuGroupe2_->AjoutMenu("-", 1);
    menuGroupe2_->AjoutMenu("Export Bank", 0);
    menuGroupe2_->AjoutMenu("Import Bank", 0);
    menuGroupe2_->AjoutMenu("-", 1);
    if (CChoix* sort = makeSubMenu(subMenusGroupe2_, kParamBankSort, kSubMenuX, kSubMenuY, nullptr,
                                   kSortEntryCount, kLongSortTexts))
        menuGroupe2_->AjoutSousMenu(sort, "Sort By ...");
    menuGroupe2_->AjoutMenu("-", 1);
    menuGroupe2_->AjoutMenu("Use Factory", 0);

    // The dependent menus are rebuilt first. The flag is cleared before CheckMenuGroupe2, because
    // that function returns while a group rebuild is pending.
    ConstructionMenuGroupe1();
    ConstructionMenuPresets();
    rebuildGroupMenu_ = 0;
    CheckMenuGroupe2();
    fillFieldMenus();
    MiseAJourInfoPresets(); // the field menus' current entries
}

// Fills the information dialog's field menus. A tag minus kProgramListChoices.first indexes
// menuInfo_, and a missing menu is skipped.
void VeltoEdit::fillFieldMenus()
{
    struct FieldMenu
    {
        int32_t tag;
        int32_t field;
        const char* last;
    };
    // In filling order; the bank's list keeps "Factory" out of reach.
    constexpr FieldMenu kFieldMenus[] = {{384, 1, " New Author .."},  {383, 0, " New Bank ..."},
                                         {386, 6, " New Type .."},    {385, 5, " New Style .."},
                                         {387, 4, " New Feeling .."}, {388, 2, " New Project .."}};
    char value[kTextSize] = {};
    for (const FieldMenu& f : kFieldMenus)
    {
        CChoix* menu = menuInfo_[static_cast<std::size_t>(f.tag - kProgramListChoices.first)];
        if (!menu)
            continue;
        menu->removeAllEntry();
        const int32_t n = bridge_->RetourneNbrListeChamp(kProgramType, f.field);
        for (int32_t i = 0; i < n; ++i)
        {
            value[0] = '\0';
            bridge_->RetourneNomListeChamp(kProgramType, f.field, value, i);
            // Only the "Factory" entry of the bank list gets flag 0; every other entry gets 1.
            const bool factoryBank = f.field == 0 && std::string(value) == "Factory";
            menu->AjoutMenu(blankBefore(value).c_str(), factoryBank ? 0 : 1);
        }
        menu->AjoutMenu(f.last, 1);
    }
}

// Lists only the groups of the current bank g8. Each group's sub-menu holds that group's preset
// names.
void VeltoEdit::ConstructionMenuGroupe1()
{
    if (!hasWindow() || !bridge_ || !menuGroupe1_)
        return;
    menuGroupe1_->removeAllEntry();
    dropSubMenus(subMenusGroupe1_);
    char text7[kTextSize] = {};
    char text8[kTextSize] = {};
    char name[kTextSize] = {};
    const int32_t g8 = bridge_->RetourneGroupeCourant(kProgramType, 8);
    const int32_t g7 = bridge_->RetourneGroupeCourant(kProgramType, 7);
    const int32_t groups7 = bridge_->RetourneNombreGroupe(kProgramType, 7, -1);
    const int32_t listed7 = std::clamp(groups7, 0, kMaxListedGroups7);
    for (int32_t i = 0; i < listed7; ++i)
    {
        bridge_->RetourneNomGroupe(kProgramType, text7, text8, i, g8);
        const int32_t presets = bridge_->RetourneNombrePreset(kProgramType, 7, i, g8);
        CChoix* group = makeSubMenu(subMenusGroupe1_, groupSubMenuTag(i), kSubMenuX, kSubMenuY, nullptr);
        if (!group)
            return;
        for (int32_t k = 0; k < presets; ++k)
        {
            char a[kTextSize] = {};
            char b[kTextSize] = {};
            bridge_->RetourneNomPreset(kProgramType, a, b, name, i, g8, k);
            group->AjoutMenu(blankBefore(name).c_str(), 1);
        }
        menuGroupe1_->AjoutSousMenu(group, blankBefore(text7).c_str());
    }
    // The command entries of the group menu start at this count.
    countGroupe1_ = listed7;

    bridge_->RetourneNomGroupe(kProgramType, text7, text8, g7, g8);
    menuGroupe1_->AjoutMenu("-", 1);
    menuGroupe1_->AjoutMenu("Rename ...", 0);
    // Intended: this menu's delete title has two blanks before the colon.
    menuGroupe1_->AjoutMenu((std::string("Delete  : ") + text7).c_str(), 0);
    menuGroupe1_->AjoutMenu("-", 1);
    if (CChoix* sort = makeSubMenu(subMenusGroupe1_, kParamGroupSort, kSubMenuX, kSubMenuY, nullptr,
                                   kSortEntryCount, kLongSortTexts))
        menuGroupe1_->AjoutSousMenu(sort, "Sort By ...");
}

void VeltoEdit::EffacementMenuPresets()
{
    if (menuPresets_)
        menuPresets_->removeAllEntry();
}

// With no current group, the menu holds a single placeholder entry and the count is 0.
void VeltoEdit::ConstructionMenuPresets()
{
    if (!hasWindow() || !bridge_ || !menuPresets_)
        return;
    EffacementMenuPresets();
    const int32_t g7 = bridge_->RetourneGroupeCourant(kProgramType, 7);
    const int32_t g8 = bridge_->RetourneGroupeCourant(kProgramType, 8);
    if (g7 < 0)
    {
        countPresets_ = 0;
        menuPresets_->AjoutMenu("No Presets available", 1);
        return;
    }
    char a[kTextSize] = {};
    char b[kTextSize] = {};
    char name[kTextSize] = {};
    // A negative preset count from the library is treated as none.
    const int32_t presets = std::max(bridge_->RetourneNombrePreset(kProgramType, 7, g7, g8), 0);
    for (int32_t k = 0; k < presets; ++k)
    {
        bridge_->RetourneNomPreset(kProgramType, a, b, name, g7, g8, k);
        menuPresets_->AjoutMenu(blankBefore(name).c_str(), 1);
    }
    // The command positions hang on this count. MiseAjourMenuPreset, CheckMenuGroupe2 and the
    // preset choice all add their offsets to it.
    countPresets_ = presets;
    const bool factory = bridge_->RetourneUsineCourant(kProgramType) != 0;
    // Looks up the current preset's name for the delete entry's title.
    bridge_->RetourneNomPreset(kProgramType, a, b, name, g7, g8,
                               bridge_->RetournePresetCourant(kProgramType));
    menuPresets_->AjoutMenu("-", 1);
    menuPresets_->AjoutMenu("Open Preset Information", 1);
    menuPresets_->AjoutMenu("-", 1);
    menuPresets_->AjoutMenu("Export Preset", 0);
    menuPresets_->AjoutMenu("-", 1);
    // The delete entry gets flag 0 when the current preset is factory, and 1 otherwise.
    menuPresets_->AjoutMenu((std::string("Delete Preset : ") + name).c_str(), factory ? 0 : 1);
}

void VeltoEdit::EffacementMenuPresetsSequencer()
{
    if (menuPresetsSequencer_)
        menuPresetsSequencer_->removeAllEntry();
    dropSubMenus(subMenusSequencer_);
}

void VeltoEdit::ConstructionMenuPresetsSequencer()
{
    if (!hasWindow() || !bridge_ || !menuPresetsSequencer_)
        return;
    EffacementMenuPresetsSequencer();
    // The pattern sub-menus go into the information panel; with no panel, makeSubMenu uses the
    // frame.
    CViewContainer* holder = panel(EditorPanel::SaisieInformation);
    char text7[kTextSize] = {};
    char text8[kTextSize] = {};
    char name[kTextSize] = {};
    const int32_t groups = bridge_->RetourneNombreGroupe(kSequencerType, 7, 0);
    for (int32_t i = 0; i < groups; ++i)
    {
        bridge_->RetourneNomGroupe(kSequencerType, text7, text8, i, 0);
        // Every pattern sub-menu shares one tag. SetTagGlobal stores the group index, which the
        // choice handler reads back with GetTagGlobal.
        CChoix* group = makeSubMenu(subMenusSequencer_, kPatternSubMenuTag, 0, 0, holder);
        if (!group)
            return;
        group->SetTagGlobal(i);
        const int32_t patterns = bridge_->RetourneNombrePreset(kSequencerType, 7, i, 0);
        for (int32_t k = 0; k < patterns; ++k)
        {
            char a[kTextSize] = {};
            char b[kTextSize] = {};
            bridge_->RetourneNomPreset(kSequencerType, a, b, name, i, 0, k);
            group->AjoutMenu(blankBefore(name).c_str(), 1);
        }
        menuPresetsSequencer_->AjoutSousMenu(group, blankBefore(text7).c_str());
    }
    // A library with no groups gets a placeholder in position 0, ahead of the commands.
    if (groups <= 0)
        menuPresetsSequencer_->AjoutMenu(" No Preset", 1);
    menuPresetsSequencer_->SetSousMenuDisplayMode(1, 0);

    // The save and delete entries get flag 0 when the current pattern is factory.
    const bool factory = bridge_->RetourneUsineCourant(kSequencerType) != 0;
    const int32_t pattern = bridge_->RetournePresetCourant(kSequencerType);
    const int32_t current = bridge_->RetourneGroupeCourant(kSequencerType, 7);
    bridge_->RetourneNomPreset(kSequencerType, text7, text8, name, current, 0, pattern);
    menuPresetsSequencer_->AjoutMenu("-", 1);
    menuPresetsSequencer_->AjoutMenu((std::string("Save : ") + name).c_str(), factory ? 0 : 1);
    menuPresetsSequencer_->AjoutMenu("Save as ...", 1);
    menuPresetsSequencer_->AjoutMenu("-", 1);
    menuPresetsSequencer_->AjoutMenu((std::string("Delete : ") + name).c_str(), factory ? 0 : 1);
    menuPresetsSequencer_->AjoutMenu("-", 1);
    menuPresetsSequencer_->AjoutMenu("Import Sequence", 0);
    menuPresetsSequencer_->AjoutMenu("-", 1);
    menuPresetsSequencer_->AjoutMenu(" View Preset", 1);
    if (CChoix* sort = makeSubMenu(subMenusSequencer_, kParamSequencerSort, 0, 0, holder, kSortEntryCount,
                                   kShortSortTexts))
        menuPresetsSequencer_->AjoutSousMenu(sort, " Sort by :");
    CheckMenuSequencer();
}

// ---------------------------------------------------------------------------------------------------------
// The plug-in's reports

void VeltoEdit::MiseAjourMenuPreset(int32_t deferred)
{
    // A deferred call only sets the flag, and it does so before the window check.
    // runDeferredRebuilds then rebuilds the whole group menu.
    if (deferred != 0)
    {
        rebuildGroupMenu_ = 1;
        return;
    }
    if (!hasWindow() || !bridge_ || !menuPresets_)
        return;
    const bool factory = bridge_->RetourneUsineCourant(kProgramType) != 0;
    const int32_t preset = bridge_->RetournePresetCourant(kProgramType);
    const int32_t g7 = bridge_->RetourneGroupeCourant(kProgramType, 7);
    const int32_t g8 = bridge_->RetourneGroupeCourant(kProgramType, 8);
    char a[kTextSize] = {};
    char b[kTextSize] = {};
    char name[kTextSize] = {};
    bridge_->RetourneNomPreset(kProgramType, a, b, name, g7, g8, preset);
    // Intended: the quick update titles the delete entry without the word "Preset".
    retitle(menuPresets_, countPresets_ + kPresetDeleteOffset, std::string("Delete : ") + name, !factory);
    // Every mark is cleared first, so exactly one preset, or none, ends up checked.
    clearAll(menuPresets_);
    if (preset >= 0 && preset < menuPresets_->getNbEntries())
        mark(menuPresets_, preset);
}

void VeltoEdit::MiseAjourMenuPresetSequencer(int32_t deferred)
{
    // Here the window and menu checks come first, so a deferred request with no window or menu
    // sets no flag.
    if (!hasWindow() || !bridge_ || !menuPresetsSequencer_)
        return;
    if (deferred != 0)
    {
        rebuildSequencerMenu_ = 1;
        return;
    }
    const bool factory = bridge_->RetourneUsineCourant(kSequencerType) != 0;
    const int32_t pattern = bridge_->RetournePresetCourant(kSequencerType);
    const int32_t group = bridge_->RetourneGroupeCourant(kSequencerType, 7);
    const int32_t base = sequencerCommandBase(bridge_->RetourneNombreGroupe(kSequencerType, 7, -1));
    char a[kTextSize] = {};
    char b[kTextSize] = {};
    char name[kTextSize] = {};
    bridge_->RetourneNomPreset(kSequencerType, a, b, name, group, 0, pattern);
    retitle(menuPresetsSequencer_, base + kSequencerSaveOffset, std::string("Save : ") + name, !factory);
    retitle(menuPresetsSequencer_, base + kSequencerDeleteOffset, std::string("Delete : ") + name, !factory);
    // The group's sub-menu sits at the entry whose index is the group number.
    if (COptionMenu* sub = menuPresetsSequencer_->getSubMenu(group))
    {
        clearAll(sub);
        if (pattern >= 0 && pattern < sub->getNbEntries())
            mark(sub, pattern);
    }
    menuPresetsSequencer_->MiseAJourMenuSousMenu(kTagSequencerMenu, static_cast<float>(group),
                                                 static_cast<float>(pattern));
}

void VeltoEdit::runDeferredRebuilds()
{
    // Each flag is cleared before its rebuild, because the check functions called during a rebuild
    // return while their flag is set.
    if (rebuildGroupMenu_)
    {
        rebuildGroupMenu_ = 0;
        ConstructionMenuGroupe2();
    }
    if (rebuildPresetMenu_)
    {
        rebuildPresetMenu_ = 0;
        ConstructionMenuPresets();
        // A rebuilt menu has lost its marks; without them the menu showed no preset after every open.
        CheckMenuGroupe2();
    }
    if (rebuildSequencerMenu_)
    {
        rebuildSequencerMenu_ = 0;
        ConstructionMenuPresetsSequencer();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Check marks

void VeltoEdit::CheckMenuGroupe2()
{
    // Returns while a group rebuild is pending, because the stored counts would still describe the
    // old menus.
    if (!hasWindow() || !bridge_ || rebuildGroupMenu_ || !menuGroupe2_ || !menuGroupe1_ || !menuPresets_)
        return;
    if (bridge_->RetourneNombreGroupe(kProgramType, 8, -1) < 0)
    {
        // Intended: an empty library marks the entries after the first separator.
        mark(menuGroupe2_, 1);
        mark(menuGroupe1_, 1);
        return;
    }
    // The bank count is taken as at least 1 for placing the bank commands and the sort sub-menu.
    const int32_t groups8 = std::max(countGroupe2_, 1);
    const int32_t groups7 = countGroupe1_;
    const int32_t presets = countPresets_;
    const int32_t sort8 = bridge_->RetourneTriCourant(kProgramType, 8);
    const int32_t sort7 = bridge_->RetourneTriCourant(kProgramType, 7);
    const int32_t g8 = bridge_->RetourneGroupeCourant(kProgramType, 8);
    const int32_t g7 = bridge_->RetourneGroupeCourant(kProgramType, 7);
    const int32_t preset = bridge_->RetournePresetCourant(kProgramType);
    const bool factory = bridge_->RetourneUsineCourant(kProgramType) != 0;

    // Clears the marks on the preset entries and commands. The delete entry's mark is cleared only
    // when the preset is not factory.
    for (int32_t i = 0; i < presets; ++i)
        clear(menuPresets_, i);
    clear(menuPresets_, presets + kPresetInformationOffset);
    clear(menuPresets_, presets + kPresetExportOffset);
    if (!factory)
        clear(menuPresets_, presets + kPresetDeleteOffset);
    if (preset >= 0 && preset < presets)
        mark(menuPresets_, preset);

    // Clears each group's mark and every mark in that group's sub-menu before the current group is
    // marked.
    for (int32_t i = 0; i < groups7; ++i)
    {
        clear(menuGroupe1_, i);
        clearAll(menuGroupe1_->getSubMenu(i));
    }
    if (g7 >= 0 && g7 < groups7)
    {
        mark(menuGroupe1_, g7);
        COptionMenu* sub = menuGroupe1_->getSubMenu(g7);
        if (sub && preset >= 0 && preset < sub->getNbEntries())
            mark(sub, preset);
    }
    for (int32_t offset : {kRenameOffset, kDeleteOffset, kGroupSortOffset})
        clear(menuGroupe1_, groups7 + offset);
    checkSort(menuGroupe1_->getSubMenu(groups7 + kGroupSortOffset), sort7);

    for (int32_t i = 0; i < groups8; ++i)
    {
        clear(menuGroupe2_, i);
        if (COptionMenu* sub = menuGroupe2_->getSubMenu(i))
            for (int32_t j = 0; j < sub->getNbEntries(); ++j)
            {
                clear(sub, j);
                clearAll(sub->getSubMenu(j));
            }
    }
    for (int32_t offset : {kRenameOffset, kDeleteOffset, kBankExportOffset, kBankImportOffset,
                           kBankSortOffset, kBankUseFactoryOffset})
        clear(menuGroupe2_, groups8 + offset);
    checkSort(menuGroupe2_->getSubMenu(groups8 + kBankSortOffset), sort8);

    // Marks down the tree, and only while each index is inside that level. For example, g8 = 1, g7
    // = 2 and preset = 5 mark bank 1, then group 2 of that bank, then preset 5 of that group.
    if (g8 >= 0 && g8 < groups8)
    {
        mark(menuGroupe2_, g8);
        COptionMenu* bank = menuGroupe2_->getSubMenu(g8);
        if (bank && g7 >= 0 && g7 < bank->getNbEntries())
        {
            mark(bank, g7);
            COptionMenu* group = bank->getSubMenu(g7);
            if (group && preset >= 0 && preset < group->getNbEntries())
                mark(group, preset);
        }
    }
    // Intended: the use-factory state is asked with the selector 0, which the library always answers 0.
    if (bridge_->RetourneUseFactory(kProgramType, 0) != 0)
        menuGroupe2_->checkEntry(groups8 + kBankUseFactoryOffset, true);
    // The information fields are refreshed after every mark change.
    MiseAJourInfoPresets();
}

void VeltoEdit::CheckMenuSequencer()
{
    // Returns while a pattern-menu rebuild is pending.
    if (!hasWindow() || !bridge_ || rebuildSequencerMenu_ || !menuPresetsSequencer_)
        return;
    CChoix* menu = menuPresetsSequencer_;
    const int32_t group = bridge_->RetourneGroupeCourant(kSequencerType, 7);
    const int32_t pattern = bridge_->RetournePresetCourant(kSequencerType);
    const int32_t groups = bridge_->RetourneNombreGroupe(kSequencerType, 7, 0);
    // The group count is asked again here, and each group's pattern count is asked before its
    // marks are cleared.
    for (int32_t i = 0; i < groups; ++i)
    {
        clear(menu, i);
        if (COptionMenu* sub = menu->getSubMenu(i))
        {
            const int32_t patterns = bridge_->RetourneNombrePreset(kSequencerType, 7, i, 0);
            for (int32_t k = 0; k < patterns; ++k)
                clear(sub, k);
        }
    }
    // Hands the current group and pattern to the menu's own sub-menu update after the old marks
    // are cleared.
    menu->MiseAJourMenuSousMenu(kTagSequencerMenu, static_cast<float>(group), static_cast<float>(pattern));
    const int32_t base = sequencerCommandBase(groups);
    for (int32_t offset :
         {kSequencerViewOffset, kSequencerSaveOffset, kSequencerSaveAsOffset, kSequencerDeleteOffset})
        clear(menu, base + offset);
    // The sort parameter is truncated and checked as an entry index in the sort sub-menu, if that
    // sub-menu exists.
    const int32_t sort = static_cast<int32_t>(bridge_->getParameter(kParamSequencerSort));
    if (COptionMenu* sortMenu = menu->getSubMenu(base + kSequencerSortOffset))
        sortMenu->checkEntry(sort, true);
    // An open browser showing patterns marks the current pattern and refreshes its fields.
    if (browserOpen_ && viewPreset_ && viewPreset_->getPresetType() == kSequencerType)
    {
        viewPreset_->ChargeNewPreset(kSequencerType);
        UpdateMenuField(kSequencerType);
    }
}

} // namespace velto
