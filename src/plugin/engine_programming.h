// Engine programming helpers shared by the programming groups (velto_programming_*.cpp): the layer loop over
// the edit flags and the pair of voices each layer programs. Used under the store lock. [control]
#pragma once

#include "params/program_record.h"

#include <cmath>
#include <cstdint>

namespace velto
{

/// Runs f(i) for every layer i whose edit flag is set, in layer order.
template <typename F> void forEditedLayers(const int32_t (&editionLayer)[kLayerCount], F&& f)
{
    for (int32_t i = 0; i < kLayerCount; ++i)
        if (editionLayer[i] != 0)
            f(i);
}

/// Runs f(i) and then f(i + 8): layer i programs these two voices, voice i first. f evaluates its
/// conversions again for the second voice.
template <typename F> void forLayerVoices(int32_t layer, F&& f)
{
    f(layer);
    f(layer + kLayerCount);
}

/// A stored value that goes to the engine without a conversion. The store keeps whatever it is given, and
/// the engine's modules read tables with their settings: a value that is not a number passes as 0.
inline float passedOn(float v) noexcept
{
    return std::isnan(v) ? 0.0f : v;
}

/// The conversions' rounding switch: only an editor change snaps a rate or a tuning (by the modifier keys).
inline int noRounding(bool fromEditor) noexcept
{
    return fromEditor ? 0 : 1;
}

/// 2 v - 1: a stored 0..1 amount as the bipolar amount the engine takes.
inline float bipolarOf(float v) noexcept
{
    return 2.0f * passedOn(v) - 1.0f;
}

} // namespace velto
