/*
 * Checks how CGestionPreset orders the fixture's 11 presets for each pair of group and sub-group
 * keys, how the group tree it builds lines up with the sorted list, and how a preset number turns
 * into a current position. kOrders pairs editor menu choices with the expected order, and several
 * tests reuse it. Other tests cover group names and counts, the single All group, the mapping from
 * menu choice to stored key, the field lists, and the case where a filter hides every preset.
 */
#include "presets/preset_manager.h"

#include "library_fixture.h"

#include <array>
#include <filesystem>

namespace velto::test
{
namespace
{

using Sorting = LibraryFixture;

// Editor menu choices: 0 bank, 1 author, 2 project, 3 type, 4 style, 5 feeling, 6 none.
struct OrderCase
{
    // Shown by SCOPED_TRACE, so a failure names its row.
    const char* name;
    int groupChoice;
    int subGroupChoice;
    // The expected preset numbers, from first to last in the sorted list.
    std::vector<int> order;
};

// Within equal keys, presets keep the name-only order: for "bank", the Factory presets come out as
// 1, 0, 7, 2, 4, 8, the same order they have in the name-only row. Keys compare by bytes, so the
// bank factory comes after User. Sub-grouping by type with no group key gives the same order as
// grouping by type.
const OrderCase kOrders[] = {
    {"bank then author", 0, 1, {9, 2, 7, 4, 1, 0, 8, 1003, 1002, 1001, 3}},
    {"name only", 6, 6, {1, 9, 0, 7, 2, 1002, 1003, 1001, 4, 8, 3}},
    {"bank", 0, 6, {9, 1, 0, 7, 2, 4, 8, 1002, 1003, 1001, 3}},
    {"author", 1, 6, {9, 2, 1003, 3, 7, 4, 1, 0, 8, 1002, 1001}},
    {"project", 2, 6, {1, 0, 7, 8, 9, 2, 4, 3, 1002, 1003, 1001}},
    {"type", 3, 6, {1, 1002, 3, 9, 7, 2, 1003, 0, 1001, 8, 4}},
    {"style", 4, 6, {0, 7, 1001, 8, 9, 4, 3, 1, 2, 1002, 1003}},
    {"feeling", 5, 6, {9, 2, 1003, 4, 0, 1001, 8, 1, 1002, 7, 3}},
    {"none then type", 6, 3, {1, 1002, 3, 9, 7, 2, 1003, 0, 1001, 8, 4}},
};

TEST_F(Sorting, OrdersByEachField)
{
    library.InitImageDisquePresets();
    for (const OrderCase& c : kOrders)
    {
        SCOPED_TRACE(c.name);
        library.ChangementTriGroupe(kLevelGroup, c.groupChoice);
        library.ChangementTriGroupe(kLevelSubGroup, c.subGroupChoice);
        EXPECT_EQ(numbersOf(library.sortedPresets()), c.order);

        // The tree covers the list in order: every position names the entry at its Index.
        int expectedIndex = 0;
        // Index counts through the whole tree without restarting in each group, so group 1 starts
        // where group 0 ended.
        for (const auto& [g, group] : library.groups())
        {
            int inGroup = 0;
            for (const auto& [s, sub] : group.SousGroupes)
                for (const auto& [k, preset] : sub.Presets)
                {
                    EXPECT_EQ(preset.Index, expectedIndex);
                    EXPECT_EQ(preset.NumeroPreset, c.order[static_cast<std::size_t>(expectedIndex)]);
                    ++expectedIndex;
                    ++inGroup;
                }
            // NbrPresetGroupe must equal the number of presets under all of that group's
            // sub-groups.
            EXPECT_EQ(group.NbrPresetGroupe, inGroup);
        }
        // All 11 presets are reached, each one once.
        EXPECT_EQ(expectedIndex, 11);
    }
}

TEST_F(Sorting, GroupsBankThenAuthor)
{
    library.InitImageDisquePresets();
    library.ChangementTriGroupe(kLevelGroup, 0);
    library.ChangementTriGroupe(kLevelSubGroup, 1);
    // The banks make four groups, with lowercase factory last under byte order.
    ASSERT_EQ(library.RetourneNombreGroupe(kLevelGroup, 0), 4);
    const char* groupNames[] = {"Bank", "Factory", "User", "factory"};
    // Sub-group counts per group: one author for Bank, Ann, Bob and Dorn-lab for Factory, Ann and
    // Me for User, and Ann for factory.
    const int subGroupCounts[] = {1, 3, 2, 1};
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_STREQ(library.groups().at(g).NomGroupe, groupNames[g]);
        EXPECT_EQ(library.RetourneNombreSousGroupe(kLevelGroup, g), subGroupCounts[g]);
        // The group-level sub-group count and the sub-group-level group count give the same
        // answer.
        EXPECT_EQ(library.RetourneNombreGroupe(kLevelSubGroup, g), subGroupCounts[g]);
    }
    char sub[64];
    char group[64];
    // The arguments are sub-group then group: sub-group 2 of group 1 is Dorn-lab under Factory.
    library.RetourneNomGroupe(sub, group, 2, 1);
    EXPECT_STREQ(sub, "Dorn-lab");
    EXPECT_STREQ(group, "Factory");
    // At the sub-group level, group index 1 counts zero sub-groups.
    EXPECT_EQ(library.RetourneNombreSousGroupe(kLevelSubGroup, 1), 0);

