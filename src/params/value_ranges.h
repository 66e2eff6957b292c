// Value ranges — what each stored value of a program and each option of the state zone can hold, so that a
// value arriving from a preset file, a state chunk or a host is held inside what the instrument itself
// produces before it is stored: 0..1 for knobs and switches, the entry numbers of a menu, and a wider range
// where the instrument's own editing rules move a value beyond 0..1; those rules hold what they move inside
// the same ranges, so that every state the instrument makes comes back unchanged from a file or a chunk.
// Fields that nothing reads keep any finite value, so that they travel through files and chunks as they are.
#pragma once

#include "params/program_record.h"

#include <limits>

namespace velto
{

struct ValueRange
{
    float low;
    float high;
};

inline constexpr ValueRange kUnitRange{0.0f, 1.0f};
inline constexpr ValueRange kAnyFinite{std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::max()};

/// The range of a layer field (0 to 215). [any]
ValueRange layerFieldRange(int field) noexcept;
/// The range of a keyboard-block entry (0 to 39); the two text areas take any bytes and are not numbers.
/// [any]
ValueRange keyboardEntryRange(int entry) noexcept;
/// The range of a global entry (0 to 186). [any]
ValueRange globalEntryRange(int entry) noexcept;
/// The range of the float at a position (0 to 1955) of a program's parameter area. [any]
ValueRange programFloatRange(int position) noexcept;
/// The range of a zone float by its parameter index (318 to 332, 508); any finite value for other indices.
/// [any]
ValueRange zoneParameterRange(int index) noexcept;

/// value held inside range; value must be a number. [any]
inline float clampToRange(float value, ValueRange range) noexcept
{
    return value < range.low ? range.low : (value > range.high ? range.high : value);
}

/// Holds every number of both programs, the selector and the options of a zone inside their ranges; the
/// texts and the whole-number words are left as they are. Every number must be finite. [any]
void clampZoneValues(ZoneChunk_2_0& zone) noexcept;

} // namespace velto
