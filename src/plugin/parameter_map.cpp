#include "plugin/parameter_map.h"

#include "params/program_record.h"
#include "controls/parameter_indices.h"

#include <array>
#include <iterator>

namespace velto
{
namespace
{

constexpr int32_t kNoIndex = -1;

// The index of each layer field, in field order; -1 for a field without an index.
constexpr int32_t kLayerFieldIndex[] = {
    // Oscillator 1: range, coarse tune, four waveforms, two PWM switches, keyboard tracking, PWM from
    // oscillator 2, ring modulation, pulse width, levels to the filter and to the equaliser.
    110, 0, 114, 111, 112, 113, 504, 502, 115, 506, 116, 1, 2, 3,
    // Oscillator 2 in the same order, then sync.
    117, 4, 121, 118, 119, 120, 505, 503, 122, 507, 123, 5, 6, 7, 124,
    // Filter; field 34 has no index.
    8, 9, 10, 11, 125, kNoIndex, 12, 126, 13, 14,
    // Envelopes 1 and 2, envelope 2 to filter 2 and the two loops, envelopes 3 and 4.
    16, 127, 17, 18, 19, 20, 21, 128, 22, 23, 24, 25, 130, 131, 132, 26, 129, 27, 28, 29, 30, 493, 492, 494,
    495, 496, 497,
    // Balance, layer level, spreads, drift; panoramic mode and glide.
    51, 52, 54, 53, 55, 56, 139, 135, 136, 500, 137, 138, 57, 501, 58,
    // Performance amounts and their destinations.
    63, 64, 61, 62, 65, 66, 59, 60, 195, 196, 193, 194, 197, 198, 192, 191,
    // LFO route amounts and sources, mixer, serial filter and noise.
    69, 68, 67, 70, 71, 201, 200, 199, 202, 203, 204, 205, 206, 15, 133, 31, 134, 32,
    // LFO 1, 2 and 3: rate, second rate field, delay, fade-in, nine switches.
    33, 34, 35, 36, 140, 141, 142, 143, 144, 145, 146, 147, 148, 37, 38, 39, 40, 149, 150, 151, 152, 153, 154,
    155, 156, 157, 41, 42, 43, 44, 158, 159, 160, 161, 162, 163, 164, 165, 166,
    // LFO 1 and 2 amounts to the pitches, the pulse widths, the filter and the amplifier.
    509, 510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 520,
    // Modulation matrix: source, destination, amount of slots 1 to 6.
    207, 208, 45, 209, 210, 46, 211, 212, 47, 213, 214, 48, 215, 216, 49, 217, 218, 50};
static_assert(std::size(kLayerFieldIndex) == kLayerUsedFields);

struct IndexAt
{
    int32_t position;
    int32_t index;
};

constexpr IndexAt kKeyboardEntries[] = {{0, 219},  {1, 220},  {2, 221},  {19, 167}, {20, 168},
                                        {21, 169}, {22, 170}, {23, 171}, {24, 72},  {25, 172},
                                        {26, 73},  {27, 74},  {28, 223}, {29, 222}, {38, 173}};

// Program floats that hold one index each (the locator arrays and the runs are added below).
constexpr IndexAt kProgramFloats[] = {
    {0, 186},    {1770, 75},  {1771, 76},  {1772, 77},  {1775, 78},  {1776, 79},  {1777, 80},  {1778, 183},
    {1779, 184}, {1780, 185}, {1782, 225}, {1783, 226}, {1868, 234}, {1869, 228}, {1870, 229}, {1871, 230},
    {1872, 187}, {1873, 233}, {1874, 227}, {1875, 231}, {1876, 232}, {1881, 109}, {1882, 235}, {1883, 236},
    {1884, 89},  {1885, 177}, {1886, 178}, {1887, 90},  {1889, 91},  {1890, 92},  {1891, 176}, {1900, 174},
    {1901, 175}, {1902, 179}, {1910, 180}, {1911, 181}, {1912, 182}, {1919, 341}, {1920, 342}};

struct IndexRun
{
    int32_t firstPosition;
    int32_t firstIndex;
    int32_t count;
};

constexpr IndexRun kProgramRuns[] = {
    {1877, 105, 4}, // mask-sequencer envelopes: attack 1, release 1, attack 2, release 2
    {1892, 81, 8},  // delay: times, feedbacks, damping, cross feedbacks, dry/wet
    {1903, 93, 6},  // phaser
    {1913, 99, 6},  // equaliser bands
    {1921, 343, 3}, // locator selection toggles
};

constexpr int32_t kLocatorArrays[] = {1788, 1804, 1820, 1836, 1852};

constexpr int32_t kZoneIndices[] = {318, 319, 320, 321, 322, 323, 324, 325,
                                    326, 327, 328, 329, 330, 331, 332, 508};

using SlotTable = std::array<ParamSlot, kLastParameterIndex + 1>;

constexpr SlotTable buildSlots()
{
    SlotTable slots{};
    for (int32_t field = 0; field < kLayerUsedFields; ++field)
        if (kLayerFieldIndex[field] != kNoIndex)
            slots[static_cast<std::size_t>(kLayerFieldIndex[field])] = {ParamStorage::Layer, field};
    for (const IndexAt& entry : kKeyboardEntries)
        slots[static_cast<std::size_t>(entry.index)] = {ParamStorage::Keyboard, entry.position};
    for (const IndexAt& entry : kProgramFloats)
        slots[static_cast<std::size_t>(entry.index)] = {ParamStorage::Program, entry.position};
    for (const IndexRun& run : kProgramRuns)
        for (int32_t i = 0; i < run.count; ++i)
            slots[static_cast<std::size_t>(run.firstIndex + i)] = {ParamStorage::Program,
                                                                   run.firstPosition + i};
    for (int32_t k = 0; k < kLocatorCount; ++k)
        for (int32_t a = 0; a < 5; ++a)
            slots[static_cast<std::size_t>(kFirstLocatorParam + kLocatorParamStride * k + a)] = {
                ParamStorage::Program, kLocatorArrays[a] + k};
    for (int32_t index : kZoneIndices)
        slots[static_cast<std::size_t>(index)] = {ParamStorage::Zone, index};
    return slots;
}

constexpr SlotTable kSlots = buildSlots();

} // namespace

ParamSlot parameterSlot(int32_t index) noexcept
{
    if (index < 0 || index > kLastParameterIndex)
        return {};
    return kSlots[static_cast<std::size_t>(index)];
}

ValueRange parameterRange(int32_t index) noexcept
{
    if (kLfoRateShortcuts.contains(index))
        return kUnitRange;
    const ParamSlot slot = parameterSlot(index);
    switch (slot.storage)
    {
    case ParamStorage::Layer:
        return layerFieldRange(slot.position);
    case ParamStorage::Keyboard:
        return keyboardEntryRange(slot.position);
    case ParamStorage::Program:
        return programFloatRange(slot.position);
    case ParamStorage::Zone:
        return zoneParameterRange(index);
    case ParamStorage::None:
        break;
    }
    return kAnyFinite;
}

} // namespace velto