    // The current group answers for a negative group index.
    EXPECT_EQ(library.MiseAJourIndexCourant(1003), 0);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), 2);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelSubGroup), 0);
    EXPECT_EQ(library.RetournePresetCourant(), 0);
    // Group index -1 reads the current group, User, which has two sub-groups.
    EXPECT_EQ(library.RetourneNombreGroupe(kLevelSubGroup, -1), 2);
    EXPECT_EQ(zone.NumeroPreset, 1003);
    EXPECT_EQ(zone.Usine, 0);
}

TEST_F(Sorting, NoKeyIsOneGroupCalledAll)
{
    library.InitImageDisquePresets();
    // When ChangementTriGroupe has not been called since the scan, there is no group key.
    EXPECT_EQ(library.RetourneTriCourant(kLevelGroup), kSortNone);
    EXPECT_EQ(library.RetourneNombreGroupe(kLevelGroup, 0), 1);
    EXPECT_EQ(library.RetourneNombreSousGroupe(kLevelGroup, 0), 1);
    // The tree stores / as the name of its single group, yet RetourneNomGroupe reports All for
    // both texts.
    EXPECT_STREQ(library.groups().at(0).NomGroupe, "/");
    char sub[64];
    char group[64];
    library.RetourneNomGroupe(sub, group, 0, 0);
    EXPECT_STREQ(sub, "All");
    EXPECT_STREQ(group, "All");
}

TEST_F(Sorting, ChoiceTranslationAndUnknownChoice)
{
    library.InitImageDisquePresets();
    // A menu choice is stored as a different key: choice 3 (type) is stored as 6 and choice 4
    // (style) as 5.
    library.ChangementTriGroupe(kLevelSubGroup, 3);
    EXPECT_EQ(library.RetourneTriCourant(kLevelSubGroup), 6);
    library.ChangementTriGroupe(kLevelGroup, 4);
    EXPECT_EQ(library.RetourneTriCourant(kLevelGroup), 5);
    // Choice 9 has no meaning, so the key stays 5.
    library.ChangementTriGroupe(kLevelGroup, 9);
    EXPECT_EQ(library.RetourneTriCourant(kLevelGroup), 5);
    library.ChangementTriGroupe(kLevelGroup, 6);
    EXPECT_EQ(library.RetourneTriCourant(kLevelGroup), kSortNone);
}

