#include "params/value_ranges.h"

#include <array>

namespace velto
{
namespace
{

// Menu values are entry numbers.
constexpr ValueRange kSourceMenu{0.0f, 23.0f};      // modulation sources
constexpr ValueRange kDestinationMenu{0.0f, 59.0f}; // modulation and controller destinations
constexpr ValueRange kMixerMenu{0.0f, 4.0f};        // mixer destination
constexpr ValueRange kPlayModeMenu{0.0f, 10.0f};
constexpr ValueRange kUnisonMenu{0.0f, 5.0f};   // voices per note minus one
constexpr ValueRange kVoiceMenu{0.0f, 15.0f};   // voices minus one
constexpr ValueRange kArpMenu{0.0f, 2.0f};      // arpeggio type, number of octaves
constexpr ValueRange kThreeChoices{0.0f, 2.0f}; // skin, wheel step, editor refresh
constexpr ValueRange kSortMenu{0.0f, 6.0f};     // grouping criteria of a preset menu
// The alt-linked faders and delay knobs, and the levels of a locator selection, move each other by the
// difference of a change, which takes a value that was inside 0..1 to anywhere between -1 and 2; the rules
// hold what they move there.
constexpr ValueRange kLinked{-1.0f, 2.0f};
// A locator's window lies in 0..1 of the pattern. A new bar length scales it by up to four, and a dragged
// selection moves windows as far before the pattern's start; an end stays at least 0.04 after its start.
constexpr ValueRange kLocatorStart{-4.0f, 4.0f};
constexpr ValueRange kLocatorEnd{-3.96f, 4.04f};
// Start and stop of the mask sequencer: free, at the next bar or at the next half bar.
constexpr ValueRange kQuantisationMenu{0.0f, 2.0f};
constexpr int kQuantisationEntry = 106;

constexpr int kFirstSpareLayerField = kLayerUsedFields;
constexpr int kSpareFilterField = 34;
constexpr int kLinkedLevelFields[] = {12, 13, 26, 27, 112, 114};
constexpr int kControllerDestinations[] = {89, 96}; // expression, velocity, wheel and bend destinations
constexpr int kMatrixSlots = 6;

// Global entries read from older files only, and spare ones: nothing reads them.
constexpr int kUnreadGlobals[] = {0, 4, 5, 12, 15, 16, 17, 18, kGlobalChorusSpare, kGlobalPhaserSpare};
constexpr int kLinkedDelayEntries[] = {123, 124, 125, 126, 128, 129}; // times, feedbacks, cross feedbacks

constexpr int kFirstZoneIndex = 318;
constexpr int kLastZoneIndex = 332;
constexpr int kOverdriveIndex = 508;

using LayerRanges = std::array<ValueRange, kLayerFieldCount>;
using GlobalRanges = std::array<ValueRange, kGlobalEntryCount>;

constexpr LayerRanges makeLayerRanges()
{
    LayerRanges r{};
    for (ValueRange& range : r)
        range = kUnitRange;
    for (int field = kFirstSpareLayerField; field < kLayerFieldCount; ++field)
        r[static_cast<std::size_t>(field)] = kAnyFinite;
    r[kSpareFilterField] = kAnyFinite;
    for (int field : kLinkedLevelFields)
        r[static_cast<std::size_t>(field)] = kLinked;
    for (int field = kControllerDestinations[0]; field <= kControllerDestinations[1]; ++field)
        r[static_cast<std::size_t>(field)] = kDestinationMenu;
    r[kLayerMixerDestination] = kMixerMenu;
    for (int slot = 0; slot < kMatrixSlots; ++slot)
    {
        r[static_cast<std::size_t>(kLayerFirstMatrixField + kLayerMatrixFieldsPerSlot * slot)] = kSourceMenu;
        r[static_cast<std::size_t>(kLayerFirstMatrixField + kLayerMatrixFieldsPerSlot * slot + 1)] =
            kDestinationMenu;
    }
    return r;
}

constexpr GlobalRanges makeGlobalRanges()
{
    GlobalRanges r{};
    for (ValueRange& range : r)
        range = kUnitRange;
    for (int entry : kUnreadGlobals)
        r[static_cast<std::size_t>(entry)] = kAnyFinite;
    for (int entry = kGlobalSpareTail; entry < kGlobalEntryCount; ++entry)
        r[static_cast<std::size_t>(entry)] = kAnyFinite;
    for (int entry = kGlobalLocatorOn; entry < kGlobalLocatorOff; ++entry)
        r[static_cast<std::size_t>(entry)] = kLocatorStart;
    for (int entry = kGlobalLocatorOff; entry < kGlobalLocatorActif; ++entry)
        r[static_cast<std::size_t>(entry)] = kLocatorEnd;
    for (int entry = kGlobalLocatorLevel1; entry < kGlobalStepArraysEnd; ++entry)
        r[static_cast<std::size_t>(entry)] = kLinked;
    r[kQuantisationEntry] = kQuantisationMenu;
    for (int entry : kLinkedDelayEntries)
        r[static_cast<std::size_t>(entry)] = kLinked;
    return r;
}

constexpr LayerRanges kLayerRanges = makeLayerRanges();
constexpr GlobalRanges kGlobalRanges = makeGlobalRanges();

void clampProgram(ParamProgramme_2_0& program) noexcept
{
    program.generalOn = clampToRange(program.generalOn, kUnitRange);
    for (Layer_1_0& layer : program.layers)
        for (int field = 0; field < kLayerFieldCount; ++field)
            layer.Valeurs[field] = clampToRange(layer.Valeurs[field], layerFieldRange(field));
    for (KeyboardBlock& block : program.keyboard)
        for (int entry = 0; entry < kKeyboardEntryCount; ++entry)
            if (!isKeyboardTextEntry(entry))
                block.Entrees[entry] = clampToRange(block.Entrees[entry], keyboardEntryRange(entry));
    for (int entry = 0; entry < kGlobalEntryCount; ++entry)
        program.global[entry] = clampToRange(program.global[entry], globalEntryRange(entry));
}

} // namespace

ValueRange layerFieldRange(int field) noexcept
{
    if (field < 0 || field >= kLayerFieldCount)
        return kAnyFinite;
    return kLayerRanges[static_cast<std::size_t>(field)];
}

ValueRange keyboardEntryRange(int entry) noexcept
{
    switch (entry)
    {
    case kKeyboardModeJeux:
        return kPlayModeMenu;
    case kKeyboardNbrUnisson:
        return kUnisonMenu;
    case kKeyboardNbrVoicePolyphony:
        return kVoiceMenu;
    case kKeyboardArpType:
    case kKeyboardArpNbOctaves:
        return kArpMenu;
    case kKeyboardPitchBendRange: // read from older files only
        return kAnyFinite;
    default:
        return entry >= 0 && entry < kKeyboardEntryCount && !isKeyboardTextEntry(entry) ? kUnitRange
                                                                                        : kAnyFinite;
    }
}

ValueRange globalEntryRange(int entry) noexcept
{
    if (entry < 0 || entry >= kGlobalEntryCount)
        return kAnyFinite;
    return kGlobalRanges[static_cast<std::size_t>(entry)];
}

ValueRange programFloatRange(int position) noexcept
{
    if (position == 0)
        return kUnitRange;
    if (position >= kFirstLayerFloat && position < kFirstKeyboardFloat)
        return layerFieldRange((position - kFirstLayerFloat) % kLayerFieldCount);
    if (position >= kFirstKeyboardFloat && position < kFirstGlobalFloat)
        return keyboardEntryRange((position - kFirstKeyboardFloat) % kKeyboardEntryCount);
    if (position >= kFirstGlobalFloat && position < kParameterAreaFloats)
        return globalEntryRange(position - kFirstGlobalFloat);
    return kAnyFinite;
}

ValueRange zoneParameterRange(int index) noexcept
{
    switch (index)
    {
    case 320: // skin
    case 321: // wheel step
    case 329: // editor refresh
        return kThreeChoices;
    case 330:
    case 331:
        return kSortMenu;
    case kOverdriveIndex:
        return kUnitRange;
    default:
        return index >= kFirstZoneIndex && index <= kLastZoneIndex ? kUnitRange : kAnyFinite;
    }
}

void clampZoneValues(ZoneChunk_2_0& zone) noexcept
{
    for (ParamProgramme_2_0& program : zone.programs)
        clampProgram(program);
    for (int index = kFirstZoneIndex; index <= kLastZoneIndex; ++index)
        if (float* value = zoneParameter(zone, index))
            *value = clampToRange(*value, zoneParameterRange(index));
    float* overdrive = zoneParameter(zone, kOverdriveIndex);
    *overdrive = clampToRange(*overdrive, zoneParameterRange(kOverdriveIndex));
}

} // namespace velto
