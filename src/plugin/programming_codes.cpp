/*
 * Turns stored floats into the codes the engine takes, in three ways: bound tables walked by
 * byBounds, exact-value matches (play mode, notes per key, arpeggio type) and boundedEntry, which
 * clamps a value before casting it. Each function is pure and stands alone. Switch tests use the
 * same 0.5 threshold, through switchOf or directly.
 */
#include "plugin/programming_codes.h"

namespace velto
{
namespace
{

constexpr float kOneThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// One row per menu entry: the exact stored number and the mode it selects. playModeOf matches rows
// by equality, so a stored 2.5 matches no row.
struct PlayModeRow
{
    float menu;
    PlayMode mode;
};
// The play-mode menu: reset, two circular modes, assign, random, the three monophonic priorities, then the
// same three with legato.
constexpr PlayModeRow kPlayModes[] = {
    {0.0f, {2, 0}}, {1.0f, {0, 0}}, {2.0f, {1, 0}}, {3.0f, {3, 0}}, {4.0f, {7, 0}},  {5.0f, {4, 0}},
    {6.0f, {5, 0}}, {7.0f, {6, 0}}, {8.0f, {4, 1}}, {9.0f, {5, 1}}, {10.0f, {6, 1}},
};

// Picks one of the codes by the first bound the value lies below; the last code otherwise.
template <int32_t N>
int32_t byBounds(float v, const float (&bounds)[N], const int32_t (&codes)[N + 1]) noexcept
{
    // The bounds must rise, because the first bound above v wins. For example, 0.5 against {0.2,
    // 0.4, 0.6, 0.8} fails the first two tests and returns codes[2]. A NaN passes no test and
    // falls through to the last code.
    for (int32_t k = 0; k < N; ++k)
        if (v < bounds[k])
            return codes[k];
    return codes[N];
}

} // namespace

int32_t switchOf(float v) noexcept
{
    return v >= kSwitchOnFrom ? 1 : 0;
}

int32_t boundedEntry(float v, int32_t count) noexcept
{
    if (!(v >= 0.0f)) // NaN and negatives
        return 0;
    // The comparison is made in float before the cast, so a huge value such as 1e10 never reaches
    // an int conversion that would overflow. With count 16, 20.0 gives 15 and 3.7 gives 3.
    if (v >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int32_t>(v);
}

int32_t oscillatorRangeCode(float v) noexcept
{
    static constexpr float kBounds[] = {0.2f, 0.4f, 0.6f, 0.8f};
    static constexpr int32_t kCodes[] = {10, 9, 8, 7, 6};
    return byBounds(v, kBounds, kCodes);
}

int32_t filterTypeCode(float v) noexcept
{
    static constexpr float kBounds[] = {0.2f, 0.4f, 0.6f, 0.8f};
    static constexpr int32_t kCodes[] = {10, 9, 13, 12, 11};
    return byBounds(v, kBounds, kCodes);
}

int32_t noiseTypeCode(float pink) noexcept
{
    return pink < kSwitchOnFrom ? 5 : 6;
}

PlayMode playModeOf(float menu) noexcept
{
    for (const PlayModeRow& row : kPlayModes)
        if (menu == row.menu)
            return row.mode;
    return {0, 0};
}

int32_t notesPerKeyOf(float stored) noexcept
{
    // Only exact matches count: 2.0 gives 3, while 2.5 or 5.0 give 6.
    for (int32_t k = 0; k <= 4; ++k)
        if (stored == static_cast<float>(k))
            return k + 1;
    return 6;
}

int32_t voiceCountOf(float stored) noexcept
{
    return boundedEntry(stored, kVoiceCountEntries) + 1;
}

int32_t arpDirectionOf(float up, float down) noexcept
{
    const bool u = switchOf(up) != 0;
    const bool d = switchOf(down) != 0;
    if (u)
        return d ? 2 : 0;
    return d ? 1 : 3;
}

int32_t arpOctavesOf(float octaveSwitch, float octaves) noexcept
{
    if (octaveSwitch < kSwitchOnFrom)
        return 1;
    // An octaves value of 1.9 truncates to entry 1, which gives 3 octaves; the menu's last entry
    // gives 4.
    return boundedEntry(octaves, kArpOctaveEntries) + 2;
}

int32_t arpTypeOf(float stored) noexcept
{
    if (stored == 0.0f)
        return 5;
    if (stored == 1.0f)
        return 4;
    return 6;
}

int32_t chorusTypeOf(float v) noexcept
{
    static constexpr float kBounds[] = {kOneThird, kTwoThirds};
    static constexpr int32_t kCodes[] = {3, 4, 5};
    return byBounds(v, kBounds, kCodes);
}

int32_t measureUnitsOf(float v) noexcept
{
    static constexpr float kBounds[] = {0.25f, 0.5f, 0.75f};
    static constexpr int32_t kCodes[] = {1, 2, 3, 4};
    return byBounds(v, kBounds, kCodes);
}

int32_t lfoSourceEntryOf(float choice) noexcept
{
    static constexpr float kBounds[] = {kOneThird, kTwoThirds};
    static constexpr int32_t kCodes[] = {5, 6, 7};
    return byBounds(choice, kBounds, kCodes);
}

} // namespace velto