TEST_F(Sorting, SmallCaseOfThePresetsTable)
{
    // Three user presets in two banks. p1 (1002) comes after p3 (1003) because its author y sorts
    // after x, and that key decides before the name does.
    std::filesystem::remove_all(factory);
    std::filesystem::remove_all(user);
    std::filesystem::create_directory(user);
    // Bank B, author x.
    writeFile(user + "preset1001.inf",
              "!NOM_PRESET#p2#\n!NOM_BANQUE#B#\n!NOM_AUTEUR#x#\n!IDENTIFICATEUR#1#\n");
    // Bank A, author y.
    writeFile(user + "preset1002.inf",
              "!NOM_PRESET#p1#\n!NOM_BANQUE#A#\n!NOM_AUTEUR#y#\n!IDENTIFICATEUR#2#\n");
    // Bank A, author x.
    writeFile(user + "preset1003.inf",
              "!NOM_PRESET#p3#\n!NOM_BANQUE#A#\n!NOM_AUTEUR#x#\n!IDENTIFICATEUR#3#\n");
    library.InitImageDisquePresets();
    library.ChangementTriGroupe(kLevelGroup, 0);
    library.ChangementTriGroupe(kLevelSubGroup, 1);
    EXPECT_EQ(numbersOf(library.sortedPresets()), (std::vector<int>{1003, 1002, 1001}));
    EXPECT_STREQ(library.groups().at(0).NomGroupe, "A");
    EXPECT_STREQ(library.groups().at(0).SousGroupes.at(0).NomSousGroupe, "x");
    EXPECT_STREQ(library.groups().at(0).SousGroupes.at(1).NomSousGroupe, "y");
    EXPECT_STREQ(library.groups().at(1).NomGroupe, "B");
}

TEST_F(Sorting, FieldListsAreDistinctAndByteOrdered)
{
    library.InitImageDisquePresets();
    // Collects the texts of one field list in stored order.
    auto texts = [&](int list)
    {
        std::vector<std::string> out;
        for (const ChampElement& e : library.fieldList(list).Elements)
            out.emplace_back(e.Texte);
        return out;
    };
    using Texts = std::vector<std::string>;
    // Texts are unique and compare byte by byte, so the uppercase entries come before factory.
    EXPECT_EQ(texts(0), (Texts{"Ann", "Bob", "Dorn-lab", "Me"}));
    EXPECT_EQ(texts(1), (Texts{"Bank", "Factory", "User", "factory"}));
    EXPECT_EQ(texts(2), (Texts{"Basics", "Live", "Songs"}));
    EXPECT_EQ(texts(3), (Texts{"Ambient", "Funk", "House", "Techno"}));
    EXPECT_EQ(texts(4), (Texts{"Bass", "Brass", "Keys", "Lead", "Pad", "Pluck"}));
    EXPECT_EQ(texts(5), (Texts{"Bright", "Calm", "Dark", "Warm"}));
    for (int list = 0; list < 6; ++list)
    {
        // Nbr and the Enable flags must both match the number of texts.
        EXPECT_EQ(library.fieldList(list).Nbr, static_cast<int>(texts(list).size()));
        EXPECT_EQ(library.fieldList(list).Enable.size(), texts(list).size());
    }
}

TEST_F(Sorting, AllPresetsFilteredOutShowsDashes)
{
    // With the user folder gone and the factory filter on, the scan still counts the 8 factory
    // presets but lists none of them.
    std::filesystem::remove_all(user);
    zone.FiltreUsine = 1;
    library.InitImageDisquePresets();
    EXPECT_EQ(library.RetourneNombrePresetTotal(), 8);
    EXPECT_TRUE(library.sortedPresets().empty());
    EXPECT_EQ(library.RetourneNombreGroupe(kLevelGroup, 0), -1);
    EXPECT_EQ(library.RetourneNombreSousGroupe(kLevelGroup, 0), -1);
    char sub[64];
    char group[64];
    library.RetourneNomGroupe(sub, group, 0, 0);
    EXPECT_STREQ(sub, "-");
    EXPECT_STREQ(group, "-");
    // The record is reset to dashes and number -1, since no listed preset is left to show.
    EXPECT_STREQ(zone.NomPreset, "-");
    EXPECT_STREQ(zone.NomFeeling, "-");
    EXPECT_STREQ(zone.DateModification, "-");
    EXPECT_EQ(zone.NumeroPreset, -1);
    EXPECT_EQ(library.fieldList(0).Nbr, 0);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), -1);
}

