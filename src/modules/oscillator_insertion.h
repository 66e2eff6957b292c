// Residual insertion — adds band-limited step and ramp corrections into an oscillator's line FIFO, and picks
// the residual table set for a sample rate.
#pragma once

#include "modules/osc_residual_tables.h"

#include <cstdint>

namespace velto
{

/// The residual tables in force and their geometry (all in table points unless said otherwise).
struct ResidualSet
{
    const float* TableEchelon = nullptr; // band-limited unit step
    const float* TableRampe = nullptr;   // band-limited unit ramp over the tail
    int32_t FacteurSurEch = 0;           // points per sample
    int32_t LongueurTablePoints = 0;
    int32_t LongueurTable = 0; // samples, points / FacteurSurEch
    int32_t OrigineTable = 0;
    int32_t RetardInsertion = 0; // samples between the detection of an event and its insertion
};

/// The set for a sample rate: up to 44.1 kHz (the short set when `lowQuality`), up to 48 kHz, above.
ResidualSet residualSetFor(float sampleRate, bool lowQuality) noexcept;

/// The largest insertion delay of every set, in samples.
int32_t largestInsertionDelay() noexcept;

/// Inserts a step of height `h` whose event lies `offset` points before the sample that detected it, `count`
/// samples before the write position `write` (count 1: the detecting sample is the one being written).
/// Slots before `write` (already holding the old naive values) get the rising step; `write` and later slots
/// (still to receive the new, jumped values) get the step minus 1. `mask` is the FIFO size - 1.
void insertStep(double* fifo, int32_t mask, int32_t write, const ResidualSet& set, double h, int32_t offset,
                int32_t count) noexcept;

/// Inserts a slope change `d` (the change of the line over the ramp table's tail) into the slots already
/// written; later slots are generated with the new slope directly.
void insertRamp(double* fifo, int32_t mask, int32_t write, const ResidualSet& set, double d, int32_t offset,
                int32_t count) noexcept;

} // namespace velto
