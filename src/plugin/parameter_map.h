// Parameter map — where the value of each parameter index lives: a field of every edited layer, an entry
// of the keyboard block, a float of the current program, a float of the state zone, or nowhere (actions
// and indices without storage). The parameter store, its read-back and the tests share it.
#pragma once

#include "params/value_ranges.h"
#include "plugin/param_catalogue.h"

#include <cstdint>

namespace velto
{

enum class ParamStorage
{
    None,     // nothing is stored; reads give 0 (or an index of its own, see the store)
    Layer,    // position = field of Layer_1_0, in every edited layer
    Keyboard, // position = entry of the keyboard block IndexClavier
    Program,  // position = float of the current program (0 is the general on/off value)
    Zone,     // a float of the state zone outside the programs (selector, options, overdrive)
};

struct ParamSlot
{
    ParamStorage storage = ParamStorage::None;
    int32_t position = -1;
};

/// Where index is stored; None for an index without storage or outside 0 to 520. [any]
ParamSlot parameterSlot(int32_t index) noexcept;

/// The range of the value that index stores (the LFO rate shortcuts: the rate's); any finite value for an
/// index without storage, whose value only triggers an action. [any]
ValueRange parameterRange(int32_t index) noexcept;

} // namespace velto
