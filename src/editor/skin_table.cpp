/*
 * Builds the editor's control records from the static skin definitions, with one appendRecords
 * overload per control kind. Each overload walks its definition table in order and pushes one
 * record per entry. Pictures come from the BitmapSource given at construction, under numbers first
 * remapped by the settings that setTypeGUI stores: control pictures go through the full-set flag
 * and knob strips through the knob choice. The mapping is read at each append, so setTypeGUI must
 * come before the appends it should affect. Keyboard geometry is rescaled through TraiteFactor.
 */
#include "editor/skin_table.h"

#include "editor/skin_records.h"
#include "editor/skin_style.h"

#include <utility>

namespace velto
{

namespace
{

// Numbers at or above this are left alone by every mapping: in the alternate set 500 becomes
// 10500, while 8000 and 9000 stay as they are.
constexpr int32_t kSharedPictureFloor = 8000; // pictures from here on are the same in every skin
constexpr int32_t kAlternateSetOffset = 10000;
constexpr int32_t kThirdBackgroundOffset = 20000;

// Adds offset only to per-skin numbers below the shared floor, so all three mappings agree on
// which pictures are common to every skin.
int32_t raisedBelowShared(int32_t id, int32_t offset)
{
    return id < kSharedPictureFloor ? id + offset : id;
}

} // namespace

SkinTable::SkinTable(BitmapSource source) : source_(std::move(source)) {}

void SkinTable::setTypeGUI(int32_t fullFlag, int32_t knobChoice, int32_t backgroundChoice, double scaleFactor)
{
    fullFlag_ = fullFlag;
    knobChoice_ = knobChoice;
    backgroundChoice_ = backgroundChoice;
    scaleFactor_ = scaleFactor;
}

int32_t SkinTable::gestionFullReduced(int32_t id) const
{
    // Any nonzero flag selects the alternate set, not only 1.
    return fullFlag_ != 0 ? raisedBelowShared(id, kAlternateSetOffset) : id;
}

int32_t SkinTable::gestionKnobReduced(int32_t id) const
{
    // Same rule as the control mapping, but driven by the knob choice, so knob strips can follow a
    // different set than the other controls.
    return knobChoice_ != 0 ? raisedBelowShared(id, kAlternateSetOffset) : id;
}

int32_t SkinTable::gestionFondReduced(int32_t id) const
{
    // Choice 2 is tested first and lifts by 20000, so 500 becomes 20500; choice 1 lifts by 10000;
    // 0 and any other value leave the number unchanged.
    if (backgroundChoice_ == 2)
        return raisedBelowShared(id, kThirdBackgroundOffset);
    if (backgroundChoice_ == 1)
        return raisedBelowShared(id, kAlternateSetOffset);
    return id;
}

int32_t SkinTable::TraiteFactor(int32_t a)
{
    // Scales by 6/7 and adds 0.6 before truncating toward zero: a = 14 gives 12.6 and then 12, a =
    // 7 gives 6, a = 1 gives 1, a = 0 gives 0, and a negative a such as -7 gives -5.
    return static_cast<int32_t>(0.6 + a * 6.0 / 7.0);
}

CBitmap* SkinTable::controlBitmap(int32_t id, int32_t subImages) const
{
    // kNone is tested before any mapping, so it never becomes an offset number; it gives null
    // without asking the source.
    if (id == skins::kNone || !source_)
        return nullptr;
    return source_(gestionFullReduced(id), subImages);
}

CBitmap* SkinTable::knobBitmap(int32_t id) const
{
    if (id == skins::kNone || !source_)
        return nullptr;
    // Knob strips are always requested as one sub-image, whatever frame count the record carries.
    return source_(gestionKnobReduced(id), 1);
}

void SkinTable::appendRecords(std::vector<CTypeBoutonRotatif>& list) const
{
    for (const skins::KnobDef& d : skins::kKnobs)
    {
        CBitmap* strip = knobBitmap(d.strip); // one request: the strip is also the alternative strip
        list.push_back(CTypeBoutonRotatif(strip, strip, d.frames, d.transparent, d.halfWidth, d.halfHeight,
                                          d.centreX, d.centreY, d.fineFactor, d.inverted));
    }
}

void SkinTable::appendRecords(std::vector<CTypeBoutonRotatifDouble>& list) const
{
    for (const skins::DualKnobDef& d : skins::kDualKnobs)
    {
        // The ring and the knob strip are fetched separately, both through the knob-set mapping,
        // so either can be null on its own.
        CBitmap* ring = knobBitmap(d.ring);
        CBitmap* knob = knobBitmap(d.knobStrip);
        list.push_back(CTypeBoutonRotatifDouble(ring, knob, d.ringFrames, d.knobFrames, d.transparent,
                                                d.zoneHalfWidth, d.zoneHalfHeight, d.innerHalfSize, d.centreX,
                                                d.centreY, d.spare, d.ringInversion, d.fineFactor));
    }
}

void SkinTable::appendRecords(std::vector<CTypeBoutonLineaire>& list) const
{
    for (const skins::FaderDef& d : skins::kFaders)
    {
        // Faders use the control mapping, unlike rotary knobs, so they follow the full-set flag
        // rather than the knob choice.
        CBitmap* handle = controlBitmap(d.handle);
        CBitmap* track = controlBitmap(d.track);
        list.push_back(CTypeBoutonLineaire(handle, track, d.handleOffset, d.endMargin, d.startMargin,
                                           d.bipolar, d.fineFactor, d.horizontal));
    }
}

void SkinTable::appendRecords(std::vector<CTypePopUp>& list) const
{
    // Each entry holds four picture numbers, mapped and fetched in order; a kNone slot leaves that
    // picture null.
    for (const std::array<int32_t, 4>& d : skins::kPopUps)
    {
        CBitmap* first = controlBitmap(d[0]);
        CBitmap* second = controlBitmap(d[1]);
        CBitmap* third = controlBitmap(d[2]);
        CBitmap* fourth = controlBitmap(d[3]);
        list.push_back(CTypePopUp(first, second, third, fourth));
    }
}

void SkinTable::appendRecords(std::vector<CTypeSwitch>& list) const
{
    for (const skins::SwitchDef& d : skins::kSwitches)
    {
        // Every picture of a switch, the spare and extra ones included, is requested with the
        // entry's single sub-image count.
        CBitmap* strip = controlBitmap(d.strip, d.subImages);
        CBitmap* second = controlBitmap(d.second, d.subImages);
        CBitmap* spare = controlBitmap(d.spare, d.subImages);
        CBitmap* third = controlBitmap(d.third, d.subImages);
        CBitmap* fourth = controlBitmap(d.fourth, d.subImages);
        list.push_back(CTypeSwitch(strip, second, d.pictures, d.reversed, d.hover, spare, third, fourth));
    }
}

void SkinTable::appendRecords(std::vector<CTypeKick>& list) const
{
    // Kicks share the switch definition layout and fetch their pictures the same way; only the
    // table and the record type differ.
    for (const skins::SwitchDef& d : skins::kKicks)
    {
        CBitmap* strip = controlBitmap(d.strip, d.subImages);
        CBitmap* second = controlBitmap(d.second, d.subImages);
        CBitmap* spare = controlBitmap(d.spare, d.subImages);
        CBitmap* third = controlBitmap(d.third, d.subImages);
        CBitmap* fourth = controlBitmap(d.fourth, d.subImages);
        list.push_back(CTypeKick(strip, second, d.pictures, d.reversed, d.hover, spare, third, fourth));
    }
}

void SkinTable::appendRecords(std::vector<CTypeSwitchXPos>& list) const
{
    // These are fixed for every record of this kind: the second picture is null, hover is 1, the
    // position mode is 0, and zoneHalf serves as both half-width and half-height.
    constexpr int32_t kHover = 1;
    constexpr int32_t kPositionMode = 0;
    for (const skins::SwitchXPosDef& d : skins::kSwitchXPos)
    {
        CBitmap* strip = controlBitmap(d.strip, d.subImages);
        list.push_back(CTypeSwitchXPos(strip, nullptr, d.pictures, d.reversed, kHover, d.zoneHalf, d.zoneHalf,
                                       kPositionMode, d.horizontal, d.discontinue));
    }
}

void SkinTable::appendRecords(std::vector<CTypeChoix>& list) const
{
    for (const skins::MenuDef& d : skins::kMenus)
    {
        CBitmap* first = controlBitmap(d.bitmap1);
        CBitmap* second = controlBitmap(d.bitmap2);
        CBitmap* third = controlBitmap(d.bitmap3);
        // skinColour returns a copy, so each record keeps the colour as it stood at this append.
        list.push_back(CTypeChoix(skinFont(d.font), d.number, d.style, skinColour(d.colour1),
                                  skinColour(d.colour2), first, second, third));
    }
}

void SkinTable::appendRecords(std::vector<CTypeAfficheTexte>& list) const
{
    for (const skins::LabelDef& d : skins::kLabels)
        list.push_back(CTypeAfficheTexte(controlBitmap(d.background), d.style, skinFont(d.font),
                                         skinColour(d.fontColour), skinColour(d.secondColour), nullptr));
}

void SkinTable::appendRecords(std::vector<CTypeClavierNouveau>& list) const
{
    for (const skins::KeyboardDef& d : skins::kKeyboards)
    {
        CBitmap* background = controlBitmap(d.background);
        // Value-initialised, so any field not set below starts at zero.
        std::array<stFormeTouche, kKeyShapeCount> shapes{};
        for (int32_t k = 0; k < kKeyShapeCount; ++k)
        {
            const skins::KeyShapeDef& s = d.shapes[k];
            stFormeTouche& shape = shapes[k];
            shape.Bitmap = controlBitmap(s.bitmap);
            shape.SubImages = s.subImages;
            // Every geometric value goes through TraiteFactor; the picture number and sub-image
            // count are not scaled.
            shape.ZoneHeight = TraiteFactor(s.zoneHeight);
            shape.ZoneWidth = TraiteFactor(s.zoneWidth);
            shape.ZoneX = TraiteFactor(s.zoneX);
            // Advance is scaled as an integer first, so the float always holds a whole number: 21
            // gives 18.6, truncated to 18.
            shape.Advance = static_cast<float>(TraiteFactor(s.advance));
            shape.Unused = TraiteFactor(s.stored);
            shape.ImageY = TraiteFactor(s.imageY);
            shape.LeftNotchWidth = TraiteFactor(s.leftNotchWidth);
            shape.LeftNotchHeight = TraiteFactor(s.leftNotchHeight);
            shape.RightNotchWidth = TraiteFactor(s.rightNotchWidth);
            shape.RightNotchHeight = TraiteFactor(s.rightNotchHeight);
        }
        // Only the origin is rescaled; the octave range, note range and flag pass through
        // unchanged.
        list.push_back(CTypeClavierNouveau(background, shapes, TraiteFactor(d.originX),
                                           TraiteFactor(d.originY), d.firstOctave, d.lastOctave, d.firstNote,
                                           d.lastNote, d.flag));
    }
}

void SkinTable::appendRecords(std::vector<CTypeComposant2D>& list) const
{
    for (const skins::PadDef& d : skins::kPads)
    {
        CBitmap* background = controlBitmap(d.background);
        CBitmap* second = controlBitmap(d.second);
        list.push_back(CTypeComposant2D(background, second, d.capacity, d.flag));
    }
}

void SkinTable::appendRecords(std::vector<CTypeAffichageGrid>& list) const
{
    for (const skins::GridDef& d : skins::kGrids)
        list.push_back(CTypeAffichageGrid(controlBitmap(d.background), d.capacity, d.colourFlag));
}

void SkinTable::appendRecords(std::vector<CTypeLed>& list) const
{
    for (const skins::LedDef& d : skins::kLeds)
    {
        CBitmap* strip = controlBitmap(d.strip);
        CBitmap* second = controlBitmap(d.secondStrip);
        CBitmap* background = controlBitmap(d.background);
        list.push_back(CTypeLed(strip, second, d.images, d.inverted, d.flag, background));
    }
}

void SkinTable::appendRecords(std::vector<CTypeAffichageCourbe>& list) const
{
    for (const skins::CurveDef& d : skins::kCurves)
    {
        const std::array<int32_t, 10>& v = d.values;
        // The ten curve values are passed through in order, unscaled.
        list.push_back(CTypeAffichageCourbe(controlBitmap(d.background), v[0], v[1], v[2], v[3], v[4], v[5],
                                            v[6], v[7], v[8], v[9]));
    }
}

} // namespace velto
