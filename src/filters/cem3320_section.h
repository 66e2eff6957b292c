// Loop section design of the chip-modelled filter — the two-pole low-pass that both loop sections run, shared
// by the filter and by the generator of its correction grids, so that the grids are measured on the very
// sections the filter plays.
#pragma once

#include "dsp/constants.h"

namespace velto
{

inline constexpr double kButterworthDamping = 1.414213562; // damping of the loop sections (sqrt 2)

/// One second-order section b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
struct LoopSection
{
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

/// Bilinear two-pole low-pass for the frequency term w (half the sample period times the angular cutoff, no
/// prewarping) and the given damping; the denominator normaliser D = 1 / (1 + d w + w^2) is returned too.
inline LoopSection designLoopSection(double w, double damping, double* normaliser = nullptr) noexcept
{
    const double w2 = w * w;
    const double d = 1.0 / (1.0 + damping * w + w2);
    LoopSection s;
    s.b0 = w2 * d;
    s.b1 = 2.0 * s.b0;
    s.b2 = s.b0;
    s.a1 = 2.0 * (w2 - 1.0) * d;
    s.a2 = 1.0 - 2.0 * damping * w * d;
    if (normaliser != nullptr)
    {
        *normaliser = d;
    }
    return s;
}

} // namespace velto
