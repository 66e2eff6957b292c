// The skin table against the picture manifest: every record of every kind, built for every skin and knob set,
// names pictures the bundle holds, with the frame counts the records divide them by; the number mappings,
// the keyboard's scaling, and records built from missing pictures.
#include "editor/skin_records.h"
#include "editor/skin_style.h"
#include "editor/skin_table.h"
#include "skin-art/manifest.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velto
{
namespace
{

// Checks the skin table against the picture manifest read from the build. A SkinTable built on a
// ManifestBitmaps source asks for pictures by file number and sub-image count, and the source
// hands back bitmaps sized from the manifest, logs every request and notes numbers the manifest
// lacks. Built applies one skin and knob set and then fills a Lists with every record kind. The
// tests compare frame counts, file numbers, field values and record counts against fixed
// expectations. The manifest is shared by every test, while each Built owns its own bitmaps and
// table.
const skinart::Manifest& manifest()
{
    // A function-local static, so the manifest file is read on the first call only. A read failure
    // is reported once as a test failure and leaves a default-constructed manifest, in which every
    // later lookup is made.
    static const skinart::Manifest m = []
    {
        std::string error;
        std::optional<skinart::Manifest> read = skinart::readManifest(velto::build::kSkinManifest, error);
        EXPECT_TRUE(read) << error;
        return read.value_or(skinart::Manifest{});
    }();
    return m;
}

/// Pictures at their manifest sizes, one per file number, as the bundle would give them; a number the
/// bundle lacks gives an empty bitmap, as the bitmap cache does.
class ManifestBitmaps
{
public:
    ManifestBitmaps() = default;
    ManifestBitmaps(const ManifestBitmaps&) = delete;
    ManifestBitmaps& operator=(const ManifestBitmaps&) = delete;
    ~ManifestBitmaps()
    {
        // Each bitmap was created with new in request and holds its single reference, so forget
        // releases it here. Any table pointing at these bitmaps must already be gone, which
        // Built's member order ensures.
        for (auto& [number, bitmap] : bitmaps_)
            bitmap->forget();
    }

    SkinTable::BitmapSource source()
    {
        // The lambda captures this, so the ManifestBitmaps must outlive every SkinTable given this
        // source.
        return [this](int32_t number, int32_t subImages) { return request(number, subImages); };
    }

    /// The file number a bitmap stands for; -1 for null.
    int32_t numberOf(const CBitmap* bitmap) const
    {
        // A linear scan of the map by pointer. Every stored bitmap comes from new, so a null
        // pointer never matches and gives -1.
        for (const auto& [number, b] : bitmaps_)
            if (b == bitmap)
                return number;
        return -1;
    }
    /// The manifest's frame count of a bitmap's picture; 0 for null or a missing picture.
    int32_t framesOf(const CBitmap* bitmap) const
    {
        // A bitmap this source never handed out gives number -1, and a number with no file in the
        // manifest yields no owner, hence 0 frames.
        const auto owner = manifest().fileOwner(numberOf(bitmap));
        return owner ? owner->first->frames : 0;
    }

    std::vector<int32_t> missing;
    std::vector<std::pair<int32_t, int32_t>> requests; // number, sub-images

private:
    CBitmap* request(int32_t number, int32_t subImages)
    {
        // Every call is logged, repeats included, so requests keeps the table's exact order of
        // asking; SkinsOneAndTwoAskForTheSamePictures compares these lists whole.
        requests.emplace_back(number, subImages);
        // A number asked for again gets the same bitmap, so records built from one number share
        // one pointer, as the check on selector records 1 and 2 expects.
        if (auto found = bitmaps_.find(number); found != bitmaps_.end())
            return found->second;
        const auto owner = manifest().fileOwner(number);
        if (!owner)
            missing.push_back(number);
        // A known number gives a bitmap of the picture's full manifest width and height; an
        // unknown number gives an empty default bitmap.
        CBitmap* bitmap = owner ? new CBitmap(owner->first->width, owner->first->height) : new CBitmap();
        bitmaps_.emplace(number, bitmap);
        return bitmap;
    }

    std::map<int32_t, CBitmap*> bitmaps_; // each holds its one reference
};

/// Every list the skin table fills.
struct Lists
{
    std::vector<CTypeBoutonRotatif> knobs;
    std::vector<CTypeBoutonRotatifDouble> duals;
    std::vector<CTypeBoutonLineaire> faders;
    std::vector<CTypePopUp> popUps;
    std::vector<CTypeSwitch> switches;
    std::vector<CTypeSwitchXPos> selectors;
    std::vector<CTypeKick> kicks;
    std::vector<CTypeChoix> menus;
    std::vector<CTypeAfficheTexte> labels;
    std::vector<CTypeClavierNouveau> keyboards;
    std::vector<CTypeComposant2D> pads;
    std::vector<CTypeAffichageGrid> grids;
    std::vector<CTypeLed> leds;
    std::vector<CTypeAffichageCourbe> curves;

    // Each call picks the records by the vector's element type. The calls follow the field order,
    // which is the kind index that RecordCountsPerKind reports.
    void fill(const SkinTable& table)
    {
        table.appendRecords(knobs);
        table.appendRecords(duals);
        table.appendRecords(faders);
        table.appendRecords(popUps);
        table.appendRecords(switches);
        table.appendRecords(selectors);
        table.appendRecords(kicks);
        table.appendRecords(menus);
        table.appendRecords(labels);
        table.appendRecords(keyboards);
        table.appendRecords(pads);
        table.appendRecords(grids);
        table.appendRecords(leds);
        table.appendRecords(curves);
    }
};

/// The settings the editor gives a skin (0 Orange, 1 Rust, 2 Ice) and knob set.
void applySkin(SkinTable& table, int32_t skin, int32_t knobSet)
{
    // Worked: skin 0 gives setTypeGUI(0, knobSet, 0, 1.0), skin 1 gives (1, knobSet, 1, 1.0) and
    // skin 2 gives (1, knobSet, 2, 1.0); any other number is treated as skin 0.
    const bool alternate = skin == 1 || skin == 2;
    table.setTypeGUI(alternate ? 1 : 0, knobSet, alternate ? skin : 0, 1.0);
}

struct Built
{
    // Declared before table because members are built in order, so the source exists when the
    // table takes it. They are destroyed in reverse, so the table is gone before the bitmaps are
    // forgotten.
    ManifestBitmaps bitmaps;
    SkinTable table{bitmaps.source()};
    Lists lists;

    // The skin settings are applied before filling, so every record is built with that skin's
    // mappings.
    Built(int32_t skin, int32_t knobSet)
    {
        applySkin(table, skin, knobSet);
        lists.fill(table);
    }
};

// The three skins and two knob sets; together they give the six builds of the first test.
constexpr int32_t kSkins[] = {0, 1, 2};
constexpr int32_t kKnobSets[] = {0, 1};

TEST(SkinTable, EveryRecordsPicturesAreInTheBundleWithTheRecordsFrameCounts)
{
    for (int32_t skin : kSkins)
        for (int32_t knobSet : kKnobSets)
        {
            SCOPED_TRACE("skin " + std::to_string(skin) + " knob set " + std::to_string(knobSet));
            // A fresh Built for each combination, so the bitmaps and requests of one build never
            // reach another.
            Built b(skin, knobSet);
            const ManifestBitmaps& m = b.bitmaps;
            // gtest streams the message only on failure, so front is read only when missing holds
            // a number.
            EXPECT_TRUE(b.bitmaps.missing.empty()) << "first missing: " << b.bitmaps.missing.front();
            const Lists& l = b.lists;
            for (const CTypeBoutonRotatif& r : l.knobs)
                EXPECT_EQ(m.framesOf(r.Strip), r.FrameCount) << m.numberOf(r.Strip);
            for (const CTypeBoutonRotatifDouble& r : l.duals)
            {
                EXPECT_EQ(m.framesOf(r.Ring), r.RingFrameCount) << m.numberOf(r.Ring);
                EXPECT_EQ(m.framesOf(r.KnobStrip), r.KnobFrameCount) << m.numberOf(r.KnobStrip);
            }
            // Faders state no frame count. The product is 1 only when handle and track are each
            // one-frame pictures, and a missing picture gives 0.
            for (const CTypeBoutonLineaire& r : l.faders)
                EXPECT_EQ(m.framesOf(r.Handle) * m.framesOf(r.Track), 1);
            for (const CTypePopUp& r : l.popUps)
                for (const CBitmap* p : {r.Bitmap1, r.Bitmap2, r.Bitmap3, r.Bitmap4})
                    EXPECT_EQ(m.framesOf(p), 1);
            for (const CTypeSwitch& r : l.switches)
                EXPECT_EQ(m.framesOf(r.Strip), r.PictureCount) << m.numberOf(r.Strip);
            for (const CTypeKick& r : l.kicks)
                EXPECT_EQ(m.framesOf(r.Strip), r.PictureCount) << m.numberOf(r.Strip);
            for (const CTypeSwitchXPos& r : l.selectors)
                EXPECT_EQ(m.framesOf(r.Strip), r.PictureCount) << m.numberOf(r.Strip);
            for (const CTypeChoix& r : l.menus)
            {
                if (r.Bitmap1) // the sub-menu record has no picture
                {
                    EXPECT_EQ(m.framesOf(r.Bitmap1), 1) << m.numberOf(r.Bitmap1);
                }
            }
            for (const CTypeAfficheTexte& r : l.labels)
                EXPECT_EQ(m.framesOf(r.Background), 1) << m.numberOf(r.Background);
            for (const CTypeClavierNouveau& r : l.keyboards)
            {
                EXPECT_EQ(m.framesOf(r.Background), 1);
                // Each key shape's bitmap must hold as many frames as the sub-images the shape
                // divides it into.
                for (const stFormeTouche& key : r.Formes)
                    EXPECT_EQ(m.framesOf(key.Bitmap), key.SubImages) << m.numberOf(key.Bitmap);
            }
            for (const CTypeComposant2D& r : l.pads)
                EXPECT_EQ(m.framesOf(r.Background), 1);
            for (const CTypeAffichageGrid& r : l.grids)
                EXPECT_EQ(m.framesOf(r.Background), 1);
            for (const CTypeLed& r : l.leds)
                EXPECT_EQ(m.framesOf(r.Strip), r.ImageCount);
            for (const CTypeAffichageCourbe& r : l.curves)
                EXPECT_EQ(m.framesOf(r.Background), 1);
        }
}

TEST(SkinTable, RecordCountsPerKind)
{
    // Counts are for skin 0 and knob set 0. The failure message gives the kind's position in
    // Lists, 0 for knobs up to 13 for curves.
    Built b(0, 0);
    const Lists& l = b.lists;
    const std::pair<std::size_t, std::size_t> kCounts[] = {
        {l.knobs.size(), 4},    {l.duals.size(), 4},      {l.faders.size(), 2}, {l.popUps.size(), 1},
        {l.switches.size(), 3}, {l.selectors.size(), 78}, {l.kicks.size(), 22}, {l.menus.size(), 16},
        {l.labels.size(), 12},  {l.keyboards.size(), 1},  {l.pads.size(), 2},   {l.grids.size(), 2},
        {l.leds.size(), 1},     {l.curves.size(), 1}};
    for (std::size_t k = 0; k < std::size(kCounts); ++k)
        EXPECT_EQ(kCounts[k].first, kCounts[k].second) << "kind " << k;
}

TEST(SkinTable, NumberMappingsPerSkinAndKnobSet)
{
    struct Case
    {
        int32_t skin, knobSet, id, full, knob, background;
    };
    // In these cases, numbers below 8000 change with the settings. Full and background add 10000
    // for skins 1 and 2, and background adds another 10000 for skin 2 (7999 becomes 27999). Knob
    // adds 10000 for knob set 1. 8000, 9006 and 10000 come back unchanged in every setting.
    constexpr Case kCases[] = {
        {0, 0, 7999, 7999, 7999, 7999},   {0, 1, 7999, 7999, 17999, 7999},
        {1, 0, 7999, 17999, 7999, 17999}, {2, 0, 7999, 17999, 7999, 27999},
        {2, 1, 8000, 8000, 8000, 8000},   {1, 1, 8000, 8000, 8000, 8000},
        {1, 0, 401, 10401, 401, 10401},   {2, 1, 401, 10401, 10401, 20401},
        {0, 0, 401, 401, 401, 401},       {2, 0, 0, 10000, 0, 20000},
        {1, 1, 9006, 9006, 9006, 9006},   {2, 0, 10000, 10000, 10000, 10000},
    };
    // One table serves every case, so each applySkin must fully replace the settings left by the
    // case before it.
    ManifestBitmaps bitmaps;
    SkinTable table(bitmaps.source());
    for (const Case& c : kCases)
    {
        applySkin(table, c.skin, c.knobSet);
        EXPECT_EQ(table.gestionFullReduced(c.id), c.full) << c.id << " skin " << c.skin;
        EXPECT_EQ(table.gestionKnobReduced(c.id), c.knob) << c.id << " knob set " << c.knobSet;
        EXPECT_EQ(table.gestionFondReduced(c.id), c.background) << c.id << " skin " << c.skin;
    }
}

TEST(SkinTable, RecordsFollowTheirMappingSkinOrKnobSet)
{
    struct Case
    {
        int32_t skin, knobSet;
        int32_t knob0, dualRing0, dualKnob0, fader0, selector5, label7, menu8Open, popUp;
    };
    // Knob and dual knob strips follow the knob set only (9 becomes 10009). Fader, selector, label
    // and menu pictures follow the skin only (22 becomes 10022 for skins 1 and 2). The pop-up's
    // 8100 never moves.
    constexpr Case kCases[] = {
        {0, 0, 9, 10, 8, 22, 30, 412, 94, 8100},
        {0, 1, 10009, 10010, 10008, 22, 30, 412, 94, 8100},
        {1, 0, 9, 10, 8, 10022, 10030, 10412, 10094, 8100},
        {2, 1, 10009, 10010, 10008, 10022, 10030, 10412, 10094, 8100},
    };
    for (const Case& c : kCases)
    {
        Built b(c.skin, c.knobSet);
        const ManifestBitmaps& m = b.bitmaps;
        const Lists& l = b.lists;
        SCOPED_TRACE("skin " + std::to_string(c.skin) + " knob set " + std::to_string(c.knobSet));
        EXPECT_EQ(m.numberOf(l.knobs[0].Strip), c.knob0);
        EXPECT_EQ(l.knobs[0].AlternativeStrip, l.knobs[0].Strip);
        EXPECT_EQ(m.numberOf(l.duals[0].Ring), c.dualRing0);
        EXPECT_EQ(m.numberOf(l.duals[0].KnobStrip), c.dualKnob0);
        EXPECT_EQ(m.numberOf(l.faders[0].Handle), c.fader0);
        // A fader's track is the number just below its handle's, so 22 and 21 in skin 0.
        EXPECT_EQ(m.numberOf(l.faders[0].Track), c.fader0 - 1);
        EXPECT_EQ(m.numberOf(l.selectors[5].Strip), c.selector5);
        EXPECT_EQ(m.numberOf(l.labels[7].Background), c.label7);
        EXPECT_EQ(m.numberOf(l.menus[8].Bitmap3), c.menu8Open);
        EXPECT_EQ(m.numberOf(l.popUps[0].Bitmap1), c.popUp);
        // The pop-up's four pictures are consecutive numbers, 8100 to 8103 here.
        EXPECT_EQ(m.numberOf(l.popUps[0].Bitmap4), c.popUp + 3);
        EXPECT_EQ(l.selectors[1].Strip, l.selectors[2].Strip) << "one cached picture for records 1 and 2";
        // Selectors 74 to 77 keep numbers below 10000 in every case, so no mapping moves them.
        for (int32_t r = 74; r <= 77; ++r)
            EXPECT_LT(m.numberOf(l.selectors[r].Strip), 10000) << "common to every skin: " << r;
    }
}

TEST(SkinTable, SkinsOneAndTwoAskForTheSamePictures)
{
    for (int32_t knobSet : kKnobSets)
    {
        Built rust(1, knobSet);
        Built ice(2, knobSet);
        // The whole request lists must match, numbers, sub-image counts and order alike.
        EXPECT_EQ(rust.bitmaps.requests, ice.bitmaps.requests) << "knob set " << knobSet;
    }
}

TEST(SkinTable, StripsOfTwoFrameSetsAreAnnouncedWithTwoSubImages)
{
    // Skin 1 with knob set 0; every expected number is 8000 or above.
    Built b(1, 0);
    std::set<int32_t> twoSubImages;
    for (const auto& [number, subImages] : b.bitmaps.requests)
    {
        // Every request announces one or two sub-images; any other count fails here.
        EXPECT_TRUE(subImages == 1 || subImages == 2) << number;
        if (subImages == 2)
            twoSubImages.insert(number);
    }
    // Push buttons 14 to 21 and multi-position switches 74 to 77, all common to every skin.
    const std::set<int32_t> expected = {8016, 8017, 8032, 8033, 8037, 8041, 8042, 8057, 8058, 8059, 8060};
    EXPECT_EQ(twoSubImages, expected);
}

TEST(SkinTable, RecordFieldsTakeTheirRowsValues)
{
    // Skin 0 with knob set 0, so the picture numbers compared below are the unmapped ones.
    Built b(0, 0);
    const Lists& l = b.lists;

    const CTypeSwitchXPos& last = l.selectors[77];
    EXPECT_EQ(last.Reversed, 0);
    EXPECT_EQ(last.Horizontal, 1);
    EXPECT_EQ(last.Discontinue, 1);
    EXPECT_EQ(last.PictureCount, 2);
    EXPECT_EQ(last.Hover, 1);
    EXPECT_EQ(l.selectors[1].ZoneHalfWidth, 10);
    EXPECT_EQ(l.selectors[2].ZoneHalfHeight, 10);
    EXPECT_EQ(l.selectors[4].Reversed, 1);
    EXPECT_EQ(l.selectors[53].PictureCount, 4);

    const CTypeChoix& red = l.menus[8];
    EXPECT_EQ(red.Style, 8);
    EXPECT_EQ(red.Colour1, kRedCColor);
    EXPECT_EQ(red.Colour2, kGreenCColor);
    EXPECT_EQ(b.bitmaps.numberOf(red.Bitmap1), 93);
    EXPECT_EQ(b.bitmaps.numberOf(red.Bitmap2), 94);
    EXPECT_EQ(l.menus[9].Font->getName(), "Arial Narrow");
    EXPECT_EQ(l.menus[9].Font->getSize(), 9);
    EXPECT_EQ(l.menus[3].Bitmap1, nullptr);
    EXPECT_EQ(l.menus[3].Width, 0);
    EXPECT_EQ(l.menus[14].Colour2, kCColorBlanc);

    EXPECT_EQ(l.labels[7].Style, 5);
    EXPECT_EQ(l.labels[1].FontColour, kCColorBlanc);
    EXPECT_EQ(l.labels[1].SecondColour, kColorFondValue);
    EXPECT_STREQ(l.labels[0].Texte, "");

    EXPECT_EQ(l.kicks[17].Hover, 1);
    EXPECT_EQ(l.kicks[14].Hover, 0);
    // Kicks 14 and 17 share one strip but differ in hover, so hover comes from the record and not
    // from the picture.
    EXPECT_EQ(l.kicks[14].Strip, l.kicks[17].Strip);
    EXPECT_EQ(l.kicks[2].PictureCount, 1);

    EXPECT_EQ(l.duals[0].RingInversion, 1);
    EXPECT_EQ(l.duals[1].CentreX, 57);
    EXPECT_EQ(l.duals[2].InnerHalfSize, 20);
    EXPECT_EQ(l.faders[1].Horizontal, 0);
    EXPECT_EQ(l.pads[1].Capacity, 19);
    EXPECT_EQ(l.pads[0].Flag, 1);
    EXPECT_EQ(l.leds[0].SecondStrip, nullptr);
    EXPECT_EQ(l.curves[0].Capacity, 128);
    EXPECT_EQ(l.curves[0].LegendLength, 4);
}

TEST(SkinTable, TraiteFactorWorkedValues)
{
    constexpr std::pair<int32_t, int32_t> kValues[] = {{0, 0},   {5, 4},     {6, 5},    {7, 6},   {8, 7},
                                                       {12, 10}, {14, 12},   {15, 13},  {16, 14}, {18, 16},
                                                       {29, 25}, {134, 115}, {220, 189}};
    // Each pair is an input and its expected result. 0 stays 0 and every other result is below its
    // input, for example 220 giving 189.
    for (const auto& [a, expected] : kValues)
        EXPECT_EQ(SkinTable::TraiteFactor(a), expected) << a;
}

TEST(SkinTable, KeyboardIsScaledAlikeInEverySkinAndFitsItsKeyPictures)
{
    for (int32_t skin : kSkins)
    {
        Built b(skin, 0);
        // at() rather than operator[], so a table with no keyboard record fails with an exception
        // instead of reading past the vector.
        const CTypeClavierNouveau& k = b.lists.keyboards.at(0);
        EXPECT_EQ(k.FirstOctave, 3);
        EXPECT_EQ(k.LastOctave, 7);
        EXPECT_TRUE(k.Flag);
        // 189 in every skin, and in the missing-picture test too: the table fixes this zone height
        // and does not read it from a picture.
        EXPECT_EQ(k.Formes[0].ZoneHeight, 189) << skin;
        EXPECT_EQ(k.Formes[4].Advance, 12.0f);
        EXPECT_EQ(k.Formes[7].RightNotchWidth, 7);
        for (const stFormeTouche& key : k.Formes)
        {
            const auto owner = manifest().fileOwner(b.bitmaps.numberOf(key.Bitmap));
            // ASSERT ends the test at the first key whose picture the manifest lacks, before its
            // owner is dereferenced.
            ASSERT_TRUE(owner);
            // Each zone must be exactly one frame of its picture, at the picture's full width.
            EXPECT_EQ(owner->first->frameHeight(), key.ZoneHeight) << owner->first->id;
            EXPECT_EQ(owner->first->width, key.ZoneWidth) << owner->first->id;
        }
    }
}

/// A missing picture gives the records sizes of 0 and nothing else: the cache's empty bitmap and no bitmap.
TEST(SkinTable, MissingPicturesGiveRecordsOfSizeZero)
{
    // Bitmaps from the second source, created with new and released only after the loop, once
    // every table using them is gone.
    std::vector<CBitmap*> empties;
    // Two sources: one gives no bitmap at all, the other the empty bitmap a cache gives for a
    // missing file. Both must lead to the same records.
    const SkinTable::BitmapSource kSources[] = {
        [](int32_t, int32_t) -> CBitmap* { return nullptr; },
        [&empties](int32_t, int32_t)
        {
            empties.push_back(new CBitmap());
            return empties.back();
        },
    };
    for (const SkinTable::BitmapSource& source : kSources)
    {
        SkinTable table(source);
        // Skin 2 with knob set 1, so the knob, full and background mappings all apply.
        table.setTypeGUI(1, 1, 2, 1.0);
        Lists l;
        l.fill(table);
        EXPECT_EQ(l.knobs[0].StripWidth, 0);
        EXPECT_EQ(l.knobs[0].FrameHeight, 0);
        EXPECT_EQ(l.knobs[0].CentreY, 0);
        EXPECT_EQ(l.duals[0].RingFrameHeight, 0);
        EXPECT_EQ(l.duals[0].CentreX, 52) << "given centres are kept";
        EXPECT_EQ(l.selectors[0].ZoneHalfHeight, 0);
        EXPECT_EQ(l.faders[0].EndPosition, 0);
        EXPECT_EQ(l.keyboards[0].Width, 0);
        EXPECT_EQ(l.keyboards[0].Formes[0].ZoneHeight, 189)
            << "the keyboard's zones do not come from pictures";
        // The grid's height falls to 0 with its picture.
        EXPECT_EQ(l.grids[0].Height, 0);
    }
    for (CBitmap* bitmap : empties)
        bitmap->forget();
}

} // namespace
} // namespace velto