/// The first place of numero that a walk of the group tree meets: group, sub-group, preset; -1s for none.
std::array<int, 3> walkedPlace(const CGestionPreset& library, int numero)
{
    // The first match in walk order is taken, so the place found is the same one a walk in that
    // order would meet.
    for (const auto& [g, group] : library.groups())
        for (const auto& [s, sub] : group.SousGroupes)
            for (const auto& [k, preset] : sub.Presets)
                if (preset.NumeroPreset == numero)
                    return {g, s, k};
    return {-1, -1, -1};
}

// The current position that a number makes is its place in the tree, whatever the grouping, the factory
// filter or a rescan made the tree.
TEST_F(Sorting, ANumberMakesItsPlaceInTheTreeCurrent)
{
    // Checks every stored number and an absent one. A number missing from the tree must return 1
    // and is skipped, while any other number must make its own tree place current.
    const auto expectPlaces = [&]
    {
        std::vector<int> numbers = storeNumbers();
        numbers.push_back(424242);
        for (int numero : numbers)
        {
            const std::array<int, 3> place = walkedPlace(library, numero);
            const bool held = place[0] >= 0;
            EXPECT_EQ(library.MiseAJourIndexCourant(numero), held ? 0 : 1) << numero;
            if (!held)
                continue;
            EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), place[0]) << numero;
            EXPECT_EQ(library.RetourneGroupeCourant(kLevelSubGroup), place[1]) << numero;
            EXPECT_EQ(library.RetournePresetCourant(), place[2]) << numero;
            EXPECT_EQ(zone.NumeroPreset, numero);
            // The record's factory flag is copied from the library entry of the number.
            EXPECT_EQ(zone.Usine, library.presets().at(numero).Usine) << numero;
        }
    };
    library.InitImageDisquePresets();
    for (const OrderCase& c : kOrders)
    {
        SCOPED_TRACE(c.name);
        library.ChangementTriGroupe(kLevelGroup, c.groupChoice);
        library.ChangementTriGroupe(kLevelSubGroup, c.subGroupChoice);
        expectPlaces();
    }
    {
        SCOPED_TRACE("a preset added and the library scanned again");
        // The new bank Aa makes a group of its own, so the rescan changes the group indices.
        writeFile(user + "preset1004.inf",
                  "!NOM_PRESET#Added#\n!NOM_BANQUE#Aa#\n!NOM_AUTEUR#Ann#\n!IDENTIFICATEUR#4004#\n");
        library.InitImageDisquePresets();
        expectPlaces();
    }
    {
        SCOPED_TRACE("the factory presets filtered out");
        // The record is marked as a user preset before the factory presets are filtered out.
        zone.Usine = 0;
        library.ChangementUsine(11);
        // This confirms that factory presets left the list, so their numbers now take the not-held
        // branch.
        ASSERT_LT(library.sortedPresets().size(), library.presets().size());
        expectPlaces();
    }
}

TEST_F(Sorting, NumberOutsideTheListLeavesPositionZero)
{
    // With the factory presets filtered out, 8 is stored but not listed, so it has no place.
    zone.FiltreUsine = 1;
    library.InitImageDisquePresets();
    zone.NumeroPreset = 1001;
    EXPECT_EQ(library.MiseAJourIndexCourant(8), 1);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), 0);
    EXPECT_EQ(library.RetournePresetCourant(), 0);
    // The failed lookup resets the position to 0 and 0 but leaves the record untouched.
    EXPECT_EQ(zone.NumeroPreset, 1001) << "the record is left alone";
}

} // namespace
} // namespace velto::test
