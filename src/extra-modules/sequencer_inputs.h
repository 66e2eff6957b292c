// firstValueSum — how the two sequencers read a control input: once per block, from element 0 of each source.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <cstddef>
#include <cstdint>

namespace velto
{

/// Sum over the live entries of the first value of each source, times its amount when `weighted` (gates,
/// clocks and triggers are read raw).
template <int32_t N> float firstValueSum(const InputPort<N>& p, bool weighted) noexcept
{
    float total = 0.0f;
    for (int32_t i = 0; i < p.count; ++i)
    {
        const stEntree& e = p.entries[static_cast<std::size_t>(i)];
        total += weighted ? e.source->signal[0] * e.amount : e.source->signal[0];
    }
    return total;
}

} // namespace velto
